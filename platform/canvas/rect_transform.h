#pragma once
// The rectangle of a canvas object. It sits beside the object's Transform and
// positions it: the local position is the pivot's place in the parent's rect,
//   parentRect.min + parentRect.size * lerp(anchorMin, anchorMax, pivot) + anchoredPosition,
// and the rect's size is parentRect.size * (anchorMax - anchorMin) + sizeDelta.
// The rect is relative to the pivot (its corner is -pivot * size). A root
// rect (no parent rect) takes its size from sizeDelta and its position from
// anchoredPosition. Components of the object that implement
// IRectTransformListener hear when the rect's size changes.

#include <array>
#include <memory>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class Camera;
}

namespace ostrel::canvas {

namespace detail {
struct Parts;
}

class IRectTransformListener {
 public:
  virtual ~IRectTransformListener() = default;
  virtual void OnRectTransformDimensionsChange() = 0;
};

class RectTransform : public Component {
 public:
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };

  // The object's rect transform, added when missing.
  static RectTransform* Of(GameObject* go);
  RectTransform();
  ~RectTransform() override;

  // The canvas components of this object (see canvas_parts.h).
  const detail::Parts& parts() const;
  // The rect transforms of the children, in order.
  const std::vector<RectTransform*>& childRects() const;

  Vector2 anchorMin() const { return anchor_min_; }
  Vector2 anchorMax() const { return anchor_max_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const { return anchored_position_; }
  Vector2 sizeDelta() const { return size_delta_; }
  void SetAnchorMin(const Vector2& v);
  void SetAnchorMax(const Vector2& v);
  void SetAnchors(const Vector2& min, const Vector2& max);
  void SetPivot(const Vector2& v);
  void SetAnchoredPosition(const Vector2& v);
  void SetSizeDelta(const Vector2& v);

  // Edges relative to the anchors: offsetMin = anchoredPosition - sizeDelta * pivot,
  // offsetMax = anchoredPosition + sizeDelta * (1 - pivot).
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(const Vector2& v);
  void SetOffsetMax(const Vector2& v);

  // In local space, relative to the pivot.
  Rect rect() const;
  // The rect for a given parent rect (walks that go top-down pass it along).
  Rect RectIn(const Rect& parentRect) const;
  // The parent's rect (zero for a root).
  Rect parentRect() const;
  RectTransform* parentRectTransform() const;

  // Sets the size on one axis keeping the anchors (sizeDelta absorbs the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the rect to one parent edge, `inset` from it, with `size` along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // Bottom-left, top-left, top-right, bottom-right, in world space.
  std::array<Vector3, 4> GetWorldCorners() const;
  std::array<Vector3, 4> GetLocalCorners() const;

  // Writes the local position (x, y) of this rect and of its parents into
  // their transforms, so world queries through the Transform are current.
  void SyncTransform() const;
  // The same for this rect only (parents already current).
  void SyncSelf() const { WriteLocalPositionIn(parentRect()); }
  void SyncSelfIn(const Rect& parentRect) const { WriteLocalPositionIn(parentRect); }

  // The size the listeners last heard (for tests).
  Vector2 notifiedSize() const { return notified_size_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Changed(bool shapeChanged);
  void WriteLocalPosition() const { WriteLocalPositionIn(parentRect()); }
  void WriteLocalPositionIn(const Rect& parentRect) const;
  void NotifySizeChange();

  Vector2 anchor_min_ = Vector2(0.5f, 0.5f);
  Vector2 anchor_max_ = Vector2(0.5f, 0.5f);
  Vector2 pivot_ = Vector2(0.5f, 0.5f);
  Vector2 anchored_position_ = Vector2::zero;
  Vector2 size_delta_ = Vector2(100.0f, 100.0f);
  Vector2 notified_size_ = Vector2(-1.0f, -1.0f);

  mutable std::unique_ptr<detail::Parts> parts_;
  mutable const Transform* parent_for_ = nullptr;
  mutable bool parent_known_ = false;
  mutable Ref<RectTransform> parent_rect_;
  mutable std::vector<const Transform*> children_for_;
  mutable std::vector<Ref<RectTransform>> child_refs_;
  mutable std::vector<RectTransform*> child_rects_;
};

// Conversions between screen points and rects. `camera` is the event camera
// of the rect's canvas: null for screen-space canvases (world units are
// screen pixels), else the ray from the camera meets the rect's plane.
class RectTransformUtility {
 public:
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* camera, Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* camera, Vector3& worldPoint);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint,
                                           const Camera* camera);
  // Bounds of `child` and its descendants in the local space of `relativeTo`.
  static Bounds CalculateRelativeRectTransformBounds(const RectTransform& relativeTo, const RectTransform& child);
  // The same with the child taken as itself only.
  static Bounds CalculateRelativeBounds(const RectTransform& relativeTo, const RectTransform& child);
};

}  // namespace ostrel::canvas
