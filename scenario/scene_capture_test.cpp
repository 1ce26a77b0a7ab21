#include "scenario/scene_capture.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_variables.h"

namespace MOSK::Common {
namespace {

using ostrel::GameObject;
using ostrel::LogCapture;
using ostrel::LogType;
using ostrel::Vector3;
using ostrel::graphs::Fsm;
using ostrel::graphs::FsmComponent;
using ostrel::graphs::FsmVariables;

// A graph "name" with states Idle (start) and Busy (on "GO") and the given variables.
std::unique_ptr<Fsm> Graph(const std::string& name, bool withExtra = false) {
  auto fsm = std::make_unique<Fsm>(name);
  fsm->AddState("Idle")->AddTransition("GO", "Busy");
  fsm->AddState("Busy")->AddTransition("BACK", "Idle");
  fsm->DeclareEvent("GO");
  fsm->DeclareEvent("BACK");
  fsm->SetStartState("Idle");
  fsm->variables().Add<int>("Count", 1);
  fsm->variables().Add<bool>("Flag", false);
  fsm->variables().Add<float>("Speed", 0.5f);
  fsm->variables().Add<std::string>("Label", "start");
  fsm->variables().Add<Vector3>("Spot", Vector3{1, 2, 3});
  if (withExtra) fsm->variables().Add<int>("Extra", 42);
  return fsm;
}

class SceneCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = GameObject::Create("Adventure");
    node = GameObject::Create("Node");
    node->transform()->SetParent(root->transform(), false);
    main = node->AddComponent<FsmComponent>();
    main->SetFsm(Graph("Main"));
    timer = node->AddComponent<FsmComponent>();
    timer->SetFsm(Graph("Timer"));
    serializer = node->AddComponent<FsmSerializer>();
    marker = GameObject::Create("Marker");
    marker->transform()->SetParent(root->transform(), false);
    marker->AddComponent<TransformSerializer>();
    engine.Tick(0.02f);
  }
  void TearDown() override { ostrel::Object::DestroyImmediate(root); }

  ostrel::Engine engine;
  LogCapture log;
  GameObject* root = nullptr;
  GameObject* node = nullptr;
  GameObject* marker = nullptr;
  FsmComponent* main = nullptr;
  FsmComponent* timer = nullptr;
  FsmSerializer* serializer = nullptr;
};

