#pragma once
// The saved-games page: the save slots on the device, each a view that can
// be selected to slide out its tabs (resume, restart the adventure from the
// backup, delete), with the sync mark and, for synced slots, the cloud
// identity to copy. It is a page of the new-campaign wizard, which listens
// to its result and loads the chosen slot.

#include <memory>
#include <string>
#include <vector>

#include "frontend/menu_screen.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "scenario/save_records.h"

namespace ostrel::ui {
class TweenAlpha;
class TweenPosition;
class UIButton;
class UILabel;
class UIPanel;
class UISprite;
class UITexture;
class UIWidget;
}  // namespace ostrel::ui
namespace MOSK::Common {
class UITweenShowHide;
}

namespace MOSK::VARN {

class CascadingElements;
class SavedGameController;
class SlidingElement;

// The colour of the resume tab while the slot shows its backup.
inline constexpr float kBackupResumeColour[4] = {0.375f, 0.34375f, 0.3046875f, 1.0f};

class SaveSlot : public ostrel::Behaviour {
 public:
  static constexpr int kPortraits = 5;
  static constexpr float kClickDebounce = 0.35f;
  static constexpr float kTabTravel = 120.0f;

  ostrel::Event<SaveSlot*> SlotClicked;
  ostrel::Event<SaveSlot*, bool> ResumeClicked;
  ostrel::Event<SaveSlot*, bool> ResetClicked;
  ostrel::Event<SaveSlot*> DeleteClicked;

  ostrel::Ref<ostrel::GameObject> SaveEmpty, SaveInformation;
  ostrel::Ref<ostrel::ui::UISprite> SpriteBorder;
  ostrel::Ref<ostrel::ui::UILabel> LabelPartyName, LabelCampaignName, LabelSavedTime, LabelDifficulty;
  std::vector<ostrel::Ref<ostrel::ui::UITexture>> HeroImages;
  ostrel::Ref<ostrel::ui::UIButton> SlotButton, ButtonDeleteTab, ButtonResumeTab, ButtonResetTab;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenDeleteTab, TweenResumeTab, TweenResetTab;
  ostrel::Ref<ostrel::ui::TweenAlpha> TweenDarkener, TweenHighlightInterior;
  ostrel::Ref<ostrel::GameObject> KelvConnectSynced, KelvConnectNotSynced, MiddleContent, KelvConnectAssistance,
      LabelGUIDCopied;
  ostrel::Ref<SavedGameController> SavedGameControllerRef;

  std::shared_ptr<SerializedGame> Model;
  bool IsEmpty() const { return Model == nullptr; }
  bool IsSelected = false;
  bool IsAnimating = false;
  int SlotIndex = -2;
  bool DisplayBackup = false;
  bool _isSynced = false;

  static inline float s_timeLastClicked = -1000.0f;

  // A slot view with its widgets under parent.
  static SaveSlot* Build(ostrel::GameObject* parent, const std::string& name);

  void LoadModel(int slotIndex, std::shared_ptr<SerializedGame> model, bool isNew, bool backupExists);
  void ShowTabs();
  void HideTabs();
  void OnFinishedShowDelete();
  void OnFinishedShowResume();
  void OnFinishedShowReset();
  void SetKelvConnectSync(bool synced);
  void SwitchKelvConnectAssistance(bool show);
  bool IsAssistanceOpen() const;

  void OnButtonSlotClicked();
  void OnButtonResumeClicked();
  void OnButtonDeleteSlotClicked();
  void OnButtonResetAdventureClicked();
  void OnKelvConnectClicked();
  void OnCopyGUIDClicked();

  // The label texts of a record, as the view shows them.
  static std::string FormatSavedTime(int64_t ticks, const std::string& language);
  static std::string DifficultyKey(int difficulty);
  static std::string CampaignLabel(const SerializedGame& model, const std::string& unchanged);

