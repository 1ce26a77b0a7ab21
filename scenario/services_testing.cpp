/*
 * Provides scripted fakes for the UI, threat meter, camera, audio and cloud save, each of which
 * appends a line to one shared trace so that a test can compare the exact order of effects. A
 * popup accepts one message at a time, stores its callbacks, and on each Update tries the next
 * queued answer, which closes the message and runs the matching callback. Camera moves, scene
 * transitions and cloud syncs take a configurable number of frames, so waiting code can be tested
 * as well. ScopedServices registers the fakes and clears the trace, so it has to be built before
 * the actions whose trace is checked.
 */
#include "scenario/services_testing.h"

#include <charconv>
#include <utility>

#include "platform/engine/core/debug.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/scriptable_object.h"

namespace MOSK::VARN::testing {

// The function-local static is built on first use, so a fake can write to it at any point without
// depending on initialisation order between source files.
std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

std::vector<std::string> TakeTrace() {
  std::vector<std::string> out;
  // Swapping with an empty vector hands over the lines and resets the trace in one step, so the
  // next call returns only what was noted since.
  out.swap(Trace());
  return out;
}

namespace {
void Note(std::string line) { Trace().push_back(std::move(line)); }
std::string B(bool v) { return v ? "true" : "false"; }

// "confirm@3" -> ("confirm", 3).
std::pair<std::string, int> SplitAnswer(const std::string& answer) {
  // For "confirm@3" the sign is at index 7, so the number is read from index 8 and the name is the
  // first seven characters. Without a sign the delay is 0, and it stays 0 if the text after the
  // sign is not a number, because from_chars then leaves the value alone.
  const size_t at = answer.find('@');
  if (at == std::string::npos) return {answer, 0};
  int frames = 0;
  std::from_chars(answer.data() + at + 1, answer.data() + answer.size(), frames);
  return {answer.substr(0, at), frames};
}
}  // namespace

// --- Popup ------------------------------------------------------------------------

bool FakeMessagePopup::BeginShow(const std::string& kind, const std::string& text) {
  // Every Show method passes through here before it stores anything. Returning false at this point
  // keeps the callbacks and recorded options of the open message intact; storing first would let a
  // refused message steal its answer.
  if (showing_) {
    ostrel::Debug::LogError(kPopupAlreadyOpen);
    Note(label + ".refused " + kind + " " + text);
    return false;
  }
  showing_ = true;
  // Answer delays count from the opening of each message, not from the previous answer.
  frames_shown_ = 0;
  Note(label + "." + kind + " " + text);
  return true;
}

bool FakeMessagePopup::ShowNormalMessage(const std::string& messageText, const PopupOptions& placement,
                                         bool fullscreenButtonEnabled, ProgressDelegate callbackProgress) {
  if (!BeginShow("normal", messageText)) return false;
  lastPlacement = placement;
  lastContinueOffered = fullscreenButtonEnabled;
  progress_ = std::move(callbackProgress);
  return true;
}

bool FakeMessagePopup::ShowConfirmCancelMessage(const std::string& messageText, const std::string&, const std::string&,
                                                const PopupOptions&, DecisionDelegate callbackDecision) {
  if (!BeginShow("confirm", messageText)) return false;
  decision_ = std::move(callbackDecision);
  return true;
}

bool FakeMessagePopup::ShowMultipleChoiceMessage(const std::string& messageText, const PopupOptions&,
                                                 const std::vector<MessageChoiceItem>& items,
                                                 const std::optional<MessageChoiceItem>& cancelChoice,
                                                 ChoiceSelectedDelegate callbackChoice, std::function<bool()>) {
  if (!BeginShow("choice", messageText)) return false;
  items_.clear();
  // Only items whose requirement is met are kept, so the index in a "choice:" answer counts
  // offered items, not the caller's list.
  for (const MessageChoiceItem& item : items)
    if (item.HasMetRequirement()) items_.push_back(item);
  // May be empty. Answer then passes a default-constructed item to the choice callback on
  // "cancel".
  cancel_ = cancelChoice;
  choice_ = std::move(callbackChoice);
  return true;
}

bool FakeMessagePopup::ShowAdditionalInformationMessage(const std::string& messageText, const PopupOptions&,
                                                        const MessageAdditionalInfo& info,
                                                        ProgressDelegate callbackProgress) {
  // The two numbers become part of the traced text: "Hint" with 3 and 5 is noted as "message.info
  // Hint 3/5" on the main popup.
  if (!BeginShow("info", messageText + " " + std::to_string(info.Data0) + "/" + std::to_string(info.Data1)))
    return false;
  progress_ = std::move(callbackProgress);
  return true;
}

bool FakeMessagePopup::ShowChallengeMessage(const std::string& messageText, const PopupOptions& placement, bool,
                                            DecisionDelegate callbackChallenge,
                                            ChallengeValueChangedDelegate callbackValueChanged) {
  if (!BeginShow("challenge", messageText)) return false;
  lastPlacement = placement;
  // A stored challenge or selection callback sends Answer down its own branch, where "confirm" may
  // be held back and value changes can arrive before the final answer.
  challenge_ = std::move(callbackChallenge);
  valueChanged_ = std::move(callbackValueChanged);
  return true;
}

bool FakeMessagePopup::ShowPlayerSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                               const PlayerTextures& playerTextures, CanProceedDelegate canProceedCallback,
                                               PlayerChoiceDelegate playerChoiceCallback,
                                               PlayerChoiceValueChangedDelegate playerChoiceValueChangedCallback, bool) {
  if (!BeginShow("heroes", messageText)) return false;
  lastPlacement = placement;
  textureSlots.clear();
  // Records which slots were filled rather than the textures: a list of texture, null, texture
  // becomes true, false, true.
  for (const auto& t : playerTextures) textureSlots.push_back(t != nullptr);
  canProceed_ = std::move(canProceedCallback);
  selection_ = std::move(playerChoiceCallback);
  valueChanged_ = std::move(playerChoiceValueChangedCallback);
  return true;
}

