// Lifecycle edge cases: Start order of components made mid-frame, activation
// of whole hierarchies, re-entrant SetActive, destruction from inside
// callbacks, exceptions, persistent objects, scene moves and teardown.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

using V = std::vector<std::string>;
// Target of Note, which drops entries while it is null. The fixture points it at its own log for
// the length of a test.
V* g_log = nullptr;

// Builds entries such as "n.Awake". Two recorders on one object write identical entries, so tests
// tell them apart by order and number only.
void Note(const Component* c, const char* what) {
  if (g_log) g_log->push_back(c->gameObject()->name() + "." + what);
}

// Logs each callback, so that a test can compare a whole sequence of calls with an expected list.
class Recorder : public Behaviour {
 public:
  void Awake() override { Note(this, "Awake"); }
  void OnEnable() override { Note(this, "OnEnable"); }
  void Start() override { Note(this, "Start"); }
  void FixedUpdate() override { Note(this, "FixedUpdate"); }
  void Update() override { Note(this, "Update"); }
  void LateUpdate() override { Note(this, "LateUpdate"); }
  void OnDisable() override { Note(this, "OnDisable"); }
  void OnDestroy() override { Note(this, "OnDestroy"); }
};

// Runs a hook from a chosen callback.
class Hooked : public Behaviour {
 public:
  std::function<void(Hooked*)> onAwake, onEnable, onStart, onFixed, onUpdate, onLate, onDisable, onDestroy;
  void Awake() override { Run(onAwake); }
  void OnEnable() override { Run(onEnable); }
  void Start() override { Run(onStart); }
  void FixedUpdate() override { Run(onFixed); }
  void Update() override { Run(onUpdate); }
  void LateUpdate() override { Run(onLate); }
  void OnDisable() override { Run(onDisable); }
  void OnDestroy() override { Run(onDestroy); }

 private:
  void Run(const std::function<void(Hooked*)>& f) {
    // Hooks left unset are skipped, since calling an empty std::function throws.
    if (f) f(this);
  }
};

// Gives each test its own engine and log. Tests act, tick the engine and compare what Take
// returns.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  // The log is declared after the engine and so is destroyed before it. Clearing the pointer keeps
  // callbacks that run during the engine's destruction from writing to a dead log.
  void TearDown() override { g_log = nullptr; }
  // Hands over the entries and empties the log, so each check covers only what happened since the
  // previous Take.
  V Take() {
    V out = log;
    log.clear();
    return out;
  }
  Engine engine;
  V log;
};

// A program that never made an engine still gets one.
TEST(EngineCurrent, FallbackForAProgramWithoutEngine) {
  // The fallback can be seen only while no engine exists, so the test skips itself otherwise.
  if (Engine::TryCurrent() != nullptr) GTEST_SKIP() << "an engine exists already";
  GameObject* go = GameObject::Create("lonely");
  ASSERT_NE(Engine::TryCurrent(), nullptr);
  EXPECT_EQ(GameObject::Find("lonely"), go);
}

TEST_F(LifecycleTest, EnginesDestroyedOutOfOrderKeepTheCurrentOne) {
  auto* a = new Engine();
  auto* b = new Engine();
  EXPECT_EQ(Engine::TryCurrent(), b);
  delete a;  // not the current one: b stays current
  EXPECT_EQ(Engine::TryCurrent(), b);
  delete b;
  // With both newer engines gone, the fixture's engine is current again.
  EXPECT_EQ(Engine::TryCurrent(), &engine);
}

