/*
 * Drives the scene manager through a real engine loop in steps of 0.1 s and watches it from
 * outside: the opacity drawn in each frame, the order of the scene events, the list of loaded
 * scenes and the calls made to a fake navigation manager. The fixture starts with Alpha active and
 * registers Beta and Gamma as further targets. Most tests start a display, run until the
 * transition ends and then check that the scenes have swapped and that input is no longer ignored.
 */
#include "sdk/core/scene_transition_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/core/engine.h"
#include "platform/engine/world/immediate_draw.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "sdk/core/core_application.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Foundation {
namespace {

using Type = SceneTransitionManager::TransitionType;
using V = std::vector<std::string>;

class TransitionTest : public testing::Test {
 protected:
  void SetUp() override {
    ostrel::ImmediateDraw::ResetForTests();
    ASSERT_TRUE(prefs_.ok());
    // The builders capture the bare pointer, which stays valid because the names are string
    // literals.
    for (const char* name : {"Alpha", "Beta", "Gamma"})
      ostrel::SceneRegistry::Register(name, [name](ostrel::Scene&) { ostrel::GameObject::Create(std::string(name) + "-root"); });
    // Single mode replaces what was loaded, so Alpha is the only scene at the start of a test.
    Load("Alpha", ostrel::LoadSceneMode::Single);
    shell_ = BuildCoreApplication(sdk_.Options());
    engine_.Tick(dt_);
    manager_ = shell_->SceneTransitionManager();
    gate_ = dynamic_cast<Testing::FakeNavigationManager*>(shell_->UINavigationManager());
    ASSERT_NE(manager_, nullptr);
    ASSERT_NE(gate_, nullptr);
    manager_->SceneWillLoad.Add([this](std::string name) { events_.push_back("WillLoad " + name); });
    manager_->SceneDidLoad.Add([this](ostrel::Scene* s) { events_.push_back("DidLoad " + s->name()); });
    manager_->SceneWillUnload.Add([this](ostrel::Scene* s) { events_.push_back("WillUnload " + s->name()); });
    manager_->SceneDidUnload.Add([this](ostrel::Scene* s) { events_.push_back("DidUnload " + s->name()); });
  }
  void TearDown() override {
    KeyValueStore::ResetInstance();
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ostrel::SceneRegistry::Unregister(name);
  }
  // Loads directly through the engine, bypassing the manager, so no events are recorded and no
  // load is held. It returns void because ASSERT_TRUE needs that, and a failure leaves only this
  // helper, not the calling test.
  void Load(const char* name, ostrel::LoadSceneMode mode) {
    auto op = ostrel::SceneManager::LoadSceneAsync(name, mode);
    for (int i = 0; i < 10 && !op->isDone(); ++i) engine_.Tick(dt_);
    ASSERT_TRUE(op->isDone());
  }
  // The cover's opacity drawn this frame; -1 when nothing was drawn.
  static float Cover() {
    const auto& quads = ostrel::ImmediateDraw::frameQuads();
    if (quads.empty()) return -1.0f;
    // A second quad would mean that the cover was drawn twice in one frame.
    EXPECT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].depth, -1000);
    return quads[0].color.a;
  }
  // Ticks until the transition ends (at most `limit` frames); the cover of each frame.
  std::vector<float> RunToEnd(int limit = 200) {
    std::vector<float> covers;
    // The limit keeps a stalled transition from hanging the test; callers check IsTransitioning
    // afterwards. The frame that ends the transition draws nothing, so it adds a -1.
    for (int i = 0; i < limit && manager_->IsTransitioning(); ++i) {
      engine_.Tick(dt_);
      covers.push_back(Cover());
    }
    return covers;
  }
  V Loaded() const {
    V names;
    for (ostrel::Scene* s : ostrel::SceneManager::GetLoadedScenes()) names.push_back(s->name());
    return names;
  }

  float dt_ = 0.1f;
  // Declared before the engine and the fakes, and so destroyed after them.
  ostrel::testing::TemporaryPlayerPrefs prefs_;
  ostrel::Engine engine_;
  Testing::FakeSdk sdk_;
  Testing::LogRecorder log_;
  CoreApplication* shell_ = nullptr;
  SceneTransitionManager* manager_ = nullptr;
  Testing::FakeNavigationManager* gate_ = nullptr;
  V events_;
};