bool FakeMessagePopup::ShowHighlightSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                                  const std::vector<ostrel::Ref<ostrel::GameObject>>& highlights,
                                                  CanProceedDelegate canProceedCallback,
                                                  HighlightChoiceDelegate highlightChoiceCallback,
                                                  HighlightChoiceValueChangedDelegate highlightChoiceValueChangedCallback,
                                                  bool) {
  if (!BeginShow("highlights", messageText)) return false;
  lastPlacement = placement;
  highlightSlots.clear();
  // An empty reference is recorded as false, so the positions still match the caller's list.
  for (const auto& h : highlights) highlightSlots.push_back(static_cast<bool>(h));
  canProceed_ = std::move(canProceedCallback);
  selection_ = std::move(highlightChoiceCallback);
  valueChanged_ = std::move(highlightChoiceValueChangedCallback);
  return true;
}

// Ends the message without an answer: the pending callbacks are dropped, not called. Closing an
// idle popup adds no trace line, but finishedCallback still runs. It runs last, after the popup is
// free, so it can open the next message.
void FakeMessagePopup::Close(bool, std::function<void()> finishedCallback) {
  progress_ = nullptr;
  decision_ = nullptr;
  choice_ = nullptr;
  challenge_ = nullptr;
  valueChanged_ = nullptr;
  canProceed_ = nullptr;
  selection_ = nullptr;
  if (showing_) Note(label + ".close");
  showing_ = false;
  if (finishedCallback) finishedCallback();
}

// Affects neither the showing state nor the answer queue, so a hidden message can still be
// answered and still refuses others.
void FakeMessagePopup::SetVisibility(bool on) {
  visible = on;
  Note(label + ".visible " + B(on));
}

