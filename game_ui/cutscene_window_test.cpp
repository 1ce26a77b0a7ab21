// The cutscene screen in a real window (scripts/test runs these under
// xvfb-run): after its slides the picture, the borders, the text box and the
// continue button are drawn, and a click on continue ends the cutscene.
#include <gtest/gtest.h>

#include "varn/source_root.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "content/models.h"
#include "content/user_collection.h"
#include "game_ui/cutscene_controller.h"
#include "game_ui/hero_menu.h"
#include "game_ui/infinite_list.h"
#include "game_ui/message_popup.h"
#include "game_ui/interface_art.h"
#include "game_ui/interface_scene.h"
#include "game_ui/sliding_element.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/master_message_cache.h"
#include "scenario/services.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#include <unistd.h>

#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#endif

namespace MOSK::VARN {
namespace {

#ifdef VARN_HAS_WINDOW_BACKEND

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Px {
  int x, y;  // from the window's top-left
};

// Opens a real window, builds the UI scene in it and gives the tests helpers to find an object's
// pixel, read a pixel and push mouse events. Game time moves only through Frame, and window
// positions count from the top-left corner.
class CutsceneWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    // Screen and input state are static, so whatever an earlier test left is cleared before the
    // window opens.
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kWidth, kHeight), &error)) << error;
    game = std::make_unique<testing::GameSceneFixture>();
    LevelLoaderScenes::SetCurrent(Scene::Cutscene);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    Frame(2);
    UI_Game::Instance()->ResetForScene(Scene::Cutscene);
    // The tests need the concrete controller's members; the cast gives null if the service is some
    // other type, and SetUp then fails.
    controller = dynamic_cast<CutsceneController*>(FrontEndServices::CutsceneController());
    ASSERT_NE(controller, nullptr);
    captures = ostrel::render::testing::CaptureFolder("varn_cutscene_window");
  }
  void TearDown() override {
    // Static state again, so it is put back before the check below can return.
    LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
    // TearDown also runs after SetUp has skipped or failed, when there may be no open window.
    if (!backend.isOpen()) return;
    ostrel::render::testing::CloseTestWindow(backend, captures, HasFailure());
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Events are pumped before the tick, so input pushed by a test is there for the same frame.
      // A tick is 0.02 seconds of game time: 50 frames make one second.
      backend.PumpEvents(game->engine);
      game->engine.Tick(0.02f);
      backend.Present();
    }
  }
  Px Centre(ostrel::GameObject* go) {
    auto* camera = UI_Game::Instance()->GetComponent<ostrel::Camera>();
    const ostrel::Vector3 s = camera->WorldToScreenPoint(go->transform()->position());
    // Screen points count y from the bottom and Px from the top, so y is flipped: in a height of
    // 720, a screen y of 0 becomes 719, and 719 becomes 0.
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
  }
  ostrel::Color32 PixelAt(Px p) {
    auto frame = backend.ReadPixels();
    if (!frame) return {};
    // The rows are stored from the bottom up, so y is flipped back before indexing. The point
    // (900, 200) lies in row 519 and reads index 519 * 1280 + 900 = 665220. The point must lie
    // inside the window, as nothing here checks its range.
    return frame->GetPixels32()[static_cast<size_t>(kHeight - 1 - p.y) * kWidth + static_cast<size_t>(p.x)];
  }
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    // SDL_PushEvent returns 1 only for an event that was queued; a filtered event gives 0 and an
    // error a negative number. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void Click(Px p) {
    // Motion, press and release each get their own frame, so the pointer is over the target before
    // the press, and the press and the release are not folded into one frame.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    Push(e);
    Frame();
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = p.x;
    e.button.y = p.y;
    Push(e);
    Frame();
    // Button and position stay those of the press, so the release lands on the same spot.
    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    Frame();
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((captures / (name + ".png")).string())); }

  // Members are destroyed in reverse order: the backend goes before the game, and the temporary
  // preferences, made first, outlast both.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  std::unique_ptr<testing::GameSceneFixture> game;
  ostrel::render::WindowBackend backend;
  CutsceneController* controller = nullptr;
  std::filesystem::path captures;
};

