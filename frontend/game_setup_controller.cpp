/*
 * Drives a chain of menu pages through their result signals: true from a page moves forward, false
 * moves back, and each handler pairs the current page's hide routine with the next page's show
 * routine. RegisterSelectionPages must run before a page's answer can arrive here. Choices gather
 * in DataModel, which ShowFirstMenu creates and Reset drops. Confirming the last page leads
 * through a black fade to StartNewGame, and picking a save leads through the same fade to
 * CoroutineLoadSavedGame. Both hand their record to GameData before a scene is opened.
 */
#include "frontend/game_setup_controller.h"

#include "content/user_collection.h"
#include "frontend/frontend_audio.h"
#include "frontend/menu_transitioner.h"
#include "frontend/saved_game_controller.h"
#include "frontend/wizard_pages.h"
#include "content/models.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/widgets/localization.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services.h"

namespace MOSK::VARN {

// The service pointer is cleared only while it still names this object, so a controller registered
// later keeps its place.
void GameSetupController::OnDestroy() {
  UnregisterSelectionPages();
  if (GameUIServices::GameSetupIfAny() == this) GameUIServices::SetGameSetup(nullptr);
}

// An existing record is kept, so the choices already in it survive a return to the first page
// until Reset drops them.
void GameSetupController::ShowFirstMenu() {
  if (!DataModel) DataModel = std::make_shared<SerializedGame>();
  gameObject()->SetActive(true);
  if (CampaignPage != nullptr) CampaignPage->Show();
  if (SavedGames && SavedGames->gameObject()->activeInHierarchy()) StartCoroutine(SavedGames->CoroutineHide());
}

// The campaign page is hidden only when its root is really visible, and a missing saved-games page
// ends in a log entry with nothing shown.
void GameSetupController::ShowSavedGameMenu() {
  gameObject()->SetActive(true);
  if (CampaignPage != nullptr)
    if (ostrel::GameObject* root = CampaignPage->Root(); root != nullptr && root->activeInHierarchy()) CampaignPage->Hide();
  if (!SavedGames) {
    ostrel::Debug::LogError("Load campaign: the saved-games page is missing");
    return;
  }
  // Set before Show, so the page is already in load mode when it opens. CampaignMenuInput sets the
  // same flag to true on the way to a new campaign.
  SavedGames->IsNew = false;
  SavedGames->Show();
}

// Earlier handlers are dropped first, so a repeated call, such as the one in Reset, leaves one
// handler per page. With two, a single click would start its transition twice. A page that is
// absent is skipped and its id stays -1.
void GameSetupController::RegisterSelectionPages() {
  UnregisterSelectionPages();
  ostrel::Ref<GameSetupController> self(this);
  // Wraps a member function as a bool callback that tests the reference before calling, so a
  // signal raised after this object is gone does nothing. The saved-games signal carries five
  // values and needs its own lambda.
  auto handler = [self](void (GameSetupController::*input)(bool)) {
    return [self, input](bool proceeded) {
      if (self) (self.get()->*input)(proceeded);
    };
  };
  if (CampaignSelect) campaignHandler_ = CampaignSelect->MenuNavResult.Add(handler(&GameSetupController::CampaignMenuInput));
  if (HeroSelect) heroHandler_ = HeroSelect->MenuNavResult.Add(handler(&GameSetupController::HeroMenuInput));
  if (StartingItems) itemsHandler_ = StartingItems->MenuNavResult.Add(handler(&GameSetupController::StartingItemInput));
  if (PartyName) partyNameHandler_ = PartyName->MenuNavResult.Add(handler(&GameSetupController::PartyNameInput));
  if (SavedGames)
    savedGameHandler_ = SavedGames->SelectionResult.Add([self](bool proceeded, int index, bool isNew, bool backup, bool automatic) {
      if (self) self->SavedGameInput(proceeded, index, isNew, backup, automatic);
    });
  if (DifficultyController)
    difficultyHandler_ = DifficultyController->MenuNavResult.Add(handler(&GameSetupController::DifficultyInput));
}

void GameSetupController::UnregisterSelectionPages() {
  if (SavedGames && savedGameHandler_ >= 0) SavedGames->SelectionResult.Remove(savedGameHandler_);
  if (CampaignSelect && campaignHandler_ >= 0) CampaignSelect->MenuNavResult.Remove(campaignHandler_);
  if (HeroSelect && heroHandler_ >= 0) HeroSelect->MenuNavResult.Remove(heroHandler_);
  if (StartingItems && itemsHandler_ >= 0) StartingItems->MenuNavResult.Remove(itemsHandler_);
  if (PartyName && partyNameHandler_ >= 0) PartyName->MenuNavResult.Remove(partyNameHandler_);
  if (DifficultyController && difficultyHandler_ >= 0) DifficultyController->MenuNavResult.Remove(difficultyHandler_);
  // An id of -1 means not registered, so calling this again removes nothing.
  savedGameHandler_ = campaignHandler_ = heroHandler_ = itemsHandler_ = partyNameHandler_ = difficultyHandler_ = -1;
}

// Only this object's share of the record is released; StartNewGame holds its own pointer across
// this call.
void GameSetupController::Reset() {
  DataModel.reset();
  RegisterSelectionPages();
  if (PartySelectPage) PartySelectPage->SetActive(false);
}

void GameSetupController::UnloadRuntimeTextures() {
  if (CampaignSelect) CampaignSelect->UnloadRuntimeAssets();
}

void GameSetupController::UnloadRuntimeAssets() {
  if (CampaignSelect) CampaignSelect->UnloadRuntimeAssets();
}

// Both routines are moved into one that runs on the transitioner, so the page change belongs to it
// and not to this object.
void GameSetupController::Transition(ostrel::Routine hide, ostrel::Routine show) {
  if (Transitioner) Transitioner->StartCoroutine(Transitioner->CoroutineTransition(std::move(hide), std::move(show)));
}

void GameSetupController::CampaignMenuInput(bool proceeded) {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), proceeded);
  if (!CampaignSelect) return;
  if (!proceeded) {
    StartCoroutine(CampaignSelect->CoroutineHide());
    if (Transitioner) Transitioner->StartCoroutine(Transitioner->CoroutineDisplayMainMenu());
    return;
  }
  if (SavedGames) SavedGames->IsNew = true;
  // Going forward from the campaign page clears the hero slots before the hero page is set up
  // again, so heroes picked for one campaign do not carry over to another.
  if (HeroSelect) {
    HeroSelect->ResetSelectionSlots();
    HeroSelect->Initialize();
  }
  if (DataModel && CampaignSelect->SelectedCampaign) DataModel->CampaignId = CampaignSelect->SelectedCampaign->Id();
  if (DifficultyController) Transition(CampaignSelect->CoroutineHide(), DifficultyController->CoroutineShow());
}

