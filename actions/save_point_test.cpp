// A save point in an adventure's graph with the real session, save files and
// scene loader: the save is written while the graph stays in its state, a hot
// load of that save goes on from the save point without saving again, and a
// later visit saves again.

#include <gtest/gtest.h>

#include <filesystem>

#include "actions/campaign_actions.h"
#include "actions/registration.h"
#include "actions/services_testing.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/graphs/fsm_component.h"
#include "scenario/adventure.h"
#include "scenario/frontend_services_testing.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"
#include "scenario/scene_capture.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmComponent;
using VARN::testing::GameSceneFixture;

constexpr const char* kTemplate = "Adventures/SavePointTest";

// The adventure's mission graph: "Play" -SAVE-> "Save" (SaveGame) -FINISHED->
// "After" -AGAIN-> "Save".
std::unique_ptr<Fsm> MissionGraph() {
  auto fsm = std::make_unique<Fsm>("FSM");
  fsm->variables().Add<int>("Visits", 0);
  fsm->AddState("Play")->AddTransition("SAVE", "Save");
  auto* save = fsm->AddState("Save");
  save->AddAction<SaveGame>();
  save->AddTransition("FINISHED", "After");
  fsm->AddState("After")->AddTransition("AGAIN", "Save");
  fsm->SetStartState("Play");
  return fsm;
}

class SavePointTest : public ::testing::Test {
 protected:
  SavePointTest() {
    RegisterActions();
    LevelLoaderScenes::ResetState();
    for (const char* name : {"Empty", "Tiles", "MapRoom", "Titlescreen", "RestLocations"})
      ostrel::SceneRegistry::Register(name, [](ostrel::Scene&) {});
    ostrel::GameObject* go = ostrel::GameObject::Create("LevelLoader");
    loader = go->AddComponent<LevelLoader>();
    loaderObject = go;

    model = f.MakeAdventureModel(AdventureTypes::Normal);
    ostrel::Ref<AdventureModel> ref(model);
    ostrel::ObjectTemplate::Register(kTemplate, [ref](ostrel::GameObject& root) {
      root.AddComponent<Adventure>()->Model = ref;
      ostrel::GameObject* quest = ostrel::GameObject::Create("Quest");
      quest->transform()->SetParent(root.transform(), false);
      quest->AddComponent<FsmComponent>()->SetFsm(MissionGraph());
      quest->AddComponent<Common::FsmSerializer>();
    });
    model->Prefab.SetPath(kTemplate);

    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    campaign = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
    campaign->_id = 1;
    campaign->Adventures.push_back(ContentRef<AdventureModel>(model));
    db->Campaigns.push_back(ContentRef<CampaignModel>(campaign.get()));
    // The party's heroes, so that the save can be resumed.
    product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
    product->_id = 1;
    for (int id : {1, 2}) {
      heroes.push_back(ostrel::ScriptableObject::CreateInstance<HeroModel>());
      heroes.back()->_id = id;
      product->Heroes.push_back(ContentRef<HeroModel>(heroes.back().get()));
    }
    db->Products.push_back(ContentRef<ProductModel>(product.get()));
    UserCollectionManager::Initialize(db.get());
  }
  ~SavePointTest() override {
    UserCollectionManager::Clear();
    if (loaderObject) ostrel::Object::DestroyImmediate(loaderObject.get());
    for (const char* name : {"Empty", "Tiles", "MapRoom", "Titlescreen", "RestLocations"})
      ostrel::SceneRegistry::Unregister(name);
    ostrel::ObjectTemplate::Unregister(kTemplate);
    LevelLoaderScenes::ResetState();
  }

  // Hot-loads the record and runs until the game scene stands; the mission graph.
  Fsm* Hotload(std::shared_ptr<SerializedGame> saved) {
    loader->Hotload(std::move(saved));
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    f.Frames(4);
    EXPECT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_FALSE(loader->LastLoadFailed());
    Adventure* adventure = f.controller->CurrentAdventure();
    if (adventure == nullptr) return nullptr;
    ostrel::Transform* quest = adventure->transform()->Find("Quest");
    return quest != nullptr ? quest->gameObject()->GetComponent<FsmComponent>()->fsm() : nullptr;
  }
  std::filesystem::path SaveFile() const { return SaveLoadUtility::GetFilePath(f.data->CurrentSaveIndex(), false); }
  // Runs frames until no save runs (at most a few seconds of game time).
  void FinishSaving() {
    f.Frames(2);
    f.RunUntil([&] { return !f.data->IsSaving(); }, 200);
  }

  GameSceneFixture f;
  testing::ScopedActionServices services;
  VARN::testing::FakeMapRoom mapRoom;
  VARN::testing::FakeRestArea restArea;
  VARN::testing::FakeUIMapScene mapPanel;
  VARN::testing::FakeUIRestScene restPanel;
  VARN::testing::FakeCutscene cutscene;
  LevelLoader* loader = nullptr;
  ostrel::Ref<ostrel::GameObject> loaderObject;
  AdventureModel* model = nullptr;
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<CampaignModel> campaign;
  std::shared_ptr<ProductModel> product;
  std::vector<std::shared_ptr<HeroModel>> heroes;
};

TEST_F(SavePointTest, SavesStaysResumesWithoutSavingAndSavesAgainLater) {
  auto start = std::make_shared<SerializedGame>();
  start->CampaignId = 1;
  start->CurrentAdventureId = model->Id();
  start->CurrentScene = Scene::Game;
  for (int i = 0; i < 2; ++i) start->HeroInfo.push_back(SerializedHero(i + 1));
  Fsm* graph = Hotload(start);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->ActiveStateName(), "Play");
  std::filesystem::remove(SaveFile());

  // The save point: the file is written, the graph stays.
  graph->Event("SAVE");
  FinishSaving();
  ASSERT_TRUE(std::filesystem::exists(SaveFile())) << SaveFile();
  EXPECT_TRUE(f.data->LastSaveSucceeded()) << f.data->LastSaveError();
  EXPECT_EQ(graph->ActiveStateName(), "Save");
  std::shared_ptr<SerializedGame> saved = SaveLoadUtility::LoadSaveGame(f.data->CurrentSaveIndex(), false);
  ASSERT_NE(saved, nullptr) << f.log.entries().back().message;
  const Common::SavedFsm* recorded = saved->AdventureData.SceneData.FindFsm("Adventure/Quest");
  if (recorded == nullptr && !saved->AdventureData.SceneData.FSMSaveData.empty())
    recorded = &saved->AdventureData.SceneData.FSMSaveData.front();
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->ActiveStateName, "Save");

  // The hot load resumes at the save point and goes on along FINISHED: no second save.
  std::filesystem::remove(SaveFile());
  graph = Hotload(saved);
  ASSERT_NE(graph, nullptr);
  FinishSaving();
  EXPECT_EQ(graph->ActiveStateName(), "After");
  EXPECT_FALSE(std::filesystem::exists(SaveFile())) << "the resumed save point saved again";

  // A later visit saves again.
  graph->Event("AGAIN");
  FinishSaving();
  EXPECT_EQ(graph->ActiveStateName(), "Save");
  EXPECT_TRUE(std::filesystem::exists(SaveFile()));
  std::shared_ptr<SerializedGame> again = SaveLoadUtility::LoadSaveGame(f.data->CurrentSaveIndex(), false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->AdventureData.SceneData.FSMSaveData.empty(), false);
}

}  // namespace
}  // namespace MOSK::VARN::Actions
