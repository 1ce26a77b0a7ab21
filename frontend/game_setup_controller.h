#pragma once
// The title screen's road into play. Here: loading a saved game through the
// saved-games page; the new-campaign pages register their first page when
// they exist.

#include <memory>

#include "frontend/menu_screen.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"

namespace MOSK::VARN {

class MenuTransitioner;
class SavedGameController;
struct SerializedGame;

class GameSetupController : public ostrel::Behaviour {
 public:
  static constexpr float kBlackFadeTime = 1.0f;
  static constexpr const char* kErrorSaveUnreadable = "UI_ERROR_SAVE_UNREADABLE";

  ostrel::Ref<MenuTransitioner> Transitioner;
  ostrel::Ref<ostrel::GameObject> PartySelectPage;
  ostrel::Ref<SavedGameController> SavedGames;
  // The campaign page, once the new-campaign pages exist.
  ISelectionMenu* CampaignPage = nullptr;
  std::shared_ptr<SerializedGame> DataModel;

  bool HasFirstMenu() const { return CampaignPage != nullptr; }
  void ShowFirstMenu();
  void ShowSavedGameMenu();
  void RegisterSelectionPages();
  void UnregisterSelectionPages();
  void Reset();
  // Every page hidden at once (behind the black fade).
  void HidePages();

  void SavedGameInput(bool proceeded, int index, bool isNew, bool loadBackupFile, bool automaticSelection);
  ostrel::Routine TransitionToLoadGame(int index, bool loadBackupFile);
  ostrel::Routine CoroutineLoadSavedGame(int index, bool loadBackupFile);

 protected:
  void OnDestroy() override;

 private:
  // Clears the black fade, tells the user and goes back to the title menu; the slot is left as it is.
  void LoadFailed();
  int savedGameHandler_ = -1;
};

}  // namespace MOSK::VARN
