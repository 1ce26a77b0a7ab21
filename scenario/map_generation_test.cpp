#include "scenario/map_generation.h"

#include <gtest/gtest.h>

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
  std::deque<BuildErrorCodes> codes;
  std::vector<std::pair<int, float>> starts;  // seed, time-out
  void CreateMap(int, int seed, float timeout) override {
    starts.emplace_back(seed, timeout);
    left_ = 2;
    code_ = codes.empty() ? BuildErrorCodes::Timeout : codes.front();
    if (!codes.empty()) codes.pop_front();
  }
  bool IsBuilding() const override { return left_-- > 0; }
  BuildErrorCodes ErrorCode() const override { return code_; }

 private:
  mutable int left_ = 0;
  BuildErrorCodes code_ = BuildErrorCodes::None;
};

class Host : public ostrel::Behaviour {};

class MapGenerationTest : public ::testing::Test {
 protected:
  std::shared_ptr<MapGenerationResult> Run(std::shared_ptr<ScriptedBuilder> builder, int seed) {
    auto result = std::make_shared<MapGenerationResult>();
    host->StartCoroutine(MapGeneration::CoroutineGenerate(builder, 12, seed, 2, result));
    // Long enough for six attempts of two polls each.
    engine.TickFrames(200, 0.5f);
    return result;
  }
  void SetUp() override {
    ostrel::GameObject* go = ostrel::GameObject::Create("Loader");
    host = go->AddComponent<Host>();
  }
  void TearDown() override { ostrel::Object::DestroyImmediate(host->gameObject()); }
  ostrel::Engine engine;
  ostrel::LogCapture log;
  Host* host = nullptr;
  int Lines() const {
    int n = 0;
    for (const auto& e : log.entries())
      if (e.message.rfind("Adventure: 12, Seed: ", 0) == 0) ++n;
    return n;
  }
};

TEST_F(MapGenerationTest, ThreeTimeOutsThenSuccessTakeTheNextSeedsAndLongerLimits) {
  auto builder = std::make_shared<ScriptedBuilder>();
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

TEST_F(MapGenerationTest, InvalidParametersStopAtOnceAndSixTimeOutsEndTheGeneration) {
  auto invalid = std::make_shared<ScriptedBuilder>();
  invalid->codes = {BuildErrorCodes::InvalidParameters, BuildErrorCodes::None};
  auto r1 = Run(invalid, 5);
  EXPECT_FALSE(r1->Succeeded);
  EXPECT_EQ(r1->Attempts, 1);
  EXPECT_EQ(invalid->starts.size(), 1u);
  EXPECT_EQ(r1->LastError, BuildErrorCodes::InvalidParameters);

  log.Clear();
  auto slow = std::make_shared<ScriptedBuilder>();  // always times out
  auto r2 = Run(slow, -1);
  EXPECT_FALSE(r2->Succeeded);
  EXPECT_EQ(r2->Attempts, MapGeneration::kMaxAttempts);
  ASSERT_EQ(slow->starts.size(), 6u);
  std::vector<float> limits;
  for (const auto& s : slow->starts) limits.push_back(s.second);
  EXPECT_EQ(limits, (std::vector<float>{6, 12, 18, 24, 30, 30}));
  EXPECT_EQ(slow->starts[1].first, 0);  // -1 + 1
  EXPECT_EQ(Lines(), 6);
}

TEST_F(MapGenerationTest, TimeSeedFoldsTheHighBitsIntoTheLow) {
  struct Row {
    int64_t ticks;
    int32_t seed;
  };
  for (const Row& r : {Row{0, 0}, Row{5, 5}, Row{0x0000000100000000LL, 1}, Row{0x12345678ABCDEF01LL, static_cast<int32_t>(0xB9F9B979u)},
                       Row{0x7FFFFFFFFFFFFFFFLL, static_cast<int32_t>(0x80000000u)}})
    EXPECT_EQ(TimeSeed(r.ticks), r.seed) << r.ticks;
}

}  // namespace
}  // namespace MOSK::VARN
