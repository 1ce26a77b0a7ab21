/*
 * Scrolls a content rect inside a view by moving its anchored position in response to drags, wheel
 * input and normalized values. Pointer handlers place the content directly, while LateUpdate adds
 * spring-back and coasting between drags, measures drag velocity and reports movement. Both rely
 * on UpdateBounds, which puts view and content in the view's local space, and CalculateOffset,
 * which gives the shift that closes a gap at an edge. OnBeginDrag must record the start points
 * before OnDrag can move anything, and dragging_ guards that order.
 */
#include "platform/canvas/scroll_rect.h"

#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/time.h"

namespace ostrel::canvas {

// Without a viewport the scroll rect's own rectangle serves as the view.
RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

void ScrollRect::UpdateBounds(Bounds& view, Bounds& contentBounds) const {
  RectTransform* v = View();
  const Rect vr = v ? v->rect() : Rect::zero;
  view.SetMinMax(Vector3(vr.xMin(), vr.yMin(), 0), Vector3(vr.xMax(), vr.yMax(), 0));
  if (!content || v == nullptr) {
    contentBounds = Bounds();
    return;
  }
  contentBounds = RectTransformUtility::CalculateRelativeBounds(*v, *content);
  // Content smaller than the view is widened about its pivot, so it cannot wander inside.
  Vector3 size = contentBounds.size(), center = contentBounds.center;
  const Vector2 pivot = content->pivot();
  for (int a = 0; a < 2; ++a) {
    const float diff = view.size()[a] - size[a];
    if (diff > 0.0f) {
      // This keeps the pivot's side in place. With a view of 100, content of 40 and pivot 1, diff
      // is 60: the centre drops by 30 and the size becomes 100, so the top edge does not move.
      center[a] -= diff * (pivot[a] - 0.5f);
      size[a] = view.size()[a];
    }
  }
  contentBounds = Bounds(center, size);
}

// Returns the correction to add after moving the content by delta; zero means no gap opens. For a
// view from 0 to 100 and content from 0 to 300, a delta of 20 leaves a gap of 20 at the left, so
// the offset is -20. The widening in UpdateBounds means gaps at both ends do not arise together.
Vector2 ScrollRect::CalculateOffset(const Vector2& delta) const {
  Vector2 offset = Vector2::zero;
  if (movementType == MovementType::Unrestricted) return offset;
  Bounds view, cb;
  UpdateBounds(view, cb);
  Vector2 mn(cb.min().x, cb.min().y), mx(cb.max().x, cb.max().y);
  if (horizontal) {
    mn.x += delta.x;
    mx.x += delta.x;
    if (mn.x > view.min().x)
      offset.x = view.min().x - mn.x;
    else if (mx.x < view.max().x)
      offset.x = view.max().x - mx.x;
  }
  if (vertical) {
    mn.y += delta.y;
    mx.y += delta.y;
    if (mx.y < view.max().y)
      offset.y = view.max().y - mx.y;
    else if (mn.y > view.min().y)
      offset.y = view.min().y - mn.y;
  }
  return offset;
}

// Turns an overshoot into a damped distance that grows ever more slowly and stays below the view
// size. With a view of 100, an overshoot of 100 gives (1 - 1 / 1.55) * 100, about 35.5. The sign
// follows the overshoot.
float ScrollRect::RubberDelta(float over, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  return (1.0f - 1.0f / ((std::fabs(over) * 0.55f / viewSize) + 1.0f)) * viewSize * Mathf::Sign(over);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  if (!content) return;
  const Vector2 cur = content->anchoredPosition();
  // An axis that may not scroll keeps its present value, whatever the caller computed.
  if (!horizontal) position.x = cur.x;
  if (!vertical) position.y = cur.y;
  content->SetAnchoredPosition(position);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  // Stops coasting on the press, before a drag has begun.
  velocity_ = Vector2::zero;
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
  RectTransform* v = View();
  pointer_start_ = Vector2::zero;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, data.position, data.pressEventCamera(), pointer_start_);
  // OnDrag works from these two start values rather than adding up steps, so clamping in one event
  // does not build up error in the next.
  content_start_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || data.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*View(), data.position, data.pressEventCamera(), local))
    return;
  Vector2 position = content_start_ + (local - pointer_start_);
  // The offset is measured from where the content is now.
  const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    Bounds view, cb;
    UpdateBounds(view, cb);
    // The offset has already brought the content back to the edge, and this lets part of the
    // overshoot out again. An offset of -100 in a view of 100 ends about 35.5 past the edge.
    if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view.size().x);
    if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!isActiveAndEnabled() || !content) return;
  Vector2 delta = data.scrollDelta;
  // A wheel away from the user moves toward the start of the content.
  delta.y *= -1.0f;
  if (vertical && !horizontal) {
    // On a single-axis scroller the stronger wheel axis drives the movement. A vertical-only one
    // given (3, 1) has y = -1 after the flip, so y becomes 3 and x is cleared.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0.0f;
  }
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Only clamped movement is corrected here; an elastic overshoot is left for LateUpdate to pull
  // back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = Vector2::zero;
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  const float dt = Time::unscaledDeltaTime();
  // The velocity estimate below divides by dt, so a frame without elapsed time is skipped.
  if (dt <= 0.0f) return;
  const Vector2 offset = CalculateOffset(Vector2::zero);
  if (!dragging_ && (offset != Vector2::zero || velocity_ != Vector2::zero)) {
    Vector2 position = content->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
      if (movementType == MovementType::Elastic && offset[a] != 0.0f) {
        float speed = velocity_[a];
        // The target is the edge itself, position plus offset. SmoothDamp updates speed, which is
        // stored for the next frame, and speeds under 1 are dropped so the motion settles.
        position[a] = Mathf::SmoothDamp(position[a], position[a] + offset[a], speed, elasticity,
                                        Mathf::Infinity, dt);
        if (std::fabs(speed) < 1.0f) speed = 0.0f;
        velocity_[a] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes decay independent of frame rate: at a rate of 0.25, two
        // half-second frames each halve the velocity, the same as one full second quartering it.
        velocity_[a] *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_[a]) < 1.0f) velocity_[a] = 0.0f;
        position[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && has_prev_) {
    // While dragging, the velocity is blended toward the latest measured one, so a single jerky
    // frame does not decide the coasting after release.
    const Vector2 fresh = (content->anchoredPosition() - prev_position_) * (1.0f / dt);
    velocity_ = Vector2::Lerp(velocity_, fresh, dt * 10.0f);
  }
  const Vector2 now = content->anchoredPosition();
  if (!has_prev_ || now != prev_position_) {
    // The first pass only records a position and raises no event. Since now was read before the
    // call, a listener that moves the content is noticed on the next update.
    if (has_prev_) onValueChanged.Invoke(normalizedPosition());
    prev_position_ = now;
    has_prev_ = true;
  }
}

