// The title screen in a real window: run under a display server (scripts/test starts Xvfb).
#include <SDL2/SDL.h>
#include "varn/source_root.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/engine/io/file.h"

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "frontend/frontend_ui.h"
#include "frontend/game_setup_controller.h"
#include "frontend/menu_transitioner.h"
#include "frontend/saved_game_controller.h"
#include "frontend/start_up_menu_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/io/temp_files.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/screen.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

using ostrel::Color32;
using ostrel::render::WindowBackend;
using M = StartUpMenuController;

// The conversions below take one world unit as one pixel, with the world's origin in the middle of
// the window, so a different size or scale would shift the clicks and samples.
constexpr int kW = 1280, kH = 720;

// Drives the title panel with window events and reads back the rendered pixels, so layout, drawing
// and input are tested together. The screen, input and camera state is static and outlives a
// fixture, which is why it is reset around a test.
class TitleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp leaves out the test body but still runs TearDown, which then closes a window
    // that was not opened.
    if (!WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kW, kH), &error)) << error;
    ostrel::Application::SetPersistentDataPath(home.path());
    // These four keys describe a player who has already started this version, so no start-up
    // dialog covers the menu.
    MOSK::Common::MOSKPlayerPrefs::SetBool(M::PREF_IS_FIRST_STARTUP, false);
    MOSK::Common::MOSKPlayerPrefs::SetString(M::PREF_LAST_VERSION, MOSK::Common::Version::AppVersion());
    MOSK::Common::MOSKPlayerPrefs::SetBool(M::PREF_KELVANE_NET_INTRO_REMINDER, false);
    MOSK::Common::MOSKPlayerPrefs::SetBool(M::PREF_KELVANE_NET_LOGIN_REMINDER, false);
    ui = ostrel::GameObject::Create("UI_Game")->AddComponent<testing::FakeUIGame>();
    ScenarioServices::SetUIGame(ui);
    ostrel::GameObject* root = ostrel::GameObject::Create("UI Root");
    root->SetLayer(5);
    root->AddComponent<ostrel::ui::UIRoot>();
    root->AddComponent<ostrel::ui::UIPanel>();
    ostrel::GameObject::Create("UICamera")->AddComponent<ostrel::ui::UICamera>();
    // The captions of the shipped English table.
    const auto table = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/localization/Main/Main_en.csv");
    ASSERT_TRUE(table.has_value());
    // Loaded before the panel is built, so its captions can be looked up from the start.
    ostrel::ui::Localization::LoadCSV(*table);
    panel = FrontEndUI::BuildTitlescreenPanel(root);
    // Into the build tree: the test runs in the source folder.
    shots = std::filesystem::path(VARN_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
  }
  void TearDown() override {
    ostrel::ui::Localization::Reset();
    ScenarioServices::SetUIGame(nullptr);
    backend.Close();
    ostrel::Input::ResetForTests();
    ostrel::ui::UICamera::ResetState();
    ostrel::Screen::ResetForTests();
  }
  // Events are pumped before the tick so the engine handles them in the same frame, and the result
  // is presented last. A frame is a fixed 0.02 s, independent of real time.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(engine);
      engine.Tick(0.02f);
      backend.Present();
    }
  }
  // Adding 0.5 rounds to the nearest frame. 0.6 / 0.02 may come out just below 30 and would be cut
  // to 29 without it; 6.5 s gives 325 frames.
  void RunFor(float seconds) { Frame(static_cast<int>(seconds / 0.02f + 0.5f)); }
  // The pixel (top-left origin) of an object's collider centre.
  static SDL_Point PixelOf(ostrel::GameObject* go) {
    // World y points up and pixel y points down. The origin lands on (640, 360), and a point 100
    // units above it on (640, 260).
    const ostrel::Vector3 c = go->GetComponent<ostrel::BoxCollider>()->bounds().center;
    return {static_cast<int>(c.x + kW / 2.0f), static_cast<int>(kH / 2.0f - c.y)};
  }
  void ClickAt(SDL_Point p) {
    ostrel::render::testing::PushClick(p.x, p.y, [this] { Frame(); });
  }
  void Click(const std::string& path) {
    ostrel::Transform* t = panel.root->transform()->Find(path);
    // A failed assertion leaves this helper but not the calling test, which goes on without the
    // click.
    ASSERT_NE(t, nullptr) << path;
    ClickAt(PixelOf(t->gameObject()));
  }
  Color32 At(int x, int y) {
    auto frame = backend.ReadPixels();
    const std::vector<Color32> px = frame->GetPixels32();
    // The pixel rows are stored from the bottom up, so a y counted from the top is flipped. For
    // (640, 200) the row is 720 - 1 - 200 = 519.
    return px[static_cast<size_t>(kH - 1 - y) * kW + x];
  }
  // Distinct colours and the share of pixels unlike `background` inside an object's widget rectangle.
  struct Look {
    int colours = 0;
    double offBackground = 0.0;
  };
  Look LookAt(const std::string& path, Color32 background) {
    ostrel::GameObject* go = panel.root->transform()->Find(path)->gameObject();
    const ostrel::Bounds b = go->GetComponent<ostrel::BoxCollider>()->bounds();
    auto frame = backend.ReadPixels();
    const std::vector<Color32> px = frame->GetPixels32();
    std::set<uint32_t> seen;
    int off = 0, total = 0;
    // The rectangle is drawn in by a pixel or so on each side, which keeps blended edges and
    // neighbouring pixels out of the sample.
    for (int y = static_cast<int>(kH / 2.0f - b.max().y) + 1; y < static_cast<int>(kH / 2.0f - b.min().y) - 1; ++y)
      for (int x = static_cast<int>(b.min().x + kW / 2.0f) + 1; x < static_cast<int>(b.max().x + kW / 2.0f) - 1; ++x) {
        const Color32 c = px[static_cast<size_t>(kH - 1 - y) * kW + x];
        seen.insert(static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b);
        // Adds up the differences of the three channels. A pixel off by 10 in each gives 30 and
        // still counts as background; 11, 10 and 10 give 31 and do not.
        off += (std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b)) > 30;
        ++total;
      }
    return {static_cast<int>(seen.size()), total ? static_cast<double>(off) / total : 0.0};
  }
  void Capture(const std::string& name) { ASSERT_TRUE(backend.CaptureToPng((shots / (name + ".png")).string())); }

  // The temporary preferences and folder are members, so they exist before SetUp writes the first
  // key or passes on the data path.
  ostrel::Engine engine;
  WindowBackend backend;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::ScopedTemporaryFolder home;
  testing::FakeUIGame* ui = nullptr;
  TitlescreenPanel panel;
  std::filesystem::path shots;
};

