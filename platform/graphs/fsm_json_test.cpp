/*
 * Checks graph loading from inline text, from object templates and from graph files. Error tests
 * compare the message text, while the others load a graph, mostly tick a real Engine, and look at
 * the state, variables and logged errors that result. The data path is a static setting of
 * Application, so tests that load files set it first and clear it afterwards. The last test stands
 * apart from the fixture and runs a graph from the main data directory.
 */
#include <gtest/gtest.h>
#include "varn/source_root.h"

#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/fsm_template.h"
#include "platform/graphs/fsm_testing.h"
#include "platform/graphs/stock_actions.h"

namespace ostrel::graphs {
namespace {

// The engine and log are members, so every test gets new ones, built before SetUp and destroyed
// after TearDown.
class FsmJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before any graph is loaded, since action types are looked up by name during
    // loading.
    testing::RegisterTestActions();
    // Names such as "graphs/Patrol" are looked up from this directory.
    Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/platform/graphs/testdata");
  }
  // The path outlives the fixture object, so it is cleared to keep it from leaking into the next
  // test.
  void TearDown() override { Application::SetDataPath(""); }
  Engine engine;
  LogCapture log;
};

// `name` becomes part of the generated test name, so it must be unique and use only letters and
// digits. `message` is the complete text of what(), with source, path and detail.
struct LoadErrorCase {
  const char* name;
  const char* graph;
  const char* message;
};

class FsmLoadErrorTest : public FsmJsonTest, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(FsmLoadErrorTest, NamesTheFileAndThePath) {
  try {
    // FAIL is reached only if loading succeeds. An exception of another type is not caught here,
    // and the test framework reports it as a failure.
    LoadFsmText(GetParam().graph, "graphs/bad.json");
    FAIL() << "loaded";
  } catch (const FsmDataError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Each graph holds a single mistake, so the expected path shows which check fired. To add a case,
// write the path from the graph root, with list positions counted from 0: the second of two states
// named "A" is reported at states[1].name.
INSTANTIATE_TEST_SUITE_P(
    Errors, FsmLoadErrorTest,
    ::testing::Values(
        LoadErrorCase{"UnknownAction", R"({"states": [{"name": "A", "actions": [{"type": "No.Such"}]}]})",
                      "graphs/bad.json: states[0].actions[0].type: unknown action type \"No.Such\""},
        LoadErrorCase{"UnknownField",
                      R"({"states": [{"name": "A", "actions": [{"type": "ostrel.graphs.FinishFsm",
                          "fields": {"nope": 1}}]}]})",
                      "graphs/bad.json: states[0].actions[0].fields.nope: unknown field of ostrel.graphs.FinishFsm"},
        LoadErrorCase{"WrongValue",
                      R"({"states": [{"name": "A", "actions": [{"type": "ostrel.graphs.BoolTest",
                          "fields": {"boolVariable": {"value": "yes"}}}]}]})",
                      "graphs/bad.json: states[0].actions[0].fields.boolVariable.value: expected boolean, got string"},
        LoadErrorCase{"WrongFieldShape",
                      R"({"states": [{"name": "A", "actions": [{"type": "ostrel.graphs.BoolTest",
                          "fields": {"boolVariable": true}}]}]})",
                      "graphs/bad.json: states[0].actions[0].fields.boolVariable: expected a variable field (null, "
                      "{\"none\": true}, {\"value\": ...}, {\"var\": \"Name\"} or {\"global\": \"Name\"}), got boolean"},
        LoadErrorCase{"MissingTarget", R"({"states": [{"name": "A", "transitions": [{"event": "GO", "to": "B"}]}]})",
                      "graphs/bad.json: states[0].transitions[0].to: no state \"B\""},
        LoadErrorCase{"DuplicateState", R"({"states": [{"name": "A"}, {"name": "A"}]})",
                      "graphs/bad.json: states[1].name: state \"A\" is declared twice"},
        LoadErrorCase{"UnknownKey", R"({"stats": []})", "graphs/bad.json: stats: unknown key"},
        LoadErrorCase{"MissingStartState", R"({"startState": "Z", "states": [{"name": "A"}]})",
                      "graphs/bad.json: startState: no state \"Z\""},
        LoadErrorCase{"BadVariableType", R"({"variables": [{"name": "X", "type": "long"}]})",
                      "graphs/bad.json: variables[0].type: unknown variable type \"long\""},
        LoadErrorCase{"ObjectOutsideTemplate",
                      R"({"variables": [{"name": "X", "type": "gameObject", "value": {"object": "door"}}]})",
                      "graphs/bad.json: variables[0].value: object reference outside an object template"}),
    [](const ::testing::TestParamInfo<LoadErrorCase>& info) { return std::string(info.param.name); });

