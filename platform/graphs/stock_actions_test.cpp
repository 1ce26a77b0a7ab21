/*
 * Runs small graphs through the stock actions and reads back where each graph ended up, what was
 * stored and what was logged. Most cases use the graph from Graph(), whose state A leads to a
 * different state for each event, so the active state's name tells which event won. Actions are
 * configured through the pointer AddAction returns, then run by Start or, for repeated rounds,
 * Restart. The random cases rely on the seed set in SetUp, and only the delay case needs engine
 * ticks. The last two tests inspect configuration errors and registration without running any
 * graph.
 */
#include "platform/graphs/stock_actions.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/math/random.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_component.h"

namespace ostrel::graphs {
namespace {

class StockActionsTest : public ::testing::Test {
 protected:
  // Runs before every test, after the members are constructed, so each test draws the same random
  // sequence whatever ran before it.
  void SetUp() override { Random::InitState(1234); }
  // A graph with state A leading to T on TRUE, F on FALSE and D on FINISHED.
  static std::unique_ptr<Fsm> Graph() {
    // T, F and D get no transitions of their own, so the graph stays where the first event took it
    // and a later event cannot hide that result.
    auto fsm = std::make_unique<Fsm>();
    FsmState* a = fsm->AddState("A");
    for (const char* s : {"T", "F", "D"}) fsm->AddState(s);
    a->AddTransition("TRUE", "T").AddTransition("FALSE", "F").AddTransition("FINISHED", "D");
    return fsm;
  }
  Engine engine;
  LogCapture log;
};

// One input list with the answer expected from each of the two list actions, so a single row
// drives both.
struct BoolListCase {
  std::vector<bool> values;
  bool all;
  bool any;
};

TEST_F(StockActionsTest, BoolListChecks) {
  // The rows cover all true, mixed, all false and empty. The empty list must give false for both
  // actions, although "all of nothing" is true in plain logic.
  for (const BoolListCase& row : std::vector<BoolListCase>{
           {{true, true}, true, true}, {{true, false}, false, true}, {{false, false}, false, false}, {{}, false, false}}) {
    for (bool testAll : {true, false}) {
      auto fsm = Graph();
      // Seeded with the opposite of the expected answer, so the check fails if the action never
      // writes its result. For {true, false} under the all test, the expected value is false and
      // the seed is true.
      fsm->variables().Add<bool>("Result", !(testAll ? row.all : row.any));
      FsmState* a = fsm->FindState("A");
      std::vector<FsmBool> list;
      for (bool v : row.values) list.emplace_back(v);
      if (testAll) {
        auto* action = a->AddAction<BoolAllTrue>();
        action->boolVariables = list;
        action->sendEvent = "TRUE";
        action->storeResult = FsmBool::Var("Result");
      } else {
        auto* action = a->AddAction<BoolAnyTrue>();
        action->boolVariables = list;
        action->sendEvent = "TRUE";
        action->storeResult = FsmBool::Var("Result");
      }
      fsm->Start();
      const bool expected = testAll ? row.all : row.any;
      EXPECT_EQ(fsm->variables().FindBool("Result")->Value(), expected) << testAll << " " << row.values.size();
      // A false answer sends no event, so the action just finishes and FINISHED leads to D; the F
      // state is not used here.
      EXPECT_EQ(fsm->ActiveStateName(), expected ? "T" : "D");
    }
  }
}

TEST_F(StockActionsTest, BoolTestSendsItsEventBeforeFinishing) {
  for (bool value : {true, false}) {
    auto fsm = Graph();
    // The flag goes through a graph variable and not a constant, which also checks that the action
    // reads it by name.
    fsm->variables().Add<bool>("Flag", value);
    auto* action = fsm->FindState("A")->AddAction<BoolTest>();
    action->boolVariable = FsmBool::Var("Flag");
    action->isTrue = "TRUE";
    action->isFalse = "FALSE";
    fsm->Start();
    EXPECT_EQ(fsm->ActiveStateName(), value ? "T" : "F");  // never FINISHED
  }
}

TEST_F(StockActionsTest, SetFsmBoolWritesAnotherObjectsGraph) {
  GameObject* quest = GameObject::Create("Quest");
  auto* mission = quest->AddComponent<FsmComponent>();
  auto graph = std::make_unique<Fsm>("Mission");
  // Starts as false, so the later true can only come from the action. This second graph is never
  // started: its variables can be written all the same.
  graph->variables().Add<bool>("Gate", false);
  mission->SetFsm(std::move(graph));

  auto fsm = Graph();
  auto* action = fsm->FindState("A")->AddAction<SetFsmBool>();
  action->Reset();
  // Names the target object explicitly; fsmName then selects the graph on it by the name given to
  // its constructor.
  action->gameObject = FsmOwnerDefault::Specify(FsmGameObject(Ref<GameObject>(quest)));
  action->fsmName = FsmString(std::string("Mission"));
  action->variableName = FsmString(std::string("Gate"));
  action->setValue = FsmBool(true);
  fsm->Start();
  EXPECT_TRUE(mission->fsm()->variables().FindBool("Gate")->Value());
  EXPECT_EQ(fsm->ActiveStateName(), "D");

  // The action stays in state A, so changing its field and restarting runs it again with a name
  // the target graph does not have. The failure has to show up in the captured log.
  action->variableName = FsmString(std::string("Missing"));
  fsm->Restart();
  EXPECT_TRUE(log.Contains(LogType::Error, "no bool variable \"Missing\""));
}

TEST_F(StockActionsTest, FinishFsmFinishesTheGraph) {
  auto fsm = Graph();
  fsm->FindState("A")->AddAction<FinishFsm>();
  fsm->Start();
  // Finishing also clears started(), so the two flags are checked together.
  EXPECT_TRUE(fsm->Finished());
  EXPECT_FALSE(fsm->started());
}

TEST_F(StockActionsTest, RandomEventPicksATransitionAndCanAvoidRepeats) {
  auto fsm = std::make_unique<Fsm>();
  FsmState* pick = fsm->AddState("Pick");
  // Each target has a way back to Pick, so one BACK event re-enters Pick and makes the action
  // choose again at once. The loop below relies on that: after every BACK the graph is already in
  // X, Y or Z.
  for (const char* s : {"X", "Y", "Z"}) {
    fsm->AddState(s)->AddTransition("BACK", "Pick");
    pick->AddTransition(std::string("TO_") + s, s);
  }
  auto* action = pick->AddAction<RandomEvent>();
  action->Reset();
  action->noRepeat = FsmBool(true);
  fsm->Start();
  std::set<std::string> seen;
  // Empty at first, so the comparison in the first round passes whatever state was picked.
  std::string previous;
  for (int i = 0; i < 60; ++i) {
    const std::string now = fsm->ActiveStateName();
    ASSERT_TRUE(now == "X" || now == "Y" || now == "Z") << now;
    EXPECT_NE(now, previous);
    seen.insert(now);
    previous = now;
    fsm->Event("BACK");
  }
  // With repeats barred, two states could still alternate forever; this makes sure the third is
  // reached as well.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(StockActionsTest, RandomEventWithADelayFinishesOnceSent) {
  auto fsm = std::make_unique<Fsm>();
  FsmState* pick = fsm->AddState("Pick");
  fsm->AddState("X");
  pick->AddTransition("GO", "X");
  auto* action = pick->AddAction<RandomEvent>();
  action->Reset();
  action->delay = FsmFloat(0.5f);
  GameObject* go = GameObject::Create("G");
  auto* c = go->AddComponent<FsmComponent>();
  // The component owns the graph from here on and the local pointer is empty, so the checks below
  // go through c->fsm().
  c->SetFsm(std::move(fsm));
  engine.Tick(0.1f);
  engine.TickFrames(4, 0.1f);
  // Five ticks of 0.1 s have passed and the event must not have gone out yet; the sixth tick must
  // deliver it.
  EXPECT_EQ(c->fsm()->ActiveStateName(), "Pick");
  engine.Tick(0.1f);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "X");
}

TEST_F(StockActionsTest, RandomIntStaysInItsRange) {
  for (bool inclusive : {false, true}) {
    auto fsm = Graph();
    // -1 lies outside both ranges, so a roll that was not stored would land in the set and break
    // the equality below.
    fsm->variables().Add<int>("Roll", -1);
    auto* action = fsm->FindState("A")->AddAction<RandomInt>();
    action->Reset();
    action->min = FsmInt(1);
    action->max = FsmInt(4);
    action->inclusiveMax = inclusive;
    action->storeResult = FsmInt::Var("Roll");
    std::set<int> seen;
    // With four equally likely values, the chance of missing a given one in 200 rolls is 0.75 to
    // the power 200, so comparing the whole set is dependable.
    for (int i = 0; i < 200; ++i) {
      fsm->Restart();
      seen.insert(fsm->variables().FindInt("Roll")->Value());
    }
    EXPECT_EQ(seen, inclusive ? (std::set<int>{1, 2, 3, 4}) : (std::set<int>{1, 2, 3}));
  }
}

TEST_F(StockActionsTest, SendRandomEventFollowsItsWeights) {
  auto fsm = Graph();
  auto* action = fsm->FindState("A")->AddAction<SendRandomEvent>();
  action->events = {FsmEvent("TRUE"), FsmEvent("FALSE")};
  // A weight of 0 must rule TRUE out completely, so all 50 runs have to end in F.
  action->weights = {FsmFloat(0.0f), FsmFloat(2.0f)};
  for (int i = 0; i < 50; ++i) {
    fsm->Restart();
    ASSERT_EQ(fsm->ActiveStateName(), "F");
  }
  // With equal weights, both events must turn up within 50 runs, which shows that the zero weight
  // alone kept TRUE out before.
  action->weights = {FsmFloat(1.0f), FsmFloat(1.0f)};
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    fsm->Restart();
    seen.insert(fsm->ActiveStateName());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"T", "F"}));
}