void GameSetupController::DifficultyInput(bool proceeded) {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), proceeded);
  if (!DifficultyController) return;
  if (proceeded) {
    // The difficulty is stored only on the way forward; going back leaves the record's value as it
    // was.
    if (DataModel) DataModel->CampaignDifficulty = static_cast<int>(DifficultyController->SelectedDifficulty);
    if (HeroSelect) Transition(DifficultyController->CoroutineHide(), HeroSelect->CoroutineShow());
  } else if (CampaignSelect) {
    Transition(DifficultyController->CoroutineHide(), CampaignSelect->CoroutineShow());
  }
}

void GameSetupController::HeroMenuInput(bool proceeded) {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), proceeded);
  if (!HeroSelect) return;
  if (proceeded) {
    // The flag given to CoroutineHide tells the direction: false towards the starting items, true
    // back to the difficulty page.
    if (StartingItems) Transition(HeroSelect->CoroutineHide(false), StartingItems->CoroutineShow());
  } else if (DifficultyController) {
    Transition(HeroSelect->CoroutineHide(true), DifficultyController->CoroutineShow());
  }
}

void GameSetupController::StartingItemInput(bool proceeded) {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), proceeded);
  if (!StartingItems) return;
  if (proceeded) {
    if (PartyName) Transition(StartingItems->CoroutineHide(), PartyName->CoroutineShow());
  } else if (HeroSelect) {
    // Coming back from the items uses a separate show routine from the one DifficultyInput uses on
    // the way forward.
    Transition(StartingItems->CoroutineHide(), HeroSelect->CoroutineShowFromItems());
  }
}

