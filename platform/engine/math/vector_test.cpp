/*
 * Pins down the numeric conventions of the vector types with hand-worked values: axis orientation,
 * tolerant equality, degenerate inputs, interpolation, indexing, conversions and integer rounding.
 * Each test builds its own vectors, so none depends on another or on run order. Exact results go
 * through the types' own equality, while results carrying float error go through a per-axis helper
 * or a scalar tolerance. The damping tests are the stateful ones, feeding position and velocity
 * from each step into the next.
 */
#include "platform/engine/math/vector.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel {
namespace {

// Checks each axis separately against an absolute tolerance, so a failure names the axis and
// prints both vectors. The checks are non-fatal, so one call can report all three axes.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
  EXPECT_NEAR(actual.z, expected.z, tol) << actual << " vs " << expected;
}

TEST(Vector3Test, AxesAreLeftHanded) {
  EXPECT_EQ(Vector3::forward, Vector3(0, 0, 1));
  // Swapping the operands flips the sign: (0,1,0) x (0,0,1) gives (1,0,0), and the reverse order
  // gives (-1,0,0).
  EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
  EXPECT_EQ(Vector3::Cross(Vector3::forward, Vector3::up), Vector3::left);
  EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
  EXPECT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12.0f);
}

TEST(Vector3Test, EqualityUsesSquaredDistanceTolerance) {
  EXPECT_EQ(Vector3(1, 0, 0), Vector3(1.000005f, 0, 0));  // 2.5e-11 < 1e-10
  EXPECT_NE(Vector3(1, 0, 0), Vector3(1.00002f, 0, 0));   // 4e-10
  EXPECT_EQ(Vector2(3, 4), Vector2(3, 4.000009f));
  EXPECT_NE(Vector2(3, 4), Vector2(3, 4.0001f));
  // The w component counts towards equality too: a difference of 0.001 squares to 1e-6, far above
  // 1e-10.
  EXPECT_NE(Vector4(0, 0, 0, 1), Vector4(0, 0, 0, 1.001f));
}

TEST(Vector3Test, MagnitudeAndNormalize) {
  Vector3 v(3, 0, 4);
  EXPECT_FLOAT_EQ(v.magnitude(), 5.0f);
  EXPECT_FLOAT_EQ(v.sqrMagnitude(), 25.0f);
  ExpectNear(v.normalized(), Vector3(0.6f, 0, 0.8f));
  v.Normalize();
  EXPECT_FLOAT_EQ(v.magnitude(), 1.0f);
  // Below the engine's 1e-5 length a vector normalises to zero, not NaN.
  EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero);
  EXPECT_EQ(Vector2(0, 0).normalized(), Vector2::zero);
  EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
}

TEST(Vector3Test, AnglesAndProjections) {
  EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3::right), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Angle(Vector3(1, 1, 0), Vector3::right), 45.0f, 1e-4f);
  // A zero vector has no direction, so the angle is defined as 0 rather than NaN.
  EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::right), 0.0f);
  // The sign follows the axis: forward x right points along up, so this turn is positive and the
  // opposite one negative.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90.0f, 1e-4f);
  // The length of the second vector cancels out: dot 30 over squared length 100, times 10, gives
  // 3.
  ExpectNear(Vector3::Project(Vector3(2, 3, 4), Vector3(0, 10, 0)), Vector3(0, 3, 0));
  ExpectNear(Vector3::Project(Vector3(2, 3, 4), Vector3::zero), Vector3::zero);
  ExpectNear(Vector3::ProjectOnPlane(Vector3(2, 3, 4), Vector3::up), Vector3(2, 0, 4));
  ExpectNear(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up), Vector3(1, 1, 0));
  ExpectNear(Vector3::ClampMagnitude(Vector3(0, 0, 10), 2), Vector3(0, 0, 2));
  ExpectNear(Vector3::ClampMagnitude(Vector3(0, 0, 1), 2), Vector3(0, 0, 1));
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90.0f, 1e-4f);
}

TEST(Vector3Test, InterpolationAndSteps) {
  const Vector3 a(0, 0, 0), b(10, -10, 4);
  ExpectNear(Vector3::Lerp(a, b, 0.5f), Vector3(5, -5, 2));
  // Lerp clamps its factor to 0..1, so 2 lands on b and -1 on a, whereas LerpUnclamped
  // extrapolates.
  ExpectNear(Vector3::Lerp(a, b, 2.0f), b);
  ExpectNear(Vector3::Lerp(a, b, -1.0f), a);
  ExpectNear(Vector3::LerpUnclamped(a, b, 2.0f), Vector3(20, -20, 8));
  // MoveTowards stops at the target instead of overshooting.
  ExpectNear(Vector3::MoveTowards(Vector3::zero, Vector3(0, 0, 10), 3), Vector3(0, 0, 3));
  ExpectNear(Vector3::MoveTowards(Vector3(0, 0, 9), Vector3(0, 0, 10), 3), Vector3(0, 0, 10));
  ExpectNear(Vector3::Min(Vector3(1, 5, -2), Vector3(3, 2, 0)), Vector3(1, 2, -2));
  ExpectNear(Vector3::Max(Vector3(1, 5, -2), Vector3(3, 2, 0)), Vector3(3, 5, 0));
  ExpectNear(Vector3::Scale(Vector3(1, 2, 3), Vector3(2, 3, 4)), Vector3(2, 6, 12));
  // Slerp keeps the arc: halfway between right and forward (lengths 1 and 3).
  Vector3 mid = Vector3::Slerp(Vector3::right, Vector3::forward * 3, 0.5f);
  // A straight Lerp would give (0.5, 0, 1.5), with length about 1.58 and an angle near 72 degrees,
  // so these two checks tell the two apart.
  EXPECT_NEAR(mid.magnitude(), 2.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(mid, Vector3::right), 45.0f, 1e-3f);
  // The step limit is in radians, here 45 degrees, and a magnitude limit of 0 keeps the length at
  // 1.
  Vector3 turned = Vector3::RotateTowards(Vector3::forward, Vector3::right, Mathf::PI / 4, 0);
  ExpectNear(turned, Vector3(0.70710678f, 0, 0.70710678f));
}

