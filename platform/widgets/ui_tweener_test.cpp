/*
 * Drives tweens by ticking an engine by hand and checks the values they write, when they stop and
 * how often they report it. Each test builds its own engine first, because the objects, widgets
 * and tweens are created and ticked under it. The fixture shares one alpha tween from 0 to 1 over
 * one second, so after n ticks of 0.1 the alpha reads as n tenths. Its finish handler collects
 * directions in a list, which shows both the number of finishes and the way the tween was running.
 * The last two tests build their own scenes for the other tween kinds and for playing a group.
 */
#include "platform/widgets/ui_tweener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_play_tween.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go = GameObject::Create("w");
    widget = go->AddComponent<UIWidget>();
    tween = go->AddComponent<TweenAlpha>();
    // Disabled so that no tick moves the tween before a test has set its delay, style or duration
    // and asked it to play.
    tween->SetEnabled(false);
    tween->from = 0.0f;
    tween->to = 1.0f;
    tween->duration = 1.0f;
    tween->AddOnFinished([this] {
      // Toggle serves as the error mark: it is recorded when the running tween is not the current
      // one inside its own handler, and then matches neither Forward nor Reverse in the checks.
      finished.push_back(UITweener::current() == tween ? tween->direction() : UITweener::Direction::Toggle);
    });
  }
  void Ticks(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Tick(dt);
  }
  Engine engine;
  GameObject* go = nullptr;
  UIWidget* widget = nullptr;
  TweenAlpha* tween = nullptr;
  std::vector<UITweener::Direction> finished;
};

TEST_F(TweenTest, ForwardTimelineEndsExactlyOnItsLastFrame) {
  tween->ResetToBeginning();
  tween->PlayForward();
  EXPECT_EQ(widget->alpha(), 0.0f);  // starts counting next frame
  Ticks(5);
  EXPECT_NEAR(widget->alpha(), 0.5f, 1e-5f);
  EXPECT_TRUE(tween->enabled());
  // Nine ticks make 0.9 of the second, so the tween must still be enabled and must not have
  // reported yet.
  Ticks(4);
  EXPECT_TRUE(tween->enabled());
  EXPECT_TRUE(finished.empty());
  Ticks(1);  // ceil(1 / 0.1) = 10 frames
  EXPECT_EQ(widget->alpha(), 1.0f);
  EXPECT_FALSE(tween->enabled());
  EXPECT_EQ(tween->tweenFactor(), 1.0f);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], UITweener::Direction::Forward);
  // Extra ticks past the end prove that a finished tween does not report a second time.
  Ticks(3);
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(TweenTest, ReverseFromTheMiddleRunsBackFromWhereItStood) {
  tween->ResetToBeginning();
  tween->PlayForward();
  Ticks(4);
  EXPECT_NEAR(tween->tweenFactor(), 0.4f, 1e-5f);
  // Turning round must not jump: the factor stays at 0.4, three ticks bring it to 0.1 and the
  // fourth lands exactly on 0.
  tween->PlayReverse();
  EXPECT_NEAR(widget->alpha(), 0.4f, 1e-5f);
  Ticks(3);
  EXPECT_NEAR(widget->alpha(), 0.1f, 1e-5f);
  Ticks(1);
  EXPECT_EQ(widget->alpha(), 0.0f);
  EXPECT_FALSE(tween->enabled());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], UITweener::Direction::Reverse);
}

TEST_F(TweenTest, ResetGoesToTheStartOfTheCurrentDirection) {
  // The direction is set before the reset because the reset reads it: reverse starts at factor 1,
  // forward at factor 0.
  tween->PlayReverse();
  tween->ResetToBeginning();
  EXPECT_EQ(tween->tweenFactor(), 1.0f);
  EXPECT_EQ(widget->alpha(), 1.0f);
  tween->PlayForward();
  tween->ResetToBeginning();
  EXPECT_EQ(tween->tweenFactor(), 0.0f);
  EXPECT_EQ(widget->alpha(), 0.0f);
}