// Where a component is made decides when it gets Start: never before the
// frame's next FixedUpdate/Update pass, and no LateUpdate before Start.
TEST_F(LifecycleTest, StartOrderOfComponentsCreatedMidFrame) {
  // Holds the entries expected in the frame that makes the component and in the frame after it.
  struct Case {
    const char* where;
    V frame1;
    V frame2;
  };
  const V awake{"n.Awake", "n.OnEnable"};
  const V next{"n.Start", "n.FixedUpdate", "n.Update", "n.LateUpdate"};
  const V steady{"n.FixedUpdate", "n.Update", "n.LateUpdate"};
  // Made in Start, a component gets every pass of the same frame. Made in FixedUpdate, it still
  // starts and updates in that frame but waits for the next one for its first FixedUpdate. Made in
  // Update or later, it gets only Awake and OnEnable, and the rest follows a frame later.
  const Case cases[] = {
      {"Update", awake, next},
      {"LateUpdate", awake, next},
      {"Routine", awake, next},
      {"Start", {"n.Awake", "n.OnEnable", "n.Start", "n.FixedUpdate", "n.Update", "n.LateUpdate"}, steady},
      {"FixedUpdate", {"n.Awake", "n.OnEnable", "n.Start", "n.Update", "n.LateUpdate"}, steady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // A new engine per case becomes the current one, so objects and leftover fixed time from the
    // previous case play no part.
    Engine local;
    bool made = false;
    auto spawn = [&made](Hooked*) {
      // The hook runs again in later passes. Without this guard a second object would add its own
      // entries to frame2.
      if (made) return;
      made = true;
      GameObject::Create("n")->AddComponent<Recorder>();
    };
    auto* host = GameObject::Create("host")->AddComponent<Hooked>();
    const std::string where = c.where;
    if (where == "Update") host->onUpdate = spawn;
    if (where == "LateUpdate") host->onLate = spawn;
    if (where == "Start") host->onStart = spawn;
    if (where == "FixedUpdate") host->onFixed = spawn;
    if (where == "Routine") {
      // The callable is passed as a parameter because coroutine parameters are copied into the
      // coroutine's frame. A capture would die with the temporary lambda before the first resume.
      host->StartCoroutine([](std::function<void(Hooked*)> f) -> Routine {
        // The short tick below ends the first wait and the measured frame ends the second, so the
        // object is made inside that frame.
        co_await NextFrame();
        co_await NextFrame();
        f(nullptr);
      }(spawn));
      local.Tick(0.001f);  // the routine resumes on the next frame
    }
    Take();
    // One 0.02 s frame matches the fixed step of 0.02 s, so each measured frame holds exactly one
    // FixedUpdate.
    local.Tick(0.02f);
    EXPECT_EQ(Take(), c.frame1);
    local.Tick(0.02f);
    EXPECT_EQ(Take(), c.frame2);
  }
}

// Each link of the chain is made in the Start of the one before.
class Chain : public Behaviour {
 public:
  int depth = 0;
  int updates = 0;
  void Start() override {
    // Setting depth after AddComponent is early enough, since Start runs later. Depths 0 to 19
    // each make one more link and depth 20 ends the chain.
    if (depth < 20) GameObject::Create("link")->AddComponent<Chain>()->depth = depth + 1;
  }
  void Update() override { ++updates; }
};

TEST_F(LifecycleTest, ComponentsMadeInStartStartTheSameFrameHoweverDeep) {
  GameObject::Create("link")->AddComponent<Chain>();
  engine.Tick(0.01f);
  auto links = FindObjectsOfType<Chain>();
  // Depths 0 to 20 make 21 links, all created within one tick.
  ASSERT_EQ(links.size(), 21u);
  // One update each shows that even the deepest link was started before the frame's Update pass.
  for (Chain* link : links) EXPECT_EQ(link->updates, 1) << "depth " << link->depth;
}

TEST_F(LifecycleTest, HierarchyActivatedAtOnceAwakesParentsFirstPerObject) {
  GameObject* p = GameObject::Create("p");
  p->SetActive(false);
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* c = GameObject::Create("c");
  a->transform()->SetParent(p->transform());
  b->transform()->SetParent(p->transform());
  c->transform()->SetParent(b->transform());
  // The object a is listed twice and so gets two recorders, which shows the order among components
  // of one object.
  for (GameObject* go : {p, a, a, b, c}) go->AddComponent<Recorder>();
  // The objects sit under an inactive parent, so adding components to them calls nothing yet.
  EXPECT_TRUE(Take().empty());
  p->SetActive(true);
  // Each component gets Awake and OnEnable together before the next one is touched, and an
  // object's components are finished before its children begin.
  EXPECT_EQ(Take(), (V{"p.Awake", "p.OnEnable", "a.Awake", "a.OnEnable", "a.Awake", "a.OnEnable", "b.Awake",
                       "b.OnEnable", "c.Awake", "c.OnEnable"}));
  p->SetActive(false);
  // Switching off also goes from parents to children.
  EXPECT_EQ(Take(), (V{"p.OnDisable", "a.OnDisable", "a.OnDisable", "b.OnDisable", "c.OnDisable"}));
}

// OnEnable and OnDisable calls of a component always alternate, and a
// component is enabled exactly when its object is active.
class Balance : public Behaviour {
 public:
  // Is 1 while enabled and 0 while disabled. Two calls of the same kind in a row would show as 2
  // or -1.
  int enables = 0;
  std::function<void(Balance*)> onEnable, onDisable;
  void OnEnable() override {
    // Counted before the hook runs, because the hook may call SetActive and so re-enter this
    // component's callbacks.
    ++enables;
    if (onEnable) onEnable(this);
  }
  void OnDisable() override {
    --enables;
    if (onDisable) onDisable(this);
  }
};

TEST_F(LifecycleTest, SetActiveFromInsideOnEnableAndOnDisable) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  auto* p1 = parent->AddComponent<Balance>();
  auto* c1 = child->AddComponent<Balance>();
  auto* c2 = child->AddComponent<Balance>();
  // The components were enabled when added to active objects, so this brings all three counts back
  // to 0 before any hook is set.
  parent->SetActive(false);

  // The parent's OnEnable switches the child off before the child is reached.
  p1->onEnable = [child](Balance*) { child->SetActive(false); };
  parent->SetActive(true);
  EXPECT_EQ(p1->enables, 1);
  EXPECT_EQ(c1->enables, 0);
  EXPECT_EQ(c2->enables, 0);
  p1->onEnable = nullptr;
  child->SetActive(true);
  EXPECT_EQ(c1->enables + c2->enables, 2);

  // The child's first OnDisable switches its own object on again: the second
  // component must stay enabled, since its object is active.
  bool once = false;
  // The flag limits the hook to one reactivation. The hook is still set when the parent is
  // switched off further down, and it must not act then.
  c1->onDisable = [&once, child](Balance*) {
    if (!once) {
      once = true;
      child->SetActive(true);
    }
  };
  child->SetActive(false);
  EXPECT_TRUE(child->activeInHierarchy());
  // c1 went from 1 to 0 and back to 1 through the nested call.
  EXPECT_EQ(c1->enables, 1);
  EXPECT_EQ(c2->enables, 1);

  // A child's OnEnable switching the parent off leaves everything off.
  parent->SetActive(false);
  c1->onDisable = nullptr;
  // p1 and c1 are already enabled when this hook runs, so the nested call has to disable them
  // while the outer activation is still under way.
  c2->onEnable = [parent](Balance*) { parent->SetActive(false); };
  parent->SetActive(true);
  EXPECT_FALSE(parent->activeSelf());
  EXPECT_EQ(p1->enables, 0);
  EXPECT_EQ(c1->enables, 0);
  EXPECT_EQ(c2->enables, 0);
}

