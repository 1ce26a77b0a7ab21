/*
 * Checks the matrix type against answers reached another way: quaternion and vector arithmetic for
 * transforms, multiplication back to identity for inverses, and hand-worked entries for
 * projections. The transform and inverse tests share one constant table of positions, angles and
 * scales, while the helpers report near-equality failures component by component. Each test builds
 * its own matrices, so the tests do not depend on running order.
 */
#include "platform/engine/math/matrix4x4.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, tol) << actual << " vs " << expected;
}

// Reads both sides through the (row, col) accessor and carries on after a mismatch, so one run
// lists every wrong element with its position.
void ExpectMatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tol) << "at (" << r << ", " << c << ")";
}

struct TrsCase {
  Vector3 pos;
  Vector3 euler;
  Vector3 scale;
};

// Covers identity, an uneven scale, a pitch of exactly 90 degrees, scales below and above 1, and a
// mirroring x scale of -1. No scale component is zero, because InverseRoundTrips needs every row
// to be invertible.
const TrsCase kTrsCases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {10, 20, 30}, {2, 3, 4}},
    {{-5, 0.5f, 100}, {90, 0, 0}, {1, 1, 1}},
    {{0, 0, 0}, {-30, 170, 45}, {0.5f, 0.25f, 8}},
    {{7, -7, 7}, {0, 0, 0}, {-1, 1, 1}},
};

TEST(Matrix4x4Test, TrsActsAsScaleThenRotateThenTranslate) {
  for (const TrsCase& c : kTrsCases) {
    SCOPED_TRACE(c.euler.ToString());
    const Quaternion q = Quaternion::Euler(c.euler);
    const Matrix4x4 m = Matrix4x4::TRS(c.pos, q, c.scale);
    const Vector3 p(0.3f, -2, 5);
    // The expected value scales, rotates, then moves the point without using matrix code.
    // MultiplyVector must give the same result minus c.pos.
    ExpectNear(m.MultiplyPoint3x4(p), c.pos + q * Vector3::Scale(c.scale, p));
    ExpectNear(m.MultiplyPoint(p), c.pos + q * Vector3::Scale(c.scale, p));
    ExpectNear(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p));
    ExpectMatrixNear(Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale), m, 1e-5f);
    // A rotation has determinant 1 and translation does not affect it, so only the scales remain:
    // 2 * 3 * 4 = 24 for the second row, -1 for the mirrored one.
    EXPECT_NEAR(m.determinant(), c.scale.x * c.scale.y * c.scale.z, 1e-3f);
  }
}

TEST(Matrix4x4Test, InverseRoundTrips) {
  for (const TrsCase& c : kTrsCases) {
    SCOPED_TRACE(c.euler.ToString());
    const Matrix4x4 m = Matrix4x4::TRS(c.pos, Quaternion::Euler(c.euler), c.scale);
    const Matrix4x4 inv = m.inverse();
    ExpectMatrixNear(m * inv, Matrix4x4::identity, 1e-4f);
    ExpectMatrixNear(inv * m, Matrix4x4::identity, 1e-4f);
    const Vector3 p(4, 5, -6);
    ExpectNear(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-3f);
  }
  const Matrix4x4 proj = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
  ExpectMatrixNear(proj * proj.inverse(), Matrix4x4::identity, 1e-3f);
  // Singular matrices invert to zero rather than to garbage.
  EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero);
  EXPECT_EQ(Matrix4x4::zero.determinant(), 0.0f);
}

TEST(Matrix4x4Test, PerspectiveMatchesHandComputedValues) {
  // fov 90 -> cot(45) = 1; near 1, far 11.
  const Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 11);
  Matrix4x4 expected;
  expected.m00 = 0.5f;
  expected.m11 = 1.0f;
  // Depth terms for near 1 and far 11: -(11 + 1) / (11 - 1) = -1.2 here, and -2 * 11 * 1 / 10 =
  // -2.2 in m23.
  expected.m22 = -1.2f;
  expected.m23 = -2.2f;
  expected.m32 = -1.0f;
  ExpectMatrixNear(p, expected, 1e-6f);
  // Near and far planes map to -1 and +1; the view looks down -z.
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -1)).z, -1.0f, 1e-6f);
  // Clip z is -1.2 * -11 - 2.2 = 11 and w is 11, so the divide gives 1.
  EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -11)).z, 1.0f, 1e-6f);
  ExpectNear(p.MultiplyPoint(Vector3(2, 1, -1)), Vector3(1, 1, -1), 1e-6f);
  const Matrix4x4 p60 = Matrix4x4::Perspective(60, 1, 0.1f, 100);
  EXPECT_NEAR(p60.m11, 1.7320508f, 1e-5f);
}

