/*
 * Checks the graph helpers, tools and actions on real graphs, with the processing handshake
 * followed frame by frame. Node builds an object with a graph and, on request, an IYieldable;
 * Handler builds the graph that the send-and-wait tests drive through Sender. Those tests tick
 * once before sending, so that the graph is started and idle, and then look at the frame on which
 * the routine returned. Where no object is needed, a test works on a bare Fsm and may call Start
 * and Update by hand.
 */
#include <gtest/gtest.h>

#include "foundation/graphs/graph_actions.h"
#include "foundation/graphs/mosk_graph_extensions.h"
#include "foundation/graphs/mosk_graph_tools.h"
#include "foundation/graphs/yieldable.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/time.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/fsm_testing.h"
#include "platform/graphs/stock_actions.h"

namespace MOSK::Common {
namespace {

using namespace ostrel::graphs;  // NOLINT
using Actions::FinishProcessingEvent;
using Actions::WaitForFSM;
using ostrel::GameObject;
using ostrel::LogCapture;
using ostrel::LogType;

class GraphHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Repeated before each test although static initialisation has already registered the actions;
    // registering again is allowed.
    Actions::RegisterGraphActions();
    ostrel::graphs::testing::RegisterTestActions();
  }
  // An object with a graph (and optionally an IYieldableComponent), both started by the next frame.
  FsmComponent* Node(const std::string& name, std::unique_ptr<Fsm> fsm, bool yieldable) {
    GameObject* go = GameObject::Create(name);
    auto* c = go->AddComponent<FsmComponent>();
    c->SetFsm(std::move(fsm));
    // Added after the FsmComponent, because the IYieldableComponent fills its Fsm field at
    // creation and has to find the graph component then.
    if (yieldable) go->AddComponent<IYieldableComponent>();
    return c;
  }
  // Declared before the log capture, so the engine is constructed first and destroyed last.
  ostrel::Engine engine;
  LogCapture log;
};

TEST_F(GraphHelpersTest, UsesEventTable) {
  Fsm fsm;
  fsm.AddState("A");
  fsm.DeclareEvent("BOTH", true);
  fsm.AddGlobalTransition("BOTH", "A");
  fsm.DeclareEvent("DECLARED", true);
  fsm.FindState("A")->AddTransition("DECLARED", "A");  // a state's own transition is not enough
  struct Row {
    const Fsm* graph;
    const char* event;
    bool uses;
  };
  // BOTH is declared and has a global transition; DECLARED lacks the global transition, UNDECLARED
  // lacks both, and a null graph uses nothing.
  for (const Row& row : {Row{&fsm, "BOTH", true}, Row{&fsm, "DECLARED", false}, Row{&fsm, "UNDECLARED", false},
                         Row{nullptr, "BOTH", false}}) {
    EXPECT_EQ(MOSKGraphExtensions::UsesEvent(row.graph, row.event), row.uses) << row.event;
  }
  // The cast picks the overload: a plain nullptr would fit both the Fsm and the FsmComponent
  // pointer.
  EXPECT_FALSE(MOSKGraphExtensions::UsesEvent(static_cast<const FsmComponent*>(nullptr), "BOTH"));
  Fsm empty;
  empty.DeclareEvent("BOTH");
  EXPECT_FALSE(MOSKGraphExtensions::UsesEvent(&empty, "BOTH"));  // no global transitions at all
}

