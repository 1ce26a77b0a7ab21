// The loading screen in a real window: run under a display server
// (scripts/test starts Xvfb). Captures go to $VARN_CAPTURE_DIR when set.
#include "startup/ui_startup_process.h"

#include <gtest/gtest.h>

#ifdef VARN_HAS_WINDOW_BACKEND

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "startup/persistent_game_object.h"

namespace {

using ostrel::Color32;

// At 0.75 pixels a unit the window shows 1280 by 720 design units, so x runs from -640 to 640 and
// y from -360 to 360 around the centre.
constexpr int kWidth = 960;
constexpr int kHeight = 540;
// The screen's design height is 720: 0.75 pixels a design unit here.
constexpr float kScale = kHeight / 720.0f;

// A design position of the loading screen as window pixels (top-left origin).
SDL_Point PixelOf(float x, float y) {
  // Design y grows upwards from the centre and pixel y downwards from the top, hence the minus.
  // The Proceed button at (-120, -100) gives x = 480 - 90 = 390 and y = 270 + 75 = 345.
  return {static_cast<int>(kWidth / 2 + x * kScale), static_cast<int>(kHeight / 2 - y * kScale)};
}

// Gives each test a real window and a freshly loaded "Start" scene. SetUp resets the engine's
// static state because it outlives a test, and TearDown resets it again so that later tests in the
// process don't inherit a quit request or old input.
class StartupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    ostrel::Application::ResetQuit();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kWidth, kHeight), &error)) << error;
    // The builder runs on every load of "Start", so a reload by Retry is counted too. It captures
    // this fixture, which is why TearDown has to unregister it.
    ostrel::SceneRegistry::Register("Start", [this](ostrel::Scene& scene) {
      ++startBuilds;
      UIStartupProcess::Create(&scene);
    });
    ostrel::SceneManager::LoadSceneAsync("Start", ostrel::LoadSceneMode::Single);
    // The load is asynchronous: the scene, and with it the screen, appears only as frames run.
    Frame(3);
    ASSERT_TRUE(UIStartupProcess::IsInitialized());
    screen = UIStartupProcess::Instance();
  }
  void TearDown() override {
    ostrel::SceneRegistry::Unregister("Start");
    backend.Close();
    ostrel::Input::ResetForTests();
    ostrel::ui::UICamera::ResetState();
    ostrel::Screen::ResetForTests();
    ostrel::Application::ResetQuit();
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Events are pumped before the tick so that the engine can handle them in the same frame,
      // and the present comes last so that a capture shows that tick's state.
      backend.PumpEvents(engine);
      engine.Tick(0.02f);
      backend.Present();
    }
  }
  // The pointer moves, presses and releases in separate frames, so the engine sees each state on
  // its own; within one frame a press and its release could cancel out.
  void Click(SDL_Point at) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = at.x;
    move.motion.y = at.y;
    Push(move);
    Frame();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = at.x;
    down.button.y = at.y;
    Push(down);
    Frame();
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    Push(up);
    Frame(2);
  }
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // The frame on screen, kept as a PNG when a capture folder is given.
  std::vector<Color32> Capture(const std::string& name) {
    if (const char* dir = std::getenv("VARN_CAPTURE_DIR")) {
      std::filesystem::create_directories(dir);
      EXPECT_TRUE(backend.CaptureToPng((std::filesystem::path(dir) / (name + ".png")).string()));
    }
    auto frame = backend.ReadPixels();
    EXPECT_NE(frame, nullptr);
    // A failed read gives an empty vector, which the tests check before they index into it.
    return frame ? frame->GetPixels32() : std::vector<Color32>{};
  }
  static Color32 At(const std::vector<Color32>& px, SDL_Point p) {
    // Rows are stored bottom first while p counts from the top: p.y = 0 reads row 539.
    return px[static_cast<size_t>(kHeight - 1 - p.y) * kWidth + p.x];
  }
  static int Brightness(Color32 c) { return (c.r + c.g + c.b) / 3; }
  // Pixels of a box (design units around a centre) brighter than the background.
  static int LitPixels(const std::vector<Color32>& px, float cx, float cy, float w, float h, int above = 128) {
    // Adding h / 2 to the design y gives the upper edge, so a is the top-left corner and b the
    // excluded bottom-right one. The box (0, -220, 400, 44) covers x 330 to 629 and y 418 to 450.
    const SDL_Point a = PixelOf(cx - w / 2, cy + h / 2), b = PixelOf(cx + w / 2, cy - h / 2);
    int lit = 0;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x)
        if (Brightness(At(px, {x, y})) > above) ++lit;
    return lit;
  }

  ostrel::Engine engine;
  ostrel::render::WindowBackend backend;
  UIStartupProcess* screen = nullptr;
  int startBuilds = 0;
};