// Only the prefix is checked: the parser's text is its own.
TEST_F(FsmJsonTest, ParseErrorsNameTheFile) {
  try {
    // A lone brace is an unfinished object, so the failure comes from the parser and tests the
    // wrapping in LoadFsmText, not the one in LoadFsm.
    LoadFsmText("{", "graphs/bad.json");
    FAIL();
  } catch (const FsmDataError& e) {
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(std::string(e.what()).rfind("graphs/bad.json: ", 0), 0u);
  }
}

// Only "max" is given in the data, so the other values show what an action holds before its fields
// are read. The graph has neither "name" nor "startState", which tests those fallbacks too.
TEST_F(FsmJsonTest, LoadingAppliesConstructorThenResetThenData) {
  auto fsm = LoadFsmText(R"({"states": [{"name": "A", "actions": [
      {"type": "ostrel.graphs.RandomInt", "fields": {"max": {"value": 7}}}]}]})");
  // The cast is unchecked and relies on the type named in the JSON above.
  auto* action = static_cast<RandomInt*>(fsm->states()[0]->actions()[0].get());
  EXPECT_EQ(action->min.Value(), 0);    // from Reset
  EXPECT_EQ(action->max.Value(), 7);    // from the data
  EXPECT_TRUE(action->storeResult.IsNone());
  // With no "startState" key the loader takes the first state.
  EXPECT_EQ(fsm->startState(), "A");
  EXPECT_EQ(fsm->name(), "FSM");
}

// Two graphs in one template: the one on Room sets IsOpen in the graph on its child. The reference
// uses the local id "door", which appears further down in the text than its use, so it cannot be
// resolved in plain reading order.
const char* kDoorTemplate = R"({
  "name": "Room",
  "components": [{"type": "ostrel.graphs.FsmComponent", "fields": {"fsm": {
      "name": "Opener",
      "states": [{"name": "Open", "actions": [{"type": "ostrel.graphs.SetFsmBool",
          "fields": {"gameObject": {"object": "door"}, "fsmName": {"value": "Door"},
                     "variableName": {"value": "IsOpen"}, "setValue": {"value": true}}}]}]}}}],
  "children": [{"id": "door", "name": "Door",
                "components": [{"type": "ostrel.graphs.FsmComponent", "fields": {"fsm": {
                    "name": "Door", "variables": [{"name": "IsOpen", "type": "bool", "value": false}],
                    "states": [{"name": "Shut"}]}}}]}]
})";

// Two copies are made from one template so that a shared graph or a shared reference would show
// up. If both openers pointed at the first door, the second door's IsOpen would stay false.
TEST_F(FsmJsonTest, GraphsInsideObjectTemplatesReferToTheirOwnCopy) {
  auto room = ObjectTemplate::FromJsonText("Room", kDoorTemplate, "templates/Room.json");
  GameObject* first = Instantiate(room);
  GameObject* second = Instantiate(room);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Lets the graphs run: the opener enters "Open", its only state, and the action there sets the
  // variable on the door.
  engine.Tick(0.02f);
  for (GameObject* copy : {first, second}) {
    GameObject* door = copy->transform()->GetChild(0)->gameObject();
    FsmComponent* graph = FsmComponent::FindFsmOnGameObject(door, "Door");
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->fsm()->variables().FindBool("IsOpen")->Value());
    auto* opener = static_cast<SetFsmBool*>(copy->GetComponent<FsmComponent>()->fsm()->states()[0]->actions()[0].get());
    // Compares object identity, as the right variable value alone would not prove which door the
    // reference holds.
    EXPECT_EQ(opener->gameObject.gameObject.Value().get(), door);
  }
  EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// The bad reference must be caught when the template is read, with no Instantiate call needed. The