Vector2 ScrollRect::normalizedPosition() const {
  Bounds view, cb;
  UpdateBounds(view, cb);
  Vector2 out;
  for (int a = 0; a < 2; ++a) {
    const float hidden = cb.size()[a] - view.size()[a];
    if (hidden <= 0.0f) {
      // With nothing hidden there is no range to divide by, so the result is 1 or 0 depending on
      // which side the content's minimum lies.
      out[a] = view.min()[a] > cb.min()[a] ? 1.0f : 0.0f;
      continue;
    }
    out[a] = (view.min()[a] - cb.min()[a]) / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(const Vector2& v) {
  SetNormalizedPositionOn(v.x, 0);
  SetNormalizedPositionOn(v.y, 1);
}

void ScrollRect::SetNormalizedPositionOn(float value, int axis) {
  if (!content) return;
  Bounds view, cb;
  UpdateBounds(view, cb);
  const float hidden = cb.size()[axis] - view.size()[axis];
  // Zero aligns the minimum edges and one aligns the maximum edges. With the view from 0 to 100
  // and content of 300, hidden is 200, so a value of 0.25 puts the content's minimum at -50.
  const float contentMin = view.min()[axis] - value * hidden;
  Vector2 pos = content->anchoredPosition();
  const float fresh = pos[axis] + contentMin - cb.min()[axis];
  if (std::fabs(fresh - pos[axis]) > 0.01f) {
    pos[axis] = fresh;
    // This writes to the content directly, so it also works on an axis where user scrolling is
    // turned off. Differences up to 0.01 are ignored, and a real jump clears that axis's velocity
    // so coasting does not carry on from it.
    content->SetAnchoredPosition(pos);
    velocity_[axis] = 0.0f;
  }
}

}  // namespace ostrel::canvas
