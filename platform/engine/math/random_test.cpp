/*
 * Pins the generator's exact output and checks the ranges, edge cases and step counts built on it.
 * Golden sequences fix the raw words, and later tests reuse the seed 42 sequence to derive
 * expected integers and floats by hand. Rare outputs are reached by building a state backwards
 * from the wanted word. The Random tests reseed the shared generator first, so their results do
 * not depend on the clock or on test order.
 */
#include "platform/engine/math/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace ostrel {
namespace {

// Takes the generator by reference, so the caller's state moves on by n steps.
std::vector<uint32_t> Draw(Xorshift128& g, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(g.NextUInt());
  return out;
}

// A state whose next output is `x`: the step with s1 = s2 = s3 = 0 reduces
// to x = t ^ (t >> 8) with t = s0 ^ (s0 << 11); both are inverted here.
Xorshift128::State StateForNextOutput(uint32_t x) {
  // Undoes t ^ (t >> 8) by repeating the shift until it passes 32 bits: the terms are 8, 16 and
  // 24.
  const uint32_t t = x ^ (x >> 8) ^ (x >> 16) ^ (x >> 24);
  // Undoes s0 ^ (s0 << 11) the same way; the next term would shift by 33 and vanish.
  const uint32_t s0 = t ^ (t << 11) ^ (t << 22);
  return {s0, 0, 0, 0};
}

// The generator is frozen: these sequences must never change.
TEST(Xorshift128, GoldenSequences) {
  const struct {
    int32_t seed;
    Xorshift128::State state;
    std::vector<uint32_t> values;
  } cases[] = {
      {0, {0x0u, 0x1u, 0x6C078966u, 0x714ACB3Fu},
       {1900725526u, 1900725046u, 559298752u, 107093222u, 556206921u, 106114856u}},
      {1, {0x1u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu},
       {3690984874u, 2346916618u, 2899782266u, 2285563962u, 2890667570u, 1071936506u}},
      {42, {0x2Au, 0xB93C8A93u, 0x49105700u, 0xF3015301u},
       {4076870683u, 2922739962u, 1700172395u, 2620808347u, 1864723394u, 1792162932u}},
      {-1, {0xFFFFFFFFu, 0x93F8769Cu, 0x66C4478Du, 0x0695AFA2u},
       {110471304u, 1451848272u, 305508131u, 3111582328u, 302830646u, 252329941u}},
  };
  for (const auto& c : cases) {
    Xorshift128 g(c.seed);
    // The seeded state is compared before drawing, so a seeding error shows up apart from a
    // stepping error.
    EXPECT_EQ(g.state(), c.state) << c.seed;
    EXPECT_EQ(Draw(g, 6), c.values) << c.seed;
  }
  Xorshift128 g(42);
  std::vector<int> ranges;
  for (int i = 0; i < 6; ++i) ranges.push_back(g.Range(0, 10));
  // These are the last digits of the seed 42 outputs above: 4076870683 gives 3, 2922739962 gives
  // 2, and so on.
  EXPECT_EQ(ranges, (std::vector<int>{3, 2, 5, 7, 4, 2}));
  g.InitState(42);
  // 7195 is the low 23 bits of 4076870683, which equals 486 * 8388608 + 7195.
  EXPECT_FLOAT_EQ(g.value(), 7195.0f / 8388607.0f);
}

TEST(Xorshift128, IntRangeEdges) {
  Xorshift128 g(42);
  const auto before = g.state();
  EXPECT_EQ(g.Range(5, 5), 5);
  EXPECT_EQ(g.state(), before) << "an empty range takes no step";

  // Full range: no overflow; first output 4076870683.
  EXPECT_EQ(g.Range(INT_MIN, INT_MAX), static_cast<int>(4076870683LL + INT_MIN));
  g.InitState(42);
  EXPECT_EQ(g.Range(INT_MAX, INT_MIN), static_cast<int>(INT_MAX - 4076870683LL));

  // Swapped bounds give (max, min]: 10 - output % 10.
  g.InitState(42);
  std::vector<int> swapped;
  for (int i = 0; i < 6; ++i) swapped.push_back(g.Range(10, 0));
  EXPECT_EQ(swapped, (std::vector<int>{7, 8, 5, 3, 6, 8}));

  g.InitState(7);
  for (int i = 0; i < 2000; ++i) {
    const int a = g.Range(-10, -5);
    EXPECT_TRUE(a >= -10 && a < -5) << a;
    // A span of 1 has remainder 0 for any output, yet the call still uses up a step.
    const int b = g.Range(3, 4);
    EXPECT_EQ(b, 3);
    const int c = g.Range(-5, -10);
    EXPECT_TRUE(c > -10 && c <= -5) << c;
  }
}

TEST(Xorshift128, FloatValuesReachBothEnds) {
  Xorshift128 g;
  g.SetState(StateForNextOutput(0x007FFFFFu));
  g.SetState(StateForNextOutput(0x007FFFFFu));
  EXPECT_EQ(g.value(), 1.0f);
  // The low 23 bits are clear but higher bits are set. An output of 0 could not be used here,
  // since its state would be all zero and SetState would replace it.
  g.SetState(StateForNextOutput(0xFF800000u));
  EXPECT_EQ(g.value(), 0.0f);
  g.SetState(StateForNextOutput(0x007FFFFFu));
  EXPECT_EQ(g.Range(0.1f, 0.7f), 0.7f);
  g.SetState(StateForNextOutput(0x00800000u));
  EXPECT_EQ(g.Range(0.1f, 0.7f), 0.1f);
  g.SetState(StateForNextOutput(0x007FFFFFu));
  // The difference is about 6.8e38, beyond the float range but well inside double.
  EXPECT_EQ(g.Range(-3.4e38f, 3.4e38f), 3.4e38f) << "no overflow of max - min";
  g.SetState(StateForNextOutput(0xFFFFFFFFu));
  // The largest output gives 4294967295 / 4294967296, just under 1.
  EXPECT_LT(g.NextDouble(), 1.0);
  g.SetState(StateForNextOutput(0x80000000u));
  EXPECT_EQ(g.NextDouble(), 0.5);

  g.InitState(3);
  for (int i = 0; i < 2000; ++i) {
    const float v = g.value();
    EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
    const float r = g.Range(2.0f, 5.0f);
    EXPECT_TRUE(r >= 2.0f && r <= 5.0f);
    const float s = g.Range(5.0f, 2.0f);  // swapped: still between the two
    EXPECT_TRUE(s >= 2.0f && s <= 5.0f);
    const double d = g.NextDouble();
    EXPECT_TRUE(d >= 0.0 && d < 1.0);
  }
}

TEST(Xorshift128, StateSavesAndResumes) {
  Xorshift128 g(99);
  Draw(g, 3);
  // state() returns a copy, so the draws that follow leave it alone.
  const auto saved = g.state();
  const auto first = Draw(g, 5);
  g.SetState(saved);
  EXPECT_EQ(Draw(g, 5), first);
  Xorshift128 copy(saved);
  EXPECT_EQ(Draw(copy, 5), first);

  // An all-zero state would be stuck at zero.
  g.SetState({});
  EXPECT_EQ(g.state(), Xorshift128(0).state());
}

TEST(Random, SharedGeneratorFollowsTheSeed) {
  Random::InitState(42);
  std::vector<int> values;
  for (int i = 0; i < 6; ++i) values.push_back(Random::Range(0, 10));
  EXPECT_EQ(values, (std::vector<int>{3, 2, 5, 7, 4, 2}));

  Random::InitState(42);
  EXPECT_FLOAT_EQ(Random::value(), 7195.0f / 8388607.0f);
  // Saved after one draw, so the resume is tested from the middle of a sequence and not from a
  // seed.
  const auto saved = Random::state();
  const float a = Random::Range(0.0f, 100.0f);
  Random::SetState(saved);
  EXPECT_EQ(Random::Range(0.0f, 100.0f), a);
}

TEST(Random, GeometryHelpers) {
  Random::InitState(5);
  for (int i = 0; i < 500; ++i) {
    const Vector2 c = Random::insideUnitCircle();
    EXPECT_LE(c.x * c.x + c.y * c.y, 1.0f + 1e-5f);
    const Vector3 s = Random::onUnitSphere();
    EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0f, 1e-5f);
    const Vector3 in = Random::insideUnitSphere();
    EXPECT_LE(in.x * in.x + in.y * in.y + in.z * in.z, 1.0f + 1e-5f);
    const Quaternion q = Random::rotation();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    const Color col = Random::ColorHSV(0.0f, 1.0f, 0.5f, 1.0f, 0.25f, 0.75f, 0.2f, 0.4f);
    EXPECT_TRUE(col.a >= 0.2f && col.a <= 0.4f);
    // The largest RGB channel equals the HSV value, so the drawn range can be read back from the
    // colour.
    const float maxChannel = std::max({col.r, col.g, col.b});
    EXPECT_TRUE(maxChannel >= 0.25f - 1e-6f && maxChannel <= 0.75f + 1e-6f);  // the value
  }
  // Each helper takes a fixed number of steps.
  Random::InitState(1);
  Random::insideUnitCircle();
  Xorshift128 g(1);
  Draw(g, 2);
  EXPECT_EQ(Random::state(), g.state());
  // The default alpha range is 1 to 1, and it still costs a step because the float Range has no
  // equal-bounds shortcut.
  Random::ColorHSV();
  Draw(g, 4);
  EXPECT_EQ(Random::state(), g.state());
}

}  // namespace
}  // namespace ostrel
