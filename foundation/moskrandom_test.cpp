/*
 * Exercises the process-wide MOSKRandom and, separately, RandomPermutation. The MOSKRandom tests
 * share static state, which their fixture clears, while the permutation tests that draw seed
 * ostrel::Random first. The checks are on ranges, repetition for a seed, counts and the spread of
 * orders, not on fixed draw values.
 */
#include "foundation/moskrandom.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/random_permutation.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/math/random.h"

namespace MOSK::Common {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;

// The generator and count outlive a test, so they are cleared before the body, whatever ran
// earlier, and after it, so that no seed leaks into later tests.
class MOSKRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { MOSKRandom::Reset(); }
  void TearDown() override { MOSKRandom::Reset(); }
};

TEST_F(MOSKRandomTest, UnseededGivesMinusOneAndLogs) {
  LogCapture log;
  EXPECT_EQ(MOSKRandom::Range(0, 10), -1);
  EXPECT_EQ(MOSKRandom::Range(0.0f, 1.0f), -1.0f);
  EXPECT_FALSE(MOSKRandom::RandomBool());
  // One error per call: RandomBool logs through Range and adds none of its own.
  EXPECT_EQ(log.Count(LogType::Error), 3u);
  EXPECT_TRUE(log.Contains(LogType::Error, "MOSKRandom.Random() - ERROR! You must seed the random correctly"));
  EXPECT_EQ(MOSKRandom::Count(), 0);
}

TEST_F(MOSKRandomTest, SeededDrawsRepeatAndAreCounted) {
  MOSKRandom::Seed(31);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) {
    const int v = MOSKRandom::Range(0, 10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    first.push_back(v);
  }
  EXPECT_EQ(MOSKRandom::Count(), 50);
  const float f = MOSKRandom::Range(2.0f, 3.0f);
  EXPECT_GE(f, 2.0f);
  EXPECT_LT(f, 3.0f);
  // The float overload raises the same counter as the int one: 50 + 1.
  EXPECT_EQ(MOSKRandom::Count(), 51);

  MOSKRandom::Seed(31);
  EXPECT_EQ(MOSKRandom::Count(), 0) << "seeding restarts the count";
  std::vector<int> again;
  for (int i = 0; i < 50; ++i) again.push_back(MOSKRandom::Range(0, 10));
  EXPECT_EQ(first, again);

  // Next draws from the caller's generator and is not counted.
  ostrel::Xorshift128 a(5), b(5);
  EXPECT_EQ(MOSKRandom::Next(a, 1.0f, 2.0f), MOSKRandom::Next(b, 1.0f, 2.0f));
  // The 50 draws since reseeding; the two Next calls add nothing.
  EXPECT_EQ(MOSKRandom::Count(), 50);
}

TEST(RandomPermutationTest, HandsOutEachNumberOnceThenReshuffles) {
  ostrel::Random::InitState(8);
  RandomPermutation p(3);
  std::vector<int> round1{p.GetNextNumber(), p.GetNextNumber(), p.GetNextNumber()};
  // Sorting drops the order, so the check is that a round holds 0, 1 and 2 once each.
  std::sort(round1.begin(), round1.end());
  EXPECT_EQ(round1, (std::vector<int>{0, 1, 2}));
  std::vector<int> round2{p.GetNextNumber(), p.GetNextNumber(), p.GetNextNumber()};
  std::sort(round2.begin(), round2.end());
  EXPECT_EQ(round2, (std::vector<int>{0, 1, 2}));
}

TEST(RandomPermutationTest, ManySeedsYieldEveryOrderOfThree) {
  // The original construction could never leave a number in its own place,
  // so only two of the six orders ever came out.
  std::map<std::vector<int>, int> counts;
  const int kSeeds = 6000;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    ostrel::Random::InitState(seed);
    RandomPermutation p(3);
    // Braced initialisers are evaluated left to right, so the key records the numbers in the order
    // they were handed out.
    ++counts[{p.GetNextNumber(), p.GetNextNumber(), p.GetNextNumber()}];
  }
  // Fatal, because the loop below visits just the orders that occurred and would not notice a
  // missing one.
  ASSERT_EQ(counts.size(), 6u);
  // 6000 seeds over six orders give 1000 each on average; the tolerance is 150, so 850 to 1150
  // passes.
  for (const auto& [order, n] : counts) EXPECT_NEAR(n, kSeeds / 6, kSeeds / 6 * 0.15);

  // Two items: both orders.
  std::map<std::vector<int>, int> pairs;
  for (int seed = 1; seed <= 200; ++seed) {
    ostrel::Random::InitState(seed);
    RandomPermutation p(2);
    ++pairs[{p.GetNextNumber(), p.GetNextNumber()}];
  }
  EXPECT_EQ(pairs.size(), 2u);
}

TEST(RandomPermutationTest, SizeZeroHasNothingToHandOut) {
  RandomPermutation p(0);
  // Starts after construction, so the one error counted comes from GetNextNumber.
  LogCapture log;
  EXPECT_EQ(p.GetNextNumber(), -1);
  EXPECT_EQ(log.Count(LogType::Error), 1u);
}

}  // namespace
}  // namespace MOSK::Common