TEST_F(TitleWindowTest, TheTitleMenuDrawsAndLoadCampaignOpensTheSavedGames) {
  // A catalogue that knows the save's hero: a save naming an unknown hero is refused.
  auto db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
  auto product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
  product->_id = 1;
  auto hero = ostrel::ScriptableObject::CreateInstance<HeroModel>();
  hero->_id = 901;
  product->Heroes.push_back(ContentRef<HeroModel>(hero.get()));
  db->Products.push_back(ContentRef<ProductModel>(product.get()));
  UserCollectionManager::Initialize(db.get());
  // Clears the manager even when an assertion leaves the test early. Declared after the
  // catalogue's pointers, it is destroyed first, while the database still exists.
  struct CatalogueGone {
    ~CatalogueGone() { UserCollectionManager::Initialize(nullptr); }
  } catalogueGone;
  SerializedGame g;
  g.PartyName = "Wayfarers";
  g.HeroInfo.emplace_back(901);
  g.CurrentScene = Scene::MapRoom;
  // The slot's folder has to exist before the files are written. Both paths of slot 0 get the same
  // game.
  std::filesystem::create_directories(SaveLoadUtility::GetSlotIndexDir(0));
  ASSERT_TRUE(ostrel::File::WriteAllText(SaveLoadUtility::GetFilePath(0, false), WriteSavedGame(g)));
  ASSERT_TRUE(ostrel::File::WriteAllText(SaveLoadUtility::GetFilePath(0, true), WriteSavedGame(g)));
  std::vector<std::string> results;
  panel.wizard->UnregisterSelectionPages();
  // Records an entry as proceeded, index and backup, with a bool printed as 1 or 0. "1 0 0" thus
  // means accepted, slot 0, not the backup.
  panel.savedGames->SelectionResult.Add([&](bool proceeded, int index, bool, bool backup, bool) {
    results.push_back(std::to_string(proceeded) + " " + std::to_string(index) + " " + std::to_string(backup));
  });

  panel.title->Show();
  // The first-start wait and the entrance, which grows with each title button.
  RunFor(6.5f);
  // A click sent while the entrance still blocks input would be lost, and the later steps would
  // fail for the wrong reason.
  ASSERT_FALSE(ui->inputBlocker);
  Capture("title_menu");
  // A point between the window's centre and its top edge serves as the background colour for the
  // button checks.
  const Color32 background = At(640, 200);
  for (const char* button : {"Menu/ButtonLoadCampaign", "Menu/ButtonQuit"}) {
    const Look look = LookAt(button, background);
    // A button that was not drawn would show one colour and no difference from the background. Two
    // colours and a tenth of the area are a low bar that does not depend on the exact artwork.
    EXPECT_GE(look.colours, 2) << button;
    EXPECT_GE(look.offBackground, 0.10) << button;
  }

  Click("Menu/ButtonLoadCampaign");
  RunFor(2.0f);
  ASSERT_TRUE(panel.savedGames->gameObject()->activeInHierarchy());
  ASSERT_EQ(panel.savedGames->SaveSlots.size(), 1u);
  Capture("saved_games");
  const Look slot = LookAt("Wizard/SavedGames/SlotList/Slots/Slot_0/Border", At(10, 360));
  EXPECT_GE(slot.colours, 2);
  EXPECT_GE(slot.offBackground, 0.10);
  // Measured before the slot is selected, so that the check below compares a distance and not a
  // fixed position.
  const SDL_Point tabBefore = PixelOf(panel.savedGames->SaveSlots[0]->ButtonResumeTab->gameObject());

  Click("Wizard/SavedGames/SlotList/Slots/Slot_0/Border");
  RunFor(0.6f);
  Capture("saved_games_selected");
  const SDL_Point tabAfter = PixelOf(panel.savedGames->SaveSlots[0]->ButtonResumeTab->gameObject());
  EXPECT_EQ(tabAfter.x - tabBefore.x, 120);  // the tab slid out
  Click("Wizard/SavedGames/SlotList/Slots/Slot_0/TabResume");
  // Exactly one result is expected, so selecting the slot earlier must not have raised one by
  // itself.
  EXPECT_EQ(results, (std::vector<std::string>{"1 0 0"}));
}

}  // namespace
}  // namespace MOSK::VARN