void FakeMessagePopup::Answer(const std::string& answer) {
  // Noted before the answer is interpreted, so lines written by the callbacks follow it in the
  // trace.
  Note(label + ".answer " + answer);
  // Presses that keep the message open.
  if (answer.rfind("delta:", 0) == 0 || answer.rfind("pick:", 0) == 0) {
    int value = 0;
    const size_t colon = answer.find(':') + 1;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over. In "delta:+2"
    // the colon is at 5, the plus at 6, and parsing starts at 7 and gives 2; "delta:-1" starts at
    // 6 and gives -1. With nothing after the colon the index reads the string's terminating null
    // and the value stays 0.
    const char* first = answer.data() + colon + (answer[colon] == '+' ? 1 : 0);
    std::from_chars(first, answer.data() + answer.size(), value);
    if (valueChanged_) valueChanged_(value);
    return;
  }
  if (selection_ || challenge_) {
    // A refused confirm keeps the message and its callbacks. The answer has already left the queue
    // when it came through AnswerNow, so a test needs a second "confirm" for when the selection is
    // ready. Other answers, "skip" among them, do not ask canProceed_.
    if (answer == "confirm" && canProceed_ && !canProceed_()) {
      Note(label + ".notReady confirm");
      return;
    }
    // The callbacks move into locals and the members are cleared before either is called. A
    // callback may open another message, which fills these members again; clearing them afterwards
    // would wipe the new message's callbacks.
    auto selection = std::move(selection_);
    auto challenge = std::move(challenge_);
    // A moved-from std::function has an unspecified state, so it is set to null explicitly; the
    // test on selection_ and challenge_ above depends on that.
    selection_ = nullptr;
    challenge_ = nullptr;
    valueChanged_ = nullptr;
    canProceed_ = nullptr;
    showing_ = false;
    // The selection callback gets true for "skip" and false for anything else that reaches this
    // line, whereas the challenge callback gets true only for "confirm".
    if (selection) selection(answer == "skip");
    if (challenge) challenge(answer == "confirm");
    return;
  }
  // The dialog closes before the callback runs, so that the callback may show the next message.
  auto progress = std::move(progress_);
  auto decision = std::move(decision_);
  auto choice = std::move(choice_);
  // The items are taken out too, because a callback that shows another choice message refills
  // items_ while the chosen item is still being passed by reference.
  auto items = std::move(items_);
  auto cancel = std::move(cancel_);
  progress_ = nullptr;
  decision_ = nullptr;
  choice_ = nullptr;
  showing_ = false;
  // "continue" and "confirm" both finish a plain message and both accept a decision, so a script
  // may use either. "cancel" declines a decision but still finishes a plain message. An answer
  // that matches no branch, or an index beyond the offered items, closes the message without
  // running a callback.
  if (answer == "continue") {
    if (progress) progress();
    if (decision) decision(true);
  } else if (answer == "confirm") {
    if (decision) decision(true);
    if (progress) progress();
  } else if (answer == "cancel") {
    if (decision) decision(false);
    if (choice) choice(cancel ? *cancel : MessageChoiceItem{});
    if (progress) progress();
  } else if (answer.rfind("choice:", 0) == 0) {
    size_t index = 0;
    std::from_chars(answer.data() + 7, answer.data() + answer.size(), index);
    if (choice && index < items.size()) choice(items[index]);
  }
}

// Uses at most one answer per call. An answer whose delay has not passed stays at the front and
// holds back those behind it. With an empty queue the message stays open until Close is called or
// an answer arrives.
void FakeMessagePopup::AnswerNow() {
  if (!showing_ || answers.empty()) return;
  auto [answer, frames] = SplitAnswer(answers.front());
  if (frames_shown_ < frames) return;
  // Removed before it is acted on, so a callback that shows a message and calls AnswerNow again
  // finds the next answer instead of this one. The local copy stays valid after the pop.
  answers.pop_front();
  Answer(answer);
}

void FakeMessagePopup::Update() {
  if (!showing_) return;
  // Counted before the check: with "confirm@2" the first update compares 1 with 2 and waits, and
  // the second answers. An answer without a delay is given on the first update.
  ++frames_shown_;
  AnswerNow();
}

// --- Threat meter and banner ----------------------------------------------------------

