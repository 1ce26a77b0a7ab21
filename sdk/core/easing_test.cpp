/*
 * Steps easing routines by hand: each test advances the engine clock by a chosen frame time,
 * resumes the routine once, and compares the transform, layout or recorded value with what that
 * many frames should give. A false result from MoveNext means the routine has ended, so the loops
 * on Step run it to completion. The tests also pin down when completion callbacks run and how a
 * routine reacts when its target is destroyed midway. The periodic functions at the end take the
 * time as an argument and need no engine.
 */
#include "sdk/core/easing.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"

namespace KelvaneNet::Utils {
namespace {

using ostrel::Vector3;

class EasingTest : public testing::Test {
 protected:
  void SetUp() override {
    object_ = ostrel::GameObject::Create("Eased");
    transform_ = object_->transform();
  }
  // One frame of `dt`, then one step of the routine (as the frame loop does).
  bool Step(ostrel::Routine& routine, float dt = 0.1f) {
    // The tick has to come first: the routine advances by the frame time that the tick sets.
    engine_.Tick(dt);
    return routine.MoveNext();
  }

  // Being a member, the engine exists before SetUp creates the object and outlives every step of
  // the test.
  ostrel::Engine engine_;
  ostrel::GameObject* object_ = nullptr;
  ostrel::Transform* transform_ = nullptr;
};

TEST_F(EasingTest, LinearMoveReachesTargetOnTenthStepAndCallsBackOnEleventh) {
  int called = 0;
  auto routine = Easing::MoveTo(transform_, Vector3(10, 0, 0), 1.0f, Easing::Linear, [&] { ++called; });
  EXPECT_EQ(transform_->localPosition(), Vector3(0, 0, 0));  // nothing before the first step
  for (int i = 1; i <= 10; ++i) {
    // At 0.1 s per step, step i is i tenths of the 1 s move, so x equals i. The tenth step still
    // returns true, because the routine finds its end only when resumed once more.
    ASSERT_TRUE(Step(routine));
    EXPECT_NEAR(transform_->localPosition().x, i, 1e-4f) << i;
  }
  // The end is compared exactly, unlike the steps above: the routine must land on the target
  // itself, not on a rounded sum of tenths.
  EXPECT_EQ(transform_->localPosition().x, 10.0f);
  EXPECT_EQ(called, 0);
  EXPECT_FALSE(Step(routine));
  EXPECT_EQ(called, 1);
}

TEST_F(EasingTest, EaseKindsForwardToTheFoundationEasers) {
  // QuadIn halfway is 0.25 of the way; an out-of-range kind falls back to linear.
  struct Case {
    Easing::EaseType type;
    float halfway;
  };
  // Halfway along a move of 10, QuadIn gives 10 * 0.5 * 0.5 = 2.5 and linear gives 5.
  const Case cases[] = {{Easing::EaseType::QuadIn, 2.5f},
                        {Easing::EaseType::Linear, 5.0f},
                        {static_cast<Easing::EaseType>(99), 5.0f}};
  for (const auto& c : cases) {
    // The case before left the transform at x = 10, so each case has to start from the origin
    // again.
    transform_->SetLocalPosition(Vector3(0, 0, 0));
    auto routine = Easing::MoveTo(transform_, Vector3(10, 0, 0), 1.0f, c.type);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step(routine));
    EXPECT_NEAR(transform_->localPosition().x, c.halfway, 1e-4f) << static_cast<int>(c.type);
    while (Step(routine)) {
    }
    EXPECT_EQ(transform_->localPosition().x, 10.0f);
  }
}

// Records the rect sizes its object goes through.
class SizeLog : public ostrel::Behaviour, public ostrel::canvas::IRectTransformListener {
 public:
  void OnRectTransformDimensionsChange() override {
    // Reads the size inside the notification, so each entry is the rect as it stood right after
    // that one change.
    sizes.push_back(GetComponent<ostrel::canvas::RectTransform>()->rect().size());
  }
  std::vector<ostrel::Vector2> sizes;
};

TEST_F(EasingTest, LayoutAndRectSizesEaseBothAxesWithOneFraction) {
  auto* element = object_->AddComponent<ostrel::canvas::LayoutElement>();
  element->SetMinWidth(10);
  element->SetMinHeight(20);
  auto* rt = ostrel::canvas::RectTransform::Of(object_);
  rt->SetSizeDelta(ostrel::Vector2(100, 50));
  // Added after the starting size is set, so the log begins with the first change made by the
  // easing.
  auto* sizes = object_->AddComponent<SizeLog>();
  int done = 0;
  auto layout = Easing::ScaleLayoutTo(element, 30, 60, 1.0f, [](float t) { return t * t; }, [&] { ++done; });
  auto rect = Easing::ScaleRectransformTo(rt, 200, 150, 1.0f, Easing::Linear, [&] { ++done; });
  for (int i = 0; i < 5; ++i) {
    // Both routines share one tick; calling Step for each would move the clock twice per pass.
    engine_.Tick(0.1f);
    layout.MoveNext();
    rect.MoveNext();
  }
  EXPECT_NEAR(element->minWidth(), 10 + 20 * 0.25f, 1e-4f);  // both axes share the eased fraction 0.5^2
  EXPECT_NEAR(element->minHeight(), 20 + 40 * 0.25f, 1e-4f);
  // The rect is eased linearly and is halfway: 100 + 100 * 0.5 = 150 wide and 50 + 100 * 0.5 = 100
  // high.
  EXPECT_NEAR(rt->rect().width, 150, 1e-3f);
  EXPECT_NEAR(rt->rect().height, 100, 1e-3f);
  // The single bar evaluates both sides. A short-circuit or would leave the rect routine unstepped
  // for as long as the layout routine is still running.
  while (Step(layout) | rect.MoveNext()) {
  }
  EXPECT_EQ(element->minWidth(), 30.0f);
  EXPECT_EQ(element->minHeight(), 60.0f);
  EXPECT_EQ(rt->rect().size(), ostrel::Vector2(200, 150));
  // The width is set first, then the height.
  ASSERT_GE(sizes->sizes.size(), 2u);
  EXPECT_NE(sizes->sizes[0].x, 100.0f);
  // The first notification still shows the old height of 50, which proves that width and height
  // arrive as two separate changes.
  EXPECT_EQ(sizes->sizes[0].y, 50.0f);
  EXPECT_NE(sizes->sizes[1].y, 50.0f);
  EXPECT_EQ(done, 2);
}

TEST_F(EasingTest, DestroyedLayoutElementEndsTheRoutineWithAnError) {
  auto* element = object_->AddComponent<ostrel::canvas::LayoutElement>();
  auto layout = Easing::ScaleLayoutTo(element, 30, 60, 1.0f, Easing::Linear);
  // One good step first, so the element disappears from under a routine that is already running.
  ASSERT_TRUE(Step(layout));
  ostrel::Object::DestroyImmediate(element);
  EXPECT_THROW(Step(layout), std::runtime_error);
}

TEST_F(EasingTest, ZeroDurationAppliesTheTargetAtOnce) {
  std::vector<float> values;
  bool done = false;
  auto routine = Easing::EaseFromTo(0.0f, 5.0f, 0.0f, Easing::Linear, [&](float v) { values.push_back(v); },
                                    [&] { done = true; });
  // With no duration the very first step ends the routine, after delivering the target as its
  // single value and running the callback.
  EXPECT_FALSE(Step(routine));
  EXPECT_EQ(values, std::vector<float>{5.0f});
  EXPECT_TRUE(done);
}

TEST_F(EasingTest, EasedValuesAndTheExactEnd) {
  std::vector<float> values;
  auto quad = [](float t) { return t * t; };
  auto routine = Easing::EaseFromTo(0.0f, 100.0f, 0.4f, quad, [&](float v) { values.push_back(v); });
  while (Step(routine, 0.1f)) {
  }
  // Four frames of 0.1 s give the fractions 0.25, 0.5, 0.75 and 1, so 6.25, 25, 56.25 and 100; the
  // fifth value is the target, delivered once more at the end.
  ASSERT_EQ(values.size(), 5u);
  EXPECT_NEAR(values[0], 6.25f, 1e-3f);
  EXPECT_NEAR(values[1], 25.0f, 1e-3f);
  EXPECT_EQ(values.back(), 100.0f);
}

TEST_F(EasingTest, FromFormsSetTheStartWhenCalled) {
  transform_->SetLocalPosition(Vector3(1, 1, 1));
  // The given value is written by the call itself, and the position held until then, (1, 1, 1),
  // becomes the target.
  auto routine = Easing::MoveFrom(transform_, Vector3(5, 5, 5), 0.2f);
  EXPECT_EQ(transform_->localPosition(), Vector3(5, 5, 5));  // not started yet
  while (Step(routine)) {
  }
  EXPECT_EQ(transform_->localPosition(), Vector3(1, 1, 1));

  transform_->SetLocalScale(Vector3(1, 1, 1));
  auto scale = Easing::ScaleFrom(transform_, Vector3(2, 2, 2), 0.1f);
  EXPECT_EQ(transform_->localScale(), Vector3(2, 2, 2));
  while (Step(scale)) {
  }
  EXPECT_EQ(transform_->localScale(), Vector3(1, 1, 1));
}

TEST_F(EasingTest, CurveAndRotate) {
  auto curve = Easing::CurveTo(transform_, Vector3(0, 2, 0), Vector3(2, 0, 0), 0.2f);
  ASSERT_TRUE(Step(curve));
  // t = 0.5: 0.25 * start + 0.5 * control + 0.25 * target
  EXPECT_NEAR(transform_->localPosition().x, 0.5f, 1e-5f);
  // Only the control point has a height, so y is 0.5 * 2 = 1, while x comes from the target alone:
  // 0.25 * 2 = 0.5.
  EXPECT_NEAR(transform_->localPosition().y, 1.0f, 1e-5f);
  while (Step(curve)) {
  }
  EXPECT_EQ(transform_->localPosition(), Vector3(2, 0, 0));

  const auto target = ostrel::Quaternion::Euler(0, 0, 90);
  auto rotate = Easing::RotateTo(transform_, target, 0.3f);
  while (Step(rotate)) {
  }
  EXPECT_EQ(transform_->localRotation(), target);
}

TEST_F(EasingTest, MoveToSurvivesADestroyedTransformOthersRaise) {
  int called = 0;
  auto move = Easing::MoveTo(transform_, Vector3(1, 0, 0), 0.3f, Easing::Linear, [&] { ++called; });
  auto scale = Easing::ScaleTo(transform_, Vector3(2, 2, 2), 0.3f);
  ASSERT_TRUE(Step(move));
  ASSERT_TRUE(scale.MoveNext());
  // Destroying the object takes its transform along. The move then finishes quietly and still runs
  // its callback once, whereas the scale raises an error on its next step.
  ostrel::Object::DestroyImmediate(object_);
  while (Step(move)) {
  }
  EXPECT_EQ(called, 1);
  EXPECT_THROW(scale.MoveNext(), std::runtime_error);
}

TEST_F(EasingTest, ShakeReturnsToTheStartAndZeroAmountStaysPut) {
  transform_->SetLocalPosition(Vector3(3, 4, 5));
  auto still = Easing::Shake(transform_, 0.0f, 0.3f);
  while (Step(still)) EXPECT_EQ(transform_->localPosition(), Vector3(3, 4, 5));

  auto shake = Easing::Shake(transform_, Vector3(1, 2, 0), 0.5f);
  bool moved = false;
  while (Step(shake)) {
    const Vector3 p = transform_->localPosition();
    // The amount limits each axis separately around the start: x stays within 2 to 4, y within 2
    // to 6, and z, with an amount of 0, does not move.
    EXPECT_LE(std::fabs(p.x - 3), 1.0f);
    EXPECT_LE(std::fabs(p.y - 4), 2.0f);
    EXPECT_EQ(p.z, 5.0f);
    moved = moved || p != Vector3(3, 4, 5);
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(transform_->localPosition(), Vector3(3, 4, 5));
}

TEST_F(EasingTest, Waits) {
  auto none = Easing::Wait(0.0f);
  EXPECT_FALSE(Step(none));
  auto wait = Easing::Wait(0.25f);
  int steps = 0;
  while (Step(wait)) ++steps;
  // Counts the steps after which the wait goes on: three frames of 0.1 s for 0.25 s, with the
  // fourth step ending it.
  EXPECT_EQ(steps, 3);
  auto ready = Easing::WaitUntil([] { return true; });
  EXPECT_FALSE(Step(ready));
  int asks = 0;
  // True on the third ask alone, so a final count of 3 shows that asking stops at the first yes.
  auto later = Easing::WaitUntil([&] { return ++asks == 3; });
  while (Step(later)) {
  }
  EXPECT_EQ(asks, 3);
}

TEST(EasingPeriodicTest, LoopAndWaveTables) {
  struct Case {
    // The loops use a period of 2: time 1 is halfway and gives 0.5, time 2 wraps back to the start
    // value. The offset is a fraction of the period, so 0.25 at time 0 gives 0.25.
    float time, from, to, offset, expected;
  } loops[] = {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0.5f}, {2, 0, 1, 0, 0}, {1.5f, 0, 1, 0, 0.75f},
               {0, 1, 0, 0, 1}, {1, 1, 0, 0, 0.5f}, {2, 1, 0, 0, 1},  {0, 0, 1, 0.25f, 0.25f},
               {3, 2, 2, 0, 2}};
  for (const Case& c : loops) EXPECT_NEAR(Easing::LoopAt(c.time, 2.0f, c.from, c.to, c.offset), c.expected, 1e-5f);
  EXPECT_EQ(Easing::LoopAt(1.0f, 0.0f, 3.0f, 4.0f), 3.0f);  // no period

  // The waves have a period of 4 between 0 and 2: they start at the middle, 1, peak at time 1 and
  // bottom out at time 3. An offset of 0.25 is a quarter period and starts at the peak.
  const Case waves[] = {{0, 0, 2, 0, 1}, {1, 0, 2, 0, 2}, {2, 0, 2, 0, 1}, {3, 0, 2, 0, 0}, {0, 0, 2, 0.25f, 2}};
  for (const Case& c : waves) EXPECT_NEAR(Easing::WaveAt(c.time, 4.0f, c.from, c.to, c.offset), c.expected, 1e-5f);
}

}  // namespace
}  // namespace KelvaneNet::Utils
