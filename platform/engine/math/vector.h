/*
 * Provides the float and integer vector types with their arithmetic, interpolation and geometry
 * helpers. The float types share one pattern: lengths below kEpsilon count as zero, clamped
 * functions limit their input and pass it to an Unclamped twin, and == accepts tiny differences.
 * Larger algorithms such as damping, spherical interpolation and orthonormalising are declared in
 * the classes and defined further down, where the types they use are complete. Integer vectors
 * convert to float vectors implicitly, but going back needs an explicit floor, ceil or round.
 */
#pragma once
// Small value vectors in the engine's conventions: left-handed, y up, +z
// forward. Equality is approximate (squared distance below 1e-10), as the
// game's comparisons expect; the integer vectors compare exactly.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/engine/math/mathf.h"

namespace ostrel {

// Needed because Vector2 declares constructors from these types before they are defined.
struct Vector3;
struct Vector4;

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  // Serves as a length limit in Normalize and, squared, as the distance limit in ==.
  static constexpr float kEpsilon = 1e-5f;
  // Compared with the product of two lengths in Angle, which is why it is far smaller than
  // kEpsilon.
  static constexpr float kEpsilonNormalSqrt = 1e-15f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Drops z (and w).
  constexpr Vector2(const Vector3& v);  // NOLINT(google-explicit-constructor)
  constexpr Vector2(const Vector4& v);  // NOLINT(google-explicit-constructor)

  // Only declared here, since a class cannot hold a constexpr object of its own type while it is
  // still incomplete. The definitions follow the classes.
  static const Vector2 zero, one, up, down, left, right, positiveInfinity, negativeInfinity;

