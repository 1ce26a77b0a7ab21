// The real application in a window: five clicks in the top-right corner open
// the community hub with the debug console page on the right quarter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/application_options.h"
#include "app/run_application.h"
#include "foundation/mosktools.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "sdk/core/console.h"
#include "sdk/core/core_application.h"
#include "varn/source_root.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>

namespace varn {
namespace {

namespace fs = std::filesystem;

// SDL_Event is a union, so motion and button events must fill different members. Any type other
// than motion is treated as a left button event. SDL copies the event into its queue, so the local
// may go out of scope.
void PushButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  if (type == SDL_MOUSEMOTION) {
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// The pixel at fractions of the width and of the height from the top.
ostrel::Color32 PixelAt(const fs::path& png, float fx, float fy) {
  const auto bytes = ostrel::File::ReadAllBytes(png.string());
  // Transparent black stands for a picture that can't be read or decoded. It lies 48 + 51 + 61 =
  // 160 away from the toolbar colour, so a missing second capture fails the toolbar check.
  if (!bytes) return ostrel::Color32(0, 0, 0, 0);
  ostrel::Texture2D image(1, 1);
  if (!image.LoadImage(*bytes)) return ostrel::Color32(0, 0, 0, 0);
  const int w = image.width(), h = image.height();
  // Clamping keeps a fraction of 1.0 inside the picture: with a width of 1280 it would give column
  // 1280, one past the last, and becomes 1279.
  const int x = std::clamp(static_cast<int>(fx * w), 0, w - 1), y = std::clamp(static_cast<int>(fy * h), 0, h - 1);
  return image.GetPixels32()[static_cast<size_t>(h - 1 - y) * w + x];  // the image's rows run from the bottom
}

// The frame hook is the test's timeline: a capture at frame 50, clicks from 60 to 69, then a
// second capture and a look at the console at 160. The two pictures are compared after the run.
TEST(WindowedConsoleTest, FiveCornerClicksOpenTheConsolePage) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    GTEST_SKIP() << "No display: this run opens a real window (scripts/test runs it under xvfb-run)";
  // Set before the application starts, since SDL reads the variable when it opens audio.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  char pattern[] = "/tmp/varn-console-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern, data = root / "data", home = root / "home";
  // The run works on a copy, so the parameters file below can be written without touching the
  // source tree.
  fs::copy(fs::path(VARN_SOURCE_ROOT) / "app/testdata/mini_adventure", data, fs::copy_options::recursive);
  fs::create_directories(home);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the application reads it.
  std::ofstream(data / "DebugToolsParameters.json") << R"({
  "type": "KelvaneNet.Foundation.DebugToolsParameters",
  "fields": {"useStandardActivation": true, "enableConsole": true, "consoleSize": 1000,
             "showConsoleOnError": false, "trackKeyValueStoreUsage": true}
})";
  ostrel::Application::ResetQuit();
  ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());
  ApplicationOptions options;
  options.headless = false;
  options.dataDir = data.string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
  // Must stay above 160, the last frame on which the hook has work to do.
  options.frames = 170;
  const fs::path before = home / "before.png", after = home / "console.png";
  bool started = false;
  RunHooks hooks;
  hooks.afterFrame = [&](ostrel::Engine&, int frames) {
    const int w = ostrel::Screen::width();
    if (frames == 50) MOSK::Common::MOSKTools::CaptureScreen(before.string());
    // Five clicks, each pressed on one frame and released on the next.
    if (frames >= 60 && frames < 70) {
      const int x = w - 12, y = 12;
      // Even frames move and press, odd frames release: 60 and 61 make the first click, 68 and 69
      // the fifth. The motion goes first so that the pointer is already in the corner when the
      // button goes down.
      if (frames % 2 == 0) {
        PushButton(SDL_MOUSEMOTION, x, y);
        PushButton(SDL_MOUSEBUTTONDOWN, x, y);
      } else {
        PushButton(SDL_MOUSEBUTTONUP, x, y);
      }
    }
    if (frames == 160) {
      MOSK::Common::MOSKTools::CaptureScreen(after.string());
      // The console is read here, while the application is still running. If there is none, the
      // loop doesn't run and started stays false, which fails the check below.
      auto* shell = KelvaneNet::Foundation::CoreApplication::Instance();
      KelvaneNet::Foundation::Console* console = shell->CoreApplicationDelegate()->Console();
      for (int i = 0; console != nullptr && i < console->Size(); ++i)
        if (console->ItemAtIndex(i).CompleteLogString().find("Start scene loaded") != std::string::npos) started = true;
    }
  };
  const int code = RunApplication(options, hooks);
  ostrel::Application::ResetQuit();
  ostrel::PlayerPrefs::SetFile("");
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(started) << "the console's items lack the start line";
  // The page's toolbar at the top of the right quarter, where the title screen was before.
  const ostrel::Color32 bar = PixelAt(after, 0.995f, 0.015f);
  const ostrel::Color32 was = PixelAt(before, 0.995f, 0.015f);
  // Adds up the differences of the three channels and allows 12 in total. Against 48, 51, 61 the
  // colour 50, 54, 65 differs by 9 and matches, while 53, 56, 66 differs by 15 and doesn't.
  auto near = [](ostrel::Color32 a, int r, int g, int b) { return std::abs(a.r - r) + std::abs(a.g - g) + std::abs(a.b - b) <= 12; };
  EXPECT_TRUE(near(bar, 48, 51, 61)) << int(bar.r) << "," << int(bar.g) << "," << int(bar.b);
  EXPECT_FALSE(near(was, 48, 51, 61));
  // Left of the quarter the game's screen is untouched by the page.
  const ostrel::Color32 left = PixelAt(after, 0.70f, 0.015f);
  EXPECT_FALSE(near(left, 48, 51, 61));
  // The files stay when a check failed or when VARN_KEEP_SCREENS is set to anything, so the two
  // captures can be looked at.
  if (!HasFailure() && std::getenv("VARN_KEEP_SCREENS") == nullptr) fs::remove_all(root);
  else std::cerr << "the console run's files are kept in " << root << "\n";
}

}  // namespace
}  // namespace varn
#endif
