#pragma once
// Recording fakes of the services in services.h. All of them write into one
// ordered trace so that a test can state the order of calls across services.
//
// The popup answers from a scripted queue: "confirm", "cancel", "choice:N"
// (the N-th offered item) and "continue", each optionally after some frames
// ("confirm@3"). With an empty queue it keeps showing. The fakes that take
// frames are components, so the engine's frames drive them.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "scenario/services.h"
#include "scenario/ui_element_gate.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN::testing {

// The shared trace.
std::vector<std::string>& Trace();
std::vector<std::string> TakeTrace();

class FakeMessagePopup : public ostrel::Behaviour, public IMessagePopup {
 public:
  std::string label = "popup";
  // Queued answers (see above).
  std::deque<std::string> answers;
  bool visible = true;
  // Where the last normal message was placed.
  PopupOptions lastPlacement;
  // Whether the last normal message offered its continue control.
  bool lastContinueOffered = false;

  bool IsShowingMessage() const override { return showing_; }
  bool ShowNormalMessage(const std::string& messageText, const PopupOptions& placement, bool fullscreenButtonEnabled,
                         ProgressDelegate callbackProgress) override;
  bool ShowConfirmCancelMessage(const std::string& messageText, const std::string& labelConfirm,
                                const std::string& labelCancel, const PopupOptions& placement,
                                DecisionDelegate callbackDecision) override;
  bool ShowMultipleChoiceMessage(const std::string& messageText, const PopupOptions& placement,
                                 const std::vector<MessageChoiceItem>& items,
                                 const std::optional<MessageChoiceItem>& cancelChoice,
                                 ChoiceSelectedDelegate callbackChoice,
                                 std::function<bool()> callbackCanProceed) override;
  bool ShowAdditionalInformationMessage(const std::string& messageText, const PopupOptions& placement,
                                        const MessageAdditionalInfo& info,
                                        ProgressDelegate callbackProgress) override;
  bool ShowChallengeMessage(const std::string& messageText, const PopupOptions& placement, bool canCancel,
                            DecisionDelegate callbackChallenge, ChallengeValueChangedDelegate callbackValueChanged) override;
  bool ShowPlayerSelectMessage(const std::string& messageText, const PopupOptions& placement,
                               const PlayerTextures& playerTextures, CanProceedDelegate canProceedCallback,
                               PlayerChoiceDelegate playerChoiceCallback,
                               PlayerChoiceValueChangedDelegate playerChoiceValueChangedCallback, bool canSkip) override;
  bool ShowHighlightSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                  const std::vector<ostrel::Ref<ostrel::GameObject>>& highlights,
                                  CanProceedDelegate canProceedCallback, HighlightChoiceDelegate highlightChoiceCallback,
                                  HighlightChoiceValueChangedDelegate highlightChoiceValueChangedCallback,
                                  bool canSkip) override;
  using IMessagePopup::Close;
  void Close(bool tween, std::function<void()> finishedCallback) override;
  void SetVisibility(bool on) override;

  // Which portrait slots the last hero selection filled.
  std::vector<bool> textureSlots;
  // Which highlight entries the last highlight selection held.
  std::vector<bool> highlightSlots;

  void Update() override;
  // Answers at once when the head of the queue is due (no frame needed).
  void AnswerNow();

 private:
  bool BeginShow(const std::string& kind, const std::string& text);
  void Answer(const std::string& answer);

  bool showing_ = false;
  int frames_shown_ = 0;
  ProgressDelegate progress_;
  DecisionDelegate decision_;
  ChoiceSelectedDelegate choice_;
  std::vector<MessageChoiceItem> items_;
  std::optional<MessageChoiceItem> cancel_;
  // Challenges, hero and highlight selections: "delta:D" and "pick:N" press
  // (the message stays), "confirm" accepts when it may, "skip" and "cancel" end.
  DecisionDelegate challenge_;
  std::function<void(int)> valueChanged_;
  CanProceedDelegate canProceed_;
  std::function<void(bool)> selection_;
};

class FakeThreatMeter : public IThreatMeter {
 public:
  void AddMarker(int threat) override;
  void HighlightMarker(int threat, bool showFX) override;
  void RemoveMarker(int threat, bool tween) override;
  void Reset() override;
  void ResetHighlightMarker() override;
  void SetGlobalDarkness(bool on) override;
  void SetMaxThreat(int maxThreat) override;
  void SetThreat(int threat, bool instant) override;
  void UpdateMarkerPositions() override;
  // Runs inside SetMaxThreat, for tests that look at the session at that moment.
  std::function<void(int)> onSetMaxThreat;
  int maxThreat = 0;
  int threat = 0;
  std::vector<int> markers;
};

