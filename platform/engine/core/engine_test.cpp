/*
 * Drives the engine one frame at a time with explicit Tick calls and checks which callbacks ran,
 * in what order, and what references, timers, coroutines and scenes look like afterwards. Test
 * behaviours append strings to a log owned by the fixture, reached through a file-level pointer
 * that is set before a test body and cleared after it. A typical test builds objects, drains the
 * log of setup noise, ticks with chosen frame lengths and compares the drained log with an exact
 * list. The routine tests use plain counters and string vectors passed by pointer, and the scene
 * tests add two registered scene builders on top of the same fixture.
 */
#include "platform/engine/core/engine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

// Points at the running test's log between SetUp and TearDown and is null otherwise. Recorder
// checks it before writing, so callbacks outside that window are dropped.
std::vector<std::string>* g_log = nullptr;

// Records every callback as "<object>.<callback>".
class Recorder : public Behaviour {
 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // Reads the object's name at call time, so gameObject() must still be usable during OnDisable
  // and OnDestroy. The name prefix lets one log show the order across several objects.
  void Note(const char* what) {
    if (g_log) g_log->push_back(gameObject()->name() + "." + what);
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  // Runs before the fixture's members are destroyed. Since log is declared after engine it dies
  // first, and a callback fired while the engine goes down would otherwise write into a dead
  // vector.
  void TearDown() override { g_log = nullptr; }
  // Returns the entries and empties the log, so each expectation covers just what happened since
  // the previous call. Calls that ignore the result discard setup callbacks.
  std::vector<std::string> Take() {
    auto out = log;
    log.clear();
    return out;
  }
  Engine engine;
  std::vector<std::string> log;
  using V = std::vector<std::string>;
};

// Awake and OnEnable run inside AddComponent, while Start waits for the first Tick and comes
// before the first Update.
TEST_F(EngineTest, LifecycleOfObjectCreatedActive) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (V{"a.Awake", "a.OnEnable"}));
  engine.Tick(0.01f);  // less than a fixed step
  EXPECT_EQ(Take(), (V{"a.Start", "a.Update", "a.LateUpdate"}));
  // Total time is now 0.03 s, which yields one FixedUpdate, placed ahead of Update. The later
  // 0.005 s frame brings no second one.
  engine.Tick(0.02f);
  EXPECT_EQ(Take(), (V{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  Object::Destroy(go);
  EXPECT_TRUE(Take().empty());  // deferred to the end of the frame
  // The object marked for destruction still takes part in this frame's Update and LateUpdate;
  // OnDisable and OnDestroy follow them.
  engine.Tick(0.005f);
  EXPECT_EQ(Take(), (V{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(EngineTest, InactiveObjectAwakesOnFirstActivation) {
  GameObject* go = GameObject::Create("b");
  go->SetActive(false);
  // On an inactive object AddComponent holds Awake back, so the Tick below leaves the log empty
  // and awoken() false.
  auto* r = go->AddComponent<Recorder>();
  engine.Tick(0.005f);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(r->awoken());
  go->SetActive(true);
  EXPECT_EQ(Take(), (V{"b.Awake", "b.OnEnable"}));
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(Take(), (V{"b.OnDisable", "b.OnEnable"}));  // Awake only once
  engine.Tick(0.005f);
  EXPECT_EQ(Take(), (V{"b.Start", "b.Update", "b.LateUpdate"}));
}

// Awake depends on the object being active, but OnEnable, Start and the updates also need the
// component enabled. Enabling it later runs OnEnable at once and leaves Start to the next Tick.
TEST_F(EngineTest, DisabledBehaviourAwakesButGetsNoUpdates) {
  GameObject* go = GameObject::Create("c");
  go->SetActive(false);
  auto* r = go->AddComponent<Recorder>();
  r->SetEnabled(false);
  go->SetActive(true);
  EXPECT_EQ(Take(), (V{"c.Awake"}));
  engine.Tick(0.005f);
  EXPECT_TRUE(Take().empty());
  r->SetEnabled(true);
  EXPECT_EQ(Take(), (V{"c.OnEnable"}));
  engine.Tick(0.005f);
  EXPECT_EQ(Take(), (V{"c.Start", "c.Update", "c.LateUpdate"}));
  r->SetEnabled(false);
  EXPECT_EQ(Take(), (V{"c.OnDisable"}));
}

TEST_F(EngineTest, DeactivatingParentDisablesChildren) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("k");
  child->transform()->SetParent(parent->transform());
  parent->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  Take();
  // The child's own flag stays true and just its effective state turns false. The callbacks go
  // parent first, then child.
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(Take(), (V{"p.OnDisable", "k.OnDisable"}));
  // Reparenting an active object under an inactive parent disables it.
  GameObject* other = GameObject::Create("o");
  other->AddComponent<Recorder>();
  Take();
  other->transform()->SetParent(parent->transform());
  EXPECT_EQ(Take(), (V{"o.OnDisable"}));
}

TEST_F(EngineTest, DestroyImmediateAndRefsReadEmpty) {
  GameObject* go = GameObject::Create("d");
  auto* r = go->AddComponent<Recorder>();
  Ref<GameObject> goRef(go);
  Ref<Recorder> rRef(r);
  // The child carries no Recorder, so the expected log names only "d"; the child's destruction
  // shows through childRef instead.
  GameObject* child = GameObject::Create("dc");
  child->transform()->SetParent(go->transform());
  Ref<GameObject> childRef(child);
  Take();
  Object::DestroyImmediate(go);
  EXPECT_EQ(Take(), (V{"d.OnDisable", "d.OnDestroy"}));
  EXPECT_FALSE(goRef);
  EXPECT_FALSE(rRef);
  EXPECT_FALSE(childRef);
  // A reference to a destroyed object compares equal to null, yet WasDestroyed still reports that
  // its target was destroyed.
  EXPECT_TRUE(goRef == nullptr);
  EXPECT_TRUE(goRef.WasDestroyed());
}

TEST_F(EngineTest, RefReadsEmptyInSameFrameAfterDeferredDestroy) {
  GameObject* go = GameObject::Create("e");
  Ref<GameObject> ref(go);
  bool seenAliveBeforeEnd = false;
  bool seenEmptyAfter = false;
  class Checker : public Behaviour {
   public:
    Ref<GameObject> target;
    bool* before = nullptr;
    void Update() override {
      // Destroy only marks the target here, so the reference read right after it in the same
      // Update is still true.
      Object::Destroy(target.get());
      *before = static_cast<bool>(target);
    }
  };
  auto* checker = GameObject::Create("checker")->AddComponent<Checker>();
  checker->target = ref;
  checker->before = &seenAliveBeforeEnd;
  // PostFrame comes after deferred destroys, which makes it the place to see the reference empty
  // within the same Tick. The lambda captures locals by reference and the hook list outlives this
  // test, so the hook has to be removed before the function returns.
  int hook = FrameHooks::Add(FramePhase::PostFrame, [&] { seenEmptyAfter = !ref; });
  engine.Tick(0.01f);
  FrameHooks::Remove(hook);
  EXPECT_TRUE(seenAliveBeforeEnd);
  EXPECT_TRUE(seenEmptyAfter);
}

// The throwing Update is logged as one exception entry, and the other object still gets its Start,
// Update and LateUpdate in that frame.
TEST_F(EngineTest, ExceptionInOneUpdateDoesNotStopOthers) {
  class Thrower : public Behaviour {
    void Update() override { throw std::runtime_error("boom"); }
  };
  LogCapture capture;
  GameObject::Create("t")->AddComponent<Thrower>();
  GameObject::Create("r")->AddComponent<Recorder>();
  Take();
  engine.Tick(0.01f);
  EXPECT_EQ(Take(), (V{"r.Start", "r.Update", "r.LateUpdate"}));
  EXPECT_EQ(capture.Count(LogType::Exception), 1);
  EXPECT_TRUE(capture.Contains("boom"));
}

TEST_F(EngineTest, DestroyWithDelayUsesGameTime) {
  GameObject* go = GameObject::Create("late");
  Ref<GameObject> ref(go);
  Object::Destroy(go, 0.5f);
  // Four frames reach 0.4 s, short of the 0.5 s delay; the fifth reaches 0.5 s and the object is
  // gone by the end of that Tick.
  engine.TickFrames(4, 0.1f);
  EXPECT_TRUE(ref);
  engine.Tick(0.1f);
  EXPECT_FALSE(ref);
}

TEST_F(EngineTest, LookupsByPathTagAndType) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  GameObject* c = GameObject::Create("C");
  b->transform()->SetParent(a->transform());
  c->transform()->SetParent(b->transform());
  c->SetTag("Quest");
  c->AddComponent<Recorder>();
  EXPECT_EQ(GameObject::Find("A/B/C"), c);
  EXPECT_EQ(GameObject::Find("/A/B"), b);
  // B is a child of A, and a leading slash requires the first name to be a root, so this fails.
  // Without the slash, "B/C" may start matching below a root.
  EXPECT_EQ(GameObject::Find("/B/C"), nullptr);
  EXPECT_EQ(GameObject::Find("B/C"), c);
  EXPECT_EQ(GameObject::Find("C"), c);
  EXPECT_EQ(GameObject::FindWithTag("Quest"), c);
  EXPECT_EQ(FindObjectOfType<Recorder>(), c->GetComponent<Recorder>());
  EXPECT_EQ(a->GetComponentInChildren<Recorder>(), c->GetComponent<Recorder>());
  // The upward search begins at the object itself, so c's own transform is found before those of
  // its ancestors.
  EXPECT_EQ(c->GetComponentInParent<Transform>(), c->transform());
  EXPECT_EQ(c->GetPath(), "A/B/C");
  // C's own flag is untouched, but an inactive ancestor hides it from the name, tag and type
  // lookups unless inactive objects are asked for.
  b->SetActive(false);
  EXPECT_EQ(GameObject::Find("C"), nullptr);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(FindObjectOfType<Recorder>(true), nullptr);
  EXPECT_EQ(a->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(a->GetComponentInChildren<Recorder>(true), nullptr);
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Quest").empty());
}

TEST_F(EngineTest, SiblingOrderAndWorldPoseOnReparent) {
  GameObject* parent = GameObject::Create("P");
  parent->transform()->SetPosition(Vector3(10, 0, 0));
  parent->transform()->SetLocalScale(Vector3(2, 2, 2));
  parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  GameObject* x = GameObject::Create("x");
  GameObject* y = GameObject::Create("y");
  x->transform()->SetPosition(Vector3(1, 2, 3));
  // With true the world pose is kept and the local one recomputed: under a parent scaled by 2, x
  // still has world scale 1 and world position (1, 2, 3).
  x->transform()->SetParent(parent->transform(), true);
  EXPECT_TRUE(x->transform()->position() == Vector3(1, 2, 3));
  EXPECT_TRUE(x->transform()->lossyScale() == Vector3(1, 1, 1));
  y->transform()->SetLocalPosition(Vector3(1, 0, 0));
  // With false the local pose is kept and the world one changes: the offset (0, 0, -2) is added to
  // the parent's (10, 0, 0). x was attached first, so y gets sibling index 1.
  y->transform()->SetParent(parent->transform(), false);
  EXPECT_TRUE(y->transform()->localPosition() == Vector3(1, 0, 0));
  // (1,0,0) scaled by 2 and turned 90 degrees about y points along -z.
  EXPECT_TRUE(y->transform()->position() == Vector3(10, 0, -2));
  EXPECT_EQ(y->transform()->GetSiblingIndex(), 1);
  y->transform()->SetAsFirstSibling();
  EXPECT_EQ(parent->transform()->GetChild(0), y->transform());
  EXPECT_TRUE(x->transform()->InverseTransformPoint(x->transform()->position()) == Vector3::zero);
  // A cycle is refused.
  LogCapture capture;
  // y is already a child of this transform. The call leaves the parent null and logs one error
  // rather than throwing.
  parent->transform()->SetParent(y->transform());
  EXPECT_EQ(parent->transform()->parent(), nullptr);
  EXPECT_EQ(capture.Count(LogType::Error), 1);
}

TEST_F(EngineTest, NamedMessagesReachAnsweringComponents) {
  GameObject* parent = GameObject::Create("mp");
  GameObject* child = GameObject::Create("mc");
  child->transform()->SetParent(parent->transform());
  auto* a = parent->AddComponent<Recorder>();
  auto* b = child->AddComponent<Recorder>();
  std::vector<std::string> got;
  // any_cast needs the exact stored type, so senders must wrap the argument in std::string. A bare
  // literal would be stored as a const char pointer and the cast would throw.
  a->AddMessageHandler("OnSpringFinished", [&](const std::any& arg) { got.push_back("a" + std::any_cast<std::string>(arg)); });
  b->AddMessageHandler("OnSpringFinished", [&](const std::any& arg) { got.push_back("b" + std::any_cast<std::string>(arg)); });
  EXPECT_TRUE(parent->SendMessage("OnSpringFinished", std::string("1")));
  EXPECT_TRUE(parent->BroadcastMessage("OnSpringFinished", std::string("2")));
  EXPECT_TRUE(child->SendMessageUpwards("OnSpringFinished", std::string("3")));
  // SendMessage reaches the object alone (a1), BroadcastMessage goes parent then child (a2, b2),
  // and SendMessageUpwards starts at the child and climbs (b3, a3).
  EXPECT_EQ(got, (V{"a1", "a2", "b2", "b3", "a3"}));
  LogCapture capture;
  EXPECT_FALSE(parent->SendMessage("Nobody"));
  EXPECT_EQ(capture.Count(LogType::Error), 0);
  EXPECT_FALSE(parent->SendMessage("Nobody", {}, GameObject::SendMessageOptions::RequireReceiver));
  EXPECT_EQ(capture.Count(LogType::Error), 1);
  // A disabled component no longer answers, although its object is still active, so just the
  // parent's handler receives "4".
  b->SetEnabled(false);
  got.clear();
  parent->BroadcastMessage("OnSpringFinished", std::string("4"));
  EXPECT_EQ(got, (V{"a4"}));
}

// ---------------------------------------------------------------- routines

class Host : public Behaviour {};

// Takes a pointer that is copied into the coroutine frame, so the vector it points to must stay
// alive for as long as the routine can resume.
Routine Steps(std::vector<std::string>* out) {
  out->push_back("begin");
  co_await NextFrame();
  out->push_back("frame");
  co_await WaitForSeconds(1.0f);
  out->push_back("seconds");
}

TEST_F(EngineTest, RoutineStartsSynchronouslyAndResumesAfterUpdate) {
  auto* host = GameObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> out;
  Coroutine c = host->StartCoroutine(Steps(&out));
  EXPECT_EQ(out, (V{"begin"}));
  engine.Tick(0.1f);
  EXPECT_EQ(out, (V{"begin", "frame"}));
  // The one second wait began during the first Tick. Nine more frames give 0.9 s of it, and the
  // tenth completes it.
  engine.TickFrames(9, 0.1f);
  EXPECT_EQ(out.size(), 2u);  // 0.9 s of the 1 s wait
  engine.Tick(0.1f);
  EXPECT_EQ(out, (V{"begin", "frame", "seconds"}));
  EXPECT_TRUE(c.isDone());
}

Routine WaitScaled(bool* scaledDone) {
  co_await WaitForSeconds(1.0f);
  *scaledDone = true;
}
Routine WaitReal(bool* realDone) {
  co_await WaitForSecondsRealtime(1.0f);
  *realDone = true;
}

// Ten frames of 0.1 s at scale 0.5 make 1.0 s unscaled but 0.5 s of game time, so only the
// realtime wait ends. Ten more bring game time to 1.0 s and end the scaled one.
TEST_F(EngineTest, ScaledAndUnscaledWaitsUnderTimeScale) {
  auto* host = GameObject::Create("h")->AddComponent<Host>();
  bool scaled = false, real = false;
  Time::SetTimeScale(0.5f);
  host->StartCoroutine(WaitScaled(&scaled));
  host->StartCoroutine(WaitReal(&real));
  engine.TickFrames(10, 0.1f);  // 1 s real, 0.5 s game time
  EXPECT_TRUE(real);
  EXPECT_FALSE(scaled);
  EXPECT_NEAR(Time::time(), 0.5f, 1e-5f);
  EXPECT_NEAR(Time::unscaledTime(), 1.0f, 1e-5f);
  engine.TickFrames(10, 0.1f);
  EXPECT_TRUE(scaled);
  Time::SetTimeScale(0.0f);
  // The new scale applies from the next Tick; until then deltaTime keeps 0.1 * 0.5. Halving a
  // float is exact, which is why strict equality works here.
  EXPECT_EQ(Time::deltaTime(), 0.05f);  // constant within the frame
  engine.Tick(0.1f);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
}

Routine Child(std::vector<std::string>* out, int frames) {
  out->push_back("child-begin");
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  out->push_back("child-end");
}

Routine Parent(std::vector<std::string>* out) {
  out->push_back("parent-begin");
  // Awaiting a Routine runs it in place: the child's waits suspend the parent too, and the parent
  // goes on in the same step in which the child ends.
  co_await Child(out, 2);
  out->push_back("parent-after-child");
  co_await Child(out, 0);
  out->push_back("parent-end");
}

TEST_F(EngineTest, NestedRoutinesRunToTheirEnd) {
  auto* host = GameObject::Create("h")->AddComponent<Host>();
  std::vector<std::string> out;
  host->StartCoroutine(Parent(&out));
  EXPECT_EQ(out, (V{"parent-begin", "child-begin"}));
  // The child waits two frames, so the first Tick adds nothing. The second ends it, and because
  // Child(out, 0) never suspends, the parent also runs through to its end in that Tick.
  engine.Tick(0.1f);
  EXPECT_EQ(out.size(), 2u);
  engine.Tick(0.1f);
  EXPECT_EQ(out, (V{"parent-begin", "child-begin", "child-end", "parent-after-child", "child-begin",
                    "child-end", "parent-end"}));
}

// Counts before it waits, so the counter is 1 right after StartCoroutine and grows by one with
// each resume.
Routine Forever(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame();
  }
}

// Counter a goes 1, 2 and stops at its handle's stop; b goes on to 3, then 4 while the component
// is disabled, and stays at 4 once the object is deactivated.
TEST_F(EngineTest, StopByHandleDeactivationAndDestruction) {
  GameObject* go = GameObject::Create("h");
  auto* host = go->AddComponent<Host>();
  int a = 0, b = 0, c = 0;
  Coroutine ca = host->StartCoroutine(Forever(&a));
  host->StartCoroutine(Forever(&b));
  engine.Tick(0.1f);
  EXPECT_EQ(a, 2);
  host->StopCoroutine(ca);
  engine.Tick(0.1f);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  // Disabling the component keeps its routines; deactivating the object ends them.
  host->SetEnabled(false);
  engine.Tick(0.1f);
  EXPECT_EQ(b, 4);
  go->SetActive(false);
  engine.Tick(0.1f);
  EXPECT_EQ(b, 4);
  go->SetActive(true);
  host->SetEnabled(true);
  host->StartCoroutine(Forever(&c));
  // The destroy is deferred, so c, already 1 from its start, is resumed to 2 in the next frame;
  // the frame after finds no routine left.
  Object::Destroy(go);
  engine.Tick(0.1f);  // resumes once this frame, destroyed at its end
  engine.Tick(0.1f);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(engine.routineCount(), 0u);
}

Routine EndOfFrame(std::vector<std::string>* out) {
  co_await WaitForEndOfFrame();
  out->push_back("eof");
}

TEST_F(EngineTest, EndOfFrameRunsAfterLateUpdate) {
  GameObject* go = GameObject::Create("h");
  auto* host = go->AddComponent<Host>();
  go->AddComponent<Recorder>();
  Take();
  class Starter : public Behaviour {
   public:
    std::vector<std::string>* out;
    void Update() override {
      // The frame check keeps this to one routine. It runs to its wait inside Update and resumes
      // later in the same frame.
      if (Time::frameCount() == 1) StartCoroutine(EndOfFrame(out));
    }
  };
  auto* s = go->AddComponent<Starter>();
  // Points at the fixture's own log, so "eof" lands among the Recorder entries and its place after
  // LateUpdate can be checked. It must be set before the first Tick, when Update reads it.
  s->out = &log;
  (void)host;
  engine.Tick(0.01f);
  EXPECT_EQ(Take(), (V{"h.Start", "h.Update", "h.LateUpdate", "eof"}));
}

// The count of 1 comes from the synchronous start; with the owner destroyed at once, the three
// frames resume nothing.
TEST_F(EngineTest, NoResumeOnDestroyedOwner) {
  GameObject* go = GameObject::Create("h");
  auto* host = go->AddComponent<Host>();
  int count = 0;
  host->StartCoroutine(Forever(&count));
  Object::DestroyImmediate(go);
  engine.TickFrames(3, 0.1f);
  EXPECT_EQ(count, 1);
}

TEST_F(EngineTest, ExceptionInRoutineIsLoggedAndEndsIt) {
  auto* host = GameObject::Create("h")->AddComponent<Host>();
  LogCapture capture;
  // The return type has to be spelled out, since a coroutine body has no plain return from which a
  // lambda could deduce Routine.
  auto failing = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("routine failed");
  };
  Coroutine c = host->StartCoroutine(failing());
  engine.Tick(0.1f);
  EXPECT_TRUE(c.isDone());
  EXPECT_TRUE(capture.Contains("routine failed"));
}

TEST_F(EngineTest, WaitUntilAndAwaitingAnotherCoroutine) {
  auto* host = GameObject::Create("h")->AddComponent<Host>();
  bool flag = false;
  std::vector<std::string> out;
  // The pointers are parameters because parameters are copied into the coroutine frame, whereas
  // captures would stay in the lambda object and depend on its lifetime.
  auto waiter = [](bool* f, std::vector<std::string>* o) -> Routine {
    auto until = WaitUntil([f] { return *f; });
    co_await std::move(until);
    o->push_back("until");
  };
  Coroutine w = host->StartCoroutine(waiter(&flag, &out));
  auto awaiter = [](Coroutine other, std::vector<std::string>* o) -> Routine {
    co_await other;
    o->push_back("joined");
  };
  host->StartCoroutine(awaiter(w, &out));
  engine.TickFrames(3, 0.1f);
  EXPECT_TRUE(out.empty());
  flag = true;
  // Once the predicate turns true, one Tick both finishes the waiter and wakes the routine
  // awaiting its handle, with no extra frame between them.
  engine.Tick(0.1f);
  EXPECT_EQ(out, (V{"until", "joined"}));
}

// Uses neither a host nor Tick: MoveNext runs to the next wait and returns false at the end,
// without any time passing. Current on the outer routine shows the wait of the nested child, and
// stepping a finished routine just returns false again.
TEST_F(EngineTest, RoutineSteppedByHand) {
  std::vector<std::string> out;
  Routine r = Parent(&out);
  EXPECT_EQ(r.Current().kind, YieldKind::None);
  EXPECT_TRUE(r.MoveNext());
  EXPECT_EQ(r.Current().kind, YieldKind::NextFrame);
  EXPECT_TRUE(r.MoveNext());   // the child's second frame
  EXPECT_FALSE(r.MoveNext());  // the child ends; the parent runs through the empty child to its end
  EXPECT_EQ(out.back(), "parent-end");
  EXPECT_FALSE(r.MoveNext());
}

// ---------------------------------------------------------------- scenes

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    // Sets g_log first. The builders registered below run when a scene is loaded, not here, so no
    // entries are logged yet.
    EngineTest::SetUp();
    SceneRegistry::Register("One", [](Scene&) { GameObject::Create("one-root")->AddComponent<Recorder>(); });
    SceneRegistry::Register("Two", [](Scene&) { GameObject::Create("two-root")->AddComponent<Recorder>(); });
  }
};

// The load takes three frames: still pending after the first, at 0.9 after the second, and done
// with the scene active after the third.
TEST_F(SceneTest, SingleLoadOverFramesReplacesScenes) {
  auto op = SceneManager::LoadSceneAsync("One");
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->isDone());
  engine.Tick(0.01f);
  EXPECT_FALSE(op->isDone());
  engine.Tick(0.01f);
  EXPECT_NEAR(op->progress(), 0.9f, 1e-6f);
  engine.Tick(0.01f);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "One");
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  // Awake after the whole scene was built, then Start on the next frame's pass.
  EXPECT_EQ(Take(), (V{"one-root.Awake", "one-root.OnEnable", "one-root.Start", "one-root.Update",
                       "one-root.LateUpdate"}));
}

