#pragma once
// Base of everything with a rectangle in the widget tree (widgets and panels):
// alpha, corners, and the four edge anchors that tie the rectangle to other
// rectangles or transforms.

#include <array>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/vector.h"

namespace ostrel::ui {

class UIRect : public Behaviour {
 public:
  // One edge's anchor: the point at `relative` along the target's matching
  // sides (0 the left or bottom side, 1 the right or top side, 0.5 the centre)
  // plus `absolute` pixels. A target without a rectangle anchors to its
  // position.
  struct AnchorPoint {
    Ref<Transform> target;
    float relative = 0.0f;
    int absolute = 0;

    void Set(Transform* t, float rel, int abs) {
      target = t;
      relative = rel;
      absolute = abs;
    }
    void Set(float rel, int abs) {
      relative = rel;
      absolute = abs;
    }
    bool isSet() const { return static_cast<bool>(target); }
  };

  enum class AnchorUpdate { OnEnable = 0, OnUpdate = 1, OnStart = 2 };

  AnchorPoint leftAnchor;
  AnchorPoint rightAnchor;
  AnchorPoint bottomAnchor;
  AnchorPoint topAnchor;
  AnchorUpdate updateAnchors = AnchorUpdate::OnUpdate;

  bool isAnchoredHorizontally() const { return leftAnchor.isSet() || rightAnchor.isSet(); }
  bool isAnchoredVertically() const { return bottomAnchor.isSet() || topAnchor.isSet(); }
  bool isAnchored() const { return isAnchoredHorizontally() || isAnchoredVertically(); }
  bool isFullyAnchored() const {
    return leftAnchor.isSet() && rightAnchor.isSet() && bottomAnchor.isSet() && topAnchor.isSet();
  }

  virtual float alpha() const = 0;
  virtual void SetAlpha(float value) = 0;
  // Own alpha times the final alpha of the nearest rectangle above.
  virtual float CalculateFinalAlpha() const = 0;
  float finalAlpha() const { return CalculateFinalAlpha(); }

  // Corners in the order bottom-left, top-left, top-right, bottom-right.
  virtual std::array<Vector3, 4> localCorners() const = 0;
  std::array<Vector3, 4> worldCorners() const;
  // Midpoints of the left, top, right and bottom edges, in the space of
  // relativeTo (world space when null).
  virtual std::array<Vector3, 4> GetSides(const Transform* relativeTo) const;

  // Anchors all four edges to the target's edges with no offsets.
  void SetAnchor(Transform* target);
  void SetAnchor(GameObject* target, int left, int bottom, int right, int top);
  void SetAnchor(GameObject* target, float leftRelative, int left, float bottomRelative, int bottom,
                 float rightRelative, int right, float topRelative, int top);
  void ResetAnchors();
  // Applies the anchors now (targets first), whatever `updateAnchors` says.
  void UpdateAnchors();

  // The nearest rectangle among the ancestors (not this one).
  UIRect* parentRect() const;

  virtual void MarkAsChanged() {}

  // The edges of a target in the space of relativeTo: from its rectangle,
  // from a UI root's design area, or its position (all four the same).
  static std::array<Vector3, 4> SidesOf(const Transform* target, const Transform* relativeTo);

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;

  // Applies the resolved anchors; called with the parent-space edge values
  // (NaN for an edge that is not anchored).
  virtual void OnAnchor(float left, float bottom, float right, float top) = 0;
  // Per-frame work of the derived class after anchors.
  virtual void OnUpdate() {}
  virtual void OnStart() {}

  bool rect_started_ = false;

 private:
  void UpdateAnchorsInternal(int frame);
  float ResolveEdge(const AnchorPoint& anchor, bool horizontal, bool minSide) const;
  int anchored_frame_ = -1;
  bool anchoring_ = false;
};

}  // namespace ostrel::ui
