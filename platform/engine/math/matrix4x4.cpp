/*
 * Builds, combines and applies 4x4 float matrices for column vectors, with translation in the last
 * column. Element access goes through one table of member pointers in column-major order, and the
 * public index operators check their range before using it. Factories such as TRS and the
 * projections write fields directly; the decomposition methods read scale and rotation back from
 * the first three columns. Points, directions and full four-component vectors each have their own
 * multiply, differing in how they treat translation and w. Inversion and the determinant work in
 * double and narrow only the final result.
 */
#include "platform/engine/math/matrix4x4.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace ostrel {

namespace {

// Column-major order of the fields, so indexing needs no pointer tricks.
constexpr float Matrix4x4::*kElements[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
    &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
    &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};

// Throws instead of clamping, so a wrong index cannot silently touch another element.
void CheckIndex(int index, int limit, const char* what) {
  if (index < 0 || index >= limit) throw std::out_of_range(what);
}

}  // namespace

float& Matrix4x4::operator()(int row, int col) {
  CheckIndex(row, 4, "Invalid matrix row");
  CheckIndex(col, 4, "Invalid matrix column");
  // Each column takes four slots: row 1, column 2 is slot 9, which is m12.
  return this->*kElements[row + col * 4];
}

float Matrix4x4::operator()(int row, int col) const {
  // Casting const away lets both overloads share the checked lookup; the element is only read and
  // returned by value.
  return const_cast<Matrix4x4&>(*this)(row, col);
}

float& Matrix4x4::operator[](int index) {
  CheckIndex(index, 16, "Invalid matrix index");
  return this->*kElements[index];
}

float Matrix4x4::operator[](int index) const { return const_cast<Matrix4x4&>(*this)[index]; }

// The index is checked by operator(), so a bad one throws here too.
Vector4 Matrix4x4::GetColumn(int index) const {
  const Matrix4x4& m = *this;
  return {m(0, index), m(1, index), m(2, index), m(3, index)};
}

Vector4 Matrix4x4::GetRow(int index) const {
  const Matrix4x4& m = *this;
  return {m(index, 0), m(index, 1), m(index, 2), m(index, 3)};
}

// A bad index throws at the first element access, before anything has been written, so the matrix
// is never left half changed.
void Matrix4x4::SetColumn(int index, const Vector4& c) {
  Matrix4x4& m = *this;
  m(0, index) = c.x;
  m(1, index) = c.y;
  m(2, index) = c.z;
  m(3, index) = c.w;
}

void Matrix4x4::SetRow(int index, const Vector4& r) {
  Matrix4x4& m = *this;
  m(index, 0) = r.x;
  m(index, 1) = r.y;
  m(index, 2) = r.z;
  m(index, 3) = r.w;
}

Matrix4x4 Matrix4x4::transpose() const {
  // Filled separately, since swapping in place would overwrite elements still to be read.
  Matrix4x4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t(r, c) = (*this)(c, r);
  return t;
}

// Builds the adjugate, the transposed matrix of signed 3x3 minors, and divides it by the
// determinant. A singular matrix gives the zero matrix, not an exception, so callers that may meet
// one have to test for it.
Matrix4x4 Matrix4x4::inverse() const {
  // Cofactor expansion in double; accurate enough for TRS and projections.
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = this->*kElements[i];
  // a is column-major: a[row + col*4]; the classic formula works on either
  // layout as long as input and output use the same one.
  double inv[16];
  // These sixteen sums are not yet divided. Their signs alternate like a chessboard, so changing a
  // single term breaks the inverse without any visible failure.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
           a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
           a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
           a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
           a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
            a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
           a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
           a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
            a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
            a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
           a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
           a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
            a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
            a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Row 0 of the adjugate times column 0 of the source equals the determinant, so the minors just
  // computed are reused.
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Only an exact zero or a non-finite value is rejected; a nearly singular matrix is still
  // divided and can give very large elements.
  if (det == 0.0 || !std::isfinite(det)) return zero;
  Matrix4x4 r;
  // Divides while still in double, so each element is rounded once.
  for (int i = 0; i < 16; ++i) r.*kElements[i] = static_cast<float>(inv[i] / det);
  return r;
}

