#pragma once
// A real window for the SDK interface's screens: a 1280 x 720 software
// window with a main camera and the shell on the real interface services.
// Tests push SDL events (clicks, drags, the wheel, keys, text), read pixels
// and write each screen as PNG below the build tree's screenshots/sdk_ui/.
// Without a display (or without the window backend) the tests skip.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "sdk/ui/interface_testing.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include "platform/render/window_backend.h"
#endif

namespace KelvaneNet::UserInterface::Testing {

class InterfaceWindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  void SetUp() override;
  void TearDown() override;
  // Set before SetUp runs: the window's size and the shell's options.
  int windowWidth = kWidth;
  int windowHeight = kHeight;
  virtual void ConfigureShell(Foundation::CoreApplicationOptions&) {}

  // Frames of 1/50 s: events, tick, present.
  void Frame(int n = 1);
  // Pixels from the window's top-left corner.
  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void Click(int x, int y);
  void Drag(int fromX, int fromY, int toX, int toY, int steps);
  void Wheel(int x, int y, int notches);
  // SDL key codes (SDLK_...), with the modifiers held (KMOD_...).
  void KeyDown(int key, int modifiers = 0);
  void KeyUp(int key, int modifiers = 0);
  void Press(int key, int modifiers = 0);
  void Type(const std::string& text);

  ostrel::Color32 Pixel(int x, int y);
  // The window-pixel box (top-left origin) of a rect on an overlay canvas.
  struct Box {
    int left, top, right, bottom;
    int centerX() const { return (left + right) / 2; }
    int centerY() const { return (top + bottom) / 2; }
  };
  Box BoxOf(const ostrel::canvas::RectTransform& rect) const;
  // Writes the presented frame; returns the file's path.
  std::string Capture(const std::string& name);
  int width() const;
  int height() const;

  ostrel::Engine engine;
  std::unique_ptr<InterfaceShell> shell;

 private:
  // The last presented frame, read back once per frame.
  std::vector<ostrel::Color32> pixels_;
  int pixelsWidth_ = 0, pixelsHeight_ = 0;
  bool pixelsStale_ = true;

 protected:
#ifdef VARN_HAS_WINDOW_BACKEND
  ostrel::render::WindowBackend backend;
#endif
};

// Channels within `tolerance` of each other (alpha ignored).
bool Near(const ostrel::Color32& a, const ostrel::Color32& b, int tolerance = 3);
std::string ToString(const ostrel::Color32& c);

}  // namespace KelvaneNet::UserInterface::Testing