TEST_F(LifecycleTest, OnDestroyOnlyForAwokenComponents) {
  GameObject* sleeper = GameObject::Create("sleeper");
  sleeper->SetActive(false);
  sleeper->AddComponent<Recorder>();
  GameObject* deferred = GameObject::Create("deferred");
  {
    // Awake is held back while the scope lives. The object is destroyed inside it, so its recorder
    // never awakes and must get no OnDestroy.
    DeferredAwakeScope scope;
    deferred->AddComponent<Recorder>();
    Object::DestroyImmediate(deferred);
  }
  Object::Destroy(sleeper);
  // Gives the plain Destroy a frame to take effect before the log is checked.
  engine.Tick(0.01f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, ObjectDestroysItselfImmediatelyInItsOwnUpdate) {
  GameObject* self = GameObject::Create("self");
  std::string nameAfter;
  self->AddComponent<Hooked>()->onUpdate = [&nameAfter](Hooked* h) {
    // Destroys the object while its own component's callback is still on the stack, so the memory
    // has to outlive the call.
    Object::DestroyImmediate(h->gameObject());
    nameAfter = h->name() + "|" + h->gameObject()->name();  // still readable until the callback returns
  };
  self->AddComponent<Recorder>();
  GameObject::Create("other")->AddComponent<Recorder>();
  // A Ref turns false once its object is destroyed, which a raw pointer cannot tell.
  Ref<GameObject> ref(self);
  Take();
  engine.Tick(0.01f);
  EXPECT_FALSE(ref);
  // The destroyed component reports an empty name, while its object still has the old one.
  EXPECT_EQ(nameAfter, "|self");
  // The hook runs before the recorder on the same object, so that recorder gets OnDisable and
  // OnDestroy but no Update. FixedUpdate is missing because 0.01 s is less than one 0.02 s step.
  EXPECT_EQ(Take(), (V{"self.Start", "other.Start", "self.OnDisable", "self.OnDestroy", "other.Update",
                       "other.LateUpdate"}));
}

TEST_F(LifecycleTest, ParentDestroyedImmediatelyDuringChildUpdate) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform());
  parent->AddComponent<Recorder>();
  bool after = false;
  child->AddComponent<Hooked>()->onUpdate = [&after, parent](Hooked* h) {
    Object::DestroyImmediate(parent);
    // Inside the callback the component already counts as dead, but its object pointer can still
    // be read.
    after = !h->IsAlive() && h->gameObject() != nullptr;
  };
  child->AddComponent<Recorder>();
  Ref<GameObject> p(parent), c(child);
  Take();
  engine.Tick(0.01f);
  EXPECT_TRUE(after);
  EXPECT_FALSE(p);
  EXPECT_FALSE(c);
  // The whole tree is disabled before the first OnDestroy, parents first in both rounds. The
  // child's recorder is gone before its Update turn comes.
  EXPECT_EQ(Take(), (V{"parent.Start", "child.Start", "parent.Update", "parent.OnDisable", "child.OnDisable",
                       "parent.OnDestroy", "child.OnDestroy"}));
  // A second frame shows that no destroyed component is still called.
  engine.Tick(0.01f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, DestroyingTwiceCallsOnDestroyOnce) {
  // Pairs a label for the failure trace with a sequence of destroy calls on one component.
  struct Case {
    const char* name;
    std::function<void(Component*)> destroy;
  };
  const Case cases[] = {
      {"Destroy twice",
       [](Component* c) {
         Object::Destroy(c);
         Object::Destroy(c);
       }},
      {"Destroy then DestroyImmediate",
       [](Component* c) {
         Object::Destroy(c);
         Object::DestroyImmediate(c);
       }},
      {"DestroyImmediate twice",
       [](Component* c) {
         Object::DestroyImmediate(c);
         Object::DestroyImmediate(c);
       }},
      {"object then component",
       [](Component* c) {
         Object::Destroy(c->gameObject());
         Object::Destroy(c);
         Object::DestroyImmediate(c->gameObject());
       }},
  };
  // From game code, that is from inside a callback: a raw pointer stays
  // readable there (outside callbacks only a Ref may be kept).
  auto* runner = GameObject::Create("runner")->AddComponent<Hooked>();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GameObject* go = GameObject::Create("x");
    Component* c = go->AddComponent<Recorder>();
    // Lets the new component start, so that it is fully running when it is destroyed.
    engine.Tick(0.01f);
    Take();
    bool armed = true;
    // The hook holds this loop pass's locals by reference. It disarms itself so that the destroy
    // calls run once.
    runner->onUpdate = [&](Hooked*) {
      if (armed) k.destroy(c);
      armed = false;
    };
    engine.Tick(0.01f);
    // Has to be cleared before the next pass, when the captured locals are gone.
    runner->onUpdate = nullptr;
    V got = Take();
    // Exactly one call of each kind is expected, however the destroy calls were combined.
    EXPECT_EQ(std::count(got.begin(), got.end(), "x.OnDestroy"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "x.OnDisable"), 1);
  }
}