TEST_F(GraphHelpersTest, YieldableComponentIsProcessingOnlyWhileItsGraphRuns) {
  auto fsm = std::make_unique<Fsm>();
  fsm->AddState("A");
  FsmComponent* c = Node("Node", std::move(fsm), true);
  auto* y = c->gameObject()->GetComponent<IYieldableComponent>();
  EXPECT_EQ(y->Fsm.get(), c);  // filled at creation
  EXPECT_FALSE(y->IsProcessing());
  y->SetProcessingState(1);
  // No frame has run yet, so the graph is not started; being unfinished is enough for a non-zero
  // state to count.
  EXPECT_TRUE(y->IsProcessing());
  EXPECT_TRUE(MOSKGraphExtensions::IsProcessing(c));
  y->SetProcessingState(2);  // any value but 0 counts
  EXPECT_TRUE(y->IsProcessing());
  c->fsm()->Finish();
  // Finishing the graph ends the processing without writing to the stored state, which keeps its
  // 2.
  EXPECT_FALSE(y->IsProcessing());
  EXPECT_EQ(y->ProcessingState(), 2);

  GameObject* lone = GameObject::Create("Lone");
  auto* alone = lone->AddComponent<IYieldableComponent>();
  alone->SetProcessingState(1);
  // A state of 1 counts for nothing here, since the object has no graph that could be running.
  EXPECT_FALSE(alone->IsProcessing());
}

TEST_F(GraphHelpersTest, YieldableComponentInAnObjectTemplate) {
  auto node = ostrel::ObjectTemplate::FromJsonText("Node", R"({"id": "node", "components": [
      {"type": "ostrel.graphs.FsmComponent", "fields": {"fsm": {"states": [{"name": "A"}]}}},
      {"type": "MOSK.Common.IYieldableComponent",
       "fields": {"Fsm": {"component": "ostrel.graphs.FsmComponent", "object": "node"}, "ProcessingState": 1}}]})");
  GameObject* go = ostrel::Instantiate(node);
  engine.Tick(0.02f);
  auto* y = go->GetComponent<IYieldableComponent>();
  // The template names the graph by component type and object id; in the instance that reference
  // must lead to the new object's own component.
  EXPECT_EQ(y->Fsm.get(), go->GetComponent<FsmComponent>());
  EXPECT_TRUE(y->IsProcessing());
}

TEST_F(GraphHelpersTest, IsProcessingWithoutYieldableFollowsTheGraph) {
  auto fsm = std::make_unique<Fsm>();
  fsm->AddState("A");
  FsmComponent* c = Node("Plain", std::move(fsm), false);
  engine.Tick(0.02f);
  // With no IYieldable on the object, the answer comes from the graph alone: true until it has
  // finished.
  EXPECT_TRUE(MOSKGraphExtensions::IsProcessing(c));
  c->fsm()->Finish();
  EXPECT_FALSE(MOSKGraphExtensions::IsProcessing(c));
  EXPECT_FALSE(MOSKGraphExtensions::IsProcessing(nullptr));
}

TEST_F(GraphHelpersTest, GetActionFindsTheEarliest) {
  Fsm fsm;
  FsmState* a = fsm.AddState("A");
  FsmState* b = fsm.AddState("B");
  a->AddAction<FinishFsm>();
  auto* firstB = b->AddAction<BoolTest>();
  b->AddAction<BoolTest>();
  // Added last of the three, yet it is the one found: the search takes states in order, so A's
  // second action comes before B's first.
  auto* laterA = a->AddAction<BoolTest>();
  EXPECT_EQ(MOSKGraphTools::GetAction<BoolTest>(&fsm), laterA);  // earlier state first
  EXPECT_NE(MOSKGraphTools::GetAction<BoolTest>(&fsm), firstB);
  EXPECT_EQ(MOSKGraphTools::GetAction<FinishFsm>(&fsm), a->actions()[0].get());
  EXPECT_EQ(MOSKGraphTools::GetAction<RunFsm>(&fsm), nullptr);
  EXPECT_EQ(MOSKGraphTools::GetAction<BoolTest>(nullptr), nullptr);
  Fsm empty;
  EXPECT_EQ(MOSKGraphTools::GetAction<BoolTest>(&empty), nullptr);
}

