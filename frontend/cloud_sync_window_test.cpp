// The cloud sync's panels and dialogs in a real window (scripts/test runs
// these under xvfb-run), driven by the game's cloud save controller over the
// in-memory cloud; buttons are clicked through device events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "varn/source_root.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "frontend/cloud_sync_dialogs.h"
#include "game_ui/interface_scene.h"
#include "game_ui/ui_game.h"
#include "online/cloud_save_testing.h"
#include "online/varn_cloud_save_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/io/temp_files.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN {
namespace {

using ostrel::Color32;
using MOSK::Core::CloudSave::testing::FakeCloud;

// Each test runs the shipped template in a 1280 by 720 window and judges it by the pixels read
// back as well as by the state of the objects. SetUp opens the window, installs the dialogs and
// connects the controller to a FakeCloud whose replies the tests can hold back or make fail. Frame
// then carries input, game time and drawing forward, and BoxOf, TextBoxOf and InkIn turn widgets
// into pixel boxes and count what is drawn there. A change to a widget needs at least one Frame
// before its pixels are measured.
constexpr int kW = 1280;
constexpr int kH = 720;

struct PixelBox {
  int x0, y0, x1, y1;  // top-left origin, inclusive
  // Shared edges count as inside. As y grows downwards, y0 is the top edge.
  bool Inside(const PixelBox& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

class CloudSyncWindowTest : public ::testing::Test {
 protected:
  // A skip or a failed assertion here ends SetUp, but GoogleTest still calls TearDown, which
  // therefore has to cope with a window that was not opened.
  void SetUp() override {
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kW, kH), &error)) << error;
    // Persistent data goes to a temporary folder, so that the saves written by the tests stay
    // apart from real ones.
    ostrel::Application::SetPersistentDataPath(home.path());
    std::filesystem::create_directories(home.Path("downloads"));
    const auto table = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/localization/Main/Main_en.csv");
    ASSERT_TRUE(table.has_value());
    // The real English table is loaded, so the checks that text fits its panel use the wording
    // players see.
    ostrel::ui::Localization::LoadCSV(*table);
    ostrel::ui::Localization::SetLanguage("English");
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    hud = UI_Game::Instance();
    ASSERT_NE(hud, nullptr);
    const auto layout =
        ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/Prefabs/UI/KelvConnectSync.json");
    ASSERT_TRUE(layout.has_value());
    ui = CloudSyncTemplate::Install(hud, ostrel::Json::parse(*layout));
    ASSERT_NE(ui, nullptr);
    cloud = std::make_unique<FakeCloud>(home.Path("downloads"));
    controller = ostrel::GameObject::Create("CloudSave")->AddComponent<CloudSave::VarnCloudSaveController>();
    controller->SetBackend(cloud.get());
    shots = std::filesystem::path(VARN_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    Frame(2);
    // Taken near the left edge before any panel is shown. Later checks compare a pixel with this
    // colour to tell whether a panel covers it, so the scene behind the panels has to look the
    // same there.
    background = At(40, 360);
  }
  void TearDown() override {
    CloudSave::VarnCloudSaveController::SetDialogs(nullptr);
    ostrel::ui::Localization::Reset();
    ostrel::Application::SetPersistentDataPath("");
    // After a skip there is no window to close, and what follows is needed only after one was
    // open.
    if (!backend.isOpen()) return;
    backend.Close();
    ostrel::Input::ResetForTests();
    ostrel::ui::UICamera::ResetState();
    ostrel::Screen::ResetForTests();
  }
  // The order matters: events are pumped first so that the tick sees them, and the picture is
  // presented last so that it shows the result of that tick.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(engine);
      engine.Tick(0.02f);
      backend.Present();
    }
  }
  // Rounds up, so a part of a frame counts as a whole one: 0.05 s becomes 3 frames of 0.02 s.
  void Seconds(float s) { Frame(static_cast<int>(std::ceil(s / 0.02f))); }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((shots / (name + ".png")).string())); }

  ostrel::Camera* UICam() { return hud->GetComponent<ostrel::Camera>(); }
  // Screen points count y from the bottom and pixels from the top, so y is flipped: 0 becomes 719
  // and 719 becomes 0.
  SDL_Point ToPixel(const ostrel::Vector3& world) {
    const ostrel::Vector3 s = UICam()->WorldToScreenPoint(world);
    return {static_cast<int>(std::lround(s.x)), kH - 1 - static_cast<int>(std::lround(s.y))};
  }
  PixelBox BoxOf(const ostrel::ui::UIWidget* w) {
    const auto c = w->worldCorners();  // bottom-left, top-left, top-right, bottom-right
    // Only two opposite corners are needed, top-left and bottom-right, since the widgets are taken
    // to be upright rectangles.
    const SDL_Point a = ToPixel(c[1]), b = ToPixel(c[3]);
    return {a.x, a.y, b.x, b.y};
  }
  // The printed text's box (the label draws from its top edge).
  PixelBox TextBoxOf(const ostrel::ui::UILabel* l) {
    const PixelBox r = BoxOf(l);
    const ostrel::Vector2 size = l->printedSize();
    // Aligned lines start at different x, so the leftmost one gives the box its left edge. Without
    // any line, left stays at 1e9 and the box lies far outside every panel, so an empty label
    // fails the Inside checks. Label units are added to pixels as they are, which relies on one
    // unit being one pixel at this window size.
    float left = 1e9f;
    for (const auto& line : l->printedLines()) left = std::min(left, line.x);
    return {r.x0 + static_cast<int>(left), r.y0, r.x0 + static_cast<int>(left + size.x),
            r.y0 + static_cast<int>(size.y)};
  }
  Color32 At(int x, int y) {
    auto frame = backend.ReadPixels();
    const std::vector<Color32> px = frame->GetPixels32();
    // The rows of the frame are stored from the bottom up. Pixel (40, 360) is therefore read at
    // (719 - 360) * 1280 + 40 = 459560.
    return px[static_cast<size_t>(kH - 1 - y) * kW + x];
  }
  int InkIn(const PixelBox& b, Color32 paper) {
    auto frame = backend.ReadPixels();
    const std::vector<Color32> px = frame->GetPixels32();
    int ink = 0;
    // The box is clipped to the window, so one that reaches past the edge does not index outside
    // the frame.
    for (int y = std::max(0, b.y0); y <= std::min(kH - 1, b.y1); ++y)
      for (int x = std::max(0, b.x0); x <= std::min(kW - 1, b.x1); ++x) {
        const Color32 c = px[static_cast<size_t>(kH - 1 - y) * kW + x];
        // The comparison binds tighter than +=, so each pixel adds 0 or 1. Against a paper of (20,
        // 20, 20), a pixel of (45, 40, 35) differs by 60 and is not counted; one step more and it
        // is.
        ink += std::abs(c.r - paper.r) + std::abs(c.g - paper.g) + std::abs(c.b - paper.b) > 60;
      }
    return ink;
  }
  void ClickAt(SDL_Point p) {
    // The callback lets the helper advance the game by whole frames while it sends the click.
    ostrel::render::testing::PushClick(p.x, p.y, [this] { Frame(); });
  }
  void Click(ostrel::GameObject* root, const std::string& path) {
    ostrel::Transform* t = root->transform()->Find(path);
    // An assertion in a helper leaves only the helper: the test goes on without the click, and its
    // later checks may fail as well.
    ASSERT_NE(t, nullptr) << path;
    ClickAt(ToPixel(t->position()));
  }
  // The guid goes into the JSON without escaping, so it must not hold quotes or backslashes. The
  // tests also compare the stored cloud copy with this exact string.
  static std::string Save(const std::string& guid, int64_t ticks) {
    return R"({"SlotGUID":")" + guid + R"(","PartyName":"Wayfarers","Timestamp":)" + std::to_string(ticks) + "}";
  }
  void WriteLocal(int index, const std::string& guid, int64_t ticks) {
    const std::string dir = SaveLoadUtility::GetSlotIndexDir(index);
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a sync can read it.
    std::ofstream(dir + "/SavedGameA", std::ios::binary) << Save(guid, ticks);
    std::ofstream(dir + "/LogA.txt", std::ios::binary) << "local log";
  }

  ostrel::Engine engine;
  ostrel::render::WindowBackend backend;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::ScopedTemporaryFolder home;
  UI_Game* hud = nullptr;
  KelvConnectSyncUI* ui = nullptr;
  std::unique_ptr<FakeCloud> cloud;
  CloudSave::VarnCloudSaveController* controller = nullptr;
  std::filesystem::path shots;
  Color32 background;
};