  // Throws std::out_of_range for an index other than 0 or 1.
  float& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    throw std::out_of_range("Invalid Vector2 index");
  }
  // Reuses the bounds check of the non-const version. The cast is harmless to a const object
  // because the element is just read and returned by value.
  float operator[](int i) const { return const_cast<Vector2&>(*this)[i]; }

  void Set(float nx, float ny) { x = nx; y = ny; }
  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Zero for vectors shorter than kEpsilon.
  Vector2 normalized() const {
    Vector2 v = *this;
    v.Normalize();
    return v;
  }
  void Normalize() {
    float mag = magnitude();
    // A NaN length also fails this test, so such a vector becomes zero instead of spreading NaN.
    if (mag > kEpsilon) {
      x /= mag;
      y /= mag;
    } else {
      x = y = 0.0f;
    }
  }
  void Scale(const Vector2& s) { x *= s.x; y *= s.y; }
  std::string ToString() const {
    // snprintf cuts the text to fit, so very large components give a shortened string.
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", x, y);
    return buf;
  }

  static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
  static float SqrMagnitude(const Vector2& v) { return v.sqrMagnitude(); }
  static Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
    // At t = 0 this is exactly a; at t = 1 rounding may leave it a hair away from b. Values of t
    // outside 0 to 1 extrapolate.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
    Vector2 d = target - current;
    float sq = d.sqrMagnitude();
    // Returns the target itself once it is within reach, so repeated calls arrive exactly and do
    // not overshoot. The zero test also protects the division below, and a negative
    // maxDistanceDelta skips the reach test and moves away from the target.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
      return target;
    float dist = std::sqrt(sq);
    // From (0, 0) towards (3, 4) with a step of 1, the distance is 5 and the result is (0.6, 0.8).
    return {current.x + d.x / dist * maxDistanceDelta, current.y + d.y / dist * maxDistanceDelta};
  }
  // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
  static float Angle(const Vector2& from, const Vector2& to) {
    // One square root of the product gives the same value as multiplying two magnitudes.
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < kEpsilonNormalSqrt) return 0.0f;
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos would return
    // NaN.
    float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
  }
  // Positive when to is counter-clockwise from from.
  static float SignedAngle(const Vector2& from, const Vector2& to) {
    // This is the z component of the 3D cross product. From right to up it is 1 * 1 - 0 * 0 = 1,
    // giving +90; the other way round gives -90.
    float sign = Mathf::Sign(from.x * to.y - from.y * to.x);
    return Angle(from, to) * sign;
  }
  static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    float sq = v.sqrMagnitude();
    // Comparing squares avoids the root for vectors that are already short enough. For (3, 4) with
    // limit 1 the length is 5 and the result (0.6, 0.8).
    if (sq > maxLength * maxLength) {
      float mag = std::sqrt(sq);
      return {v.x / mag * maxLength, v.y / mag * maxLength};
    }
    return v;
  }
  // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
  static Vector2 Min(const Vector2& a, const Vector2& b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
  }
  static Vector2 Max(const Vector2& a, const Vector2& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
  }
  // normal must be unit length for the result to keep its length. Direction (1, -1) on normal (0,
  // 1) gives f = 2 and the result (1, 1).
  static Vector2 Reflect(const Vector2& inDirection, const Vector2& normal) {
    float f = -2.0f * Dot(normal, inDirection);
    return {f * normal.x + inDirection.x, f * normal.y + inDirection.y};
  }
  // Rotated 90 degrees counter-clockwise.
  static Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
  static Vector2 SmoothDamp(const Vector2& current, Vector2 target, Vector2& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime);

  friend constexpr Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
  // Multiplies per component; use Dot for the scalar product.
  friend constexpr Vector2 operator*(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  friend constexpr Vector2 operator/(const Vector2& a, const Vector2& b) { return {a.x / b.x, a.y / b.y}; }
  friend constexpr Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }
  friend constexpr Vector2 operator*(const Vector2& a, float d) { return {a.x * d, a.y * d}; }
  friend constexpr Vector2 operator*(float d, const Vector2& a) { return {a.x * d, a.y * d}; }
  friend constexpr Vector2 operator/(const Vector2& a, float d) { return {a.x / d, a.y / d}; }
  Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float d) { x *= d; y *= d; return *this; }
  Vector2& operator/=(float d) { x /= d; y /= d; return *this; }
  // Tolerance makes this non-transitive: 0 equals 0.8e-5 and 0.8e-5 equals 1.6e-5, yet 0 does not
  // equal 1.6e-5. Do not build hash keys or orderings on it.
  friend bool operator==(const Vector2& a, const Vector2& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < kEpsilon * kEpsilon;
  }
  friend bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }
  // Prints with the stream's own precision, whereas ToString rounds to two decimals.
  friend std::ostream& operator<<(std::ostream& os, const Vector2& v) {
    return os << '(' << v.x << ", " << v.y << ')';
  }
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static constexpr float kEpsilon = 1e-5f;
  static constexpr float kEpsilonNormalSqrt = 1e-15f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
  // z = 0.
  constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT
  // Drops w.
  constexpr Vector3(const Vector4& v);  // NOLINT(google-explicit-constructor)

  static const Vector3 zero, one, up, down, left, right, forward, back, positiveInfinity,
      negativeInfinity;

  // Throws std::out_of_range for an index outside 0..2.
  float& operator[](int i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      default: throw std::out_of_range("Invalid Vector3 index");
    }
  }
  float operator[](int i) const { return const_cast<Vector3&>(*this)[i]; }

  void Set(float nx, float ny, float nz) { x = nx; y = ny; z = nz; }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // Zero for vectors shorter than kEpsilon.
  Vector3 normalized() const { return Normalize(*this); }
  // Calls the static overload below, so the member, normalized() and static forms share one
  // threshold.
  void Normalize() { *this = Normalize(*this); }
  void Scale(const Vector3& s) { x *= s.x; y *= s.y; z *= s.z; }
  std::string ToString() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", x, y, z);
    return buf;
  }

  // The result is either unit length or exactly zero, which lets callers such as OrthoNormalize
  // detect a missing direction by comparing with zero.
  static Vector3 Normalize(const Vector3& v) {
    float mag = v.magnitude();
    if (mag > kEpsilon) return {v.x / mag, v.y / mag, v.z / mag};
    return {};
  }
  static float Magnitude(const Vector3& v) { return v.magnitude(); }
  static float SqrMagnitude(const Vector3& v) { return v.sqrMagnitude(); }
  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Left-handed: Cross(up, forward) == right.
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    // Swapping the arguments flips the sign, and parallel inputs give zero. The length is the
    // product of both lengths and the sine of the angle between them.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    Vector3 d = target - current;
    float sq = d.sqrMagnitude();
    // Same reach rule as in Vector2: the target is returned unchanged when close enough, and a
    // zero distance never gets to the division.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
      return target;
    float dist = std::sqrt(sq);
    return current + d / dist * maxDistanceDelta;
  }
  // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
  static float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < kEpsilonNormalSqrt) return 0.0f;
    // Clamped for the same reason as in Vector2: acos accepts nothing outside -1 to 1.
    float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
  }
  // Angle signed by the side of axis the rotation from -> to turns around.
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // Only the sign of the dot product matters, so axis need not be unit length. From forward to
    // right the cross product is up, so the angle about up is +90; from right to forward it is
    // -90.
    float sign = Mathf::Sign(Dot(axis, Cross(from, to)));
    return Angle(from, to) * sign;
  }
  // Zero when onNormal is (nearly) zero.
  static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sq = Dot(onNormal, onNormal);
    // Squared lengths are compared, so this limit corresponds to a length of 1e-15 and keeps the
    // division below away from zero.
    if (sq < 1e-30f) return {};
    // Dividing by the squared length means onNormal need not be unit length. Projecting (2, 3, 0)
    // onto (0, 2, 0) gives 6 / 4 = 1.5 times the normal, which is (0, 3, 0).
    return onNormal * (Dot(v, onNormal) / sq);
  }
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    // Removes the part of v along the normal. With a nearly zero planeNormal the projection is
    // zero and v comes back unchanged.
    return v - Project(v, planeNormal);
  }
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = v.sqrMagnitude();
    // sq exceeds a square here, so it is above 0 and the division is defined.
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
  }
  static Vector3 Min(const Vector3& a, const Vector3& b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static Vector3 Max(const Vector3& a, const Vector3& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  static Vector3 Reflect(const Vector3& inDirection, const Vector3& normal) {
    // Needs a unit normal, as in Vector2: the part along the normal is subtracted twice, which
    // reverses it and leaves the rest alone.
    return normal * (-2.0f * Dot(normal, inDirection)) + inDirection;
  }
  // Spherical interpolation of direction and linear interpolation of length.
  static Vector3 Slerp(const Vector3& a, const Vector3& b, float t) {
    // Limits t to the path between a and b; the unclamped version also accepts values beyond
    // either end.
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);
  // Turns current towards target by at most maxRadiansDelta and changes its
  // length by at most maxMagnitudeDelta.
  static Vector3 RotateTowards(const Vector3& current, const Vector3& target,
                               float maxRadiansDelta, float maxMagnitudeDelta);
  static Vector3 SmoothDamp(const Vector3& current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime);
  // Makes normal unit length and tangent unit length and orthogonal to it.
  static void OrthoNormalize(Vector3& normal, Vector3& tangent);

  friend constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3 operator*(const Vector3& a, float d) { return {a.x * d, a.y * d, a.z * d}; }
  friend constexpr Vector3 operator*(float d, const Vector3& a) { return {a.x * d, a.y * d, a.z * d}; }
  friend constexpr Vector3 operator/(const Vector3& a, float d) { return {a.x / d, a.y / d, a.z / d}; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float d) { x *= d; y *= d; z *= d; return *this; }
  Vector3& operator/=(float d) { x /= d; y /= d; z /= d; return *this; }
  // Uses the same tolerance as Vector2, measured on the distance over all three axes and not per
  // axis.
  friend bool operator==(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < kEpsilon * kEpsilon;
  }
  friend bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
  }
};

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  static constexpr float kEpsilon = 1e-5f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
  constexpr Vector4(float x_, float y_) : x(x_), y(y_), z(0.0f), w(0.0f) {}
  // Missing components are 0.
  constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}  // NOLINT
  // Implicit, like the Vector3 conversion above, so a smaller vector can be passed where a Vector4
  // is expected.
  constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}  // NOLINT

  static const Vector4 zero, one, positiveInfinity, negativeInfinity;

  // Throws std::out_of_range for an index outside 0..3.
  float& operator[](int i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: throw std::out_of_range("Invalid Vector4 index");
    }
  }
  float operator[](int i) const { return const_cast<Vector4&>(*this)[i]; }

  void Set(float nx, float ny, float nz, float nw) { x = nx; y = ny; z = nz; w = nw; }
  // w takes part in the length, so a nonzero w changes magnitude and normalisation.
  float sqrMagnitude() const { return Dot(*this, *this); }
  float magnitude() const { return std::sqrt(Dot(*this, *this)); }
  Vector4 normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  void Scale(const Vector4& s) { x *= s.x; y *= s.y; z *= s.z; w *= s.w; }
  std::string ToString() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f, %.2f)", x, y, z, w);
    return buf;
  }

  static Vector4 Normalize(const Vector4& v) {
    float mag = v.magnitude();
    // The strict limit means a vector of length kEpsilon or less becomes zero, and division by a
    // zero length cannot occur.
    if (mag > kEpsilon) return v / mag;
    return {};
  }
  static float Dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }
  static float SqrMagnitude(const Vector4& v) { return v.sqrMagnitude(); }
  static Vector4 Scale(const Vector4& a, const Vector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  static Vector4 Project(const Vector4& a, const Vector4& b) {
    // b may have any length, as the division by its square cancels the scale.
    float sq = Dot(b, b);
    if (sq < 1e-30f) return {};
    return b * (Dot(a, b) / sq);
  }
  static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
  }
  static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
    Vector4 d = target - current;
    float sq = d.sqrMagnitude();
    // Tested in squared form so that the root is taken only when a partial step is needed.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
      return target;
    return current + d / std::sqrt(sq) * maxDistanceDelta;
  }
  static Vector4 Min(const Vector4& a, const Vector4& b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
  }
  static Vector4 Max(const Vector4& a, const Vector4& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
  }

  friend constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  }
  friend constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  }
  friend constexpr Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
  friend constexpr Vector4 operator*(const Vector4& a, float d) {
    return {a.x * d, a.y * d, a.z * d, a.w * d};
  }
  friend constexpr Vector4 operator*(float d, const Vector4& a) {
    return {a.x * d, a.y * d, a.z * d, a.w * d};
  }
  friend constexpr Vector4 operator/(const Vector4& a, float d) {
    return {a.x / d, a.y / d, a.z / d, a.w / d};
  }
  // The compound operators build on the binary ones, so a change to the arithmetic there carries
  // over to these.
  Vector4& operator+=(const Vector4& o) { *this = *this + o; return *this; }
  Vector4& operator-=(const Vector4& o) { *this = *this - o; return *this; }
  Vector4& operator*=(float d) { *this = *this * d; return *this; }
  Vector4& operator/=(float d) { *this = *this / d; return *this; }
  friend bool operator==(const Vector4& a, const Vector4& b) {
    // w counts in the distance, so a Vector3 converted with w = 0 does not equal the same point
    // with w = 1.
    return (a - b).sqrMagnitude() < kEpsilon * kEpsilon;
  }
  friend bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
  }
};

