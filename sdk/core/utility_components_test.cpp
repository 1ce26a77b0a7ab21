/*
 * Drives the components on real engine objects, advancing time by explicit ticks so that physics
 * steps, frames and delays are reproducible. The delay tests keep their own clock alongside the
 * engine and log each fired text with its time, so both the number of events and their distance
 * from the last input can be checked. The other tests look at the resulting object state or count
 * calls.
 */
#include "sdk/core/utility_components.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/core/transform.h"

namespace KelvaneNet::Utils {
namespace {

using ostrel::GameObject;
using ostrel::canvas::RectTransform;

class UtilityComponentsTest : public ::testing::Test {
 protected:
  ostrel::Engine engine;
};

TEST_F(UtilityComponentsTest, WaitingSwapsLabelAndSpinnerAndLeavesTheButtonAlone) {
  GameObject* go = GameObject::Create("button");
  auto* button = go->AddComponent<ostrel::canvas::Button>();
  auto* aib = go->AddComponent<ActivityIndicatorButton>();
  aib->_text = GameObject::Create("label");
  aib->_spinner = GameObject::Create("spinner");
  aib->_button = button;
  // Set before waiting starts and expected unchanged after it: SetWaiting must not turn the button
  // back on.
  aib->SetInteractable(false);
  aib->SetWaiting(true);
  EXPECT_TRUE(aib->Waiting());
  EXPECT_FALSE(aib->_text->activeSelf());
  EXPECT_TRUE(aib->_spinner->activeSelf());
  EXPECT_FALSE(aib->Interactable());
  aib->SetInteractable(true);
  aib->SetWaiting(false);
  EXPECT_TRUE(aib->_text->activeSelf());
  EXPECT_FALSE(aib->_spinner->activeSelf());
  EXPECT_TRUE(button->interactable());
}

TEST_F(UtilityComponentsTest, AutoRotateTurnsAboutZPerPhysicsStep) {
  auto* r = GameObject::Create("spinner")->AddComponent<AutoRotate>();
  r->Speed = 3.0f;
  engine.Tick(0.1f);  // five fixed steps of 0.02 s
  EXPECT_NEAR(r->transform()->localEulerAngles().z, 15.0f, 1e-3f);
}

// Sets *done after the last frame wait, so the flag shows whether the routine reached its end.
ostrel::Routine WaitFrames(int frames, bool* done) {
  for (int i = 0; i < frames; ++i) co_await ostrel::NextFrame{};
  *done = true;
}

TEST_F(UtilityComponentsTest, CoroutineHelpRunsTheActionAfterTheRoutine) {
  auto* help = GameObject::Create("help")->AddComponent<CoroutineHelp>();
  bool done = false;
  int actions = 0;
  help->Init(WaitFrames(2, &done), [&] {
    EXPECT_TRUE(done);
    ++actions;
  });
  engine.TickFrames(3, 0.02f);
  EXPECT_EQ(actions, 1);
  // Deactivated before the routine ends: no action.
  auto* other = GameObject::Create("other")->AddComponent<CoroutineHelp>();
  bool otherDone = false;
  other->Init(WaitFrames(5, &otherDone), [&] { ++actions; });
  engine.Tick(0.02f);
  other->gameObject()->SetActive(false);
  // Ten more frames would be ample for the five-frame wait, so an unchanged count shows that
  // deactivation stopped the routine.
  engine.TickFrames(10, 0.02f);
  EXPECT_EQ(actions, 1);
}

class DelayedInputTest : public UtilityComponentsTest {
 protected:
  void SetUp() override {
    delayed = GameObject::Create("field")->AddComponent<DelayedInputFieldEvent>();
    delayed->OnValueChanged().Add([this](const std::string& s) { fired.push_back({s, elapsed}); });
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest step count, since 0.28f / 0.01f may land just under 28 and
    // would otherwise be cut to 27.
    for (int i = 0; i < static_cast<int>(seconds / 0.01f + 0.5f); ++i) {
      engine.Tick(0.01f);
      // Advanced after the tick, so an event fired inside a tick is logged with the time at which
      // that tick began.
      elapsed += 0.01f;
    }
  }
  // Three inputs 0.1 s apart; returns the time of the third.
  float ThreeInputs() {
    delayed->NewInput("a");
    Run(0.1f);
    delayed->NewInput("ab");
    Run(0.1f);
    delayed->NewInput("abc");
    return elapsed;
  }
  struct Fired {
    std::string text;
    float at;
  };
  DelayedInputFieldEvent* delayed = nullptr;
  std::vector<Fired> fired;
  float elapsed = 0.0f;
};

TEST_F(DelayedInputTest, ThreeInputsFireOnceAfterTheLast) {
  const float third = ThreeInputs();
  // The third input reset the countdown to 0.3, so 28 ticks leave about 0.02 and nothing fires;
  // the next five ticks carry it past zero.
  Run(0.28f);
  EXPECT_TRUE(fired.empty());
  Run(0.05f);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].text, "abc");
  // It fires on about the 30th tick, logged as roughly 0.29 or 0.30 after the input, which the
  // tolerance covers.
  EXPECT_NEAR(fired[0].at - third, 0.3f, 0.015f);
  Run(1.0f);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_FALSE(delayed->pending());
}

TEST_F(DelayedInputTest, StillFiresAfterADisableOrDeactivationMidDelay) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "disable" : "deactivate");
    fired.clear();
    delayed->NewInput("lost");
    Run(0.1f);
    if (way == 0) {
      delayed->SetEnabled(false);
      delayed->SetEnabled(true);
    } else {
      delayed->gameObject()->SetActive(false);
      delayed->gameObject()->SetActive(true);
    }
    Run(0.5f);
    // Half a second exceeds the 0.3 delay, so the stopped input is dropped, not merely postponed.
    EXPECT_TRUE(fired.empty());
    const float third = ThreeInputs();
    Run(0.35f);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].text, "abc");
    EXPECT_NEAR(fired[0].at - third, 0.3f, 0.015f);
  }
}

TEST_F(UtilityComponentsTest, RectRatioKeepsTheTexturesAspect) {
  struct Case {
    RectRatio::AxisToFit axis;
    ostrel::Vector2 start, expected;
  };
  const Case cases[] = {
      {RectRatio::AxisToFit::Width, {300, 10}, {300, 150}},
      {RectRatio::AxisToFit::Height, {10, 50}, {100, 50}},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("picture");
    // Kept inactive until the target and axis are set, because OnEnable takes the ratio at once
    // and does nothing without a target.
    go->SetActive(false);
    RectTransform* rt = RectTransform::Of(go);
    rt->SetSizeDelta(c.start);
    auto* raw = go->AddComponent<ostrel::canvas::RawImage>();
    raw->SetTexture(std::make_shared<ostrel::Texture2D>(200, 100));
    auto* ratio = go->AddComponent<RectRatio>();
    ratio->_target = raw;
    ratio->_referenceAxis = c.axis;
    go->SetActive(true);
    EXPECT_FLOAT_EQ(ratio->ratio(), 2.0f);
    EXPECT_EQ(rt->rect().size(), c.expected);
    // Later size changes keep the ratio too.
    rt->SetSizeDelta(c.start * 2.0f);
    // Doubling {300, 10} gives {600, 20}, corrected to {600, 300}; {10, 50} becomes {20, 100},
    // corrected to {200, 100}.
    EXPECT_EQ(rt->rect().size(), c.expected * 2.0f);
  }
}

}  // namespace
}  // namespace KelvaneNet::Utils