TEST_F(SceneTest, HeldActivationAndAdditiveLoadAndUnload) {
  auto first = SceneManager::LoadSceneAsync("One");
  engine.TickFrames(3, 0.01f);
  auto op = SceneManager::LoadSceneAsync("Two", LoadSceneMode::Additive);
  // Must be cleared before the frames run, since three would complete the load. Five frames then
  // leave it at 0.9 with the scene not yet findable, and one Tick after release finishes it.
  op->allowSceneActivation = false;
  engine.TickFrames(5, 0.01f);
  EXPECT_FALSE(op->isDone());
  EXPECT_NEAR(op->progress(), 0.9f, 1e-6f);
  EXPECT_EQ(SceneManager::GetSceneByName("Two"), nullptr);
  op->allowSceneActivation = true;
  engine.Tick(0.01f);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  // An additive load keeps the earlier scene loaded and active, so the count is 2 while "One"
  // stays the active scene.
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "One");
  // Taken before the unload, because afterwards the object could not be looked up to prove that it
  // was destroyed.
  Ref<GameObject> two(GameObject::Find("two-root"));
  ASSERT_TRUE(two);
  auto unload = SceneManager::UnloadSceneAsync("Two");
  ASSERT_NE(unload, nullptr);
  EXPECT_EQ(SceneManager::GetSceneByName("Two"), nullptr);  // no longer counts as loaded
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  engine.TickFrames(2, 0.01f);
  EXPECT_TRUE(unload->isDone());
  EXPECT_FALSE(two);
}

