/*
 * Runs each graph action inside a small throwaway graph and judges it by the state that graph ends
 * in, by variables and by counts of log lines. The fixture sets up a scene with one adventure
 * whose graph "FSM" holds Count and Flag, the data the mission actions read and write. Run builds
 * the calling graph, resets and configures the action, advances the frames and hands back the
 * graph for inspection. Rows within one test share the adventure and the log, so they set Count
 * anew where it matters and compare log counts with one taken before the run.
 */
#include "actions/mission_actions.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN::Actions {
namespace {

using Common::UI_Element;
using ostrel::graphs::Fsm;
using ostrel::graphs::FsmBool;
using ostrel::graphs::FsmComponent;
using ostrel::graphs::FsmGameObject;
using ostrel::graphs::FsmInt;
using ostrel::graphs::FsmOwnerDefault;
using Op = SetMissionFsmInt::Operation;
using VARN::testing::GameSceneFixture;

class MissionActionsTest : public ::testing::Test {
 protected:
  MissionActionsTest() : f(2) {
    RegisterActions();
    auto mission = std::make_unique<Fsm>("FSM");
    mission->variables().Add<int>("Count", 0);
    mission->variables().Add<bool>("Flag", false);
    mission->AddState("Idle");
    mission->SetStartState("Idle");
    adventure = f.MakeAdventure(f.MakeAdventureModel(), std::move(mission));
    // The graph itself was moved into MakeAdventure, so its variables are fetched back through the
    // component. The pointer owns nothing and is good only while the adventure's graph lives.
    missionVars = &ostrel::graphs::FsmComponent::FindFsmOnGameObject(adventure->gameObject(), "FSM")->fsm()->variables();
  }
  // The body runs before the members are destroyed, so the objects go while the scene in f still
  // exists. An empty reference is skipped.
  ~MissionActionsTest() override {
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // Runs the action in state "Run" (FINISHED to "Done", YES and NO to states
  // of those names) of a graph with int "Left", "Right", "Out" and bool "Got";
  // the graph, after `frames` frames.
  template <class T>
  Fsm* Run(std::function<void(T&)> configure, int frames = 1) {
    auto fsm = std::make_unique<Fsm>("Caller");
    fsm->variables().Add<int>("Left", 0);
    fsm->variables().Add<int>("Right", 0);
    fsm->variables().Add<int>("Out", 0);
    fsm->variables().Add<bool>("Got", false);
    auto* run = fsm->AddState("Run");
    T* action = run->AddAction<T>();
    // Reset comes before configure: the other way round it would wipe the test's values. Fields
    // that a test leaves alone therefore hold their reset defaults, which several tests rely on.
    action->Reset();
    configure(*action);
    run->AddTransition("FINISHED", "Done");
    run->AddTransition("YES", "YES");
    run->AddTransition("NO", "NO");
    // BACK leads from Run to Run, which gives a test a fresh visit of the same action without
    // passing through another state.
    run->AddTransition("BACK", "Run");
    fsm->AddState("Done")->AddTransition("AGAIN", "Run");
    fsm->AddState("YES")->AddTransition("AGAIN", "Run");
    fsm->AddState("NO")->AddTransition("AGAIN", "Run");
    fsm->SetStartState("Run");
    FsmComponent* c = testing::RunGraph("Caller", std::move(fsm));
    // The caller's object is kept for the destructor. The returned graph belongs to its component,
    // so the pointer must not be used after that object is destroyed.
    objects.push_back(c->gameObject());
    f.Frames(frames);
    return c->fsm();
  }
  static FsmInt Var(const char* name) { return FsmInt::Var(name); }
  int Count() const { return missionVars->FindInt("Count")->Value(); }

  // Declared first, so the scene is built before the action services and outlives them.
  GameSceneFixture f;
  testing::ScopedActionServices services;
  Adventure* adventure = nullptr;
  ostrel::graphs::FsmVariables* missionVars = nullptr;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

TEST_F(MissionActionsTest, SetIntAppliesTheOperationToTheAdventuresVariable) {
  struct Row {
    Op op;
    int current;
    int value;
    int expected;
    bool error;
  };
  // The last four rows pin the integer limits. INT_MAX + 1 wraps to INT_MIN, and INT_MAX * 2 wraps
  // to -2. Dividing by 0, or INT_MIN by -1 whose quotient 2147483648 does not fit an int, must
  // leave Count as it was and log once. Division truncates toward zero, so -7 / 2 gives -3 and not
  // -4.
  const std::vector<Row> rows = {
      {Op::Assign, 5, 7, 7, false},
      {Op::Add, 5, 7, 12, false},
      {Op::Subtract, 5, 7, -2, false},
      {Op::Multiply, -3, 4, -12, false},
      {Op::Divide, -7, 2, -3, false},
      {Op::Min, 4, 9, 4, false},
      {Op::Max, 4, 9, 9, false},
      {static_cast<Op>(3), 3, 9, 3, false},
      {Op::Add, INT_MAX, 1, INT_MIN, false},
      {Op::Multiply, INT_MAX, 2, -2, false},
      {Op::Divide, 8, 0, 8, true},
      {Op::Divide, INT_MIN, -1, INT_MIN, true},
  };
  for (const Row& r : rows) {
    missionVars->FindInt("Count")->SetValue(r.current);
    const int errorsBefore = f.Logged("left unchanged");
    Fsm* fsm = Run<SetMissionFsmInt>([&](auto& a) {
      // No object or graph name is given, so the reset defaults have to lead to the adventure's
      // "FSM" graph.
      a.variableName = std::string("Count");
      a.operation = r.op;
      a.value = r.value;
    });
    EXPECT_EQ(Count(), r.expected) << static_cast<int>(r.op) << " on " << r.current << ", " << r.value;
    // A refused division still finishes the action; only a failed lookup or an unset value keeps
    // the graph in Run.
    EXPECT_EQ(fsm->ActiveStateName(), "Done") << static_cast<int>(r.op);
    EXPECT_EQ(f.Logged("left unchanged") - errorsBefore, r.error ? 1 : 0) << static_cast<int>(r.op);
  }
}

TEST_F(MissionActionsTest, GetAndSetReachTheNamedGraphOnTheChosenObject) {
  // A second object with its own "FSM" and one called "Other".
  ostrel::GameObject* quest = ostrel::GameObject::Create("Quest");
  objects.push_back(quest);
  // The values tell the sources apart: "Other" holds true and 40, the object's own "FSM" holds
  // false and 4, and the adventure holds false and 0. Reading 40 below thus shows that both the
  // object and the graph name were honoured.
  for (const char* name : {"Other", "FSM"}) {
    auto graph = std::make_unique<Fsm>(name);
    graph->variables().Add<bool>("Flag", std::string(name) == "Other");
    graph->variables().Add<int>("Count", std::string(name) == "Other" ? 40 : 4);
    graph->AddState("Idle");
    graph->SetStartState("Idle");
    quest->AddComponent<FsmComponent>()->SetFsm(std::move(graph));
  }
  auto target = FsmOwnerDefault::Specify(FsmGameObject(ostrel::Ref<ostrel::GameObject>(quest)));

  Fsm* got = Run<GetMissionFsmInt>([&](auto& a) {
    a.gameObject = target;
    a.fsmName = std::string("Other");
    a.variableName = std::string("Count");
    a.storeValue = Var("Out");
  });
  EXPECT_EQ(got->variables().FindInt("Out")->Value(), 40);
  Fsm* flag = Run<GetMissionFsmBool>([&](auto& a) {
    a.gameObject = target;
    a.fsmName = std::string("Other");
    a.variableName = std::string("Flag");
    a.storeValue = FsmBool::Var("Got");
  });
  EXPECT_TRUE(flag->variables().FindBool("Got")->Value());

  // The default target is the running adventure, not the object above.
  Run<SetMissionFsmBool>([&](auto& a) {
    a.variableName = std::string("Flag");
    a.value = true;
  });
  EXPECT_TRUE(missionVars->FindBool("Flag")->Value());
  Fsm* fromAdventure = Run<GetMissionFsmInt>([&](auto& a) {
    a.variableName = std::string("Count");
    a.storeValue = Var("Out");
  });
  // A 4 or a 40 here would mean that the lookup had gone to the quest object instead of the
  // adventure.
  EXPECT_EQ(fromAdventure->variables().FindInt("Out")->Value(), 0);
  EXPECT_EQ(fromAdventure->ActiveStateName(), "Done");
}

TEST_F(MissionActionsTest, AFailedLookupWaitsAndLogsOncePerVisit) {
  struct Row {
    const char* what;
    const char* graph;
    const char* variable;
    const char* logged;
  };
  const std::vector<Row> rows = {
      {"unknown variable", "FSM", "Nope", "no variable found (object \"Adventure\", graph \"FSM\", int variable \"Nope\")"},
      {"variable of another type", "FSM", "Flag", "no variable found"},
      {"unknown graph", "Missing", "Count", "no graph found (object \"Adventure\", graph \"Missing\""},
  };
  for (const Row& r : rows) {
    // Count starts at 5 while the action would write 1, so a write that slipped through would
    // show.
    missionVars->FindInt("Count")->SetValue(5);
    const int before = f.Logged(r.logged);
    Fsm* fsm = Run<SetMissionFsmInt>(
        [&](auto& a) {
          a.fsmName = std::string(r.graph);
          a.variableName = std::string(r.variable);
          a.value = 1;
        },
        4);
    EXPECT_EQ(fsm->ActiveStateName(), "Run") << r.what;
    EXPECT_EQ(Count(), 5) << r.what;
    // Four frames have passed but only one line may be added, so the action must not log again on
    // each retry. The difference is needed because the second row's text is also part of the first
    // row's message.
    EXPECT_EQ(f.Logged(r.logged) - before, 1) << r.what;
    // A new visit looks again, and says so again.
    fsm->Event("BACK");
    f.Frames(2);
    EXPECT_EQ(f.Logged(r.logged) - before, 2) << r.what;
  }
}

TEST_F(MissionActionsTest, NoOwnVariableOrNoAdventureDoesNothing) {
  // The value is never set and so stays none after Reset. The action must then wait in Run instead
  // of writing a default.
  Fsm* noValue = Run<SetMissionFsmInt>([&](auto& a) { a.variableName = std::string("Count"); }, 3);
  EXPECT_EQ(noValue->ActiveStateName(), "Run");
  EXPECT_EQ(Count(), 0);

  // missionVars is still read after this, so clearing the current adventure must leave the
  // adventure's graph alive.
  f.controller->SetCurrentAdventure(nullptr);
  Fsm* noAdventure = Run<SetMissionFsmInt>([&](auto& a) {
    a.variableName = std::string("Count");
    a.value = 9;
  }, 3);
  EXPECT_EQ(noAdventure->ActiveStateName(), "Run");
  EXPECT_EQ(Count(), 0);
}

TEST_F(MissionActionsTest, CheckConditionSendsTheEventOfTheComparison) {
  struct Row {
    ConditionOperator op;
    int left;
    int right;
    bool rightSet;
    const char* expected;
  };
  // Equal sides are the boundary that separates the strict operators from the inclusive ones: 2
  // against 2 gives NO for GreaterThan and YES for GreaterThanOrEqualTo. The last two rows would
  // tempt a YES with equal sides, but an operator outside the known ones and an unset right side
  // must both give NO.
  const std::vector<Row> rows = {
      {ConditionOperator::GreaterThan, 3, 2, true, "YES"},
      {ConditionOperator::GreaterThan, 2, 2, true, "NO"},
      {ConditionOperator::GreaterThanOrEqualTo, 2, 2, true, "YES"},
      {ConditionOperator::LesserThan, 1, 2, true, "YES"},
      {ConditionOperator::LesserThan, 2, 2, true, "NO"},
      {ConditionOperator::LesserThanOrEqualTo, 2, 2, true, "YES"},
      {ConditionOperator::LesserThanOrEqualTo, 3, 2, true, "NO"},
      {ConditionOperator::EqualTo, -4, -4, true, "YES"},
      {ConditionOperator::EqualTo, 4, -4, true, "NO"},
      {static_cast<ConditionOperator>(7), 2, 2, true, "NO"},
      {ConditionOperator::LesserThanOrEqualTo, 2, 2, false, "NO"},
  };
  for (const Row& r : rows) {
    Fsm* fsm = Run<CheckCondition>([&](auto& a) {
      a.LeftSide = r.left;
      a.Operator = r.op;
      if (r.rightSet) a.RightSide = r.right;
      a.TrueEvent = "YES";
      a.FalseEvent = "NO";
    });
    EXPECT_EQ(fsm->ActiveStateName(), r.expected) << static_cast<int>(r.op) << " " << r.left << " " << r.right;
  }
}

TEST_F(MissionActionsTest, WaitForContinuesWhenTheComparisonHolds) {
  // Already true on entry: continues in the first frame.
  Fsm* now = Run<WaitFor>([&](auto& a) {
    a.LeftSide = 2;
    a.Operator = ConditionOperator::EqualTo;
    a.RightSide = 2;
    a.ContinueEvent = "YES";
  });
  EXPECT_EQ(now->ActiveStateName(), "YES");

  // An unset side continues at once too.
  Fsm* unset = Run<WaitFor>([&](auto& a) {
    a.LeftSide = 2;
    a.ContinueEvent = "YES";
  });
  EXPECT_EQ(unset->ActiveStateName(), "YES");

  // Otherwise it waits for the variable to change.
  Fsm* later = Run<WaitFor>([&](auto& a) {
    a.LeftSide = Var("Left");
    a.Operator = ConditionOperator::GreaterThanOrEqualTo;
    a.RightSide = 3;
    a.ContinueEvent = "YES";
  }, 3);
  EXPECT_EQ(later->ActiveStateName(), "Run");
  // 2 >= 3 is still false, so two more frames change nothing; with 3 the comparison holds and a
  // single frame is enough.
  later->variables().FindInt("Left")->SetValue(2);
  f.Frames(2);
  EXPECT_EQ(later->ActiveStateName(), "Run");
  later->variables().FindInt("Left")->SetValue(3);
  f.Frames(1);
  EXPECT_EQ(later->ActiveStateName(), "YES");
}

TEST_F(MissionActionsTest, WaitForUIWaitsForTheClickOnEachVisit) {
  // The last click is state shared through the UI, so it is cleared first; a stale EndRoundButton
  // would end the wait at once.
  f.ui->SetLastTutorialClicked(UI_Element::Invalid);
  Fsm* fsm = Run<WaitForUI>([&](auto& a) { a.UIToWaitFor = UI_Element::EndRoundButton; }, 2);
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  // A click elsewhere is left for whoever waits on it.
  f.ui->SetLastTutorialClicked(UI_Element::MapButton);
  f.Frames(2);
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  EXPECT_EQ(f.ui->LastTutorialClicked(), UI_Element::MapButton);
  f.ui->SetLastTutorialClicked(UI_Element::EndRoundButton);
  f.Frames(1);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  // A matching click is consumed by resetting it to Invalid. Without that the second visit below
  // would finish on the old click.
  EXPECT_EQ(f.ui->LastTutorialClicked(), UI_Element::Invalid);

  // The second visit waits anew.
  fsm->Event("AGAIN");
  f.Frames(2);
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  // A click made before the visit counts on its first frame.
  fsm->Event("NO");
  // The graph is parked in state NO while the click is made, so the click falls between two visits
  // and not into a running wait.
  f.ui->SetLastTutorialClicked(UI_Element::EndRoundButton);
  fsm->Event("AGAIN");
  f.Frames(1);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
}

TEST_F(MissionActionsTest, WaitForUIWithoutADisplayGoesOnWithOneWarning) {
  ScenarioServices::SetUIGame(nullptr);
  // The warning is given once until reset, so it is re-armed here in case it was already spent.
  // Both runs together must then log it exactly once.
  ScenarioServices::ResetWarnings();
  Fsm* first = Run<WaitForUI>([&](auto& a) { a.UIToWaitFor = UI_Element::EndRoundButton; });
  Fsm* second = Run<WaitForUI>([&](auto& a) { a.UIToWaitFor = UI_Element::EndRoundButton; });
  EXPECT_EQ(first->ActiveStateName(), "Done");
  EXPECT_EQ(second->ActiveStateName(), "Done");
  EXPECT_EQ(f.Logged("UI_Game is not registered"), 1);
}

// ErrorCheck needs no scene or graph, so this is a plain test without the fixture. It also pins
// that Reset leaves no valid element selected.
TEST(MissionActionsCheckTest, AuthoringChecks) {
  WaitForUI wait;
  wait.Reset();
  EXPECT_EQ(wait.ErrorCheck(), "A valid UI Element must be selected.");
  wait.UIToWaitFor = UI_Element::Objective;
  EXPECT_EQ(wait.ErrorCheck(), "");
}

}  // namespace
}  // namespace MOSK::VARN::Actions
