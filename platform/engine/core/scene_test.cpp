// Scene loading edge cases: queued operations, held activations, the active
// scene after an unload, the persistent scene, event order and lookups while
// a scene goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

using V = std::vector<std::string>;
// Points at the fixture's log from SetUp to TearDown and is null otherwise, in which case Marker
// notes are dropped.
V* g_log = nullptr;

// Writes its Awake and OnEnable calls to the log. Destruction is not logged but handed to the
// onDestroy hook, so the expected logs hold no destroy entries.
class Marker : public Behaviour {
 public:
  // Set by a test that needs to run code in the middle of a scene's destruction; left empty,
  // OnDestroy does nothing.
  std::function<void(Marker*)> onDestroy;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDestroy() override {
    if (onDestroy) onDestroy(this);
  }

 private:
  // Joins the object's name and the callback, so that the Marker on Alpha-root yields
  // "Alpha-root.Awake".
  void Note(const char* what) {
    if (g_log) g_log->push_back(gameObject()->name() + "." + what);
  }
};

// Gives each test its own engine, three registered scenes and one log that object callbacks and
// scene events share, so a single comparison checks the order between both kinds.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      // Builds one root named after its scene. The name is captured as a pointer to a string
      // literal, which is still valid when the builder runs frames later.
      SceneRegistry::Register(name, [name](Scene&) { GameObject::Create(std::string(name) + "-root")->AddComponent<Marker>(); });
    }
    loadedId = SceneManager::sceneLoaded().Add([this](Scene* s, LoadSceneMode) { log.push_back("loaded " + s->name()); });
    unloadedId = SceneManager::sceneUnloaded().Add([this](Scene* s) { log.push_back("unloaded " + s->name()); });
    activeId = SceneManager::activeSceneChanged().Add([this](Scene*, Scene* now) {
      log.push_back("active " + (now ? now->name() : std::string("none")));
    });
  }
  // The handlers capture this fixture and write to log, which is destroyed before engine, so they
  // must be gone before the members are.
  void TearDown() override {
    SceneManager::sceneLoaded().Remove(loadedId);
    SceneManager::sceneUnloaded().Remove(unloadedId);
    SceneManager::activeSceneChanged().Remove(activeId);
    g_log = nullptr;
  }
  // Empties the log as it returns it, so the next check sees just what happened since this one.
  V Take() {
    V out = log;
    log.clear();
    return out;
  }
  // Ticks at most ten frames, so an operation that is held or stuck fails the test instead of
  // hanging it. A failed ASSERT leaves this helper only; the calling test goes on.
  void Complete(const std::shared_ptr<SceneLoadOperation>& op) {
    ASSERT_NE(op, nullptr);
    for (int i = 0; i < 10 && !op->isDone(); ++i) engine.Tick(0.01f);
    ASSERT_TRUE(op->isDone());
  }
  V LoadedNames() {
    V names;
    for (Scene* s : SceneManager::GetLoadedScenes()) names.push_back(s->name());
    return names;
  }
  // Declared first so that it is constructed before, and destroyed after, the log and the handler
  // ids.
  Engine engine;
  V log;
  int loadedId = 0, unloadedId = 0, activeId = 0;
};

TEST_F(SceneTest, TwoLoadsQueuedAtOnceCompleteInOrder) {
  auto first = SceneManager::LoadSceneAsync("Alpha");
  auto second = SceneManager::LoadSceneAsync("Beta");
  // Frame 1 brings the first load to 0.5 and frame 2 to 0.9; frame 3 activates it and also starts
  // the second.
  engine.TickFrames(3, 0.01f);
  EXPECT_TRUE(first->isDone());
  EXPECT_FALSE(second->isDone());
  EXPECT_FLOAT_EQ(second->progress(), 0.5f);  // it begins in the frame the first completes
  Complete(second);
  EXPECT_EQ(LoadedNames(), (V{"Beta"}));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Beta");
  // "Untitled" is the scene the engine had before any load. Each single load unloads the previous
  // scene before the new objects wake, and both of its events come after OnEnable.
  EXPECT_EQ(Take(), (V{"unloaded Untitled", "Alpha-root.Awake", "Alpha-root.OnEnable", "active Alpha", "loaded Alpha",
                       "unloaded Alpha", "Beta-root.Awake", "Beta-root.OnEnable", "active Beta", "loaded Beta"}));
}

// A held activation holds the queue: a single load asked for after it waits
// until the hold is released, then both complete in order.
TEST_F(SceneTest, SingleLoadWaitsBehindAHeldAdditiveLoad) {
  Complete(SceneManager::LoadSceneAsync("Alpha"));
  auto held = SceneManager::LoadSceneAsync("Beta", LoadSceneMode::Additive);
  held->allowSceneActivation = false;
  // The load gets to 0.9 on the second frame; the third shows that it stays there.
  engine.TickFrames(3, 0.01f);
  EXPECT_FLOAT_EQ(held->progress(), 0.9f);
  auto single = SceneManager::LoadSceneAsync("Gamma");
  engine.TickFrames(5, 0.01f);
  EXPECT_FALSE(held->isDone());
  EXPECT_FALSE(single->isDone());
  // Exactly 0, not 0.5: the queued load has not begun even after five frames.
  EXPECT_EQ(single->progress(), 0.0f);
  EXPECT_EQ(LoadedNames(), (V{"Alpha"}));
  held->allowSceneActivation = true;
  // One frame is enough, because the load was already at 0.9 and lacked only the permission to
  // activate.
  engine.Tick(0.01f);
  EXPECT_TRUE(held->isDone());
  EXPECT_EQ(LoadedNames(), (V{"Alpha", "Beta"}));
  Complete(single);
  EXPECT_EQ(LoadedNames(), (V{"Gamma"}));
}