// 5 March and 4 April 2024.
constexpr int64_t kMarch = 638'452'444'290'000'000;
constexpr int64_t kApril = kMarch + 864'000'000'000LL * 30;

TEST_F(CloudSyncWindowTest, TheConflictDialogAsksWithItsLabelsInsideAndTheNewerWordInBold) {
  // Both copies carry the guid "g", which also starts the cloud's object names, and the local one
  // is 30 days newer. That makes the sync ask instead of choosing by itself.
  WriteLocal(0, "g", kApril);
  cloud->objects["g/SavedGameA"] = Save("g", kMarch);
  cloud->objects["g/LogA.txt"] = "cloud log";
  controller->SyncLocalAndCloud();
  // The sync works across frames, so the test waits for the dialog, but gives up after 100 frames,
  // or 2 s of game time.
  for (int i = 0; i < 100 && !ui->IsConflictVisible(); ++i) Frame();
  ASSERT_TRUE(ui->IsConflictVisible());
  Seconds(0.6f);  // the fade
  Capture("sync_conflict");
  UISaveSlotConflict* dialog = ui->SaveSlotConflictDialog.get();
  ostrel::GameObject* root = dialog->gameObject();
  const auto* frame = root->transform()->Find("Background")->gameObject()->GetComponent<ostrel::ui::UISprite>();
  const PixelBox inside = BoxOf(frame);
  for (ostrel::ui::UILabel* label : {dialog->LabelSlotIndex.get(), dialog->LabelPartyName.get(),
                                     dialog->LabelLocalLastModified.get(), dialog->LabelRemoteLastModified.get()}) {
    SCOPED_TRACE(label->gameObject()->name());
    const PixelBox text = TextBoxOf(label);
    EXPECT_TRUE(text.Inside(inside)) << text.x0 << "," << text.y0 << " " << text.x1 << "," << text.y1;
    // The panel colour is sampled 6 pixels above the bottom edge, a spot that has to stay free of
    // text. The limit of 20 is low because the slot label holds a single digit.
    EXPECT_GT(InkIn(text, At((inside.x0 + inside.x1) / 2, inside.y1 - 6)), 20);
  }
  EXPECT_EQ(dialog->LabelPartyName->text(), "Wayfarers");
  EXPECT_EQ(dialog->LabelSlotIndex->text(), "0");

  // The bold word against the same word drawn regular, at the same place.
  ostrel::ui::UILabel* label = dialog->LabelLocalLastModified.get();
  const std::string shown = label->text();
  const std::string prefix = ostrel::ui::Localization::Get("CLOUD_LAST_MODIFIED") + " - ";
  const std::string word = ostrel::ui::Localization::Get("CLOUD_NEWER");
  ASSERT_EQ(shown.rfind(prefix + "[b]" + word + "[/b]\n", 0), 0u) << shown;
  const Color32 paper = At(inside.x0 + 20, inside.y1 - 6);
  auto wordInk = [&](bool bold) {
    const ostrel::ui::ITextMetrics& m = ostrel::ui::UILabel::textMetrics();
    ostrel::ui::FontInfo font{label->fontName(), label->finalFontSize(), ostrel::ui::FontStyle::Normal};
    float start = 0.0f;
    // Each byte becomes one character here, which is right only for ASCII text; an accented letter
    // would be measured as two.
    for (char32_t ch : std::u32string(prefix.begin(), prefix.end())) start += m.Advance(font, ch);
    if (bold) font.style = ostrel::ui::FontStyle::Bold;
    float width = 0.0f;
    for (char32_t ch : std::u32string(word.begin(), word.end())) width += m.Advance(font, ch);
    const PixelBox box = BoxOf(label);
    // Read anew on every call, because an aligned line can start elsewhere once the word is no
    // longer bold.
    const float lineX = label->printedLines().at(0).x;
    const PixelBox wordBox{box.x0 + static_cast<int>(lineX + start), box.y0,
                           box.x0 + static_cast<int>(std::ceil(lineX + start + width)),
                           box.y0 + static_cast<int>(label->lineHeight())};
    return InkIn(wordBox, paper);
  };
  const int bold = wordInk(true);
  // Only the tags go. The rest from the line break on, with the date, is kept, so that the two
  // measurements differ in the style of the word alone.
  label->SetText(prefix + word + shown.substr(shown.find('\n')));
  Frame(2);
  Capture("sync_conflict_regular");
  const int regular = wordInk(false);
  // Without this floor a word that was not drawn at all would pass the comparison below with 0
  // against 0.
  ASSERT_GT(regular, 30);
  // Bold has to add at least 15 percent: a regular word of 200 ink pixels needs 230 in bold.
  EXPECT_GE(bold, regular * 1.15) << "bold " << bold << ", regular " << regular;

  // Keep the device's copy: a click through the event system answers.
  Click(root, "Background/ButtonUpload");
  for (int i = 0; i < 100 && ui->IsConflictVisible(); ++i) Frame();
  EXPECT_FALSE(ui->IsConflictVisible());
  Seconds(1.0f);
  // The cloud now holds the April save byte for byte, so the click was taken as an upload and not
  // only as a way to close the dialog.
  EXPECT_EQ(cloud->objects["g/SavedGameA"], Save("g", kApril));
}