class FakeRoundVisual : public INewRoundVisual {
 public:
  void SetPhaseTitle(const std::string& key) override;
  void Show(bool tween) override;
  void Hide(bool tween) override;
  std::string title;
};

class FakeTileCallout : public ITileCallout {
 public:
  void Load(const TileModel* tileModel, const ostrel::Vector3& worldPosition) override;
  void Show() override;
  void Hide() override;
};

class FakeHeroMenu : public IHeroMenuDialog {
 public:
  void Load() override;
  void Show(bool tween) override;
  void PerformLastStand(Hero* hero, int testType) override;
};

// UI_Game with its three message dialogs (components on the same object).
class FakeUIGame : public ostrel::Behaviour, public IUIGame {
 public:
  void Awake() override;
  void OnDestroy() override;

  bool CanClickElement(MOSK::Common::UI_Element element) const override;
  IMessagePopup* MessageDialog() override { return main_; }
  IMessagePopup* MessageDialogEnemyActivation() override { return enemy_; }
  IMessagePopup* MessageDialogTutorialGameScene() override { return tutorial_; }
  IMessagePopup* MessageDialogTutorialRestScene() override { return tutorialRest_; }
  IThreatMeter* ThreatMeter() override { return &threatMeter; }
  INewRoundVisual* RoundVisual() override { return &roundVisual; }
  ITileCallout* TileCallout() override { return &tileCallout; }
  IHeroMenuDialog* HeroMenuDialog() override { return heroMenuOverride != nullptr ? heroMenuOverride : &heroMenu; }
  bool IsShowingMessage() const override;
  bool IsLocked() const override { return gate.IsLocked(); }
  void SetIsLocked(bool locked) override;
  void AddForcedElement(MOSK::Common::UI_Element element) override;
  void RemoveForcedElement(MOSK::Common::UI_Element element) override;
  void ClearForcedElements() override;
  void AddLockedElement(MOSK::Common::UI_Element element) override;
  void RemoveLockedElement(MOSK::Common::UI_Element element) override;
  MOSK::Common::UI_Element LastTutorialClicked() const override { return gate.LastTutorialClicked(); }
  void SetLastTutorialClicked(MOSK::Common::UI_Element element) override { gate.SetLastTutorialClicked(element); }
  void OnElementClicked(MOSK::Common::UI_Element element) override;
  bool IsLoreTweening() const override { return loreTweening; }
  void SetCityPageVisibility(bool visible) override;
  void SetAutoSavingVisible(bool visible) override;
  void SetObjectiveKey(const std::string& key) override;
  void SetObjectiveText(const std::string& text) override;
  void AddAdventureRule(const std::string& resolvedText) override;
  void ClearAdventureRules() override;
  void AnimateLoreGain(int loreAmount, const std::string& gainedSource) override;
  void CloseAllMessageDialogs() override;
  void ResetForScene(Scene scene) override;
  void SetInputBlocker(bool on) override;
  void SetLoadingScreenMessage(const std::string& key) override;
  ostrel::Routine PlaySceneTransition(bool forward, bool reset) override;
  void SetMessageFontSize(const std::string& fontsize) override;
  void SetLoadingScreenTexture(::RuntimeSprite* image) override;
  void SetPanelLoadingScreenActive(bool on) override;
  void SetPanelGameActive(bool on) override;
  void CoverSceneTransitionAtOnce() override;

  FakeMessagePopup* main() const { return main_; }
  FakeMessagePopup* enemy() const { return enemy_; }
  FakeMessagePopup* tutorial() const { return tutorial_; }
  FakeMessagePopup* tutorialRest() const { return tutorialRest_; }
  UIElementGate gate;
  bool loreTweening = false;

  FakeThreatMeter threatMeter;
  FakeRoundVisual roundVisual;
  FakeTileCallout tileCallout;
  FakeHeroMenu heroMenu;
  // A real menu to answer instead of the recording one.
  IHeroMenuDialog* heroMenuOverride = nullptr;
  std::string fontSize;
  std::string objective;
  std::vector<std::string> rules;
  bool autoSaving = false;
  bool inputBlocker = false;
  // While true, IsShowingMessage is true whatever the dialogs do.
  bool spawnAnimation = false;
  // Frames the scene transition takes.
  int transitionFrames = 1;

