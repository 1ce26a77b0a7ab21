// The tween helpers against the widget toolkit's own tweens.
#include <gtest/gtest.h>

#include "foundation/mosktools.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"
#include "platform/widgets/tweens.h"

namespace MOSK::Common {
namespace {

using ostrel::GameObject;
using ostrel::Vector3;

// Adds nothing to Behaviour; the test only needs a component to call StartCoroutine on.
class Runner : public ostrel::Behaviour {};

class ToolkitTweenTest : public ::testing::Test {
 protected:
  ostrel::Engine engine;
};

TEST_F(ToolkitTweenTest, RoutineResumesInTheFrameThePositionTweenFinishes) {
  GameObject* go = GameObject::Create("dialog");
  auto* tween = go->AddComponent<ostrel::ui::TweenPosition>();
  // Switched off first, so the enabled check after StartCoroutine shows that starting the tween
  // turned it on, before any tick.
  tween->SetEnabled(false);
  auto* runner = go->AddComponent<Runner>();
  int resumed = -1;
  // The lambda captures nothing and takes pointers as parameters, because parameters are copied
  // into the coroutine frame while the lambda object itself is gone after this statement.
  runner->StartCoroutine([](ostrel::ui::TweenPosition* t, int* frame) -> ostrel::Routine {
    co_await MOSKTools::CoroutineStartTween(t, Vector3(0, 0, 0), Vector3(0, 100, 0), 0.2f);
    *frame = ostrel::Time::frameCount();
  }(tween, &resumed));
  EXPECT_TRUE(tween->enabled());
  EXPECT_EQ(tween->to, Vector3(0, 100, 0));
  int finished = -1;
  // At 0.05 s a tick, the 0.2 s tween needs about 4 ticks; the cap of 20 makes a routine that
  // never resumes fail rather than hang.
  for (int i = 0; i < 20 && resumed < 0; ++i) {
    engine.Tick(0.05f);
    if (finished < 0 && !tween->enabled()) finished = ostrel::Time::frameCount();
  }
  // Without this check, two values still at -1 would compare equal below and pass.
  ASSERT_GT(finished, 0);
  EXPECT_EQ(resumed, finished);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(0, 100, 0));

  bool back = false;
  runner->StartCoroutine([](ostrel::ui::TweenPosition* t, bool* done) -> ostrel::Routine {
    co_await MOSKTools::CoroutinePlayReverse(t, true);
    *done = true;
  }(tween, &back));
  engine.TickFrames(10, 0.05f);
  EXPECT_TRUE(back);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(0, 0, 0));
}

TEST_F(ToolkitTweenTest, ThreeArgumentStartsByKind) {
  GameObject* go = GameObject::Create("piece");
  auto* scale = go->AddComponent<ostrel::ui::TweenScale>();
  MOSKTools::StartTween(scale, Vector3::one, Vector3(2, 2, 2));
  EXPECT_EQ(scale->from, Vector3::one);
  EXPECT_EQ(scale->to, Vector3(2, 2, 2));
  EXPECT_EQ(scale->tweenFactor(), 0.0f);
  EXPECT_TRUE(scale->enabled());

  auto* rotation = go->AddComponent<ostrel::ui::TweenRotation>();
  MOSKTools::StartTween(rotation, Vector3(0, 0, 90), Vector3(0, 0, 180));
  EXPECT_EQ(rotation->from, Vector3(0, 0, 90));
  // No tick has run yet, so the start rotation must be applied by StartTween itself. The tolerance
  // allows for rounding in the conversion to Euler angles.
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 90.0f, 1e-3f);

  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  b->transform()->SetPosition(Vector3(5, 0, 0));
  auto* move = go->AddComponent<ostrel::ui::TweenTransform>();
  move->duration = 0.1f;
  MOSKTools::StartTween(move, a->transform(), b->transform());
  EXPECT_EQ(move->to.get(), b->transform());
  // 30 ticks make 1.5 s, enough for both the 0.1 s move and the scale.
  engine.TickFrames(30, 0.05f);  // the scale tween's own duration is one second
  EXPECT_EQ(go->transform()->position(), Vector3(5, 0, 0));
  EXPECT_EQ(go->transform()->localScale(), Vector3(2, 2, 2));
}

}  // namespace
}  // namespace MOSK::Common
