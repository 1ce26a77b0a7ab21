/*
 * Checks the progress curve against a table of values, then runs slides in simulated time with
 * 0.02 s ticks. Each slide test starts a routine on host, lets Run advance the clock and compares
 * the local position with the place recorded at (-420, 40, 0). Waits for a finished slide run a
 * little past its duration, so that the exact end position has been set.
 */
#include "game_ui/sliding_element.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {
namespace {

using ostrel::Vector3;

TEST(SlideProgressTest, SmoothAcceleratingAndBoth) {
  struct Case {
    float t;
    bool smooth, accelerating;
    float expected;
  } cases[] = {
      {0.5f, false, false, 0.5f},
      {0.25f, true, false, 0.103515625f},  // t^3 (10 + t (6t - 15))
      {0.5f, true, false, 0.5f},
      {0.5f, false, true, 0.25f},
      {0.25f, true, true, 0.103515625f * 0.103515625f},  // smoothed first, then squared
      {1.2f, false, false, 1.0f},                        // clamped
      {0.0f, true, true, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SlidingElement::SlideProgress(c.t, c.smooth, c.accelerating), c.expected, 1e-6f)
        << c.t << " " << c.smooth << " " << c.accelerating;
}

class SlidingElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go = ostrel::GameObject::Create("Button");
    // Set before the component is added, so this is the place it records on waking.
    go->transform()->SetLocalPosition(Vector3(-420, 40, 0));
    slide = go->AddComponent<SlidingElement>();
    host = ostrel::GameObject::Create("Host")->AddComponent<SlidingElement>();
    engine.Tick(0.02f);
  }
  void Run(float seconds) {
    // The margin of 1e-6 in the loop keeps rounding in the summed ticks from adding one tick too
    // many.
    const double end = ostrel::Time::timeAsDouble() + seconds;
    while (ostrel::Time::timeAsDouble() < end - 1e-6) engine.Tick(0.02f);
  }
  Vector3 At() const { return go->transform()->localPosition(); }
  ostrel::Engine engine;
  ostrel::GameObject* go = nullptr;
  SlidingElement* slide = nullptr;
  SlidingElement* host = nullptr;  // runs routines for an element that deactivates itself
};

TEST_F(SlidingElementTest, SlideElementSamplesAndEndsExactly) {
  host->StartCoroutine(slide->SlideElement(Vector3(100, 0, 0), 1.0f, false, true));
  Run(0.5f);
  // One tick more would give 0.52 squared, about 2 units further, which the tolerance of 2.5
  // allows.
  EXPECT_NEAR(At().x, -420.0f + 100.0f * 0.25f, 2.5f);  // accelerating: a quarter of the way at half time
  Run(0.6f);
  EXPECT_FLOAT_EQ(At().x, -320.0f);
}

TEST_F(SlidingElementTest, InThenOutEndAtThePlaceAndInactive) {
  host->StartCoroutine(slide->SlidingInAnimation(Vector3(300, 0, 0), true));
  engine.Tick(0.02f);
  // After one tick the smoothed progress is still close to zero, so the element stands near -720.
  EXPECT_LT(At().x, -420.0f - 250.0f);  // jumped back by the direction first
  Run(0.75f);
  EXPECT_EQ(At(), Vector3(-420, 40, 0));
  EXPECT_TRUE(go->activeSelf());
  host->StartCoroutine(slide->SlidingOutAnimation(Vector3(-300, 0, 0), false));
  Run(0.4f);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(At(), Vector3(-420, 40, 0));
}

TEST_F(SlidingElementTest, AnInterruptedSlideDoesNotShiftTheNextOne) {
  ostrel::Coroutine out = host->StartCoroutine(slide->SlidingOutAnimation(Vector3(-300, 0, 0), false));
  Run(0.1f);
  host->StopCoroutine(out);
  // 0.1 s of 0.35 s gives a smoothed progress of about 0.14, some 43 units to the left.
  EXPECT_NE(At().x, -420.0f);  // stopped halfway, displaced
  host->StartCoroutine(slide->SlidingInAnimation(Vector3(300, 0, 0), false));
  Run(0.4f);
  EXPECT_EQ(At(), Vector3(-420, 40, 0));
}

TEST_F(SlidingElementTest, SlideOutsLeaveTheElementDisplacedAndActive) {
  host->StartCoroutine(slide->CoroutineSlideOut(true, false));
  Run(0.75f);
  EXPECT_EQ(At(), Vector3(-1120, 40, 0));
  EXPECT_TRUE(go->activeSelf());
  // Needed since the next slide starts from the current position; without it, x would stay at
  // -1120.
  slide->ResetToPlace();
  host->StartCoroutine(slide->CoroutineSlideOutTop());
  Run(0.75f);
  EXPECT_EQ(At(), Vector3(-420, 490, 0));
}

TEST_F(SlidingElementTest, TheEmbellishmentHidesOnSlideIn) {
  ostrel::GameObject* deco = ostrel::GameObject::Create("Deco");
  slide->SpriteEmbellishment = deco;
  host->StartCoroutine(slide->SlideButtonFromBottom(true));
  // No tick has run yet: StartCoroutine itself runs the routine up to its first wait.
  EXPECT_FALSE(deco->activeSelf());
  Run(0.4f);
  EXPECT_EQ(At(), Vector3(-420, 40, 0));
}

}  // namespace
}  // namespace MOSK::VARN