TEST_F(SceneTest, UnloadingTheActiveScenePicksAnotherAtOnce) {
  Complete(SceneManager::LoadSceneAsync("Alpha"));
  Complete(SceneManager::LoadSceneAsync("Beta", LoadSceneMode::Additive));
  Complete(SceneManager::LoadSceneAsync("Gamma", LoadSceneMode::Additive));
  // Beta sits between the other two in load order, so falling back to Alpha shows that the first
  // remaining scene is taken, not the next one.
  ASSERT_TRUE(SceneManager::SetActiveScene(SceneManager::GetSceneByName("Beta")));
  // Throws away the entries of the three loads and of the SetActiveScene call.
  Take();
  auto unload = SceneManager::UnloadSceneAsync("Beta");
  ASSERT_NE(unload, nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Alpha");
  // The active scene changes within the call itself, while the "unloaded Beta" entry needs a later
  // frame.
  EXPECT_EQ(Take(), (V{"active Alpha"}));
  // New objects go to the new active scene while the old one is still there.
  EXPECT_EQ(GameObject::Create("fresh")->scene()->name(), "Alpha");
  Complete(unload);
  EXPECT_EQ(LoadedNames(), (V{"Alpha", "Gamma"}));
  EXPECT_EQ(Take(), (V{"unloaded Beta"}));
}

TEST_F(SceneTest, ThePersistentSceneNeverCountsAsLoaded) {
  Complete(SceneManager::LoadSceneAsync("Alpha"));
  GameObject* keeper = GameObject::Create("keeper");
  Object::DontDestroyOnLoad(keeper);
  Scene* persistent = SceneManager::GetPersistentScene();
  // Opened after the setup, so the error count below covers only the lookups and refused calls
  // that follow.
  LogCapture capture;
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetSceneAt(1), nullptr);
  EXPECT_EQ(SceneManager::GetSceneByName(persistent->name()), nullptr);
  EXPECT_FALSE(SceneManager::SetActiveScene(persistent));
  EXPECT_EQ(SceneManager::UnloadSceneAsync(persistent), nullptr);
  // The only loaded scene cannot be unloaded, persistent objects or not.
  EXPECT_EQ(SceneManager::UnloadSceneAsync("Alpha"), nullptr);
  EXPECT_EQ(capture.Count(LogType::Error), 2u);
  EXPECT_TRUE(persistent->isPersistent());
  EXPECT_EQ(persistent->rootCount(), 1);
  // Two transforms exist, and the search by type returns the one in the loaded scene ahead of the
  // persistent keeper. The search by name still reaches keeper.
  EXPECT_EQ(FindObjectOfType<Transform>(), GameObject::Find("Alpha-root")->transform());
  EXPECT_EQ(GameObject::Find("keeper"), keeper);
}

TEST_F(SceneTest, SceneLoadedFiresAfterAwakeAndSeesTheScene) {
  Marker* seen = nullptr;
  // The search runs inside the event, so it succeeds only if the scene's objects can already be
  // found at that moment.
  int id = SceneManager::sceneLoaded().Add([&](Scene*, LoadSceneMode) { seen = FindObjectOfType<Marker>(); });
  Complete(SceneManager::LoadSceneAsync("Alpha"));
  SceneManager::sceneLoaded().Remove(id);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->gameObject()->name(), "Alpha-root");
  V got = Take();
  // Looks for OnEnable, the later of the two notes, so passing puts Awake before the event as
  // well.
  auto awake = std::find(got.begin(), got.end(), "Alpha-root.OnEnable");
  auto loaded = std::find(got.begin(), got.end(), "loaded Alpha");
  ASSERT_NE(awake, got.end());
  EXPECT_LT(awake, loaded);
}

TEST_F(SceneTest, LookupsSkipAScenesBeingUnloaded) {
  Complete(SceneManager::LoadSceneAsync("Alpha"));
  Complete(SceneManager::LoadSceneAsync("Beta", LoadSceneMode::Additive));
  Marker* inAlpha = GameObject::Find("Alpha-root")->GetComponent<Marker>();
  Marker* inBeta = GameObject::Find("Beta-root")->GetComponent<Marker>();
  // Placed in Beta explicitly, since Alpha is still the active scene after an additive load.
  GameObject* second = GameObject::Create("Beta-second", SceneManager::GetSceneByName("Beta"));
  Marker* found = nullptr;
  // A non-null marker value that is never dereferenced. Ending up as nullptr proves that the hook
  // ran and that its lookup found nothing.
  GameObject* foundByName = reinterpret_cast<GameObject*>(1);
  second->AddComponent<Marker>()->onDestroy = [&](Marker*) {
    found = FindObjectOfType<Marker>();
    foundByName = GameObject::Find("Beta-root");
  };
  auto unload = SceneManager::UnloadSceneAsync("Beta");
  // From the request on, the scene's objects are not found.
  EXPECT_EQ(GameObject::Find("Beta-root"), nullptr);
  // Three Markers are alive here, two of them in Beta, yet only Alpha's is returned.
  EXPECT_EQ(FindObjectsOfType<Marker>(), (std::vector<Marker*>{inAlpha}));
  EXPECT_NE(inBeta, nullptr);
  Complete(unload);
  // This value was stored while Beta's objects were being destroyed, so the lookup skips them
  // during the teardown too.
  EXPECT_EQ(found, inAlpha);
  EXPECT_EQ(foundByName, nullptr);
}

}  // namespace
}  // namespace ostrel