TEST_F(CloudSyncWindowTest, UnableToSyncShowsItsReasonAndNoConnectionLeavesOnContinue) {
  ui->ShowUnableToSync("CLOUD_TOO_MANY_GAMES");
  Seconds(0.6f);
  Capture("sync_unable");
  UIUnableToSync* unable = ui->UnableToSyncDialog.get();
  EXPECT_EQ(unable->LabelReason->text(), ostrel::ui::Localization::Get("CLOUD_TOO_MANY_GAMES"));
  // The line above would also hold if the lookup gave back the key itself; this one proves that
  // the shipped table has a text for it.
  EXPECT_NE(unable->LabelReason->text(), "CLOUD_TOO_MANY_GAMES");
  const PixelBox panel = BoxOf(unable->gameObject()->transform()->Find("Background")->gameObject()->GetComponent<ostrel::ui::UISprite>());
  const PixelBox reason = TextBoxOf(unable->LabelReason.get());
  EXPECT_TRUE(reason.Inside(panel));
  EXPECT_GT(InkIn(reason, At(panel.x0 + 20, panel.y1 - 6)), 100);
  Click(unable->gameObject(), "Background/ButtonContinue");
  Seconds(0.6f);
  EXPECT_FALSE(unable->IsVisible());

  ui->ShowNoConnection();
  Seconds(0.6f);
  Capture("sync_no_connection");
  UINoConnection* offline = ui->KelvConnectNoConnection.get();
  ASSERT_TRUE(offline->IsVisible());
  ostrel::GameObject* box = offline->gameObject()->transform()->Find("Background")->gameObject();
  const SDL_Point centre = ToPixel(box->transform()->position());
  EXPECT_NE(At(centre.x, centre.y - 100), background);  // the dialog covers the middle
  Click(offline->gameObject(), "Background/ButtonContinue");
  Seconds(0.6f);
  EXPECT_FALSE(offline->IsVisible());
  Capture("sync_no_connection_closed");
}

