/*
 * Exercises the scalar helpers with small tables of inputs and hand-computed results,
 * concentrating on the edges: ties, signed zero, NaN, values beyond the int range, and angles
 * across the 0/360 seam. Exact comparison is used where the arithmetic must hit a value precisely,
 * and a tolerance where rounding is expected. The spring test is the one that simulates time,
 * feeding position and velocity from each step into the next. Its later sections reset that state
 * first, because a leftover velocity would change their result.
 */
#include "platform/engine/math/mathf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace ostrel {
namespace {

struct ApproxCase {
  float a;
  float b;
  bool equal;
};

// The tolerance is a millionth of the larger magnitude. At 1 it is 1e-6, so a gap of 5e-7 passes
// and 2e-6 fails; near zero only the few-denormal floor is left.
TEST(MathfTest, ApproximatelyIsRelativeWithATinyFloor) {
  const ApproxCase cases[] = {
      {0, 0, true},
      {0, 1e-45f, true},           // one denormal step
      {0, 1e-44f, true},           // just under 8 * Epsilon
      {0, 1e-43f, false},
      {0, 1e-7f, false},           // no absolute slack near zero
      {-0.0f, 0.0f, true},
      {1, 1.0000005f, true},
      {1, 1.000002f, false},
      {-1, -1.0000005f, true},
      {1e6f, 1e6f + 0.5f, true},   // tolerance scales to 1 here
      {1e6f, 1e6f + 2, false},
      {3e38f, 3.0000002e38f, true},
  };
  for (const ApproxCase& c : cases) EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal) << c.a << " " << c.b;
  EXPECT_FLOAT_EQ(Mathf::Epsilon, 1.401298e-45f);
  EXPECT_EQ(Mathf::Rad2Deg, 57.29578f);
}

struct RoundCase {
  float in;
  float out;
};

// The table includes 8388609, which is 2^23 + 1: floats of that size have no fractional bits, so
// rounding must return them unchanged.
TEST(MathfTest, RoundHalvesToEven) {
  const RoundCase cases[] = {
      {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, -0.0f}, {-1.5f, -2}, {-2.5f, -2},
      {0.4f, 0}, {2.6f, 3}, {-2.6f, -3}, {1e9f, 1e9f}, {8388609.0f, 8388609.0f},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(Mathf::Round(c.in), c.out) << c.in;
    EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.out)) << c.in;
  }
  // Equality treats -0 and 0 as the same, so the table cannot tell them apart and the sign bit is
  // checked here.
  EXPECT_TRUE(std::signbit(Mathf::Round(-0.5f)));
  EXPECT_FALSE(std::signbit(Mathf::Round(0.5f)));
}

TEST(MathfTest, IntegerConversionsSaturate) {
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::CeilToInt(1.0001f), 2);
  EXPECT_EQ(Mathf::FloorToInt(1e20f), INT_MAX);
  EXPECT_EQ(Mathf::RoundToInt(-1e20f), INT_MIN);
  // NaN passes neither saturation bound, so it needs its own defined result.
  EXPECT_EQ(Mathf::RoundToInt(NAN), 0);
}

struct AngleCase {
  float current;
  float target;
  float delta;
};

// Exactly half a turn is reported as +180 for both 180 and -180, while 181 is shorter the other
// way and gives -179.
TEST(MathfTest, DeltaAngle) {
  const AngleCase cases[] = {
      {1080, 90, 90}, {10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, -180, 180},
      {0, 181, -179}, {-720, 45, 45}, {90, 90, 0},
  };
  for (const AngleCase& c : cases) EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f);
  // The path crosses the seam upwards and the result stays unwrapped: 350 + 20 * 0.5 is 360.
  EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
  EXPECT_NEAR(Mathf::LerpAngle(10, 350, 0.5f), 0.0f, 1e-4f);
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
  // The 20 degree gap is within reach, so the target comes back in its own turn, as 10 and not
  // 370.
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10.0f, 1e-4f);
}

struct WrapCase {
  float t;
  float length;
  float repeat;
  float pingPong;
};

// For t = -4 and length 3, Repeat adds two lengths and gives 2. PingPong wraps over 6 instead,
// also reaching 2, and 3 - |2 - 3| gives 2.
TEST(MathfTest, RepeatAndPingPong) {
  const WrapCase cases[] = {
      {7, 3, 1, 1},   {-1, 3, 2, 1},     {-3, 3, 0, 3},   {-4, 3, 2, 2},
      {4, 3, 1, 2},   {-0.5f, 1, 0.5f, 0.5f}, {0, 2, 0, 0}, {6, 3, 0, 0},
  };
  for (const WrapCase& c : cases) {
    EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f) << c.t << "/" << c.length;
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f) << c.t << "/" << c.length;
  }
}