TEST_F(LifecycleTest, DestroyingAnAncestorFromAChildsOnDestroy) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid");
  GameObject* leaf = GameObject::Create("leaf");
  mid->transform()->SetParent(root->transform());
  leaf->transform()->SetParent(mid->transform());
  root->AddComponent<Recorder>();
  mid->AddComponent<Recorder>();
  leaf->AddComponent<Recorder>();
  // Destroys the root while mid's destruction is still running, so the nested call meets mid and
  // leaf again on its way down.
  leaf->AddComponent<Hooked>()->onDestroy = [root](Hooked*) { Object::DestroyImmediate(root); };
  Ref<GameObject> r(root);
  Take();
  Object::DestroyImmediate(mid);
  EXPECT_FALSE(r);
  V got = Take();
  for (const char* name : {"root", "mid", "leaf"}) {
    EXPECT_EQ(std::count(got.begin(), got.end(), std::string(name) + ".OnDestroy"), 1) << name;
  }
  // Checks that the nested destruction also left the scene's object count at zero.
  EXPECT_EQ(SceneManager::GetActiveScene()->objectCount(), 0);
}

TEST_F(LifecycleTest, NothingJoinsAnObjectBeingDestroyed) {
  LogCapture capture;
  GameObject* go = GameObject::Create("dying");
  // A made-up non-null value that is never followed. Reading null afterwards proves that
  // AddComponent returned null, and not merely that the hook did not run.
  Component* added = reinterpret_cast<Component*>(1);
  GameObject* orphan = nullptr;
  go->AddComponent<Hooked>()->onDestroy = [&](Hooked* h) {
    added = h->gameObject()->AddComponent<Recorder>();
    orphan = GameObject::Create("orphan");
    orphan->transform()->SetParent(h->transform());
  };
  Object::DestroyImmediate(go);
  EXPECT_EQ(added, nullptr);
  ASSERT_NE(orphan, nullptr);
  // Shows that the orphan is not carried off with the parent it failed to join.
  Ref<GameObject> o(orphan);
  engine.Tick(0.01f);
  ASSERT_TRUE(o);
  EXPECT_EQ(orphan->transform()->parent(), nullptr);
  // One error for the refused AddComponent and one for the refused SetParent.
  EXPECT_EQ(capture.Count(LogType::Error), 2u);
}