// These bodies read members of the larger types, so they have to come after both are defined.
constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
constexpr Vector2::Vector2(const Vector4& v) : x(v.x), y(v.y) {}
constexpr Vector3::Vector3(const Vector4& v) : x(v.x), y(v.y), z(v.z) {}

// inline lets the header be included in many sources while the program keeps a single object.
// constexpr gives the value at compile time, so other static objects can use it without depending
// on initialisation order.
inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};
inline constexpr Vector2 Vector2::positiveInfinity{Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector2 Vector2::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity};

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
// Together with up and right this fixes the axes: +x right, +y up, +z forward.
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 Vector3::positiveInfinity{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector3 Vector3::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity,
                                                   Mathf::NegativeInfinity};

inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vector4 Vector4::positiveInfinity{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity,
                                                   Mathf::Infinity};
inline constexpr Vector4 Vector4::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity,
                                                   Mathf::NegativeInfinity, Mathf::NegativeInfinity};

namespace detail {
// The critically damped spring of SmoothDamp, for any vector type; the speed
// limit bounds the whole vector, not each axis.
template <typename V>
V SmoothDampVector(const V& current, V target, V& currentVelocity, float smoothTime, float maxSpeed, float deltaTime) {
  // Written as a negation so that NaN is caught as well as zero and negative times. The velocity
  // is left as it was, so a paused frame does not disturb the motion.
  if (!(deltaTime > 0.0f)) return current;
  // The lower limit keeps the division below finite when the caller passes zero or a negative
  // time.
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float k = omega * deltaTime;
  // Approximates exp(-k) without calling exp. For k = 1 it gives 1 / 2.715 = 0.3683, against the
  // true 0.3679.
  const float decay = 1.0f / (1.0f + k + 0.48f * k * k + 0.235f * k * k * k);
  // target is rewritten below when the gap is limited, so the real destination is kept for the
  // overshoot test.
  const V goal = target;
  // Limiting the gap is what limits the speed: with maxSpeed 10 and smoothTime 0.3, the spring
  // sees a gap of at most 3 units however far the target is.
  V change = V::ClampMagnitude(current - target, maxSpeed * smoothTime);
  // Moves the working target to match the limited gap; with no limiting it stays where it was,
  // apart from rounding.
  target = current - change;
  // Uses the old velocity, so it has to be computed before the next line replaces it. Both the new
  // velocity and the output depend on it.
  V temp = (currentVelocity + change * omega) * deltaTime;
  currentVelocity = (currentVelocity - temp * omega) * decay;
  V output = target + (change + temp) * decay;
  // Positive when the output lies beyond the goal as seen from current: going from 0 to 10 and
  // landing on 11 gives 10 * 1 > 0. Snapping to the goal and clearing the velocity stops the
  // motion from swinging back.
  if (V::Dot(goal - current, output - goal) > 0.0f) {
    output = goal;
    currentVelocity = V::zero;
  }
  return output;
}
}  // namespace detail

