/*
 * Converts pivots to fractional offsets and back, moves values with springs, and finds the shift
 * that brings a rectangle into line with an area. The springs cut the frame time into whole
 * milliseconds and repeat one small step for each, which keeps their motion nearly the same at
 * different frame rates. No state is kept between calls; SpringDampen writes the reduced velocity
 * back to its argument, so the caller carries it to the next frame.
 */
#include "platform/widgets/ui_math.h"

#include <cmath>

#include "platform/engine/math/mathf.h"

namespace ostrel::ui::UIMath {

Vector2 GetPivotOffset(Pivot pivot) {
  Vector2 v;
  switch (pivot) {
    case Pivot::Top:
    case Pivot::Center:
    case Pivot::Bottom:
      v.x = 0.5f;
      break;
    case Pivot::TopRight:
    case Pivot::Right:
    case Pivot::BottomRight:
      v.x = 1.0f;
      break;
    default:
      v.x = 0.0f;
      break;
  }
  switch (pivot) {
    case Pivot::Left:
    case Pivot::Center:
    case Pivot::Right:
      v.y = 0.5f;
      break;
    case Pivot::TopLeft:
    case Pivot::Top:
    case Pivot::TopRight:
      v.y = 1.0f;
      break;
    default:
      v.y = 0.0f;
      break;
  }
  return v;
}

Pivot GetPivot(const Vector2& offset) {
  const int col = offset.x < 0.25f ? 0 : (offset.x > 0.75f ? 2 : 1);
  const int row = offset.y > 0.75f ? 0 : (offset.y < 0.25f ? 2 : 1);
  // The cast relies on Pivot being numbered from 0 in rows of three, top row first and left to
  // right. An offset of (1, 0.5) gives column 2 of row 1, so value 5.
  return static_cast<Pivot>(row * 3 + col);
}

int SpringSteps(float deltaTime) {
  // Written as a negation so that NaN also gives no steps.
  if (!(deltaTime > 0.0f)) return 0;
  // Caps the loops of the callers at 1000 steps after a long stall.
  if (deltaTime > 1.0f) deltaTime = 1.0f;
  return Mathf::RoundToInt(deltaTime * 1000.0f);
}

float SpringLerp(float strength, float deltaTime) {
  const int steps = SpringSteps(deltaTime);
  const float k = Mathf::Clamp01(strength * 0.001f);
  float fraction = 0.0f;
  // Each step closes the share k of the gap that is left: with strength 100, two steps give 0.1
  // and then 0.19.
  for (int i = 0; i < steps; ++i) fraction = fraction + (1.0f - fraction) * k;
  return fraction;
}

float SpringLerp(float from, float to, float strength, float deltaTime) {
  const int steps = SpringSteps(deltaTime);
  const float k = Mathf::Clamp01(strength * 0.001f);
  float value = from;
  for (int i = 0; i < steps; ++i) value = value + (to - value) * k;
  return value;
}

Vector2 SpringLerp(const Vector2& from, const Vector2& to, float strength, float deltaTime) {
  // One fraction serves both axes, so the value moves in a straight line towards the target.
  return from + (to - from) * SpringLerp(strength, deltaTime);
}

Vector3 SpringLerp(const Vector3& from, const Vector3& to, float strength, float deltaTime) {
  return from + (to - from) * SpringLerp(strength, deltaTime);
}

float SpringDampingFactor(float strength, float deltaTime) {
  const int steps = SpringSteps(deltaTime);
  const float base = 1.0f - strength * 0.001f;
  float factor = 1.0f;
  for (int i = 0; i < steps; ++i) factor *= base;
  return factor;
}

namespace {
// Sum over the frame's milliseconds of the damped velocity, in 1/60 s units.
float DampedDistance(float strength, int steps) {
  const float base = 1.0f - strength * 0.001f;
  float sum = 0.0f, term = 1.0f;
  for (int i = 0; i < steps; ++i) {
    sum += term;
    term *= base;
  }
  return sum * 0.06f;
}
}  // namespace

Vector3 SpringDampen(Vector3& velocity, float strength, float deltaTime) {
  const int steps = SpringSteps(deltaTime);
  // Must come before the velocity is damped, as the distance is summed from its value at the start
  // of the frame.
  const Vector3 moved = velocity * DampedDistance(strength, steps);
  velocity = velocity * SpringDampingFactor(strength, deltaTime);
  return moved;
}

Vector2 SpringDampen(Vector2& velocity, float strength, float deltaTime) {
  Vector3 v(velocity.x, velocity.y, 0.0f);
  const Vector3 moved = SpringDampen(v, strength, deltaTime);
  velocity = Vector2(v.x, v.y);
  return Vector2(moved.x, moved.y);
}

namespace {
// Returns the shift for one axis, 0 if none is needed.
float ConstrainAxis(float minRect, float maxRect, float minArea, float maxArea) {
  if (maxRect - minRect > maxArea - minArea) {
    // Larger than the area: it may move until one of its edges meets the area's.
    if (minRect > minArea) return minArea - minRect;
    if (maxRect < maxArea) return maxArea - maxRect;
    return 0.0f;
  }
  // A rectangle that fits can stick out on one side at most: 0 to 10 in an area of 5 to 50 moves
  // by 5.
  if (minRect < minArea) return minArea - minRect;
  if (maxRect > maxArea) return maxArea - maxRect;
  return 0.0f;
}
}  // namespace

Vector2 ConstrainRect(const Vector2& minRect, const Vector2& maxRect, const Vector2& minArea,
                      const Vector2& maxArea) {
  return {ConstrainAxis(minRect.x, maxRect.x, minArea.x, maxArea.x),
          ConstrainAxis(minRect.y, maxRect.y, minArea.y, maxArea.y)};
}

int RoundToInt(float value) { return Mathf::RoundToInt(value); }

}  // namespace ostrel::ui::UIMath
