/*
 * Tests the general graph actions by running them inside small graphs built from JSON. Each test
 * writes an action's fields as text, sends GO to enter "Run", and reads the result from the state
 * the graph ends in, from its variables, or from the trace of calls that the fake services record.
 * "Done" means the action finished without sending an event the graph follows, and "Run" means it
 * is still waiting. Time passes only through f.Frames, so waits are checked by counting frames.
 * The last tests cover sub-graphs and the renamed runtime actions.
 */
#include "actions/common_actions.h"

#include <gtest/gtest.h>

#include <set>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "foundation/prefab_pool.h"
#include "map/nodes.h"
#include "map/services.h"
#include "map/services_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/random.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_template.h"
#include "platform/widgets/ui_tweener.h"
#include "scenario/game_scene_testing.h"
#include "startup/persistent_game_object.h"

namespace MOSK::Common::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmActionRegistry;
using ostrel::graphs::FsmComponent;
using VARN::testing::GameSceneFixture;

// A graph whose state "Run" runs `action`; FINISHED leads to "Done", the
// events A, B, C and D to states of those names, LEAVE to "Left"; GO (from
// any of them) enters "Run" again.
std::string Graph(const std::string& action, const std::string& variables = "[]") {
  // "Wait" has no actions, so a test can still fill in variables before GO. Because GO is global,
  // the same action can be entered again and again without building a new graph, which the grabbag
  // and visit tests rely on.
  return R"({"name": "FSM", "variables": )" + variables + R"(,
    "events": [{"name": "GO", "global": true}],
    "globalTransitions": [{"event": "GO", "to": "Run"}],
    "startState": "Wait",
    "states": [
      {"name": "Wait"},
      {"name": "Run", "actions": [)" + action + R"(],
       "transitions": [{"event": "FINISHED", "to": "Done"}, {"event": "A", "to": "A"}, {"event": "B", "to": "B"},
                       {"event": "C", "to": "C"}, {"event": "D", "to": "D"}, {"event": "LEAVE", "to": "Left"}]},
      {"name": "Done"}, {"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}, {"name": "Left"}]})";
}

std::string Action(const std::string& type, const std::string& fields) {
  return R"({"type": "MOSK.Common.Actions.)" + type + R"(", "fields": )" + fields + "}";
}

class CommonActionsTest : public ::testing::Test {
 protected:
  // Graphs name their actions by type string, so the actions are registered before any JSON is
  // turned into a graph.
  CommonActionsTest() : f(2) {
    VARN::Actions::RegisterActions();
    ostrel::Application::SetIsPlaying(true);
  }
  // The body runs before the members are destroyed, so the scene and the action services still
  // exist while the objects go. The test on each reference skips objects that are already gone.
  ~CommonActionsTest() override {
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // Runs one frame but does not send GO, for tests that must set variables before the action runs.
  // Start is the shortcut for those that need nothing set.
  FsmComponent* Make(const std::string& json) {
    FsmComponent* c = VARN::Actions::testing::RunGraph("Graph", VARN::Actions::testing::GraphFromJson(json));
    objects.push_back(c->gameObject());
    f.Frames(1);
    return c;
  }
  // Starts the graph and enters "Run".
  Fsm* Start(const std::string& json) {
    Fsm* fsm = Make(json)->fsm();
    fsm->Event("GO");
    return fsm;
  }
  // Takes the first action of "Run" and casts it without a check, so T must be the type the graph
  // was built with. In a state with several actions the others are out of reach.
  template <class T>
  static T* ActionOf(Fsm* fsm) {
    return static_cast<T*>(fsm->FindState("Run")->actions()[0].get());
  }
  ostrel::GameObject* At(float x, float y) {
    ostrel::GameObject* go = ostrel::GameObject::Create("Spot");
    go->transform()->SetPosition(ostrel::Vector3(x, y, 0));
    objects.push_back(go);
    return go;
  }
  // Reading the calls also empties the trace, so lines with another prefix are lost and a second
  // call sees only what happened since. Tests use a bare f.Calls() to drop earlier lines in the
  // same way.
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : f.Calls())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  GameSceneFixture f;
  VARN::Actions::testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

// ---------------------------------------------------------------- grabbag

std::string Grabbag(int events, const std::string& memory) {
  // Names repeat after the fourth, so 40 events are ten each of A to D and every one still has a
  // transition. The memory argument is raw JSON, which lets a test bind the mask to a graph
  // variable and read it back.
  std::string list;
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < events; ++i) list += std::string(i ? ", " : "") + "\"" + names[i % 4] + "\"";
  return R"({"type": "MOSK.Common.SendRandomEventGrabbag", "fields": {"Events": [)" + list + R"(], "Memory": )" +
         memory + "}}";
}

// The seed makes the draws repeatable, but the checks hold for any order, since the set compares
// which events came and not when.
TEST_F(CommonActionsTest, GrabbagSendsEachEventOnceThenNothing) {
  ostrel::Random::InitState(3);
  Fsm* fsm = Start(Graph(Grabbag(3, R"({"var": "Bag"})"), R"([{"name": "Bag", "type": "int", "value": -1}])"));
  std::multiset<std::string> seen;
  // Start has already made the first draw, so each pass records a state and then triggers the next
  // entry. The third GO is therefore the fourth entry, which finds the bag empty.
  for (int i = 0; i < 3; ++i) {
    seen.insert(fsm->ActiveStateName());
    fsm->Event("GO");
  }
  EXPECT_EQ(seen, (std::multiset<std::string>{"A", "B", "C"}));
  EXPECT_EQ(fsm->ActiveStateName(), "Done") << "an empty bag sends nothing";
  // Bits 0 to 2 were cleared from -1, which leaves ~7, or -8. The bits above the three events are
  // never drawn and stay set.
  EXPECT_EQ(fsm->variables().FindInt("Bag")->Value(), ~7);

  // Memory 4: only Events[2] is in the bag.
  fsm->variables().FindInt("Bag")->SetValue(4);
  // The first entry draws C and clears bit 2, giving 0; the other four find no candidate and leave
  // the mask alone.
  for (int i = 0; i < 5; ++i) {
    fsm->Event("GO");
    EXPECT_EQ(fsm->ActiveStateName(), i == 0 ? "C" : "Done");
  }
  EXPECT_EQ(fsm->variables().FindInt("Bag")->Value(), 0);
}

// The list is too long on purpose: ErrorCheck reports it, but the graph still runs, so the cap
// inside OnEnter has to hold by itself.
TEST_F(CommonActionsTest, GrabbagNeverDrawsPastThirtyTwoEvents) {
  ostrel::Random::InitState(5);
  Fsm* fsm = Start(Graph(Grabbag(40, R"({"var": "Bag"})"), R"([{"name": "Bag", "type": "int", "value": -1}])"));
  auto* bag = ActionOf<MOSK::Common::SendRandomEventGrabbag>(fsm);
  EXPECT_EQ(bag->ErrorCheck(), "Events Length cannot be more than 32");
  // The entry made by Start counts as well. With 45 more there are 46 entries, of which 32 send an
  // event and 14 end in "Done".
  int sent = fsm->ActiveStateName() != "Done" ? 1 : 0;
  for (int i = 0; i < 45; ++i) {
    fsm->Event("GO");
    if (fsm->ActiveStateName() != "Done") ++sent;
  }
  EXPECT_EQ(sent, 32);
  EXPECT_EQ(fsm->variables().FindInt("Bag")->Value(), 0);
  // Exactly 32 is allowed, which pins the limit as inclusive.
  bag->Events.resize(32);
  EXPECT_EQ(bag->ErrorCheck(), "");
}

// ---------------------------------------------------------------- Delay

TEST_F(CommonActionsTest, DelayHoldsInputAndLeavesAfterItsSeconds) {
  // One second is already held, so the action's 1.5 would make 2.5 and the clamp to 2 shows.
  f.delay.persistent->SetInputDelay(1.0f);
  Fsm* fsm = Start(Graph(Action("Delay", R"({"Seconds": {"value": 1.5}})")));
  EXPECT_FLOAT_EQ(VARN::ScenarioServices::InputDelay(), 2.0f) << "1 + 1.5, clamped";
  // Five frames reach 1.25 s, still short of 1.5, and the sixth reaches it exactly. The wait
  // follows the action's own seconds and not the 2 seconds of held input.
  f.Frames(5, 0.25f);  // 1.25 s
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  f.Frames(1, 0.25f);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  // Ten frames have now passed, 2.5 s in all, which is more than the 2 seconds that were held.
  f.Frames(4, 0.25f);
  EXPECT_FLOAT_EQ(VARN::ScenarioServices::InputDelay(), 0.0f) << "counted down by the start-up object";

  // Left early: its FINISHED never arrives later.
  fsm->Event("GO");
  fsm->Event("LEAVE");
  // "Left" has no transition for FINISHED, so a late one would pass unnoticed. With this one added
  // it would lead to "Done", and 2.5 s of frames give the 1.5 s delay ample time to fire.
  fsm->FindState("Left")->AddTransition("FINISHED", "Done");
  f.Frames(10, 0.25f);
  EXPECT_EQ(fsm->ActiveStateName(), "Left");
}

// The mended input delay: a tweened node move raises the one global delay,
// which counts down, so the node hears taps again once the move is over.
TEST_F(CommonActionsTest, TapAfterATweenedNodeMoveReachesTheNodeGraph) {
  ostrel::GameObject* go = ostrel::GameObject::Create("Node");
  objects.push_back(go);
  VARN::GameNode* node = nullptr;
  {
    // The node's type fields and its child graph are all put in place inside this scope, before
    // the first frame runs.
    ostrel::DeferredAwakeScope defer;
    node = go->AddComponent<VARN::GameNode>();
    node->NodeType = VARN::GameNodeTypes::Encounter;
    node->Token3DType = VARN::TokenTypes::Circle_Search;
    ostrel::GameObject* graph = ostrel::GameObject::Create("FSM");
    graph->transform()->SetParent(go->transform(), false);
    auto* fsm = graph->AddComponent<FsmComponent>()->fsm();
    fsm->AddState("Idle");
    fsm->AddState("Clicked")->AddTransition("BACK", "Idle");
    fsm->AddGlobalTransition(VARN::GameNode::kEventNodeClicked, "Clicked");
    fsm->DeclareEvent(std::string(VARN::GameNode::kEventNodeClicked), true);
    fsm->SetStartState("Idle");
  }
  f.Frames(1);
  ASSERT_NE(node->Tweener(), nullptr);
  Fsm* graph = node->Fsm()->fsm();
  ASSERT_EQ(graph->ActiveStateName(), "Idle");

  // The delay is raised as soon as the coroutine starts, before any frame, so the click that
  // follows meets it at once.
  node->StartCoroutine(node->MoveTo(ostrel::Vector3(4, 0, 0), true, nullptr));
  EXPECT_FLOAT_EQ(VARN::ScenarioServices::InputDelay(), node->TweenDuration());
  node->OnNodeClicked();
  EXPECT_EQ(graph->ActiveStateName(), "Idle") << "refused while the move runs";
  // Two frames of 0.25 s use up the 0.5 s delay, after which an identical click gets through. The
  // only difference between the two clicks is the time passed.
  f.Frames(2, 0.25f);
  node->OnNodeClicked();
  EXPECT_EQ(graph->ActiveStateName(), "Clicked") << "the delay ran out after 0.5 s";
}

// ---------------------------------------------------------------- events and flags

TEST_F(CommonActionsTest, FlagsAndEvents) {
  // The flag starts false in each graph, so a row that ends with true proves that the action wrote
  // it.
  const std::string vars = R"([{"name": "Flag", "type": "bool", "value": false}])";
  struct Row {
    std::string action;
    std::string state;  // after entry
    bool flag;          // Flag after entry
  };
  // Fields left out of a row take their Reset values: SetFlag without boolValue writes true, and
  // ExecuteEvent without a Target reaches its own graph. An unset variable or an empty event name
  // ends in "Done" rather than in an error or an endless wait.
  const std::vector<Row> rows = {
      {Action("GetFlag", R"({"boolVariable": {"var": "Flag"}, "isTrue": "A", "isFalse": "B"})"), "B", false},
      {Action("GetFlag", R"({"boolVariable": {"none": true}, "isTrue": "A", "isFalse": "B"})"), "Done", false},
      {Action("SetFlag", R"({"boolVariable": {"var": "Flag"}})"), "Done", true},
      {Action("SetFlag", R"({"boolVariable": {"var": "Flag"}, "boolValue": {"value": false}})"), "Done", false},
      // Value false on a variable already false: the event at once.
      {Action("WaitForFlag", R"({"boolVariable": {"var": "Flag"}, "Value": false, "EventToFire": "C"})"), "C", false},
      {Action("WaitForFlag", R"({"boolVariable": {"var": "Flag"}, "Value": true, "EventToFire": "C"})"), "Run", false},
      {Action("WaitForFlag", R"({"boolVariable": {"none": true}, "EventToFire": "C"})"), "Done", false},
      {Action("ExecuteEvent", R"({"EventName": {"value": "D"}})"), "D", false},
      {Action("ExecuteEvent", R"({"EventName": {"value": ""}})"), "Done", false},
  };
  for (const Row& r : rows) {
    Fsm* fsm = Start(Graph(r.action, vars));
    EXPECT_EQ(fsm->ActiveStateName(), r.state) << r.action;
    EXPECT_EQ(fsm->variables().FindBool("Flag")->Value(), r.flag) << r.action;
  }
  // The wait for true goes on until the flag turns.
  Fsm* fsm = Start(Graph(rows[5].action, vars));
  // Three frames with the flag still false show that polling alone does not finish the action.
  // After the change a single frame is enough, as the test is repeated in each update.
  f.Frames(3);
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  fsm->variables().FindBool("Flag")->SetValue(true);
  f.Frames(1);
  EXPECT_EQ(fsm->ActiveStateName(), "C");
}

TEST_F(CommonActionsTest, StoreKeyAndCameraInput) {
  const std::string vars = R"([{"name": "Out", "type": "string", "value": ""}, {"name": "On", "type": "bool", "value": false}])";
  Fsm* fsm = Start(Graph(Action("StoreKey", R"({"Key": {"Key": "UI_HELLO"}, "StoreResult": {"var": "Out"}})"), vars));
  EXPECT_EQ(fsm->variables().FindString("Out")->Value(), "UI_HELLO");
  Start(Graph(Action("StoreKey", R"({"Key": {"Key": ""}, "StoreResult": {"var": "Out"}})"), vars));
  EXPECT_EQ(f.Logged("Key is required"), 1);
  // StoreResult is left out, so Reset leaves it unset and the key, though valid, has nowhere to
  // go.
  Start(Graph(Action("StoreKey", R"({"Key": {"Key": "UI_HELLO"}})"), vars));
  EXPECT_EQ(f.Logged("Result variable is required"), 1);

  f.Calls();
  // The first graph passes the variable's false on to the camera; the second leaves the field
  // unset and must not call it. One trace line for two runs proves both.
  Start(Graph(Action("SetCameraInputEnabled", R"({"IsEnabled": {"var": "On"}})"), vars));
  Start(Graph(Action("SetCameraInputEnabled", R"({})"), vars));
  EXPECT_EQ(Lines("world.input"), (std::vector<std::string>{"world.input false"}));
  EXPECT_FALSE(f.world->InputEnabled());

  // The volume is not given and arrives as its default of 1. The empty group makes no call at all,
  // so again two runs leave one line.
  Start(Graph(Action("PlaySoundFX", R"({"SoundGroup": "Thunder", "Delay": {"value": 0.5}})"), vars));
  Start(Graph(Action("PlaySoundFX", R"({"SoundGroup": ""})"), vars));
  EXPECT_EQ(Lines("audio.fx"), (std::vector<std::string>{"audio.fx Thunder 0.500000 1.000000"}));
}

// ---------------------------------------------------------------- camera focus

TEST_F(CommonActionsTest, FocusUsesTheDefaultsUnlessOverriddenAndSnapsAtZero) {
  ostrel::GameObject* left = At(0, 0);
  ostrel::GameObject* right = At(4, 2);
  // The unset entry in the middle would pull the mean off if it were counted: (4, 2) divided by 3
  // instead of 2. The extra text must begin with a comma, since it is appended after the list.
  auto objectsField = [&](const std::string& extra) {
    return R"({"GameObjects": [{"var": "L"}, {"none": true}, {"var": "R"}])" + extra + "}";
  };
  const std::string vars = R"([{"name": "L", "type": "gameObject"}, {"name": "R", "type": "gameObject"}])";
  struct Row {
    std::string extra;
    std::string call;  // the camera's trace
    float duration;
    float zoom;
    bool waits;  // unfinished until the camera arrives
  };
  // The first two rows share a Duration of 0 and differ in the override: without it the default of
  // 1 second applies and the camera moves, with it the camera snaps. The last row shows an unset
  // zoom falling back to 0.75 while the overridden duration stays.
  const std::vector<Row> rows = {
      {R"(, "Duration": 0)", "world.move", 1.0f, 0.75f, true},
      {R"(, "Duration": 0, "OverrideDefaults": {"value": true}, "ZoomPercentage": {"value": 0.3})", "world.snap", 0, 0.3f,
       false},
      {R"(, "Duration": 2, "OverrideDefaults": {"value": true}, "ZoomPercentage": {"value": 0.4})", "world.move", 2.0f,
       0.4f, true},
      {R"(, "Duration": 2, "OverrideDefaults": {"value": true}, "ZoomPercentage": {"none": true})", "world.move", 2.0f,
       0.75f, true},
  };
  for (const Row& r : rows) {
    f.Calls();
    Fsm* fsm = Make(Graph(Action("FocusCameraOnObjects", objectsField(r.extra)), vars))->fsm();
    // GO runs the action at once, so both objects have to be set before it is sent.
    fsm->variables().FindGameObject("L")->SetValue(left);
    fsm->variables().FindGameObject("R")->SetValue(right);
    fsm->Event("GO");
    EXPECT_EQ(Lines("world."), (std::vector<std::string>{r.call})) << r.extra;
    EXPECT_EQ(f.world->FocalPoint(), ostrel::Vector3(2, 1, 0)) << "the mean of the set entries";
    EXPECT_FLOAT_EQ(f.world->ZoomPercentage(), r.zoom) << r.extra;
    // A snap passes no duration, so lastDuration is compared only for rows that move.
    if (r.waits) {
      EXPECT_FLOAT_EQ(f.world->lastDuration, r.duration) << r.extra;
    }
    EXPECT_EQ(fsm->ActiveStateName(), r.waits ? "Run" : "Done") << r.extra;
    f.Frames(f.world->moveFrames);
    EXPECT_EQ(fsm->ActiveStateName(), "Done") << r.extra;
  }
  // Nothing set, or no zoom field: no move.
  f.Calls();
  Start(Graph(Action("FocusCameraOnObjects", R"({"GameObjects": [{"none": true}]})")));
  // A null zoom field counts as absent and cancels the move, unlike {"none": true} in the last row
  // above, which is merely unset and takes the default. The position is valid here, so the zoom
  // alone is what stops the camera.
  Fsm* fsm = Start(Graph(Action("FocusCameraOnWorldPositions",
                                R"({"Positions": [{"value": {"x": 1, "y": 2, "z": 0}}], "ZoomPercentage": null})")));
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_TRUE(Lines("world.").empty());
  fsm = Start(Graph(Action("FocusCameraOnWorldPositions", R"({"Positions": [{"value": {"x": 1, "y": 2, "z": 0}}, {"value": {"x": 3, "y": 0, "z": 0}}]})")));
  EXPECT_EQ(f.world->FocalPoint(), ostrel::Vector3(2, 1, 0));

  // A move of a visit that is over does not finish the next visit: the second
  // move hands the first one's callback back at once.
  Fsm* again = Make(Graph(Action("FocusCameraOnObjects", objectsField("")), vars))->fsm();
  // R stays unset and is skipped, so the focus is L alone.
  again->variables().FindGameObject("L")->SetValue(left);
  again->Event("GO");
  again->Event("LEAVE");
  again->Event("GO");
  // If the first visit's callback were accepted, the graph would already be in "Done". It gets
  // there only once the second move has run its frames.
  EXPECT_EQ(again->ActiveStateName(), "Run");
  f.Frames(f.world->moveFrames);
  EXPECT_EQ(again->ActiveStateName(), "Done");

  // Authoring checks.
  auto* onObjects = ActionOf<FocusCameraOnObjects>(Start(Graph(Action("FocusCameraOnObjects", R"({"Duration": -1})"))));
  EXPECT_EQ(onObjects->ErrorCheck(), "Negative durations are not allowed.");
  // The duration is still negative, so two errors now apply and the missing objects are reported
  // first.
  onObjects->GameObjects.clear();
  EXPECT_EQ(onObjects->ErrorCheck(), "At least 1 GameObject is required.");
  auto* onPositions = ActionOf<FocusCameraOnWorldPositions>(fsm);
  EXPECT_EQ(onPositions->ErrorCheck(), "");
  onPositions->Positions.clear();
  EXPECT_EQ(onPositions->ErrorCheck(), "At least 1 World Position is required.");
}

// ---------------------------------------------------------------- highlights

TEST_F(CommonActionsTest, HighlightsComeBackOnExitOnlyWhenAsked) {
  VARN::testing::FakeHighlights highlights;
  VARN::MapServices::SetHighlights(&highlights);
  ostrel::GameObject* spot = At(3, -2);
  // A second action holds the state until LEAVE.
  const std::string vars = R"([{"name": "P", "type": "gameObject"}, {"name": "Hold", "type": "bool", "value": false}])";
  // Without a waiting action the highlight action's own finish would end the state at once, and
  // OnExit would return the highlight before it could be inspected. Hold is never set, so only
  // LEAVE ends the wait.
  const std::string hold = Action("WaitForFlag", R"({"boolVariable": {"var": "Hold"}, "EventToFire": "A"})");
  auto run = [&](const std::string& clear) {
    Fsm* fsm = Make(Graph(Action("HighlightLocations", R"({"Positions": [{"var": "P"}, {"none": true}])" + clear + "}") +
                              ", " + hold,
                          vars))->fsm();
    fsm->variables().FindGameObject("P")->SetValue(spot);
    fsm->Event("GO");
    return fsm;
  };
  Common::PrefabPool* pool = highlights.PoolLocationHighlights();
  f.Calls();
  // No ClearOnExit is given, so its default of true applies. One spawned item for two entries
  // shows that the unset one was skipped.
  Fsm* kept = run("");
  ASSERT_EQ(pool->SpawnedItems().size(), 1u);
  ostrel::GameObject* ring = pool->SpawnedItems()[0];
  // The x and y come from the spot, but its z of 0 is replaced by -0.01.
  EXPECT_EQ(ring->transform()->position(), ostrel::Vector3(3, -2, -0.01f));
  EXPECT_TRUE(ring->transform()->Find("Circle")->gameObject()->activeSelf());
  EXPECT_TRUE(ring->transform()->Find("VFX")->gameObject()->activeSelf());
  EXPECT_EQ(Lines("audio.reticle"), (std::vector<std::string>{"audio.reticle on"}));
  kept->Event("LEAVE");
  EXPECT_TRUE(pool->SpawnedItems().empty());
  EXPECT_EQ(Lines("audio.reticle"), (std::vector<std::string>{"audio.reticle off"}));

  // With clearing off the highlight outlives its state and makes no reticle sound, neither at
  // entry nor at exit. A separate graph then returns it, which shows that clearing does not depend
  // on who placed it.
  Fsm* stays = run(R"(, "ClearOnExit": {"value": false})");
  stays->Event("LEAVE");
  EXPECT_EQ(pool->SpawnedItems().size(), 1u) << "placed without clearing: it stays";
  EXPECT_TRUE(Lines("audio.reticle").empty());
  Start(Graph(Action("ClearLocationHighlights", "{}")));
  EXPECT_TRUE(pool->SpawnedItems().empty());
  // The services were given the address of a local object, so it is withdrawn before that object
  // goes out of scope.
  VARN::MapServices::SetHighlights(nullptr);
}

// ---------------------------------------------------------------- sub-graphs and stock names

TEST_F(CommonActionsTest, RunFsmFinishesWithoutATemplateAndWhenItsSubGraphEnds) {
  // Without a template there is nothing to run, so the action sends its finish event at once
  // instead of waiting.
  Fsm* none = Start(Graph(Action("RunFSM", R"({"finishEvent": "A"})")));
  EXPECT_EQ(none->ActiveStateName(), "A");

  auto sub = std::make_unique<Fsm>("Sub");
  sub->variables().Add<bool>("Stop", false);
  sub->AddState("Spin");
  sub->SetStartState("Spin");
  auto* stop = sub->FindState("Spin")->AddAction<CheckBool>();
  // Reset comes before the fields are set, since afterwards it would put the defaults back over
  // them.
  stop->Reset();
  stop->boolVariable = ostrel::graphs::FsmBool::Var("Stop");
  stop->isTrue = "END";
  // Without this the flag would be tested only on entry, and the sub-graph would stay in "Spin"
  // after Stop turned true.
  stop->everyFrame = true;
  sub->FindState("Spin")->AddTransition("END", "End");
  sub->AddState("End")->AddAction<FinishFSM>();
  // Ownership of the graph moves into the template here, so sub must be complete by now and cannot
  // be used afterwards.
  auto subTemplate = ostrel::graphs::FsmTemplate::FromFsm("Sub", std::move(sub));

  auto parent = VARN::Actions::testing::GraphFromJson(Graph(Action("RunFSM", R"({"finishEvent": "B"})")));
  // The template is assigned in code while the test still owns the parent; RunGraph takes the
  // graph over on the next line.
  ActionOf<RunFSM>(parent.get())->fsmTemplateControl.SetTemplate(subTemplate);
  FsmComponent* c = VARN::Actions::testing::RunGraph("Parent", std::move(parent));
  objects.push_back(c->gameObject());
  f.Frames(1);
  c->fsm()->Event("GO");
  f.Frames(2);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "Run");
  // Stop has to be changed on the sub-graph that is running, so it is reached through the action
  // and not through the template. One frame then covers the check, the step to "End" and the
  // finish event in the parent.
  Fsm* child = ActionOf<RunFSM>(c->fsm())->subFsm();
  ASSERT_NE(child, nullptr);
  child->variables().FindBool("Stop")->SetValue(true);
  f.Frames(1);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "B") << "the sub-graph ended in that frame";
}

