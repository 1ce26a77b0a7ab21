/*
 * Checks graphs that run as copies of a template, either inside a parent graph through a RunFsm
 * action or directly on a component. The JSON graphs below are parsed from text, and the fixture
 * puts the parsed template into the parent's RunFsm. Tests then tick the engine, send events to
 * the parent and read the state, variables and call log of the sub-graph. The later tests cover a
 * missing template, the independence of a copy from its template, and a template that contains
 * itself.
 */
#include <gtest/gtest.h>

#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/fsm_template.h"
#include "platform/graphs/fsm_testing.h"
#include "platform/graphs/stock_actions.h"

namespace ostrel::graphs {
namespace {

using testing::RecordingAction;
using testing::TakeCallLog;
using V = std::vector<std::string>;

// S1 waits for the global event PING, S2 finishes as soon as it is entered, and Done ends the
// graph. One PING thus carries it from S1 to its end without another step.
const char* kSub = R"({
  "name": "Sub",
  "variables": [{"name": "Speed", "type": "float", "value": 1}],
  "events": [{"name": "PING", "global": true}],
  "states": [
    {"name": "S1", "actions": [{"type": "ostrel.graphs.testing.RecordingAction", "fields": {"label": "s1"}}],
     "transitions": [{"event": "PING", "to": "S2"}]},
    {"name": "S2", "actions": [{"type": "ostrel.graphs.testing.RecordingAction",
                                "fields": {"label": "s2", "onEnter": "finish"}}],
     "transitions": [{"event": "FINISHED", "to": "Done"}]},
    {"name": "Done", "actions": [{"type": "ostrel.graphs.FinishFsm"}]}
  ]})";

// Fast is 4 and overrides Speed, which is 1 in the template, so a Speed of 4 proves that the
// override was applied. DONE marks the normal end of the sub-graph; LEAVE and BACK leave Run early
// and enter it again.
const char* kParent = R"({
  "name": "Parent",
  "variables": [{"name": "SubId", "type": "int", "value": 0}, {"name": "Fast", "type": "float", "value": 4}],
  "events": [{"name": "PING", "global": true}],
  "states": [
    {"name": "Run", "actions": [{"type": "ostrel.graphs.RunFsm", "fields": {
        "fsmTemplateControl": {"template": "graphs/Sub", "overrides": [{"name": "Speed", "value": {"var": "Fast"}}]},
        "storeID": {"var": "SubId"}, "finishEvent": "DONE"}}],
     "transitions": [{"event": "DONE", "to": "Next"}, {"event": "LEAVE", "to": "Away"}]},
    {"name": "Away", "transitions": [{"event": "BACK", "to": "Run"}]},
    {"name": "Next"}
  ]})";

class FsmTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterTestActions();
    Application::SetIsPlaying(true);
    // The path given here is only a label for messages; the graph comes from the text above.
    sub_ = FsmTemplate::FromJson("Sub", Json::parse(kSub), "graphs/Sub.json");
    TakeCallLog();
  }

  // A parent graph whose RunFsm uses the in-memory template.
  FsmComponent* Parent() {
    auto fsm = LoadFsmText(kParent, "parent.json");
    // Set before the graph goes to the component, because initialising the parent already creates
    // the sub-graph. The path of the control stays as it is, so reading the fields again keeps
    // this template.
    static_cast<RunFsm*>(fsm->states()[0]->actions()[0].get())->fsmTemplateControl.SetTemplate(sub_);
    GameObject* go = GameObject::Create("Owner");
    auto* c = go->AddComponent<FsmComponent>();
    c->SetFsm(std::move(fsm));
    return c;
  }
  // The cast is unchecked. It holds because RunFsm is the first action of Run in kParent, so a
  // change of that graph has to keep it first.
  static RunFsm* Runner(FsmComponent* c) {
    return static_cast<RunFsm*>(c->fsm()->FindState("Run")->actions()[0].get());
  }

  Engine engine;
  LogCapture log;
  std::shared_ptr<FsmTemplate> sub_;
};

