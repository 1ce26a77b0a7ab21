/*
 * Moves an object's local position along a straight line, one step per frame, in coroutines that
 * all come down to SlideBetween. The in and out slides aim at or from the recorded place, so Awake
 * or RecordPlace has to run before them. SlideElement and the two CoroutineSlideOut routines add
 * their offset to wherever the object stands, so running one twice without ResetToPlace moves it
 * twice as far.
 */
#include "game_ui/sliding_element.h"

#include <algorithm>

#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

using ostrel::Vector3;

// The clamp comes last, after both curves. At t = 0.25, smoothing gives 0.015625 * 6.625 = 0.1035,
// and accelerating then squares that to about 0.0107.
float SlidingElement::SlideProgress(float t, bool smooth, bool accelerating) {
  if (smooth) t = t * t * t * (10.0f + t * (6.0f * t - 15.0f));
  if (accelerating) t = t * t;
  return std::clamp(t, 0.0f, 1.0f);
}

void SlidingElement::Awake() {
  // A place recorded by hand before waking is kept.
  if (!placeRecorded_) RecordPlace();
}

void SlidingElement::RecordPlace() {
  place_ = transform()->localPosition();
  placeRecorded_ = true;
}

void SlidingElement::ResetToPlace() { transform()->SetLocalPosition(place_); }

ostrel::Routine SlidingElement::SlideBetween(Vector3 from, Vector3 to, float duration, bool smooth,
                                             bool accelerating) {
  ostrel::Ref<SlidingElement> self(this);
  transform()->SetLocalPosition(from);
  const double start = ostrel::Time::timeAsDouble();
  for (;;) {
    // The object can be destroyed while the routine waits for a frame.
    if (!self) co_return;
    const double elapsed = ostrel::Time::timeAsDouble() - start;
    // Written as a negation so that zero, negative and NaN durations all leave before the division
    // below.
    if (!(duration > 0.0f) || elapsed > duration) break;
    const float t = SlideProgress(static_cast<float>(elapsed / duration), smooth, accelerating);
    self->transform()->SetLocalPosition(from + (to - from) * t);
    co_await ostrel::NextFrame{};
  }
  // The last sample can fall short of the end, so the exact target is set here.
  if (self) self->transform()->SetLocalPosition(to);
}

ostrel::Routine SlidingElement::SlideElement(Vector3 direction, float duration, bool smooth, bool accelerating) {
  const Vector3 from = transform()->localPosition();
  ostrel::Routine slide = SlideBetween(from, from + direction, duration, smooth, accelerating);
  co_await std::move(slide);
}

ostrel::Routine SlidingElement::SlidingInAnimation(Vector3 direction, bool farther) {
  gameObject()->SetActive(true);
  if (SpriteEmbellishment) SpriteEmbellishment->SetActive(false);
  ostrel::Routine slide =
      SlideBetween(place_ - direction, place_, farther ? kFartherDuration : kShortDuration, true, false);
  co_await std::move(slide);
}

ostrel::Routine SlidingElement::SlidingOutAnimation(Vector3 direction, bool farther) {
  ostrel::Ref<SlidingElement> self(this);
  // Starts from the current position, so a slide-out that cuts off a slide-in does not jump.
  const Vector3 from = transform()->localPosition();
  ostrel::Routine slide = SlideBetween(from, place_ + direction, farther ? kFartherDuration : kShortDuration, true, false);
  co_await std::move(slide);
  if (!self) co_return;
  // Inactive first, so the move back to the place is not seen.
  self->gameObject()->SetActive(false);
  self->ResetToPlace();
}

ostrel::Routine SlidingElement::SlideButtonFromLeft(bool forward, bool farther) {
  const float d = farther ? 600.0f : 300.0f;
  ostrel::Routine r = forward ? SlidingInAnimation(Vector3(d, 0, 0), farther)
                              : SlidingOutAnimation(Vector3(-d, 0, 0), farther);
  co_await std::move(r);
}

ostrel::Routine SlidingElement::SlideButtonFromRight(bool forward) {
  ostrel::Routine r = forward ? SlidingInAnimation(Vector3(-300, 0, 0), false)
                              : SlidingOutAnimation(Vector3(300, 0, 0), false);
  co_await std::move(r);
}

ostrel::Routine SlidingElement::SlideButtonFromBottom(bool forward) {
  ostrel::Routine r = forward ? SlidingInAnimation(Vector3(0, 150, 0), false)
                              : SlidingOutAnimation(Vector3(0, -150, 0), false);
  co_await std::move(r);
}

ostrel::Routine SlidingElement::SlideTitleFromTop(bool forward) {
  ostrel::Routine r = forward ? SlidingInAnimation(Vector3(0, -150, 0), false)
                              : SlidingOutAnimation(Vector3(0, 150, 0), false);
  co_await std::move(r);
}

ostrel::Routine SlidingElement::CoroutineSlideOut(bool towardsLeft, bool accelerating) {
  ostrel::Routine r = SlideElement(Vector3(towardsLeft ? -700.0f : 700.0f, 0, 0), kFartherDuration, false, accelerating);
  co_await std::move(r);
}

ostrel::Routine SlidingElement::CoroutineSlideOutTop() {
  ostrel::Routine r = SlideElement(Vector3(0, 450, 0), kFartherDuration, false, false);
  co_await std::move(r);
}

}  // namespace MOSK::VARN
