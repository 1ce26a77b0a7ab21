/*
 * Checks evaluation, wrapping and key editing against values worked out by hand. All tests but the
 * editing one go through ExpectCurve, which compares a list of times within 1e-5 and names the
 * time that failed. The editing test is one long sequence in which each step depends on the keys
 * left by the steps before it.
 */
#include "platform/engine/math/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

struct EvalCase {
  float time;
  float value;
};

void ExpectCurve(const AnimationCurve& curve, std::initializer_list<EvalCase> cases) {
  for (const EvalCase& c : cases) EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-5f) << "t=" << c.time;
}

TEST(AnimationCurveTest, HermiteUsesTangentsScaledBySegmentLength) {
  // dt = 2, so m0 = 2 * 2 = 4 and m1 = -1 * 2 = -2; at the midpoint
  // 0.5*1 + 0.125*4 + 0.5*3 - 0.125*(-2) = 2.75.
  const AnimationCurve curve({Keyframe(0, 1, 0, 2), Keyframe(2, 3, -1, 0)});
  // Times -5 and 9 lie outside the keys and return the end values, because both wrap modes default
  // to ClampForever.
  ExpectCurve(curve, {{0, 1}, {1, 2.75f}, {2, 3}, {-5, 1}, {9, 3}});
  // Quarter point: h00 = 0.84375, h10 = 0.140625, h01 = 0.15625, h11 = -0.046875.
  EXPECT_NEAR(curve.Evaluate(0.5f), 0.84375f + 0.5625f + 0.46875f + 0.09375f, 1e-5f);
}

TEST(AnimationCurveTest, PicksTheRightSegment) {
  const AnimationCurve curve({Keyframe(2, 10, 0, 0), Keyframe(0, 0, 0, 0), Keyframe(1, 5, 0, 0)});
  ASSERT_EQ(curve.length(), 3);
  EXPECT_EQ(curve[0].time, 0.0f);  // sorted
  // Flat tangents: each segment is a smooth step between its keys.
  ExpectCurve(curve, {{0, 0}, {0.5f, 2.5f}, {1, 5}, {1.5f, 7.5f}, {2, 10}, {1.25f, 5 + 5 * 0.15625f}});
}

TEST(AnimationCurveTest, LinearAndEaseInOut) {
  ExpectCurve(AnimationCurve::Linear(0, 0, 2, 4), {{0, 0}, {0.5f, 1}, {1, 2}, {2, 4}, {-1, 0}, {3, 4}});
  ExpectCurve(AnimationCurve::Linear(1, 5, 3, 1), {{2, 3}, {2.5f, 2}});
  // Flat ends: 3t^2 - 2t^3.
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  ExpectCurve(ease, {{0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1, 1}});
  // 12.5 is a quarter of the way from 10 to 20, where the ease weight is 0.15625, so the fall from
  // 100 has covered 15.625.
  ExpectCurve(AnimationCurve::EaseInOut(10, 100, 20, 0), {{15, 50}, {12.5f, 100 - 15.625f}});
  // Equal times collapse to one constant key.
  const AnimationCurve point = AnimationCurve::Linear(1, 7, 1, 9);
  EXPECT_EQ(point.length(), 1);
  ExpectCurve(point, {{0, 7}, {5, 7}});
}

TEST(AnimationCurveTest, InfiniteTangentMakesAStep) {
  const float inf = std::numeric_limits<float>::infinity();
  // The first segment steps because of its left key's outTangent, the second because of its right
  // key's inTangent. Either way the left value holds until the right key's time is reached.
  const AnimationCurve curve({Keyframe(0, 1, 0, inf), Keyframe(1, 2, 0, 0), Keyframe(2, 4, inf, 0)});
  ExpectCurve(curve, {{0, 1}, {0.5f, 1}, {0.999f, 1}, {1, 2}, {1.5f, 2}, {2, 4}});
}

TEST(AnimationCurveTest, EmptyAndSingleKey) {
  AnimationCurve curve;
  EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
  EXPECT_EQ(curve.AddKey(1, 3), 0);
  ExpectCurve(curve, {{-10, 3}, {1, 3}, {10, 3}});
}

TEST(AnimationCurveTest, EditingKeys) {
  AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1);
  EXPECT_EQ(curve.AddKey(0.5f, 2), 1);
  EXPECT_EQ(curve.AddKey(0.5f, 9), -1);  // a key already sits there
  EXPECT_EQ(curve.length(), 3);
  // Inserting at the front shifts the others: the times are now -1, 0, 0.5 and 1, so the key at
  // 0.5 has index 2.
  EXPECT_EQ(curve.AddKey(Keyframe(-1, 5)), 0);
  // Move the key at 0.5 to 2: it becomes the last key.
  EXPECT_EQ(curve.MoveKey(2, Keyframe(2, 8)), 3);
  EXPECT_EQ(curve.keys().back().value, 8.0f);
  // Moving onto an occupied time keeps the old time.
  EXPECT_EQ(curve.MoveKey(3, Keyframe(0, 6)), 3);
  // Only the time is kept on a clash; the new value still replaces the old one.
  EXPECT_EQ(curve[3].time, 2.0f);
  EXPECT_EQ(curve[3].value, 6.0f);
  EXPECT_EQ(curve.MoveKey(7, Keyframe(3, 3)), -1);
  EXPECT_TRUE(curve.RemoveKey(0));
  EXPECT_FALSE(curve.RemoveKey(5));
  EXPECT_FALSE(curve.RemoveKey(-1));
  EXPECT_EQ(curve.length(), 3);
  EXPECT_THROW(curve[3], std::out_of_range);
}

TEST(AnimationCurveTest, WrapModesRepeatOutsideTheKeys) {
  AnimationCurve curve = AnimationCurve::Linear(0, 0, 2, 2);
  curve.SetPostWrapMode(WrapMode::Loop);
  curve.SetPreWrapMode(WrapMode::PingPong);
  // On this line value equals time, so the expected numbers are the folded times. Loop takes 5 to
  // 1 by removing two spans of 2. PingPong mirrors at the first key, so -3 runs up to 2 and back
  // down to 1.
  ExpectCurve(curve, {{2.5f, 0.5f}, {5, 1}, {-0.5f, 0.5f}, {-3, 1}});
}

}  // namespace
}  // namespace ostrel
