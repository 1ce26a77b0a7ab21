/*
 * Checks the retry rules of the map generation and the folding of the time seed without building a
 * real map. A scripted builder hands out error codes in order and records the seed and time limit
 * of every build it is asked for. The fixture runs the routine on a host component, ticks the
 * engine past its end, and the tests compare the result, the recorded starts and the number of log
 * lines.
 */
#include "scenario/map_generation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"

namespace MOSK::VARN {
namespace {

using Builders::BuildErrorCodes;

// Each build takes `frames` polls and ends with the next scripted code.
class ScriptedBuilder : public IMapBuildAttempt {
 public:
  // One code is taken from the front per build; once none are left, further builds end in Timeout.
  std::deque<BuildErrorCodes> codes;
  std::vector<std::pair<int, float>> starts;  // seed, time-out
  void CreateMap(int, int seed, float timeout) override {
    starts.emplace_back(seed, timeout);
    left_ = 2;
    code_ = codes.empty() ? BuildErrorCodes::Timeout : codes.front();
    if (!codes.empty()) codes.pop_front();
  }
  // Each poll counts down: from 2 the answers are true, true, false, so an attempt costs two waits
  // of kBuildWait, 4 s in all. The counter is mutable because the interface makes this method
  // const.
  bool IsBuilding() const override { return left_-- > 0; }
  BuildErrorCodes ErrorCode() const override { return code_; }