TEST_F(LifecycleTest, AddComponentDuringAwakeRunsItsAwakeAtOnce) {
  GameObject* go = GameObject::Create("g");
  auto* first = go->AddComponent<Hooked>();
  (void)first;
  Take();
  GameObject* other = GameObject::Create("o");
  other->SetActive(false);
  // The object is inactive while the hook is set. Were it active, AddComponent would have run
  // Awake before the hook existed.
  other->AddComponent<Hooked>()->onAwake = [](Hooked* h) {
    Note(h, "Awake");
    h->gameObject()->AddComponent<Recorder>();
  };
  other->SetActive(true);
  // The hook writes the first entry. The other two come from the recorder, whose Awake and
  // OnEnable follow at once.
  EXPECT_EQ(Take(), (V{"o.Awake", "o.Awake", "o.OnEnable"}));
  engine.Tick(0.01f);
  EXPECT_EQ(Take(), (V{"o.Start", "o.Update", "o.LateUpdate"}));
}

TEST_F(LifecycleTest, ExceptionsInAwakeOnEnableAndOnDestroyAreContained) {
  LogCapture capture;
  GameObject* go = GameObject::Create("t");
  auto* h = go->AddComponent<Hooked>();
  (void)h;
  GameObject* bad = GameObject::Create("bad");
  bad->SetActive(false);
  auto* thrower = bad->AddComponent<Hooked>();
  // Counts every hook of the throwing component, including Start, which does not throw.
  int calls = 0;
  thrower->onAwake = [&](Hooked*) {
    ++calls;
    throw std::runtime_error("awake failed");
  };
  thrower->onEnable = [&](Hooked*) {
    ++calls;
    throw std::runtime_error("enable failed");
  };
  thrower->onStart = [&](Hooked*) { ++calls; };
  thrower->onDestroy = [&](Hooked*) {
    ++calls;
    throw std::runtime_error("destroy failed");
  };
  bad->AddComponent<Recorder>();
  bad->SetActive(true);
  // The recorder sits behind the thrower on the same object and still gets both of its calls.
  EXPECT_EQ(Take(), (V{"bad.Awake", "bad.OnEnable"}));
  engine.Tick(0.01f);
  // Awake, OnEnable and Start make 3: a throw in one callback does not keep the later ones from
  // running.
  EXPECT_EQ(calls, 3);
  Ref<GameObject> ref(bad);
  Object::Destroy(bad);
  engine.Tick(0.01f);
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(ref);
  // Three of the four hooks throw, and each throw is logged as one exception.
  EXPECT_EQ(capture.Count(LogType::Exception), 3u);
  for (const char* text : {"awake failed", "enable failed", "destroy failed"}) EXPECT_TRUE(capture.Contains(text));
  V got = Take();
  EXPECT_NE(std::find(got.begin(), got.end(), "bad.OnDestroy"), got.end());
}