TEST_F(FsmTemplateTest, SubGraphIsSteppedWithItsParentAndReceivesItsEvents) {
  FsmComponent* parent = Parent();
  EXPECT_EQ(TakeCallLog(), (V{"s1.Init", "s2.Init"}));  // created when the parent initialised
  engine.Tick(0.02f);
  Fsm* sub = Runner(parent)->subFsm();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->parent(), parent->fsm());
  EXPECT_EQ(sub->owner(), parent->gameObject());
  // The sub-graph is entered and also updated in the frame in which the parent starts.
  EXPECT_EQ(TakeCallLog(), (V{"s1.OnEnter", "s1.OnUpdate"}));
  EXPECT_FLOAT_EQ(sub->variables().FindFloat("Speed")->Value(), 4.0f);  // the override
  // RunFsm stores the id of the copy in the parent's variable. Ids begin at 1, so the initial 0
  // would mean that nothing was stored.
  EXPECT_NE(parent->fsm()->variables().FindInt("SubId")->Value(), 0);
  EXPECT_EQ(parent->fsm()->variables().FindInt("SubId")->Value(), Runner(parent)->fsmTemplateControl.ID());

  engine.Tick(0.02f);
  EXPECT_EQ(TakeCallLog(), (V{"s1.OnUpdate"}));

  // A global event reaches the sub-graph; the parent has no transition for it and stays.
  parent->fsm()->Event("PING");
  // The whole chain runs inside the one Event call: S1 to S2 on PING, then on to Done when S2
  // finishes at once, where FinishFsm ends the sub-graph.
  EXPECT_EQ(TakeCallLog(), (V{"s1.OnExit", "s2.OnEnter", "s2.OnExit"}));
  EXPECT_TRUE(sub->Finished());
  EXPECT_EQ(parent->fsm()->ActiveStateName(), "Run");
  engine.Tick(0.02f);  // the finish check of the next step sends finishEvent
  EXPECT_EQ(parent->fsm()->ActiveStateName(), "Next");
}

TEST_F(FsmTemplateTest, SubGraphStopsWhenTheStateIsLeftAndRestartsOnTheNextEntry) {
  FsmComponent* parent = Parent();
  engine.Tick(0.02f);
  Fsm* sub = Runner(parent)->subFsm();
  const int id = Runner(parent)->fsmTemplateControl.ID();
  // A value that neither the template nor the override holds, so the check after BACK can tell
  // that the override was written again.
  sub->variables().FindFloat("Speed")->SetValue(9.0f);
  TakeCallLog();
  parent->fsm()->Event("LEAVE");
  EXPECT_FALSE(sub->started());
  EXPECT_EQ(TakeCallLog(), (V{"s1.OnExit"}));
  engine.Tick(0.02f);
  EXPECT_TRUE(TakeCallLog().empty());  // a stopped sub-graph is not stepped
  parent->fsm()->Event("BACK");
  EXPECT_EQ(Runner(parent)->subFsm(), sub);  // kept
  EXPECT_TRUE(sub->started());
  EXPECT_EQ(sub->ActiveStateName(), "S1");
  EXPECT_FLOAT_EQ(sub->variables().FindFloat("Speed")->Value(), 4.0f);  // overrides applied again
  // The same copy is started again instead of a new one being made, so its id doesn't change.
  EXPECT_EQ(parent->fsm()->variables().FindInt("SubId")->Value(), id);
  EXPECT_EQ(TakeCallLog(), (V{"s1.OnEnter"}));
}

// The outer graph has no transition for a contact. The sub-graph can reach Touched only if the
// component's call is passed down through RunFsm.
TEST_F(FsmTemplateTest, ContactsReachASubGraphThatHandlesThem) {
  auto inner = LoadFsmText(R"({"states": [
      {"name": "Wait", "transitions": [{"event": "TRIGGER ENTER", "to": "Touched"}]},
      {"name": "Touched"}]})");
  // The template takes over the graph, and inner is null from here on.
  auto touchy = FsmTemplate::FromFsm("Touchy", std::move(inner));
  auto fsm = std::make_unique<Fsm>();
  fsm->AddState("Run")->AddAction<RunFsm>()->fsmTemplateControl.SetTemplate(touchy);
  GameObject* go = GameObject::Create("Owner");
  auto* c = go->AddComponent<FsmComponent>();
  c->SetFsm(std::move(fsm));
  engine.Tick(0.02f);
  Fsm* sub = static_cast<RunFsm*>(c->fsm()->states()[0]->actions()[0].get())->subFsm();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->ActiveStateName(), "Wait");
  GameObject* other = GameObject::Create("Other");
  c->OnTriggerExit(other);  // not handled by the sub-graph
  EXPECT_EQ(sub->ActiveStateName(), "Wait");
  c->OnTriggerEnter(other);
  EXPECT_EQ(sub->ActiveStateName(), "Touched");
}