// Compares red, green and blue, each on its own, and ignores alpha. With the default tolerance a
// red of 150 matches 146 to 154.
bool Near(const ostrel::Color32& a, const ostrel::Color32& b, int tolerance = 4) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_F(CutsceneWindowTest, TheSlidesEndOnTheWholeScreenAndContinueEndsThePlay) {
  Common::CutsceneModel model;
  model.TextKey = "CUTSCENE_TEST";
  controller->SetActive(true);
  ostrel::Coroutine load = controller->StartCoroutine(controller->CoroutineLoadCutscene(&model, "UI_TITLE", true));
  // Ends as soon as the load is done, and after ten frames at the latest, so a stuck load fails
  // the check below instead of hanging the test.
  for (int i = 0; i < 10 && !load.isDone(); ++i) Frame();
  ASSERT_TRUE(controller->IsLoaded());
  // The picture: a dusk red of our own.
  auto picture = std::make_shared<ostrel::Texture2D>(4, 4);
  // Sixteen pixels fill the 4 by 4 texture with one colour, so the point sampled later does not
  // depend on how the picture is scaled.
  picture->SetPixels32(std::vector<ostrel::Color32>(16, ostrel::Color32(150, 40, 30, 255)));
  picture->Apply();
  controller->CutsceneImage->SetMainTexture(picture);
  ostrel::Coroutine play = controller->StartCoroutine(controller->CoroutinePlayCutscene());
  // 150 frames are 3 seconds, time for the slides to end. The play must still be running
  // afterwards, since it waits for the click on continue.
  Frame(150);
  Capture("cutscene_playing");
  ASSERT_FALSE(play.isDone());
  ASSERT_TRUE(controller->IsPlaying);
  EXPECT_TRUE(Near(PixelAt({900, 200}), ostrel::Color32(150, 40, 30, 255))) << "picture";
  EXPECT_TRUE(Near(PixelAt({640, 10}), ostrel::Color32(0, 0, 0, 255))) << "top border";
  EXPECT_TRUE(Near(PixelAt({640, 710}), ostrel::Color32(0, 0, 0, 255))) << "bottom border";
  const Px box = Centre(controller->TextContainer->gameObject());
  // Sampled 250 pixels left of the centre, so the box must reach at least that far; the button
  // below is sampled in the same way at 100 pixels.
  EXPECT_TRUE(Near(PixelAt({box.x - 250, box.y}), InterfaceArt::ColorOf("Panel"))) << "text box";
  const Px button = Centre(controller->ButtonContinue->gameObject());
  EXPECT_TRUE(Near(PixelAt({button.x - 100, button.y}), InterfaceArt::ColorOf("Button"))) << "continue";
  Click(button);
  // The click has already had its release frame; these frames let the play's coroutine go on and
  // finish.
  Frame(3);
  EXPECT_TRUE(play.isDone());
  EXPECT_FALSE(controller->IsPlaying);
}