TEST_F(SceneCaptureTest, TwoGraphsOnOneObjectRoundTripThroughJson) {
  SceneSerializer scene;
  scene.RegisterAll(root->transform());
  main->fsm()->Event("GO");
  main->fsm()->variables().FindInt("Count")->SetValue(7);
  main->fsm()->variables().FindString("Label")->SetValue("saved");
  main->fsm()->variables().FindVector3("Spot")->SetValue(Vector3{4, 5, 6});
  timer->fsm()->variables().FindBool("Flag")->SetValue(true);

  const std::string json = ostrel::JsonUtility::ToJson(scene.Save(), true);
  SerializedScene read;
  ASSERT_TRUE(ostrel::JsonUtility::TryFromJsonOverwrite(json, read));
  ASSERT_EQ(read.FSMSaveData.size(), 2u);
  EXPECT_EQ(read.FSMSaveData[0].GameObjectPath, "Adventure/Node");
  EXPECT_EQ(read.FSMSaveData[1].GameObjectPath, "Adventure/Node");
  EXPECT_EQ(read.FSMSaveData[0].Name, "Main");
  EXPECT_EQ(read.FSMSaveData[1].Name, "Timer");
  EXPECT_EQ(read.FSMSaveData[0].ActiveStateName, "Busy");
  // Transforms in registration order: depth first, in child order.
  ASSERT_EQ(read.TransformSaveData.size(), 2u);
  EXPECT_EQ(read.TransformSaveData[0].GameObjectPath, "Adventure/Node");
  EXPECT_EQ(read.TransformSaveData[1].GameObjectPath, "Adventure/Marker");

  // Play on, then restore.
  main->fsm()->Event("BACK");
  main->fsm()->variables().FindInt("Count")->SetValue(0);
  main->fsm()->variables().FindString("Label")->SetValue("changed");
  timer->fsm()->variables().FindBool("Flag")->SetValue(false);
  scene.Load(read);
  EXPECT_EQ(main->fsm()->ActiveStateName(), "Busy");
  EXPECT_EQ(main->fsm()->variables().FindInt("Count")->Value(), 7);
  EXPECT_EQ(main->fsm()->variables().FindString("Label")->Value(), "saved");
  EXPECT_EQ(main->fsm()->variables().FindVector3("Spot")->Value(), (Vector3{4, 5, 6}));
  EXPECT_TRUE(timer->fsm()->variables().FindBool("Flag")->Value());
  EXPECT_EQ(timer->fsm()->ActiveStateName(), "Idle");
  EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// An authored template names the serializer after its graph: the copy's
// serializer finds that graph, so a save records its state and variables.
TEST_F(SceneCaptureTest, ATemplateSerializerCapturesTheGraphBesideIt) {
  const char* text = R"({"name": "Quest", "components": [
      {"type": "ostrel.graphs.FsmComponent", "fields": {"fsm": {"name": "FSM",
         "variables": [{"name": "Crossed", "type": "bool", "value": false}],
         "startState": "Idle", "states": [{"name": "Idle", "transitions": [{"event": "GO", "to": "Saved"}]},
                                          {"name": "Saved"}], "events": [{"name": "GO"}]}}},
      {"type": "MOSK.Common.FsmSerializer"}]})";
  auto quest = ostrel::ObjectTemplate::FromJsonText("Quest", text, "templates/Quest.json");
  GameObject* go = ostrel::Instantiate(quest, root->transform());
  engine.Tick(0.02f);
  FsmComponent* graph = go->GetComponent<FsmComponent>();
  ASSERT_NE(graph, nullptr);
  ASSERT_NE(go->GetComponent<FsmSerializer>(), nullptr);
  graph->fsm()->Event("GO");
  graph->fsm()->variables().FindBool("Crossed")->SetValue(true);

  SceneSerializer scene;
  scene.RegisterAll(go->transform());
  const SerializedScene saved = scene.Save();
  ASSERT_EQ(saved.FSMSaveData.size(), 1u);
  EXPECT_EQ(saved.FSMSaveData[0].Name, "FSM");
  EXPECT_EQ(saved.FSMSaveData[0].ActiveStateName, "Saved");
  ASSERT_EQ(saved.FSMSaveData[0].BoolVars.size(), 1u);
  EXPECT_TRUE(saved.FSMSaveData[0].BoolVars[0].Value);
  EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(SceneCaptureTest, MissingStateNewVariableAndEmptyStateAreTolerated) {
  // A save of a graph without "Extra", whose active state no longer exists.
  SavedFsm saved = *FsmSerializer::SerializeFsm(main);
  saved.ActiveStateName = "Vanished";
  saved.IntVars[0].Value = 9;
  main->SetFsm(Graph("Main", /*withExtra=*/true));
  // The serializer reaches the new graph through the same component.
  serializer->Load(&saved);
  serializer->StartFSMs();
  EXPECT_EQ(main->fsm()->ActiveStateName(), "Idle");
  EXPECT_EQ(main->fsm()->variables().FindInt("Count")->Value(), 9);
  EXPECT_EQ(main->fsm()->variables().FindInt("Extra")->Value(), 42);
  EXPECT_EQ(log.size(), 0u);  // warnings are silent

  // An empty active state stops the graph and leaves its start state.
  main->fsm()->Event("GO");
  saved.ActiveStateName.clear();
  serializer->Load(&saved);
  EXPECT_FALSE(main->fsm()->IsRunning());
  EXPECT_EQ(main->fsm()->startState(), "Idle");
  serializer->StartFSMs();
  EXPECT_EQ(main->fsm()->ActiveStateName(), "Idle");

  // A record for a graph the object does not have is a load error.
  saved.Name = "Nope";
  serializer->Load(&saved);
  EXPECT_TRUE(log.Contains(LogType::Error, "Load Error: Node"));
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to find FSM: Nope"));
}