void GameSetupController::PartyNameInput(bool proceeded) {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), proceeded);
  if (!PartyName) return;
  if (!proceeded) {
    if (StartingItems) Transition(PartyName->CoroutineHide(), StartingItems->CoroutineShow());
    return;
  }
  // After a successful start Reset has dropped the record, so a late second confirm ends here.
  if (!DataModel) return;
  CampaignModel* campaign = CampaignSelect ? CampaignSelect->SelectedCampaign : nullptr;
  if (campaign != nullptr) {
    DataModel->CampaignId = campaign->Id();
    // The campaign's first adventure becomes the starting one; a campaign with none leaves the
    // record's adventure id unchanged.
    if (!campaign->Adventures.empty() && campaign->Adventures.front())
      DataModel->CurrentAdventureId = campaign->Adventures.front()->Id();
  }
  for (SerializedHero& info : DataModel->HeroInfo) {
    HeroModel* hero = UserCollectionManager::GetHero(info.Id, true);
    // Cleared before filling, so confirming again after a failed start does not double the skills.
    // Quantities of 2 and 1 give three ids each time, not six on the second pass. A hero that is
    // not found ends with an empty list.
    info.EquippedSkillIds.clear();
    if (hero == nullptr) continue;
    for (const auto& entry : hero->StartingSkills)
      if (entry.Skill)
        for (int i = 0; i < entry.Quantity; ++i) info.EquippedSkillIds.push_back(entry.Skill->Id());
  }
  // On the wizard: the black fade starts by stopping the transitioner's routines.
  StartCoroutine(TransitionToStartNewGame());
  // Runs beside the fade and waits as long as it does, 1 second each, so the hero slots are reset
  // about when the screen has gone black.
  StartCoroutine(CoroutineUnloadImages());
}

ostrel::Routine GameSetupController::TransitionToStartNewGame() {
  ostrel::Ref<GameSetupController> self(this);
  // The hold is a local of the routine, so it lasts across the fade and the call to StartNewGame.
  InputHold hold = ScenarioServices::HoldInput();
  if (Transitioner && PartyName) {
    ostrel::Routine hide = Transitioner->HideMenuBlackFade(PartyName->gameObject(), kBlackFadeTime, PartyName.get());
    co_await std::move(hide);
  }
  // This object may have been destroyed during the fade, so no member is touched before this test.
  if (!self) co_return;
  if (StartingItems) StartingItems->gameObject()->SetActive(false);
  StartNewGame();
}

ostrel::Routine GameSetupController::CoroutineUnloadImages() {
  ostrel::Ref<GameSetupController> self(this);
  co_await ostrel::WaitForSeconds(kUnloadImagesDelay);
  if (self && self->HeroSelect) self->HeroSelect->ResetSelectionSlots();
}

