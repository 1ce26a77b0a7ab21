/*
 * Implements the scalar helpers that need more than one expression. Integer conversions round in
 * double and then saturate, so no input reaches an undefined cast. The angle functions reduce a
 * difference with Repeat, fold it to the shorter way round, and then reuse the plain linear or
 * spring version. Nothing is stored between calls: the spring keeps its velocity in a variable
 * owned by the caller, who must pass the same one each frame.
 */
#include "platform/engine/math/mathf.h"

#include <climits>

namespace ostrel {

namespace {

// Saturating float -> int; the plain cast is undefined out of range.
int ToIntSaturated(double d) {
  if (std::isnan(d)) return 0;
  // A double holds INT_MAX exactly, so the bound is precise; as a float it would round up to 2^31.
  if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(d);
}

// Round half to even without depending on the current FP rounding mode.
double RoundHalfEven(double d) {
  if (!std::isfinite(d)) return d;
  double lower = std::floor(d);
  double diff = d - lower;
  double result;
  if (diff < 0.5) {
    result = lower;
  } else if (diff > 0.5) {
    result = lower + 1.0;
  } else {
    // A tie picks whichever neighbour is even: for -2.5, lower is -3, which is odd, so the result
    // is -2.
    result = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
  }
  // Keep the sign of zero results (-0.4 -> -0).
  if (result == 0.0) result = std::copysign(0.0, d);
  return result;
}

}  // namespace

float Mathf::Min(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.0f;
  float m = *values.begin();
  // A NaN later in the list loses the comparison and is ignored, but a NaN in first place stays as
  // the result.
  for (float v : values) m = v < m ? v : m;
  return m;
}

int Mathf::Min(std::initializer_list<int> values) {
  if (values.size() == 0) return 0;
  int m = *values.begin();
  for (int v : values) m = v < m ? v : m;
  return m;
}

float Mathf::Max(std::initializer_list<float> values) {
  if (values.size() == 0) return 0.0f;
  float m = *values.begin();
  for (float v : values) m = v > m ? v : m;
  return m;
}

int Mathf::Max(std::initializer_list<int> values) {
  if (values.size() == 0) return 0;
  int m = *values.begin();
  for (int v : values) m = v > m ? v : m;
  return m;
}

float Mathf::Round(float f) { return static_cast<float>(RoundHalfEven(f)); }

int Mathf::FloorToInt(float f) { return ToIntSaturated(std::floor(static_cast<double>(f))); }

int Mathf::CeilToInt(float f) { return ToIntSaturated(std::ceil(static_cast<double>(f))); }

int Mathf::RoundToInt(float f) { return ToIntSaturated(RoundHalfEven(f)); }

float Mathf::LerpAngle(float a, float b, float t) {
  float delta = Repeat(b - a, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  // The result is not wrapped: from 350 to 10 the delta is 20, so halfway gives 360, not 0.
  return a + delta * Clamp01(t);
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
  // Stops exactly on the target instead of stepping past it. A negative maxDelta never passes this
  // test, so the value then moves away.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  // Returns the target as given, not current + delta: from 350 to 10 with a step of 50 the result
  // is 10, not 370.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float Mathf::Repeat(float t, float length) {
  // For t = -1 and length 3 the floor is -1, giving 2. The clamp absorbs rounding errors that
  // would land just outside the range.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length) {
  // One full swing is twice the length: t = 4 with length 3 stays 4, and 3 - |4 - 3| gives 2.
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                        float maxSpeed, float deltaTime) {
  // Written as a negation so that NaN also returns early, before the division by deltaTime below.
  if (!(deltaTime > 0.0f)) return current;
  // Keeps omega finite when smoothTime is zero or negative.
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Cheap approximation of exp(-x), accurate for the small x of a frame.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float goal = target;
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the distance the spring sees is what caps the speed; the target is then moved to
  // match, and goal keeps the real one for the overshoot test.
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot the goal.
  if ((goal - current > 0.0f) == (output > goal)) {
    output = goal;
    currentVelocity = (output - goal) / deltaTime;
  }
  return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity,
                             float smoothTime, float maxSpeed, float deltaTime) {
  // Moves the target to the turn nearest current, so 350 towards 10 becomes 350 towards 370.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

int Mathf::NextPowerOfTwo(int value) {
  if (value <= 0) return 0;
  // 2^30 is the largest power of two an int can hold.
  if (value > (1 << 30)) return 0;
  // Subtracting one first keeps exact powers unchanged. The shifts then copy the top bit into
  // every lower bit: 5 becomes 4 (100), then 7 (111), and adding one gives 8.
  unsigned v = static_cast<unsigned>(value) - 1u;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int>(v + 1u);
}

int Mathf::ClosestPowerOfTwo(int value) {
  if (value <= 0) return 0;
  if (value > (1 << 30)) return 1 << 30;  // 2^31 does not fit
  int next = NextPowerOfTwo(value);
  int prev = next >> 1;
  // For 5 the distances are 1 to 4 and 3 to 8, so 4 wins; 6 is a tie and falls through to 8. An
  // exact power has distance 0 to next and also falls through.
  if (prev > 0 && value - prev < next - value) return prev;
  return next;
}

float Mathf::GammaToLinearSpace(float value) {
  // Near black the curve is a straight line; the power branch takes over above the threshold.
  if (value <= 0.04045f) return value / 12.92f;
  return static_cast<float>(std::pow((value + 0.055) / 1.055, 2.4));
}

float Mathf::LinearToGammaSpace(float value) {
  if (value <= 0.0031308f) return value * 12.92f;
  return static_cast<float>(1.055 * std::pow(static_cast<double>(value), 1.0 / 2.4) - 0.055);
}

}  // namespace ostrel
