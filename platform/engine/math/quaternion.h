#pragma once
// Unit quaternions for rotations, in the engine's left-handed convention:
// Euler(x, y, z) turns about z first, then x, then y (all in degrees), and
// two rotations compare equal when their dot product exceeds 0.999999.

#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/engine/math/vector.h"

namespace ostrel {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  static constexpr float kEpsilon = 1e-6f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static const Quaternion identity;

  // Throws std::out_of_range for an index outside 0..3.
  float& operator[](int i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: throw std::out_of_range("Invalid Quaternion index");
    }
  }
  float operator[](int i) const { return const_cast<Quaternion&>(*this)[i]; }

  void Set(float nx, float ny, float nz, float nw) { x = nx; y = ny; z = nz; w = nw; }

  // Euler angles in degrees, each in [0, 360). At gimbal lock (x = +-90)
  // the whole turn about the vertical goes to y and z is 0.
  Vector3 eulerAngles() const;
  void SetEulerAngles(const Vector3& euler) { *this = Euler(euler); }
  Quaternion normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  // Angle in degrees in [0, 360] and a unit axis; (1, 0, 0) for no turn.
  void ToAngleAxis(float& angle, Vector3& axis) const;
  void SetLookRotation(const Vector3& view, const Vector3& up = Vector3::up) {
    *this = LookRotation(view, up);
  }
  void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }
  std::string ToString() const;

  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
  // A zero axis gives identity.
  static Quaternion AngleAxis(float angle, const Vector3& axis);
  // Rotation whose forward is along forward and whose up is as close to up
  // as possible. A zero forward gives identity; an up parallel to forward
  // falls back to the shortest turn from +z.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
  // Shortest rotation that turns from onto to.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // Conjugate over the squared norm; identity for a zero quaternion.
  static Quaternion Inverse(const Quaternion& q);
  // Identity when the magnitude is too small to normalise.
  static Quaternion Normalize(const Quaternion& q);
  static float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations; 0 when they compare equal.
  static float Angle(const Quaternion& a, const Quaternion& b);
  // Normalised lerp along the shorter arc; t clamped to [0, 1].
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Spherical interpolation along the shorter arc; t clamped to [0, 1].
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Turns from towards to by at most maxDegreesDelta (negative moves away).
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to,
                                  float maxDegreesDelta);

  // Rotation rhs followed by lhs.
  friend Quaternion operator*(const Quaternion& lhs, const Quaternion& rhs) {
    return {lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
            lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
            lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
            lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z};
  }
  // Rotates point by rotation (assumed unit length).
  friend Vector3 operator*(const Quaternion& rotation, const Vector3& point);
  Quaternion& operator*=(const Quaternion& rhs) { *this = *this * rhs; return *this; }
  friend bool operator==(const Quaternion& a, const Quaternion& b) { return Dot(a, b) > 1.0f - kEpsilon; }
  friend bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
  }
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace ostrel