TEST_F(TweenTest, SampleAppliesEveryMethodWithExactEnds) {
  for (auto method : {UITweener::Method::Linear, UITweener::Method::EaseIn, UITweener::Method::EaseOut,
                      UITweener::Method::EaseInOut, UITweener::Method::BounceIn, UITweener::Method::BounceOut}) {
    tween->method = method;
    // The ends are compared exactly, not nearly, so an easing curve that misses 0 or 1 by a
    // rounding error fails here.
    tween->Sample(0.0f, false);
    EXPECT_EQ(widget->alpha(), 0.0f);
    tween->Sample(1.0f, true);
    EXPECT_EQ(widget->alpha(), 1.0f);
  }
  // The midpoint tells the curves apart: easing in lags behind the linear 0.5, easing out runs
  // ahead of it.
  tween->method = UITweener::Method::EaseIn;
  tween->Sample(0.5f, false);
  EXPECT_LT(widget->alpha(), 0.5f);
  tween->method = UITweener::Method::EaseOut;
  tween->Sample(0.5f, false);
  EXPECT_GT(widget->alpha(), 0.5f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndScaledTimeCanFreezeIt) {
  tween->delay = 0.3f;
  tween->ResetToBeginning();
  tween->PlayForward();
  // Two ticks reach 0.2 of the 0.3 second delay, so nothing moves; three more reach 0.5, which is
  // past it.
  Ticks(2);
  EXPECT_EQ(widget->alpha(), 0.0f);
  Ticks(3);
  EXPECT_GT(widget->alpha(), 0.0f);

  tween->ignoreTimeScale = false;
  const float before = widget->alpha();
  Time::SetTimeScale(0.0f);
  Ticks(5);
  // The time scale is set through a static call and outlives this fixture, so it is put back
  // before the check, ahead of any later test.
  Time::SetTimeScale(1.0f);
  EXPECT_EQ(widget->alpha(), before);
}

TEST_F(TweenTest, LoopAndPingPongNeverFinish) {
  tween->style = UITweener::Style::Loop;
  tween->duration = 1.0f;
  tween->ResetToBeginning();
  tween->PlayForward();
  // Five ticks of 0.25 make 1.25 durations: Loop wraps to 0.25, while PingPong turns at 1 and
  // comes back to 0.75.
  Ticks(5, 0.25f);
  EXPECT_NEAR(tween->tweenFactor(), 0.25f, 1e-5f);
  EXPECT_TRUE(tween->enabled());

  tween->style = UITweener::Style::PingPong;
  tween->ResetToBeginning();
  tween->PlayForward();
  Ticks(5, 0.25f);
  EXPECT_NEAR(tween->tweenFactor(), 0.75f, 1e-5f);
  EXPECT_EQ(tween->direction(), UITweener::Direction::Reverse);
  EXPECT_TRUE(finished.empty());
}

// No tick is run here, so the end value, the disabling and the report must all come from the play
// call itself.
TEST_F(TweenTest, ZeroDurationFinishesInThePlayCall) {
  tween->duration = 0.0f;
  tween->PlayForward();
  EXPECT_EQ(widget->alpha(), 1.0f);
  EXPECT_FALSE(tween->enabled());
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(TweenTest, BeginStartsFromTheCurrentValue) {
  widget->SetAlpha(0.2f);
  TweenAlpha* t = TweenAlpha::Begin(go, 0.5f, 0.7f);
  // Begin reuses the tween already on the object and empties its handlers, so the fixture's list
  // is of no use in this test.
  EXPECT_EQ(t, tween);
  EXPECT_FLOAT_EQ(t->from, 0.2f);
  EXPECT_TRUE(t->onFinished.empty());
  Ticks(5);
  EXPECT_EQ(widget->alpha(), 0.7f);
  EXPECT_FALSE(t->enabled());

  TweenAlpha::Begin(go, 0.0f, 0.1f);  // no duration: the end at once
  EXPECT_EQ(widget->alpha(), 0.1f);
}

TEST_F(TweenTest, OneShotHandlersRunOnce) {
  int once = 0;
  tween->AddOnFinished([&] { ++once; }, true);
  tween->duration = 0.2f;
  tween->PlayForward();
  // A duration of 0.2 needs two ticks; the third is spare. Both plays reach the fixture's lasting
  // handler, but the one-shot handler sees just the first.
  Ticks(3);
  tween->PlayReverse();
  Ticks(3);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(finished.size(), 2u);
}

TEST(TweenKindsTest, EachKindReachesItsEndValue) {
  Engine engine;
  GameObject* go = GameObject::Create("k");
  UIWidget* w = go->AddComponent<UIWidget>();
  TweenPosition::Begin(go, 0.3f, Vector3(10.0f, 20.0f, 0.0f));
  TweenScale::Begin(go, 0.3f, Vector3(2.0f, 2.0f, 1.0f));
  TweenColor::Begin(go, 0.3f, Color(1.0f, 0.0f, 0.0f, 0.5f));
  TweenWidth::Begin(w, 0.3f, 40);
  TweenHeight::Begin(w, 0.3f, 60);
  TweenRotation::Begin(go, 0.3f, Quaternion::Euler(0.0f, 0.0f, 90.0f));
  // All six tweens run side by side for 0.3 seconds, each on its own property; the fourth frame is
  // spare.
  engine.TickFrames(4, 0.1f);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(10.0f, 20.0f, 0.0f));
  EXPECT_EQ(go->transform()->localScale(), Vector3(2.0f, 2.0f, 1.0f));
  EXPECT_EQ(w->color(), Color(1.0f, 0.0f, 0.0f, 0.5f));
  EXPECT_EQ(w->width(), 40);
  EXPECT_EQ(w->height(), 60);
  // The angle is read back from a rotation, so it is compared with a tolerance, unlike the other
  // values.
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 90.0f, 1e-3f);

  GameObject* target = GameObject::Create("target");
  target->transform()->SetPosition(Vector3(5.0f, 5.0f, 0.0f));
  GameObject* mover = GameObject::Create("mover");
  TweenTransform* tt = TweenTransform::Begin(mover, 0.2f, target->transform());
  // Set after Begin but before any frame runs, so it is in place by the time the move ends.
  tt->parentWhenFinished = true;
  engine.TickFrames(3, 0.1f);
  EXPECT_EQ(mover->transform()->position(), Vector3(5.0f, 5.0f, 0.0f));
  EXPECT_EQ(mover->transform()->parent(), target->transform());
}

