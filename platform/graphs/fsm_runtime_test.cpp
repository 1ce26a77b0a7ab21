/*
 * Runs small graphs built in code and checks which state is active and, through recording actions,
 * the exact order of the calls they got. Each recorder writes its label and the call into a shared
 * log, and TakeCallLog returns that log and empties it, so a test drains it just before the part
 * it wants to check. Some tests step a bare Fsm by hand with Start, Event and Update. Others hand
 * the graph to an FsmComponent on a game object and let the engine's ticks start and step it,
 * which is needed for delayed events, routines and event targets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_testing.h"

namespace ostrel::graphs {
namespace {

using testing::AddRecorder;
using testing::RecordingAction;
using testing::TakeCallLog;
using V = std::vector<std::string>;

// Holds the engine and the log capture for one test. Both are members, so they exist before SetUp
// runs and a test can create objects or expect logged errors from its first line.
class FsmRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterTestActions();
    // Drops the calls an earlier test may have left in the shared log; otherwise they would show
    // up in this test's expected list.
    TakeCallLog();
  }
  // A graph on a fresh object, started by the first frame.
  FsmComponent* Host(std::unique_ptr<Fsm> fsm, const std::string& name = "Owner") {
    GameObject* go = GameObject::Create(name);
    auto* component = go->AddComponent<FsmComponent>();
    component->SetFsm(std::move(fsm));
    return component;
  }
  Engine engine;
  LogCapture log;
};

// One row: the scripts of two actions in state A (a1, a2), where A leads to
// F on FINISHED and to G on GO; G leads back to A on BACK.
struct OrderingCase {
  const char* name;
  const char* a1Enter;
  const char* a2Enter;
  const char* a1Update;
  int frames;  // updates after the start
  const char* finalState;
  V calls;
};

// Runs the same graph shape for each row, so a new ordering rule needs a new row and no new test
// body.
class FsmOrderingTest : public FsmRuntimeTest, public ::testing::WithParamInterface<OrderingCase> {};

TEST_P(FsmOrderingTest, EndsInTheRightStateWithTheExactCalls) {
  const OrderingCase& row = GetParam();
  Fsm fsm;
  FsmState* a = fsm.AddState("A");
  FsmState* f = fsm.AddState("F");
  FsmState* g = fsm.AddState("G");
  a->AddTransition("FINISHED", "F").AddTransition("GO", "G");
  g->AddTransition("BACK", "A");
  // a1 is added before a2, so its OnEnter comes first; the rows depend on that order. F and G get
  // empty scripts, so once entered they stay active and only log their entry.
  for (auto [state, label, enter, update] :
       {std::tuple{a, "a1", row.a1Enter, row.a1Update}, std::tuple{a, "a2", row.a2Enter, ""},
        std::tuple{f, "f", "", ""}, std::tuple{g, "g", "", ""}}) {
    RecordingAction* r = AddRecorder(state, label, enter, update);
    // Leaves OnUpdate out of the log, so the expected calls of a row don't grow with its number of
    // frames.
    r->logUpdates = false;
  }
  // Init is run apart from Start so that its calls can be thrown away by the next line. The rows
  // then begin at a1.OnEnter.
  fsm.Init();
  TakeCallLog();
  fsm.Start();
  // With zero frames the loop does nothing, and the row checks what Start alone has done.
  for (int i = 0; i < row.frames; ++i) fsm.Update();
  EXPECT_EQ(fsm.ActiveStateName(), row.finalState);
  EXPECT_EQ(TakeCallLog(), row.calls);
}

// The rows fix how finishing and events compete. In EventDuringEnterSkipsTheRest a1 sends GO in
// its OnEnter, so A is left before a2 is entered, and a2 gets neither OnEnter nor OnExit. In
// AllFinishInEnter both actions finish on entry and FINISHED leads to F inside Start, with no
// frame needed. In FinishThenEventInUpdate a2 is already finished and a1 finishes and then sends
// GO in the same update: the event wins and the graph ends in G, not F.
INSTANTIATE_TEST_SUITE_P(
    Orderings, FsmOrderingTest,
    ::testing::Values(
        OrderingCase{"FinishThenEvent", "finish,send:GO", "finish", "", 1, "G",
                     {"a1.OnEnter", "a1.OnExit", "g.OnEnter"}},
        OrderingCase{"EventThenFinish", "send:GO,finish", "finish", "", 1, "G",
                     {"a1.OnEnter", "a1.OnExit", "g.OnEnter"}},
        OrderingCase{"EventDuringEnterSkipsTheRest", "send:GO", "", "", 0, "G",
                     {"a1.OnEnter", "a1.OnExit", "g.OnEnter"}},
        OrderingCase{"AllFinishInEnter", "finish", "finish", "", 0, "F",
                     {"a1.OnEnter", "a2.OnEnter", "a1.OnExit", "a2.OnExit", "f.OnEnter"}},
        OrderingCase{"FinishedWaitsForEveryAction", "finish", "", "", 3, "A", {"a1.OnEnter", "a2.OnEnter"}},
        OrderingCase{"ExplicitFinishedLeavesUnfinishedActions", "send:FINISHED", "", "", 0, "F",
                     {"a1.OnEnter", "a1.OnExit", "f.OnEnter"}},
        OrderingCase{"FinishThenEventInUpdate", "", "finish", "finish,send:GO", 1, "G",
                     {"a1.OnEnter", "a2.OnEnter", "a1.OnExit", "a2.OnExit", "g.OnEnter"}},
        OrderingCase{"FinishInUpdateTakesFinished", "", "finish", "finish", 1, "F",
                     {"a1.OnEnter", "a2.OnEnter", "a1.OnExit", "a2.OnExit", "f.OnEnter"}}),
    [](const ::testing::TestParamInfo<OrderingCase>& info) { return std::string(info.param.name); });

// A visit token stands for one stay in a state, not for the state itself. That lets a late
// callback from an earlier stay be told apart from one that belongs to the present stay.
TEST_F(FsmRuntimeTest, FinishOfAPastVisitDoesNothing) {
  Fsm fsm;
  FsmState* a = fsm.AddState("A");
  FsmState* g = fsm.AddState("G");
  a->AddTransition("GO", "G").AddTransition("FINISHED", "G");
  g->AddTransition("BACK", "A");
  RecordingAction* waiting = AddRecorder(a, "a");
  AddRecorder(g, "g");
  fsm.Start();
  // Copied during the first visit and kept, to play the part of a callback that comes back too
  // late.
  const FsmVisitToken first = waiting->VisitToken();
  EXPECT_TRUE(first.IsCurrent());
  fsm.Event("GO");
  EXPECT_FALSE(first.IsCurrent());
  waiting->Finish();  // its state is not active: nothing
  EXPECT_FALSE(waiting->Finished());
  // A is active again with the same action object, so neither the state's name nor the action
  // tells the two visits apart; only the token does.
  fsm.Event("BACK");
  waiting->Finish(first);  // a callback of the first visit arrives during the second
  fsm.Update();
  EXPECT_EQ(fsm.ActiveStateName(), "A");
  EXPECT_FALSE(waiting->Finished());
  EXPECT_TRUE(waiting->IsCurrentVisit(waiting->VisitToken()));
  EXPECT_FALSE(waiting->IsCurrentVisit(first));
  // The current token does finish the action. It is the only action of A, so FINISHED fires and
  // leads to G.
  waiting->Finish(waiting->VisitToken());
  fsm.Update();
  EXPECT_EQ(fsm.ActiveStateName(), "G");
}

// The token is declared outside the block and outlives the graph, which is destroyed at the
// closing brace. It must then answer false and null instead of reaching into the destroyed graph.
TEST_F(FsmRuntimeTest, TokenOfAGraphThatIsGoneIsNotCurrent) {
  FsmVisitToken token;
  {
    Fsm fsm;
    AddRecorder(fsm.AddState("A"), "a");
    fsm.Start();
    token = fsm.CurrentVisitToken();
    EXPECT_TRUE(token.IsCurrent());
  }
  EXPECT_FALSE(token.IsCurrent());
  EXPECT_EQ(token.fsm(), nullptr);
}

// Actions see an event before the transitions do. The recorder consumes GO, so Event returns false
// although A has a transition for it. The log begins with a.Init because Start initialises a graph
// on which Init was not called.
TEST_F(FsmRuntimeTest, ConsumedEventTakesNoTransition) {
  Fsm fsm;
  FsmState* a = fsm.AddState("A");
  fsm.AddState("G");
  a->AddTransition("GO", "G");
  RecordingAction* r = AddRecorder(a, "a");
  r->consume = {"GO"};
  fsm.Start();
  EXPECT_FALSE(fsm.Event("GO"));
  EXPECT_EQ(fsm.ActiveStateName(), "A");
  EXPECT_EQ(TakeCallLog(), (V{"a.Init", "a.OnEnter", "a.consumed:GO"}));
}

// G has a transition on LATER as well, so an event that survived the change of state would be
// noticed: it would carry the graph on to X.
TEST_F(FsmRuntimeTest, DelayedEventIsCancelledWhenItsStateIsLeft) {
  auto fsm = std::make_unique<Fsm>();
  FsmState* a = fsm->AddState("A");
  FsmState* g = fsm->AddState("G");
  fsm->AddState("X");
  a->AddTransition("GO", "G").AddTransition("LATER", "X");
  g->AddTransition("LATER", "X");
  RecordingAction* r = AddRecorder(a, "a", "delay:LATER:1");
  AddRecorder(g, "g");
  // Moving the unique_ptr hands over ownership but leaves the graph where it is, so the pointer r
  // to its action stays valid.
  FsmComponent* c = Host(std::move(fsm));
  engine.Tick(0.1f);
  ASSERT_EQ(c->fsm()->ActiveStateName(), "A");
  // A copy of the handle still follows the event: cancelled() turns true on it after the graph has
  // left A.
  DelayedEvent later = r->delayed.front();
  EXPECT_TRUE(later.pending());
  c->fsm()->Event("GO");
  EXPECT_TRUE(later.cancelled());
  // Thirty ticks of 0.1 make 3 seconds, well past the 1 second delay.
  engine.TickFrames(30, 0.1f);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "G");
  EXPECT_FALSE(later.sent());
}

TEST_F(FsmRuntimeTest, DelayedEventArrivesAfterItsTime) {
  auto fsm = std::make_unique<Fsm>();
  FsmState* a = fsm->AddState("A");
  fsm->AddState("X");
  a->AddTransition("LATER", "X");
  RecordingAction* r = AddRecorder(a, "a", "delay:LATER:0.5");
  FsmComponent* c = Host(std::move(fsm));
  engine.Tick(0.1f);  // starts at t = 0.1: due at 0.6
  // Four more ticks end at t = 0.5, still short of 0.6; the fifth one below reaches it.
  engine.TickFrames(4, 0.1f);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "A");
  EXPECT_FALSE(r->delayed.front().sent());
  engine.Tick(0.1f);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "X");
  EXPECT_TRUE(r->delayed.front().sent());
}

TEST_F(FsmRuntimeTest, GlobalTransitionLeavesAWaitingState) {
  Fsm fsm;
  FsmState* waiting = fsm.AddState("Waiting");
  fsm.AddState("Round");
  waiting->AddTransition("FINISHED", "Waiting");
  AddRecorder(waiting, "w");
  AddRecorder(fsm.FindState("Round"), "r");
  fsm.DeclareEvent("ROUND_END", true);
  fsm.AddGlobalTransition("ROUND_END", "Round");
  fsm.Start();
  for (int i = 0; i < 3; ++i) fsm.Update();
  // Drops the start and the three updates, so that the log shows just the exit and the entry
  // caused by ROUND_END.
  TakeCallLog();
  EXPECT_TRUE(fsm.Event("ROUND_END"));
  EXPECT_EQ(fsm.ActiveStateName(), "Round");
  EXPECT_EQ(TakeCallLog(), (V{"w.OnExit", "r.OnEnter"}));
  EXPECT_FALSE(fsm.Event("UNKNOWN"));
  EXPECT_EQ(fsm.ActiveStateName(), "Round");
}

TEST_F(FsmRuntimeTest, UsesEventNeedsADeclarationAndAGlobalTransition) {
  Fsm fsm;
  fsm.AddState("A");
  fsm.DeclareEvent("DECLARED_ONLY", true);
  fsm.DeclareEvent("BOUND", true);
  fsm.AddGlobalTransition("BOUND", "A");
  fsm.AddGlobalTransition("UNDECLARED", "A");
  EXPECT_TRUE(fsm.UsesEvent("BOUND"));
  EXPECT_FALSE(fsm.UsesEvent("DECLARED_ONLY"));
  EXPECT_FALSE(fsm.UsesEvent("UNDECLARED"));
  EXPECT_FALSE(fsm.UsesEvent("NOTHING"));
}

// The flag belongs to the visit and not to the state: B is entered by a transition, then as the
// start state, then by a transition again, and the flag must read false, true, false.
TEST_F(FsmRuntimeTest, RestartInTheCapturedStateSetsTheStartStateFlag) {
  Fsm fsm;
  FsmState* a = fsm.AddState("A");
  FsmState* b = fsm.AddState("B");
  FsmState* c = fsm.AddState("C");
  a->AddTransition("NEXT", "B");
  b->AddTransition("NEXT", "C");
  c->AddTransition("NEXT", "B");
  AddRecorder(a, "a");
  RecordingAction* rb = AddRecorder(b, "b");
  AddRecorder(c, "c");
  fsm.Start();
  EXPECT_TRUE(fsm.FindState("A")->EnteredAsStartState());
  fsm.Event("NEXT");
  EXPECT_FALSE(rb->EnteredAsStartState());

  // Capture, stop, and start again in the captured state.
  const std::string captured = fsm.ActiveStateName();
  ASSERT_EQ(captured, "B");
  // The name was copied beforehand because Stop leaves no active state and ActiveStateName becomes
  // empty.
  fsm.Stop();
  EXPECT_FALSE(fsm.started());
  EXPECT_FALSE(fsm.Finished());
  EXPECT_EQ(fsm.ActiveStateName(), "");
  // An unknown name is refused with false, and the graph can still be given a valid start state
  // afterwards.
  EXPECT_FALSE(fsm.SetStartState("Nowhere"));
  ASSERT_TRUE(fsm.SetStartState(captured));
  // Clears what was logged up to the stop. The second Start then logs b.OnEnter alone, without
  // b.Init: a graph is initialised once, not at each start.
  TakeCallLog();
  fsm.Start();
  EXPECT_EQ(fsm.ActiveStateName(), "B");
  EXPECT_TRUE(rb->EnteredAsStartState());
  EXPECT_EQ(TakeCallLog(), (V{"b.OnEnter"}));
  // The same state entered later through a transition is not a start visit.
  fsm.Event("NEXT");
  // The first NEXT went from B to C; this one leads from C back to B.
  fsm.Event("NEXT");
  EXPECT_EQ(fsm.ActiveStateName(), "B");
  EXPECT_FALSE(rb->EnteredAsStartState());
}

// Stop leaves Finished false, while Finish sets it. Restart clears it again and enters the start
// state.
TEST_F(FsmRuntimeTest, FinishAndStopAreDifferentEnds) {
  Fsm fsm;
  AddRecorder(fsm.AddState("A"), "a");
  fsm.Start();
  fsm.Stop();
  EXPECT_FALSE(fsm.Finished());
  fsm.Start();
  fsm.Finish();
  EXPECT_TRUE(fsm.Finished());
  EXPECT_FALSE(fsm.IsRunning());
  EXPECT_FALSE(fsm.Event("ANY"));
  fsm.Restart();
  EXPECT_FALSE(fsm.Finished());
  EXPECT_EQ(fsm.ActiveStateName(), "A");
}

// States without actions finish as soon as they are entered, so A and B would hand over to each
// other forever inside Start. The graph limits the transitions of one step, logs an error and
// stops itself.
TEST_F(FsmRuntimeTest, StatesThatFinishAtOnceInALoopStopTheGraph) {
  Fsm fsm;
  fsm.AddState("A")->AddTransition("FINISHED", "B");
  fsm.AddState("B")->AddTransition("FINISHED", "A");
  fsm.Start();
  EXPECT_FALSE(fsm.started());
  EXPECT_TRUE(log.Contains(LogType::Error, "transitions in one step"));
}

TEST_F(FsmRuntimeTest, ComponentStartsOnStartAndRestartsWhenEnabledAgain) {
  auto fsm = std::make_unique<Fsm>();
  FsmState* a = fsm->AddState("A");
  fsm->AddState("B");
  a->AddTransition("GO", "B");
  AddRecorder(a, "a")->logUpdates = false;
  AddRecorder(fsm->FindState("B"), "b")->logUpdates = false;
  GameObject* go = GameObject::Create("Inactive");
  // Set inactive before the component is added, so that the component never sees an active object
  // before the first tick.
  go->SetActive(false);
  auto* c = go->AddComponent<FsmComponent>();
  c->SetFsm(std::move(fsm));
  engine.Tick(0.02f);
  EXPECT_FALSE(c->fsm()->started());  // an inactive object starts nothing
  go->SetActive(true);
  engine.Tick(0.02f);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "A");
  c->fsm()->Event("GO");
  TakeCallLog();
  // Both directions work at once, without a tick: deactivating stops the graph and exits B, and
  // activating starts it again in A.
  go->SetActive(false);
  EXPECT_FALSE(c->fsm()->started());
  go->SetActive(true);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "A");
  EXPECT_EQ(TakeCallLog(), (V{"b.OnExit", "a.OnEnter"}));

  // Without restartOnEnable the graph only pauses.
  c->fsm()->SetRestartOnEnable(false);
  c->fsm()->Event("GO");
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "B");
}

TEST_F(FsmRuntimeTest, GraphRoutinesStopWithTheGraphOwnerRoutinesRunOn) {
  auto fsm = std::make_unique<Fsm>();
  RecordingAction* r = AddRecorder(fsm->AddState("A"), "a", "routine,ownerRoutine");
  r->logUpdates = false;
  FsmComponent* c = Host(std::move(fsm));
  engine.TickFrames(3, 0.02f);
  const int graphTicks = *r->routineTicks;
  const int ownerTicks = *r->ownerTicks;
  // A lower bound is enough here; the exact counts matter only after Stop.
  EXPECT_GE(graphTicks, 2);
  EXPECT_GE(ownerTicks, 2);
  c->fsm()->Stop();
  engine.TickFrames(3, 0.02f);
  EXPECT_EQ(*r->routineTicks, graphTicks);
  // The owner's routine gains one tick for each of the three frames, while the count of the
  // graph's routine stands still.
  EXPECT_EQ(*r->ownerTicks, ownerTicks + 3);
}

TEST_F(FsmRuntimeTest, EventTargetsReachTheRightGraphs) {
  // The graphs differ in name only. Each waits in A and moves to Hit on PING, so the state shows
  // who received the event.
  auto make = [](const std::string& name) {
    auto fsm = std::make_unique<Fsm>(name);
    FsmState* a = fsm->AddState("A");
    fsm->AddState("Hit");
    a->AddTransition("PING", "Hit");
    return fsm;
  };
  FsmComponent* self = Host(make("Self"), "Sender");
  GameObject* other = GameObject::Create("Other");
  auto* first = other->AddComponent<FsmComponent>();
  first->SetFsm(make("FSM"));
  auto* second = other->AddComponent<FsmComponent>();
  second->SetFsm(make("Second"));
  GameObject* far = GameObject::Create("Far");
  auto* farGraph = far->AddComponent<FsmComponent>();
  farGraph->SetFsm(make("FSM"));
  engine.Tick(0.02f);
  // The names come in the order self, first, second, far; the expected lists below rely on it.
  auto states = [&] {
    return V{self->fsm()->ActiveStateName(), first->fsm()->ActiveStateName(), second->fsm()->ActiveStateName(),
             farGraph->fsm()->ActiveStateName()};
  };
  // Puts all four graphs back into A, so that a hit from one target can't be mistaken for a hit
  // from the next.
  auto reset = [&] {
    for (FsmComponent* c : {self, first, second, farGraph}) c->fsm()->Restart();
  };

  self->fsm()->SendEventToTarget(FsmEventTarget::Named(FsmOwnerDefault::Specify(FsmGameObject(Ref<GameObject>(other))),
                                                       "Second"),
                                 "PING");
  EXPECT_EQ(states(), (V{"A", "A", "Hit", "A"}));
  reset();
  self->fsm()->SendEventToTarget(FsmEventTarget::AllOn(FsmOwnerDefault::Specify(FsmGameObject(Ref<GameObject>(other)))),
                                 "PING");
  EXPECT_EQ(states(), (V{"A", "Hit", "Hit", "A"}));
  reset();
  self->fsm()->SendEventToTarget(FsmEventTarget::Self(), "PING");
  EXPECT_EQ(states(), (V{"Hit", "A", "A", "A"}));
  reset();
  // With true the sender is left out: self stays in A while the other three are hit.
  self->fsm()->SendEventToTarget(FsmEventTarget::Broadcast(true), "PING");
  EXPECT_EQ(states(), (V{"A", "Hit", "Hit", "Hit"}));
  EXPECT_EQ(FsmComponent::FindFsmOnGameObject(other, "Second"), second);
  EXPECT_EQ(FsmComponent::FindFsmOnGameObject(other, "Missing"), nullptr);
}

TEST_F(FsmRuntimeTest, AnExceptionInAnActionIsLoggedAndTheGraphGoesOn) {
  // Throws from OnEnter ahead of a recorder in the same state. The recorder must still be entered,
  // which shows that the exception is caught per action and doesn't end the entry of the state.
  struct Throwing : FsmStateAction {
    void OnEnter() override { throw std::runtime_error("boom"); }
  };
  Fsm fsm;
  FsmState* a = fsm.AddState("A");
  a->AddAction<Throwing>();
  AddRecorder(a, "after");
  fsm.Start();
  EXPECT_TRUE(log.Contains(LogType::Error, "boom"));
  EXPECT_EQ(TakeCallLog(), (V{"after.Init", "after.OnEnter"}));
}

}  // namespace
}  // namespace ostrel::graphs