// Both checks come before any session state is changed, so a refused start keeps DataModel and
// returns to the main menu with a message.
bool GameSetupController::StartNewGame() {
  std::shared_ptr<SerializedGame> record = DataModel;
  // Usable slots run from 0 to kSlotLimit - 1: with a limit of 10, slot 9 is accepted, while 10
  // and -1 are refused.
  const int slot = SaveLoadUtility::GetFirstFreeSlotIndex();
  // Slots may have arrived from the cloud while the wizard ran.
  if (!record || slot >= kSlotLimit || slot < 0) {
    ostrel::Debug::LogError("New campaign: no free save slot (first free index " + std::to_string(slot) + ")");
    if (Transitioner) Transitioner->StartCoroutine(Transitioner->CoroutineDisplayMainMenuWithMessage(kErrorNoFreeSlot));
    return false;
  }
  if (GameData::Current() == nullptr || GameData::GlobalVariables() == nullptr) {
    ostrel::Debug::LogError("New campaign: no session to start the game with");
    if (Transitioner) Transitioner->StartCoroutine(Transitioner->CoroutineDisplayMainMenuWithMessage(kErrorSaveUnreadable));
    return false;
  }
  GameData::Current()->SetCurrentSaveIndex(slot);
  // The global variables are reset for the party's size, 4 for a party of four, before the new
  // record goes to GameData.
  GameData::GlobalVariables()->ResetAll(static_cast<int>(record->HeroInfo.size()));
  GameData::Initialize(record);
  CampaignModel* campaign = UserCollectionManager::GetCampaign(record->CampaignId, true);
  LevelLoader* loader = LevelLoader::Current();
  // A campaign with a tutorial opens directly in its first adventure. Any other campaign, or an id
  // that is not found, starts in the rest scene. Launcher takes precedence over the level loader
  // when it is set.
  if (campaign != nullptr && campaign->HasTutorial) {
    AdventureModel* first = UserCollectionManager::GetAdventure(record->CurrentAdventureId, false);
    if (Launcher) Launcher->TitlescreenToGame(record, first, true);
    else if (loader) loader->TitlescreenToGame(record, first, true);
  } else {
    if (Launcher) Launcher->TitlescreenToRestScene(record, true);
    else if (loader) loader->TitlescreenToRestScene(record, true);
  }
  if (!Launcher && !loader) ostrel::Debug::LogError("New campaign: no scene loader");
  // Comes after the hand-over, since it drops DataModel and registers the page handlers afresh for
  // the next run.
  Reset();
  return true;
}

void GameSetupController::SavedGameInput(bool proceeded, int index, bool isNew, bool loadBackupFile, bool) {
  if (proceeded) {
    // A result flagged as new starts no load; the wizard's own pages carry a new campaign forward.
    if (isNew) return;
    StartCoroutine(TransitionToLoadGame(index, loadBackupFile));
    // Safe for the routine just started, which works from its own copies of the index and the
    // backup flag and does not read DataModel.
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
  // Awaited here instead of started on its own, so the input hold lasts until the load routine has
  // finished.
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
  // Stays true only for a record whose scene is Rest, MapRoom or Game. A null record and an
  // unsupported scene then share one failure path, ahead of any change to GameData.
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
  // Only a save made in the Game scene with an adventure id other than -1 resumes its adventure.
  // Rest, MapRoom, and Game with an id of -1 all open the rest scene.
  if (record->CurrentScene == Scene::Game && record->CurrentAdventureId != -1)
    loader->TitlescreenToGame(record, UserCollectionManager::GetAdventure(record->CurrentAdventureId, false), false);
  else
    loader->TitlescreenToRestScene(record, false);
}

void GameSetupController::LoadFailed() {
  // On the transitioner: the way back deactivates this wizard, and its routines with it.
  if (Transitioner) Transitioner->StartCoroutine(Transitioner->CoroutineDisplayMainMenuWithMessage(kErrorSaveUnreadable));
}

// Tests activeSelf and not the hierarchy, so a page left switched on under an inactive parent is
// hidden too.
void GameSetupController::HidePages() {
  if (SavedGames && SavedGames->gameObject()->activeSelf()) SavedGames->Hide();
  for (ISelectionMenu* page : std::initializer_list<ISelectionMenu*>{
           CampaignPage, DifficultyController.get(), StartingItems.get(), PartyName.get()})
    if (page != nullptr)
      if (ostrel::GameObject* root = page->Root(); root != nullptr && root->activeSelf()) page->Hide();
  if (HeroSelect && HeroSelect->gameObject()->activeSelf()) {
    // The hero page is switched off directly, with its routines stopped first so that a show or
    // hide in progress does not carry on.
    HeroSelect->StopAllCoroutines();
    HeroSelect->gameObject()->SetActive(false);
  }
}

}  // namespace MOSK::VARN