TEST_F(CommonActionsTest, StockNamesReadTheDataOfTheirRuntimeActions) {
  struct Row {
    const char* name;
    const char* stock;
    const char* category;
  };
  // BoolAllTrue and CheckAllTrue rest on the same runtime action but belong to different
  // categories, so the category is listed per name and not per runtime action.
  const std::vector<Row> rows = {
      {"BoolAllTrue", "BoolAllTrue", "MOSK Common"}, {"CheckAllTrue", "BoolAllTrue", "VARN"},
      {"CheckAnyTrue", "BoolAnyTrue", "VARN"},       {"CheckBool", "BoolTest", "VARN"},
      {"SetBool", "SetFsmBool", "VARN"},             {"FinishFSM", "FinishFsm", "MOSK Common"},
      {"RandomEvent", "RandomEvent", "MOSK Common"}, {"RandomInt", "RandomInt", "MOSK Common"},
      {"SendRandomEvent", "SendRandomEvent", "MOSK Common"}, {"RunFSM", "RunFsm", "MOSK Common"},
  };
  for (const Row& r : rows) {
    const std::string name = std::string("MOSK.Common.Actions.") + r.name;
    const auto* ours = FsmActionRegistry::Find(name);
    const auto* theirs = FsmActionRegistry::Find(std::string("ostrel.graphs.") + r.stock);
    ASSERT_NE(ours, nullptr) << name;
    ASSERT_NE(theirs, nullptr) << r.stock;
    EXPECT_EQ(ours->category, r.category) << name;
    // Writes the runtime action's defaults to JSON, reads them into the renamed class and writes
    // them out again. A field that the renamed class did not register would be missing from the
    // second copy, and the comparison would fail.
    auto stock = FsmActionRegistry::Create(std::string("ostrel.graphs.") + r.stock);
    auto renamed = FsmActionRegistry::Create(name);
    // The stock action's defaults are read back unchanged by the renamed class.
    const ostrel::Json data = FsmActionRegistry::FieldsToJson(*stock);
    FsmActionRegistry::FieldsFromJson(*renamed, data, name);
    EXPECT_EQ(FsmActionRegistry::FieldsToJson(*renamed), data) << name;
  }
  // And they run as the runtime's do.
  const std::string vars = R"([{"name": "X", "type": "bool", "value": true}, {"name": "Y", "type": "bool", "value": false}])";
  Fsm* fsm = Start(Graph(Action("CheckBool", R"({"boolVariable": {"var": "X"}, "isTrue": "A", "isFalse": "B"})"), vars));
  EXPECT_EQ(fsm->ActiveStateName(), "A");
  fsm = Start(Graph(Action("CheckAnyTrue", R"({"boolVariables": [{"var": "X"}, {"var": "Y"}], "sendEvent": "C"})"), vars));
  EXPECT_EQ(fsm->ActiveStateName(), "C");
  fsm = Start(Graph(Action("CheckAllTrue", R"({"boolVariables": [{"var": "X"}, {"var": "Y"}], "sendEvent": "C"})"), vars));
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
}

}  // namespace
}  // namespace MOSK::Common::Actions