TEST_F(GraphHelpersTest, GetComponentOfAnObjectVariable) {
  GameObject* go = GameObject::Create("Holder");
  auto* y = go->AddComponent<IYieldableComponent>();
  FsmGameObject set{ostrel::Ref<GameObject>(go)};
  // The reference overload forwards to the pointer one, so the absent and empty cases below pass
  // through the same checks.
  EXPECT_EQ(MOSKGraphExtensions::GetComponent<IYieldableComponent>(set), y);
  EXPECT_EQ(MOSKGraphExtensions::GetComponent<FsmComponent>(set), nullptr);
  EXPECT_EQ(MOSKGraphExtensions::GetComponent<IYieldableComponent>(FsmGameObject::None()), nullptr);
  EXPECT_EQ(MOSKGraphExtensions::GetComponent<IYieldableComponent>(FsmGameObject()), nullptr);
  EXPECT_EQ(MOSKGraphExtensions::GetComponent<IYieldableComponent>(static_cast<const FsmGameObject*>(nullptr)), nullptr);
  FsmGameObjectVariable empty("Nothing");
  // A named variable exists here but holds no object, which gives null just as an absent variable
  // does.
  EXPECT_EQ(MOSKGraphExtensions::GetComponent<IYieldableComponent>(&empty), nullptr);
  // Finding nothing is an ordinary answer, so none of the lookups above may log.
  EXPECT_EQ(log.size(), 0u);
}

TEST_F(GraphHelpersTest, FormattedMessageNamesThePlace) {
  GameObject* parent = GameObject::Create("Adventure");
  GameObject* child = GameObject::Create("Node_3");
  child->transform()->SetParent(parent->transform(), false);
  auto fsm = std::make_unique<Fsm>("Encounter");
  FsmStateAction* action = fsm->AddState("Reveal")->AddAction<WaitForFSM>();
  auto* c = child->AddComponent<FsmComponent>();
  c->SetFsm(std::move(fsm));
  // The path is built from the parent chain, and the State part shows the action's short type
  // name, WaitForFSM, although the action sits in the state Reveal.
  EXPECT_EQ(MOSKGraphExtensions::GetFormattedMessage(action, "No node."),
            "No node. GameObject: Adventure/Node_3, FSM: Encounter, State: WaitForFSM");
}

// Runs the send-and-wait routine and records the frame on which it returned.
class Sender : public ostrel::Behaviour {
 public:
  // Stays -1 while the routine is still waiting, so a test can tell waiting from returned.
  int resumedFrame = -1;
  // The event name is taken by value, so the string lives in the coroutine's own frame across the
  // waits.
  ostrel::Routine Send(FsmComponent* target, std::string event) {
    co_await MOSKGraphExtensions::SendEventAndWait(target, std::move(event));
    resumedFrame = ostrel::Time::frameCount();
  }
};

// Idle until REVEALED; Work finishes on its first update; then `ending` runs.
std::unique_ptr<Fsm> Handler(std::unique_ptr<FsmStateAction> ending) {
  auto fsm = std::make_unique<Fsm>("FSM");
  fsm->AddState("Idle");
  FsmState* work = fsm->AddState("Work");
  FsmState* done = fsm->AddState("Done");
  ostrel::graphs::testing::AddRecorder(work, "work", "", "finish")->logUpdates = false;
  work->AddTransition("FINISHED", "Done");
  done->AddAction(std::move(ending));
  // After FinishProcessingEvent this leads back to Idle, ready for the next event; after FinishFsm
  // the graph has ended and does not get here.
  done->AddTransition("FINISHED", "Idle");
  // The declaration and the global transition are both needed, or SendEventAndWait would return
  // without sending.
  fsm->DeclareEvent("REVEALED", true);
  fsm->AddGlobalTransition("REVEALED", "Work");
  return fsm;
}

