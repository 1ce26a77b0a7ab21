/*
 * Works out from the bound game's record which adventures can come next, and passes the scene
 * moves of the screens on to the current level loader. The record is read again on each call, so
 * the answer follows the game's progress.
 */
#include "frontend/interlude.h"

#include <algorithm>

#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {

AdventureModel* GetUpcomingAdventure() {
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  if (record == nullptr) return nullptr;
  // Id 0 counts as set; a negative id means no adventure is current.
  if (record->CurrentAdventureId >= 0) return UserCollectionManager::GetAdventure(record->CurrentAdventureId, true);
  CampaignModel* campaign = UserCollectionManager::GetCampaign(record->CampaignId, true);
  if (campaign == nullptr) return nullptr;
  const auto& adventures = campaign->Adventures;
  // With adventures 4, 5, 6 and 5 completed last, the result is 6; with 6 last it is null. Null
  // entries are stepped over while searching.
  if (!record->CompletedAdventureIds.empty()) {
    const int last = record->CompletedAdventureIds.back();
    for (size_t i = 0; i < adventures.size(); ++i) {
      AdventureModel* a = adventures[i].get();
      if (a == nullptr || a->Id() != last) continue;
      return i + 1 < adventures.size() ? adventures[i + 1].get() : nullptr;
    }
    return nullptr;
  }
  return adventures.empty() ? nullptr : adventures.front().get();
}

std::vector<AdventureModel*> GetUpcomingAdventures() {
  // The first slot is kept even when null, so alternative id k sits at index k + 1.
  std::vector<AdventureModel*> out{GetUpcomingAdventure()};
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  if (record == nullptr) return out;
  for (int id : record->AlternativeAdventureIds) out.push_back(UserCollectionManager::GetAdventure(id, true));
  return out;
}

namespace {

class LoaderMoves : public IInterludeMoves {
 public:
  static LevelLoader* Loader() {
    LevelLoader* loader = LevelLoader::Current();
    if (loader == nullptr) Common::MOSKDebug::LogError("No scene loader: the scene move is skipped");
    return loader;
  }
  void MapSceneToRestScene() override {
    if (LevelLoader* l = Loader()) l->MapSceneToRestScene();
  }
  void RestSceneToMapScene() override {
    if (LevelLoader* l = Loader()) l->RestSceneToMapScene();
  }
  void RestSceneToTitlescreen() override {
    if (LevelLoader* l = Loader()) l->RestSceneToTitlescreen();
  }
  void RestSceneToGame(AdventureModel* adventure) override {
    if (LevelLoader* l = Loader()) l->RestSceneToGame(adventure);
  }
};

}  // namespace

IInterludeMoves* InterludeMoves::Get() {
  // The loader is looked up at the time of a move, so this object can be handed out before a
  // loader exists.
  static LoaderMoves loader;
  return moves_ != nullptr ? moves_ : &loader;
}

}  // namespace MOSK::VARN
