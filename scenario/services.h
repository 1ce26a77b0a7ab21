#pragma once
// What the scenario runtime uses of the layers built after it: the in-game
// interface (message popups, heads-up display, cameras, sound cues), the
// cloud save and the start-up object's input delay. Each provider registers
// itself here when it initialises and clears its entry when it shuts down.
//
// With nothing registered the callers take a neutral path and one warning is
// logged per service: a message counts as shown and at once closed, a
// question as cancelled, a camera does not move, no cloud sync runs and there
// is no input delay.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/enums.h"
#include "content/localization_packet.h"
#include "content/runtime_asset.h"
#include "foundation/widgets/interface_services.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"
#include "scenario/scene_id.h"

namespace ostrel {
class GameObject;
class Texture2D;
}
namespace MOSK::Common {
class CutsceneModel;
}
namespace ostrel::graphs {
template <class T>
class FsmVariable;
}

namespace MOSK::VARN {

class Hero;
class TileModel;

// --- Message popups -----------------------------------------------------------

enum class PopupCenterOn : int { Top = 0, Bottom = 1, Center = 2, Porthole = 3, OutsideIcon = 4 };

// Where a popup shows; the default (all zero) is the placement every caller of
// the scenario uses.
struct PopupOptions {
  PopupOptions() = default;
  PopupOptions(bool useWorldPosition, PopupCenterOn pivot, const ostrel::Vector3& worldPosition, int extraSpriteId)
      : UseWorldPosition(useWorldPosition), Pivot(pivot), WorldPosition(worldPosition), ExtraSpriteId(extraSpriteId) {}

  bool UseWorldPosition = false;
  PopupCenterOn Pivot = PopupCenterOn::Top;
  ostrel::Vector3 WorldPosition{};
  // The numbered banner shown in the popup; 0 or less shows none.
  int ExtraSpriteId = 0;
};

// The additional lines of the attack message: two numbers shown when above 0
// and the key of an extra line (none when empty).
struct MessageAdditionalInfo {
  MessageAdditionalInfo() = default;
  MessageAdditionalInfo(int data0, int data1, std::string keyExtraText)
      : Data0(data0), Data1(data1), KeyExtraText(std::move(keyExtraText)) {}

  int Data0 = 0;
  int Data1 = 0;
  std::string KeyExtraText;
};

// The captions of a confirm/cancel question.
struct ConfirmCancelLocalization {
  ConfirmCancelLocalization(const std::string& keyConfirm, const std::string& keyCancel)
      : ConfirmLocalization(keyConfirm), CancelLocalization(keyCancel) {}
  ConfirmCancelLocalization(::LocalizationPacket confirmLocalization, ::LocalizationPacket cancelLocalization)
      : ConfirmLocalization(std::move(confirmLocalization)), CancelLocalization(std::move(cancelLocalization)) {}

  ::LocalizationPacket ConfirmLocalization;
  ::LocalizationPacket CancelLocalization;
};

// One choice of a multiple-choice message.
struct MessageChoiceItem {
  // The label.
  ::LocalizationPacket Localization;
  bool HasDependencies = false;
  // The graph bool that gates the choice (may be missing).
  std::shared_ptr<ostrel::graphs::FsmVariable<bool>> Requirement;
  // The graph event sent when chosen; empty for none.
  std::string Event;

  // True without dependencies; otherwise the requirement's value (false when missing).
  bool HasMetRequirement() const;
  // An item without an event is invalid ("Null event detected!"); otherwise
  // its label's packet decides.
  bool IsValid(bool allowNull, std::string& errorMessage) const;
};

// A modal message dialog. Each Show refuses (false, with the error "Trying to
// display message while one is already open") while a message shows.
// A multiple choice answers a cancel with the cancel choice, or with an empty
// item (no label, no event) when none was offered.
class IMessagePopup {
 public:
  using ProgressDelegate = std::function<void()>;
  using DecisionDelegate = std::function<void(bool)>;
  // The chosen item; on a cancel, an item without an event (none was chosen).
  using ChoiceSelectedDelegate = std::function<void(const MessageChoiceItem&)>;
  // +1 or -1 at each press of the counter.
  using ChallengeValueChangedDelegate = std::function<void(int)>;
  // The index pressed, at each press.
  using PlayerChoiceValueChangedDelegate = std::function<void(int)>;
  using HighlightChoiceValueChangedDelegate = std::function<void(int)>;
  // At the end of a selection: true when the players skipped.
  using PlayerChoiceDelegate = std::function<void(bool)>;
  using HighlightChoiceDelegate = std::function<void(bool)>;
  // Asked before a confirm or choice press is taken.
  using CanProceedDelegate = std::function<bool()>;
  static constexpr int kPlayerTextureCount = 5;
  // One portrait per party slot; an empty entry shows no button.
  using PlayerTextures = std::array<std::shared_ptr<ostrel::Texture2D>, kPlayerTextureCount>;