TEST_F(GraphHelpersTest, SendAndWaitWithAYieldableEndsWhenTheGraphFinishesProcessing) {
  FsmComponent* node = Node("Node", Handler(std::make_unique<FinishProcessingEvent>()), true);
  auto* sender = GameObject::Create("Game")->AddComponent<Sender>();
  engine.Tick(0.02f);
  const int sent = ostrel::Time::frameCount();
  sender->StartCoroutine(sender->Send(node, "REVEALED"));
  auto* y = node->gameObject()->GetComponent<IYieldableComponent>();
  // StartCoroutine runs the routine up to its first wait, so the state is already 1 and the event
  // has already moved the graph to Work.
  EXPECT_EQ(y->ProcessingState(), 1);
  EXPECT_EQ(node->fsm()->ActiveStateName(), "Work");
  engine.Tick(0.02f);  // Work finishes, FinishProcessingEvent sets 0, the routine resumes after Update
  EXPECT_EQ(y->ProcessingState(), 0);
  EXPECT_EQ(node->fsm()->ActiveStateName(), "Idle");
  // Sent on frame n and resumed on n + 1: the graph needs one update to finish Work, and the
  // routine checks again after that update in the same frame.
  EXPECT_EQ(sender->resumedFrame, sent + 1);
}

TEST_F(GraphHelpersTest, SendAndWaitWithoutAYieldableWaitsForTheGraphToFinish) {
  FsmComponent* node = Node("Plain", Handler(std::make_unique<FinishFsm>()), false);
  auto* sender = GameObject::Create("Game")->AddComponent<Sender>();
  engine.Tick(0.02f);
  const int sent = ostrel::Time::frameCount();
  sender->StartCoroutine(sender->Send(node, "REVEALED"));
  // The event has been handled, but Work has not had its update, so the graph is unfinished and
  // the routine still waits.
  EXPECT_EQ(sender->resumedFrame, -1);
  engine.Tick(0.02f);
  EXPECT_TRUE(node->fsm()->Finished());
  EXPECT_EQ(sender->resumedFrame, sent + 1);
}

TEST_F(GraphHelpersTest, SendAndWaitEndsWhenTheGraphFinishesWhileProcessing) {
  FsmComponent* node = Node("Node", Handler(std::make_unique<FinishFsm>()), true);
  auto* sender = GameObject::Create("Game")->AddComponent<Sender>();
  engine.Tick(0.02f);
  sender->StartCoroutine(sender->Send(node, "REVEALED"));
  engine.Tick(0.02f);
  EXPECT_EQ(node->gameObject()->GetComponent<IYieldableComponent>()->ProcessingState(), 1);  // never reset
  // The state is still 1, so it is the finished graph that ends the wait: IsProcessing turns false
  // with it.
  EXPECT_NE(sender->resumedFrame, -1);
}

TEST_F(GraphHelpersTest, SendAndWaitSendsNothingToAGraphThatDoesNotUseTheEvent) {
  FsmComponent* node = Node("Node", Handler(std::make_unique<FinishProcessingEvent>()), true);
  auto* sender = GameObject::Create("Game")->AddComponent<Sender>();
  engine.Tick(0.02f);
  sender->StartCoroutine(sender->Send(node, "ROUND_END"));
  // UsesEvent fails for ROUND_END, so the routine returns before it touches the state, which is
  // why the next check finds 0.
  EXPECT_EQ(sender->resumedFrame, ostrel::Time::frameCount());  // at once
  EXPECT_EQ(node->gameObject()->GetComponent<IYieldableComponent>()->ProcessingState(), 0);
  // A null target also returns at once, and the node stays in Idle.
  sender->StartCoroutine(sender->Send(nullptr, "REVEALED"));
  EXPECT_EQ(node->fsm()->ActiveStateName(), "Idle");
}

