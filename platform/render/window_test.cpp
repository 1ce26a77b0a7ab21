// A real window: run under a display server (scripts/test starts Xvfb).
#include "platform/render/window_backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/mosktools.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/render/render_testing.h"
#include "platform/widgets/ui_camera.h"

namespace ostrel::render {
namespace {

using testing::kHeight;
using testing::kWidth;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    Screen::ResetForTests();
    Input::ResetForTests();
    WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.software = true;
    options.openAudio = false;
    // Away from the display's pointer (at its centre), whose real motion would
    // mix with the events the tests push.
    options.x = 0;
    options.y = 0;
    std::string error;
    ASSERT_TRUE(backend.Open(options, &error)) << error;
    testing::Build(scene);
    GameObject::Create("Events")->AddComponent<ui::UICamera>();
  }
  void TearDown() override {
    backend.Close();
    Input::ResetForTests();
    ui::UICamera::ResetState();
    Screen::ResetForTests();
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(engine);
      engine.Tick(0.02f);
      backend.Present();
    }
  }
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  Engine engine;
  WindowBackend backend;
  testing::TestScene scene;
};

TEST_F(WindowTest, TheWindowShowsTheSceneAndItsScreenSize) {
  Frame(3);
  EXPECT_EQ(Screen::width(), kWidth);
  EXPECT_EQ(Screen::height(), kHeight);
  auto frame = backend.ReadPixels();
  ASSERT_NE(frame, nullptr);
  const std::vector<Color32> px = frame->GetPixels32();
  auto at = [&](int x, int y) { return px[static_cast<size_t>(kHeight - 1 - y) * kWidth + x]; };
  EXPECT_EQ(at(112, 120), Color32(255, 0, 0, 255));   // the tile mesh
  EXPECT_EQ(at(208, 120), Color32(0, 255, 0, 255));   // the sprite renderer
  EXPECT_EQ(at(260, 40), Color32(255, 255, 255, 255));  // the button
  EXPECT_EQ(at(160, 200), Color32(0, 0, 255, 255));   // the clipped bar in its panel
  EXPECT_EQ(at(60, 200), Color32(51, 51, 51, 255));   // and not beside it
}

TEST_F(WindowTest, AScreenshotDecodesToTheWindowsSize) {
  Frame(2);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("varn_capture_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);  // screenshots go below the working folder
  MOSK::Common::MOSKTools::SetScreenCaptureHandler([this](const std::string& path) { return backend.CaptureToPng(path); });
  const std::string path = MOSK::Common::MOSKTools::MOSKScreenCapture();
  MOSK::Common::MOSKTools::SetScreenCaptureHandler(nullptr);
  std::filesystem::current_path(before);
  ASSERT_FALSE(path.empty());
  auto bytes = File::ReadAllBytes((std::filesystem::path(path).is_absolute() ? std::filesystem::path(path) : dir / path).string());
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(bytes.has_value());
  Texture2D png(1, 1);
  ASSERT_TRUE(png.LoadImage(*bytes));
  EXPECT_EQ(png.width(), kWidth);
  EXPECT_EQ(png.height(), kHeight);
}

TEST_F(WindowTest, DeviceEventsReachTheToolkitAndTheSnapshot) {
  Frame();
  // A click on the button, at pixel (260, 40) from the top-left.
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 260;
  down.button.y = 40;
  Push(down);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(260, kHeight - 40, 0));
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  Push(up);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(scene.clicks, 1);

  // A key held over frames, then typed text.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_w;
  Push(key);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  Frame(3);
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
  key.type = SDL_KEYUP;
  Push(key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "ok");
  Push(text);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_EQ(Input::inputString(), "ok");

  // A drag with the mouse: the position follows.
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 30;
  move.motion.y = 200;
  Push(move);
  Frame();
  EXPECT_EQ(Input::mousePosition(), Vector3(30, kHeight - 200, 0));
}

TEST_F(WindowTest, ModeRequestsResizeTheWindow) {
  Frame();
  Screen::SetResolution(400, 300, FullScreenMode::Windowed);
  Frame(3);
  EXPECT_EQ(Screen::width(), 400);
  EXPECT_EQ(Screen::height(), 300);
  EXPECT_EQ(backend.width(), 400);
}

}  // namespace
}  // namespace ostrel::render