  virtual ~IMessagePopup() = default;
  virtual bool IsShowingMessage() const = 0;
  virtual bool ShowNormalMessage(const std::string& messageText, const PopupOptions& placement,
                                 bool fullscreenButtonEnabled, ProgressDelegate callbackProgress) = 0;
  virtual bool ShowConfirmCancelMessage(const std::string& messageText, const std::string& labelConfirm,
                                        const std::string& labelCancel, const PopupOptions& placement,
                                        DecisionDelegate callbackDecision) = 0;
  virtual bool ShowMultipleChoiceMessage(const std::string& messageText, const PopupOptions& placement,
                                         const std::vector<MessageChoiceItem>& items,
                                         const std::optional<MessageChoiceItem>& cancelChoice,
                                         ChoiceSelectedDelegate callbackChoice,
                                         std::function<bool()> callbackCanProceed) = 0;
  virtual bool ShowAdditionalInformationMessage(const std::string& messageText, const PopupOptions& placement,
                                                const MessageAdditionalInfo& info,
                                                ProgressDelegate callbackProgress) = 0;
  // A counter from 0 to 99 with + and -: callbackValueChanged at each press,
  // then callbackChallenge with true on confirm, false on cancel (canCancel).
  virtual bool ShowChallengeMessage(const std::string& messageText, const PopupOptions& placement, bool canCancel,
                                    DecisionDelegate callbackChallenge,
                                    ChallengeValueChangedDelegate callbackValueChanged) = 0;
  // One portrait button per texture; the choice callback gets false on
  // confirm, true on skip (offered when canSkip).
  virtual bool ShowPlayerSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                       const PlayerTextures& playerTextures, CanProceedDelegate canProceedCallback,
                                       PlayerChoiceDelegate playerChoiceCallback,
                                       PlayerChoiceValueChangedDelegate playerChoiceValueChangedCallback,
                                       bool canSkip) = 0;
  // The board highlights (objects with a GameViewHighlight) become the
  // choices; an empty entry is offered as nothing but keeps its index.
  virtual bool ShowHighlightSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                          const std::vector<ostrel::Ref<ostrel::GameObject>>& highlights,
                                          CanProceedDelegate canProceedCallback,
                                          HighlightChoiceDelegate highlightChoiceCallback,
                                          HighlightChoiceValueChangedDelegate highlightChoiceValueChangedCallback,
                                          bool canSkip) = 0;
  // Close(true, null).
  void Close() { Close(true, nullptr); }
  // Drops the callbacks; fades out when tween and showing, else hides at once.
  virtual void Close(bool tween, std::function<void()> finishedCallback) = 0;
  // Alpha 1 or 0 without closing (IsShowingMessage stays true).
  virtual void SetVisibility(bool visible) = 0;
};

// The refusal every popup logs.
inline constexpr const char* kPopupAlreadyOpen = "Trying to display message while one is already open";

// --- Heads-up display ------------------------------------------------------------

class IThreatMeter {
 public:
  virtual ~IThreatMeter() = default;
  virtual void AddMarker(int threat) = 0;
  virtual void HighlightMarker(int threat, bool showFX) = 0;
  virtual void RemoveMarker(int threat, bool tween) = 0;
  virtual void Reset() = 0;
  virtual void ResetHighlightMarker() = 0;
  virtual void SetGlobalDarkness(bool on) = 0;
  virtual void SetMaxThreat(int maxThreat) = 0;
  virtual void SetThreat(int threat, bool instant) = 0;
  // Lays the markers out again for the current maximum.
  virtual void UpdateMarkerPositions() = 0;
};