// A waits on B; B ends the wait when it gets GO.
TEST_F(GraphHelpersTest, WaitForFsmHandshakeWithFinishProcessingEvent) {
  auto other = std::make_unique<Fsm>();
  // GO is sent through Fsm::Event, so a transition of the state itself is enough; SendEventAndWait
  // would require a global one.
  other->AddState("Idle")->AddTransition("GO", "Release");
  other->AddState("Release")->AddAction<FinishProcessingEvent>();
  FsmComponent* b = Node("B", std::move(other), true);

  auto waiting = std::make_unique<Fsm>();
  FsmState* wait = waiting->AddState("Wait");
  waiting->AddState("Done");
  // Wait has two ways out: FINISHED when the action ends by itself, CANCEL to leave while it is
  // still waiting.
  wait->AddTransition("FINISHED", "Done").AddTransition("CANCEL", "Done");
  wait->AddAction<WaitForFSM>()->FsmToYieldOn = FsmGameObject(ostrel::Ref<GameObject>(b->gameObject()));
  FsmComponent* a = Node("A", std::move(waiting), false);
  auto* y = b->gameObject()->GetComponent<IYieldableComponent>();

  engine.Tick(0.02f);
  // Starting A enters Wait, and WaitForFSM marks B with 1 from its OnEnter.
  EXPECT_EQ(y->ProcessingState(), 1);
  engine.TickFrames(3, 0.02f);
  EXPECT_EQ(a->fsm()->ActiveStateName(), "Wait");
  b->fsm()->Event("GO");
  // Event enters Release at once, so the 0 is visible before any frame runs; A notices it on its
  // next update.
  EXPECT_EQ(y->ProcessingState(), 0);
  engine.Tick(0.02f);
  EXPECT_EQ(a->fsm()->ActiveStateName(), "Done");

  // Left early by an event: the other object is handed back as idle.
  a->fsm()->Stop();
  b->fsm()->Restart();
  // Start then enters Wait again, so OnEnter marks B with 1 afresh, without a frame in between.
  a->fsm()->SetStartState("Wait");
  a->fsm()->Start();
  EXPECT_EQ(y->ProcessingState(), 1);
  // Leaves Wait before the action has finished, so its mark still stands and OnExit writes the 0
  // checked below.
  a->fsm()->Event("CANCEL");
  EXPECT_EQ(a->fsm()->ActiveStateName(), "Done");
  EXPECT_EQ(y->ProcessingState(), 0);
}

TEST_F(GraphHelpersTest, WaitForFsmEndsAtOnceWithoutSomethingToWaitFor) {
  GameObject* bare = GameObject::Create("Bare");
  struct Row {
    FsmGameObject target;
    int framesToFinish;
  };
  // An unset variable finishes inside OnEnter, so Start already reaches Done after 0 updates. Bare
  // is a set object without a graph, so the first OnUpdate finishes the action: 1 update.
  for (const Row& row : {Row{FsmGameObject(), 0}, Row{FsmGameObject::None(), 0},
                         Row{FsmGameObject(ostrel::Ref<GameObject>(bare)), 1}}) {
    Fsm fsm;
    FsmState* wait = fsm.AddState("Wait");
    fsm.AddState("Done");
    wait->AddTransition("FINISHED", "Done");
    wait->AddAction<WaitForFSM>()->FsmToYieldOn = row.target;
    fsm.Start();
    for (int i = 0; i < row.framesToFinish; ++i) {
      // Checked before each update, so finishing too early fails the test as well as finishing too
      // late.
      EXPECT_EQ(fsm.ActiveStateName(), "Wait");
      fsm.Update();
    }
    EXPECT_EQ(fsm.ActiveStateName(), "Done");
  }
}

TEST_F(GraphHelpersTest, AuthoringChecks) {
  GameObject* bare = GameObject::Create("Bare");
  auto fsm = std::make_unique<Fsm>();
  FsmState* s = fsm->AddState("A");
  auto* finish = s->AddAction<FinishProcessingEvent>();
  auto* wait = s->AddAction<WaitForFSM>();
  wait->FsmToYieldOn = FsmGameObject(ostrel::Ref<GameObject>(bare));
  EXPECT_EQ(finish->ErrorCheck(), "");  // no owner to judge
  // This check judges the target object rather than the owner, so it can complain before the graph
  // is attached to anything.
  EXPECT_EQ(wait->ErrorCheck(), "FsmToYieldOn must have a component that implements IYieldable");
  // Moving the unique_ptr hands over the same graph, so finish and wait stay valid; finish now has
  // an owner to be judged by.
  FsmComponent* c = Node("Owner", std::move(fsm), false);
  EXPECT_EQ(finish->ErrorCheck(), "This game object must have a component that implements IYieldable");
  c->gameObject()->AddComponent<IYieldableComponent>();
  bare->AddComponent<IYieldableComponent>();
  EXPECT_EQ(finish->ErrorCheck(), "");
  EXPECT_EQ(wait->ErrorCheck(), "");
  EXPECT_NE(FsmActionRegistry::Find("MOSK.Common.Actions.FinishProcessingEvent"), nullptr);
  const ActionTypeInfo* info = FsmActionRegistry::Find("MOSK.Common.Actions.WaitForFSM");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->category, "MOSK Common");
  EXPECT_TRUE(info->FindMeta("FsmToYieldOn")->required);
}

