/*
 * Moves state between the running session and the one save record bound in SerializedGame. Save
 * fills that record in place and hands out a raw pointer to it, so parts it does not touch keep
 * their earlier values. Load applies the globals, pulls the counters into range, binds the record
 * and then restores the adventure if the game scene is the target.
 */
#include "scenario/game_serializer.h"

#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "scenario/adventure.h"
#include "scenario/adventure_capture.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKDebug;

const SerializedAdventure& AdventureSerializer::Save() {
  // The scene data goes in first, so CaptureAdventure receives a record that already holds it. The
  // returned reference is to the kept member, which the next save overwrites.
  _serializedAdventure.SceneData = Scene.Save();
  CaptureAdventure(_serializedAdventure);
  return _serializedAdventure;
}

void AdventureSerializer::Load(const SerializedGame* serializedGame) {
  if (serializedGame == nullptr) return;
  // Only a running game has an adventure to restore into.
  if (GameController::Current() != nullptr) RestoreAdventure(*serializedGame, &Scene);
  _serializedAdventure = serializedGame->AdventureData;
}

MOSK::Common::SceneSerializer* GameSerializer::GetCurrentSceneSerializer() {
  return LevelLoaderScenes::CurrentScene() == VARN::Scene::Game ? &Adventure.Scene : nullptr;
}

VARN::SerializedGame* GameSerializer::Save(VARN::Scene currentScene) {
  VARN::SerializedGame* game = SerializedGame.get();
  if (game == nullptr) return nullptr;
  game->Timestamp = LocalNowTicks();
  game->GlobalVarData = Globals.Save();
  // The record is reused from save to save, so without this the product ids would pile up.
  game->ProductIds.clear();
  for (const auto& product : UserCollectionManager::GetProducts(true, true))
    if (product) game->ProductIds.push_back(product->Id());
  // Outside the game scene the adventure data and CurrentAdventureId stay as they were.
  if (currentScene == VARN::Scene::Game) {
    game->AdventureData = Adventure.Save();
    const GameController* gc = GameController::Current();
    const VARN::Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
    game->CurrentAdventureId = adventure != nullptr ? adventure->ModelId() : -1;
  }
  game->CurrentScene = currentScene;
  return game;
}

void GameSerializer::Load(std::shared_ptr<VARN::SerializedGame> serializedGame, VARN::Scene sceneToLoad) {
  if (serializedGame == nullptr) return;
  Globals.Load(&serializedGame->GlobalVarData);
  // Counters from a file stay within what play can reach.
  if (GameFsmVariables* vars = GameData::GlobalVariables()) {
    const int round = vars->Round(), threat = vars->AdventureThreat(), points = vars->EnemyPoints();
    // The setter runs only when clamping changed the value: a saved round of -3 is set to 0, while
    // one in range is left alone.
    if (int v = ClampSavedValue(round, 0, kMaxSavedRound, "Round"); v != round) vars->SetRound(v);
    if (int v = ClampSavedValue(threat, 0, kMaxSavedThreat, "AdventureThreat"); v != threat) vars->SetAdventureThreat(v);
    if (int v = ClampSavedValue(points, 0, kMaxSavedEnemyPoints, "EnemyPoints"); v != points) vars->SetEnemyPoints(v);
  }
  // The parameter is empty after the move, so the code below reads the member.
  SerializedGame = std::move(serializedGame);
  switch (sceneToLoad) {
    case VARN::Scene::Rest:
    case VARN::Scene::MapRoom:
      return;
    case VARN::Scene::Game:
      Adventure.Load(SerializedGame.get());
      return;
    default:
      MOSKDebug::LogError("Unknown saved scene: " + SceneName(SerializedGame->CurrentScene));
  }
}

}  // namespace MOSK::VARN