// The phase banner.
class INewRoundVisual {
 public:
  virtual ~INewRoundVisual() = default;
  virtual void SetPhaseTitle(const std::string& key) = 0;
  virtual void Show(bool tween) = 0;
  virtual void Hide(bool tween) = 0;
};

// The tile label shown over a tapped tile.
class ITileCallout {
 public:
  virtual ~ITileCallout() = default;
  // Shows the model's id and box mark at the world position.
  virtual void Load(const TileModel* tileModel, const ostrel::Vector3& worldPosition) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

// The hero menu.
class IHeroMenuDialog {
 public:
  virtual ~IHeroMenuDialog() = default;
  // Fills the menu for the current party.
  virtual void Load() = 0;
  // Shows the menu (after Load), with its tween or at once.
  virtual void Show(bool tween) = 0;
  // Shows a last-stand test of the damage type for the hero.
  virtual void PerformLastStand(Hero* hero, int testType) = 0;
};

// The heads-up display root, as the scenario uses it.
class IUIGame : public MOSK::Common::IUIGameServices {
 public:
  virtual IMessagePopup* MessageDialog() = 0;
  virtual IMessagePopup* MessageDialogEnemyActivation() = 0;
  virtual IMessagePopup* MessageDialogTutorialGameScene() = 0;
  virtual IMessagePopup* MessageDialogTutorialRestScene() = 0;
  virtual IThreatMeter* ThreatMeter() = 0;
  virtual INewRoundVisual* RoundVisual() = 0;
  virtual ITileCallout* TileCallout() = 0;
  virtual IHeroMenuDialog* HeroMenuDialog() = 0;
  // True while one of the three message dialogs shows or the spawn animation runs.
  virtual bool IsShowingMessage() const = 0;
  virtual bool IsLocked() const = 0;
  virtual void SetIsLocked(bool locked) = 0;
  // The element gate (CanClickElement applies it): forced elements, when
  // any, are the only ones that may be clicked; locked ones may not be.
  virtual void AddForcedElement(MOSK::Common::UI_Element element) = 0;
  virtual void RemoveForcedElement(MOSK::Common::UI_Element element) = 0;
  virtual void ClearForcedElements() = 0;
  virtual void AddLockedElement(MOSK::Common::UI_Element element) = 0;
  virtual void RemoveLockedElement(MOSK::Common::UI_Element element) = 0;
  // The last element a click reached through the gate.
  virtual MOSK::Common::UI_Element LastTutorialClicked() const = 0;
  virtual void SetLastTutorialClicked(MOSK::Common::UI_Element element) = 0;
  // The lore gain animation runs.
  virtual bool IsLoreTweening() const = 0;
  // The rest scene's city page.
  virtual void SetCityPageVisibility(bool visible) = 0;
  // The autosave label (a scene object shown while an autosave runs).
  virtual void SetAutoSavingVisible(bool visible) = 0;
  // The objective label: a key's text, or an already resolved text.
  virtual void SetObjectiveKey(const std::string& key) = 0;
  virtual void SetObjectiveText(const std::string& text) = 0;
  virtual void AddAdventureRule(const std::string& resolvedText) = 0;
  virtual void ClearAdventureRules() = 0;
  virtual void AnimateLoreGain(int loreAmount, const std::string& gainedSource) = 0;
  virtual void CloseAllMessageDialogs() = 0;
  virtual void ResetForScene(Scene scene) = 0;
  virtual void SetInputBlocker(bool on) = 0;
  virtual void SetLoadingScreenMessage(const std::string& key) = 0;
  // The full-screen cover: forward covers, backward uncovers; the routine ends with the tween.
  // `reset` plays the tween from its start instead of from where it stands.
  virtual ostrel::Routine PlaySceneTransition(bool forward, bool reset) = 0;
  // "Small", "Default" or "Large" text in the six message popups.
  virtual void SetMessageFontSize(const std::string& fontsize) = 0;