// With 2 s over two halves the speed is 1 per second, so a frame of 0.1 s moves the cover by 0.1.
TEST_F(TransitionTest, FadeOutInOverTwoSeconds) {
  manager_->DisplayScene("Beta", Type::FadeOutIn, 2.0f);
  EXPECT_TRUE(manager_->IsTransitioning());
  // Input is blocked as soon as DisplayScene returns, before any frame has run.
  EXPECT_EQ(gate_->calls, (V{"Begin(SceneTransitionManager)"}));
  std::vector<float> covers = RunToEnd();
  ASSERT_FALSE(manager_->IsTransitioning());
  EXPECT_EQ(gate_->calls, (V{"Begin(SceneTransitionManager)", "End(SceneTransitionManager)"}));
  EXPECT_EQ(events_, (V{"WillLoad Beta", "DidLoad Beta", "WillUnload Alpha", "DidUnload Alpha"}));
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "Beta");
  EXPECT_EQ(Loaded(), (V{"Beta"}));

  // Rising about 1 s (10 frames of 0.1 s), full, then falling about 1 s.
  size_t top = 0;
  while (top < covers.size() && covers[top] < 1.0f) ++top;
  ASSERT_LT(top, covers.size());
  // The cover counts as full only above 1, so rounding in the tenth sum decides whether that takes
  // ten frames or eleven.
  EXPECT_GE(top, 9u);
  EXPECT_LE(top, 10u);
  for (size_t i = 0; i < top; ++i) EXPECT_NEAR(covers[i], 0.1f * static_cast<float>(i + 1), 0.02f) << i;
  size_t fall = top;
  while (fall < covers.size() && covers[fall] >= 1.0f) ++fall;
  // These frames are spent on finishing the held load and waiting for Alpha to unload.
  EXPECT_LE(fall - top, 3u) << "the swap takes only a few frames under the full cover";
  const size_t falling = covers.size() - fall;
  EXPECT_GE(falling, 9u);
  EXPECT_LE(falling, 11u);
  // Stops before the last entry, the frame in which the transition ends and nothing is drawn.
  for (size_t i = fall + 1; i + 1 < covers.size(); ++i) EXPECT_LT(covers[i], covers[i - 1]);
  // The texture is dropped once the transition has ended.
  engine_.Tick(dt_);
  EXPECT_EQ(Cover(), -1.0f);
}

TEST_F(TransitionTest, NoneSwapsWithoutACoverButIgnoresInputUntilDone) {
  manager_->DisplayScene("Beta", Type::None, 2.0f);
  EXPECT_TRUE(manager_->IsTransitioning());
  EXPECT_EQ(gate_->ignoreCount, 1);
  std::vector<float> covers = RunToEnd();
  EXPECT_FALSE(manager_->IsTransitioning());
  EXPECT_EQ(gate_->ignoreCount, 0);
  // The 2 s duration would be 20 frames, so the swap does not wait for it.
  EXPECT_LT(covers.size(), 8u);
  // Either a fully transparent cover was drawn, or none (-1).
  for (float c : covers) EXPECT_LE(c, 0.0f);
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "Beta");
}

TEST_F(TransitionTest, ZeroAndNegativeDurationsJumpInsteadOfStalling) {
  // Both durations are stored as an infinite speed, and the fade jumps past its end instead of
  // multiplying by it.
  for (float duration : {0.0f, -3.0f}) {
    SCOPED_TRACE(duration);
    // The first pass leaves Beta active, and asking for the active scene again would return
    // without a transition.
    const char* target = ostrel::SceneManager::GetActiveScene()->name() == "Alpha" ? "Beta" : "Alpha";
    manager_->DisplayScene(target, Type::FadeOutIn, duration);
    std::vector<float> covers = RunToEnd(30);
    EXPECT_FALSE(manager_->IsTransitioning());
    // A NaN alpha fails both end-of-fade comparisons, so the transition would never finish.
    for (float c : covers) EXPECT_FALSE(std::isnan(c));
    EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), target);
  }
}

TEST_F(TransitionTest, ASecondDisplayOnlyWarnsAndTheActiveSceneOnlyLogs) {
  manager_->DisplayScene("Beta", Type::FadeOut, 1.0f);
  manager_->DisplayScene("Gamma", Type::FadeOut, 1.0f);
  EXPECT_TRUE(log_.Contains("Warning [SceneTransitionManager] Displaying a scene during a transition is not supported"));
  manager_->PreLoadScene("Gamma");
  EXPECT_TRUE(log_.Contains("Warning [SceneTransitionManager] Pre loading a scene during a transition is not supported"));
  RunToEnd();
  // Gamma is missing, which shows that the rejected requests were dropped and not queued.
  EXPECT_EQ(Loaded(), (V{"Beta"}));
  manager_->DisplayScene("Beta", Type::FadeOutIn, 1.0f);
  // The early return comes before any state is changed, so input is not blocked either.
  EXPECT_FALSE(manager_->IsTransitioning());
  EXPECT_TRUE(log_.Contains("DisplayScene: Beta [Already Active]"));
}

