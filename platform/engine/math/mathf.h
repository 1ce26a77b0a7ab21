#pragma once
// Scalar maths with the engine's exact conventions (degrees, clamped lerps,
// halves rounded to even, the relative-tolerance Approximately).

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace ostrel {

struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
  // Smallest positive (denormal) float, 1.401298e-45.
  static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
  static constexpr float Deg2Rad = PI * 2.0f / 360.0f;
  static constexpr float Rad2Deg = 57.29578f;

  static float Abs(float f) { return std::fabs(f); }
  static int Abs(int value) { return value < 0 ? -value : value; }

  static float Min(float a, float b) { return a < b ? a : b; }
  static int Min(int a, int b) { return a < b ? a : b; }
  // An empty list gives 0.
  static float Min(std::initializer_list<float> values);
  static int Min(std::initializer_list<int> values);
  static float Max(float a, float b) { return a > b ? a : b; }
  static int Max(int a, int b) { return a > b ? a : b; }
  static float Max(std::initializer_list<float> values);
  static int Max(std::initializer_list<int> values);
  // Three or more arguments: Mathf::Min(a, b, c, ...).
  template <typename... Rest>
  static float Min(float a, float b, float c, Rest... rest) {
    return Min({a, b, c, static_cast<float>(rest)...});
  }
  template <typename... Rest>
  static int Min(int a, int b, int c, Rest... rest) {
    return Min({a, b, c, static_cast<int>(rest)...});
  }
  template <typename... Rest>
  static float Max(float a, float b, float c, Rest... rest) {
    return Max({a, b, c, static_cast<float>(rest)...});
  }
  template <typename... Rest>
  static int Max(int a, int b, int c, Rest... rest) {
    return Max({a, b, c, static_cast<int>(rest)...});
  }

  // 1 for zero and positive values, -1 for negative ones.
  static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

  static float Sqrt(float f) { return std::sqrt(f); }
  static float Pow(float f, float p) { return std::pow(f, p); }
  static float Exp(float power) { return std::exp(power); }
  static float Log(float f) { return std::log(f); }
  static float Log(float f, float base) { return std::log(f) / std::log(base); }
  static float Log10(float f) { return std::log10(f); }
  static float Sin(float f) { return std::sin(f); }
  static float Cos(float f) { return std::cos(f); }
  static float Tan(float f) { return std::tan(f); }
  static float Asin(float f) { return std::asin(f); }
  static float Acos(float f) { return std::acos(f); }
  static float Atan(float f) { return std::atan(f); }
  static float Atan2(float y, float x) { return std::atan2(y, x); }

  static float Floor(float f) { return std::floor(f); }
  static float Ceil(float f) { return std::ceil(f); }
  // Halves go to the even neighbour (2.5 -> 2, -0.5 -> -0).
  static float Round(float f);
  // The integer conversions saturate at the int range; NaN gives 0.
  static int FloorToInt(float f);
  static int CeilToInt(float f);
  static int RoundToInt(float f);

  static float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static int Clamp(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // 0 when a == b.
  static float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
  }
  // Lerps along the shorter way round the circle.
  static float LerpAngle(float a, float b, float t);
  static float MoveTowards(float current, float target, float maxDelta);
  static float MoveTowardsAngle(float current, float target, float maxDelta);
  // Shortest signed difference from current to target, in (-180, 180].
  static float DeltaAngle(float current, float target);
  // Wraps t into [0, length).
  static float Repeat(float t, float length);
  static float PingPong(float t, float length);
  // Hermite ease between from and to, t clamped to [0,1].
  static float SmoothStep(float from, float to, float t);
  // Critically damped spring towards target; currentVelocity carries state
  // between calls. A zero deltaTime leaves current and velocity unchanged.
  static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                          float maxSpeed, float deltaTime);
  static float SmoothDampAngle(float current, float target, float& currentVelocity,
                               float smoothTime, float maxSpeed, float deltaTime);

  // |b - a| < max(1e-6 * max(|a|, |b|), 8 * Epsilon).
  static bool Approximately(float a, float b) {
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
  }

  // Zero and negative values are not powers of two.
  static bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
  // Smallest power of two >= value; 0 for value <= 0 or when none fits an int.
  static int NextPowerOfTwo(int value);
  // Nearest power of two; a tie goes to the larger one.
  static int ClosestPowerOfTwo(int value);

  // sRGB transfer curves.
  static float GammaToLinearSpace(float value);
  static float LinearToGammaSpace(float value);
};

}  // namespace ostrel