  // The scene moves' parts of the display; an interface without them ignores the calls.
  // The loading screen's picture: a campaign's image, or none (null).
  virtual void SetLoadingScreenTexture(::RuntimeSprite* image) { (void)image; }
  // The loading screen and the in-game display panels.
  virtual void SetPanelLoadingScreenActive(bool on) { (void)on; }
  virtual void SetPanelGameActive(bool on) { (void)on; }
  // Covers the screen at once (the transitioner's panel alpha and tween factor 1).
  virtual void CoverSceneTransitionAtOnce() {}
};

// --- Cameras --------------------------------------------------------------------------

// The board camera (the world camera, or the battleboard camera).
class ICameraController {
 public:
  virtual ~ICameraController() = default;
  virtual bool IsCameraMoving() const = 0;
  // World position of the focal point.
  virtual ostrel::Vector3 FocalPoint() const = 0;
  virtual float ZoomPercentage() const = 0;
  virtual void ForceZoom(float percentage) = 0;
  virtual void SnapCameraTo(const ostrel::Vector3& position, float zoomPercentage) = 0;
  virtual void MoveCameraTo(const ostrel::Vector3& position, float duration = 1.5f,
                            std::optional<float> zoom = std::nullopt) = 0;
  // The same; `finished` runs once the camera has arrived.
  virtual void MoveCameraTo(const ostrel::Vector3& position, float duration, std::optional<float> zoom,
                            std::function<void()> finished) = 0;
  // The players' camera input (pan, zoom, orbit).
  virtual bool InputEnabled() const = 0;
  virtual void SetInputEnabled(bool enabled) = 0;
  // The players' speed preferences as fractions 0..1 (the options page).
  virtual void SetPanSpeedPercentage(float fraction) = 0;
  virtual void SetZoomSpeedPercentage(float fraction) = 0;
  virtual void SetOrbitSpeedPercentage(float fraction) = 0;
};

// --- Sound cues ---------------------------------------------------------------------------



class IScenarioAudio : public MOSK::Common::IAudioCues {
 public:
  virtual void SwitchToAdventurePlaylistController() = 0;
  virtual void SwitchToBattleboardPlaylistController() = 0;
  virtual void PlayThreatThresholdReached() = 0;
  virtual void PlayBoardElementPoof() = 0;
  virtual void PlayRevealTile() = 0;
  virtual void FadeOutRestsceneAmbient(bool fromRestScene) = 0;
  virtual void PlayMapMusic(RestAreaTypes restArea, bool fromGameScene, bool fromRestScene) = 0;
  virtual void PlayRestsceneAmbient() = 0;
  virtual void PlayTitlescreenMusic(bool fromGameScene, bool fromRestScene) = 0;
  virtual void PlayTokenClick(int tokenType) = 0;
  virtual void PlayTokenFalling(float delay) = 0;
  virtual void PlayTokenHitGround(float delay) = 0;
  virtual void PlayWindHowl() = 0;
};

// --- Cloud save ---------------------------------------------------------------------------

class ICloudSaveController {
 public:
  virtual ~ICloudSaveController() = default;
  // The component exists and has run its start-up.
  virtual bool IsInitialized() const = 0;
  // Online, signed in, cloud credentials ready.
  virtual bool CanSyncFiles() const = 0;
  // Ends when the slot's files are synchronised.
  virtual ostrel::Routine CoroutineSyncCloudSlot(int slotIndex, std::string slotGUID) = 0;
};

class CloudSaveTools {
 public:
  // MD5 of the file's bytes, 32 lower-case hex digits. Throws
  // FileNotFoundException for a missing file, IOException for one that
  // cannot be read.
  static std::string GetFileChecksum(const std::string& path);
};

// --- Input blocker ----------------------------------------------------------------------------

// A hold on the interface's input blocker: the blocker is up while any hold
// lives, so routines that overlap never lower each other's blocker. A hold
// held by a routine goes with the routine's frame when the routine stops.
class InputHold {
 public:
  InputHold() = default;
  InputHold(InputHold&& other) noexcept : held_(other.held_) { other.held_ = false; }
  InputHold& operator=(InputHold&& other) noexcept {
    if (this != &other) {
      Release();
      held_ = other.held_;
      other.held_ = false;
    }
    return *this;
  }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;
  ~InputHold() { Release(); }
  bool held() const { return held_; }
  void Release();