 private:
  void PlayTabs(bool forward);
};

// What a slot's view shows: the main save when it reads, else a backup that reads, else nothing.
struct SlotChoice {
  std::shared_ptr<SerializedGame> model;
  bool displayBackup = false;
  // A backup that reads exists (only then is a restart offered).
  bool backupValid = false;
};

class SavedGameController : public ostrel::Behaviour, public ISelectionMenu {
 public:
  static SlotChoice ReadSlot(int index);

  static constexpr int kInvalidSaveSlot = -2;
  static constexpr float kPageFadeTime = 0.35f;
  static constexpr float kFrameFadeTime = 0.3f;
  static constexpr int kMaxNamedProducts = 4;

  // (proceeded, slot index, new mode, load backup, automatic selection)
  ostrel::Event<bool, int, bool, bool, bool> SelectionResult;
  bool IsNew = false;

  ostrel::Ref<ostrel::ui::UIPanel> PagePanel;
  ostrel::Ref<ostrel::ui::UILabel> PageTitle;
  ostrel::Ref<ostrel::GameObject> MissingProductDialog;
  ostrel::Ref<ostrel::ui::UILabel> LabelAllMissingProducts;
  ostrel::Ref<ostrel::ui::TweenAlpha> AddingProductDialog;
  ostrel::Ref<ostrel::ui::UILabel> LabelAddedProducts;
  ostrel::Ref<MOSK::Common::UITweenShowHide> DialogDeleteWarning, DialogResetAdventureWarning;
  ostrel::Ref<SlidingElement> ButtonContinue, ButtonBack, SpriteTitle;
  ostrel::Ref<CascadingElements> CascadingSaveSlots;
  ostrel::Ref<ostrel::ui::TweenAlpha> TweenSelectedSlot;
  ostrel::Ref<ostrel::GameObject> SlotList;

  std::vector<ostrel::Ref<SaveSlot>> SaveSlots;
  ostrel::Ref<SaveSlot> _slotToReset, _slotToDelete;
  int _indexSelected = kInvalidSaveSlot;
  bool _isLoadingBackup = false;

  // ISelectionMenu.
  void Show() override;
  void Hide() override;
  ostrel::GameObject* Root() override { return gameObject(); }

  ostrel::Routine CoroutineShow();
  ostrel::Routine CoroutineHide();
  void LoadPage();

  void OnSlotClicked(SaveSlot* slot);
  void OnSlotResumeClicked(SaveSlot* slot, bool loadBackup);
  void OnSlotResetClicked(SaveSlot* slot, bool loadBackup);
  void OnSlotDeleteClicked(SaveSlot* slot);
  void OnDeleteConfirmed();
  void OnDeleteCancelled();
  void OnResetConfirmed();
  void OnResetCancelled();
  void OnMissingProductDialogClicked();
  void OnAddedProductContinueClicked();
  void OnAddedProductBackClicked();
  void OnBackClicked();
  void OnContinueClicked();
  // Closes help panels and unselects; true when the clicked slot is another one.
  bool HideSelectedTabs(SaveSlot* clicked);

  // The dialog texts.
  static std::string MissingProductsText(const std::vector<int>& productIds);
  static std::string AddedProductsText(const std::vector<int>& productIds);
  // Products of the save the user lacks, and owned products the save does not record.
  static std::vector<int> MissingProducts(const SerializedGame& model);
  static std::vector<int> AddedProducts(const SerializedGame& model);

  ostrel::Routine CoroutineSelectSlot(ostrel::Ref<SaveSlot> slot);
  ostrel::Routine CoroutineUnselectSlot(ostrel::Ref<SaveSlot> slot, bool keepFrame);

  // Views kept for reuse.
  std::vector<ostrel::Ref<SaveSlot>> PoolSaveSlots;

 private:
  SaveSlot* SpawnSlot();
  void Despawn(SaveSlot* slot);
  void ShowMissingProductDialog(const std::vector<int>& productIds);
  void ShowAddedProductDialog(const std::vector<int>& productIds);
  ostrel::Routine CoroutineHideAddedProducts();
  ostrel::Routine DeleteSlotFiles(int index);
  void UpdateContinueButton();
  int spawned_ = 0;
};

}  // namespace MOSK::VARN
