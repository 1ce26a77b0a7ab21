/*
 * Drives clip playback and animator parameters through a real engine and checks what reaches the
 * scene object. The fixture puts an event recorder and an Animation on one node, since events go
 * to the components of the animated object. Tests add clips as named states, play them, advance
 * the engine by fixed ticks, then compare positions, state times and the recorded event names. The
 * Animator test builds its own engine and needs no clip, because that component only holds
 * parameters and the time of a named state.
 */
#include "platform/engine/world/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

// Records event names in the order of delivery, so a test can compare the whole sequence and
// notice a repeated or missing event.
class EventLog : public Behaviour, public AnimationEventReceiver {
 public:
  void OnAnimationEvent(const AnimationEvent& e) override { names.push_back(e.functionName); }
  std::vector<std::string> names;
};

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go = GameObject::Create("node");
    log = go->AddComponent<EventLog>();
    anim = go->AddComponent<Animation>();
    // With automatic play off, a state runs only after a test calls Play, so the first tick after
    // it is the first step.
    anim->SetPlayAutomatically(false);
  }

  // A one-second clip moving the object up 10 units, with events at both ends.
  std::shared_ptr<AnimationClip> Falling(WrapMode mode = WrapMode::Default) {
    auto clip = std::make_shared<AnimationClip>("FallingNode");
    // The clip is created without a length; the curve's last key at 1 makes it one second long.
    // Height is therefore ten times the normalized time.
    clip->SetCurve("", "localPosition.y", AnimationCurve::Linear(0, 0, 1, 10));
    AnimationEvent start;
    start.time = 0.0f;
    start.functionName = "OnStart";
    clip->AddEvent(start);
    AnimationEvent end;
    end.time = 1.0f;
    end.functionName = "OnLanded";
    clip->AddEvent(end);
    clip->SetWrapMode(mode);
    return clip;
  }

  float Y() const { return go->transform()->localPosition().y; }

  // Constructed before SetUp creates the node, so the engine exists when the first object is made.
  // The pointers below are plain observers and are not deleted here.
  Engine engine;
  GameObject* go = nullptr;
  EventLog* log = nullptr;
  Animation* anim = nullptr;
};

TEST_F(AnimationTest, OnceClipPlaysToTheEndFiresEventsAndStops) {
  anim->AddClip(Falling());
  ASSERT_EQ(anim->GetClipCount(), 1);
  AnimationState* s = anim->GetState("FallingNode");
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->length(), 1.0f);
  ASSERT_TRUE(anim->Play("FallingNode"));
  EXPECT_TRUE(anim->IsPlaying("FallingNode"));

  // Each tick adds a quarter of the one-second clip: 0.25 s gives 2.5, 0.5 s gives 5 and 0.75 s
  // gives 7.5.
  const float expectedY[] = {2.5f, 5.0f, 7.5f};
  for (float y : expectedY) {
    engine.Tick(0.25f);
    EXPECT_NEAR(Y(), y, 1e-4f);
    EXPECT_NEAR(s->normalizedTime(), y / 10.0f, 1e-5f);
  }
  // The event at time 0 fires on the first step, although the time starts on it rather than
  // passing it, and it does not repeat on later ticks.
  EXPECT_EQ(log->names, std::vector<std::string>{"OnStart"});
  engine.Tick(0.4f);  // past the end: clamped to the last frame, then stopped
  EXPECT_NEAR(Y(), 10.0f, 1e-4f);
  EXPECT_EQ(log->names, (std::vector<std::string>{"OnStart", "OnLanded"}));
  EXPECT_FALSE(anim->IsPlaying("FallingNode"));
  EXPECT_FALSE(anim->isPlaying());
  // Finishing a Once clip also rewinds its state, but the object keeps the last sampled position.
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
  engine.Tick(0.25f);
  EXPECT_NEAR(Y(), 10.0f, 1e-4f);  // no longer sampled
  EXPECT_EQ(log->names.size(), 2u);
}

