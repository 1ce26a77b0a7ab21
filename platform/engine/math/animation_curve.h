#pragma once
// Keyed float curve with cubic Hermite segments. Outside the keyed range the
// curve holds its end values unless a wrap mode repeats it. An infinite
// tangent on either side of a segment makes that segment a step.

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace ostrel {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;

  constexpr Keyframe() = default;
  constexpr Keyframe(float time_, float value_) : time(time_), value(value_) {}
  constexpr Keyframe(float time_, float value_, float inTangent_, float outTangent_)
      : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}

  friend constexpr bool operator==(const Keyframe& a, const Keyframe& b) {
    return a.time == b.time && a.value == b.value && a.inTangent == b.inTangent &&
           a.outTangent == b.outTangent;
  }
};

enum class WrapMode {
  Once = 1,
  Loop = 2,
  PingPong = 4,
  Default = 0,
  ClampForever = 8,
  Clamp = 1,
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time; of several keys with one time the first stays.
  AnimationCurve(std::initializer_list<Keyframe> keys);
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // Straight line between (timeStart, valueStart) and (timeEnd, valueEnd);
  // one key when both times are equal.
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Ease in and out with flat tangents at both ends.
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd,
                                  float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

  // 0 for a curve without keys.
  float Evaluate(float time) const;

  // Index of the new key, or -1 when a key at that time already exists.
  int AddKey(float time, float value);
  int AddKey(const Keyframe& key);
  // Replaces the key at index; if another key already sits at key.time the
  // moved key keeps its old time. Returns the new index, -1 for a bad index.
  int MoveKey(int index, const Keyframe& key);
  // False for a bad index.
  bool RemoveKey(int index);
  void ClearKeys() { keys_.clear(); }

  const std::vector<Keyframe>& keys() const { return keys_; }
  void SetKeys(std::vector<Keyframe> keys);
  int length() const { return static_cast<int>(keys_.size()); }
  // Throws std::out_of_range for a bad index.
  const Keyframe& operator[](int index) const { return keys_.at(static_cast<std::size_t>(index)); }

  WrapMode preWrapMode() const { return pre_wrap_; }
  WrapMode postWrapMode() const { return post_wrap_; }
  void SetPreWrapMode(WrapMode mode) { pre_wrap_ = mode; }
  void SetPostWrapMode(WrapMode mode) { post_wrap_ = mode; }

  friend bool operator==(const AnimationCurve& a, const AnimationCurve& b) {
    return a.keys_ == b.keys_ && a.pre_wrap_ == b.pre_wrap_ && a.post_wrap_ == b.post_wrap_;
  }

 private:
  float EvaluateInside(float time) const;

  std::vector<Keyframe> keys_;
  WrapMode pre_wrap_ = WrapMode::ClampForever;
  WrapMode post_wrap_ = WrapMode::ClampForever;
};

}  // namespace ostrel
