#pragma once
// Layout and motion maths shared by the widget toolkit: pivots, springs,
// damping and the offsets that keep a rectangle inside another.

#include "platform/engine/math/vector.h"

namespace ostrel::ui {

// The nine pivot points of a widget, in the order authored data stores them.
enum class Pivot {
  TopLeft = 0,
  Top = 1,
  TopRight = 2,
  Left = 3,
  Center = 4,
  Right = 5,
  BottomLeft = 6,
  Bottom = 7,
  BottomRight = 8,
};

namespace UIMath {

// x: 0 left, 0.5 centre, 1 right; y: 0 bottom, 0.5 middle, 1 top.
Vector2 GetPivotOffset(Pivot pivot);
// The pivot nearest to an offset (each axis snapped to 0, 0.5 or 1).
Pivot GetPivot(const Vector2& offset);

// Number of one-millisecond spring steps for a frame of dt seconds: the frame
// is capped at one second and rounded to whole milliseconds, halves to even.
// Zero or negative frames give no step.
int SpringSteps(float deltaTime);

// The fraction of the way to the target that a spring of this strength covers
// in dt: n steps (SpringSteps) of f += (1 - f) * k from f = 0, with
// k = clamp01(strength * 0.001).
float SpringLerp(float strength, float deltaTime);

// A value moved n times by the fraction k of its remaining distance.
float SpringLerp(float from, float to, float strength, float deltaTime);
// A position moved to start + (target - start) * SpringLerp(strength, dt).
Vector2 SpringLerp(const Vector2& from, const Vector2& to, float strength, float deltaTime);
Vector3 SpringLerp(const Vector3& from, const Vector3& to, float strength, float deltaTime);

// The factor (1 - strength * 0.001)^n a velocity is multiplied by over dt.
float SpringDampingFactor(float strength, float deltaTime);
// Multiplies velocity by the damping factor and returns the distance moved
// during the frame. Velocity is in units per 1/60 s, so the distance is the
// geometric sum of the per-millisecond velocities: v * 0.06 * sum((1-k)^i).
Vector3 SpringDampen(Vector3& velocity, float strength, float deltaTime);
Vector2 SpringDampen(Vector2& velocity, float strength, float deltaTime);

// The offset that moves the rectangle [minRect, maxRect] inside
// [minArea, maxArea]. A rectangle larger than the area may lie anywhere that
// leaves no gap inside the area: it moves only until an edge meets.
Vector2 ConstrainRect(const Vector2& minRect, const Vector2& maxRect, const Vector2& minArea,
                      const Vector2& maxArea);

// Rounds halves to even, as authored layouts expect.
int RoundToInt(float value);

}  // namespace UIMath
}  // namespace ostrel::ui
