/*
 * Checks rotations mainly by what they do to vectors and by the angle left between two results,
 * rather than by comparing components, since q and -q mean the same turn. TrueAngle supplies that
 * residual angle with finer resolution than the class's own Angle and equality. The Euler tests
 * come first and fix the axis order and signs; later tests then use Euler to state their expected
 * rotations. Separate cases feed in degenerate directions, gimbal lock and negated quaternions.
 */
#include "platform/engine/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, tol) << actual << " vs " << expected;
}

// Angle between two rotations without the 0.999999 dot cut-off of Angle(),
// from the relative rotation's vector part (acos of a dot near 1 is too
// coarse in float).
double TrueAngle(const Quaternion& a, const Quaternion& b) {
  const double ax = -a.x, ay = -a.y, az = -a.z, aw = a.w;  // conjugate of a
  // These four lines form conjugate(a) * b, the turn that leads from a to b, in double.
  const double rx = aw * b.x + ax * b.w + ay * b.z - az * b.y;
  const double ry = aw * b.y + ay * b.w + az * b.x - ax * b.z;
  const double rz = aw * b.z + az * b.w + ax * b.y - ay * b.x;
  const double rw = aw * b.w - ax * b.x - ay * b.y - az * b.z;
  // atan2 stays accurate for tiny angles, where the vector part is small and rw is near 1. The
  // absolute value of rw makes q and -q agree, so the result lies between 0 and 180 degrees.
  return 2.0 * std::atan2(std::sqrt(rx * rx + ry * ry + rz * rz), std::fabs(rw)) * 180.0 /
         3.14159265358979;
}

struct RotateCase {
  Vector3 euler;
  Vector3 input;
  Vector3 expected;
};

TEST(QuaternionTest, EulerRotatesVectorsInEngineAxisOrder) {
  const RotateCase cases[] = {
      {{0, 90, 0}, Vector3::forward, Vector3::right},
      {{0, -90, 0}, Vector3::forward, Vector3::left},
      {{0, 180, 0}, Vector3::forward, Vector3::back},
      {{90, 0, 0}, Vector3::forward, Vector3::down},
      {{-90, 0, 0}, Vector3::forward, Vector3::up},
      {{0, 0, 90}, Vector3::right, Vector3::up},
      {{0, 0, 90}, Vector3::up, Vector3::left},
      // Order z, then x, then y: each case differs under any other order.
      {{90, 90, 0}, Vector3::right, Vector3::back},
      {{0, 90, 90}, Vector3::right, Vector3::up},
      {{90, 0, 90}, Vector3::right, Vector3::forward},
      {{90, 90, 90}, Vector3::up, Vector3::forward},
      {{0, 45, 0}, Vector3::forward, {0.70710678f, 0, 0.70710678f}},
      {{30, 0, 0}, Vector3::forward, {0, -0.5f, 0.8660254f}},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.euler.ToString());
    ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
  }
}

TEST(QuaternionTest, EulerIsYawPitchRollComposition) {
  const Vector3 angles[] = {{10, 20, 30}, {-45, 170, 5}, {89, -30, 200}, {0, 0, 0}};
  for (const Vector3& e : angles) {
    // The rightmost factor turns first, so this is z, then x, then y, built from single-axis turns
    // as a check independent of the formula in Euler.
    Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up) *
                          Quaternion::AngleAxis(e.x, Vector3::right) *
                          Quaternion::AngleAxis(e.z, Vector3::forward);
    EXPECT_LT(TrueAngle(Quaternion::Euler(e), composed), 1e-3) << e;
  }
}

struct EulerCase {
  Vector3 input;
  Vector3 expected;  // what eulerAngles reports
};

TEST(QuaternionTest, EulerAnglesRoundTrip) {
  const EulerCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, 200, -30}, {350, 200, 330}},
      {{45, 0, 0}, {45, 0, 0}},
      {{0, 0, 359}, {0, 0, 359}},
      {{720, -720, 30}, {0, 0, 30}},
      // x past 90 is folded: the same rotation with y and z turned half-way.
      {{100, 0, 0}, {80, 180, 180}},
      {{89.9f, 30, 10}, {89.9f, 30, 10}},
      {{-89.9f, 30, 10}, {270.1f, 30, 10}},
      // Gimbal lock: the turn about the vertical goes to y, z is 0.
      {{90, 30, 0}, {90, 30, 0}},
      {{90, 30, 10}, {90, 20, 0}},
      {{-90, 30, 10}, {270, 40, 0}},
  };
  for (const EulerCase& c : cases) {
    SCOPED_TRACE(c.input.ToString());
    const Quaternion q = Quaternion::Euler(c.input);
    const Vector3 e = q.eulerAngles();
    // The tolerance is in degrees and looser than the default, because converting a float
    // quaternion back to angles magnifies its rounding, especially near x = 90.
    ExpectNear(e, c.expected, 2e-3f);
    // Compares rotations instead of triples, so folded and gimbal-lock answers must still rebuild
    // the original turn.
    EXPECT_LT(TrueAngle(Quaternion::Euler(e), q), 1e-2);
  }
}

