/*
 * Moves a value, position, scale, rotation or size to a target over several frames, and computes
 * repeating values straight from the clock. The tweens share one pattern: read the start, let
 * Advance step the elapsed time, apply the eased fraction, yield a frame, then write the exact
 * target and run the optional callback. The "From" forms are plain functions that jump to the
 * given state at once and hand the old state to the matching "To" routine as its target. No state
 * outlives a routine, so two routines driving the same property overwrite each other.
 */
#include "sdk/core/easing.h"

#include <cmath>
#include <stdexcept>

#include "platform/engine/math/random.h"
#include "platform/engine/core/time.h"

namespace KelvaneNet::Utils {

using ostrel::Quaternion;
using ostrel::Ref;
using ostrel::Routine;
using ostrel::Transform;
using ostrel::Vector2;
using ostrel::Vector3;

namespace {

// Elapsed time moves toward the duration and never past it.
float Advance(float elapsed, float duration) {
  // The last step returns the duration itself, so the fraction becomes exactly 1 and the loops can
  // stop on a plain comparison. With duration 0.25 and frames of 0.1, elapsed goes 0.1, 0.2, 0.25.
  // A zero delta leaves elapsed unchanged and the loop keeps yielding.
  const float dt = ostrel::Time::deltaTime();
  return duration - elapsed <= dt ? duration : elapsed + dt;
}

// Callers fetch the reference anew after every suspension, since the object may be destroyed
// between frames.
Transform& Require(const Ref<Transform>& transform) {
  Transform* t = transform.get();
  if (!t) throw std::runtime_error("The object of type 'Transform' has been destroyed but you are still trying to access it.");
  return *t;
}

// The same check for other component types; `what` only supplies the type name in the message.
template <typename T>
T& RequireAs(const Ref<T>& component, const char* what) {
  T* c = component.get();
  if (!c) throw std::runtime_error(std::string("The object of type '") + what +
                                   "' has been destroyed but you are still trying to access it.");
  return *c;
}

// The fraction isn't clamped, so an easer that leaves 0 to 1 carries the result beyond either end.
Vector3 Lerp3(const Vector3& start, const Vector3& range, float t) {
  return Vector3(start.x + range.x * t, start.y + range.y * t, start.z + range.z * t);
}

// Parameters are taken by value because the coroutine has to own them across suspensions;
// references could dangle by the next frame.
Routine MoveToImpl(Ref<Transform> transform, Vector3 target, float duration, Easer ease, std::function<void()> done) {
  float elapsed = 0.0f;
  // The zero start is only a placeholder: without a transform, every write below is skipped while
  // the timing and the callback go on.
  const Vector3 start = transform ? transform->localPosition() : Vector3();
  const Vector3 range = target - start;
  while (elapsed < duration) {
    // Time advances before the first write, so the first frame already shows movement. The loop
    // condition also keeps a zero duration out of the division below.
    elapsed = Advance(elapsed, duration);
    const float t = ease(elapsed / duration);
    if (transform) transform->SetLocalPosition(Lerp3(start, range, t));
    co_await ostrel::NextFrame{};
  }
  // Runs one frame after the last eased value, or at once when the duration is 0 or less. It makes
  // the end exact even if the easer doesn't return 1 for 1.
  if (transform) transform->SetLocalPosition(target);
  if (done) done();
}

}  // namespace

// From 0 to 10 over 0.25 with a linear easer and frames of 0.1, easeMethod receives 4, 8, 10 and
// then the final 10. It is called without a check and must not be empty; the closing action may
// be.
Routine Easing::EaseFromTo(float from, float to, float duration, Easer easer, std::function<void(float)> easeMethod,
                           Action actionAfterEasing) {
  float elapsed = 0.0f;
  const float range = to - from;
  while (elapsed < duration) {
    elapsed = Advance(elapsed, duration);
    easeMethod(from + range * easer(elapsed / duration));
    co_await ostrel::NextFrame{};
  }
  easeMethod(to);
  if (actionAfterEasing) actionAfterEasing();
}

Routine Easing::EaseFromTo(Vector2 from, Vector2 to, float duration, Easer easer,
                           std::function<void(Vector2)> easeMethod, Action actionAfterEasing) {
  float elapsed = 0.0f;
  const Vector2 range = to - from;
  while (elapsed < duration) {
    elapsed = Advance(elapsed, duration);
    const float t = easer(elapsed / duration);
    easeMethod(Vector2(from.x + range.x * t, from.y + range.y * t));
    co_await ostrel::NextFrame{};
  }
  easeMethod(to);
  if (actionAfterEasing) actionAfterEasing();
}

Routine Easing::MoveTo(Ref<Transform> transform, Vector3 target, float duration, Easer easer, Action actionAfterEasing) {
  return MoveToImpl(std::move(transform), target, duration, std::move(easer), std::move(actionAfterEasing));
}

Routine Easing::MoveTo(Ref<Transform> transform, Vector3 target, float duration, Easer ease,
                       ParametersAction actionAfterEasing, std::vector<std::any> parameters) {
  std::function<void()> done;
  // An empty action leaves `done` empty, so the parameters are dropped. Otherwise the closure owns
  // both until the move ends.
  if (actionAfterEasing) {
    done = [action = std::move(actionAfterEasing), parameters = std::move(parameters)] { action(parameters); };
  }
  return MoveToImpl(std::move(transform), target, duration, std::move(ease), std::move(done));
}

Routine Easing::MoveTo(Ref<Transform> transform, Vector3 target, float duration) {
  return MoveTo(std::move(transform), target, duration, Linear, ParametersAction{}, {});
}

// The current position must be read before it is overwritten, as it becomes the target of the
// returned routine. A destroyed transform throws here, directly to the caller.
Routine Easing::MoveFrom(Ref<Transform> transform, Vector3 target, float duration, Easer ease) {
  Transform& t = Require(transform);
  const Vector3 current = t.localPosition();
  t.SetLocalPosition(target);
  return MoveTo(std::move(transform), current, duration, std::move(ease));
}

// Unlike MoveTo, a destroyed transform throws, so the callback doesn't run in that case.
Routine Easing::ScaleTo(Ref<Transform> transform, Vector3 target, float duration, Easer ease,
                        Action actionAfterEasing) {
  float elapsed = 0.0f;
  const Vector3 start = Require(transform).localScale();
  const Vector3 range = target - start;
  while (elapsed < duration) {
    elapsed = Advance(elapsed, duration);
    Require(transform).SetLocalScale(Lerp3(start, range, ease(elapsed / duration)));
    co_await ostrel::NextFrame{};
  }
  Require(transform).SetLocalScale(target);
  if (actionAfterEasing) actionAfterEasing();
}

Routine Easing::ScaleLayoutTo(Ref<ostrel::canvas::LayoutElement> layoutElement, float minWidth, float minHeight,
                              float duration, Easer ease, Action actionAfterEasing) {
  using ostrel::canvas::LayoutElement;
  constexpr const char* kWhat = "LayoutElement";
  float elapsed = 0.0f;
  // This reference is used only to copy the starting sizes before the first suspension; later
  // steps look the element up again.
  LayoutElement& first = RequireAs(layoutElement, kWhat);
  const float startW = first.minWidth(), startH = first.minHeight();
  while (elapsed < duration) {
    elapsed = Advance(elapsed, duration);
    const float t = ease(elapsed / duration);
    LayoutElement& e = RequireAs(layoutElement, kWhat);
    e.SetMinWidth(startW + (minWidth - startW) * t);
    e.SetMinHeight(startH + (minHeight - startH) * t);
    co_await ostrel::NextFrame{};
  }
  LayoutElement& e = RequireAs(layoutElement, kWhat);
  e.SetMinWidth(minWidth);
  e.SetMinHeight(minHeight);
  if (actionAfterEasing) actionAfterEasing();
}

Routine Easing::ScaleRectransformTo(Ref<ostrel::canvas::RectTransform> rectTransform, float width, float height,
                                    float duration, Easer ease, Action actionAfterEasing) {
  using ostrel::canvas::RectTransform;
  constexpr const char* kWhat = "RectTransform";
  constexpr auto Horizontal = RectTransform::Axis::Horizontal, Vertical = RectTransform::Axis::Vertical;
  float elapsed = 0.0f;
  // The start is the size of the current rect, copied once so that later resizing doesn't feed
  // back into the interpolation.
  const ostrel::Vector2 start = RequireAs(rectTransform, kWhat).rect().size();
  while (elapsed < duration) {
    elapsed = Advance(elapsed, duration);
    const float t = ease(elapsed / duration);
    RectTransform& r = RequireAs(rectTransform, kWhat);
    r.SetSizeWithCurrentAnchors(Horizontal, start.x + (width - start.x) * t);
    r.SetSizeWithCurrentAnchors(Vertical, start.y + (height - start.y) * t);
    co_await ostrel::NextFrame{};
  }
  RectTransform& r = RequireAs(rectTransform, kWhat);
  r.SetSizeWithCurrentAnchors(Horizontal, width);
  r.SetSizeWithCurrentAnchors(Vertical, height);
  if (actionAfterEasing) actionAfterEasing();
}

Routine Easing::ScaleTo(Ref<Transform> transform, Vector3 target, float duration) {
  return ScaleTo(std::move(transform), target, duration, Linear);
}

Routine Easing::ScaleFrom(Ref<Transform> transform, Vector3 target, float duration, Easer ease) {
  Transform& t = Require(transform);
  const Vector3 current = t.localScale();
  t.SetLocalScale(target);
  return ScaleTo(std::move(transform), current, duration, std::move(ease));
}

// The final write gives the exact target rotation, whatever the easer returned last.
Routine Easing::RotateTo(Ref<Transform> transform, Quaternion target, float duration, Easer ease) {
  float elapsed = 0.0f;
  const Quaternion start = Require(transform).localRotation();
  while (elapsed < duration) {
    elapsed = Advance(elapsed, duration);
    Require(transform).SetLocalRotation(Quaternion::Lerp(start, target, ease(elapsed / duration)));
    co_await ostrel::NextFrame{};
  }
  Require(transform).SetLocalRotation(target);
}

Routine Easing::RotateFrom(Ref<Transform> transform, Quaternion target, float duration, Easer ease) {
  Transform& t = Require(transform);
  const Quaternion current = t.localRotation();
  t.SetLocalRotation(target);
  return RotateTo(std::move(transform), current, duration, std::move(ease));
}

Routine Easing::CurveTo(Ref<Transform> transform, Vector3 control, Vector3 target, float duration, Easer ease) {
  float elapsed = 0.0f;
  const Vector3 start = Require(transform).localPosition();
  while (elapsed < duration) {
    elapsed = Advance(elapsed, duration);
    const float t = ease(elapsed / duration);
    const float u = 1.0f - t;
    // The three weights add up to 1. At t = 0.5 they are 0.25, 0.5 and 0.25, so with start and
    // target at 0 and control at 10 the point is at 5: the path bends toward the control without
    // reaching it.
    Require(transform).SetLocalPosition(start * (u * u) + control * (2.0f * u * t) + target * (t * t));
    co_await ostrel::NextFrame{};
  }
  Require(transform).SetLocalPosition(target);
}

// The control point is passed on unchanged; only the ends are set, from `start` to the position
// held before the call.
Routine Easing::CurveFrom(Ref<Transform> transform, Vector3 control, Vector3 start, float duration, Easer ease) {
  Transform& t = Require(transform);
  const Vector3 current = t.localPosition();
  t.SetLocalPosition(start);
  return CurveTo(std::move(transform), control, current, duration, std::move(ease));
}

// Each offset is added to the saved start, not to the last position, so the shake can't drift.
// Other changes to the position during the shake are overwritten.
Routine Easing::Shake(Ref<Transform> transform, Vector3 amount, float duration) {
  const Vector3 start = Require(transform).localPosition();
  while (duration > 0.0f) {
    duration -= ostrel::Time::deltaTime();
    const Vector3 offset(ostrel::Random::Range(-amount.x, amount.x), ostrel::Random::Range(-amount.y, amount.y),
                         ostrel::Random::Range(-amount.z, amount.z));
    Require(transform).SetLocalPosition(start + offset);
    co_await ostrel::NextFrame{};
  }
  Require(transform).SetLocalPosition(start);
}

Routine Easing::Shake(Ref<Transform> transform, float amount, float duration) {
  return Shake(std::move(transform), Vector3(amount, amount, amount), duration);
}

// The current frame's delta is subtracted before yielding: 0.25 with frames of 0.1 yields three
// times. A duration of 0 or less finishes without yielding.
Routine Easing::Wait(float duration) {
  while (duration > 0.0f) {
    duration -= ostrel::Time::deltaTime();
    co_await ostrel::NextFrame{};
  }
}

// The predicate is tested before the first yield and then once per frame, with no time limit.
Routine Easing::WaitUntil(std::function<bool()> predicate) {
  while (!predicate()) co_await ostrel::NextFrame{};
}

float Easing::LoopAt(float time, float duration, float from, float to, float offsetPercent) {
  // Written as a negation so that a NaN duration also returns `from`.
  if (!(duration > 0.0f)) return from;
  const float length = std::fabs(to - from);
  if (length == 0.0f) return from;
  // The offset is a fraction of the period, so 0.5 shifts by half a cycle.
  const float p = (time + duration * offsetPercent) * length / duration;
  // Floor keeps the remainder from going negative at negative times. For 10 to 20 over 2 seconds
  // at time 3, p is 15 and r is 5, giving 15; at time -1, p is -5 and r is again 5.
  const float r = p - length * std::floor(p / length);
  return to > from ? from + r : from - r;
}

// Starts at the midpoint, not at `from`. From 0 to 10 over 4 seconds, it gives 5 at time 0, 10 at
// time 1 and 0 at time 3.
float Easing::WaveAt(float time, float duration, float from, float to, float offsetPercent) {
  if (!(duration > 0.0f)) return from;
  const float s = std::sin(6.2831855f * (time + duration * offsetPercent) / duration);
  const float h = (to - from) / 2.0f;
  return from + h + h * s;
}

namespace {
// Absorbs rounding that could push a periodic fraction slightly outside 0 to 1.
float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
}  // namespace

// Phase comes from the engine clock, not from the first call, so callers with equal duration and
// offset run in step.
float Easing::Loop(float duration, float from, float to, float offsetPercent) {
  return LoopAt(ostrel::Time::time(), duration, from, to, offsetPercent);
}

// One shared fraction drives all three components, so they wrap together even when their ranges
// differ.
Vector3 Easing::Loop(float duration, Vector3 from, Vector3 to, float offsetPercent) {
  const float f = Clamp01(Loop(duration, 0.0f, 1.0f, offsetPercent));
  return Lerp3(from, to - from, f);
}

Quaternion Easing::Loop(float duration, Quaternion from, Quaternion to, float offsetPercent) {
  return Quaternion::Lerp(from, to, Clamp01(Loop(duration, 0.0f, 1.0f, offsetPercent)));
}

float Easing::Wave(float duration, float from, float to, float offsetPercent) {
  return WaveAt(ostrel::Time::time(), duration, from, to, offsetPercent);
}

Vector3 Easing::Wave(float duration, Vector3 from, Vector3 to, float offsetPercent) {
  // 0.5 + 0.5 s is the number form from 0 to 1.
  const float f = Clamp01(Wave(duration, 0.0f, 1.0f, offsetPercent));
  return Lerp3(from, to - from, f);
}

// The wave is taken as a fraction first, so the rotation swings between both ends and starts
// halfway at clock zero with no offset.
Quaternion Easing::Wave(float duration, Quaternion from, Quaternion to, float offsetPercent) {
  return Quaternion::Lerp(from, to, Clamp01(Wave(duration, 0.0f, 1.0f, offsetPercent)));
}

}  // namespace KelvaneNet::Utils