TEST_F(SceneCaptureTest, TransformsRestoreWorldPlacementAndLocalScaleInactiveObjectsKeepTheirs) {
  root->transform()->SetLocalScale(Vector3{2, 2, 2});
  root->transform()->SetPosition(Vector3{10, 0, 0});
  marker->transform()->SetPosition(Vector3{1, 2, 3});
  marker->transform()->SetLocalScale(Vector3{0.5f, 0.5f, 0.5f});
  SceneSerializer scene;
  scene.RegisterAll(root->transform());
  const SerializedScene saved = scene.Save();

  marker->transform()->SetPosition(Vector3{-5, -5, -5});
  marker->transform()->SetLocalScale(Vector3{3, 3, 3});
  node->transform()->SetPosition(Vector3{9, 9, 9});
  node->SetActive(false);  // not found by its path at restore
  scene.Load(saved);
  const Vector3 p = marker->transform()->position();
  EXPECT_NEAR(p.x, 1, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  EXPECT_EQ(marker->transform()->localScale(), (Vector3{0.5f, 0.5f, 0.5f}));
  EXPECT_FALSE(node->activeSelf());
  EXPECT_EQ(node->transform()->position(), (Vector3{9, 9, 9}));
}

TEST_F(SceneCaptureTest, RegistrationRefusesDuplicatesAndUnregistersTheSameWay) {
  SceneSerializer scene;
  scene.RegisterAll(root->transform());
  EXPECT_TRUE(scene.IsRegistered(serializer));
  EXPECT_EQ(serializer->RegisteredSceneSerializer, &scene);
  scene.Register(serializer);
  EXPECT_TRUE(log.Contains(LogType::Error, "Trying to add duplicate of serializer on Adventure/Node"));
  scene.UnregisterAll(root->transform());
  EXPECT_FALSE(scene.IsRegistered(serializer));
  EXPECT_TRUE(scene.Save().TransformSaveData.empty());
  EXPECT_FALSE(scene.IsRegistered(nullptr));
}

TEST(GlobalVariablesSerializerTest, RoundTripAndDefaultsKeepFloats) {
  LogCapture log;
  FsmVariables& globals = FsmVariables::GlobalVariables();
  auto i = globals.Add<int>("Test/Int", 5);
  auto b = globals.Add<bool>("Test/Bool", true);
  auto f = globals.Add<float>("Test/Float", 1.5f);
  auto s = globals.Add<std::string>("Test/String", "a");
  auto v = globals.Add<Vector3>("Test/Vec", Vector3{1, 1, 1});
  GlobalVariablesSerializer::RestoreGlobalDefaults();
  EXPECT_TRUE(log.Contains(LogType::Error, "Cannot restore global variables if they haven't been stored."));
  GlobalVariablesSerializer::StoreGlobalDefaults();

  i->SetValue(8);
  s->SetValue("b");
  GlobalVariablesSerializer globalsSerializer;
  const std::string json = ostrel::JsonUtility::ToJson(globalsSerializer.Save(), true);
  SavedFsm read;
  ASSERT_TRUE(ostrel::JsonUtility::TryFromJsonOverwrite(json, read));
  EXPECT_TRUE(read.Name.empty());

  i->SetValue(0);
  s->SetValue("z");
  f->SetValue(9.0f);
  read.IntVars.push_back(SavedFsmInt("Test/Gone", 1));
  GlobalVariablesSerializer other;
  other.Load(&read);
  EXPECT_EQ(i->Value(), 8);
  EXPECT_EQ(s->Value(), "b");
  EXPECT_EQ(f->Value(), 1.5f);
  EXPECT_TRUE(log.Contains(LogType::Error, "Globals Load Error: Unable to find global int variable: Test/Gone"));

  // Starting values come back for every kind but float.
  b->SetValue(false);
  v->SetValue(Vector3{2, 2, 2});
  f->SetValue(3.0f);
  GlobalVariablesSerializer::StoreGlobalDefaults();  // a second call records nothing
  GlobalVariablesSerializer::RestoreGlobalDefaults();
  EXPECT_EQ(i->Value(), 5);
  EXPECT_TRUE(b->Value());
  EXPECT_EQ(s->Value(), "a");
  EXPECT_EQ(v->Value(), (Vector3{1, 1, 1}));
  EXPECT_EQ(f->Value(), 3.0f);
  for (const char* name : {"Test/Int", "Test/Bool", "Test/Float", "Test/String", "Test/Vec"}) globals.Remove(name);
}

TEST(SavedFsmTest, CopyKeepsOwnNamesAndFillsMissingEntries) {
  SavedFsm mine;
  mine.IntVars = {SavedFsmInt("A", 1)};
  SavedFsm theirs;
  theirs.Name = "G";
  theirs.ActiveStateName = "S";
  theirs.IntVars = {SavedFsmInt("X", 5), SavedFsmInt("Y", 6)};
  mine.Copy(&theirs);
  EXPECT_EQ(mine.Name, "G");
  EXPECT_EQ(mine.ActiveStateName, "S");
  ASSERT_EQ(mine.IntVars.size(), 2u);
  EXPECT_EQ(mine.IntVars[0].Name, "A");
  EXPECT_EQ(mine.IntVars[0].Value, 5);
  EXPECT_EQ(mine.IntVars[1].Name, "Y");
  mine.UpdateInt("Y", 10);
  EXPECT_EQ(mine.IntVars[1].Value, 10);
  mine.Copy(nullptr);
  EXPECT_EQ(mine.Name, "G");
}

}  // namespace
}  // namespace MOSK::Common
