#include "scenario/level_loader.h"

#include "platform/engine/debug.h"
#include "platform/engine/resources.h"

namespace MOSK::VARN {

std::optional<std::string> LevelLoaderScenes::GetSceneName(MOSK::VARN::Scene scene) {
  switch (scene) {
    case Scene::Titlescreen: return "Titlescreen";
    case Scene::Rest: return "RestLocations";
    case Scene::Game: return "Empty";
    case Scene::Tiles: return "Tiles";
    case Scene::Battleboard_Forest: return "BattleBoard_Forest";
    case Scene::Battleboard_Rock: return "BattleBoard_Rock";
    case Scene::Battleboard_Town: return "BattleBoard_Town";
    case Scene::Cutscene: return "Cutscene";
    case Scene::MapRoom: return "MapRoom";
    case Scene::BuilderTests: return "BuilderTests";
    default: return std::nullopt;
  }
}

MOSK::VARN::Scene LevelLoaderScenes::BattleboardScene(Battleboard::BattleboardSkins skin) {
  if (skin == Battleboard::BattleboardSkins::Quarry) return Scene::Battleboard_Rock;
  if (skin == Battleboard::BattleboardSkins::Town) return Scene::Battleboard_Town;
  return Scene::Battleboard_Forest;
}

bool LevelLoaderScenes::IsSceneLoaded(MOSK::VARN::Scene scene) {
  const auto name = GetSceneName(scene);
  return name && ostrel::SceneManager::IsSceneLoaded(*name);
}

void LevelLoaderScenes::UnloadScene(MOSK::VARN::Scene scene) {
  const auto name = GetSceneName(scene);
  if (name && ostrel::SceneManager::IsSceneLoaded(*name)) ostrel::SceneManager::UnloadSceneAsync(*name);
}

void LevelLoaderScenes::SetActiveScene(MOSK::VARN::Scene scene) {
  const auto name = GetSceneName(scene);
  ostrel::Scene* loaded = name ? ostrel::SceneManager::GetSceneByName(*name) : nullptr;
  if (loaded != nullptr) ostrel::SceneManager::SetActiveScene(loaded);
  else ostrel::Debug::LogError("SetActiveScene: scene " + name.value_or("(none)") + " is not loaded");
  s_currentScene = scene;
}

ostrel::Routine LevelLoaderScenes::CoroutineLoadScene(MOSK::VARN::Scene scene, ostrel::LoadSceneMode mode) {
  const auto name = GetSceneName(scene);
  if (!name) {
    ostrel::Debug::LogError("CoroutineLoadScene: the scene has no name: " + std::to_string(static_cast<int>(scene)));
    co_return;
  }
  ostrel::Routine load = CoroutineLoadScene(*name, mode);
  co_await std::move(load);
}

ostrel::Routine LevelLoaderScenes::CoroutineLoadScene(std::string name, ostrel::LoadSceneMode mode) {
  auto op = ostrel::SceneManager::LoadSceneAsync(name, mode);
  if (!op) co_return;  // not registered: logged by the engine
  co_await op;
  auto release = ostrel::Resources::UnloadUnusedAssets();
  if (release) co_await release;
}

void LevelLoaderScenes::ResetState() {
  s_currentScene = Scene::Titlescreen;
  s_launchScene = Scene::Titlescreen;
  s_isLoading = false;
}

}  // namespace MOSK::VARN