float Matrix4x4::determinant() const {
  const Matrix4x4& m = *this;
  // Widening each element first makes the products below run in double.
  auto d = [&](int r, int c) { return static_cast<double>(m(r, c)); };
  // Laplace expansion along the first row with 2x2 sub-determinants.
  const double s0 = d(2, 0) * d(3, 1) - d(3, 0) * d(2, 1);
  const double s1 = d(2, 0) * d(3, 2) - d(3, 0) * d(2, 2);
  const double s2 = d(2, 0) * d(3, 3) - d(3, 0) * d(2, 3);
  const double s3 = d(2, 1) * d(3, 2) - d(3, 1) * d(2, 2);
  const double s4 = d(2, 1) * d(3, 3) - d(3, 1) * d(2, 3);
  const double s5 = d(2, 2) * d(3, 3) - d(3, 2) * d(2, 3);
  // c0 to c3 are the 3x3 minors left when row 0 and the column of that number are removed; the
  // last line adds them with alternating signs.
  const double c0 = d(1, 1) * s5 - d(1, 2) * s4 + d(1, 3) * s3;
  const double c1 = d(1, 0) * s5 - d(1, 2) * s2 + d(1, 3) * s1;
  const double c2 = d(1, 0) * s4 - d(1, 1) * s2 + d(1, 3) * s0;
  const double c3 = d(1, 0) * s3 - d(1, 1) * s1 + d(1, 2) * s0;
  return static_cast<float>(d(0, 0) * c0 - d(0, 1) * c1 + d(0, 2) * c2 - d(0, 3) * c3);
}

bool Matrix4x4::isIdentity() const {
  for (int i = 0; i < 16; ++i) {
    // Exact comparison without tolerance: a matrix that went through rounding may fail, and any
    // NaN element does.
    if (this->*kElements[i] != identity.*kElements[i]) return false;
  }
  return true;
}

// Takes the length of each basis column as the scale on that axis. Lengths lose their sign, so a
// mirrored matrix is detected by its determinant.
Vector3 Matrix4x4::lossyScale() const {
  Vector3 s(Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
            Vector3(m02, m12, m22).magnitude());
  const float det3 = m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) +
                     m02 * (m10 * m21 - m11 * m20);
  // Which axis was flipped cannot be recovered, so x takes the sign by convention: a scale of (1,
  // -2, 3) comes back as (-1, 2, 3).
  if (det3 < 0.0f) s.x = -s.x;
  return s;
}

Quaternion Matrix4x4::rotation() const {
  const Vector3 s = lossyScale();
  // A collapsed axis has no direction and would cause a division by zero below.
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return Quaternion::identity;
  // Only the y and z columns are used. Their lengths stay positive, so the sign that lossyScale
  // may put on x does not affect the rotation.
  const Vector3 up = Vector3(m01, m11, m21) / s.y;
  const Vector3 forward = Vector3(m02, m12, m22) / s.z;
  return Quaternion::LookRotation(forward, up);
}

// Accepts a matrix only if it has an affine bottom row, three axes of usable length, and axes at
// right angles to each other. Mirrored matrices pass, as the sign of the determinant is not
// examined.
bool Matrix4x4::ValidTRS() const {
  if (m30 != 0.0f || m31 != 0.0f || m32 != 0.0f || m33 != 1.0f) return false;
  const Vector3 c0(m00, m10, m20), c1(m01, m11, m21), c2(m02, m12, m22);
  const float l0 = c0.magnitude(), l1 = c1.magnitude(), l2 = c2.magnitude();
  // Also protects the divisions by the lengths below.
  if (l0 < 1e-8f || l1 < 1e-8f || l2 < 1e-8f) return false;
  const float tol = 1e-4f;
  // Each quotient is the cosine of the angle between two axes, so the limit allows about 0.006
  // degrees away from a right angle and rejects shear.
  return std::fabs(Vector3::Dot(c0, c1)) / (l0 * l1) < tol &&
         std::fabs(Vector3::Dot(c0, c2)) / (l0 * l2) < tol &&
         std::fabs(Vector3::Dot(c1, c2)) / (l1 * l2) < tol;
}

// Treats p as having w = 1 and divides by the resulting w, which projections need.
Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  Vector3 r(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23);
  const float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
  // With w = 0 the point has no finite image, and the undivided coordinates are returned.
  if (w != 0.0f) {
    const float inv = 1.0f / w;
    r.x *= inv;
    r.y *= inv;
    r.z *= inv;
  }
  return r;
}

// Ignores the bottom row and skips the divide. It matches MultiplyPoint for affine matrices such
// as those from TRS, but not for a perspective projection.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
          m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

// Leaves out the translation column, since a direction has no position. Scale still applies, so
// the length can change.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
          m20 * v.x + m21 * v.y + m22 * v.z};
}

std::string Matrix4x4::ToString() const {
  std::string out;
  char buf[128];
  for (int r = 0; r < 4; ++r) {
    // Goes through GetRow so the text reads in the usual mathematical layout, although the
    // elements are indexed by column.
    const Vector4 row = GetRow(r);
    std::snprintf(buf, sizeof buf, "%.5f\t%.5f\t%.5f\t%.5f\n", row.x, row.y, row.z, row.w);
    out += buf;
  }
  return out;
}

