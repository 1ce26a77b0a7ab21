/*
 * Pins the exact sequence of the seeded LCG generator and checks the rules for both generators.
 * Seed reads back the seed until something is drawn and then the last value drawn, so comparing it
 * around a call shows whether that call used up a draw. The list tests rely on this for lists of
 * one and zero elements.
 */
#include "sdk/core/random_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelvaneNet::Utils {
namespace {

TEST(LCGRandomGeneratorTest, GoldenValues) {
  LCGRandomGenerator g(0);
  const uint32_t expected[] = {1013904223u, 1196435762u, 3519870697u, 2868466484u, 1649599747u};
  for (uint32_t e : expected) EXPECT_EQ(g.Rand(), e);
  EXPECT_EQ(g.Seed(), 1649599747u);

  LCGRandomGenerator r(0);
  // The first draw from seed 0 is 1013904223, and 1013904223 % 5 is 3, which gives 10 + 3.
  EXPECT_EQ(r.Range(10, 15), 13u);
  r.SetSeed(12345);
  EXPECT_EQ(r.Rand(), 87628868u);
}

TEST(LCGRandomGeneratorTest, EmptyRangeGivesMinWithoutADraw) {
  LCGRandomGenerator g(5);
  EXPECT_EQ(g.Range(7, 7), 7u);
  EXPECT_EQ(g.Seed(), 5u);
}

TEST(LCGRandomGeneratorTest, ClockSeed) {
  LCGRandomGenerator g;
  const auto now = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  // The subtraction is unsigned, so a seed later than now would wrap to a huge number and fail
  // too.
  EXPECT_LE(now - g.Seed(), 2u);
}

TEST(RandomGeneratorTest, ListHelpers) {
  LCGRandomGenerator g(7);
  std::vector<int> list = {0, 1, 2, 3, 4};
  g.Shuffle(list);
  EXPECT_EQ(list, (std::vector<int>{0, 2, 4, 1, 3}));

  std::vector<int> one = {9};
  g.SetSeed(3);
  g.Shuffle(one);
  EXPECT_EQ(g.Seed(), 3u);  // no draw
  std::vector<int> none;
  g.Shuffle(none);
  EXPECT_EQ(g.Seed(), 3u);

  EXPECT_THROW(g.RandomIndex(none), std::out_of_range);
  try {
    g.RandomIndex(none);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Empty list");
  }
  // An empty list gives a default-constructed value here, where RandomIndex throws.
  EXPECT_EQ(g.ObjectAtRandomIndex(std::vector<std::string>{}), "");
  EXPECT_EQ(g.ObjectAtRandomIndex(std::vector<int>{}), 0);
  EXPECT_EQ(g.ObjectAtRandomIndex(std::vector<std::string>{"a", "b", "c"}).size(), 1u);

  LCGRandomGenerator h(0);
  EXPECT_EQ(h.RandomIndex(std::vector<int>(10)), 1013904223u % 10);
}

TEST(SystemRandomGeneratorTest, SeedReadsBackThenTheLastDraw) {
  SystemRandomGenerator g(42);
  EXPECT_EQ(g.Seed(), 42u);
  uint32_t v = g.Rand();
  EXPECT_LE(v, 2147483646u);
  EXPECT_EQ(g.Seed(), v);

  SystemRandomGenerator same(42);
  EXPECT_EQ(same.Rand(), v);

  SystemRandomGenerator unseeded;
  EXPECT_EQ(unseeded.Seed(), 0u);
}

TEST(SystemRandomGeneratorTest, Ranges) {
  SystemRandomGenerator g(1);
  for (int i = 0; i < 200; ++i) {
    uint32_t v = g.Range(10, 20);
    EXPECT_GE(v, 10u);
    EXPECT_LT(v, 20u);
    // After Range, Seed holds the value already mapped into the range, not a raw draw.
    EXPECT_EQ(g.Seed(), v);
  }
  // Signed bounds.
  for (int i = 0; i < 100; ++i) {
    // As unsigned, -5 is 4294967291 and lies above 5, so this range is valid only when the bounds
    // are compared as signed.
    int32_t v = static_cast<int32_t>(g.Range(static_cast<uint32_t>(-5), 5));
    EXPECT_GE(v, -5);
    EXPECT_LT(v, 5);
  }
  EXPECT_EQ(g.Range(4, 4), 4u);
  EXPECT_THROW(g.Range(5, 4), std::invalid_argument);
}

}  // namespace
}  // namespace KelvaneNet::Utils