// currentVelocity is both input and output. The caller keeps it between frames, one variable for
// each value being smoothed, and starts it at zero for a motion from rest.
inline Vector2 Vector2::SmoothDamp(const Vector2& current, Vector2 target, Vector2& currentVelocity,
                                   float smoothTime, float maxSpeed, float deltaTime) {
  return detail::SmoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

// The speed limit covers the length of the 3D motion, so diagonal movement is no faster than
// movement along one axis.
inline Vector3 Vector3::SmoothDamp(const Vector3& current, Vector3 target, Vector3& currentVelocity,
                                   float smoothTime, float maxSpeed, float deltaTime) {
  return detail::SmoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

inline Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  float ma = a.magnitude(), mb = b.magnitude();
  // A vector this short has no usable direction to turn from or to, so the result falls back to a
  // straight blend. Returning here also keeps the divisions below defined.
  if (ma < kEpsilon || mb < kEpsilon) return LerpUnclamped(a, b, t);
  Vector3 na = a / ma, nb = b / mb;
  float d = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
  // Length is blended apart from direction: going from length 2 to length 4, the halfway result
  // has length 3.
  float length = ma + (mb - ma) * t;
  // Within about 1.8 degrees the cross product is too short to give a dependable axis. A straight
  // blend put back to unit length is nearly the same as the arc at such angles.
  if (d > 0.9995f) return Normalize(LerpUnclamped(na, nb, t)) * length;
  Vector3 axis;
  // The cross product also shrinks towards zero for opposite vectors, so the axis has to come from
  // somewhere else.
  if (d < -0.9995f) {
    // Opposite directions: any perpendicular plane will do; pick a stable one.
    axis = Cross(na, std::fabs(na.x) < 0.9f ? right : up);
  } else {
    axis = Cross(na, nb);
  }
  // The cross product's length is the sine of the angle, not 1, and the rotation below needs a
  // unit axis.
  axis.Normalize();
  // The share of the full angle to turn. From right to up with t = 0.5 the axis is +z and theta is
  // 45 degrees, giving a direction of about (0.707, 0.707, 0).
  float theta = std::acos(d) * t;
  // Rodrigues rotation of na about axis (perpendicular to na).
  Vector3 dir = na * std::cos(theta) + Cross(axis, na) * std::sin(theta);
  // dir has unit length apart from rounding, so the blended length can be applied directly.
  return dir * length;
}

inline Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target,
                                      float maxRadiansDelta, float maxMagnitudeDelta) {
  float mc = current.magnitude(), mt = target.magnitude();
  // Without a direction on one side there is no angle to limit, so only maxMagnitudeDelta bounds
  // the step.
  if (mc < kEpsilon || mt < kEpsilon) return MoveTowards(current, target, maxMagnitudeDelta);
  float angle = std::acos(Mathf::Clamp(Dot(current / mc, target / mt), -1.0f, 1.0f));
  // The length change is independent of the turn, so one can finish while the other is still under
  // way.
  float length = Mathf::MoveTowards(mc, mt, maxMagnitudeDelta);
  // Already aligned: return the target direction and avoid dividing by a zero angle below.
  if (angle <= 0.0f) return target / mt * length;
  // Turns the angle limit into a fraction of the arc. With 90 degrees to go and a limit of 30, t
  // is 1/3; the cap at 1 stops the turn at the target. A negative limit gives a negative t, which
  // turns away from it.
  float t = Mathf::Min(1.0f, maxRadiansDelta / angle);
  // Both inputs have unit length, so the slerp only handles direction. Normalising removes
  // rounding drift before the length is applied.
  return Normalize(SlerpUnclamped(current / mc, target / mt, t)) * length;
}