// Adds two registered scenes, each of which builds a single root with a recorder.
class LifecycleSceneTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    SceneRegistry::Register("LifeA", [](Scene&) { GameObject::Create("a-root")->AddComponent<Recorder>(); });
    SceneRegistry::Register("LifeB", [](Scene&) { GameObject::Create("b-root")->AddComponent<Recorder>(); });
  }
  // Ticks until the load is done, for at most 10 frames, so a stuck load fails instead of hanging.
  // A failed ASSERT ends only this helper, not the calling test.
  void Load(const char* name, LoadSceneMode mode) {
    auto op = SceneManager::LoadSceneAsync(name, mode);
    ASSERT_NE(op, nullptr);
    for (int i = 0; i < 10 && !op->isDone(); ++i) engine.Tick(0.01f);
    ASSERT_TRUE(op->isDone());
  }
};

TEST_F(LifecycleSceneTest, DontDestroyOnLoadOfAChildTakesItsRoot) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child");
  GameObject* grandchild = GameObject::Create("grandchild");
  child->transform()->SetParent(root->transform());
  grandchild->transform()->SetParent(child->transform());
  Object::DontDestroyOnLoad(grandchild->transform());
  Scene* persistent = SceneManager::GetPersistentScene();
  // Marking the grandchild moves the whole tree, and the parent links stay as they were.
  for (GameObject* go : {root, child, grandchild}) EXPECT_EQ(go->scene(), persistent) << go->name();
  EXPECT_EQ(grandchild->transform()->parent(), child->transform());
  Ref<GameObject> g(grandchild);
  // A single load replaces the loaded scenes, but the persistent scene and its objects stay.
  Load("LifeA", LoadSceneMode::Single);
  EXPECT_TRUE(g);
  EXPECT_EQ(GameObject::Find("root/child/grandchild"), grandchild);
}

TEST_F(LifecycleSceneTest, SetParentMovesObjectsBetweenScenes) {
  Load("LifeA", LoadSceneMode::Single);
  Load("LifeB", LoadSceneMode::Additive);
  Scene* a = SceneManager::GetSceneByName("LifeA");
  Scene* b = SceneManager::GetSceneByName("LifeB");
  GameObject* mover = GameObject::Create("mover", a);
  GameObject* inner = GameObject::Create("inner", a);
  inner->transform()->SetParent(mover->transform());
  // Joining a parent in another scene takes mover there together with its child.
  mover->transform()->SetParent(GameObject::Find("b-root")->transform());
  EXPECT_EQ(mover->scene(), b);
  EXPECT_EQ(inner->scene(), b);
  // Only a-root is left, since mover has moved away and inner was never a root after being
  // parented.
  EXPECT_EQ(a->rootCount(), 1);
  mover->transform()->SetParent(nullptr);  // a root of its new scene
  EXPECT_EQ(mover->scene(), b);
  // Counts b-root and mover.
  EXPECT_EQ(b->rootCount(), 2);
  Ref<GameObject> m(mover);
  auto unloadA = SceneManager::UnloadSceneAsync(a);
  engine.TickFrames(2, 0.01f);
  ASSERT_TRUE(unloadA->isDone());
  // mover was made in the first scene but belongs to the second by now, so unloading the first
  // leaves it alive.
  EXPECT_TRUE(m);
  SceneManager::SetActiveScene(b);
  // Loads the first scene again, so that one scene remains when the second is unloaded.
  Load("LifeA", LoadSceneMode::Additive);
  auto unloadB = SceneManager::UnloadSceneAsync("LifeB");
  engine.TickFrames(2, 0.01f);
  EXPECT_FALSE(m);
}

