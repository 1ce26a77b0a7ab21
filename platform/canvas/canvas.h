#pragma once
// Canvases, their scalers and canvas groups.
//
// A root canvas in a screen-space mode drives its rect: the screen (or, with
// a camera, the camera's pixel rectangle) divided by the scale factor, its
// transform scaled by the factor and centred on that rectangle, so world
// units of its tree are screen pixels. A world-space canvas keeps the rect
// it is given and is seen through its camera.

#include <vector>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/rect.h"

namespace ostrel {
class Camera;
}

namespace ostrel::canvas {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
 public:
  RenderMode renderMode() const { return render_mode_; }
  void SetRenderMode(RenderMode mode);
  Camera* worldCamera() const { return world_camera_.get(); }
  void SetWorldCamera(Camera* camera);
  int sortingOrder() const { return sorting_order_; }
  void SetSortingOrder(int order) { sorting_order_ = order; }
  float scaleFactor() const { return scale_factor_; }
  void SetScaleFactor(float factor);

  // Only canvases without a canvas above them drive their rect and sort.
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The camera that events and drawing go through: null for overlay canvases
  // (and camera canvases without a camera), else the world camera or the main camera.
  Camera* eventCamera() const;
  // The screen rectangle a screen-space canvas covers.
  Rect pixelRect() const;

  // The nearest canvas at or above the object (enabled or not).
  static Canvas* Nearest(const GameObject* go);
  // Enabled root canvases on active objects, by sorting order (ties: order enabled).
  static std::vector<Canvas*> RootCanvases();
  // Drives the rect of a root screen-space canvas now.
  void UpdateRootRect();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode render_mode_ = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> world_camera_;
  int sorting_order_ = 0;
  float scale_factor_ = 1.0f;
  Rect driven_rect_ = Rect(-1, -1, -1, -1);
  float driven_scale_ = -1.0f;
};

class CanvasScaler : public Behaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode() const { return scale_mode_; }
  void SetUiScaleMode(ScaleMode mode);
  float scaleFactor() const { return scale_factor_; }
  void SetScaleFactor(float factor);
  Vector2 referenceResolution() const { return reference_; }
  void SetReferenceResolution(const Vector2& r);
  ScreenMatchMode screenMatchMode() const { return match_mode_; }
  void SetScreenMatchMode(ScreenMatchMode mode);
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match);
  float referencePixelsPerUnit = 100.0f;

  // The factor for a screen (or camera) size under the current settings.
  float ComputeScale(const Vector2& screenSize) const;
  // Applies the factor to the canvas when the screen or a setting changed.
  void Handle();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Dirty();
  ScaleMode scale_mode_ = ScaleMode::ConstantPixelSize;
  float scale_factor_ = 1.0f;
  Vector2 reference_ = Vector2(800.0f, 600.0f);
  ScreenMatchMode match_mode_ = ScreenMatchMode::MatchWidthOrHeight;
  float match_ = 0.0f;
  int applied_version_ = -1;
  Vector2 applied_size_ = Vector2(-1, -1);
};

class CanvasGroup : public Behaviour {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // What the enabled groups at and above an object give together: alpha
  // multiplies, the flags combine with "and", up to and including the first
  // group that ignores its parents.
  struct Combined {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  static Combined Of(const GameObject* go);
};

// The canvas frame pass: scalers, root rects, then the layout of dirty roots.
// It runs in a Draw-phase hook; a drawing backend may call Run itself before
// it draws (a second run in a frame finds nothing to do).
class CanvasUpdate {
 public:
  static void Run();
};

}  // namespace ostrel::canvas