TEST_F(AnimationTest, BackwardsFromTheEndAndRewind) {
  anim->AddClip(Falling(), "Cloud");
  AnimationState* s = (*anim)["Cloud"];
  ASSERT_NE(s, nullptr);
  s->SetSpeed(-1.0f);
  // Speed is set to negative first and the time to the end, so one tick of 0.25 s leaves 0.75 s
  // and a height of 7.5.
  s->SetNormalizedTime(1.0f);
  anim->Play("Cloud");
  engine.Tick(0.25f);
  EXPECT_NEAR(Y(), 7.5f, 1e-4f);
  EXPECT_EQ(log->names, std::vector<std::string>{"OnLanded"});  // the start of a backwards play
  // The remaining 0.75 s bring the time to exactly 0, which counts as the end of a backwards play:
  // the start event fires and the state stops.
  engine.TickFrames(3, 0.25f);
  EXPECT_NEAR(Y(), 0.0f, 1e-4f);
  EXPECT_FALSE(anim->IsPlaying("Cloud"));
  EXPECT_EQ(log->names, (std::vector<std::string>{"OnLanded", "OnStart"}));

  // Without a time set, a backwards play starts from the end.
  anim->Play("Cloud");
  // The finished play left the time at 0, so Play moves it to 1 for the negative speed; half a
  // second back gives 0.5 and a height of 5.
  engine.Tick(0.5f);
  EXPECT_NEAR(Y(), 5.0f, 1e-4f);
  anim->Rewind("Cloud");
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
  // Forwards again from the rewound time, half a second lands on the same height as half a second
  // backwards from the end.
  s->SetSpeed(1.0f);
  engine.Tick(0.5f);
  EXPECT_NEAR(Y(), 5.0f, 1e-4f);
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

TEST_F(AnimationTest, LoopAndPingPongWrapTheSampleTime) {
  auto clip = std::make_shared<AnimationClip>("Spin", 1.0f);
  clip->SetCurve("", "localPosition.x", AnimationCurve::Linear(0, 0, 1, 1));
  AnimationEvent half;
  half.time = 0.5f;
  half.functionName = "Half";
  int callbacks = 0;
  // Counts callback deliveries apart from the recorder, as one event should reach both.
  half.callback = [&callbacks](const AnimationEvent&) { ++callbacks; };
  clip->AddEvent(half);
  clip->SetWrapMode(WrapMode::Loop);
  anim->AddClip(clip);
  anim->Play("Spin");
  // The event is crossed at 0.5, 1.5 and 2.5 s. The state time stays 2.7, while the curve is
  // sampled at 2.7 - 2 = 0.7.
  engine.TickFrames(9, 0.3f);  // 2.7 s: the half-way mark is passed three times
  EXPECT_EQ(log->names.size(), 3u);
  EXPECT_EQ(callbacks, 3);
  EXPECT_TRUE(anim->IsPlaying("Spin"));
  EXPECT_NEAR(anim->GetState("Spin")->time(), 2.7f, 1e-4f);  // keeps growing
  EXPECT_NEAR(go->transform()->localPosition().x, 0.7f, 1e-3f);

  anim->GetState("Spin")->SetWrapMode(WrapMode::PingPong);
  // In PingPong the second pass runs backwards, so 1.25 s samples the curve at 2 - 1.25 = 0.75.
  // Sample applies this without advancing the time.
  anim->GetState("Spin")->SetTime(1.25f);
  anim->Sample();
  EXPECT_NEAR(go->transform()->localPosition().x, 0.75f, 1e-4f);

  // ClampForever holds the last frame and keeps playing.
  anim->GetState("Spin")->SetWrapMode(WrapMode::ClampForever);
  anim->GetState("Spin")->SetTime(0.0f);
  engine.TickFrames(5, 0.3f);
  EXPECT_TRUE(anim->IsPlaying("Spin"));
  EXPECT_NEAR(go->transform()->localPosition().x, 1.0f, 1e-4f);
}

TEST_F(AnimationTest, PlayStopsOthersOnTheLayerAndUnknownNamesFail) {
  anim->AddClip(Falling(), "A");
  anim->AddClip(Falling(), "B");
  // Moved before anything plays, so that B starts on a layer of its own while A and C share layer
  // 0.
  anim->GetState("B")->SetLayer(1);
  anim->AddClip(Falling(), "C");
  anim->Play("A");
  anim->Play("B");
  EXPECT_TRUE(anim->IsPlaying("A"));  // other layer
  anim->Play("C");
  EXPECT_FALSE(anim->IsPlaying("A"));
  EXPECT_TRUE(anim->IsPlaying("B"));
  // StopAll ignores layers, so it stops B on layer 1 as well as C on layer 0.
  anim->Play("A", PlayMode::StopAll);
  EXPECT_FALSE(anim->IsPlaying("B"));
  EXPECT_FALSE(anim->IsPlaying("C"));

  LogCapture capture;
  EXPECT_FALSE(anim->Play("Nope"));
  EXPECT_TRUE(capture.Contains(LogType::Warning, "Nope"));
  anim->RemoveClip("A");
  EXPECT_EQ(anim->GetState("A"), nullptr);
  EXPECT_EQ(anim->GetClipCount(), 2);
}

TEST_F(AnimationTest, ChildPathsCustomSettersAndAutomaticPlay) {
  GameObject* child = GameObject::Create("Circle");
  child->transform()->SetParent(go->transform(), false);
  auto clip = std::make_shared<AnimationClip>("MipMapBias_ZoomIn");
  clip->SetCurve("Circle", "localScale.x", AnimationCurve::Linear(0, 1, 1, 3));
  float bias = 0.0f;
  // This property is not one of the built-in names, so the curve needs a setter to have an effect.
  clip->SetCurve("", "mipMapBias", AnimationCurve::Linear(0, 0, 1, -1),
                 [&bias](GameObject&, float v) { bias = v; });
  clip->SetCurve("Missing/Child", "localScale.y", AnimationCurve::Linear(0, 1, 1, 2));  // skipped

  GameObject* host = GameObject::Create("host");
  // Inactive while it is set up, so that enabling happens only once the clip and the child are in
  // place; automatic play is left at its default, on.
  host->SetActive(false);
  auto* auto_anim = host->AddComponent<Animation>();
  auto_anim->SetClip(clip);
  child->transform()->SetParent(host->transform(), false);
  host->SetActive(true);  // plays the default clip on enable
  EXPECT_TRUE(auto_anim->IsPlaying("MipMapBias_ZoomIn"));
  // Halfway through, the scale from 1 to 3 is 2 and the bias from 0 to -1 is -0.5. The curve with
  // the missing path does not keep the others from applying.
  engine.Tick(0.5f);
  EXPECT_NEAR(child->transform()->localScale().x, 2.0f, 1e-4f);
  EXPECT_NEAR(bias, -0.5f, 1e-4f);
}

TEST(AnimatorTest, ParametersAndStates) {
  Engine engine;
  auto* animator = GameObject::Create("hero")->AddComponent<Animator>();
  EXPECT_EQ(Animator::StringToHash("Speed"), Animator::StringToHash("Speed"));
  EXPECT_NE(Animator::StringToHash("Speed"), Animator::StringToHash("speed"));

  animator->AddParameter("Speed", AnimatorControllerParameterType::Float);
  animator->AddParameter("Steps", AnimatorControllerParameterType::Int);
  animator->AddParameter("Open", AnimatorControllerParameterType::Bool);
  animator->AddParameter("Hit", AnimatorControllerParameterType::Trigger);
  animator->SetFloat("Speed", 2.5f);
  // Written by hash and read back by name below: both forms reach the same value.
  animator->SetInteger(Animator::StringToHash("Steps"), 4);
  animator->SetBool("Open", true);
  animator->SetTrigger("Hit");
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 2.5f);
  EXPECT_EQ(animator->GetInteger("Steps"), 4);
  EXPECT_TRUE(animator->GetBool("Open"));
  EXPECT_TRUE(animator->GetBool("Hit"));
  animator->ResetTrigger("Hit");
  EXPECT_FALSE(animator->GetBool("Hit"));
  {
    LogCapture log;
    animator->SetFloat("Missing", 1.0f);
    EXPECT_FLOAT_EQ(animator->GetFloat("Missing"), 0.0f);
    animator->SetInteger("Speed", 3);  // wrong type
    EXPECT_TRUE(log.Contains(LogType::Warning, "Parameter 'Missing' does not exist."));
    // One warning each for the write to the missing name, the read of it and the write with the
    // wrong type.
    EXPECT_EQ(log.Count(LogType::Warning), 3u);
  }
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 2.5f);

  animator->AddState("Open", 2.0f);
  animator->Play("Open");
  // Half a second of a two-second state is 0.25. The four ticks after it bring the total to 2.5 s,
  // which would be 1.25 without the clamp.
  engine.Tick(0.5f);
  AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo();
  EXPECT_TRUE(info.IsName("Open"));
  EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-5f);
  engine.TickFrames(4, 0.5f);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1.0f);  // clamped, not looping
  animator->Play("Idle");  // no declared length: reads as finished
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1.0f);

  // The parameters stay declared and return to their defaults, here 0 and false.
  animator->Rebind();
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.0f);
  EXPECT_FALSE(animator->GetBool("Open"));
}

}  // namespace
}  // namespace ostrel
