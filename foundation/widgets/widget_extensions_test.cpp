/*
 * Runs fades against a hand-ticked engine and compares the target's alpha, colour or clip offset
 * with expected values. The fixture starts every routine on its own host object, so the caller
 * stays active when a test switches the target off. Starting a routine runs it up to its first
 * wait, which is why some checks come before any tick. After that, time moves only through the
 * engine's tick calls, multiplied by the global time scale.
 */
#include "foundation/widgets/widget_extensions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/animated_alpha.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::Common {
namespace {

using namespace ostrel;
using namespace ostrel::ui;

class Host : public Behaviour {};

class WidgetFadeTest : public ::testing::Test {
 protected:
  void SetUp() override { host = GameObject::Create("host")->AddComponent<Host>(); }
  // The time scale is static, so a test that stops game time would otherwise leave later tests
  // with frames of no length.
  void TearDown() override { Time::SetTimeScale(1.0f); }
  Coroutine Run(Routine r) { return host->StartCoroutine(std::move(r)); }
  Engine engine;
  Host* host = nullptr;
};

TEST_F(WidgetFadeTest, EveryFadeEndsOnItsExactEndValueWhateverTheFrames) {
  // Each row is a pattern of frame lengths, repeated until the 0.45 s fades end. {2.0f} passes the
  // whole duration in one frame; {0.3f, 0.0f} puts a frame of no length between two steps, so 0.45
  // is passed only in the third frame.
  const std::vector<std::vector<float>> timings = {
      {0.1f}, {0.016f}, {0.033f, 0.5f}, {0.07f, 0.011f, 0.2f}, {2.0f}, {0.3f, 0.0f}};
  for (const auto& frames : timings) {
    GameObject* go = GameObject::Create("target");
    auto* panel = go->AddComponent<UIPanel>();
    auto* widget = GameObject::Create("w")->AddComponent<UIWidget>();
    Coroutine a = Run(WidgetExtensions::CoroutineFade(panel, 0.2f, 0.9f, 0.45f));
    Coroutine b = Run(WidgetExtensions::CoroutineFadeColor(widget, Color(0.3f, 0.6f, 0.9f, 0.7f), 0.45f));
    Coroutine c = Run(WidgetExtensions::CoroutineWipe(panel, Vector2(0, 0), Vector2(13.7f, -4.1f), 0.45f));
    // The cap of 200 frames turns a fade that never ends into a failed check instead of a hang.
    for (int i = 0; i < 200 && !(a.isDone() && b.isDone() && c.isDone()); ++i) {
      engine.Tick(frames[i % frames.size()]);
      EXPECT_GE(panel->alpha(), 0.2f);
      EXPECT_LE(panel->alpha(), 0.9f);
    }
    EXPECT_TRUE(a.isDone() && b.isDone() && c.isDone());
    EXPECT_EQ(panel->alpha(), 0.9f);
    EXPECT_EQ(widget->color(), Color(0.3f, 0.6f, 0.9f, 0.7f));
    EXPECT_EQ(panel->clipOffset(), Vector2(13.7f, -4.1f));
  }
}

TEST_F(WidgetFadeTest, FadeInActivatesAndRisesFromZero) {
  GameObject* go = GameObject::Create("panel");
  auto* panel = go->AddComponent<UIPanel>();
  go->SetActive(false);
  Coroutine c = Run(WidgetExtensions::FadeIn(panel, 0.5f));
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(panel->alpha(), 0.0f);
  // A quarter second of a half-second fade gives 0.25 / 0.5 = 0.5; the three frames after it run
  // past the end.
  engine.Tick(0.25f);
  EXPECT_NEAR(panel->alpha(), 0.5f, 1e-5f);
  engine.TickFrames(3, 0.25f);
  EXPECT_EQ(panel->alpha(), 1.0f);
  EXPECT_TRUE(c.isDone());
}

TEST_F(WidgetFadeTest, FadeOutAppliesKeepActiveOnlyAfterAFullFade) {
  GameObject* pgo = GameObject::Create("panel");
  auto* panel = pgo->AddComponent<UIPanel>();
  Run(WidgetExtensions::FadeOut(panel, 0.2f, true));
  engine.TickFrames(4, 0.1f);
  EXPECT_TRUE(pgo->activeSelf());
  EXPECT_EQ(panel->alpha(), 0.0f);

  GameObject* wgo = GameObject::Create("widget");
  auto* widget = wgo->AddComponent<UIWidget>();
  Run(WidgetExtensions::FadeOut(widget, 0.2f, false));
  engine.TickFrames(4, 0.1f);
  EXPECT_FALSE(wgo->activeSelf());
  EXPECT_EQ(widget->alpha(), 0.0f);

  // An inactive widget: no fade and keepActive is not applied.
  widget->SetAlpha(1.0f);
  Run(WidgetExtensions::FadeOut(widget, 0.2f, true));
  engine.TickFrames(4, 0.1f);
  EXPECT_FALSE(wgo->activeSelf());
  EXPECT_EQ(widget->alpha(), 1.0f);
  Run(WidgetExtensions::FadeToColor(widget, 0.2f, Color::red));
  engine.TickFrames(4, 0.1f);
  EXPECT_EQ(widget->color(), Color::white);
}

TEST_F(WidgetFadeTest, DeactivatingTheTargetFreezesTheFadeAndTheCallerNeverGoesOn) {
  GameObject* go = GameObject::Create("a");
  auto* animated = go->AddComponent<AnimatedAlpha>();
  // The caller waits on the host while the fade runs on the target. Three frames of 0.1 s bring
  // alpha from 1 to 0.7. With keepActive true, a caller that went on would show up as an active
  // object.
  Coroutine c = Run(WidgetExtensions::FadeOut(animated, 1.0f, true));
  engine.TickFrames(3, 0.1f);
  const float frozen = animated->alpha;
  EXPECT_NEAR(frozen, 0.7f, 1e-5f);
  go->SetActive(false);
  engine.TickFrames(20, 0.1f);
  EXPECT_EQ(animated->alpha, frozen);
  EXPECT_FALSE(go->activeSelf());  // keepActive never applied
}

TEST_F(WidgetFadeTest, StoppedGameTimeHoldsAFadeAndZeroDurationEndsAtOnce) {
  auto* widget = GameObject::Create("w")->AddComponent<UIWidget>();
  // At scale 0 ten frames add no game time; at scale 1 the same ten frames cover twice the 0.5 s
  // needed.
  Time::SetTimeScale(0.0f);
  Run(WidgetExtensions::CoroutineFade(widget, 1.0f, 0.0f, 0.5f));
  engine.TickFrames(10, 0.1f);
  EXPECT_EQ(widget->alpha(), 1.0f);
  Time::SetTimeScale(1.0f);
  engine.TickFrames(10, 0.1f);
  EXPECT_EQ(widget->alpha(), 0.0f);

  auto* panel = GameObject::Create("p")->AddComponent<UIPanel>();
  Coroutine c = Run(WidgetExtensions::CoroutineFade(panel, 1.0f, 0.25f, 0.0f));
  EXPECT_TRUE(c.isDone());
  EXPECT_EQ(panel->alpha(), 0.25f);  // never a value of 0 / 0
}

}  // namespace
}  // namespace MOSK::Common
