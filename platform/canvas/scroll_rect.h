#pragma once
// A scrolling view: the content rect moves inside the viewport by drags and
// the wheel. Movement is unrestricted, elastic (content past an edge springs
// back over the elasticity time, and drags past it are damped) or clamped
// (content never passes an edge). After a drag the content keeps its
// velocity, which decays by the deceleration rate each second.

#include "platform/canvas/event_system.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/core/event.h"

namespace ostrel::canvas {

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  Ref<RectTransform> content;
  // The visible area; this object's rect when unset.
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1.0f;
  Event<Vector2> onValueChanged;

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(const Vector2& v) { velocity_ = v; }
  void StopMovement() { velocity_ = Vector2::zero; }
  bool isDragging() const { return dragging_; }

  // 0 at the left / bottom, 1 at the right / top.
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(const Vector2& v);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionOn(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionOn(v, 1); }

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RectTransform* View() const;
  // Content and view bounds in the viewport's local space.
  void UpdateBounds(Bounds& view, Bounds& contentBounds) const;
  Vector2 CalculateOffset(const Vector2& delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  void SetNormalizedPositionOn(float value, int axis);
  static float RubberDelta(float overStretching, float viewSize);

  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 pointer_start_;
  Vector2 content_start_;
  Vector2 prev_position_;
  bool has_prev_ = false;
};

}  // namespace ostrel::canvas
