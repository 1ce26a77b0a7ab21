/*
 * Checks the rules of StateMachine by driving Update by hand and comparing what ran and where the
 * machine ended up. The tests add states and transitions, assign CurrentState directly as the
 * starting point, then call Update and look at CurrentState, PreviousState and the recorded notes.
 * The fixture gives each test its own machine and log, so no state carries over between tests.
 */
#include "sdk/core/state_machine.h"

#include <gtest/gtest.h>

#include "platform/engine/core/log_capture.h"

namespace KelvaneNet::Utils {
namespace {

class StateMachineTest : public testing::Test {
 protected:
  // The returned action captures `this` and appends to the fixture's log when it runs, so one
  // vector holds the order across update, exit, change and enter actions.
  std::function<void()> Note(std::string what) {
    return [this, what] { log.push_back(what); };
  }
  StateMachine fsm{"Test"};
  std::vector<std::string> log;
};

TEST_F(StateMachineTest, ActionOrderAndFirstUpdate) {
  auto a = fsm.AddActionState("A", Note("enter A"), Note("update A"), Note("exit A"));
  std::vector<bool> firstSeen;
  // Records the flag from inside the update action, since that is where a state would read it.
  auto b = fsm.AddActionState("B", Note("enter B"), [&] { firstSeen.push_back(fsm.FirstUpdate); }, Note("exit B"));
  bool go = false;
  fsm.AddTransition(a, b, [&] { return go; });
  fsm.OnStateChanged = Note("changed");
  fsm.CurrentState = a;  // no enter for the first assignment

  fsm.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"update A"}));
  go = true;
  fsm.Update();
  // In the update that takes the transition, A still gets its own update first. Then come exit A,
  // the change callback and enter B. B's update waits for the next call, which is why no note or
  // flag from B's update exists yet.
  EXPECT_EQ(log, (std::vector<std::string>{"update A", "update A", "exit A", "changed", "enter B"}));
  EXPECT_EQ(fsm.CurrentState, b);
  EXPECT_EQ(fsm.PreviousState, a);
  EXPECT_TRUE(fsm.FirstUpdate);
  fsm.Update();
  fsm.Update();
  // FirstUpdate is true from the switch through B's first update and false on its second, so the
  // two calls record true, then false.
  EXPECT_EQ(firstSeen, (std::vector<bool>{true, false}));
}

TEST_F(StateMachineTest, FirstAddedWinsAndOneTransitionPerUpdate) {
  auto a = fsm.AddActionState("A");
  auto b = fsm.AddActionState("B");
  auto c = fsm.AddActionState("C");
  // Both transitions out of A are ready at once, so only the order of adding decides between B and
  // C. B to C is ready too, and stopping at B after one Update shows that a single call does not
  // chain through it.
  fsm.AddTransition(a, b, [] { return true; });
  fsm.AddTransition(a, c, [] { return true; });
  fsm.AddTransition(b, c, [] { return true; });
  fsm.CurrentState = a;
  fsm.Update();
  EXPECT_EQ(fsm.CurrentState, b);
  fsm.Update();
  EXPECT_EQ(fsm.CurrentState, c);
}

TEST_F(StateMachineTest, AnyStateTransitionNeverReentersItsTarget) {
  auto a = fsm.AddActionState("A", Note("enter A"));
  auto b = fsm.AddActionState("B");
  int asked = 0;
  // This overload names no source state, so it applies from whichever state is current. The
  // counter shows whether the condition was even asked.
  fsm.AddTransition(a, [&] {
    ++asked;
    return true;
  });
  fsm.CurrentState = a;
  fsm.Update();
  // With A already current, the condition is not evaluated at all, so side effects in it would not
  // happen either.
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(log.empty());

  fsm.CurrentState = b;
  fsm.Update();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(fsm.CurrentState, a);
  // PreviousState stays null although B was just left. This differs from a transition with a named
  // source, which records that source in the first test.
  EXPECT_EQ(fsm.PreviousState, nullptr);
}

TEST_F(StateMachineTest, DisabledRunsNothing) {
  // The update action and the condition share this counter, so zero proves that neither ran.
  int calls = 0;
  auto a = fsm.AddActionState("A", {}, [&] { ++calls; }, {});
  auto b = fsm.AddActionState("B");
  fsm.AddTransition(a, b, [&] {
    ++calls;
    return true;
  });
  fsm.CurrentState = a;
  fsm.Enabled = false;
  fsm.Update();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(fsm.CurrentState, a);
}

TEST_F(StateMachineTest, StatesWithoutActionsAndTimedTransitionsWithoutCondition) {
  auto a = fsm.AddActionState("A");
  auto b = fsm.AddActionState("B");
  auto timed = fsm.AddTransition(a, b, 1.5f);
  EXPECT_EQ(timed->TransitionType, TransitionType::WithDuration);
  EXPECT_EQ(timed->TransitionDuration, 1.5f);
  fsm.CurrentState = a;
  EXPECT_NO_THROW(fsm.Update());  // no condition: never taken
  EXPECT_EQ(fsm.CurrentState, a);
  // The same transition is taken as soon as it has a condition that holds. The test moves no clock
  // forward before this Update.
  timed->Condition = [] { return true; };
  fsm.Update();
  EXPECT_EQ(fsm.CurrentState, b);
  fsm.AddTransition(b, a, [] { return true; });
  fsm.Update();
  EXPECT_EQ(fsm.CurrentState, a);
}

TEST_F(StateMachineTest, ConditionAddingATransitionIsSafeAndDebugLogs) {
  ostrel::LogCapture capture;
  auto a = fsm.AddActionState("A");
  auto b = fsm.AddActionState("B");
  fsm.IsDebug = true;
  // The condition grows the transition list while Update is evaluating it, so the loop in Update
  // must survive the list changing under it.
  fsm.AddTransition(a, b, [&] {
    fsm.AddTransition(b, a, [] { return false; });
    return true;
  });
  fsm.CurrentState = a;
  fsm.Update();
  EXPECT_EQ(fsm.CurrentState, b);
  EXPECT_TRUE(capture.Contains("FSM Test : A -> B"));
  // One transition from the test and one from the condition make 2; asking the condition twice
  // would give 3.
  EXPECT_EQ(fsm.Transitions().size(), 2u);
  fsm.Reset();
  EXPECT_TRUE(fsm.Transitions().empty());
  EXPECT_TRUE(fsm.States().empty());
  // Reset empties both lists but leaves CurrentState as it was, so a caller that reuses the
  // machine must assign a new one.
  EXPECT_EQ(fsm.CurrentState, b);
}

// An exception thrown by an action passes through Update to the caller instead of being swallowed.
TEST_F(StateMachineTest, ErrorsFromActionsReachTheOwner) {
  auto a = fsm.AddActionState("A", {}, [] { throw std::runtime_error("boom"); }, {});
  fsm.CurrentState = a;
  EXPECT_THROW(fsm.Update(), std::runtime_error);
}

}  // namespace
}  // namespace KelvaneNet::Utils