 private:
  friend class ScenarioServices;
  explicit InputHold(bool held) : held_(held) {}
  bool held_ = false;
};

// --- Registration -----------------------------------------------------------------------------

class ScenarioServices {
 public:
  // A new hold on the input blocker (the blocker goes up with the first one).
  static InputHold HoldInput();
  // Holds alive now.
  static int InputHolds();

  static void SetUIGame(IUIGame* ui);
  static IUIGame* UIGame();
  static void SetAudio(IScenarioAudio* audio);
  static IScenarioAudio* Audio();
  static void SetCloudSave(ICloudSaveController* cloud);
  static ICloudSaveController* CloudSave();

  // The registered entry, or null after one warning per service ("<what> is not registered").
  static IUIGame* UIGameOrWarn();
  static IScenarioAudio* AudioOrWarn();
  static ICloudSaveController* CloudSaveOrWarn();

  // Forgets which warnings were given (tests).
  static void ResetWarnings();

  // --- Neutral paths -------------------------------------------------------------------
  // Show through the popup, or (no popup) count the message as shown and closed:
  // the callback runs at once. False when the popup refuses.
  static bool ShowNormalMessage(IMessagePopup* popup, const std::string& messageText,
                                IMessagePopup::ProgressDelegate callbackProgress);
  // No popup: the question counts as cancelled (callback with false).
  static bool ShowConfirmCancelMessage(IMessagePopup* popup, const std::string& messageText,
                                       const std::string& labelConfirm, const std::string& labelCancel,
                                       IMessagePopup::DecisionDelegate callbackDecision);
  // No popup: the cancel choice when one is given, else nothing is chosen.
  static bool ShowMultipleChoiceMessage(IMessagePopup* popup, const std::string& messageText,
                                        const std::vector<MessageChoiceItem>& items,
                                        const std::optional<MessageChoiceItem>& cancelChoice,
                                        IMessagePopup::ChoiceSelectedDelegate callbackChoice);
  static bool IsShowingMessage();
  // The one global input delay, held by the start-up object (PersistentGameObject,
  // which counts it down each frame): seconds during which taps and saving are
  // held back; 0 without that object.
  static float InputDelay();
  // Sets it (clamped to 0 .. 2 s); nothing without the start-up object.
  static void SetInputDelay(float seconds);
  // Raises it to at least `seconds`; never lowers it.
  static void RaiseInputDelay(float seconds);
  // Camera state: not moving without a camera.
  static bool IsCameraMoving(const ICameraController* camera);
};

// --- Front-end menus and the campaign interlude (used by the scene loader) ------------

// The campaign-map room of the "MapRoom" scene.
class IMapRoomVisuals {
 public:
  virtual ~IMapRoomVisuals() = default;
  // The scene objects of the map and of its camera rig; null when absent.
  virtual ostrel::GameObject* MapParent() = 0;
  virtual ostrel::GameObject* MapCameraParent() = 0;
  // The map camera's post effect (the moves switch it off) and the mip-map
  // animation ("MipMapBias_ZoomIn", "MipMapBias_Idle").
  virtual void SetCameraEffectsEnabled(bool enabled) = 0;
  virtual void PlayMipMapAnimation(const std::string& clip) = 0;
  // Back to the clip's first frame without playing it.
  virtual void RewindMipMapAnimation(const std::string& clip) { (void)clip; }
  // The room's own object, switched off and on again to restart its scenery.
  virtual void SetRoomActive(bool on) { (void)on; }
  virtual void LoadPaths(int upcomingAdventureId, const std::vector<int>& completedAdventureIds) = 0;
  virtual void MapVisual(bool show) = 0;
  virtual void PlaceLocationSockets(const std::vector<int>& adventureIds) = 0;
  virtual void ResetCamera() = 0;
  virtual void SetBlur(bool enabled) = 0;
  // The map camera placed for the new-campaign and saved-games pages.
  virtual void SetCameraForGameSetup() {}
};

// The rest scenery of the "RestLocations" scene.
class IRestAreaVisuals {
 public:
  virtual ~IRestAreaVisuals() = default;
  virtual ostrel::GameObject* RestLocationsParent() = 0;
  virtual void SetRestAreaType(RestAreaTypes type) = 0;
};

// The title menu.
class IStartUpMenu {
 public:
  virtual ~IStartUpMenu() = default;
  // Activates the menu, starts its show routine and the language-support load.
  virtual void Show() = 0;
};

// The title menu's New campaign and Load campaign buttons, which the cloud
// sync locks while it runs.
class ITitleButtons {
 public:
  virtual ~ITitleButtons() = default;
  virtual void SetButtonsInteractivity(bool interactable) = 0;
  // Both buttons enabled.
  virtual bool ButtonsInteractable() const = 0;
};

// The campaign-map interface.
class IUIMapScene {
 public:
  virtual ~IUIMapScene() = default;
  virtual void Load(bool firstLoad) = 0;
  virtual void Unload() = 0;
};

// The rest-scene interface.
class IUIRestScene {
 public:
  virtual ~IUIRestScene() = default;
  virtual void ResetScene() = 0;
};

// The cutscene panel of the interface.
class ICutsceneController {
 public:
  virtual ~ICutsceneController() = default;
  // The controller's object on or off.
  virtual void SetActive(bool on) = 0;
  // Ends once the cutscene's text, picture and sounds are ready.
  virtual ostrel::Routine CoroutineLoadCutscene(const MOSK::Common::CutsceneModel* cutscene, std::string campaignTitleKey,
                                                bool isNew) = 0;
  // Ends when the cutscene has played (or was skipped).
  virtual ostrel::Routine CoroutinePlayCutscene() = 0;
  virtual void Unload() = 0;
};

// Providers register while they live; the *OrWarn reads log one warning per
// service when nothing is registered, and the caller skips the call.
class FrontEndServices {
 public:
  static void SetMapRoom(IMapRoomVisuals* v) { mapRoom_ = v; }
  static void SetRestArea(IRestAreaVisuals* v) { restArea_ = v; }
  static void SetStartUpMenu(IStartUpMenu* v) { startUpMenu_ = v; }
  static void SetUIMapScene(IUIMapScene* v) { mapScene_ = v; }
  static void SetUIRestScene(IUIRestScene* v) { restScene_ = v; }
  static void SetCutsceneController(ICutsceneController* v) { cutscene_ = v; }
  static void SetTitleButtons(ITitleButtons* v) { titleButtons_ = v; }
  static ITitleButtons* TitleButtons() { return titleButtons_; }
  static ITitleButtons* TitleButtonsOrWarn();
  static ICutsceneController* CutsceneController() { return cutscene_; }
  static ICutsceneController* CutsceneControllerOrWarn();
  static IMapRoomVisuals* MapRoom() { return mapRoom_; }
  static IRestAreaVisuals* RestArea() { return restArea_; }
  static IStartUpMenu* StartUpMenu() { return startUpMenu_; }
  static IUIMapScene* UIMapScene() { return mapScene_; }
  static IUIRestScene* UIRestScene() { return restScene_; }
  static IMapRoomVisuals* MapRoomOrWarn();
  static IRestAreaVisuals* RestAreaOrWarn();
  static IStartUpMenu* StartUpMenuOrWarn();
  static IUIMapScene* UIMapSceneOrWarn();
  static IUIRestScene* UIRestSceneOrWarn();
  static void ResetWarnings();

 private:
  static inline IMapRoomVisuals* mapRoom_ = nullptr;
  static inline IRestAreaVisuals* restArea_ = nullptr;
  static inline IStartUpMenu* startUpMenu_ = nullptr;
  static inline IUIMapScene* mapScene_ = nullptr;
  static inline IUIRestScene* restScene_ = nullptr;
  static inline ICutsceneController* cutscene_ = nullptr;
  static inline ITitleButtons* titleButtons_ = nullptr;
};

}  // namespace MOSK::VARN
