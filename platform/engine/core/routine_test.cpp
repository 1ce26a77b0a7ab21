// Routine edge cases: stopping from inside, destroying the owner, awaiting
// stopped routines and operations, the special waits, nested routines that
// throw or were stepped by hand, and when frames are destroyed.
#include <gtest/gtest.h>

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

class Host : public Behaviour {
 public:
  std::function<void()> onFixed, onUpdate, onLate;
  void FixedUpdate() override {
    if (onFixed) onFixed();
  }
  void Update() override {
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override {
    if (onLate) onLate();
  }
};

// Notes its destruction, to see when a routine's frame goes.
struct Marker {
  V* out;
  std::string name;
  ~Marker() { out->push_back("~" + name); }
};

// An operation a test completes by hand.
class ManualOperation : public AsyncOperation {
 public:
  void Finish() { Complete(); }
};

class RoutineTest : public ::testing::Test {
 protected:
  Host* NewHost(const char* name = "h") { return GameObject::Create(name)->AddComponent<Host>(); }
  Engine engine;
  V out;
};

TEST_F(RoutineTest, StopAllCoroutinesFromTheFirstSegmentEndsTheRoutine) {
  Host* host = NewHost();
  auto body = [](Host* h, V* o) -> Routine {
    Marker m{o, "frame"};
    o->push_back("before");
    h->StopAllCoroutines();
    o->push_back("after");  // runs on to the next suspension
    co_await NextFrame();
    o->push_back("resumed");
  };
  Coroutine c = host->StartCoroutine(body(host, &out));
  EXPECT_TRUE(c.isDone());
  EXPECT_EQ(out, (V{"before", "after", "~frame"}));
  engine.TickFrames(2, 0.01f);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(RoutineTest, StopCoroutineOnItsOwnHandle) {
  Host* host = NewHost();
  auto self = std::make_shared<Coroutine>();
  auto body = [](Host* h, std::shared_ptr<Coroutine> me, V* o) -> Routine {
    Marker m{o, "frame"};
    co_await NextFrame();
    o->push_back("stopping");
    h->StopCoroutine(*me);
    o->push_back("still running");
    co_await NextFrame();
    o->push_back("resumed");
  };
  *self = host->StartCoroutine(body(host, self, &out));
  engine.TickFrames(3, 0.01f);
  EXPECT_EQ(out, (V{"stopping", "still running", "~frame"}));
  EXPECT_TRUE(self->isDone());
  self.reset();
}

TEST_F(RoutineTest, ChildStopsItsParent) {
  Host* host = NewHost();
  auto parentHandle = std::make_shared<Coroutine>();
  // A started routine that stops the one waiting on it.
  auto child = [](Host* h, std::shared_ptr<Coroutine> parent, V* o) -> Routine {
    co_await NextFrame();
    h->StopCoroutine(*parent);
    o->push_back("child stopped parent");
    co_await NextFrame();
    o->push_back("child end");
  };
  auto parent = [child](Host* h, std::shared_ptr<Coroutine> self, V* o) -> Routine {
    Marker m{o, "parent"};
    co_await h->StartCoroutine(child(h, self, o));
    o->push_back("parent resumed");
  };
  *parentHandle = host->StartCoroutine(parent(host, parentHandle, &out));
  engine.TickFrames(3, 0.01f);
  // The parent's frame goes at once, from inside the child's call.
  EXPECT_EQ(out, (V{"~parent", "child stopped parent", "child end"}));

  // A nested child that stops the routine it runs in: both frames go, the
  // child's first.
  out.clear();
  auto self = std::make_shared<Coroutine>();
  auto nested = [](Host* h, std::shared_ptr<Coroutine> outer, V* o) -> Routine {
    Marker m{o, "nested"};
    co_await NextFrame();
    h->StopCoroutine(*outer);
    co_await NextFrame();
    o->push_back("nested resumed");
  };
  auto outer = [nested](Host* h, std::shared_ptr<Coroutine> me, V* o) -> Routine {
    Marker m{o, "outer"};
    co_await nested(h, me, o);
    o->push_back("outer resumed");
  };
  *self = host->StartCoroutine(outer(host, self, &out));
  engine.TickFrames(3, 0.01f);
  EXPECT_EQ(out, (V{"~nested", "~outer"}));
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(RoutineTest, RoutineThatDestroysItsOwnerImmediately) {
  Host* host = NewHost();
  Ref<GameObject> owner(host->gameObject());
  auto body = [](Host* h, V* o) -> Routine {
    Marker m{o, "frame"};
    co_await NextFrame();
    Object::DestroyImmediate(h->gameObject());
    o->push_back(h->IsAlive() ? "alive" : "dead");
    co_await NextFrame();
    o->push_back("resumed");
  };
  host->StartCoroutine(body(host, &out));
  engine.TickFrames(3, 0.01f);
  EXPECT_FALSE(owner);
  EXPECT_EQ(out, (V{"dead", "~frame"}));
}

TEST_F(RoutineTest, AwaitingAStoppedCoroutineResumesTheSameFrame) {
  Host* host = NewHost();
  Coroutine forever = host->StartCoroutine([]() -> Routine {
    for (;;) co_await NextFrame();
  }());
  auto waiter = [](Coroutine other, V* o) -> Routine {
    co_await other;
    o->push_back("joined at " + std::to_string(Time::frameCount()));
  };
  host->StartCoroutine(waiter(forever, &out));
  engine.TickFrames(2, 0.01f);
  EXPECT_TRUE(out.empty());
  host->onUpdate = [&] { host->StopCoroutine(forever); };
  engine.Tick(0.01f);
  EXPECT_EQ(out, (V{"joined at 3"}));
}

TEST_F(RoutineTest, JoinResumesInTheFrameTheAwaitedRoutineEnds) {
  Host* host = NewHost();
  auto late = std::make_shared<Coroutine>();
  // The waiter stands first in the list, the routine it awaits after it.
  host->StartCoroutine([](std::shared_ptr<Coroutine> other, V* o) -> Routine {
    co_await NextFrame();
    co_await *other;
    o->push_back("joined at " + std::to_string(Time::frameCount()));
  }(late, &out));
  *late = host->StartCoroutine([](V* o) -> Routine {
    co_await NextFrame();
    co_await NextFrame();
    o->push_back("ended at " + std::to_string(Time::frameCount()));
  }(&out));
  engine.TickFrames(3, 0.01f);
  EXPECT_EQ(out, (V{"ended at 2", "joined at 2"}));
}

TEST_F(RoutineTest, AwaitingOperationsThatCompleteWithinTheFrame) {
  struct Case {
    const char* when;
    int resumedAt;  // frame
  };
  // The operation completes in frame 2; the routine awaits it from frame 1.
  const Case cases[] = {{"before", 1}, {"Update", 2}, {"LateUpdate", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    Engine local;
    Host* host = NewHost();
    auto op = std::make_shared<ManualOperation>();
    const std::string when = c.when;
    int resumed = 0;
    host->onUpdate = [&] {
      if (when == "Update" && Time::frameCount() == 2) op->Finish();
    };
    host->onLate = [&] {
      if (when == "LateUpdate" && Time::frameCount() == 2) op->Finish();
    };
    if (when == "before") op->Finish();
    host->onFixed = nullptr;
    // Started from Update of frame 1, like most routines that await a load.
    bool started = false;
    auto previous = host->onUpdate;
    host->onUpdate = [&, previous] {
      previous();
      if (!started) {
        started = true;
        host->StartCoroutine([](AsyncOperationPtr o, int* at) -> Routine {
          co_await o;
          *at = Time::frameCount();
        }(op, &resumed));
      }
    };
    local.TickFrames(3, 0.01f);
    EXPECT_EQ(resumed, c.resumedAt);
  }
}

TEST_F(RoutineTest, SpecialWaitsResumeOnTheRightFrame) {
  Host* host = NewHost();
  // WaitForSeconds(0) resumes on the next frame, also when time stands still.
  for (float scale : {1.0f, 0.0f}) {
    Time::SetTimeScale(scale);
    int at = -1;
    host->StartCoroutine([](int* a) -> Routine {
      co_await WaitForSeconds(0.0f);
      *a = Time::frameCount();
    }(&at));
    const int started = Time::frameCount();
    engine.Tick(0.01f);
    EXPECT_EQ(at, started + 1) << "scale " << scale;
  }
  Time::SetTimeScale(1.0f);

  // WaitForEndOfFrame asked during the end of a frame waits for the next frame's end.
  V order;
  host->StartCoroutine([](V* o) -> Routine {
    co_await WaitForEndOfFrame();
    o->push_back("eof " + std::to_string(Time::frameCount()));
    co_await WaitForEndOfFrame();
    o->push_back("eof " + std::to_string(Time::frameCount()));
  }(&order));
  host->onLate = [&] { order.push_back("late " + std::to_string(Time::frameCount())); };
  const int f = Time::frameCount();
  engine.TickFrames(2, 0.01f);
  EXPECT_EQ(order, (V{"late " + std::to_string(f + 1), "eof " + std::to_string(f + 1), "late " + std::to_string(f + 2),
                      "eof " + std::to_string(f + 2)}));
  host->onLate = nullptr;

  // WaitForFixedUpdate resumes right after the next FixedUpdate, and only in a
  // frame that has a fixed step.
  order.clear();
  host->onFixed = [&] { order.push_back("fixed"); };
  host->StartCoroutine([](V* o) -> Routine {
    co_await WaitForFixedUpdate();
    o->push_back("after fixed");
    co_await WaitForFixedUpdate();
    o->push_back("after fixed");
  }(&order));
  engine.Tick(0.005f);
  EXPECT_TRUE(order.empty());
  engine.Tick(0.04f);  // two steps
  EXPECT_EQ(order, (V{"fixed", "after fixed", "fixed", "after fixed"}));
}

Routine Thrower(V* o) {
  Marker m{o, "thrower"};
  co_await NextFrame();
  throw std::runtime_error("nested failure");
}

TEST_F(RoutineTest, NestedRoutineThatThrowsReachesItsParent) {
  Host* host = NewHost();
  LogCapture capture;
  host->StartCoroutine([](V* o) -> Routine {
    try {
      co_await Thrower(o);
    } catch (const std::runtime_error& e) {
      o->push_back(std::string("caught ") + e.what());
    }
    co_await NextFrame();
    o->push_back("parent goes on");
  }(&out));
  engine.TickFrames(2, 0.01f);
  EXPECT_EQ(out, (V{"~thrower", "caught nested failure", "parent goes on"}));
  EXPECT_EQ(capture.Count(LogType::Exception), 0u);

  // Uncaught, it ends the outer routine and is logged once.
  out.clear();
  Coroutine c = host->StartCoroutine([](V* o) -> Routine {
    co_await Thrower(o);
    o->push_back("never");
  }(&out));
  engine.Tick(0.01f);
  EXPECT_TRUE(c.isDone());
  EXPECT_EQ(out, (V{"~thrower"}));
  EXPECT_EQ(capture.Count(LogType::Exception), 1u);
}

Routine Counted(V* o, int frames) {
  for (int i = 0; i < frames; ++i) {
    o->push_back("step " + std::to_string(i));
    co_await NextFrame();
  }
  o->push_back("counted end");
}

TEST_F(RoutineTest, AwaitingANestedRoutineAlreadySteppedByHand) {
  Host* host = NewHost();
  Routine child = Counted(&out, 3);
  ASSERT_TRUE(child.MoveNext());  // step 0, now waiting for a frame
  EXPECT_EQ(child.Current().kind, YieldKind::NextFrame);
  host->StartCoroutine([](Routine c, V* o) -> Routine {
    o->push_back("parent awaits");
    co_await std::move(c);
    o->push_back("parent after child");
  }(std::move(child), &out));
  EXPECT_EQ(out, (V{"step 0", "parent awaits"}));  // the child is not restarted
  engine.TickFrames(3, 0.01f);
  EXPECT_EQ(out, (V{"step 0", "parent awaits", "step 1", "step 2", "counted end", "parent after child"}));
}

TEST_F(RoutineTest, FramesGoWhenStoppedAndWhenTheEngineGoes) {
  Host* host = NewHost();
  auto outer = [](V* o) -> Routine {
    Marker m{o, "outer"};
    co_await [](V* oo) -> Routine {
      Marker mm{oo, "inner"};
      for (;;) co_await NextFrame();
    }(o);
  };
  Coroutine c = host->StartCoroutine(outer(&out));
  engine.Tick(0.01f);
  host->StopCoroutine(c);
  EXPECT_EQ(out, (V{"~inner", "~outer"}));

  // A routine still running when its engine goes is ended with it, even
  // while someone holds its handle.
  out.clear();
  Coroutine held;
  {
    Engine local;
    Host* h = NewHost();
    held = h->StartCoroutine(outer(&out));
  }
  EXPECT_EQ(out, (V{"~inner", "~outer"}));
  EXPECT_TRUE(held.isDone());
}

}  // namespace
}  // namespace ostrel
