#pragma once
// 4x4 float matrix, column-major (m<row><col>, columns stored one after the
// other), acting on column vectors: p' = M * p. Projection matrices follow
// the OpenGL clip convention (camera looks down -z in view space, depth in
// [-1, 1]), like the engine's own cameras.

#include <ostream>
#include <string>

#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

struct Matrix4x4 {
  // Declaration order is memory order: column 0, then column 1, ...
  float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
  float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
  float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
  float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

  constexpr Matrix4x4() = default;
  constexpr Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
      : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w),
        m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w),
        m02(c2.x), m12(c2.y), m22(c2.z), m32(c2.w),
        m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w) {}

  static const Matrix4x4 zero, identity;

  // Element at (row, col); throws std::out_of_range outside 0..3.
  float& operator()(int row, int col);
  float operator()(int row, int col) const;
  // Flat column-major index row + col * 4; throws outside 0..15.
  float& operator[](int index);
  float operator[](int index) const;

  Vector4 GetColumn(int index) const;
  Vector4 GetRow(int index) const;
  void SetColumn(int index, const Vector4& column);
  void SetRow(int index, const Vector4& row);
  Vector3 GetPosition() const { return {m03, m13, m23}; }

  // Zero matrix when singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  float determinant() const;
  bool isIdentity() const;
  // Rotation part with scale removed (upper 3x3 assumed orthogonal after that).
  Quaternion rotation() const;
  // Lengths of the first three columns; x is negated for a mirroring matrix.
  Vector3 lossyScale() const;
  // True when the matrix is a translation, rotation and positive-or-negative
  // scale with a bottom row of (0, 0, 0, 1).
  bool ValidTRS() const;

  // Full projective transform with the divide by w (w == 0 leaves x, y, z).
  Vector3 MultiplyPoint(const Vector3& point) const;
  // Affine transform (ignores the bottom row).
  Vector3 MultiplyPoint3x4(const Vector3& point) const;
  // Direction: upper 3x3 only.
  Vector3 MultiplyVector(const Vector3& vector) const;

  void SetTRS(const Vector3& pos, const Quaternion& q, const Vector3& s) { *this = TRS(pos, q, s); }
  std::string ToString() const;

  static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s);
  static Matrix4x4 Translate(const Vector3& v);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 Scale(const Vector3& v);
  static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
  static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
  static float Determinant(const Matrix4x4& m) { return m.determinant(); }
  // fov is the vertical field of view in degrees.
  static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear,
                           float zFar);
  // Object-to-world matrix of something placed at from and facing to, with
  // its up as close to up as possible (not a view matrix).
  static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);

  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
  friend Vector4 operator*(const Matrix4x4& m, const Vector4& v);
  // Columns compared with the vector tolerance.
  friend bool operator==(const Matrix4x4& a, const Matrix4x4& b);
  friend bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) { return os << m.ToString(); }
};

inline constexpr Matrix4x4 Matrix4x4::zero{};
inline constexpr Matrix4x4 Matrix4x4::identity{Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0),
                                               Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)};

}  // namespace ostrel
