/*
 * Keeps keys in strictly increasing time order and evaluates a cubic Hermite curve between
 * neighbours. Bulk input passes through SortUnique, while AddKey and MoveKey find the place by
 * binary search, so no edit needs a full sort. Evaluate folds a time outside the keyed range back
 * into it, or returns an end value, and leaves the segment search to EvaluateInside. Code that
 * changes keys_ must keep the times sorted, distinct and free of NaN.
 */
#include "platform/engine/math/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math/mathf.h"

namespace ostrel {

namespace {

bool ByTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

void SortUnique(std::vector<Keyframe>& keys) {
  // NaN times cannot be ordered; such keys are dropped.
  keys.erase(std::remove_if(keys.begin(), keys.end(),
                            [](const Keyframe& k) { return std::isnan(k.time); }),
             keys.end());
  // Stability matters: unique keeps the first of each equal run, which is the earliest given key
  // only if the sort preserves input order.
  std::stable_sort(keys.begin(), keys.end(), ByTime);
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
             keys.end());
}

}  // namespace

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : keys_(keys) {
  SortUnique(keys_);
}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  SortUnique(keys_);
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  SortUnique(keys_);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd,
                                      float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
  // With both facing tangents equal to the slope, the Hermite segment becomes a straight line.
  // From (0, 0) to (2, 4) the tangent is 2.
  const float tangent = (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve({Keyframe(timeStart, valueStart, 0.0f, tangent),
                         Keyframe(timeEnd, valueEnd, tangent, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd,
                                         float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
  return AnimationCurve({Keyframe(timeStart, valueStart, 0.0f, 0.0f),
                         Keyframe(timeEnd, valueEnd, 0.0f, 0.0f)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  return Linear(timeStart, value, timeEnd, value);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  // NaN compares false with everything, so it would slip past the range test below.
  if (keys_.size() == 1 || std::isnan(time)) return keys_.front().value;
  const float start = keys_.front().time;
  const float end = keys_.back().time;
  const float span = end - start;
  if (time < start || time > end) {
    const WrapMode mode = time < start ? pre_wrap_ : post_wrap_;
    if (mode == WrapMode::Loop) {
      // Folding is measured from the first key: with keys from 0 to 2, time 5 becomes 1.
      time = start + Mathf::Repeat(time - start, span);
    } else if (mode == WrapMode::PingPong) {
      time = start + Mathf::PingPong(time - start, span);
    } else {
      return time < start ? keys_.front().value : keys_.back().value;
    }
  }
  return EvaluateInside(time);
}

float AnimationCurve::EvaluateInside(float time) const {
  // First key whose time is greater than time; the segment ends there.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  if (it == keys_.end()) return keys_.back().value;
  if (it == keys_.begin()) return keys_.front().value;
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  // Tested before any multiplication, because infinity times a zero weight would give NaN at the
  // start of the segment.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  // Never zero, since key times are distinct.
  const float dt = b.time - a.time;
  const float t = (time - a.time) / dt;
  // Tangents are slopes per unit of time, while t runs from 0 to 1, so they are scaled by the
  // segment length.
  const float m0 = a.outTangent * dt;
  const float m1 = b.inTangent * dt;
  const float t2 = t * t;
  const float t3 = t2 * t;
  return (2.0f * t3 - 3.0f * t2 + 1.0f) * a.value + (t3 - 2.0f * t2 + t) * m0 +
         (-2.0f * t3 + 3.0f * t2) * b.value + (t3 - t2) * m1;
}

int AnimationCurve::AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }

int AnimationCurve::AddKey(const Keyframe& key) {
  if (std::isnan(key.time)) return -1;
  // Finds the first key that is not earlier, which is either the duplicate or the insertion point.
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key, ByTime);
  if (it != keys_.end() && it->time == key.time) return -1;
  it = keys_.insert(it, key);
  return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) return -1;
  Keyframe moved = key;
  const float oldTime = keys_[static_cast<size_t>(index)].time;
  // Erased before the clash test so that a key keeping its own time does not collide with itself.
  // The old time is then free, so AddKey cannot refuse it.
  keys_.erase(keys_.begin() + index);
  const bool clash =
      std::isnan(moved.time) ||
      std::any_of(keys_.begin(), keys_.end(), [&](const Keyframe& k) { return k.time == moved.time; });
  if (clash) moved.time = oldTime;
  return AddKey(moved);
}

bool AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) return false;
  keys_.erase(keys_.begin() + index);
  return true;
}

}  // namespace ostrel