TEST_F(CloudSyncWindowTest, TheSyncingPanelShowsDuringAHeldUploadAndTheFailedPanelGoesAfterFiveSeconds) {
  WriteLocal(0, "g", kApril);
  // The cloud starts empty, so the sync has to upload the slot. Holding both uploads keeps the
  // syncing panel up for as long as the test needs.
  cloud->held = {"put g/SavedGameA", "put g/LogA.txt"};
  controller->SyncLocalAndCloud();
  Seconds(1.0f);
  ASSERT_GT(cloud->HeldCount(), 0u);
  Capture("sync_syncing");
  auto* label = hud->PanelKelvConnectSyncing->transform()->Find("Background/LabelSyncing")->gameObject()->GetComponent<ostrel::ui::UILabel>();
  const PixelBox text = TextBoxOf(label);
  const PixelBox panel = BoxOf(hud->PanelKelvConnectSyncing->transform()->Find("Background")->gameObject()->GetComponent<ostrel::ui::UISprite>());
  EXPECT_TRUE(text.Inside(panel));
  // A spot 8 pixels in from the left edge at half height, clear of the text. The same spot is read
  // again later to see whether a panel is there.
  const Color32 panelColour = At(panel.x0 + 8, (panel.y0 + panel.y1) / 2);
  EXPECT_NE(panelColour, background);
  EXPECT_GT(InkIn(text, panelColour), 50);
  // Releasing one upload can let the controller start the next, which is held in turn, so the loop
  // gives it 5 frames each time and looks again.
  while (cloud->HeldCount() > 0) {
    cloud->ReleaseHeld();
    Frame(5);
  }
  Seconds(1.0f);
  EXPECT_TRUE(controller->IsSynced());
  EXPECT_FALSE(hud->PanelKelvConnectSyncing->activeSelf());
  EXPECT_EQ(At(panel.x0 + 8, (panel.y0 + panel.y1) / 2), background);

  // Listing the cloud's objects now fails, so this second sync ends in the failed panel.
  cloud->failing = {"list "};
  controller->SyncLocalAndCloud();
  for (int i = 0; i < 2000 && !hud->PanelKelvConnectSyncFailed->activeSelf(); ++i) Frame();
  ASSERT_TRUE(hud->PanelKelvConnectSyncFailed->activeSelf());
  Seconds(0.6f);
  Capture("sync_failed");
  // The position comes from the syncing panel, so this check relies on the failed panel covering
  // the same spot.
  EXPECT_NE(At(panel.x0 + 8, (panel.y0 + panel.y1) / 2), background);
  // About 4.6 s after the panel appeared, still within its 5 s. The next wait brings it to about
  // 6.1 s, past the 5 s and the 0.35 s fade.
  Seconds(4.0f);
  EXPECT_TRUE(hud->PanelKelvConnectSyncFailed->activeSelf());
  Seconds(1.5f);
  EXPECT_FALSE(hud->PanelKelvConnectSyncFailed->activeSelf());
  EXPECT_EQ(At(panel.x0 + 8, (panel.y0 + panel.y1) / 2), background);
  Capture("sync_failed_gone");
}

}  // namespace
}  // namespace MOSK::VARN