TEST_F(StartupWindowTest, TheLoadingTextIsDrawnOnTheDarkScreen) {
  screen->UpdateLoadingPercentageText(3, 10);
  Frame(2);
  const auto px = Capture("startup_loading");
  ASSERT_FALSE(px.empty());
  EXPECT_LT(Brightness(At(px, PixelOf(-400, 250))), 40);  // the dark background
  EXPECT_LT(Brightness(At(px, PixelOf(0, 0))), 40);       // no popup
  EXPECT_GT(LitPixels(px, 0, -220, 400, 44), 50);         // "Loading Assets..."
  EXPECT_GT(LitPixels(px, 0, -270, 400, 36), 50);         // "3 MB/10 MB (30%)"
  EXPECT_EQ(LitPixels(px, 0, 150, 600, 80), 0);
}

// Each popup is drawn above the loading text and its buttons take clicks
// through the window's own event system.
TEST_F(StartupWindowTest, ThePopupsAreSeenAndTheirButtonsWork) {
  struct Case {
    const char* name;
    std::function<void()> show;
    ostrel::GameObject* popup;
    const char* button;
    SDL_Point at;
  };
  ostrel::Behaviour* host = ostrel::GameObject::Create("Host")->AddComponent<ostrel::Behaviour>();
  bool proceeded = false;
  // The order matters: Retry comes last because it loads the scene again and replaces the screen
  // these cases point into. Quit can come before it, as the test keeps running frames after the
  // request and reads it at the end.
  const std::vector<Case> cases = {
      {"startup_problem_notice_ok",
       [&] { screen->ShowProblemNotice(MOSK::VARN::StartupProblem::DamagedInstallation); },
       screen->ProblemNotice, "OK", PixelOf(0, -100)},
      {"startup_download_proceed",
       [&] {
         // The lambda captures nothing and takes parameters instead: parameters are kept in the
         // coroutine's frame, while captures would die with the temporary lambda at the end of
         // this statement.
         host->StartCoroutine([](UIStartupProcess* s, bool* done) -> ostrel::Routine {
           auto popup = s->ShowAdditionalDownloadPopup("12");
           co_await std::move(popup);
           *done = true;
         }(screen, &proceeded));
       },
       screen->AdditionalDownloadPopup, "Proceed", PixelOf(-120, -100)},
      {"startup_no_connection_quit",
       [&] { screen->ShowNoConnectionFailPopup(MOSK::VARN::StartupProblem::ServerError); },
       screen->NoInternetPopup, "Quit", PixelOf(120, -100)},
      {"startup_no_connection_retry",
       [&] { screen->ShowNoConnectionFailPopup(MOSK::VARN::StartupProblem::Offline); },
       screen->NoInternetPopup, "Retry", PixelOf(-120, -100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    Frame(2);
    const auto px = Capture(c.name);
    ASSERT_FALSE(px.empty());
    ASSERT_TRUE(c.popup->activeInHierarchy());
    // The light panel over the dark screen, with dark message text on it.
    EXPECT_GT(Brightness(At(px, PixelOf(-330, 130))), 150);
    EXPECT_GT(LitPixels(px, 0, 50, 600, 140, 200), 1000);
    int darkText = 0;
    for (int x = PixelOf(-300, 0).x; x < PixelOf(300, 0).x; ++x)
      for (int y = PixelOf(0, 110).y; y < PixelOf(0, -10).y; ++y)
        if (Brightness(At(px, {x, y})) < 100) ++darkText;
    EXPECT_GT(darkText, 50);
    // The button face is drawn where it is clicked.
    EXPECT_GT(Brightness(At(px, {c.at.x - 60, c.at.y})), 120);
    Click(c.at);
  }
  EXPECT_FALSE(screen->ProblemNotice->activeSelf());
  EXPECT_TRUE(proceeded);
  EXPECT_FALSE(screen->AdditionalDownloadPopup->activeSelf());
  EXPECT_TRUE(ostrel::Application::quitRequested());
  // Retry loaded a fresh first scene with a new loading screen.
  Frame(3);
  // One build from SetUp and one from Retry; a third would mean that another button reloads the
  // scene too.
  EXPECT_EQ(startBuilds, 2);
  ASSERT_TRUE(UIStartupProcess::IsInitialized());
  EXPECT_FALSE(UIStartupProcess::Instance()->NoInternetPopup->activeSelf());
}

}  // namespace

#else
// Keeps the suite visible as skipped in a build without the backend, instead of having no test at
// all.
TEST(StartupWindowTest, NeedsTheWindowBackend) { GTEST_SKIP() << "built without the window backend"; }
#endif