TEST(QuaternionTest, EulerAnglesRebuildTheRotationOnAGrid) {
  // The x values straddle both poles. At 89.99 cos x is about 1.7e-4, above the 1e-5 limit in
  // eulerAngles, so the regular branch runs; exactly 90 takes the gimbal-lock branch.
  const float xs[] = {-179, -90.01f, -90, -89.99f, -45, 0, 30, 89.99f, 90, 90.01f, 135, 270};
  const float ys[] = {-170, -90, 0, 45, 180, 300};
  const float zs[] = {-60, 0, 15, 179, 360};
  for (float x : xs) {
    for (float y : ys) {
      for (float z : zs) {
        const Quaternion q = Quaternion::Euler(x, y, z);
        const Vector3 e = q.eulerAngles();
        for (float a : {e.x, e.y, e.z}) {
          // ASSERT leaves the test at the first failure, so a fault does not repeat across the 360
          // combinations. The upper bound is strict: a result of exactly 360 must have wrapped to
          // 0.
          ASSERT_GE(a, 0.0f);
          ASSERT_LT(a, 360.0f);
        }
        ASSERT_LT(TrueAngle(Quaternion::Euler(e), q), 0.02) << x << ' ' << y << ' ' << z;
      }
    }
  }
}

TEST(QuaternionTest, LookRotation) {
  const Quaternion r = Quaternion::LookRotation(Vector3::right);
  ExpectNear(r * Vector3::forward, Vector3::right);
  ExpectNear(r * Vector3::up, Vector3::up);
  ExpectNear(r.eulerAngles(), Vector3(0, 90, 0), 1e-3f);
  // Looking along (1, 1, 0): pitched up 45 degrees and yawed 90.
  ExpectNear(Quaternion::LookRotation(Vector3(1, 1, 0)).eulerAngles(), Vector3(315, 90, 0), 1e-3f);
  // The up hint tilts the roll.
  const Quaternion rolled = Quaternion::LookRotation(Vector3::forward, Vector3(1, 1, 0));
  // The hint (1, 1, 0) is already perpendicular to forward, so it becomes the up axis unchanged
  // except for its length.
  ExpectNear(rolled * Vector3::up, Vector3(0.70710678f, 0.70710678f, 0));
  ExpectNear(rolled * Vector3::forward, Vector3::forward);
  // Degenerate input: zero forward is identity; up parallel still faces forward.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
  // Only the facing direction is checked here, since with up parallel to forward the roll is
  // arbitrary.
  ExpectNear(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);
  ExpectNear(Quaternion::LookRotation(Vector3(0, -5, 0)) * Vector3::forward, Vector3::down);
  Quaternion set;
  set.SetLookRotation(Vector3::back);
  ExpectNear(set * Vector3::forward, Vector3::back);
}

TEST(QuaternionTest, SlerpAndLerp) {
  const Quaternion a = Quaternion::identity;
  const Quaternion b = Quaternion::Euler(0, 90, 0);
  EXPECT_LT(TrueAngle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)), 1e-3);
  EXPECT_LT(TrueAngle(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)), 1e-3);
  // nlerp is not constant speed: at a quarter it has turned 21.598 degrees.
  EXPECT_NEAR(TrueAngle(Quaternion::Lerp(a, b, 0.25f), a), 21.598, 1e-2);
  // At the midpoint both ends have equal weight, so the blend bisects the arc and nlerp agrees
  // with slerp.
  EXPECT_LT(TrueAngle(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)), 1e-3);
  // Clamped versus unclamped t.
  EXPECT_LT(TrueAngle(Quaternion::Slerp(a, b, 3.0f), b), 1e-3);
  // At t = 2 the weights are -1 and 1.4142, giving y = 1 and w = 0, a half turn.
  EXPECT_LT(TrueAngle(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)), 1e-3);
  EXPECT_LT(TrueAngle(Quaternion::Lerp(a, b, -1.0f), a), 1e-3);
  // Both take the short way round, even across 0/360 or with a negated end.
  const Quaternion m = Quaternion::Slerp(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 0.5f);
  // The 350 degree end has a negative w and slerp keeps the sign of its first argument, so m is
  // close to (0, 0, 0, -1). Equality with identity would reject that; TrueAngle sees no turn.
  EXPECT_LT(TrueAngle(m, a), 1e-3);
  // The same rotation as b, but its dot product with a is -0.7071, which forces the sign flip in
  // both interpolations.
  const Quaternion nb(-b.x, -b.y, -b.z, -b.w);
  EXPECT_LT(TrueAngle(Quaternion::Lerp(a, nb, 0.5f), Quaternion::Euler(0, 45, 0)), 1e-3);
  EXPECT_LT(TrueAngle(Quaternion::Slerp(a, nb, 0.5f), Quaternion::Euler(0, 45, 0)), 1e-3);
  // Results stay unit length.
  const Quaternion s = Quaternion::Slerp(Quaternion::Euler(10, 20, 30), Quaternion::Euler(-40, 100, 7), 0.3f);
  EXPECT_NEAR(Quaternion::Dot(s, s), 1.0f, 1e-5f);
}

