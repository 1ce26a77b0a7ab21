#pragma once
// Panels group the widgets below them: they multiply their alpha, order
// them by depth, and may clip them to a region (soft-edged or not).

#include <array>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/core/event.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_rect.h"

namespace ostrel::ui {

class UIWidget;
class UIRoot;

class UIPanel : public UIRect {
 public:
  // Stored numbers are those of authored data.
  enum class Clipping { None = 0, TextureMask = 1, SoftClip = 3, ConstrainButDontClip = 4 };

  float alpha() const override { return alpha_; }
  void SetAlpha(float value) override;
  float CalculateFinalAlpha() const override;

  int depth() const { return depth_; }
  void SetDepth(int depth);

  Clipping clipping = Clipping::None;
  // Centre (x, y) and size (z, w) of the clipping region in local space.
  Vector4 baseClipRegion() const { return base_clip_region_; }
  void SetBaseClipRegion(const Vector4& region);
  Vector2 clipOffset() const { return clip_offset_; }
  void SetClipOffset(const Vector2& offset);
  // Width of the soft edge on each axis.
  Vector2 clipSoftness = Vector2::zero;
  // The region moved by the clip offset.
  Vector4 finalClipRegion() const;
  bool hasClipping() const { return clipping == Clipping::SoftClip || clipping == Clipping::TextureMask; }
  // Clipping or constraining: the region limits scrolling.
  bool constrainsContent() const { return clipping != Clipping::None; }

  // The clipping region, or the screen's area under the root when the panel
  // does not clip, in local space.
  std::array<Vector3, 4> localCorners() const override;
  std::array<Vector3, 4> GetSides(const Transform* relativeTo) const override;
  Vector2 GetViewSize() const;

  // Inside the clipping of this panel and of every clipping panel above it.
  bool IsVisible(const Vector3& worldPos) const;
  // A widget is visible when its alpha is and any part of it is inside.
  bool IsVisible(const UIWidget* widget) const;

  // The offset (panel space) that moves the rectangle [min, max] (panel
  // space) inside the region, minus the soft edges.
  Vector3 CalculateConstrainOffset(const Vector2& min, const Vector2& max) const;
  // Moves target so that its widgets lie inside the region: at once, or with
  // a spring. False when it is already inside.
  bool ConstrainTargetToBounds(Transform* target, const Bounds& targetBounds, bool immediate);
  bool ConstrainTargetToBounds(Transform* target, bool immediate);

  // The widgets this panel draws (not those of a panel below it), in depth
  // order; ties keep the tree order.
  std::vector<UIWidget*> widgets() const;
  UIRoot* root() const;

  // The nearest panel at or above t; made on t's root when asked and none exists.
  static UIPanel* Find(const Transform* t, bool createIfMissing = false);
  // Enabled panels, ordered by depth.
  static std::vector<UIPanel*> list();
  static int nextUnusedDepth();

  // Raised when the clip offset or region moves.
  Event<UIPanel*> onClipMove;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnAnchor(float left, float bottom, float right, float top) override;

 private:
  float alpha_ = 1.0f;
  int depth_ = 0;
  Vector4 base_clip_region_ = Vector4(0.0f, 0.0f, 300.0f, 200.0f);
  Vector2 clip_offset_ = Vector2::zero;
};

}  // namespace ostrel::ui