TEST_F(GraphHelpersTest, CloneFromTemplateIsADeepCopyBoundToTheNewGraph) {
  auto source = LoadFsmText(R"({"name": "Encounter", "description": "d", "watermark": "w", "restartOnEnable": false,
      "variables": [{"name": "Count", "type": "int", "value": 1}],
      "events": [{"name": "REVEALED", "global": true}], "exposedEvents": ["REVEALED"],
      "globalTransitions": [{"event": "REVEALED", "to": "B"}], "startState": "B",
      "states": [{"name": "A"}, {"name": "B", "actions": [{"type": "ostrel.graphs.RandomInt",
                  "fields": {"storeResult": {"var": "Count"}, "min": {"value": 5}, "max": {"value": 6}}}]}]})");
  auto tpl = FsmTemplate::FromFsm("Encounter", std::move(source));
  // A snapshot of the whole template graph as JSON, compared again after the copy has been run and
  // edited.
  const ostrel::Json before = FsmToJsonValue(tpl->fsm());

  GameObject* go = GameObject::Create("Node");
  auto* c = go->AddComponent<FsmComponent>();
  Fsm* target = c->fsm();
  // Copying replaces the target's contents, so this state has to be gone afterwards.
  target->AddState("Old");
  MOSKGraphTools::CloneFSMFromTemplate(target, tpl.get(), c);
  EXPECT_EQ(target->name(), "Encounter");
  EXPECT_EQ(target->description(), "d");
  EXPECT_EQ(target->watermark(), "w");
  EXPECT_FALSE(target->restartOnEnable());
  EXPECT_EQ(target->startState(), "B");
  EXPECT_EQ(target->FindState("Old"), nullptr);
  EXPECT_EQ(target->exposedEvents(), std::vector<std::string>{"REVEALED"});
  EXPECT_TRUE(target->UsesEvent("REVEALED"));
  auto* copied = MOSKGraphTools::GetAction<RandomInt>(target);
  auto* original = MOSKGraphTools::GetAction<RandomInt>(&tpl->fsm());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, original);
  // The copied action must point to the new graph, or running it would work on the template's
  // variables.
  EXPECT_EQ(copied->fsm(), target);

  // Running and editing the copy leaves the template as it was.
  target->Start();
  // The range is 5 to 6 with the upper end excluded, so the random result is 5 and the test is
  // repeatable.
  EXPECT_EQ(target->variables().FindInt("Count")->Value(), 5);
  copied->min = FsmInt(9);
  target->AddState("New");
  target->variables().Add<bool>("Extra");
  // The run stored 5 in the copy's Count, while the template's own Count keeps its 1.
  EXPECT_EQ(tpl->fsm().variables().FindInt("Count")->Value(), 1);
  EXPECT_EQ(FsmToJsonValue(tpl->fsm()), before);

  MOSKGraphTools::CloneFSMFromTemplate(target, nullptr, c);
  EXPECT_TRUE(log.Contains(LogType::Error, "no graph template"));
  // A null template is logged and returns before anything is changed, so the earlier copy keeps
  // its name.
  EXPECT_EQ(target->name(), "Encounter");
}

}  // namespace
}  // namespace MOSK::Common
