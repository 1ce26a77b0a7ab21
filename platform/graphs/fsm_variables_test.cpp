/*
 * Tests how action fields bind to graph variables, and how the variable store handles name clashes
 * and copies. A probe action declares fields of several kinds, and the fixture wraps a test's
 * field JSON in a one-state graph with known variables. Where binding matters, a test calls Init
 * on the loaded graph and then reads and writes from both the field and the variable side. The
 * global store outlives a single test, so entries put there are removed again, and the captured
 * log shows whether binding complained.
 */
#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/core/log_capture.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"

namespace ostrel::graphs::fieldtest {

// Holds one field of each form, plus nested and listed fields.
struct Pair {
  FsmInt sum;
  FsmEvent event;
};
OSTREL_FIELDS(Pair, sum, event)

class FieldProbe : public FsmStateAction {
 public:
  // No test gives this field a key in its JSON, and that is what makes it absent rather than none.
  FsmInt absent;
  FsmInt none;
  FsmInt literal;
  FsmInt local;
  FsmInt global;
  FsmFloat ratio;
  FsmString text;
  FsmVector3 where;
  // The element type is fixed here because literal data such as {"value": [4, 5]} does not state
  // one.
  FsmArray numbers = FsmArray::Of(VariableType::Int);
  std::vector<FsmBool> flags;
  std::vector<Pair> pairs;
  // Set from code, not from JSON, to try a binding to a variable outside the graph.
  FsmBool bound;
};
OSTREL_FIELDS(FieldProbe, absent, none, literal, local, global, ratio, text, where, numbers, flags, pairs, bound)

}  // namespace ostrel::graphs::fieldtest

namespace ostrel::graphs {
namespace {

using fieldtest::FieldProbe;

class FsmVariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FsmActionRegistry::Register<FieldProbe>();
    // Add keeps the value of an existing variable, so a leftover "Threat" has to go first for the
    // value to be 7.
    FsmVariables::GlobalVariables().Remove("Threat");
    FsmVariables::GlobalVariables().Add<int>("Threat", 7);
  }
  void TearDown() override { FsmVariables::GlobalVariables().Remove("Threat"); }