// expected path joins the component's path to the path inside the graph, which is why ReadFsmJson
// takes a starting path.
TEST_F(FsmJsonTest, BrokenGraphInsideATemplateFailsTheTemplate) {
  const char* broken = R"({"components": [{"type": "ostrel.graphs.FsmComponent", "fields": {"fsm": {
      "states": [{"name": "A", "actions": [{"type": "ostrel.graphs.SetFsmBool",
                  "fields": {"gameObject": {"object": "nobody"}}}]}]}}}]})";
  try {
    ObjectTemplate::FromJsonText("Broken", broken, "templates/Broken.json");
    FAIL();
  } catch (const TemplateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "templates/Broken.json: components[0].fields.fsm.states[0].actions[0].fields.gameObject.object: "
              "unknown local id \"nobody\"");
  }
}

// The component names a graph file instead of holding the graph inline. The test then compares the
// running copy with the template it came from.
TEST_F(FsmJsonTest, ComponentCopiesItsGraphFromATemplateFile) {
  const char* text = R"({"components": [{"type": "ostrel.graphs.FsmComponent",
                         "fields": {"fsmTemplate": "graphs/Patrol"}}]})";
  auto guard = ObjectTemplate::FromJsonText("Guard", text, "templates/Guard.json");
  GameObject* go = Instantiate(guard);
  engine.Tick(0.02f);
  Fsm* fsm = go->GetComponent<FsmComponent>()->fsm();
  EXPECT_EQ(fsm->name(), "Patrol");
  EXPECT_EQ(fsm->ActiveStateName(), "Walk");
  // With an excluded upper bound of 2 the random result can only be 1, so the check is repeatable.
  EXPECT_EQ(fsm->variables().FindInt("Laps")->Value(), 1);  // RandomInt from 1 to 2, 2 excluded
  std::shared_ptr<FsmTemplate> patrol = FsmTemplate::Load("graphs/Patrol");
  ASSERT_TRUE(patrol);
  // The template still holds 2 while the copy holds 1, so running the component did not write into
  // the shared graph.
  EXPECT_EQ(patrol->fsm().variables().FindInt("Laps")->Value(), 2);
  EXPECT_FALSE(patrol->fsm().started());
}

}  // namespace
}  // namespace ostrel::graphs

namespace ostrel::graphs {
namespace {

// Uses no fixture, so it creates the engine and log and sets the data path by itself.
TEST(SampleGraphsTest, RoundEventsRunsThroughRoundsAndEnds) {
  Engine engine;
  LogCapture log;
  Application::SetIsPlaying(true);
  Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  std::shared_ptr<FsmTemplate> rounds = FsmTemplate::Load("graphs/RoundEvents");
  ASSERT_TRUE(rounds);
  GameObject* go = GameObject::Create("Adventure");
  auto* c = go->AddComponent<FsmComponent>();
  c->SetFsmTemplate(rounds);
  // Gives the component a first frame before its graph is fetched and sent events.
  engine.Tick(0.02f);
  Fsm* fsm = c->fsm();
  EXPECT_TRUE(fsm->UsesEvent("ROUND_START"));
  // Ten rounds check that the graph can be triggered again and again. Each round has three frames
  // of 0.02, or 0.06 in all, to get back to "Idle"; a graph that takes longer fails here, and the
  // printed round number tells when.
  for (int round = 0; round < 10; ++round) {
    fsm->Event("ROUND_START");
    engine.TickFrames(3, 0.02f);
    EXPECT_EQ(fsm->ActiveStateName(), "Idle") << round;
  }
  // The end event must finish the graph at once, as there is no tick between sending it and the
  // check.
  fsm->Event("ADVENTURE_END_VICTORY");
  EXPECT_TRUE(fsm->Finished());
  EXPECT_EQ(log.Count(LogType::Error), 0u);
  // Cleared by hand because there is no TearDown here.
  Application::SetDataPath("");
}

}  // namespace
}  // namespace ostrel::graphs