TEST(MathfTest, InterpolationAndSteps) {
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 0), 0.0f);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 1), 10.0f);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, -1), 0.0f);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 2), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
  // The eased factor is 3 * 0.0625 - 2 * 0.015625 = 0.15625, scaled by 10.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
  // The ease also works downwards, with from above to.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(4, 2, 0.25f), 4 - 2 * 0.15625f);

  EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
  EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);  // no overshoot
  EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
  EXPECT_EQ(Mathf::MoveTowards(0, 10, -1), -1.0f);  // negative delta moves away

  EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
  EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
  EXPECT_EQ(Mathf::InverseLerp(2, 4, 9), 1.0f);
  EXPECT_EQ(Mathf::InverseLerp(5, 5, 9), 0.0f);
  EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp(-2.5f, -1.0f, 1.0f), -1.0f);
  EXPECT_EQ(Mathf::Clamp01(1.2f), 1.0f);
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
}

TEST(MathfTest, SmoothDamp) {
  float pos = 0, vel = 0;
  float last = 0;
  // Two seconds at 60 steps per second, eight times the smoothing time, so the value has room to
  // settle. Each step must neither pass the target nor move back.
  for (int i = 0; i < 120; ++i) {
    pos = Mathf::SmoothDamp(pos, 10, vel, 0.25f, Mathf::Infinity, 1.0f / 60);
    ASSERT_LE(pos, 10.0f);
    ASSERT_GE(pos, last);
    last = pos;
  }
  EXPECT_NEAR(pos, 10.0f, 1e-2f);
  // The speed cap holds: max 4 units/s over 0.5 s.
  pos = 0;
  vel = 0;
  for (int i = 0; i < 30; ++i) pos = Mathf::SmoothDamp(pos, 100, vel, 0.1f, 4, 1.0f / 60);
  // The cap allows 2 units in this time, plus a little slack; the lower bound shows that the
  // spring really moved.
  EXPECT_LE(pos, 2.05f);
  EXPECT_GE(pos, 1.0f);
  // A zero step keeps state (no 0/0 velocity).
  vel = 1;
  EXPECT_EQ(Mathf::SmoothDamp(10, 10, vel, 0.3f, 5, 0), 10.0f);
  EXPECT_EQ(vel, 1.0f);
  // The angle form goes the short way.
  vel = 0;
  // The short way from 350 leads up towards 370; the long way would bring the value below 350.
  EXPECT_GT(Mathf::SmoothDampAngle(350, 10, vel, 0.2f, Mathf::Infinity, 0.05f), 350.0f);
}

TEST(MathfTest, MinMaxAndPowersOfTwo) {
  EXPECT_EQ(Mathf::Min({3.0f, -1.0f, 2.0f}), -1.0f);
  EXPECT_EQ(Mathf::Max({3, 9, 2}), 9);
  // The list type is spelled out because empty braces would not tell the float and int overloads
  // apart.
  EXPECT_EQ(Mathf::Min(std::initializer_list<float>{}), 0.0f);
  EXPECT_EQ(Mathf::Max(2.0f, 5.0f), 5.0f);
  // Three or more plain arguments go through the variadic overload, which packs them into a list.
  EXPECT_EQ(Mathf::Min(4.0f, 2.5f, 3.0f, -7.0f), -7.0f);
  EXPECT_EQ(Mathf::Max(4, 12, 3), 12);

  EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
  EXPECT_TRUE(Mathf::IsPowerOfTwo(1));
  EXPECT_TRUE(Mathf::IsPowerOfTwo(1024));
  EXPECT_FALSE(Mathf::IsPowerOfTwo(6));
  EXPECT_FALSE(Mathf::IsPowerOfTwo(-8));
  const int next[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048}};
  for (const auto& c : next) EXPECT_EQ(Mathf::NextPowerOfTwo(c[0]), c[1]) << c[0];
  // 3, 6, 12 and 96 lie exactly between two powers and must go up: 96 is 32 away from both 64 and
  // 128.
  const int closest[][2] = {{1, 1}, {3, 4}, {5, 4}, {6, 8}, {7, 8}, {12, 16}, {100, 128}, {96, 128}};
  for (const auto& c : closest) EXPECT_EQ(Mathf::ClosestPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(MathfTest, GammaCurves) {
  EXPECT_NEAR(Mathf::GammaToLinearSpace(0.5f), 0.21404114f, 1e-6f);
  EXPECT_NEAR(Mathf::GammaToLinearSpace(0.02f), 0.02f / 12.92f, 1e-8f);
  EXPECT_NEAR(Mathf::LinearToGammaSpace(0.21404114f), 0.5f, 1e-5f);
  // The samples cover both branches of the curves; 0.04 lies just below the switch to the power
  // branch.
  for (float v : {0.0f, 0.001f, 0.04f, 0.3f, 0.7f, 1.0f})
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(v)), v, 1e-5f) << v;
}

}  // namespace
}  // namespace ostrel