TEST_F(StockActionsTest, AuthoringChecks) {
  auto fsm = Graph();
  FsmState* a = fsm->FindState("A");
  FsmState* empty = fsm->AddState("Empty");
  auto* all = a->AddAction<BoolAllTrue>();
  auto* test = a->AddAction<BoolTest>();
  auto* roll = a->AddAction<RandomInt>();
  roll->Reset();
  auto* weighted = a->AddAction<SendRandomEvent>();
  // One event and no weight set, so the two lists differ in length.
  weighted->events = {FsmEvent("TRUE")};
  // Placed on the state without transitions, because state A has three and would not raise this
  // error.
  auto* random = empty->AddAction<RandomEvent>();
  auto* set = a->AddAction<SetFsmBool>();
  set->Reset();
  EXPECT_EQ(all->ErrorCheck(), "At least one bool variable is required");
  EXPECT_EQ(test->ErrorCheck(), "Bool Variable is required");
  EXPECT_EQ(roll->ErrorCheck(), "Store Result is required");
  EXPECT_EQ(weighted->ErrorCheck(), "Events and Weights must have the same length");
  EXPECT_EQ(random->ErrorCheck(), "The state has no transitions to choose from");
  EXPECT_EQ(set->ErrorCheck(), "Variable Name is required");
  // Once the result variable is set, that error no longer comes first and the range check can be
  // reached: 5 as minimum against 1 as maximum.
  roll->storeResult = FsmInt::Var("Roll");
  roll->min = FsmInt(5);
  roll->max = FsmInt(1);
  EXPECT_EQ(roll->ErrorCheck(), "Min must not be greater than Max");
}

TEST_F(StockActionsTest, RegisteredUnderTheirNamesWithMarks) {
  const ActionTypeInfo* info = FsmActionRegistry::Find("ostrel.graphs.RandomInt");
  // Stops the test here if the lookup fails, since the lines below dereference the pointer.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->category, "Runtime");
  ASSERT_NE(info->FindMeta("storeResult"), nullptr);
  EXPECT_TRUE(info->FindMeta("storeResult")->required);
  EXPECT_TRUE(info->FindMeta("storeResult")->variableOnly);
  for (const char* name : {"ostrel.graphs.BoolAllTrue", "ostrel.graphs.BoolAnyTrue", "ostrel.graphs.BoolTest",
                           "ostrel.graphs.SetFsmBool", "ostrel.graphs.FinishFsm", "ostrel.graphs.RandomEvent",
                           "ostrel.graphs.SendRandomEvent", "ostrel.graphs.RunFsm"}) {
    EXPECT_NE(FsmActionRegistry::Find(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace ostrel::graphs