TEST_F(LifecycleSceneTest, ObjectsMadeWhileAScenesObjectsAreDestroyed) {
  Load("LifeA", LoadSceneMode::Single);
  // During a single load, objects that OnDestroy makes land in the new scene.
  GameObject::Find("a-root")->AddComponent<Hooked>()->onDestroy = [](Hooked*) {
    GameObject::Create("successor")->AddComponent<Recorder>();
  };
  Load("LifeB", LoadSceneMode::Single);
  GameObject* successor = GameObject::Find("successor");
  ASSERT_NE(successor, nullptr);
  EXPECT_EQ(successor->scene(), SceneManager::GetSceneByName("LifeB"));

  // One made in the scene that is being unloaded goes with it, with a warning.
  LogCapture capture;
  successor->AddComponent<Hooked>()->onDestroy = [](Hooked* h) {
    // Names the dying scene explicitly. Without a scene argument, the object would land in the new
    // scene, as successor did above.
    GameObject::Create("stowaway", h->gameObject()->scene())->AddComponent<Recorder>();
  };
  Take();
  Load("LifeA", LoadSceneMode::Single);
  EXPECT_EQ(GameObject::Find("stowaway"), nullptr);
  V got = Take();
  // The OnDestroy entry proves that the stowaway existed and was torn down, which a failed Find
  // alone would not show.
  EXPECT_NE(std::find(got.begin(), got.end(), "stowaway.OnDestroy"), got.end());
  EXPECT_EQ(capture.Count(LogType::Warning), 1u);

  // Shutdown: whatever OnDestroy makes is torn down too (ASan checks for leaks).
  GameObject::Find("a-root")->AddComponent<Hooked>()->onDestroy = [](Hooked*) {
    GameObject::Create("late")->AddComponent<Recorder>();
  };
  // Shut down inside the test, while g_log is still set, so that the teardown callbacks are
  // recorded.
  engine.Shutdown();
  got = Take();
  EXPECT_NE(std::find(got.begin(), got.end(), "late.OnDestroy"), got.end());
}

// ---------------------------------------------------------------- time

TEST_F(LifecycleTest, TimeWithScaleZeroAndZeroDeltas) {
  auto* fixed = GameObject::Create("f")->AddComponent<Hooked>();
  int fixedSteps = 0;
  fixed->onFixed = [&](Hooked*) { ++fixedSteps; };
  engine.Tick(0.0f);
  engine.Tick(0.0f);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_EQ(fixedSteps, 0);
  // Frames of zero length must not turn the smoothed value into NaN.
  EXPECT_EQ(Time::smoothDeltaTime(), 0.0f);

  engine.TickFrames(5, 0.1f);
  // 5 frames of 0.1 s give 0.5 s, which is 25 steps of 0.02 s.
  EXPECT_EQ(fixedSteps, 25);
  Time::SetTimeScale(0.0f);
  const float timeBefore = Time::time();
  // At scale 0 the scaled clock and the fixed steps stand still, while the smoothed delta has to
  // fade towards 0 without becoming negative or infinite.
  for (int i = 0; i < 30; ++i) {
    engine.Tick(0.1f);
    EXPECT_TRUE(std::isfinite(Time::smoothDeltaTime()));
    EXPECT_GE(Time::smoothDeltaTime(), 0.0f);
  }
  EXPECT_EQ(fixedSteps, 25);
  EXPECT_EQ(Time::time(), timeBefore);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_LT(Time::smoothDeltaTime(), 1e-3f);
  // Unscaled time ignores the scale: 5 frames and then 30 frames of 0.1 s make 3.5 s.
  EXPECT_NEAR(Time::unscaledTime(), 3.5f, 1e-4f);

  // Tick takes long deltas as they come; fixed steps are capped per frame.
  Time::SetTimeScale(1.0f);
  engine.Tick(5.0f);
  EXPECT_EQ(Time::deltaTime(), 5.0f);
  // 5 s would need 250 steps of 0.02 s, but the cap lets only 10 run, which takes the count from
  // 25 to 35.
  EXPECT_EQ(fixedSteps, 35);

  Time::SetTimeScale(std::nanf(""));
  // NaN is refused and the old scale stays, while the out-of-range values below are clamped to 0
  // and 100.
  EXPECT_EQ(Time::timeScale(), 1.0f);
  Time::SetTimeScale(-2.0f);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  Time::SetTimeScale(1e9f);
  EXPECT_EQ(Time::timeScale(), 100.0f);
  Time::SetFixedDeltaTime(INFINITY);
  // An infinite step is refused as well, and the old one stays.
  EXPECT_EQ(Time::fixedDeltaTime(), 0.02f);
}

}  // namespace
}  // namespace ostrel