 private:
  mutable int left_ = 0;
  BuildErrorCodes code_ = BuildErrorCodes::None;
};

class Host : public ostrel::Behaviour {};

class MapGenerationTest : public ::testing::Test {
 protected:
  // The 400 frames of 0.5 s give 200 s of engine time, while twenty attempts need about 80 s, so
  // the routine has ended when the result is returned.
  std::shared_ptr<MapGenerationResult> Run(std::shared_ptr<ScriptedBuilder> builder, int seed) {
    auto result = std::make_shared<MapGenerationResult>();
    host->StartCoroutine(MapGeneration::CoroutineGenerate(builder, 12, seed, 2, result));
    // Long enough for twenty attempts of two polls each.
    engine.TickFrames(400, 0.5f);
    return result;
  }
  void SetUp() override {
    ostrel::GameObject* go = ostrel::GameObject::Create("Loader");
    host = go->AddComponent<Host>();
  }
  // The host is destroyed here while the engine, a member of the fixture, still exists.
  void TearDown() override { ostrel::Object::DestroyImmediate(host->gameObject()); }
  ostrel::Engine engine;
  ostrel::LogCapture log;
  Host* host = nullptr;
  // Counts the failure lines by their prefix; 12 is the adventure id that Run passes, so both must
  // change together.
  int Lines() const {
    int n = 0;
    for (const auto& e : log.entries())
      if (e.message.rfind("Adventure: 12, Seed: ", 0) == 0) ++n;
    return n;
  }
};

TEST_F(MapGenerationTest, ThreeTimeOutsThenSuccessTakeTheNextSeedsAndLongerLimits) {
  auto builder = std::make_shared<ScriptedBuilder>();
  // The four builds use seeds 41, 42, 43, 44 with limits 6, 12, 18 and 24 s; the three that fail
  // write a log line each.
  builder->codes = {BuildErrorCodes::Timeout, BuildErrorCodes::Timeout, BuildErrorCodes::Timeout, BuildErrorCodes::None};
  auto result = Run(builder, 41);
  EXPECT_TRUE(result->Succeeded);
  EXPECT_EQ(result->Attempts, 4);
  ASSERT_EQ(builder->starts.size(), 4u);
  EXPECT_EQ(builder->starts[3], (std::pair<int, float>{44, 24.0f}));
  EXPECT_EQ(builder->starts[0], (std::pair<int, float>{41, 6.0f}));
  EXPECT_EQ(Lines(), 3);
  EXPECT_TRUE(log.Contains("Adventure: 12, Seed: 41, PlayerCount: 2, Error Occurred: Timeout"));
}

TEST_F(MapGenerationTest, AttemptsEndAtTwentyOrAtTheSixthTimeOut) {
  using C = BuildErrorCodes;
  struct Case {
    const char* name;
    std::vector<C> codes;  // then time-outs forever
    int seed;
    bool succeeded;
    int attempts;
    BuildErrorCodes last;
  };
  std::vector<C> nineteenInvalid(19, C::InvalidParameters);
  // Holds 25 codes, more than kMaxAttempts, so the attempt limit ends this run and not the end of
  // the script.
  std::vector<C> twentyInvalid(25, C::InvalidParameters);
  std::vector<C> lastChance = nineteenInvalid;
  lastChance.push_back(C::None);
  std::vector<C> fiveTimeoutsAmongInvalid;
  // Ten failures of which five are time-outs, one below kMaxTimeouts, so the eleventh build is
  // still made and succeeds.
  for (int i = 0; i < 5; ++i) fiveTimeoutsAmongInvalid.insert(fiveTimeoutsAmongInvalid.end(), {C::Timeout, C::InvalidParameters});
  fiveTimeoutsAmongInvalid.push_back(C::None);
  const std::vector<Case> cases = {
      {"a dead end, then a seed that builds", {C::InvalidParameters, C::None}, 5, true, 2, C::None},
      {"the twentieth attempt builds", lastChance, 5, true, 20, C::None},
      {"settings no seed meets", twentyInvalid, 5, false, 20, C::InvalidParameters},
      {"six time-outs", {}, -1, false, 6, C::Timeout},
      {"five time-outs leave room", fiveTimeoutsAmongInvalid, 5, true, 11, C::None},
      {"the sixth time-out after dead ends", {C::InvalidParameters, C::InvalidParameters}, 5, false, 8, C::Timeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one log capture; without this, Lines() would also count the failures of
    // earlier cases.
    log.Clear();
    auto builder = std::make_shared<ScriptedBuilder>();
    builder->codes.assign(c.codes.begin(), c.codes.end());
    auto r = Run(builder, c.seed);
    EXPECT_EQ(r->Succeeded, c.succeeded);
    EXPECT_EQ(r->Attempts, c.attempts);
    EXPECT_EQ(r->LastError, c.last);
    ASSERT_EQ(static_cast<int>(builder->starts.size()), c.attempts);
    // The attempt that succeeds writes no line, so a success leaves one line fewer than its
    // attempts.
    EXPECT_EQ(Lines(), c.succeeded ? c.attempts - 1 : c.attempts);
    // Each attempt takes the next seed and a limit grown by 6 s up to 30 s, whatever failed.
    for (int i = 0; i < c.attempts; ++i) {
      EXPECT_EQ(builder->starts[static_cast<size_t>(i)].first, c.seed + i) << i;
      EXPECT_EQ(builder->starts[static_cast<size_t>(i)].second, std::min(30.0f, 6.0f * static_cast<float>(i + 1))) << i;
    }
  }
}

TEST_F(MapGenerationTest, TimeSeedFoldsTheHighBitsIntoTheLow) {
  struct Row {
    int64_t ticks;
    int32_t seed;
  };
  // In the last row 0x7FFFFFFF XOR 0xFFFFFFFF gives 0x80000000, the lowest signed value, which
  // covers the sign bit.
  for (const Row& r : {Row{0, 0}, Row{5, 5}, Row{0x0000000100000000LL, 1}, Row{0x12345678ABCDEF01LL, static_cast<int32_t>(0xB9F9B979u)},
                       Row{0x7FFFFFFFFFFFFFFFLL, static_cast<int32_t>(0x80000000u)}})
    EXPECT_EQ(TimeSeed(r.ticks), r.seed) << r.ticks;
}

}  // namespace
}  // namespace MOSK::VARN