 private:
  FakeMessagePopup* main_ = nullptr;
  FakeMessagePopup* enemy_ = nullptr;
  FakeMessagePopup* tutorial_ = nullptr;
  FakeMessagePopup* tutorialRest_ = nullptr;
};

// A camera whose moves take `moveFrames` frames.
class FakeCamera : public ostrel::Behaviour, public ICameraController {
 public:
  std::string label = "camera";
  int moveFrames = 3;

  bool IsCameraMoving() const override { return frames_left_ > 0; }
  ostrel::Vector3 FocalPoint() const override { return focal_; }
  float ZoomPercentage() const override { return zoom_; }
  void ForceZoom(float percentage) override;
  void SnapCameraTo(const ostrel::Vector3& position, float zoomPercentage) override;
  void MoveCameraTo(const ostrel::Vector3& position, float duration, std::optional<float> zoom) override;
  void MoveCameraTo(const ostrel::Vector3& position, float duration, std::optional<float> zoom,
                    std::function<void()> finished) override;
  bool InputEnabled() const override { return inputEnabled_; }
  void SetInputEnabled(bool enabled) override;
  void SetPanSpeedPercentage(float fraction) override { panSpeed = fraction; }
  void SetZoomSpeedPercentage(float fraction) override { zoomSpeed = fraction; }
  void SetOrbitSpeedPercentage(float fraction) override { orbitSpeed = fraction; }
  void Update() override;
  float lastDuration = 0.0f;
  // The speed fractions last set (-1: never).
  float panSpeed = -1.0f, zoomSpeed = -1.0f, orbitSpeed = -1.0f;

 private:
  std::function<void()> finished_;
  bool inputEnabled_ = true;
  ostrel::Vector3 focal_{};
  float zoom_ = 0.5f;
  int frames_left_ = 0;
};

class FakeAudio : public IScenarioAudio {
 public:
  void PlayFx(const std::string& sound, float delay) override;
  void PlayDefaultWindowClose() override;
  void SwitchToAdventurePlaylistController() override;
  void SwitchToBattleboardPlaylistController() override;
  void PlayThreatThresholdReached() override;
  void PlayBoardElementPoof() override;
  void PlayRevealTile() override;
  void FadeOutRestsceneAmbient(bool fromRestScene) override;
  void PlayMapMusic(RestAreaTypes restArea, bool fromGameScene, bool fromRestScene) override;
  void PlayRestsceneAmbient() override;
  void PlayTitlescreenMusic(bool fromGameScene, bool fromRestScene) override;
  void PlayTokenClick(int tokenType) override;
  void PlayTokenFalling(float delay) override;
  void PlayTokenHitGround(float delay) override;
  void PlayWindHowl() override;
};

// A cloud save whose slot sync takes `syncFrames` frames. The trace notes the
// slot, the GUID and whether `logClosed` said the log was closed at the start.
class FakeCloudSave : public ICloudSaveController {
 public:
  bool initialized = true;
  bool canSync = true;
  int syncFrames = 5;
  std::function<bool()> logClosed;
  int syncs = 0;

  bool IsInitialized() const override { return initialized; }
  bool CanSyncFiles() const override { return canSync; }
  ostrel::Routine CoroutineSyncCloudSlot(int slotIndex, std::string slotGUID) override;
};

// Counts a start-up object's input delay down each frame while that object's
// own start (which loads the application's scenes) is kept from running.
class InputDelayTicker : public ostrel::Behaviour {
 public:
  ostrel::Ref<PersistentGameObject> target;

 protected:
  void Update() override;
};

// A start-up object that only holds the global input delay, for a test's lifetime.
class ScopedInputDelay {
 public:
  ScopedInputDelay();
  ~ScopedInputDelay();
  ScopedInputDelay(const ScopedInputDelay&) = delete;
  ScopedInputDelay& operator=(const ScopedInputDelay&) = delete;
  PersistentGameObject* persistent = nullptr;

 private:
  // Given to the start-up object when no catalogue is loaded, so that its
  // start keeps the collection as it was and logs no missing database.
  std::shared_ptr<VARN_Database> empty_;
};

// Registers fakes for a test's lifetime and clears the registrations after.
class ScopedServices {
 public:
  ScopedServices(IUIGame* ui, IScenarioAudio* audio, ICloudSaveController* cloud);
  ~ScopedServices();
};

}  // namespace MOSK::VARN::testing
