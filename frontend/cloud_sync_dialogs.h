#pragma once
// The cloud sync's panels and dialogs on the game's toolkit. Their layout is
// data: the sync template ("Prefabs/UI/KelvConnectSync", a JSON file of the
// data folder) describes the syncing panel, the sync-failed panel and the
// three dialogs; Install builds the panels' content into the HUD's two sync
// panels and each dialog into the HUD's holder of that name, then places
// KelvConnectSyncUI, which shows them for the cloud save controller.

#include <cstdint>
#include <optional>
#include <string>

#include "online/varn_cloud_save_controller.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/io/reflection.h"

namespace ostrel {
class GameObject;
}
namespace ostrel::ui {
class TweenAlpha;
class UIButton;
class UILabel;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class UI_Game;

// Local or cloud copy: asked when the local copy of a slot is newer.
class UISaveSlotConflict : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelSaveSlotConflict;
  ostrel::Ref<ostrel::ui::UILabel> LabelSlotIndex;
  ostrel::Ref<ostrel::ui::UILabel> LabelPartyName;
  ostrel::Ref<ostrel::ui::UILabel> LabelLocalLastModified;
  ostrel::Ref<ostrel::ui::UILabel> LabelRemoteLastModified;

  std::optional<bool> UploadToCloudChoice() const { return _uploadToCloudChoice; }
  void SetUploadToCloudChoice(std::optional<bool> choice) { _uploadToCloudChoice = choice; }

  bool IsVisible() const;
  void Reset();
  void FillConflictUI(int slotIndex, const std::string& partyName, int64_t localTimestamp, int64_t remoteTimestamp);
  // "{0} - [b]{1}[/b]\n{2}": the caption, older or newer in bold, the time in
  // the full pattern of the culture of the language preference.
  static std::string LastModifiedText(bool newer, int64_t ticks);
  void Show();
  void Hide();
  // Buttons: only the first press of a question counts.
  void OnUploadToKelvConnect();
  void OnDownloadToDevice();

 private:
  void OnSaveConflictHidden();
  std::optional<bool> _uploadToCloudChoice;
};

// Why not every slot was synced; stays until its continue button.
class UIUnableToSync : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelUnableToSync;
  ostrel::Ref<ostrel::ui::UILabel> LabelReason;

  void SetReason(const std::string& key);
  void Show();
  void Hide();
  void Reset();
  void OnContinueClicked() { Hide(); }
  bool IsVisible() const;

 private:
  void OnUnableToSyncHidden();
};

// Signed in but offline; stays until its continue button.
class UINoConnection : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelNoConnection;

  void Show();
  void Hide();
  void OnContinueClicked() { Hide(); }
  bool IsVisible() const;

 private:
  void OnNoConnectionHidden();
};

// The panels and dialogs as the cloud save controller asks for them. It
// registers itself as the controller's dialogs while it lives.
class KelvConnectSyncUI : public ostrel::Behaviour, public CloudSave::ICloudSyncDialogs {
 public:
  static constexpr float kFadeSeconds = 0.35f;
  static constexpr float kSyncFailedSeconds = 5.0f;

  ostrel::Ref<ostrel::GameObject> PanelKelvConnectSyncing;
  ostrel::Ref<ostrel::GameObject> PanelKelvConnectSyncFailed;
  ostrel::Ref<UISaveSlotConflict> SaveSlotConflictDialog;
  ostrel::Ref<UIUnableToSync> UnableToSyncDialog;
  ostrel::Ref<UINoConnection> KelvConnectNoConnection;

  static KelvConnectSyncUI* Current();

  void ShowSyncingPanel() override;
  void HideSyncingPanel() override;
  bool IsSyncingPanelShown() const override { return _syncingShown; }
  void ShowSyncFailedPanel() override;
  void ShowConflict(int slotIndex, const std::string& partyName, int64_t localTimestamp,
                    int64_t remoteTimestamp) override;
  bool IsConflictVisible() const override;
  std::optional<bool> TakeConflictChoice() override;
  void HideConflict() override;
  void ShowUnableToSync(const std::string& reasonKey) override;
  // Shown by the start-up menu and the sign-in dialog.
  void ShowNoConnection();
  bool IsNoConnectionShown() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  ostrel::Routine CoroutineHideSyncFailed(float displayTime);
  ostrel::Coroutine _hideFailed;
  bool _syncingShown = false;
};

namespace CloudSyncTemplate {

inline constexpr const char* kResource = "Prefabs/UI/KelvConnectSync";

// Builds one element of the template (and its children) under parent; false
// (logged) when the element does not read. Bounded: 8 levels, 64 children
// an element, sizes 1..4096, font sizes 8..96.
bool BuildElement(ostrel::GameObject* parent, const ostrel::Json& element, int depthBase);
// Builds the template's panels and dialogs into the HUD and places
// KelvConnectSyncUI on it; none (logged) when the template is missing or
// does not read. Install twice gives the first one.
KelvConnectSyncUI* Install(UI_Game* hud, const ostrel::Json& layout);
// The same from the data folder's template.
KelvConnectSyncUI* Install(UI_Game* hud);

}  // namespace CloudSyncTemplate

}  // namespace MOSK::VARN