void FakeThreatMeter::AddMarker(int t) {
  // Adding a marker that is already present changes nothing and leaves no trace line, so the trace
  // shows real additions only.
  for (int m : markers)
    if (m == t) return;
  markers.push_back(t);
  Note("threat.addMarker " + std::to_string(t));
}
void FakeThreatMeter::HighlightMarker(int t, bool fx) { Note("threat.highlight " + std::to_string(t) + " " + B(fx)); }
void FakeThreatMeter::RemoveMarker(int t, bool tween) {
  // Erasing a value that is not there does nothing, but the request is traced either way.
  std::erase(markers, t);
  Note("threat.removeMarker " + std::to_string(t) + " " + B(tween));
}
void FakeThreatMeter::Reset() {
  markers.clear();
  Note("threat.reset");
}
void FakeThreatMeter::ResetHighlightMarker() { Note("threat.resetHighlight"); }
void FakeThreatMeter::SetGlobalDarkness(bool on) { Note("threat.darkness " + B(on)); }
void FakeThreatMeter::SetMaxThreat(int m) {
  maxThreat = m;
  Note("threat.max " + std::to_string(m));
  // The hook runs after the field and the trace are updated, so it sees the new maximum and its
  // own lines come second.
  if (onSetMaxThreat) onSetMaxThreat(m);
}
void FakeThreatMeter::UpdateMarkerPositions() { Note("threat.updateMarkers"); }
void FakeThreatMeter::SetThreat(int t, bool instant) {
  threat = t;
  Note("threat.set " + std::to_string(t) + " " + B(instant));
}

void FakeRoundVisual::SetPhaseTitle(const std::string& key) {
  title = key;
  Note("round.title " + key);
}
void FakeRoundVisual::Show(bool tween) { Note("round.show " + B(tween)); }
void FakeRoundVisual::Hide(bool tween) { Note("round.hide " + B(tween)); }

// --- UI_Game --------------------------------------------------------------------------

void FakeUIGame::Awake() {
  // The popups sit on the same game object as the UI, so each gets its own engine updates and they
  // are destroyed with it; the pointers kept here do not own them. The labels tell their trace
  // lines apart.
  main_ = gameObject()->AddComponent<FakeMessagePopup>();
  main_->label = "message";
  enemy_ = gameObject()->AddComponent<FakeMessagePopup>();
  enemy_->label = "enemyMessage";
  tutorial_ = gameObject()->AddComponent<FakeMessagePopup>();
  tutorial_->label = "tutorialMessage";
  tutorialRest_ = gameObject()->AddComponent<FakeMessagePopup>();
  tutorialRest_->label = "restTutorialMessage";
}

// Unregisters only itself. If another UI has been registered in the meantime, destroying this one
// leaves that registration in place.
void FakeUIGame::OnDestroy() {
  if (ScenarioServices::UIGame() == this) ScenarioServices::SetUIGame(nullptr);
}

// The decision is left to gate, the same object that the force, lock and click methods below
// change, so tests run its rules rather than a copy of them. Elements appear in the trace as their
// enum number.
bool FakeUIGame::CanClickElement(MOSK::Common::UI_Element element) const { return gate.CanClickElement(element); }
void FakeUIGame::AddForcedElement(MOSK::Common::UI_Element e) {
  gate.AddForcedElement(e);
  Note("ui.force " + std::to_string(static_cast<int>(e)));
}
void FakeUIGame::RemoveForcedElement(MOSK::Common::UI_Element e) {
  gate.RemoveForcedElement(e);
  Note("ui.unforce " + std::to_string(static_cast<int>(e)));
}
void FakeUIGame::ClearForcedElements() {
  gate.ClearForcedElements();
  Note("ui.clearForced");
}
void FakeUIGame::AddLockedElement(MOSK::Common::UI_Element e) {
  gate.AddLockedElement(e);
  Note("ui.lockElement " + std::to_string(static_cast<int>(e)));
}
void FakeUIGame::RemoveLockedElement(MOSK::Common::UI_Element e) {
  gate.RemoveLockedElement(e);
  Note("ui.unlockElement " + std::to_string(static_cast<int>(e)));
}
void FakeUIGame::OnElementClicked(MOSK::Common::UI_Element e) {
  // Traced before the gate is told, so anything the click sets off appears after it.
  Note("ui.click " + std::to_string(static_cast<int>(e)));
  gate.OnElementClicked(e);
}
void FakeUIGame::SetCityPageVisibility(bool visible) { Note("ui.cityPage " + B(visible)); }

