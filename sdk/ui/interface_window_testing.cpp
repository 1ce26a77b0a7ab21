#include "sdk/ui/interface_window_testing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/core/game_object.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/ui_camera.h"
#include "sdk/core/preferences.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#endif

#ifndef VARN_SCREENSHOT_DIR
#define VARN_SCREENSHOT_DIR "screenshots/sdk_ui"
#endif

namespace KelvaneNet::UserInterface::Testing {

// Compares each channel on its own and ignores alpha. With a tolerance of 12, 100 matches 112 but
// not 113.
bool Near(const ostrel::Color32& a, const ostrel::Color32& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string ToString(const ostrel::Color32& c) {
  // The longest text, \"(255, 255, 255)\", takes 15 characters and the end mark.
  char text[32];
  std::snprintf(text, sizeof(text), "(%d, %d, %d)", c.r, c.g, c.b);
  return text;
}

#ifdef VARN_HAS_WINDOW_BACKEND

namespace {
void Push(SDL_Event e) {
  e.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}
}  // namespace

void InterfaceWindowTest::SetUp() {
  // The skip leaves SetUp at once, with no window opened and no shell built; TearDown still runs
  // afterwards.
  if (!ostrel::render::WindowBackend::DisplayAvailable())
    GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
  ostrel::Screen::ResetForTests();
  ostrel::Input::ResetForTests();
  ostrel::render::WindowOptions options;
  options.width = windowWidth;
  options.height = windowHeight;
  options.software = true;
  options.openAudio = false;
  options.x = 0;
  options.y = 0;
  std::string error;
  ASSERT_TRUE(backend.Open(options, &error)) << error;
  ostrel::GameObject* cameraObject = ostrel::GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  auto* camera = cameraObject->AddComponent<ostrel::Camera>();
  camera->SetBackgroundColor(ostrel::Color(0.2f, 0.2f, 0.2f, 1.0f));
  // Built once the window and camera exist. The hook lets a derived test change the options before
  // the shell is made.
  shell = std::make_unique<InterfaceShell>(true, [this](Foundation::CoreApplicationOptions& o) { ConfigureShell(o); });
  // The desktop's diagonal decides the mode otherwise.
  shell->shell->Preferences()->SetInterfaceDisplayMode(Foundation::Preferences::DisplayMode::Regular);
  // Two frames let the new objects start before the test body looks at them.
  Frame(2);
}

void InterfaceWindowTest::TearDown() {
  // Reached after a skip or a failed opening too, when there is nothing to take down.
  if (!backend.isOpen()) return;
  // The shell goes while the window is still open; the shared input, camera and screen state is
  // reset last, for the next test.
  shell.reset();
  backend.Close();
  ostrel::Input::ResetForTests();
  ostrel::ui::UICamera::ResetState();
  ostrel::Screen::ResetForTests();
}

void InterfaceWindowTest::Frame(int n) {
  for (int i = 0; i < n; ++i) {
    // Events come before the tick so that this same frame handles them, and the picture is
    // presented after it so that it shows their effect.
    backend.PumpEvents(engine);
    engine.Tick(0.02f);
    backend.Present();
  }
  // Drops the cached picture, so the next Pixel reads the new one.
  pixelsStale_ = true;
}

void InterfaceWindowTest::MouseMove(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  Push(e);
}

void InterfaceWindowTest::MouseDown(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  Push(e);
}

void InterfaceWindowTest::MouseUp(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  Push(e);
}

// Moving, pressing and releasing get a frame each, so the engine sees hover, press and release as
// separate states.
void InterfaceWindowTest::Click(int x, int y) {
  MouseMove(x, y);
  Frame();
  MouseDown(x, y);
  Frame();
  MouseUp(x, y);
  Frame();
}

void InterfaceWindowTest::Drag(int fromX, int fromY, int toX, int toY, int steps) {
  MouseMove(fromX, fromY);
  Frame();
  MouseDown(fromX, fromY);
  Frame();
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing keeps whole-number steps accurate: 445 pixels in 20 steps start
    // with 22, and the last step lands exactly on the target.
    MouseMove(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    Frame();
  }
  MouseUp(toX, toY);
  Frame();
}

void InterfaceWindowTest::Wheel(int x, int y, int notches) {
  // The wheel event is given no position, so the pointer has to be over the target first.
  MouseMove(x, y);
  Frame();
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  // Both the whole and the precise amount are filled in, whichever one the receiver reads.
  e.wheel.preciseY = static_cast<float>(notches);
  Push(e);
  Frame();
}

void InterfaceWindowTest::KeyDown(int key, int modifiers) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = static_cast<Uint16>(modifiers);
  Push(e);
}

void InterfaceWindowTest::KeyUp(int key, int modifiers) {
  SDL_Event e{};
  e.type = SDL_KEYUP;
  e.key.keysym.sym = key;
  e.key.keysym.mod = static_cast<Uint16>(modifiers);
  Push(e);
}

void InterfaceWindowTest::Press(int key, int modifiers) {
  KeyDown(key, modifiers);
  Frame();
  KeyUp(key, modifiers);
  Frame();
}

void InterfaceWindowTest::Type(const std::string& text) {
  for (char c : text) {
    // SDL key codes of plain characters equal their ASCII values, so the character serves as the
    // key. Text is sent byte by byte, which suits ASCII only, and capitals come without Shift
    // held.
    KeyDown(c);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = c;
    e.text.text[1] = 0;
    Push(e);
    Frame();
    KeyUp(c);
    Frame();
  }
}

// Copies the window's picture once after a Frame and answers further reads from that copy, which
// keeps scans over thousands of pixels affordable. Coordinates count from the top left, so y is
// turned over: in a 720 high picture, y 0 is stored row 719.
ostrel::Color32 InterfaceWindowTest::Pixel(int x, int y) {
  if (pixelsStale_) {
    auto frame = backend.ReadPixels();
    pixels_ = frame ? frame->GetPixels32() : std::vector<ostrel::Color32>();
    pixelsWidth_ = frame ? frame->width() : 0;
    pixelsHeight_ = frame ? frame->height() : 0;
    pixelsStale_ = false;
  }
  // Also catches a failed read, which leaves the size at 0, so such reads return transparent black
  // instead of indexing an empty list.
  if (x < 0 || y < 0 || x >= pixelsWidth_ || y >= pixelsHeight_) return ostrel::Color32(0, 0, 0, 0);
  // Rows are stored bottom first.
  return pixels_[static_cast<size_t>(pixelsHeight_ - 1 - y) * static_cast<size_t>(pixelsWidth_) + static_cast<size_t>(x)];
}

InterfaceWindowTest::Box InterfaceWindowTest::BoxOf(const ostrel::canvas::RectTransform& rect) const {
  // Brings the transform up to date first, since the corners are taken from it.
  rect.SyncTransform();
  const auto c = rect.GetWorldCorners();
  const float h = static_cast<float>(height());
  // World y grows upward and window y downward, so the top comes from the upper corner: at a
  // height of 720, a corner at 700 becomes 20.
  return Box{static_cast<int>(std::lround(c[0].x)), static_cast<int>(std::lround(h - c[1].y)),
             static_cast<int>(std::lround(c[2].x)), static_cast<int>(std::lround(h - c[0].y))};
}

std::string InterfaceWindowTest::Capture(const std::string& name) {
  std::filesystem::create_directories(VARN_SCREENSHOT_DIR);
  const std::string path = std::string(VARN_SCREENSHOT_DIR) + "/" + name;
  // A failed capture marks the test as failed but lets it continue.
  EXPECT_TRUE(backend.CaptureToPng(path)) << path;
  return path;
}

int InterfaceWindowTest::width() const { return backend.width(); }
int InterfaceWindowTest::height() const { return backend.height(); }

#else

void InterfaceWindowTest::SetUp() { GTEST_SKIP() << "This build has no window backend"; }
void InterfaceWindowTest::TearDown() {}
void InterfaceWindowTest::Frame(int) {}
void InterfaceWindowTest::MouseMove(int, int) {}
void InterfaceWindowTest::MouseDown(int, int) {}
void InterfaceWindowTest::MouseUp(int, int) {}
void InterfaceWindowTest::Click(int, int) {}
void InterfaceWindowTest::Drag(int, int, int, int, int) {}
void InterfaceWindowTest::Wheel(int, int, int) {}
void InterfaceWindowTest::KeyDown(int, int) {}
void InterfaceWindowTest::KeyUp(int, int) {}
void InterfaceWindowTest::Press(int, int) {}
void InterfaceWindowTest::Type(const std::string&) {}
ostrel::Color32 InterfaceWindowTest::Pixel(int, int) { return {}; }
InterfaceWindowTest::Box InterfaceWindowTest::BoxOf(const ostrel::canvas::RectTransform&) const { return {}; }
std::string InterfaceWindowTest::Capture(const std::string&) { return {}; }
int InterfaceWindowTest::width() const { return 0; }
int InterfaceWindowTest::height() const { return 0; }

#endif

}  // namespace KelvaneNet::UserInterface::Testing
