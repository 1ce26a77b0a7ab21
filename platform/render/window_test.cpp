// A real window: run under a display server (scripts/test starts Xvfb).
#include "platform/render/window_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/mosktools.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/render/fonts.h"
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

// Han and Hangul from the fallback face: every code point drawn by a face that
// has it, and the ink inside the rectangle the label measured.
TEST_F(WindowTest, HanAndHangulDrawInsideTheirMeasuredRectangle) {
  if (!std::filesystem::exists(FontLibrary::FallbackPath())) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "per glyph");
    ui::FontFallback::SetForced(forced);
    scene.label->SetOverflowMethod(ui::UILabel::Overflow::ResizeFreely);
    scene.label->SetText(forced ? "한국어 中文" : "中文 한국어");
    scene.label->ProcessText();
    Frame(3);
    FontLibrary fonts;
    ASSERT_TRUE(fonts.Open());
    const ui::FontInfo font{scene.label->fontName(), scene.label->fontSize(), ui::FontStyle::Normal};
    for (char32_t ch : std::u32string(U"中文한국어")) {
      TTF_Font* face = fonts.GetFor(font, ch);
      ASSERT_NE(face, nullptr);
      EXPECT_TRUE(TTF_GlyphIsProvided32(face, ch)) << static_cast<uint32_t>(ch);
    }
    auto frame = backend.ReadPixels();
    ASSERT_NE(frame, nullptr);
    const std::vector<Color32> px = frame->GetPixels32();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(kHeight - 1 - y) * kWidth + x]; };
    const Vector2 size = scene.label->printedSize();
    ASSERT_GT(size.x, 60.0f);
    // The label stands at pixel (160, 160), centred.
    const int x0 = static_cast<int>(160 - size.x / 2) - 1, x1 = static_cast<int>(160 + size.x / 2) + 1;
    const int y0 = static_cast<int>(160 - size.y / 2) - 1, y1 = static_cast<int>(160 + size.y / 2) + 1;
    // Beside the label, left of it (the clipped bar lies below it).
    const Color32 background = at(std::max(0, x0 - 8), 160);
    int inside = 0, outside = 0;
    // A band around the rectangle, clear of the scene's other pieces (the hexagon and the square end above it).
    for (int y = y0 - 3; y <= y1 + 3; ++y)
      for (int x = x0 - 8; x <= x1 + 8; ++x) {
        const Color32 c = at(std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
        const bool ink = std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 60;
        if (!ink) continue;
        (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? inside : outside)++;
      }
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
  }
  ui::FontFallback::SetForced(false);
}

// "[b]" draws and measures with the bold face: the same word carries clearly
// more ink and a wider box than its regular form.
TEST_F(WindowTest, BoldMarkUpDrawsTheWordInTheBoldFace) {
  scene.label->SetOverflowMethod(ui::UILabel::Overflow::ResizeFreely);
  scene.label->SetFontSize(20);
  auto inkOf = [&](const std::string& text, float* width) {
    scene.label->SetText(text);
    scene.label->ProcessText();
    Frame(2);
    *width = scene.label->printedSize().x;
    auto frame = backend.ReadPixels();
    if (!frame) return 0;
    const std::vector<Color32> px = frame->GetPixels32();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(kHeight - 1 - y) * kWidth + x]; };
    const Color32 background = at(20, 160);
    int ink = 0;
    for (int y = 140; y <= 180; ++y)
      for (int x = 40; x <= 280; ++x) {
        const Color32 c = at(x, y);
        ink += std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 60;
      }
    const std::filesystem::path shots = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "captures";
    std::filesystem::create_directories(shots);
    backend.CaptureToPng((shots / (text.find("[b]") == 0 ? "label-bold.png" : "label-regular.png")).string());
    return ink;
  };
  float regularWidth = 0.0f, boldWidth = 0.0f;
  const int regular = inkOf("Reward", &regularWidth);
  const int bold = inkOf("[b]Reward[/b]", &boldWidth);
  ASSERT_GT(regular, 40);
  EXPECT_GE(bold, regular * 1.15) << "regular " << regular << ", bold " << bold;
  EXPECT_GT(boldWidth, regularWidth);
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
