/*
 * Drives each message action from entry to answer. On entry a popup is picked and, once it is
 * free, PerformAction hands it the text, the options and callbacks wrapped by Guard. An answer
 * comes back through those callbacks, which store the result and call CloseThen, and the action is
 * finished or its event sent only after the popup has closed. The base class holds the shared
 * state: the popup, the shown flag and the source object. BeginDisplayMessage must run first in a
 * PerformAction, because the text, options and node lookups read what it sets.
 */
#include "actions/message_actions.h"

#include <algorithm>

#include "actions/action_bases.h"
#include "actions/services.h"
#include "foundation/moskdebug.h"
#include "foundation/prefab_pool.h"
#include "map/nodes.h"
#include "map/services.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/master_message_cache.h"

namespace MOSK::VARN::Actions {

using Common::MOSKDebug;
using Common::UI_Element;
using ostrel::graphs::FsmGameObject;

namespace {

std::string Text(const std::string& key) { return ostrel::ui::Localization::Get(key); }

IUIGame* UI() { return ScenarioServices::UIGame(); }

// Where a location highlight sits for a board position: just above the board.
ostrel::GameObject* SpawnHighlightAt(const ostrel::Transform* at) {
  IHighlightServices* highlights = MapServices::Highlights();
  Common::PrefabPool* pool = highlights != nullptr ? highlights->PoolLocationHighlights() : nullptr;
  if (pool == nullptr || at == nullptr) return nullptr;
  // Only x and y are taken from the target, while z is fixed. A target at (4, 7, 2) gets its
  // highlight at (4, 7, -0.01), with the target's own rotation.
  const ostrel::Vector3 p = at->position();
  return pool->Spawn(ostrel::Vector3(p.x, p.y, -0.01f), at->rotation());
}

void ReturnHighlightToPool(ostrel::GameObject* highlight) {
  if (highlight == nullptr) return;
  // With no highlight service or pool at hand the object is left as it is, so this can be called
  // during teardown.
  IHighlightServices* highlights = MapServices::InitializedHighlights();
  if (highlights == nullptr || highlights->PoolLocationHighlights() == nullptr) return;
  highlights->PoolLocationHighlights()->Return(highlight);
}

void SetChildActive(ostrel::GameObject* highlight, const char* child, bool on) {
  if (highlight == nullptr) return;
  if (ostrel::Transform* t = highlight->transform()->Find(child)) t->gameObject()->SetActive(on);
}

}  // namespace

// ---------------------------------------------------------------- choices

VARN::MessageChoiceItem MessageChoiceItem::ToPopupItem() const {
  VARN::MessageChoiceItem item;
  item.Localization = Localization;
  item.HasDependencies = HasDependencies;
  // A bound variable is shared by pointer, so the popup's item refers to the graph's own variable
  // and not to a snapshot. A plain value is wrapped in a new variable instead, and an unset
  // requirement leaves the item's default.
  if (auto bound = std::dynamic_pointer_cast<ostrel::graphs::FsmVariable<bool>>(Requirement.sharedVariable())) {
    item.Requirement = bound;
  } else if (!Requirement.IsNone()) {
    item.Requirement = std::make_shared<ostrel::graphs::FsmVariable<bool>>("Requirement", Requirement.Value());
  }
  // The event crosses to the popup as its name only. Matches compares that name, and the
  // multiple-choice answer builds an event from it again.
  item.Event = Event.name();
  return item;
}

// Requirement and HasDependencies are not compared, so two choices with the same label key and
// event name cannot be told apart.
bool MessageChoiceItem::Matches(const VARN::MessageChoiceItem& item) const {
  return item.Localization.Key == Localization.Key && item.Event == Event.name();
}

bool MessageChoiceItem::IsValid(bool allowNull, std::string& errorMessage) const {
  if (!Localization.IsValid(allowNull, errorMessage)) return false;
  // allowNull covers both the label and the event. The label is checked first, so its error is the
  // one reported when both are missing.
  if (Event.IsNone() && !allowNull) {
    errorMessage = "Null event detected!";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- base

void DisplayMessageBase::Reset() {
  _nodeSource.Reset();
  _messageSource.Reset();
  _hasSource = false;
  Message.Key.clear();
}

IMessagePopup* DisplayMessageBase::LoadPopup() {
  IUIGame* ui = UI();
  if (ui == nullptr) return nullptr;
  // Null outside the game scene makes OnEnter log an error and finish, unless an override has
  // picked a popup.
  return LevelLoaderScenes::CurrentScene() == Scene::Game ? ui->MessageDialog() : nullptr;
}

// Clears the last visit's state, picks the popup and tries to show at once, so PerformAction can
// run inside OnEnter. A subclass must set up its per-visit flags before calling this.
void DisplayMessageBase::OnEnter() {
  _shown = false;
  _popup = nullptr;
  IUIGame* ui = UI();
  if (ui == nullptr) {
    // No interface at all: the neutral popup answers at once.
    _popup = ActionServices::NeutralPopup();
  } else if (OverridePopupDialog && PopupOverride == MessagePopupDialogType::GameViewNormal) {
    _popup = ui->MessageDialog();
  } else if (OverridePopupDialog && PopupOverride == MessagePopupDialogType::GameViewTutorial) {
    // Both overrides skip the scene check in LoadPopup. An override left at Automatic matches
    // neither branch and falls through to LoadPopup.
    _popup = ui->MessageDialogTutorialGameScene();
  } else {
    _popup = LoadPopup();
  }
  if (_popup == nullptr) {
    // Without a popup nothing could ever answer, so the action finishes here and does not wait.
    MOSKDebug::LogError(name() + ": no message popup in this scene");
    Finish();
    return;
  }
  TryShow();
}

void DisplayMessageBase::OnUpdate() { TryShow(); }

void DisplayMessageBase::TryShow() {
  // Runs every frame, so each condition matters: one show per visit, none after finishing, and
  // none while the popup is busy with another message.
  if (_shown || Finished() || !IsActive() || _popup == nullptr || _popup->IsShowingMessage()) return;
  // Set first: an answer may arrive inside the show and end the visit.
  _shown = true;
  // A refusal reopens the way for the next OnUpdate. PerformAction can therefore run several times
  // in a visit, and one-time work inside it needs its own flag, as _revealed and _placed provide.
  if (!PerformAction()) _shown = false;
}

// A null or unset source clears _messageSource, so nothing from an earlier visit lingers. The
// source must be stored before GetNodeSource, which reads it. Arguments are resolved again on each
// attempt, so a retried message carries current values.
void DisplayMessageBase::BeginDisplayMessage(const FsmGameObject* messageSource) {
  _hasSource = messageSource != nullptr && !messageSource->IsNone();
  _messageSource = _hasSource ? messageSource->Value() : ostrel::Ref<ostrel::GameObject>();
  if (!Message.Key.empty()) Message.ResolveArguments();
  _nodeSource = GetNodeSource();
}

GameNode* DisplayMessageBase::GetNodeSource() const {
  ostrel::GameObject* go = _messageSource.get();
  return go != nullptr ? go->GetComponent<GameNode>() : nullptr;
}

PopupOptions DisplayMessageBase::GetPopupOptions() const {
  PopupOptions options;
  options.Pivot = MessageLocation;
  options.ExtraSpriteId = -1;
  // A world position is given only when there is a live source object; otherwise the popup has
  // just the pivot to go by.
  if (ostrel::GameObject* go = _messageSource.get()) {
    options.UseWorldPosition = true;
    options.WorldPosition = go->transform()->position();
  }
  return options;
}

std::string DisplayMessageBase::MessageText() const {
  // Text already resolved with its arguments wins; the plain lookup by key is the fallback when
  // there is none.
  return Message.LocalizedValue.empty() ? Text(Message.Key) : Message.LocalizedValue;
}

void DisplayMessageBase::LogMessage() {
  GameData* data = GameData::Current();
  if (data == nullptr || LevelLoaderScenes::CurrentScene() != Scene::Game || Message.Key.empty()) return;
  // An unset IgnoreLog counts as false, so the message is logged.
  if (!IgnoreLog.IsNone() && IgnoreLog.Value()) return;
  MasterMessageCache* cache = data->GetCurrentMessageCache();
  if (cache == nullptr) return;
  GameController* controller = GameController::Current();
  Adventure* adventure = controller != nullptr ? controller->CurrentAdventure() : nullptr;
  GameFsmVariables* vars = GameData::GlobalVariables();
  // Outside an adventure the entry carries -1 as its adventure id, and without global variables it
  // carries round 0.
  cache->AddMessage(&Message, adventure != nullptr ? adventure->ModelId() : -1, vars != nullptr ? vars->Round() : 0, 0);
}

// Unlike LogMessage, this looks at neither the scene nor IgnoreLog; an empty key or a missing
// cache is enough to skip it.
void DisplayMessageBase::LogKey(const std::string& key) {
  GameData* data = GameData::Current();
  MasterMessageCache* cache = data != nullptr ? data->GetCurrentMessageCache() : nullptr;
  if (cache == nullptr || key.empty()) return;
  GameController* controller = GameController::Current();
  Adventure* adventure = controller != nullptr ? controller->CurrentAdventure() : nullptr;
  GameFsmVariables* vars = GameData::GlobalVariables();
  cache->AddMessage(key, adventure != nullptr ? adventure->ModelId() : -1, vars != nullptr ? vars->Round() : 0, 0);
}

void DisplayMessageBase::CloseThen(std::function<void()> then) {
  if (_popup == nullptr) return;
  // The visit is checked a second time here: it may have been current when the answer came and be
  // over by the time the close ends. `then` is moved into the callback because the close can
  // outlast this call.
  _popup->Close(true, Guard([then = std::move(then)] {
                  if (then) then();
                }));
}

std::string DisplayMessageBase::ErrorCheck() {
  std::string error;
  if (!Message.IsValid(false, error)) return error;
  return {};
}

// ---------------------------------------------------------------- normal message

void DisplayMessage::Reset() {
  DisplayMessageBase::Reset();
  MessageSource = FsmGameObject::None();
}

bool DisplayMessage::PerformAction() {
  BeginDisplayMessage(&MessageSource);
  return _popup->ShowNormalMessage(MessageText(), GetPopupOptions(), true, Guard([this] {
                                     LogMessage();
                                     // Finishing goes through the virtual OnHideFinished, so a
                                     // subclass can do something else once the popup has closed.
                                     CloseThen([this] { OnHideFinished(); });
                                   }));
}

std::string DisplayMessage::ErrorCheck() {
  const bool noSource = MessageSource.IsNone();
  // These two placements depend on a source object, since GetPopupOptions supplies a world
  // position only when one is set.
  if (noSource && (MessageLocation == PopupCenterOn::Porthole || MessageLocation == PopupCenterOn::OutsideIcon))
    return "Message with no MessageSource cannot be Porthole or OutsideIcon";
  return DisplayMessageBase::ErrorCheck();
}

// ---------------------------------------------------------------- reveal

void DisplayMessageAndReveal::Reset() {
  DisplayMessageBase::Reset();
  MessageSource = FsmGameObject::None();
  MessageLocation = PopupCenterOn::Center;
}

bool DisplayMessageAndReveal::PerformAction() {
  BeginDisplayMessage(&MessageSource);
  if (!_revealed) {
    // Once per visit, even when the popup refuses the first try.
    _revealed = true;
    // A source without a GameNode is logged as an error, but the message is still shown.
    if (GameNode* node = _nodeSource.get()) {
      node->Reveal();
      // Any highlight still held goes back before the reference is overwritten, or it would never
      // return to the pool.
      ReturnHighlight();
      _highlight = SpawnHighlightAt(node->transform());
    } else {
      MOSKDebug::LogError("Reveal Node With Message is missing a source node.");
    }
  }
  return _popup->ShowNormalMessage(MessageText(), GetPopupOptions(), true, Guard([this] {
                                     LogMessage();
                                     CloseThen([this] {
                                       // The highlight stays on the board until the popup has
                                       // closed, not just until the answer.
                                       ReturnHighlight();
                                       FinishAction();
                                     });
                                   }));
}

void DisplayMessageAndReveal::ReturnHighlight() {
  ReturnHighlightToPool(_highlight.get());
  // Clearing the reference makes a second call harmless: after a normal close, OnExit calls this
  // again and passes null, so nothing is returned twice.
  _highlight.Reset();
}

void DisplayMessageAndReveal::OnExit() {
  // Left by an event before the message closed: the highlight goes too.
  ReturnHighlight();
  _revealed = false;
}

// ---------------------------------------------------------------- confirm or cancel

bool DisplayMessageCancelConfirm::PerformAction() {
  BeginDisplayMessage(&MessageSource);
  return _popup->ShowConfirmCancelMessage(MessageText(), Text(ConfirmLabel.Key), Text(CancelLabel.Key),
                                          GetPopupOptions(), Guard([this](bool confirmed) {
                                            CloseThen([this, confirmed] {
                                              // The action is finished before either event goes
                                              // out. A confirm logs the message and then the
                                              // chosen label ahead of its event; a cancel logs
                                              // nothing.
                                              FinishAction();
                                              if (confirmed) {
                                                LogMessage();
                                                LogKey(ConfirmLabel.Key);
                                                SendEvent("CONFIRM");
                                              } else {
                                                SendEvent("CANCEL");
                                              }
                                            });
                                          }));
}

std::string DisplayMessageCancelConfirm::ErrorCheck() {
  std::string error;
  if (!ConfirmLabel.IsValid(false, error)) return error;
  if (!CancelLabel.IsValid(false, error)) return error;
  return DisplayMessage::ErrorCheck();
}

// ---------------------------------------------------------------- challenge

ostrel::graphs::FsmEvent DisplayMessageChallenge::PickEvent(int sum) const {
  // The first match wins, so thresholds should be listed in ascending order. With 3, 6 and 10, a
  // sum of 4 fails 3 and takes the pair at 6, while a sum of 12 passes them all and takes the last
  // pair. An unset threshold counts as 0.
  for (const ChallengeResultPairs& pair : ResultPairs) {
    const int threshold = pair.Sum.IsNone() ? 0 : pair.Sum.Value();
    if (threshold >= sum) return pair.Event;
  }
  return ResultPairs.empty() ? ostrel::graphs::FsmEvent() : ResultPairs.back().Event;
}

bool DisplayMessageChallenge::PerformAction() {
  BeginDisplayMessage(&MessageSource);
  return _popup->ShowChallengeMessage(MessageText(), GetPopupOptions(), false, Guard([this](bool) {
                                        LogMessage();
                                        CloseThen([this] {
                                          FinishAction();
                                          // Sum is read only after the close, so it includes each
                                          // adjustment the second callback has made.
                                          const int sum = Sum.IsNone() ? 0 : Sum.Value();
                                          const ostrel::graphs::FsmEvent event = PickEvent(sum);
                                          if (!event.IsNone()) SendEvent(event);
                                        });
                                      }),
                                      Guard([this](int delta) {
                                        if (Sum.IsNone()) return;
                                        // The total stays within 0 to 99: 98 plus 5 gives 99, and
                                        // 2 minus 5 gives 0. With no variable set, adjustments are
                                        // dropped and the result is judged as 0.
                                        Sum.SetValue(std::clamp(Sum.Value() + delta, 0, 99));
                                      }));
}

std::string DisplayMessageChallenge::ErrorCheck() {
  // With no pairs PickEvent returns an empty event, and the graph would get no event from the
  // challenge.
  if (ResultPairs.empty()) return "At least 1 Result Pair is required.";
  return DisplayMessage::ErrorCheck();
}

// ---------------------------------------------------------------- multiple choice

bool DisplayMessageMultipleChoice::PerformAction() {
  BeginDisplayMessage(&MessageSource);
  // Clears the pick of an earlier visit or a refused attempt before the choices are offered again.
  _selectedChoice.reset();
  std::vector<VARN::MessageChoiceItem> items;
  items.reserve(Choices.size());
  for (const MessageChoiceItem& c : Choices) items.push_back(c.ToPopupItem());
  std::optional<VARN::MessageChoiceItem> cancel;
  if (CancelChoice.IsSet()) cancel = CancelChoice.ToPopupItem();
  return _popup->ShowMultipleChoiceMessage(
      MessageText(), GetPopupOptions(), items, cancel, Guard([this](const VARN::MessageChoiceItem& item) {
        // The popup answers a cancel with the cancel choice, or with an empty item when there is none.
        const bool cancelled = CancelChoice.IsSet() ? CancelChoice.Matches(item)
                                                    : item.Localization.Key.empty() && item.Event.empty();
        if (cancelled) {
          _selectedChoice.reset();
          CloseThen([this] {
            FinishAction();
            // Without an authored cancel choice the action still finishes, but no event is sent
            // and an error is logged.
            if (!CancelChoice.IsSet()) {
              MOSKDebug::LogError("No cancel choice event to fire!");
            } else if (!CancelChoice.Event.IsNone()) {
              SendEvent(CancelChoice.Event);
            }
          });
          return;
        }
        // The answer is copied into a member because the close callback needs it after this
        // callback has returned and `item` may be gone. Requirement is left out, as nothing reads
        // it after the choice.
        MessageChoiceItem chosen;
        chosen.Localization = item.Localization;
        chosen.HasDependencies = item.HasDependencies;
        chosen.Event = ostrel::graphs::FsmEvent(item.Event);
        _selectedChoice = chosen;
        LogMessage();
        CloseThen([this] {
          FinishAction();
          if (!_selectedChoice || _selectedChoice->Event.IsNone()) return;
          LogKey(_selectedChoice->Localization.Key);
          SendEvent(_selectedChoice->Event);
        });
      }),
      nullptr);
}

std::string DisplayMessageMultipleChoice::ErrorCheck() {
  std::string error;
  for (const MessageChoiceItem& c : Choices)
    if (!c.IsValid(false, error)) return error;
  // The cancel choice is optional, so it is checked only when it has a label, and even then its
  // event may be missing.
  if (!CancelChoice.Localization.Key.empty() && !CancelChoice.IsValid(true, error)) return error;
  return DisplayMessage::ErrorCheck();
}

// ---------------------------------------------------------------- tutorial

void DisplayTutorialMessage::Reset() {
  DisplayMessage::Reset();
  _isWaiting = false;
  WaitForUI = false;
  UIToWaitFor = UI_Element::Invalid;
}

IMessagePopup* DisplayTutorialMessage::LoadPopup() {
  IUIGame* ui = UI();
  if (ui == nullptr) return nullptr;
  switch (LevelLoaderScenes::CurrentScene()) {
    // Tutorials have a popup in the rest scene as well as in the game scene; in other scenes null
    // makes OnEnter finish with an error.
    case Scene::Rest: return ui->MessageDialogTutorialRestScene();
    case Scene::Game: return ui->MessageDialogTutorialGameScene();
    default: return nullptr;
  }
}

void DisplayTutorialMessage::OnEnter() {
  // These flags and the interface state are set before the base OnEnter, because that call may
  // already show the message.
  _finishedAction = false;
  _ownMessageGone = false;
  _isWaiting = WaitForUI;
  IUIGame* ui = UI();
  if (ui != nullptr) {
    // Forgets an earlier click, which would otherwise satisfy the wait at once if it was on the
    // same element.
    ui->SetLastTutorialClicked(UI_Element::Invalid);
    if (WaitForUI) {
      ui->AddForcedElement(UIToWaitFor);
    } else {
      // The previous lock state is kept so that OnExit can put it back, leaving an interface that
      // was already locked still locked.
      _uiLockPrevValue = ui->IsLocked();
      ui->SetIsLocked(true);
    }
  }
  DisplayMessage::OnEnter();
}

bool DisplayTutorialMessage::PerformAction() {
  BeginDisplayMessage(&MessageSource);
  // In waiting mode the popup gets no answer callback; the click seen in OnUpdate is what ends the
  // message.
  if (WaitForUI) return _popup->ShowNormalMessage(MessageText(), GetPopupOptions(), false, nullptr);
  return _popup->ShowNormalMessage(MessageText(), GetPopupOptions(), true, Guard([this] {
                                     // Set before closing, so that OnUpdate does not take our own
                                     // close for a foreign one and OnExit does not close a second
                                     // time.
                                     _finishedAction = true;
                                     CloseThen([this] { FinishAction(); });
                                   }));
}

void DisplayTutorialMessage::OnUpdate() {
  DisplayMessage::OnUpdate();
  if (Finished() || !IsActive()) return;
  // The popup went idle without an answer, so something else closed our message. This is
  // remembered because the popup may later show another message, which must not be closed as if it
  // were ours.
  if (_shown && !_finishedAction && _popup != nullptr && !_popup->IsShowingMessage()) _ownMessageGone = true;
  IUIGame* ui = UI();
  // The click counts even if the popup was busy and the message never appeared; the action then
  // finishes without showing it.
  if (ui == nullptr || !WaitForUI || !_isWaiting || ui->LastTutorialClicked() != UIToWaitFor) return;
  ui->SetLastTutorialClicked(UI_Element::Invalid);
  ui->RemoveForcedElement(UIToWaitFor);
  _isWaiting = false;
  _finishedAction = true;
  // Close only a message that is still ours; otherwise there is nothing to wait for and the action
  // finishes directly.
  if (_shown && !_ownMessageGone) {
    CloseThen([this] { FinishAction(); });
  } else {
    FinishAction();
  }
}

void DisplayTutorialMessage::OnExit() {
  // With no current game data, the whole cleanup and the logging are skipped.
  if (GameData::Current() != nullptr) {
    if (IUIGame* ui = UI()) {
      if (WaitForUI) {
        ui->RemoveForcedElement(UIToWaitFor);
        _isWaiting = false;
      } else {
        ui->SetIsLocked(_uiLockPrevValue);
      }
    }
    if (ClearArrowsOnExit)
      if (ITutorialArrows* arrows = ActionServices::TutorialArrows()) arrows->ClearAll();
    // Only a message this visit showed is logged, and only it is closed.
    if (_shown) {
      // Logging happens on exit rather than on the answer, so messages ended by a click, an event
      // or another close are recorded too.
      LogMessage();
      if (!_finishedAction && !_ownMessageGone && _popup != nullptr && _popup->IsShowingMessage())
        _popup->Close(true, nullptr);
    }
  }
}

std::string DisplayTutorialMessage::ErrorCheck() {
  if (WaitForUI && UIToWaitFor == UI_Element::Invalid) return "A valid UI Element must be selected.";
  return DisplayMessage::ErrorCheck();
}

// ---------------------------------------------------------------- hero choice

IMessagePopup::PlayerTextures DisplayMessagePlayerChoice::s_playerTextures{};

bool DisplayMessagePlayerChoice::PerformAction() {
  BeginDisplayMessage(nullptr);
  _performSkip = false;
  _playerIndex = -1;
  GameData* data = GameData::Current();
  const int players = data != nullptr ? data->PlayerCount() : 0;
  for (int i = 0; i < static_cast<int>(s_playerTextures.size()); ++i) {
    s_playerTextures[static_cast<size_t>(i)] = nullptr;
    // Slots past the player count stay null. With 2 players only slots 0 and 1 can be filled.
    // Missing game data gives a count of 0, so `data` is never dereferenced when null.
    if (i >= players) continue;
    Hero* hero = data->GetHero(i);
    if (hero != nullptr && hero->Model() != nullptr) s_playerTextures[static_cast<size_t>(i)] = hero->Model()->Icon.Asset();
  }
  const bool canSkip = !CanSkip.IsNone() && CanSkip.Value();
  return _popup->ShowPlayerSelectMessage(
      MessageText(), GetPopupOptions(), s_playerTextures, GuardCanProceed([this] { return _playerIndex >= 0; }),
      Guard([this](bool skipped) {
        _performSkip = skipped;
        // Skipping without having picked a hero writes -1, the value set at the start of
        // PerformAction.
        PlayerIndex.SetValue(_playerIndex);
        LogMessage();
        CloseThen([this] {
          if (!CanSkip.IsNone() && CanSkip.Value() && _performSkip && !SkipEvent.IsNone()) SendEvent(SkipEvent);
          FinishAction();
        });
      }),
      Guard([this](int index) { _playerIndex = index; }), canSkip);
}

void DisplayMessagePlayerChoice::OnExit() {
  // The array is static and outlives the action, so the portrait pointers are dropped here and not
  // kept past the visit.
  for (auto& texture : s_playerTextures) texture = nullptr;
}

std::string DisplayMessagePlayerChoice::ErrorCheck() {
  // Only a fixed CanSkip can be judged here; one bound to a variable may change at run time and is
  // let through.
  if (!CanSkip.IsNone() && !CanSkip.UsesVariable() && CanSkip.Value() && SkipEvent.IsNone())
    return "SkipEvent is required if this action can be skipped.";
  return DisplayMessageBase::ErrorCheck();
}

// ---------------------------------------------------------------- highlight choice

bool DisplayMessageSelectHighlight::PerformAction() {
  BeginDisplayMessage(nullptr);
  // Placement is done once per visit, so a refused show does not spawn a second set of highlights
  // or lose a pick.
  if (!_placed) {
    _placed = true;
    _selectedIndex = -1;
    // One slot per position keeps the indexes aligned, even where nothing could be placed. With
    // three positions and the middle one missing, slot 1 stays empty and the third highlight is
    // still index 2.
    _highlights.assign(Positions.size(), {});
    for (size_t i = 0; i < Positions.size(); ++i) {
      ostrel::GameObject* at = Positions[i].IsNone() ? nullptr : Positions[i].Value().get();
      if (at == nullptr) continue;
      ostrel::GameObject* highlight = SpawnHighlightAt(at->transform());
      if (highlight == nullptr) continue;
      SetChildActive(highlight, "Circle", true);
      SetChildActive(highlight, "VFX", true);
      if (IHighlightSelection* selection = ActionServices::HighlightSelection()) selection->SetSelectable(highlight, true);
      _highlights[i] = highlight;
      // Played once per placed highlight; OnExit stops it once per highlight that is still alive.
      if (IActionAudio* audio = ActionServices::Audio()) audio->PlayReticleSound();
    }
  }
  return _popup->ShowHighlightSelectMessage(MessageText(), GetPopupOptions(), _highlights,
                                            GuardCanProceed([this] { return _selectedIndex >= 0; }),
                                            Guard([this](bool) {
                                              HighlightIndex.SetValue(_selectedIndex);
                                              LogMessage();
                                              CloseThen([this] { FinishAction(); });
                                            }),
                                            Guard([this](int index) { _selectedIndex = index; }), false);
}

void DisplayMessageSelectHighlight::OnExit() {
  for (auto& highlight : _highlights) {
    if (!highlight) continue;
    if (IActionAudio* audio = ActionServices::AudioIfAny()) audio->StopReticleSound();
    // Without the highlight service, the highlight is neither deselected nor returned to the pool.
    if (MapServices::InitializedHighlights() != nullptr) {
      if (IHighlightSelection* selection = ActionServices::HighlightSelectionIfAny())
        selection->SetSelectable(highlight.get(), false);
      ReturnHighlightToPool(highlight.get());
    }
  }
  // An empty list and a cleared flag let the next visit place its highlights afresh.
  _highlights.clear();
  _placed = false;
}

std::string DisplayMessageSelectHighlight::ErrorCheck() {
  if (HighlightIndex.IsNone()) return "HighlightIndex is required, it is the result index returned.";
  return DisplayMessageBase::ErrorCheck();
}

}  // namespace MOSK::VARN::Actions