// Changes both arguments in place. normal keeps its direction, and tangent is the one that gets
// bent to fit.
inline void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
  normal.Normalize();
  // Guarantees a unit normal for the projection even when the caller passes a zero vector.
  if (normal == zero) normal = right;
  // Has to follow the normal's clean-up, because it removes the part of tangent along the final
  // normal.
  tangent = ProjectOnPlane(tangent, normal);
  tangent.Normalize();
  // Reached when tangent was zero or parallel to normal. The helper axis is right unless normal
  // already lies close to the x axis, so the cross product cannot vanish. For normal = up the new
  // tangent is Cross(up, right) = (0, 0, -1).
  if (tangent == zero) {
    tangent = Normalize(Cross(normal, std::fabs(normal.x) < 0.9f ? right : up));
  }
}

// Integer pair with exact arithmetic and comparison, suited to grid or pixel positions. Indexing
// outside 0 and 1 throws, as in the float types.
struct Vector2Int {
  int x = 0;
  int y = 0;

  constexpr Vector2Int() = default;
  constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}

  static const Vector2Int zero, one, up, down, left, right;

  int& operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    throw std::out_of_range("Invalid Vector2Int index");
  }
  int operator[](int i) const { return const_cast<Vector2Int&>(*this)[i]; }

  void Set(int nx, int ny) { x = nx; y = ny; }
  // The sum must fit in an int. With equal components the largest that fits is 32767, since 2 *
  // 32767 * 32767 = 2147352578.
  int sqrMagnitude() const { return x * x + y * y; }
  // The conversion to float comes after the integer sum, so the range limit of sqrMagnitude
  // applies here too.
  float magnitude() const { return std::sqrt(static_cast<float>(x * x + y * y)); }
  // Changes this vector in place, limiting each axis separately.
  void Clamp(const Vector2Int& min, const Vector2Int& max) {
    x = Mathf::Clamp(x, min.x, max.x);
    y = Mathf::Clamp(y, min.y, max.y);
  }
  std::string ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

  static float Distance(const Vector2Int& a, const Vector2Int& b) { return (a - b).magnitude(); }
  static Vector2Int Min(const Vector2Int& a, const Vector2Int& b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
  }
  static Vector2Int Max(const Vector2Int& a, const Vector2Int& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
  }
  // Per-component product, the same result as the vector operator* below.
  static Vector2Int Scale(const Vector2Int& a, const Vector2Int& b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2Int FloorToInt(const Vector2& v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
  static Vector2Int CeilToInt(const Vector2& v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
  static Vector2Int RoundToInt(const Vector2& v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }

  // Implicit, so integer vectors can be passed to functions taking Vector2. A float holds integers
  // exactly up to 16777216; larger ones may be rounded.
  constexpr operator Vector2() const {  // NOLINT(google-explicit-constructor)
    return {static_cast<float>(x), static_cast<float>(y)};
  }

  friend constexpr Vector2Int operator+(const Vector2Int& a, const Vector2Int& b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2Int operator-(const Vector2Int& a, const Vector2Int& b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2Int operator*(const Vector2Int& a, const Vector2Int& b) { return {a.x * b.x, a.y * b.y}; }
  friend constexpr Vector2Int operator-(const Vector2Int& a) { return {-a.x, -a.y}; }
  friend constexpr Vector2Int operator*(const Vector2Int& a, int d) { return {a.x * d, a.y * d}; }
  friend constexpr Vector2Int operator*(int d, const Vector2Int& a) { return {a.x * d, a.y * d}; }
  // Integer division truncates towards zero.
  friend constexpr Vector2Int operator/(const Vector2Int& a, int d) { return {a.x / d, a.y / d}; }
  Vector2Int& operator+=(const Vector2Int& o) { x += o.x; y += o.y; return *this; }
  Vector2Int& operator-=(const Vector2Int& o) { x -= o.x; y -= o.y; return *this; }
  // No tolerance here, so unlike the float version this comparison is transitive.
  friend constexpr bool operator==(const Vector2Int& a, const Vector2Int& b) { return a.x == b.x && a.y == b.y; }
  friend constexpr bool operator!=(const Vector2Int& a, const Vector2Int& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Vector2Int& v) { return os << v.ToString(); }
};

// Three-axis counterpart of Vector2Int with the same rules: exact comparison, checked indexing and
// an implicit conversion to the float type.
struct Vector3Int {
  int x = 0;
  int y = 0;
  int z = 0;

  constexpr Vector3Int() = default;
  // The default z lets a position in the z = 0 plane be written with two values.
  constexpr Vector3Int(int x_, int y_, int z_ = 0) : x(x_), y(y_), z(z_) {}

  static const Vector3Int zero, one, up, down, left, right, forward, back;

  int& operator[](int i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      default: throw std::out_of_range("Invalid Vector3Int index");
    }
  }
  int operator[](int i) const { return const_cast<Vector3Int&>(*this)[i]; }

  void Set(int nx, int ny, int nz) { x = nx; y = ny; z = nz; }
  // With three equal components the largest that fits is 26754; the sum is then 2147329548.
  int sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(static_cast<float>(x * x + y * y + z * z)); }
  // Limits each axis on its own, so the result lies in the box spanned by the two corners.
  void Clamp(const Vector3Int& min, const Vector3Int& max) {
    x = Mathf::Clamp(x, min.x, max.x);
    y = Mathf::Clamp(y, min.y, max.y);
    z = Mathf::Clamp(z, min.z, max.z);
  }
  std::string ToString() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
  }

  static float Distance(const Vector3Int& a, const Vector3Int& b) { return (a - b).magnitude(); }
  static Vector3Int Min(const Vector3Int& a, const Vector3Int& b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static Vector3Int Max(const Vector3Int& a, const Vector3Int& b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  static Vector3Int Scale(const Vector3Int& a, const Vector3Int& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  static Vector3Int FloorToInt(const Vector3& v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
  }
  static Vector3Int CeilToInt(const Vector3& v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
  }
  static Vector3Int RoundToInt(const Vector3& v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
  }

  // The same rounding of large values applies as for Vector2Int.
  constexpr operator Vector3() const {  // NOLINT(google-explicit-constructor)
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }

  friend constexpr Vector3Int operator+(const Vector3Int& a, const Vector3Int& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3Int operator-(const Vector3Int& a, const Vector3Int& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3Int operator*(const Vector3Int& a, const Vector3Int& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  friend constexpr Vector3Int operator-(const Vector3Int& a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vector3Int operator*(const Vector3Int& a, int d) { return {a.x * d, a.y * d, a.z * d}; }
  friend constexpr Vector3Int operator*(int d, const Vector3Int& a) { return {a.x * d, a.y * d, a.z * d}; }
  // Truncates towards zero: (-3, 3, 5) / 2 gives (-1, 1, 2). d must not be 0, as integer division
  // by zero is undefined.
  friend constexpr Vector3Int operator/(const Vector3Int& a, int d) { return {a.x / d, a.y / d, a.z / d}; }
  Vector3Int& operator+=(const Vector3Int& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3Int& operator-=(const Vector3Int& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  friend constexpr bool operator==(const Vector3Int& a, const Vector3Int& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend constexpr bool operator!=(const Vector3Int& a, const Vector3Int& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Vector3Int& v) { return os << v.ToString(); }
};

// Defined after the classes for the same reason as the float constants: the type has to be
// complete.
inline constexpr Vector2Int Vector2Int::zero{0, 0};
inline constexpr Vector2Int Vector2Int::one{1, 1};
inline constexpr Vector2Int Vector2Int::up{0, 1};
inline constexpr Vector2Int Vector2Int::down{0, -1};
inline constexpr Vector2Int Vector2Int::left{-1, 0};
inline constexpr Vector2Int Vector2Int::right{1, 0};

inline constexpr Vector3Int Vector3Int::zero{0, 0, 0};
inline constexpr Vector3Int Vector3Int::one{1, 1, 1};
inline constexpr Vector3Int Vector3Int::up{0, 1, 0};
inline constexpr Vector3Int Vector3Int::down{0, -1, 0};
inline constexpr Vector3Int Vector3Int::left{-1, 0, 0};
inline constexpr Vector3Int Vector3Int::right{1, 0, 0};
// Matches Vector3::forward, so converting an integer direction to float keeps its meaning.
inline constexpr Vector3Int Vector3Int::forward{0, 0, 1};
inline constexpr Vector3Int Vector3Int::back{0, 0, -1};

}  // namespace ostrel