  // The argument must be a complete JSON object, since it is spliced into the text as it stands.
  // Init is left to the caller, so a test can change fields between loading and binding.
  std::unique_ptr<Fsm> Load(const std::string& fields) {
    const std::string text = R"({
      "name": "Probe",
      "variables": [{"name": "Count", "type": "int", "value": 3},
                    {"name": "Ratio", "type": "float", "value": 0.5},
                    {"name": "Flag", "type": "bool", "value": true},
                    {"name": "Numbers", "type": "array", "elementType": "int", "value": [1, 2]},
                    {"name": "Spot", "type": "vector3", "value": {"x": 1, "y": 2, "z": 3}}],
      "states": [{"name": "A", "actions": [{"type": "ostrel.graphs.fieldtest.FieldProbe", "fields": )" +
                             fields + "}]}]}";
    return LoadFsmText(text, "probe.json");
  }
  // Relies on the layout Load writes: one state holding one action, which is the probe.
  static FieldProbe* Probe(Fsm& fsm) { return static_cast<FieldProbe*>(fsm.states()[0]->actions()[0].get()); }

  // Declared before the log, so it is constructed first and destroyed last.
  Engine engine;
  LogCapture log;
};

TEST_F(FsmVariablesTest, FieldsInAllFiveForms) {
  // The fifth form is the key left out altogether, here "absent".
  auto fsm = Load(R"({"none": {"none": true}, "literal": {"value": 5}, "local": {"var": "Count"},
                      "global": {"global": "Threat"}})");
  fsm->Init();
  FieldProbe* p = Probe(*fsm);
  EXPECT_TRUE(p->absent.IsAbsent());
  // Absent also counts as none, but an explicit none is not absent, as the next check shows.
  EXPECT_TRUE(p->absent.IsNone());
  EXPECT_FALSE(p->none.IsAbsent());
  EXPECT_TRUE(p->none.IsNone());
  EXPECT_EQ(p->none.Value(), 0);
  EXPECT_EQ(p->literal.mode(), FieldMode::Literal);
  EXPECT_EQ(p->literal.Value(), 5);
  EXPECT_TRUE(p->local.IsBound());
  EXPECT_EQ(p->local.Value(), 3);
  EXPECT_TRUE(p->global.IsGlobal());
  EXPECT_EQ(p->global.Value(), 7);

  // Writing through a reference writes the variable; unset fields ignore writes.
  p->local.SetValue(10);
  // This changes the shared store itself, from 7 to 9; TearDown removes the variable afterwards.
  p->global.SetValue(9);
  p->literal.SetValue(6);
  p->none.SetValue(4);
  p->absent.SetValue(4);
  EXPECT_EQ(fsm->variables().FindInt("Count")->Value(), 10);
  EXPECT_EQ(FsmVariables::GlobalVariables().FindInt("Threat")->Value(), 9);
  EXPECT_EQ(p->literal.Value(), 6);
  EXPECT_EQ(p->none.Value(), 0);
  EXPECT_EQ(p->absent.Value(), 0);
  // And writing the variable shows through the field.
  fsm->variables().FindInt("Count")->SetValue(11);
  EXPECT_EQ(p->local.Value(), 11);
  // The ignored writes to the none and absent fields are silent too.
  EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(FsmVariablesTest, OtherKindsListsAndNestedFieldsBind) {
  auto fsm = Load(R"({"ratio": {"var": "Ratio"}, "text": {"value": "hi"}, "where": {"var": "Spot"},
                      "numbers": {"var": "Numbers"}, "flags": [{"var": "Flag"}, {"value": false}, null],
                      "pairs": [{"sum": {"var": "Count"}, "event": "TRUE"}]})");
  fsm->Init();
  FieldProbe* p = Probe(*fsm);
  EXPECT_FLOAT_EQ(p->ratio.Value(), 0.5f);
  EXPECT_EQ(p->text.Value(), "hi");
  EXPECT_EQ(p->where.Value(), Vector3(1, 2, 3));
  EXPECT_EQ(p->numbers.Value().size(), 2u);
  // Indexes start at zero, so index 1 of [1, 2] is 2.
  EXPECT_EQ(p->numbers.Value().Get<int>(1), 2);
  ASSERT_EQ(p->flags.size(), 3u);
  EXPECT_TRUE(p->flags[0].Value());
  EXPECT_FALSE(p->flags[1].Value());
  // A null list entry keeps its place and reads as absent, so field indexes match the JSON.
  EXPECT_TRUE(p->flags[2].IsAbsent());
  ASSERT_EQ(p->pairs.size(), 1u);
  EXPECT_EQ(p->pairs[0].sum.Value(), 3);
  EXPECT_EQ(p->pairs[0].event.name(), "TRUE");
  // A list element is bound like a plain field: this write turns the graph's "Flag" from true to
  // false.
  p->flags[0].SetValue(false);
  EXPECT_FALSE(fsm->variables().FindBool("Flag")->Value());
}

TEST_F(FsmVariablesTest, BadReferencesAreLoggedAtInit) {
  // Both faults pass loading. "Missing" is not declared at all, while "Ratio" exists as a float
  // and the field takes an int.
  auto fsm = Load(R"({"local": {"var": "Missing"}, "literal": {"var": "Ratio"}})");
  fsm->Init();
  EXPECT_TRUE(log.Contains(LogType::Error, "local: no variable \"Missing\""));
  EXPECT_TRUE(log.Contains(LogType::Error, "variable \"Ratio\" has type float, the field needs int"));
  // A field whose binding failed reads as the type's default.
  EXPECT_EQ(Probe(*fsm)->local.Value(), 0);
}

TEST_F(FsmVariablesTest, GlobalsCreatedLaterBindOnFirstUse) {
  auto fsm = Load(R"({"global": {"global": "Late"}})");
  fsm->Init();
  // A missing global is no error at Init, unlike a missing local variable, because it may still be
  // created.
  EXPECT_EQ(log.Count(LogType::Error), 0u);
  FsmVariables::GlobalVariables().Add<int>("Late", 42);
  EXPECT_EQ(Probe(*fsm)->global.Value(), 42);
  // TearDown removes only "Threat", so this test has to take its own global out of the store.
  FsmVariables::GlobalVariables().Remove("Late");
}

TEST_F(FsmVariablesTest, FreeStandingVariablesStayBound) {
  auto plural = std::make_shared<FsmBoolVariable>("IsEnemyPlural", true);
  // The variable is in no store, so the field can reach it only through the pointer given here.
  FsmBool field = FsmBool::Bound(plural);
  EXPECT_TRUE(field.Value());
  field.SetValue(false);
  EXPECT_FALSE(plural->Value());

  // On an action, the binding survives the graph's own binding pass.
  auto fsm = Load("{}");
  // Has to happen before Init, so that the binding pass meets a field that is already bound.
  Probe(*fsm)->bound = FsmBool::Bound(plural);
  fsm->Init();
  Probe(*fsm)->bound.SetValue(true);
  EXPECT_TRUE(plural->Value());
  // The graph declares no "IsEnemyPlural", yet Init does not report it as missing.
  EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(FsmVariablesTest, FieldDataRoundTrips) {
  auto fsm = Load(R"({"none": {"none": true}, "literal": {"value": 5}, "local": {"var": "Count"},
                      "global": {"global": "Threat"}, "numbers": {"value": [4, 5]}, "flags": [{"value": true}]})");
  const Json fields = FsmActionRegistry::FieldsToJson(*Probe(*fsm));
  // Absent is written as null and none as an object, which keeps the two apart in the data.
  EXPECT_EQ(fields["absent"], Json(nullptr));
  EXPECT_EQ(fields["none"], Json::parse(R"({"none": true})"));
  EXPECT_EQ(fields["literal"], Json::parse(R"({"value": 5})"));
  EXPECT_EQ(fields["local"], Json::parse(R"({"var": "Count"})"));
  EXPECT_EQ(fields["global"], Json::parse(R"({"global": "Threat"})"));
  EXPECT_EQ(fields["numbers"], Json::parse(R"({"value": [4, 5]})"));
  const Json whole = FsmToJsonValue(*fsm);
  // Compares JSON with JSON: loading the saved graph and saving it again must give the same data.
  EXPECT_EQ(FsmToJsonValue(*LoadFsm(whole)), whole);
}

TEST_F(FsmVariablesTest, VariablesOfAnotherObjectsNamedGraph) {
  GameObject* quest = GameObject::Create("Quest");
  auto* component = quest->AddComponent<FsmComponent>();
  auto mission = std::make_unique<Fsm>("Mission");
  mission->variables().Add<bool>("DoorOpen", false);
  component->SetFsm(std::move(mission));
  FsmComponent* found = FsmComponent::FindFsmOnGameObject(quest, "Mission");
  ASSERT_NE(found, nullptr);
  FsmBoolVariable* door = found->fsm()->variables().FindBool("DoorOpen");
  ASSERT_NE(door, nullptr);
  door->SetValue(true);
  // Read back through the component, which shows that the lookup gave the live graph and not a
  // copy.
  EXPECT_TRUE(component->fsm()->variables().FindBool("DoorOpen")->Value());
  EXPECT_EQ(found->fsm()->variables().FindInt("DoorOpen"), nullptr);  // the type must match
}

TEST_F(FsmVariablesTest, StoreRefusesClashingNames) {
  FsmVariables store;
  auto first = store.Add<int>("Round", 1);
  // The same type gives back the same object, and the 5 is dropped, so the value stays 1.
  EXPECT_EQ(store.Add<int>("Round", 5), first);
  EXPECT_EQ(first->Value(), 1);
  EXPECT_EQ(store.Add<float>("Round"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "\"Round\" has type int, not float"));
  FsmVariables copy;
  copy.CopyFrom(store);
  // Setting the copy to 2 leaves the original at 1, because CopyFrom clones the variables.
  copy.FindInt("Round")->SetValue(2);
  EXPECT_EQ(first->Value(), 1);
}

}  // namespace
}  // namespace ostrel::graphs