TEST(Matrix4x4Test, OrthoMatchesHandComputedValues) {
  const Matrix4x4 o = Matrix4x4::Ortho(0, 4, 0, 2, -1, 1);
  Matrix4x4 expected;
  expected.m00 = 0.5f;
  expected.m03 = -1.0f;
  expected.m11 = 1.0f;
  expected.m13 = -1.0f;
  expected.m22 = -1.0f;
  expected.m23 = 0.0f;
  expected.m33 = 1.0f;
  ExpectMatrixNear(o, expected, 1e-6f);
  // View z = -1 is at distance 1, the far plane, hence depth +1; x gives 0.5 * 4 - 1 = 1.
  ExpectNear(o.MultiplyPoint(Vector3(4, 2, -1)), Vector3(1, 1, 1), 1e-6f);
  const Matrix4x4 o2 = Matrix4x4::Ortho(-2, 2, -1, 1, 0.1f, 100);
  EXPECT_NEAR(o2.m22, -2.0f / 99.9f, 1e-6f);
  EXPECT_NEAR(o2.m23, -100.1f / 99.9f, 1e-6f);
  EXPECT_NEAR(o2.MultiplyPoint(Vector3(0, 0, -0.1f)).z, -1.0f, 1e-5f);
}

TEST(Matrix4x4Test, ElementsRowsAndColumns) {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  // Column-major: index = row + col * 4.
  EXPECT_EQ(m(1, 0), 1.0f);
  EXPECT_EQ(m(0, 1), 4.0f);
  // Row 2, column 3 is element 2 + 3 * 4 = 14.
  EXPECT_EQ(m.m23, 14.0f);
  EXPECT_EQ(m.GetColumn(3), Vector4(12, 13, 14, 15));
  EXPECT_EQ(m.GetRow(3), Vector4(3, 7, 11, 15));
  EXPECT_EQ(m.transpose().GetRow(3), Vector4(12, 13, 14, 15));
  m.SetColumn(0, Vector4(-1, -2, -3, -4));
  EXPECT_EQ(m.m30, -4.0f);
  m.SetRow(0, Vector4(9, 9, 9, 9));
  EXPECT_EQ(m.m03, 9.0f);
  EXPECT_THROW(m(4, 0), std::out_of_range);
  EXPECT_THROW(m[16], std::out_of_range);
  EXPECT_TRUE(Matrix4x4::identity.isIdentity());
  EXPECT_FALSE(m.isIdentity());
}

TEST(Matrix4x4Test, RotationScaleAndLookAt) {
  const Quaternion q = Quaternion::Euler(20, -40, 60);
  const Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), q, Vector3(2, 3, 4));
  ExpectNear(m.lossyScale(), Vector3(2, 3, 4));
  // Quaternion equality uses a signed dot product, so the negated quaternion would fail here
  // although it is the same rotation.
  EXPECT_EQ(m.rotation(), q);
  EXPECT_TRUE(m.ValidTRS());
  // The bottom row of a perspective matrix is (0, 0, -1, 0), which no translation, rotation and
  // scale can produce.
  EXPECT_FALSE(Matrix4x4::Perspective(60, 1, 1, 10).ValidTRS());
  ExpectNear(m.GetPosition(), Vector3(1, 2, 3));

  const Matrix4x4 look = Matrix4x4::LookAt(Vector3(0, 0, -10), Vector3(10, 0, -10), Vector3::up);
  // Local +z must point from the eye towards the target, which is world +x, so one unit forward
  // lands at (0, 0, -10) + (1, 0, 0).
  ExpectNear(look.MultiplyPoint3x4(Vector3::forward), Vector3(1, 0, -10));
  ExpectNear(look.MultiplyVector(Vector3::up), Vector3::up);
}

TEST(Matrix4x4Test, MatrixTimesVector4) {
  const Matrix4x4 t = Matrix4x4::Translate(Vector3(1, 2, 3));
  EXPECT_EQ(t * Vector4(1, 1, 1, 1), Vector4(2, 3, 4, 1));
  // With w = 0 the translation column is multiplied away, so directions stay put.
  EXPECT_EQ(t * Vector4(1, 1, 1, 0), Vector4(1, 1, 1, 0));
}

}  // namespace
}  // namespace ostrel
