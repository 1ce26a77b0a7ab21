#pragma once
// The top of a widget tree: scales the tree so that a fixed design size
// fills the screen. UI world units are screen pixels with the origin at the
// screen's centre; a widget at local (x, y) under the root is at
// (x, y) * scale in the world.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/math/vector.h"

namespace ostrel::ui {

class UIRoot : public Behaviour {
 public:
  enum class Scaling { Flexible = 0, Constrained = 1, ConstrainedOnMobiles = 2 };

  Scaling scalingStyle = Scaling::Constrained;
  // The design size. With Constrained the height (fitHeight), the width
  // (fitWidth) or whichever fits (both) is kept on every screen.
  int manualWidth = 1280;
  int manualHeight = 720;
  bool fitWidth = false;
  bool fitHeight = true;
  // Flexible: pixels are kept 1:1 within these heights.
  int minimumHeight = 320;
  int maximumHeight = 1536;

  // Height of the screen in design units.
  int activeHeight() const;
  // Design units per screen pixel.
  float pixelSizeAdjustment() const;
  float GetPixelSizeAdjustment(int screenHeight) const;
  // The screen's area in design units.
  Vector2 localSize() const;

  // Applies the scale now (it also follows screen size changes by itself).
  void UpdateScale();

  static std::vector<UIRoot*> list();
  static UIRoot* Find(const Transform* t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  int applied_screen_version_ = -1;
};

}  // namespace ostrel::ui