// The hero menu over the game's display: the HUD's hero button opens it, its
// tabs switch pages, a drag over the chronicle brings earlier rows back, and
// a portrait click asks the last-stand question.
TEST_F(CutsceneWindowTest, TheHeroMenuOpensSwitchesPagesScrollsItsChronicleAndAsksForALastStand) {
  // The party's heroes in a catalogue: the first wears Brann's portrait from data/, the second none.
  const std::string dataPath = ostrel::Application::dataPath();
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  auto db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
  auto product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
  product->SetName(UserCollectionManager::kCoreSetKey);
  // The database and the product are handed bare pointers; the shared pointers in this test own
  // the models and must outlive their use.
  db->Products.push_back(product.get());
  std::vector<std::shared_ptr<HeroModel>> heroModels;
  for (int id = 1; id <= 2; ++id) {
    heroModels.push_back(ostrel::ScriptableObject::CreateInstance<HeroModel>());
    heroModels.back()->_id = id;
    product->Heroes.push_back(heroModels.back().get());
  }
  heroModels[0]->Portrait.SetPath("Textures_Runtime/Portraits/Portrait_Brann");
  UserCollectionManager::Initialize(db.get());
  UserCollectionManager::LoadUserCollection();
  // Declared after the models, so it is destroyed before them: the manager is cleared while they
  // still exist, and the data path is put back, also when an ASSERT leaves the test early.
  struct Restore {
    std::string path;
    ~Restore() {
      UserCollectionManager::Clear();
      ostrel::Application::SetDataPath(path);
    }
  } restore{dataPath};
  GameData::Initialize(game->record);
  game->vars = GameData::GlobalVariables();
  game->vars->ResetGameSceneVariables(2);
  ASSERT_NE(game->data->GetHero(0)->Model(), nullptr);

  LevelLoaderScenes::SetCurrent(Scene::Game);
  UI_Game* hud = UI_Game::Instance();
  hud->ResetForScene(Scene::Game);
  game->MakeAdventure(game->MakeAdventureModel(), nullptr);
  // The chronicle messages added below carry the same 7.
  game->record->CurrentAdventureId = 7;
  game->vars->SetRound(1);
  for (int i = 0; i < 25; ++i) game->data->MessageCache->AddMessage("CHRONICLE_LINE_" + std::to_string(i), 7, 1, 0);
  Frame(3);
  ASSERT_TRUE(hud->ButtonHeroMenu && hud->HeroMenu);
  UIHeroMenuDialog* menu = hud->HeroMenu.get();
  Click(Centre(hud->ButtonHeroMenu->gameObject()));
  Frame(20);
  ASSERT_TRUE(menu->IsVisible());
  Capture("hero_menu_status");
  EXPECT_EQ(menu->PageIndex(), 0);
  int portraits = 0;
  // Portraits without a hero must be inactive, so the count equals the two heroes of the party.
  for (const auto& p : menu->HeroPortraits) portraits += p->gameObject()->activeInHierarchy() ? 1 : 0;
  EXPECT_EQ(portraits, 2);
  // Brann's face shows in his frame (between the helm and the beard, a little above the middle).
  {
    ASSERT_TRUE(menu->HeroPortraits[0]->TextureHero);
    ostrel::GameObject* face = menu->HeroPortraits[0]->TextureHero->gameObject();
    EXPECT_TRUE(face->activeInHierarchy());
    const Px middle = Centre(face);
    EXPECT_TRUE(Near(PixelAt({middle.x, middle.y - 10}), ostrel::Color32(226, 178, 140, 255), 12)) << "portrait face";
    EXPECT_FALSE(menu->HeroPortraits[1]->TextureHero->gameObject()->activeInHierarchy()) << "no portrait, no picture";
  }
  const Px marker = Centre(menu->TabHighlight->gameObject());
  // Px counts y downwards, so subtracting 29 samples above the marker's centre.
  EXPECT_TRUE(Near(PixelAt({marker.x, marker.y - 29}), ostrel::Color32(255, 191, 58, 255), 6)) << "golden tab marker";

  struct Tab {
    ostrel::Transform* tab;
    int page;
    ostrel::GameObject* shown;
  };
  // Status comes last because its page is the open one: each click then really changes the page,
  // from 0 to 1, 1 to 2 and 2 back to 0.
  for (const Tab& t : {Tab{menu->TabChronicle.get(), 1, menu->ParentChronicle.get()},
                       Tab{menu->TabInventory.get(), 2, menu->ParentInventory.get()},
                       Tab{menu->TabStatus.get(), 0, menu->ParentHeroStatus.get()}}) {
    SCOPED_TRACE(t.page);
    Click(Centre(t.tab->gameObject()));
    Frame(3);
    EXPECT_EQ(menu->PageIndex(), t.page);
    EXPECT_TRUE(t.shown->activeInHierarchy());
    const Px m = Centre(menu->TabHighlight->gameObject());
    const Px c = Centre(t.tab->gameObject());
    EXPECT_EQ(m.x, c.x) << "the marker follows the tab";
    Capture("hero_menu_page_" + std::to_string(t.page));
  }

  // The chronicle: the newest rows are bound; a drag down brings earlier ones back.
  Click(Centre(menu->TabChronicle->gameObject()));
  Frame(5);
  InfiniteListPopulator* list = menu->MessageScrollList.get();
  // The smallest message index among the active rows of the pool. With no active row it stays at 1
  // << 30, which fails both checks that use it.
  auto lowest = [&] {
    int low = 1 << 30;
    for (const auto& row : list->itemsPool)
      if (row && row->gameObject()->activeSelf()) low = std::min(low, row->GetComponent<InfiniteItemBehavior>()->itemDataIndex);
    return low;
  };
  // The 25 messages have indexes 0 to 24, so a lowest index of 15 means that no row is bound to
  // anything older than the last ten.
  EXPECT_EQ(lowest(), 15);
  const Px from = Centre(list->gameObject());
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = from.x;
  // The drag starts 150 pixels above the list's centre and takes 15 steps of 20 pixels. The last
  // step gives -150 + 300 = 150 below the centre, which is where the button is released.
  e.motion.y = from.y - 150;
  Push(e);
  Frame();
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = from.x;
  e.button.y = from.y - 150;
  Push(e);
  Frame();
  for (int step = 1; step <= 15; ++step) {
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = from.x;
    e.motion.y = from.y - 150 + 20 * step;
    // A pushed event carries only what is filled in here: the movement must match the step of 20
    // pixels, and the state must say that the left button is held.
    e.motion.yrel = 20;
    e.motion.state = SDL_BUTTON_LMASK;
    Push(e);
    Frame();
  }
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = from.x;
  e.button.y = from.y + 150;
  Push(e);
  Frame(10);
  Capture("hero_menu_chronicle_dragged");
  // Older messages have lower indexes, so a smaller minimum shows that rows were bound again to
  // earlier ones.
  EXPECT_LT(lowest(), 15) << "earlier messages came back into the pool's rows";
  Frame(60);

  // A portrait click on the status page asks whether the hero makes a last stand.
  Click(Centre(menu->TabStatus->gameObject()));
  Frame(3);
  Click(Centre(menu->HeroPortraits[0]->gameObject()));
  Frame(20);
  ASSERT_TRUE(menu->PopupLastStand->IsShowingMessage());
  // The index must be that of the clicked portrait, the first.
  EXPECT_EQ(menu->PendingLastStandHeroIndex(), 0);
  Capture("hero_menu_confirmation");
  const Px popup = Centre(menu->PopupLastStand->gameObject());
  EXPECT_TRUE(Near(PixelAt({popup.x - 380, popup.y}), InterfaceArt::ColorOf("Panel"), 10)) << "the popup is drawn";
}

#else

// Stands in for the window tests when the backend is not built in, so that the report shows a
// skip. The fixture class of the same name exists only in the other branch, so the names do not
// clash.
TEST(CutsceneWindowTest, NeedsTheWindowBackend) { GTEST_SKIP() << "built without the SDL2 window backend"; }

#endif

}  // namespace
}  // namespace MOSK::VARN
