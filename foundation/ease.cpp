/*
 * Evaluates the easing curves as pure functions of t, with no state and no clamping, so a t
 * outside 0 to 1 simply continues the formula. Most families define one curve and derive the
 * others through the mirror and join helpers; Sine has a closed form for each. FromType hands out
 * plain function pointers, which callers can store and compare.
 */
#include "foundation/ease.h"

#include <cmath>
#include <numbers>

namespace MOSK::Common {

namespace {

// In curves are computed in double and rounded once, so that the ends come
// out exactly (BackIn(1) is 1, not 1 plus a rounding step).
float Out(Easer in, float t) { return 1.0f - in(1.0f - t); }
// Each half runs its curve at double speed and half height. For Quad, t = 0.75 gives QuadOut(0.5)
// / 2 + 0.5 = 0.875.
float InOut(Easer in, Easer out, float t) {
  if (t <= 0.5f) return in(2.0f * t) / 2.0f;
  return out(2.0f * t - 1.0f) / 2.0f + 0.5f;
}

}  // namespace

float Ease::Linear(float t) { return t; }

float Ease::QuadIn(float t) { return static_cast<float>(static_cast<double>(t) * t); }
float Ease::QuadOut(float t) { return Out(QuadIn, t); }
float Ease::QuadInOut(float t) { return InOut(QuadIn, QuadOut, t); }

float Ease::CubeIn(float t) { return static_cast<float>(static_cast<double>(t) * t * t); }
float Ease::CubeOut(float t) { return Out(CubeIn, t); }
float Ease::CubeInOut(float t) { return InOut(CubeIn, CubeOut, t); }

// Negative between 0 and about 0.63 (1.70158 / 2.70158), which makes the curve pull back before it
// advances.
float Ease::BackIn(float t) {
  const double d = t;
  return static_cast<float>(d * d * (2.70158 * d - 1.70158));
}
float Ease::BackOut(float t) { return Out(BackIn, t); }
float Ease::BackInOut(float t) { return InOut(BackIn, BackOut, t); }

// Gives 2 to the power of -10 at t = 0, not 0; only t = 1 is exact.
float Ease::ExpoIn(float t) { return static_cast<float>(std::pow(2.0, 10.0 * (static_cast<double>(t) - 1.0))); }
float Ease::ExpoOut(float t) { return Out(ExpoIn, t); }
float Ease::ExpoInOut(float t) { return InOut(ExpoIn, ExpoOut, t); }

float Ease::SineIn(float t) {
  return static_cast<float>(1.0 - std::cos(static_cast<double>(t) * std::numbers::pi / 2.0));
}
float Ease::SineOut(float t) { return static_cast<float>(std::sin(static_cast<double>(t) * std::numbers::pi / 2.0)); }
float Ease::SineInOut(float t) {
  return static_cast<float>(0.5 - std::cos(std::numbers::pi * static_cast<double>(t)) / 2.0);
}

// Here Out is the base curve and In its mirror. At t = 0 the sine is -1 and cancels the 1; at t =
// 1 a remainder of about 0.0005 is left.
float Ease::ElasticOut(float t) {
  const double d = t;
  return static_cast<float>(1.0 + std::pow(2.0, -10.0 * d) * std::sin((d - 0.075) * 2.0 * std::numbers::pi / 0.3));
}
float Ease::ElasticIn(float t) { return 1.0f - ElasticOut(1.0f - t); }
float Ease::ElasticInOut(float t) { return InOut(ElasticIn, ElasticOut, t); }

Easer Ease::FromType(EaseType type) {
  switch (type) {
    case EaseType::Linear: return Linear;
    case EaseType::QuadIn: return QuadIn;
    case EaseType::QuadOut: return QuadOut;
    case EaseType::QuadInOut: return QuadInOut;
    case EaseType::CubeIn: return CubeIn;
    case EaseType::CubeOut: return CubeOut;
    case EaseType::CubeInOut: return CubeInOut;
    case EaseType::BackIn: return BackIn;
    case EaseType::BackOut: return BackOut;
    case EaseType::BackInOut: return BackInOut;
    case EaseType::ExpoIn: return ExpoIn;
    case EaseType::ExpoOut: return ExpoOut;
    case EaseType::ExpoInOut: return ExpoInOut;
    case EaseType::SineIn: return SineIn;
    case EaseType::SineOut: return SineOut;
    case EaseType::SineInOut: return SineInOut;
    case EaseType::ElasticIn: return ElasticIn;
    case EaseType::ElasticOut: return ElasticOut;
    case EaseType::ElasticInOut: return ElasticInOut;
  }
  // Reached only by values cast from outside the enumeration.
  return Linear;
}

}  // namespace MOSK::Common
