#include "scenario/level_loader.h"

#include <gtest/gtest.h>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log_capture.h"

namespace MOSK::VARN {
namespace {

class Host : public ostrel::Behaviour {};

TEST(LevelLoaderScenesTest, SceneNamesAndSkins) {
  const std::vector<std::pair<int, const char*>> table = {
      {0, "Titlescreen"}, {1, "RestLocations"}, {2, "Empty"}, {3, "Tiles"}, {4, "BattleBoard_Forest"},
      {5, "BattleBoard_Rock"}, {6, "BattleBoard_Town"}, {7, "Cutscene"}, {8, nullptr}, {9, nullptr},
      {10, "MapRoom"}, {11, "BuilderTests"}, {12, nullptr}, {-1, nullptr}};
  for (const auto& [value, name] : table) {
    const auto got = LevelLoaderScenes::GetSceneName(static_cast<Scene>(value));
    if (name == nullptr) {
      EXPECT_FALSE(got.has_value()) << value;
    } else {
      EXPECT_EQ(got.value_or("?"), name) << value;
    }
  }
  using Battleboard::BattleboardSkins;
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(BattleboardSkins::Grass), Scene::Battleboard_Forest);
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(BattleboardSkins::Quarry), Scene::Battleboard_Rock);
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(BattleboardSkins::Town), Scene::Battleboard_Town);
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(static_cast<BattleboardSkins>(9)), Scene::Battleboard_Forest);
}

TEST(LevelLoaderScenesTest, LoadsActivatesAndUnloadsScenesByName) {
  ostrel::Engine engine;
  ostrel::LogCapture log;
  LevelLoaderScenes::ResetState();
  ostrel::SceneRegistry::Register("Empty", [](ostrel::Scene&) { ostrel::GameObject::Create("GameRoot"); });
  ostrel::SceneRegistry::Register("Tiles", [](ostrel::Scene&) { ostrel::GameObject::Create("TilesRoot"); });
  ostrel::GameObject* go = ostrel::GameObject::Create("Loader");
  ostrel::Object::DontDestroyOnLoad(go);
  auto* host = go->AddComponent<Host>();
  auto done = std::make_shared<int>(0);
  host->StartCoroutine([](std::shared_ptr<int> d) -> ostrel::Routine {
    ostrel::Routine a = LevelLoaderScenes::CoroutineLoadScene(Scene::Game, ostrel::LoadSceneMode::Additive);
    co_await std::move(a);
    ostrel::Routine b = LevelLoaderScenes::CoroutineLoadScene(Scene::Tiles, ostrel::LoadSceneMode::Additive);
    co_await std::move(b);
    *d = 1;
  }(done));
  for (int i = 0; i < 20 && *done == 0; ++i) engine.Tick(0.1f);
  ASSERT_EQ(*done, 1);
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::DemoScene));
  LevelLoaderScenes::SetActiveScene(Scene::Game);
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "Empty");
  // Unloaded from the moment the unload starts, so a load in the same frame builds a fresh copy.
  LevelLoaderScenes::UnloadScene(Scene::Tiles);
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  *done = 0;
  host->StartCoroutine([](std::shared_ptr<int> d) -> ostrel::Routine {
    ostrel::Routine a = LevelLoaderScenes::CoroutineLoadScene(Scene::Tiles, ostrel::LoadSceneMode::Additive);
    co_await std::move(a);
    *d = 1;
  }(done));
  for (int i = 0; i < 20 && *done == 0; ++i) engine.Tick(0.1f);
  ASSERT_EQ(*done, 1);
  engine.TickFrames(5, 0.1f);
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  EXPECT_NE(ostrel::GameObject::Find("TilesRoot"), nullptr);
  // Unloading a scene without a name or not loaded does nothing; an unnamed active scene is an error.
  LevelLoaderScenes::UnloadScene(Scene::DemoScene);
  LevelLoaderScenes::SetActiveScene(Scene::Loading);
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "is not loaded"));
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Loading);
  ostrel::SceneRegistry::Unregister("Empty");
  ostrel::SceneRegistry::Unregister("Tiles");
  LevelLoaderScenes::ResetState();
}

}  // namespace
}  // namespace MOSK::VARN