// True while any one popup is open or spawnAnimation is set, so a test can simulate a busy UI
// without a message. The pointers are checked because they are not filled before Awake.
bool FakeUIGame::IsShowingMessage() const {
  return spawnAnimation || (main_ && main_->IsShowingMessage()) || (enemy_ && enemy_->IsShowingMessage()) ||
         (tutorial_ && tutorial_->IsShowingMessage()) || (tutorialRest_ && tutorialRest_->IsShowingMessage());
}

void FakeUIGame::SetIsLocked(bool locked) {
  gate.SetIsLocked(locked);
  Note("ui.locked " + B(locked));
}
void FakeUIGame::SetAutoSavingVisible(bool visible) {
  autoSaving = visible;
  Note("ui.autosave " + B(visible));
}
// Key and text share one field, so the later call wins; the trace line tells which of the two was
// used.
void FakeUIGame::SetObjectiveKey(const std::string& key) {
  objective = key;
  Note("ui.objectiveKey " + key);
}
void FakeUIGame::SetObjectiveText(const std::string& text) {
  objective = text;
  Note("ui.objective " + text);
}
void FakeUIGame::AddAdventureRule(const std::string& resolvedText) {
  rules.push_back(resolvedText);
  Note("ui.rule " + resolvedText);
}
void FakeUIGame::ClearAdventureRules() {
  rules.clear();
  Note("ui.clearRules");
}
void FakeUIGame::AnimateLoreGain(int loreAmount, const std::string& gainedSource) {
  Note("ui.lore " + std::to_string(loreAmount) + " " + gainedSource);
}
void FakeUIGame::CloseAllMessageDialogs() {
  Note("ui.closeAll");
  // The list order fixes the order of the close lines: main, tutorial, enemy, rest tutorial. Idle
  // popups are skipped, and the open ones lose their callbacks without an answer.
  for (FakeMessagePopup* p : {main_, tutorial_, enemy_, tutorialRest_})
    if (p && p->IsShowingMessage()) p->Close(true, nullptr);
}
void FakeUIGame::ResetForScene(Scene scene) { Note("ui.resetForScene " + SceneName(scene)); }
void FakeUIGame::SetInputBlocker(bool on) {
  inputBlocker = on;
  Note("ui.inputBlocker " + B(on));
}
void FakeUIGame::SetLoadingScreenMessage(const std::string& key) { Note("ui.loading " + key); }

ostrel::Routine FakeUIGame::PlaySceneTransition(bool forward, bool reset) {
  // A reset adds a line of its own in front and does not change the length of the transition.
  if (reset) Note(std::string("ui.transitionRestart ") + (forward ? "forward" : "backward"));
  Note(std::string("ui.transition ") + (forward ? "forward" : "backward"));
  // With transitionFrames at 2 the done line comes after two frame waits; at 0 the routine never
  // suspends and both lines are written together.
  for (int i = 0; i < transitionFrames; ++i) co_await ostrel::NextFrame();
  Note(std::string("ui.transitionDone ") + (forward ? "forward" : "backward"));
}

void FakeUIGame::SetMessageFontSize(const std::string& fontsize) {
  fontSize = fontsize;
  Note("ui.fontSize " + fontsize);
}

void FakeUIGame::SetLoadingScreenTexture(::RuntimeSprite* image) {
  // A null image is allowed and traced as "none".
  Note("ui.loadingTexture " + (image == nullptr ? std::string("none") : image->Path));
}
void FakeUIGame::SetPanelLoadingScreenActive(bool on) { Note("ui.panelLoading " + B(on)); }
void FakeUIGame::SetPanelGameActive(bool on) { Note("ui.panelGame " + B(on)); }
void FakeUIGame::CoverSceneTransitionAtOnce() { Note("ui.transitionCovered"); }

