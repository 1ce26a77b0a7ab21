#include "platform/widgets/ui_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_position.h"

namespace ostrel::ui {
namespace {

// Remaining share of the distance after n one-millisecond steps of fraction k.
double Remaining(double k, int n) { return std::pow(1.0 - k, n); }

TEST(SpringStepsTest, FrameTimeBecomesWholeMillisecondsCappedAtOneSecond) {
  struct Case {
    float dt;
    int steps;
  } cases[] = {
      {0.0f, 0},       {-0.5f, 0},     {0.0004f, 0},  {0.0025f, 2},  // 2.5 ms: halves go to even
      {0.0035f, 4},    {1.0f / 60.0f, 17}, {0.1f, 100}, {1.0f, 1000},
      {5.0f, 1000},    {1000.0f, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(UIMath::SpringSteps(c.dt), c.steps) << "dt " << c.dt;
}

TEST(SpringLerpTest, FractionFollowsTheMillisecondRecurrence) {
  // Strength 4 (the board camera's spring): k = 0.004.
  EXPECT_NEAR(UIMath::SpringLerp(4.0f, 1.0f / 60.0f), 1.0 - Remaining(0.004, 17), 1e-6);
  EXPECT_NEAR(UIMath::SpringLerp(8.0f, 0.1f), 1.0 - Remaining(0.008, 100), 1e-6);
  // The cap: a long frame moves as far as one second.
  EXPECT_EQ(UIMath::SpringLerp(4.0f, 3.0f), UIMath::SpringLerp(4.0f, 1.0f));
  // No steps, no movement.
  EXPECT_EQ(UIMath::SpringLerp(4.0f, 0.0f), 0.0f);
  EXPECT_EQ(UIMath::SpringLerp(10.0f, 0.0004f), 0.0f);
  // k is clamped to 1: one step reaches the target.
  EXPECT_EQ(UIMath::SpringLerp(5000.0f, 0.001f), 1.0f);
  EXPECT_EQ(UIMath::SpringLerp(-5.0f, 0.5f), 0.0f);
}

TEST(SpringLerpTest, ValuesAndPositionsMoveByTheSameSteps) {
  // Scalar form: the value moves n times by k of what is left.
  EXPECT_NEAR(UIMath::SpringLerp(0.0f, 100.0f, 20.0f, 0.05f), 100.0 * (1.0 - Remaining(0.02, 50)), 1e-3);
  // 2.5 ms is two steps, not three.
  EXPECT_NEAR(UIMath::SpringLerp(0.0f, 1000.0f, 100.0f, 0.0025f), 1000.0 * (1.0 - Remaining(0.1, 2)), 1e-3);
  const Vector3 p = UIMath::SpringLerp(Vector3(10.0f, 0.0f, 0.0f), Vector3(20.0f, -10.0f, 0.0f), 4.0f, 0.5f);
  const double f = 1.0 - Remaining(0.004, 500);
  EXPECT_NEAR(p.x, 10.0 + 10.0 * f, 1e-4);
  EXPECT_NEAR(p.y, -10.0 * f, 1e-4);
}

TEST(SpringDampingTest, FactorIsOneMinusKToTheSteps) {
  EXPECT_NEAR(UIMath::SpringDampingFactor(9.0f, 1.0f / 60.0f), Remaining(0.009, 17), 1e-6);
  EXPECT_NEAR(UIMath::SpringDampingFactor(20.0f, 2.0f), Remaining(0.02, 1000), 1e-9);
  EXPECT_EQ(UIMath::SpringDampingFactor(9.0f, 0.0f), 1.0f);
  Vector3 v(100.0f, 0.0f, 0.0f);
  const Vector3 moved = UIMath::SpringDampen(v, 9.0f, 1.0f / 60.0f);
  EXPECT_NEAR(v.x, 100.0 * Remaining(0.009, 17), 1e-4);
  EXPECT_GT(moved.x, 0.0f);
  EXPECT_LT(moved.x, 100.0f * 17 * 0.06f);  // less than undamped movement
}

TEST(ConstrainRectTest, MovesInsideAndLetsOversizedContentCoverTheArea) {
  const Vector2 areaMin(-100, -50), areaMax(100, 50);
  EXPECT_EQ(UIMath::ConstrainRect({-90, -40}, {90, 40}, areaMin, areaMax), Vector2(0, 0));
  EXPECT_EQ(UIMath::ConstrainRect({-120, -40}, {-20, 40}, areaMin, areaMax), Vector2(20, 0));
  EXPECT_EQ(UIMath::ConstrainRect({50, 0}, {130, 60}, areaMin, areaMax), Vector2(-30, -10));
  // Taller than the area: no gap may show at either end.
  EXPECT_EQ(UIMath::ConstrainRect({-50, -300}, {50, 30}, areaMin, areaMax), Vector2(0, 20));
  EXPECT_EQ(UIMath::ConstrainRect({-50, -300}, {50, 80}, areaMin, areaMax), Vector2(0, 0));
  EXPECT_EQ(UIMath::ConstrainRect({-50, -20}, {50, 300}, areaMin, areaMax), Vector2(0, -30));
  EXPECT_EQ(UIMath::ConstrainRect({-300, 0}, {-50, 10}, areaMin, areaMax), Vector2(150, 0));
}

class SpringPositionTest : public ::testing::Test {
 protected:
  Engine engine;
};

TEST_F(SpringPositionTest, StopsShortOfTheTargetWithinAboutThreePercent) {
  GameObject* go = GameObject::Create("focus");
  int finished = 0;
  SpringPosition* sp = SpringPosition::Begin(go, Vector3(100.0f, 0.0f, 0.0f), 4.0f);
  sp->worldSpace = true;
  sp->ignoreTimeScale = true;
  sp->onFinished = [&] { ++finished; };
  int frames = 0;
  while (sp->enabled() && frames < 500) {
    engine.Tick(1.0f / 60.0f);
    ++frames;
  }
  EXPECT_EQ(finished, 1);
  // 17 steps a frame: 0.996^(17 m) <= sqrt(0.001) first holds at m = 51.
  EXPECT_EQ(frames, 51);
  const float left = 100.0f - go->transform()->position().x;
  EXPECT_GT(left, 0.0f);  // no snap
  EXPECT_LE(left, 100.0f * std::sqrt(0.001f) + 1e-3f);
}

TEST_F(SpringPositionTest, BeginRestartsAStoppedSpringAndDropsTheOldCallback) {
  GameObject* go = GameObject::Create("focus");
  int calls = 0;
  SpringPosition* sp = SpringPosition::Begin(go, Vector3(1.0f, 0.0f, 0.0f), 1000.0f);
  sp->onFinished = [&] { ++calls; };
  engine.Tick(0.01f);
  EXPECT_FALSE(sp->enabled());
  EXPECT_EQ(calls, 1);
  SpringPosition* again = SpringPosition::Begin(go, Vector3(5.0f, 0.0f, 0.0f), 1000.0f);
  EXPECT_EQ(again, sp);
  EXPECT_TRUE(sp->enabled());
  engine.Tick(0.01f);
  EXPECT_EQ(calls, 1);  // the callback was cleared by Begin
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 5.0f);
}

TEST_F(SpringPositionTest, ScaledTimeFreezesAndUnscaledDoesNot) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  SpringPosition::Begin(a, Vector3(10.0f, 0.0f, 0.0f), 10.0f);
  SpringPosition::Begin(b, Vector3(10.0f, 0.0f, 0.0f), 10.0f)->ignoreTimeScale = true;
  Time::SetTimeScale(0.0f);
  engine.Tick(0.1f);
  Time::SetTimeScale(1.0f);
  EXPECT_EQ(a->transform()->localPosition().x, 0.0f);
  EXPECT_GT(b->transform()->localPosition().x, 0.0f);
}

}  // namespace
}  // namespace ostrel::ui