TEST_F(SceneTest, PersistentObjectsSurviveSingleLoad) {
  GameObject* keep = GameObject::Create("keeper");
  // Moves the object to the persistent scene, which a single load leaves alone; "loser" stays
  // behind and is destroyed with the replaced content.
  Object::DontDestroyOnLoad(keep);
  GameObject* lose = GameObject::Create("loser");
  Ref<GameObject> keepRef(keep), loseRef(lose);
  int loaded = 0;
  int id = SceneManager::sceneLoaded().Add([&](Scene* s, LoadSceneMode) { loaded += s->name() == "One"; });
  SceneManager::LoadSceneAsync("One");
  engine.TickFrames(3, 0.01f);
  // The handler captures a local by reference, so it is removed before the test returns and the
  // counter goes out of scope.
  SceneManager::sceneLoaded().Remove(id);
  EXPECT_TRUE(keepRef);
  EXPECT_FALSE(loseRef);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(keep->scene(), SceneManager::GetPersistentScene());
  EXPECT_EQ(GameObject::Find("keeper"), keep);
}

TEST_F(SceneTest, UnknownSceneIsAnError) {
  LogCapture capture;
  // An unregistered name is rejected inside the call itself, with a null operation and one logged
  // error, so callers have to check the result before using it.
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_EQ(capture.Count(LogType::Error), 1);
}

}  // namespace
}  // namespace ostrel