// With nothing to run there is no end to wait for, so RunFsm sends DONE during its OnEnter and
// Start alone arrives in Next.
TEST_F(FsmTemplateTest, WithoutATemplateTheFinishEventIsSentOnEntry) {
  auto fsm = LoadFsmText(R"({"states": [
      {"name": "Run", "actions": [{"type": "ostrel.graphs.RunFsm", "fields": {"finishEvent": "DONE"}}],
       "transitions": [{"event": "DONE", "to": "Next"}]},
      {"name": "Next"}]})");
  fsm->Start();
  EXPECT_EQ(fsm->ActiveStateName(), "Next");
}

// Runs and edits a copy, then looks for traces of that in the template. Pointers from actions back
// to their graph and state are checked too, since a copy that kept the old ones would act on the
// template.
TEST_F(FsmTemplateTest, CopyFromATemplateNeverActsOnTheTemplate) {
  GameObject* go = GameObject::Create("Copy");
  auto* c = go->AddComponent<FsmComponent>();
  c->SetFsmTemplate(sub_);
  engine.Tick(0.02f);
  Fsm* copy = c->fsm();
  const Fsm& original = sub_->fsm();
  ASSERT_EQ(copy->states().size(), original.states().size());
  EXPECT_EQ(copy->ActiveStateName(), "S1");
  for (size_t i = 0; i < copy->states().size(); ++i) {
    for (const auto& a : copy->states()[i]->actions()) {
      EXPECT_EQ(a->fsm(), copy);
      EXPECT_EQ(a->state(), copy->states()[i].get());
    }
    for (const auto& a : original.states()[i]->actions()) EXPECT_EQ(a->fsm(), &original);
  }

  // Edits of the copy: a variable, an action's field, the shape.
  copy->variables().FindFloat("Speed")->SetValue(7.0f);
  static_cast<RecordingAction*>(copy->states()[0]->actions()[0].get())->label = "changed";
  copy->AddState("Extra");
  // Takes the copy through S2 to its end, so its S2 action has finished; the same action in the
  // template must not have.
  copy->Event("PING");
  engine.Tick(0.02f);
  EXPECT_TRUE(copy->Finished());

  EXPECT_FLOAT_EQ(original.variables().FindFloat("Speed")->Value(), 1.0f);
  EXPECT_EQ(static_cast<RecordingAction*>(original.states()[0]->actions()[0].get())->label, "s1");
  EXPECT_EQ(original.states().size(), 3u);
  EXPECT_FALSE(original.started());
  EXPECT_FALSE(original.states()[1]->actions()[0]->Finished());
  // Compares the whole template with a fresh load of the same text, which also catches changes the
  // single checks above don't look at.
  EXPECT_EQ(FsmToJsonValue(original), FsmToJsonValue(*LoadFsmText(kSub)));
}

// Each copy of the graph holds a RunFsm that asks for another copy of the same template, so
// creating sub-graphs would never end. The nesting limit cuts this off with an error while
// SetFsmTemplate is still running, before any tick.
TEST_F(FsmTemplateTest, TemplateThatRunsItselfIsCutOff) {
  auto self = std::make_shared<FsmTemplate>("Self");
  FsmState* s = self->fsm().AddState("A");
  RunFsm* runner = s->AddAction<RunFsm>();
  // The template owns its graph, the graph owns this action, and the action now shares ownership
  // of the template. The count can't fall to zero until this link is removed.
  runner->fsmTemplateControl.SetTemplate(self);
  GameObject* go = GameObject::Create("Loop");
  auto* c = go->AddComponent<FsmComponent>();
  c->SetFsmTemplate(self);
  EXPECT_TRUE(log.Contains(LogType::Error, "sub-graphs nested deeper than"));
  runner->fsmTemplateControl.SetTemplate(nullptr);  // breaks the cycle of shared owners
}

}  // namespace
}  // namespace ostrel::graphs
