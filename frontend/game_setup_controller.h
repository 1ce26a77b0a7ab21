#pragma once
// The title screen's road into play: the new-campaign wizard's five pages
// (campaign, difficulty, heroes, starting items, party name), which page
// follows which and the save record they build, handed to the scene loader
// at the end; and loading a saved game through the saved-games page.

#include <memory>

#include "frontend/menu_screen.h"
#include "game_ui/services.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"

namespace MOSK::VARN {

class AdventureModel;
class CampaignDifficultySelection;
class CampaignSelectController;
class HeroSelectController;
class MenuTransitioner;
class PartyNameController;
class SavedGameController;
class StartingItemController;
struct SerializedGame;

// Where a finished wizard sends the new game; the scene loader unless replaced.
class INewGameLauncher {
 public:
  virtual ~INewGameLauncher() = default;
  virtual void TitlescreenToGame(std::shared_ptr<SerializedGame> record, AdventureModel* adventure, bool isNew) = 0;
  virtual void TitlescreenToRestScene(std::shared_ptr<SerializedGame> record, bool isNewCampaign) = 0;
};

class GameSetupController : public ostrel::Behaviour, public IGameSetup {
 public:
  static constexpr float kBlackFadeTime = 1.0f;
  static constexpr float kUnloadImagesDelay = 1.0f;
  static constexpr int kSlotLimit = 10;
  static constexpr const char* kErrorSaveUnreadable = "UI_ERROR_SAVE_UNREADABLE";
  static constexpr const char* kErrorNoFreeSlot = "UI_ERROR_NO_FREE_SLOT";

  ostrel::Ref<MenuTransitioner> Transitioner;
  ostrel::Ref<ostrel::GameObject> PartySelectPage;
  ostrel::Ref<SavedGameController> SavedGames;
  ostrel::Ref<CampaignSelectController> CampaignSelect;
  ostrel::Ref<HeroSelectController> HeroSelect;
  ostrel::Ref<StartingItemController> StartingItems;
  ostrel::Ref<CampaignDifficultySelection> DifficultyController;
  ostrel::Ref<PartyNameController> PartyName;
  ostrel::Ref<ostrel::GameObject> PanelTutorialPrompt;
  // The campaign page, once the new-campaign pages exist.
  ISelectionMenu* CampaignPage = nullptr;
  std::shared_ptr<SerializedGame> DataModel;
  // Null: the scene loader.
  INewGameLauncher* Launcher = nullptr;

  bool HasFirstMenu() const { return CampaignPage != nullptr; }
  void ShowFirstMenu();
  void ShowSavedGameMenu();
  void RegisterSelectionPages();
  void UnregisterSelectionPages();
  // IGameSetup.
  void Reset() override;
  void UnloadRuntimeTextures() override;
  void UnloadRuntimeAssets() override;
  // Every page hidden at once (behind the black fade).
  void HidePages();

  void CampaignMenuInput(bool proceeded);
  void DifficultyInput(bool proceeded);
  void HeroMenuInput(bool proceeded);
  void StartingItemInput(bool proceeded);
  void PartyNameInput(bool proceeded);
  void SavedGameInput(bool proceeded, int index, bool isNew, bool loadBackupFile, bool automaticSelection);
  ostrel::Routine TransitionToStartNewGame();
  ostrel::Routine CoroutineUnloadImages();
  // Writes the record into the first free slot and hands it to the scene loader; false when no slot is free.
  bool StartNewGame();
  ostrel::Routine TransitionToLoadGame(int index, bool loadBackupFile);
  ostrel::Routine CoroutineLoadSavedGame(int index, bool loadBackupFile);

 protected:
  void OnDestroy() override;

 private:
  // Clears the black fade, tells the user and goes back to the title menu; the slot is left as it is.
  void LoadFailed();
  // A transition from one page's hide to the next one's show, on the transitioner.
  void Transition(ostrel::Routine hide, ostrel::Routine show);
  int savedGameHandler_ = -1;
  int campaignHandler_ = -1;
  int difficultyHandler_ = -1;
  int heroHandler_ = -1;
  int itemsHandler_ = -1;
  int partyNameHandler_ = -1;
};

}  // namespace MOSK::VARN
