#include "frontend/game_setup_controller.h"

#include "content/user_collection.h"
#include "frontend/frontend_audio.h"
#include "frontend/menu_transitioner.h"
#include "frontend/saved_game_controller.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/widgets/localization.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services.h"

namespace MOSK::VARN {

void GameSetupController::OnDestroy() { UnregisterSelectionPages(); }

void GameSetupController::ShowFirstMenu() {
  if (!DataModel) DataModel = std::make_shared<SerializedGame>();
  gameObject()->SetActive(true);
  if (CampaignPage != nullptr) CampaignPage->Show();
  if (SavedGames && SavedGames->gameObject()->activeInHierarchy()) StartCoroutine(SavedGames->CoroutineHide());
}

void GameSetupController::ShowSavedGameMenu() {
  gameObject()->SetActive(true);
  if (CampaignPage != nullptr)
    if (ostrel::GameObject* root = CampaignPage->Root(); root != nullptr && root->activeInHierarchy()) CampaignPage->Hide();
  if (!SavedGames) {
    ostrel::Debug::LogError("Load campaign: the saved-games page is missing");
    return;
  }
  SavedGames->IsNew = false;
  SavedGames->Show();
}

void GameSetupController::RegisterSelectionPages() {
  UnregisterSelectionPages();
  if (!SavedGames) return;
  ostrel::Ref<GameSetupController> self(this);
  savedGameHandler_ = SavedGames->SelectionResult.Add([self](bool proceeded, int index, bool isNew, bool backup, bool automatic) {
    if (self) self->SavedGameInput(proceeded, index, isNew, backup, automatic);
  });
}

void GameSetupController::UnregisterSelectionPages() {
  if (SavedGames && savedGameHandler_ >= 0) SavedGames->SelectionResult.Remove(savedGameHandler_);
  savedGameHandler_ = -1;
}

void GameSetupController::Reset() {
  DataModel.reset();
  RegisterSelectionPages();
  if (PartySelectPage) PartySelectPage->SetActive(false);
}

void GameSetupController::SavedGameInput(bool proceeded, int index, bool isNew, bool loadBackupFile, bool) {
  if (proceeded) {
    if (isNew) return;
    StartCoroutine(TransitionToLoadGame(index, loadBackupFile));
    Reset();
    return;
  }
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), false);
  if (isNew) return;
  if (SavedGames) StartCoroutine(SavedGames->CoroutineHide());
  if (Transitioner) Transitioner->StartCoroutine(Transitioner->CoroutineDisplayMainMenu());
}

ostrel::Routine GameSetupController::TransitionToLoadGame(int index, bool loadBackupFile) {
  ostrel::Ref<GameSetupController> self(this);
  // Nothing is clicked behind the black fade; the scene loader holds the blocker from its first step.
  InputHold hold = ScenarioServices::HoldInput();
  if (Transitioner && SavedGames) {
    ostrel::Routine hide = Transitioner->HideMenuBlackFade(SavedGames->gameObject(), kBlackFadeTime, SavedGames.get());
    co_await std::move(hide);
  }
  if (!self) co_return;
  ostrel::Routine load = CoroutineLoadSavedGame(index, loadBackupFile);
  co_await std::move(load);
}

ostrel::Routine GameSetupController::CoroutineLoadSavedGame(int index, bool loadBackupFile) {
  ostrel::Ref<GameSetupController> self(this);
  // A backup is checked before it replaces the main files; a refused one leaves the slot as it was.
  if (loadBackupFile && !SaveLoadUtility::RestoreSlotFromBackup(index)) {
    LoadFailed();
    co_return;
  }
  co_await ostrel::NextFrame{};
  if (!self) co_return;
  std::shared_ptr<SerializedGame> record = SaveLoadUtility::LoadSaveGame(index, false);
  LevelLoader* loader = LevelLoader::Current();
  bool known = record != nullptr;
  if (record) {
    switch (record->CurrentScene) {
      case Scene::Rest:
      case Scene::MapRoom:
      case Scene::Game:
        break;
      default:
        ostrel::Debug::LogError("Saved game current scene invalid: " +
                                LevelLoaderScenes::GetSceneName(record->CurrentScene)
                                    .value_or(std::to_string(static_cast<int>(record->CurrentScene))));
        known = false;
    }
  }
  if (!known || loader == nullptr || GameData::Current() == nullptr) {
    if (known) ostrel::Debug::LogError("Load: no scene loader or session to resume the game with");
    LoadFailed();
    co_return;
  }
  GameData::Initialize(record);
  GameData::Current()->SetCurrentSaveIndex(index);
  if (record->CurrentScene == Scene::Game && record->CurrentAdventureId != -1)
    loader->TitlescreenToGame(record, UserCollectionManager::GetAdventure(record->CurrentAdventureId, false), false);
  else
    loader->TitlescreenToRestScene(record, false);
}

void GameSetupController::LoadFailed() {
  // On the transitioner: the way back deactivates this wizard, and its routines with it.
  if (Transitioner) Transitioner->StartCoroutine(Transitioner->CoroutineDisplayMainMenuWithMessage(kErrorSaveUnreadable));
}

void GameSetupController::HidePages() {
  if (SavedGames && SavedGames->gameObject()->activeSelf()) SavedGames->Hide();
  if (CampaignPage != nullptr)
    if (ostrel::GameObject* root = CampaignPage->Root(); root != nullptr && root->activeSelf()) CampaignPage->Hide();
}

}  // namespace MOSK::VARN