// Expects a unit quaternion; it is not normalised here, and another length would distort the axes.
// A quarter turn about z has z = w = 0.7071, so zz and wz are both 1: m00 becomes 0 and m10
// becomes 1, turning the x axis onto y.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
  const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
  const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
  const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
  const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
  Matrix4x4 m;
  m.m00 = 1.0f - (yy + zz);
  m.m10 = xy + wz;
  m.m20 = xz - wy;
  m.m01 = xy - wz;
  m.m11 = 1.0f - (xx + zz);
  m.m21 = yz + wx;
  m.m02 = xz + wy;
  m.m12 = yz - wx;
  m.m22 = 1.0f - (xx + yy);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
  // Starts from identity so the axes stay in place and only the last column changes.
  Matrix4x4 m = identity;
  m.m03 = v.x;
  m.m13 = v.y;
  m.m23 = v.z;
  return m;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
  Matrix4x4 m;
  m.m00 = v.x;
  m.m11 = v.y;
  m.m22 = v.z;
  m.m33 = 1.0f;
  return m;
}

// Equals Translate * Rotate * Scale without the two full multiplications: points are scaled first,
// then rotated, then moved. Scaling whole columns keeps the scale along the local axes; scaling
// rows would apply it after the rotation.
Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& q, const Vector3& s) {
  Matrix4x4 m = Rotate(q);
  m.m00 *= s.x;
  m.m10 *= s.x;
  m.m20 *= s.x;
  m.m01 *= s.y;
  m.m11 *= s.y;
  m.m21 *= s.y;
  m.m02 *= s.z;
  m.m12 *= s.z;
  m.m22 *= s.z;
  m.m03 = pos.x;
  m.m13 = pos.y;
  m.m23 = pos.z;
  return m;
}

// The field of view is vertical and in degrees, and the camera looks along -z. Depth maps to -1 at
// the near plane and 1 at the far one: with near 1 and far 3, m22 is -2 and m23 is -3, so z = -3
// gives 3, divided by w = 3. Aspect must not be zero, and near and far must differ.
Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
  const double f = 1.0 / std::tan(fov * (3.14159265358979323846 / 180.0) * 0.5);
  const double depth = static_cast<double>(zNear) - zFar;
  Matrix4x4 m;
  m.m00 = static_cast<float>(f / aspect);
  m.m11 = static_cast<float>(f);
  m.m22 = static_cast<float>((static_cast<double>(zFar) + zNear) / depth);
  m.m23 = static_cast<float>(2.0 * zFar * zNear / depth);
  // Makes w equal to -z, so the later divide shrinks distant points.
  m.m32 = -1.0f;
  return m;
}

// Maps the box linearly to -1..1 on each axis: with left 0 and right 10, m00 is 0.2 and m03 is -1,
// so x = 10 gives 1. Opposite bounds must differ, because their difference is a divisor.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
  Matrix4x4 m;
  m.m00 = 2.0f / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m22 = -2.0f / (zFar - zNear);
  m.m03 = -(right + left) / (right - left);
  m.m13 = -(top + bottom) / (top - bottom);
  m.m23 = -(zFar + zNear) / (zFar - zNear);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear,
                             float zFar) {
  Matrix4x4 m;
  m.m00 = 2.0f * zNear / (right - left);
  // Multiplies z, not 1, so the off-centre shift survives the divide by w. It is 0 when left and
  // right are symmetric.
  m.m02 = (right + left) / (right - left);
  m.m11 = 2.0f * zNear / (top - bottom);
  m.m12 = (top + bottom) / (top - bottom);
  m.m22 = -(zFar + zNear) / (zFar - zNear);
  m.m23 = -2.0f * zFar * zNear / (zFar - zNear);
  m.m32 = -1.0f;
  return m;
}

// Gives the pose of an object standing at from and facing to, mapping local to world space. A view
// matrix needs the inverse mapping.
Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

// In a * b applied to a vector, b acts first. The sum goes into a separate result, so the operands
// may be the same matrix.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
      r(row, col) = sum;
    }
  }
  return r;
}

// Keeps w as computed; a caller projecting points has to divide by it.
Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
          m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
          m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int c = 0; c < 4; ++c) {
    // The comparison is as strict as the inequality of Vector4, whereas isIdentity compares raw
    // floats.
    if (a.GetColumn(c) != b.GetColumn(c)) return false;
  }
  return true;
}

}  // namespace ostrel