TEST(Vector3Test, SmoothDampApproachesWithoutOvershoot) {
  Vector3 pos = Vector3::zero, vel = Vector3::zero;
  const Vector3 target(10, 0, 0);
  float last = 0;
  for (int i = 0; i < 200; ++i) {
    // vel is read and updated by every call, so the same variable must be carried through the
    // loop. 200 steps of 1/60 s cover about 11 smooth times, enough to settle within 1e-3.
    pos = Vector3::SmoothDamp(pos, target, vel, 0.3f, Mathf::Infinity, 1.0f / 60);
    ASSERT_LE(pos.x, 10.0f);
    ASSERT_GE(pos.x, last);
    last = pos.x;
  }
  EXPECT_NEAR(pos.x, 10.0f, 1e-3f);
  // A zero time step changes nothing.
  Vector3 still = Vector3::SmoothDamp(Vector3::one, target, vel, 0.3f, 5, 0);
  EXPECT_EQ(still, Vector3::one);
}

TEST(Vector3Test, IndexingAndConversions) {
  Vector3 v(1, 2, 3);
  v[1] = 7;
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v.y, 7.0f);
  EXPECT_THROW(v[3], std::out_of_range);
  // The index is signed, so negative values must be rejected as well as those past the end.
  EXPECT_THROW(Vector2()[-1], std::out_of_range);
  // Conversions are implicit: narrowing drops z, and widening fills the new components with 0,
  // including w.
  Vector2 flat = v;
  EXPECT_EQ(flat, Vector2(1, 7));
  Vector3 back = Vector2(4, 5);
  EXPECT_EQ(back, Vector3(4, 5, 0));
  Vector4 wide = v;
  EXPECT_EQ(wide, Vector4(1, 7, 3, 0));
  EXPECT_EQ(v.ToString(), "(1.00, 7.00, 3.00)");
}

TEST(VectorIntTest, ArithmeticAndRounding) {
  Vector2Int a(3, -4);
  EXPECT_EQ(a + Vector2Int::one, Vector2Int(4, -3));
  EXPECT_EQ(a * 2, Vector2Int(6, -8));
  EXPECT_EQ(a.sqrMagnitude(), 25);
  EXPECT_FLOAT_EQ(a.magnitude(), 5.0f);
  Vector2 f = a;
  EXPECT_EQ(f, Vector2(3, -4));
  // A tie goes to the even neighbour, so 2.5 becomes 2, not 3.
  EXPECT_EQ(Vector2Int::RoundToInt(Vector2(2.5f, -0.6f)), Vector2Int(2, -1));
  // Floor moves towards negative infinity, so -0.5 becomes -1, where a plain integer cast would
  // give 0.
  EXPECT_EQ(Vector3Int::FloorToInt(Vector3(-0.5f, 1.5f, 2)), Vector3Int(-1, 1, 2));
  EXPECT_EQ(Vector3Int::CeilToInt(Vector3(-0.5f, 1.5f, 2)), Vector3Int(0, 2, 2));
  Vector3Int c(5, -5, 9);
  // Clamp modifies the vector in place, limiting each axis independently.
  c.Clamp(Vector3Int(0, 0, 0), Vector3Int(4, 4, 4));
  EXPECT_EQ(c, Vector3Int(4, 0, 4));
  Vector3 g = Vector3Int::forward;
  EXPECT_EQ(g, Vector3::forward);
}

TEST(VectorSmoothDampTest, ReachesTheTargetWithoutOvershootAndLimitsTheWholeVector) {
  Vector3 pos(0, 0, 0), vel;
  for (int i = 0; i < 240; ++i) {
    pos = Vector3::SmoothDamp(pos, Vector3(10, 0, 0), vel, 0.25f, Mathf::Infinity, 1.0f / 60);
    ASSERT_LE(pos.x, 10.0f);
  }
  EXPECT_NEAR(pos.x, 10.0f, 1e-3f);
  // A speed limit of 1 over a smooth time of 1 clamps the offset to length 1 on both axes together.
  Vector2 p2(0, 0), v2;
  p2 = Vector2::SmoothDamp(p2, Vector2(30, 40), v2, 1.0f, 1.0f, 0.1f);
  EXPECT_LE(p2.magnitude(), 1.0f);
  // The offset (30, 40) has length 50 and is scaled as a whole to (0.6, 0.8), keeping the 4:3
  // ratio. Clamping each axis alone would give a ratio of 1.
  EXPECT_NEAR(p2.y / p2.x, 40.0f / 30.0f, 1e-4f);
  // No time passes: nothing moves.
  Vector2 still = Vector2::SmoothDamp(Vector2(1, 1), Vector2(5, 5), v2, 1.0f, 10.0f, 0.0f);
  // v2 still holds what the previous call left in it, so leftover velocity must not move the point
  // either.
  EXPECT_EQ(still, Vector2(1, 1));
}

}  // namespace
}  // namespace ostrel
