#pragma once
// Test support: an engine with a headless screen of a chosen size, and
// helpers that build canvas trees.

#include <memory>
#include <string>

#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/world/input.h"
#include "platform/engine/math/vector.h"

namespace ostrel::canvas::testing {

// A child object with a rect of `size`, anchored and pivoted at the centre.
RectTransform* AddRect(GameObject* parent, const std::string& name, Vector2 size = Vector2(100, 100));
RectTransform* AddRect(RectTransform* parent, const std::string& name, Vector2 size = Vector2(100, 100));

// World-space corners as a rect (min corner and size), for overlay canvases
// whose world units are screen pixels.
Rect WorldRect(const RectTransform& rect);

class CanvasTestBase {
 public:
  CanvasTestBase();
  ~CanvasTestBase();
  // Sets the headless window size.
  void SetScreen(int width, int height);
  // A root overlay canvas.
  Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0);
  // Runs one frame of `dt`.
  void Frame(float dt = 0.02f) { engine.Tick(dt); }
  int nextFrame() const;
  // A screen point relative to the centre of the default 1920 x 1080 screen.
  static Vector2 At(float x, float y) { return {960 + x, 540 + y}; }
  // A mouse click at a screen point, and a key press, each with the frames
  // that deliver it.
  void Click(Vector2 at);
  void PressKey(KeyCode key);

  Engine engine;
  std::shared_ptr<ScriptedInputSource> input;
};

}  // namespace ostrel::canvas::testing