TEST(PlayTweenTest, PlaysItsGroupAndReportsOnceAllFinished) {
  Engine engine;
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(root->transform(), false);
  root->AddComponent<UIWidget>();
  child->AddComponent<UIWidget>();
  auto* a = root->AddComponent<TweenAlpha>();
  a->duration = 0.2f;
  auto* b = child->AddComponent<TweenScale>();
  b->duration = 0.4f;
  b->to = Vector3(2, 2, 2);
  auto* other = child->AddComponent<TweenPosition>();
  // Group 1 keeps this tween out of the play, which leaves two active tweens although three sit on
  // the objects.
  other->tweenGroup = 1;
  for (UITweener* t : std::vector<UITweener*>{a, b, other}) t->SetEnabled(false);

  auto* play = root->AddComponent<UIPlayTween>();
  play->includeChildren = true;
  play->resetOnPlay = true;
  play->disableWhenFinished = UIPlayTween::DisableCondition::DisableAfterReverse;
  int done = 0;
  EventDelegate::Add(play->onFinished, [&] { ++done; });
  play->Play(true);
  EXPECT_EQ(play->activeCount(), 2);
  EXPECT_FALSE(other->enabled());
  // At 0.3 seconds the 0.2 tween is over but the 0.4 one is not, so nothing is reported; two more
  // frames finish both and give one report.
  engine.TickFrames(3, 0.1f);
  EXPECT_EQ(done, 0);
  engine.TickFrames(2, 0.1f);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(root->activeSelf());
  play->Play(false);
  engine.TickFrames(5, 0.1f);
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(root->activeSelf());  // disabled after the reverse play
}

}  // namespace
}  // namespace ostrel::ui