TEST(QuaternionTest, InverseAngleAndAxis) {
  const Vector3 angles[] = {{10, 20, 30}, {90, 0, 0}, {-33, 181, 77}, {0, 0, 0}};
  for (const Vector3& e : angles) {
    const Quaternion q = Quaternion::Euler(e);
    // Equality needs a dot product near +1, so the product must return to identity itself and not
    // to its negation.
    EXPECT_EQ(Quaternion::Inverse(q) * q, Quaternion::identity) << e;
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity) << e;
    ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), Vector3(1, 2, 3), 1e-4f);
  }
  // The quaternions are 30 degrees apart, half the 60 degree turn, so this catches a missing
  // factor of 2.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 30, 0), Quaternion::Euler(0, 90, 0)), 60.0f, 1e-3f);
  EXPECT_EQ(Quaternion::Angle(Quaternion::identity, Quaternion::identity), 0.0f);

  float angle = 0;
  Vector3 axis;
  Quaternion::AngleAxis(60, Vector3(0, 2, 0)).ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 60.0f, 1e-3f);
  // The axis went in with length 2 and must come back as a unit vector.
  ExpectNear(axis, Vector3::up);
  // axis still holds up from the previous call, so reading right afterwards proves that it is
  // overwritten even when there is no turn.
  Quaternion::identity.ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 0.0f, 1e-3f);
  ExpectNear(axis, Vector3::right);
  EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero), Quaternion::identity);
}

TEST(QuaternionTest, FromToAndRotateTowards) {
  ExpectNear(Quaternion::FromToRotation(Vector3::forward, Vector3::right) * Vector3::forward, Vector3::right);
  // Neither input is unit length, so the result depends on both being normalised before their dot
  // product is taken.
  ExpectNear(Quaternion::FromToRotation(Vector3(0, 0, 2), Vector3(0, 3, 3)) * Vector3::forward,
             Vector3(0, 0.70710678f, 0.70710678f));
  // Opposite vectors still give a half turn.
  ExpectNear(Quaternion::FromToRotation(Vector3::forward, Vector3::back) * Vector3::forward, Vector3::back);
  // Starting along x makes the first choice of perpendicular axis vanish, so this reaches the
  // fallback axis that the forward-to-back case does not need.
  ExpectNear(Quaternion::FromToRotation(Vector3::right, Vector3::left) * Vector3::right, Vector3::left);

  const Quaternion target = Quaternion::Euler(0, 90, 0);
  // The ends are 90 degrees apart, so a limit of 30 gives t = 1/3.
  EXPECT_LT(TrueAngle(Quaternion::RotateTowards(Quaternion::identity, target, 30), Quaternion::Euler(0, 30, 0)), 1e-3);
  // A limit beyond the remaining 90 degrees must stop at the target rather than overshoot.
  EXPECT_EQ(Quaternion::RotateTowards(Quaternion::identity, target, 200), target);
}

TEST(QuaternionTest, EqualityAndNormalize) {
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  // The nudge changes the dot product by only about 0.000013, and upwards, so it stays over the
  // threshold.
  EXPECT_EQ(q, Quaternion(q.x + 1e-4f, q.y, q.z, q.w));
  // One degree about z gives a dot product of cos(0.5 degrees) = 0.99996, below the 0.999999
  // needed for equality.
  EXPECT_NE(q, Quaternion::Euler(10, 20, 31));
  // The length is sqrt(8) = 2.8284, so each nonzero component becomes 2 / 2.8284 = 0.7071.
  const Quaternion big(0, 2, 0, 2);
  const Quaternion n = big.normalized();
  EXPECT_NEAR(n.y, 0.70710678f, 1e-6f);
  EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity);
  EXPECT_THROW(Quaternion()[4], std::out_of_range);
}

}  // namespace
}  // namespace ostrel