TEST_F(TransitionTest, APreloadIsHeldUntilShownAndASecondPreloadIsIgnored) {
  manager_->PreLoadScene("Beta");
  manager_->PreLoadScene("Beta");
  EXPECT_TRUE(log_.Contains("Warning [SceneTransitionManager] Pre loading a scene that is already pre loading"));
  // Ten frames are as many as Load allows for a complete load, yet Beta stays out of the loaded
  // list because its activation is held.
  engine_.TickFrames(10, dt_);
  EXPECT_TRUE(manager_->HasPendingLoad("Beta"));
  EXPECT_EQ(Loaded(), (V{"Alpha"}));
  // DidLoad waits for the release.
  EXPECT_EQ(events_, (V{"WillLoad Beta"}));
  manager_->DisplayScene("Beta", Type::FadeOutIn, 1.0f);
  EXPECT_TRUE(log_.Contains("DisplayScene: Beta [Loading]"));
  RunToEnd();
  EXPECT_FALSE(manager_->HasPendingLoad("Beta"));
  EXPECT_EQ(Loaded(), (V{"Beta"}));
  // A single WillLoad shows that the display reused the preloaded scene and did not start a second
  // load.
  EXPECT_EQ(events_, (V{"WillLoad Beta", "DidLoad Beta", "WillUnload Alpha", "DidUnload Alpha"}));
}

TEST_F(TransitionTest, AnAlreadyLoadedSceneSwapsUnderTheFullCover) {
  // The scene is loaded but not active, so there is no held load and the manager has to swap it
  // itself at full cover.
  Load("Beta", ostrel::LoadSceneMode::Additive);
  manager_->DisplayScene("Beta", Type::FadeOutIn, 1.0f);
  EXPECT_TRUE(log_.Contains("DisplayScene: Beta [Already Loaded]"));
  // At 2 / 1 = 2 per second, three frames bring the cover to about 0.6.
  engine_.TickFrames(3, dt_);
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "Alpha");  // still under a rising cover
  std::vector<float> covers = RunToEnd();
  EXPECT_FALSE(manager_->IsTransitioning());
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "Beta");
  EXPECT_EQ(Loaded(), (V{"Beta"}));
}

TEST_F(TransitionTest, WithThreeScenesLoadedTheTransitionStillEnds) {
  // The transition waits only for the replaced scene, Alpha, to leave the list; waiting for a
  // single remaining scene would never end here.
  Load("Gamma", ostrel::LoadSceneMode::Additive);  // a scene that stays loaded throughout
  manager_->DisplayScene("Beta", Type::FadeOutIn, 1.0f);
  RunToEnd();
  EXPECT_FALSE(manager_->IsTransitioning());
  EXPECT_EQ(gate_->ignoreCount, 0);
  EXPECT_EQ(Loaded(), (V{"Gamma", "Beta"}));
}

TEST_F(TransitionTest, ASceneNotFoundEndsTheTransitionAfterItsError) {
  // The name is not registered, so the load gives no operation and the routine ends the transition
  // itself.
  manager_->DisplayScene("Nowhere", Type::FadeOutIn, 1.0f);
  RunToEnd(30);
  EXPECT_FALSE(manager_->IsTransitioning());
  // Begin and End must balance on the error path too, or input would stay ignored.
  EXPECT_EQ(gate_->ignoreCount, 0);
  EXPECT_TRUE(log_.Contains("Error [SceneTransitionManager] Scene not found during loading"));
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "Alpha");
  // One more frame, to see that no cover is left on screen.
  engine_.Tick(dt_);
  EXPECT_EQ(Cover(), -1.0f);
}

TEST_F(TransitionTest, FadeSettersAndTheTexture) {
  // Set before the first FadingTexture call, as the pixel takes its colour when the texture is
  // created.
  manager_->fadingColor = ostrel::Color(0.2f, 0.4f, 0.6f, 1.0f);
  auto texture = manager_->FadingTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 1);
  // The same pointer shows that the texture is kept between calls.
  EXPECT_EQ(manager_->FadingTexture(), texture);
  // No transition is running and no frame is ticked here, so these values come from the setters
  // alone.
  manager_->PauseFade();
  EXPECT_EQ(manager_->fadingAlpha(), 1.0f);
  EXPECT_EQ(manager_->fadingDirection(), 0);
  manager_->StopFade();
  EXPECT_EQ(manager_->fadingAlpha(), 0.0f);
  EXPECT_TRUE(manager_->IsCurrentScene("Alpha"));
  EXPECT_FALSE(manager_->IsCurrentScene("Beta"));
}

}  // namespace
}  // namespace KelvaneNet::Foundation