void FakeTileCallout::Load(const TileModel*, const ostrel::Vector3&) { Note("tileCallout.load"); }
void FakeTileCallout::Show() { Note("tileCallout.show"); }
void FakeTileCallout::Hide() { Note("tileCallout.hide"); }
void FakeHeroMenu::Load() { Note("heroMenu.load"); }
void FakeHeroMenu::Show(bool tween) { Note(std::string("heroMenu.show ") + (tween ? "tween" : "now")); }
void FakeHeroMenu::PerformLastStand(Hero*, int testType) { Note("heroMenu.lastStand " + std::to_string(testType)); }

// --- Camera -----------------------------------------------------------------------------

void FakeCamera::ForceZoom(float percentage) {
  zoom_ = percentage;
  // std::to_string writes six decimals, so a zoom of 0.5 must be expected as "0.500000".
  Note(label + ".zoom " + std::to_string(percentage));
}
void FakeCamera::SnapCameraTo(const ostrel::Vector3& position, float zoomPercentage) {
  focal_ = position;
  zoom_ = zoomPercentage;
  Note(label + ".snap");
}
void FakeCamera::MoveCameraTo(const ostrel::Vector3& position, float duration, std::optional<float> zoom) {
  MoveCameraTo(position, duration, zoom, nullptr);
}
void FakeCamera::MoveCameraTo(const ostrel::Vector3& position, float duration, std::optional<float> zoom,
                              std::function<void()> finished) {
  // A new move ends the one in progress: its callback runs now, so code waiting for it does not
  // hang. The exchange empties the member first, so a callback that starts a move itself cannot be
  // run twice.
  if (auto previous = std::exchange(finished_, nullptr)) previous();
  // The target counts as reached at once; only the arrival is delayed. Without a zoom argument the
  // current zoom stays.
  focal_ = position;
  if (zoom) zoom_ = *zoom;
  lastDuration = duration;
  frames_left_ = moveFrames;
  finished_ = std::move(finished);
  Note(label + ".move");
  // With moveFrames at 0 the callback runs inside the call and no ".arrived" line is written,
  // since that line belongs to Update.
  if (frames_left_ <= 0)
    if (auto done = std::exchange(finished_, nullptr)) done();
}
void FakeCamera::SetInputEnabled(bool enabled) {
  inputEnabled_ = enabled;
  Note(label + ".input " + B(enabled));
}
void FakeCamera::Update() {
  // The first test stops an idle camera from counting below zero. With two frames left, the first
  // update leaves 1 and the second reaches 0, notes the arrival and runs the callback, which may
  // start another move because nothing is touched after it.
  if (frames_left_ > 0 && --frames_left_ == 0) {
    Note(label + ".arrived");
    if (auto done = std::exchange(finished_, nullptr)) done();
  }
}

// --- Audio --------------------------------------------------------------------------------

void FakeAudio::PlayFx(const std::string& sound, float delay) { Note("audio.fx " + sound + " " + std::to_string(delay)); }
void FakeAudio::PlayDefaultWindowClose() { Note("audio.windowClose"); }
void FakeAudio::SwitchToAdventurePlaylistController() { Note("audio.adventurePlaylist"); }
void FakeAudio::SwitchToBattleboardPlaylistController() { Note("audio.battleboardPlaylist"); }
void FakeAudio::PlayThreatThresholdReached() { Note("audio.threatThreshold"); }
void FakeAudio::PlayBoardElementPoof() { Note("audio.poof"); }
void FakeAudio::PlayRevealTile() { Note("audio.revealTile"); }
void FakeAudio::FadeOutRestsceneAmbient(bool fromRestScene) { Note("audio.fadeOutRestAmbient " + B(fromRestScene)); }
void FakeAudio::PlayMapMusic(RestAreaTypes restArea, bool fromGameScene, bool fromRestScene) {
  // The rest area is traced as its enum number, followed by the two origin flags in parameter
  // order.
  Note("audio.mapMusic " + std::to_string(static_cast<int>(restArea)) + " " + B(fromGameScene) + " " +
       B(fromRestScene));
}
void FakeAudio::PlayRestsceneAmbient() { Note("audio.restAmbient"); }
void FakeAudio::PlayTitlescreenMusic(bool fromGameScene, bool fromRestScene) {
  Note("audio.titleMusic " + B(fromGameScene) + " " + B(fromRestScene));
}
void FakeAudio::PlayTokenClick(int tokenType) { Note("audio.tokenClick " + std::to_string(tokenType)); }
// The delay is only written down, not waited for, so the line appears at the time of the call.
void FakeAudio::PlayTokenFalling(float delay) { Note("audio.tokenFalling " + std::to_string(delay)); }
void FakeAudio::PlayTokenHitGround(float delay) { Note("audio.tokenHitGround " + std::to_string(delay)); }
void FakeAudio::PlayWindHowl() { Note("audio.windHowl"); }

// --- Cloud --------------------------------------------------------------------------------

ostrel::Routine FakeCloudSave::CoroutineSyncCloudSlot(int slotIndex, std::string slotGUID) {
  ++syncs;
  // Sampled when the sync begins, before any frame passes, so the trace proves whether the log was
  // closed by then. Without a hook it reads false.
  const bool closed = logClosed ? logClosed() : false;
  Note("cloud.sync " + std::to_string(slotIndex) + " " + slotGUID + " logClosed=" + B(closed));
  for (int i = 0; i < syncFrames; ++i) co_await ostrel::NextFrame();
  Note("cloud.done " + std::to_string(slotIndex));
}

// Takes no ownership: the services must stay alive while registered. Resetting the warnings makes
// once-only warnings count afresh in each test, and clearing the trace drops lines noted during
// setup.
ScopedServices::ScopedServices(IUIGame* ui, IScenarioAudio* audio, ICloudSaveController* cloud) {
  ScenarioServices::SetUIGame(ui);
  ScenarioServices::SetAudio(audio);
  ScenarioServices::SetCloudSave(cloud);
  ScenarioServices::ResetWarnings();
  Trace().clear();
}

// Sets the services to null instead of restoring earlier ones, so nested scopes do not bring the
// outer registration back.
ScopedServices::~ScopedServices() {
  ScenarioServices::SetUIGame(nullptr);
  ScenarioServices::SetAudio(nullptr);
  ScenarioServices::SetCloudSave(nullptr);
  ScenarioServices::ResetWarnings();
}

void InputDelayTicker::Update() {
  // Passes the engine's update on to the target, which ScopedInputDelay has disabled as a
  // component.
  if (target) target->Update();
}

ScopedInputDelay::ScopedInputDelay() {
  VARN_Database* database = UserCollectionManager::database();
  // A database that is already loaded is reused. Otherwise an empty one is created and kept in
  // empty_, which also marks it as belonging to this object.
  if (database == nullptr) {
    empty_ = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    database = empty_.get();
  }
  ostrel::GameObject* app = ostrel::GameObject::Create("PersistentGameObject");
  {
    // The scope puts off Awake until the block ends, so _database is already set when it runs.
    // Assigning it after the block would be too late.
    ostrel::DeferredAwakeScope defer;
    persistent = app->AddComponent<PersistentGameObject>();
    persistent->_database = database;
  }
  // Disabled only after the deferred scope has closed; from here on its updates come through the
  // ticker added below.
  persistent->SetEnabled(false);
  app->AddComponent<InputDelayTicker>()->target = persistent;
}

ScopedInputDelay::~ScopedInputDelay() {
  // The test may have destroyed the object itself, so it is destroyed here only if it is still
  // alive.
  if (persistent != nullptr && persistent->gameObject() != nullptr && persistent->gameObject()->IsAlive())
    ostrel::Object::DestroyImmediate(persistent->gameObject());
  // Clears the manager only if it still points to the database created here; one that was loaded
  // beforehand stays for later tests.
  if (empty_ && UserCollectionManager::database() == empty_.get()) UserCollectionManager::Clear();
}

}  // namespace MOSK::VARN::testing
