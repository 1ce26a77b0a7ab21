/*
 * Shows one message at a time, with the answer controls its kind of question needs, and hands the
 * answer to the caller's callback. A Show method first goes through BeginShow, which refuses while
 * the popup's object is active; it then connects the button controller's events to the handlers
 * here, has the controller lay out its controls and stores the callback. An answer comes back as a
 * controller event, and its handler runs the stored callback. Close drops whatever is still
 * waiting and hides the popup, at once or after a reverse fade. A generation number, raised by
 * BeginShow and Close, keeps a late camera arrival from touching a newer message.
 */
#include "game_ui/message_popup.h"

#include <algorithm>
#include <cmath>

#include "game_ui/game_view_button.h"
#include "content/ui_localization_packet.h"
#include "foundation/moskdebug.h"
#include "foundation/widgets/widget_variants.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/interface_art.h"
#include "game_ui/message_button_controller.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_tweener.h"
#include "scenario/game_controller.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

namespace {

// One judge serves all popups. The function-local static is built on first use and stays empty
// until SetTopJudge fills it.
MessagePopup::TopJudge& Judge() {
  static MessagePopup::TopJudge judge;
  return judge;
}

// Null until the audio controller exists. The initialized check comes first so that Instance() is
// not called too early.
Common::AudioController* Audio() {
  return Common::AudioController::IsInitialized() ? Common::AudioController::Instance() : nullptr;
}

// Space between the text and the background's top edge, and under the controls.
constexpr int kBackgroundTopMargin = 28;
// Also kept under the text itself when no shown control reaches lower.
constexpr int kBackgroundBottomMargin = 24;
// Drop from the text's lower edge to the origin of the answer area.
constexpr int kTextToControls = 28;

}  // namespace

// Replaces the judge for all popups; an empty function brings back the default, where each popup
// counts as on top.
void MessagePopup::SetTopJudge(TopJudge judge) { Judge() = std::move(judge); }

bool MessagePopup::IsPopupOnTop(const MessagePopup* popup) {
  const TopJudge& judge = Judge();
  return !judge || judge(popup);
}

// The handler is attached once and stays for both the opening and the closing fade;
// OnTweenFinished sorts out the direction.
void MessagePopup::Awake() {
  if (_tweenAlpha)
    _closeFinishedDelegate = ostrel::ui::EventDelegate::Add(_tweenAlpha->onFinished, this, [this] { OnTweenFinished(); });
}

// The subscribed handlers hold a plain pointer to this popup, so they must be undone here, which
// ClearCallbacks does. The close callback is dropped without being run: a popup destroyed in
// mid-fade does not report that it closed.
void MessagePopup::OnDestroy() {
  ClearCallbacks();
  _closeFinishedCallback = nullptr;
}

// The object's active flag is the open state. A popup that is still fading out, or waits invisibly
// for the camera, therefore counts as showing.
bool MessagePopup::IsShowingMessage() const { return gameObject()->activeSelf(); }

// --- Showing ------------------------------------------------------------------------------------------

bool MessagePopup::BeginShow(const std::string& messageText, const PopupOptions& placement) {
  // Refusing changes nothing, so the question already on screen keeps its callbacks. The caller's
  // new callbacks are not stored, and false is the only sign of that.
  if (IsShowingMessage()) {
    Common::MOSKDebug::LogError(kPopupAlreadyOpen);
    return false;
  }
  _openMessage = false;
  // Spacing and text are set before ApplyPlacement because that method chooses the label's pivot
  // and offset from the label's height.
  SetYSpacing(PersistentGameObject::IsInitialized() && PersistentGameObject::Instance()->ForceDynamicFont);
  if (_localizedText)
    _localizedText->UpdateText(messageText);
  else if (_textLabel)
    _textLabel->SetText(messageText);
  ApplyPlacement(placement.Pivot);
  _placement = placement;
  // The object becomes active below, possibly well before it may be seen. Zero alpha keeps it
  // invisible, and the disabled tween stays at its start until BecomeVisible runs it.
  if (_tweenAlpha) {
    _tweenAlpha->SetTweenFactor(0.0f);
    _tweenAlpha->SetValue(0.0f);
    _tweenAlpha->SetEnabled(false);
  }
  gameObject()->SetActive(true);
  if (_spriteExtraIcon) {
    // An id of zero or less means no icon: the sprite is hidden, though its name is still set.
    const bool hasIcon = placement.ExtraSpriteId > 0;
    _spriteExtraIcon->gameObject()->SetActive(hasIcon);
    _spriteExtraIcon->SetSpriteName(InterfaceArt::BannerName(placement.ExtraSpriteId));
  }
  // A first fit around the text. Most Show methods fit again once their own controls are laid out.
  ReanchorBackground();
  ++_showCount;
  // The camera callback keeps this number. If this show is number 5 and Close raises the count to
  // 6, an arrival still holding 5 does nothing.
  const int generation = ++_showGeneration;
  // Without a controller or a current camera the popup ignores the world position and appears at
  // once.
  ICameraController* camera = GameController::IsInitialized() ? GameController::Instance()->CurrentCamera() : nullptr;
  if (placement.UseWorldPosition && camera != nullptr) {
    // A popup closed (or shown again) while the camera travels stays as it is now.
    ostrel::Ref<MessagePopup> self(this);
    // The popup may be destroyed during the move, so the reference is tested before any member is
    // read. The active check alone would not do, since a later message also makes the popup
    // active; the generation tells the two apart.
    camera->MoveCameraTo(placement.WorldPosition, kWorldMoveSeconds, kWorldMoveZoom, [self, generation] {
      if (self && self->_showGeneration == generation && self->IsShowingMessage()) self->BecomeVisible();
    });
  } else {
    BecomeVisible();
  }
  // Runs after ApplyPlacement has given the label its width.
  if (_labelClampHeight) _labelClampHeight->ResizeHeight();
  return true;
}

// Rewinds the fade to its start, so the popup fades in from nothing whatever the last fade left
// behind. The sound belongs here and not in BeginShow, so that it plays when the camera arrives
// and not when it sets off.
void MessagePopup::BecomeVisible() {
  if (_tweenAlpha) {
    _tweenAlpha->SetEnabled(true);
    _tweenAlpha->SetTweenFactor(0.0f);
    _tweenAlpha->PlayForward();
  }
  gameObject()->SetActive(true);
  VARN_AudioExtension::PlayTextAppear(Audio());
}

// Settles two things: the label's width, pivot and place inside the popup, and the popup's own
// place. The offset joins them and stays zero except for tall text placed at the top or bottom.
void MessagePopup::ApplyPlacement(PopupCenterOn pivot) {
  if (_spriteIconInside) _spriteIconInside->gameObject()->SetActive(false);
  ostrel::Vector3 offset(0, 0, 0);
  ostrel::ui::UILabel* label = _localizedText ? _localizedText->GetComponent<ostrel::ui::UILabel>() : nullptr;
  // The localized text's own label comes first; the plain text label stands in when there is none.
  if (label == nullptr) label = _textLabel.get();
  if (label != nullptr) {
    const ostrel::Vector3 start = label->transform()->localPosition();
    const int height = label->height();
    const int minimum = LabelMinimumHeight;
    int width = kWideWidth;
    float x = 0.0f, y = start.y;
    // Text no taller than the minimum is centred and needs no offset, whichever placement was
    // asked for; only the porthole still changes width and x.
    if (height <= minimum) {
      label->SetRawPivot(ostrel::ui::Pivot::Center);
      if (pivot == PopupCenterOn::Porthole) width = kPortholeWidth, x = kPortholeX;
    } else {
      switch (pivot) {
        case PopupCenterOn::Porthole:
          width = kPortholeWidth, x = kPortholeX;
          break;
        // Tall text grows upward from a fixed lower edge. With a minimum of 100 the popup moves
        // down 50, which puts that edge where a centred label of height 100 would end.
        case PopupCenterOn::Bottom:
          label->SetRawPivot(ostrel::ui::Pivot::Bottom);
          offset.y -= minimum * 0.5f;
          break;
        // The mirror of the bottom case: the text grows downward from a fixed upper edge, 50
        // higher for a minimum of 100. The label's y becomes 0 here instead of keeping its old
        // value.
        case PopupCenterOn::Top:
          label->SetRawPivot(ostrel::ui::Pivot::Top);
          offset.y += minimum * 0.5f;
          y = 0.0f;
          break;
        case PopupCenterOn::Center:
        case PopupCenterOn::OutsideIcon:
          break;
      }
    }
    label->SetWidth(width);
    label->SetAlignment(ostrel::ui::UILabel::Alignment::Center);
    label->transform()->SetLocalPosition(ostrel::Vector3(x, y, start.z));
  }
  ostrel::Vector3 position;
  switch (pivot) {
    case PopupCenterOn::OutsideIcon:
      position = LocalPositionCenter;
      break;
    case PopupCenterOn::Top:
      position = LocalPositionTop + offset;
      break;
    case PopupCenterOn::Bottom:
      position = LocalPositionBottom + offset;
      break;
    // Center and Porthole end up here, both with a zero offset.
    default:
      position = LocalPositionCenter + offset;
      break;
  }
  transform()->SetLocalPosition(position);
}

// The background wraps the text and the shown answer controls; the answer
// area sits under the text.
void MessagePopup::ReanchorBackground() {
  // Without a background or a text label nothing is fitted, and the continue control's tap area
  // keeps its size too.
  ostrel::ui::UILabel* label = _textLabel.get();
  if (!_background || label == nullptr) return;
  const ostrel::Vector3 at = label->transform()->localPosition();
  const ostrel::Vector4 edges = label->drawingDimensions();  // left, bottom, right, top
  // The edges are relative to the label, so adding its y gives popup coordinates. For a label at y
  // 0 with edges at 40 and -40, top is 68 and bottom starts at -64.
  const float top = at.y + edges.w + kBackgroundTopMargin;
  float bottom = at.y + edges.y - kBackgroundBottomMargin;
  if (_buttonController) {
    ostrel::Transform* area = _buttonController->transform();
    // Moved before measuring, because the bounds below are taken relative to the popup and depend
    // on where the area sits. In the example it goes to -68.
    area->SetLocalPosition(ostrel::Vector3(0, at.y + edges.y - kTextToControls, 0));
    // Bounds of the shown controls, without the continue control's tap area.
    ostrel::GameObject* next = _buttonController->_buttonNext ? _buttonController->_buttonNext->gameObject() : nullptr;
    // The tap area was stretched over the whole background by an earlier fit. Measured along with
    // the rest, it would hold the background at its old size and keep it from shrinking for a
    // shorter message. Only a control that was on is switched back on.
    const bool nextOn = next != nullptr && next->activeSelf();
    if (nextOn) next->SetActive(false);
    const ostrel::Bounds controls = ostrel::ui::UITools::CalculateRelativeWidgetBounds(transform(), area);
    if (nextOn) next->SetActive(true);
    // Zero height means no control is shown, so the margin under the text stands. Otherwise the
    // lower edge wins: controls down to -150 give min(-64, -174) = -174.
    if (controls.size().y > 0.0f) bottom = std::min(bottom, controls.min().y - kBackgroundBottomMargin);
  }
  // With the pivot at the top, the height extends downward from the fixed upper edge. In the
  // example it is 68 + 174 = 242.
  _background->SetRawPivot(ostrel::ui::Pivot::Top);
  _background->transform()->SetLocalPosition(ostrel::Vector3(0, top, 0));
  _background->SetHeight(static_cast<int>(std::lround(top - bottom)));
  // The continue control takes taps anywhere on the popup.
  if (_buttonController && _buttonController->_buttonNext) {
    if (auto* tap = _buttonController->_buttonNext->GetComponent<ostrel::ui::UIWidget>()) {
      ostrel::Transform* area = _buttonController->transform();
      tap->SetDimensions(_background->width(), _background->height());
      // The middle of the background is in popup coordinates, while the tap area is placed inside
      // the answer area, so the area's y is taken off. In the example: (68 - 174) / 2 + 68 = 15.
      tap->transform()->SetLocalPosition(ostrel::Vector3(0, (top + bottom) * 0.5f - area->localPosition().y, 0));
      // Refitted last, once the widget has its new size.
      tap->ResizeCollider();
    }
  }
}

// --- Questions ----------------------------------------------------------------------------------------

void MessagePopup::Unsubscribe() {
  // Clearing the list afterwards makes a repeated call harmless.
  for (auto& undo : _unsubscribers) undo();
  _unsubscribers.clear();
}

// The type_identity_t wrapper keeps the handler out of template deduction. The argument types come
// from the event alone, which lets callers pass a bare lambda.
template <class... A>
void MessagePopup::Subscribe(ostrel::Event<A...>& event, std::type_identity_t<std::function<void(A...)>> handler) {
  const int id = event.Add(std::move(handler));
  ostrel::Ref<MessageButtonController> controller = _buttonController;
  // The event is held by reference and lives inside the controller, so the controller must be
  // tested first; once it is gone there is nothing to remove. Only events of _buttonController may
  // be passed in for this to hold.
  _unsubscribers.push_back([controller, &event, id] {
    if (controller) event.Remove(id);
  });
}

bool MessagePopup::ShowNormalMessage(const std::string& messageText, const PopupOptions& placement,
                                     bool fullscreenButtonEnabled, ProgressDelegate callbackProgress) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    Unsubscribe();
    Subscribe(c->MessageProgress, [this] { OnProgress(); });
    c->InitializeEmpty(fullscreenButtonEnabled);
    ReanchorBackground();
  }
  // True only for a message with neither a fullscreen button nor a progress callback. Must be
  // worked out before the next line moves the callback away.
  _openMessage = !fullscreenButtonEnabled && !callbackProgress;
  _progressCallback = std::move(callbackProgress);
  return true;
}

bool MessagePopup::ShowConfirmCancelMessage(const std::string& messageText, const std::string& labelConfirm,
                                            const std::string& labelCancel, const PopupOptions& placement,
                                            DecisionDelegate callbackDecision) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    Unsubscribe();
    Subscribe(c->MessageResult, [this](bool confirmed) { OnDecision(confirmed); });
    c->InitializeConfirmCancel(labelConfirm, labelCancel);
    ReanchorBackground();
  }
  _decisionCallback = std::move(callbackDecision);
  return true;
}

bool MessagePopup::ShowMultipleChoiceMessage(const std::string& messageText, const PopupOptions& placement,
                                             const std::vector<MessageChoiceItem>& items,
                                             const std::optional<MessageChoiceItem>& cancelChoice,
                                             ChoiceSelectedDelegate callbackChoice,
                                             std::function<bool()> callbackCanProceed) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    Unsubscribe();
    // Three events lead to the one choice callback: a picked index, the cancel button and the
    // continue control.
    Subscribe(c->MessageMultipleChoiceResult, [this](int index) { OnMultipleChoice(index); });
    Subscribe(c->MessageResult, [this](bool confirmed) { OnMultipleChoiceCancelled(confirmed); });
    // Offered when there is nothing to choose from: going on cancels.
    Subscribe(c->MessageProgress, [this] { OnMultipleChoiceCancelled(false); });
    c->InitializeMultipleChoice(&items, cancelChoice, std::move(callbackCanProceed));
    ReanchorBackground();
  }
  _choiceSelectedCallback = std::move(callbackChoice);
  // OnMultipleChoice looks the reported index up in this list.
  _items = items;
  return true;
}

bool MessagePopup::ShowNumberedChoiceMessage(const std::string& messageText, const PopupOptions& placement, int min,
                                             int max, NumberedChoiceDelegate callbackChoice) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    Unsubscribe();
    Subscribe(c->MessageMultipleChoiceResult, [this](int index) { OnNumberedChoice(index); });
    c->InitializeNumberedChoice(min, max);
    ReanchorBackground();
  }
  _numberedChoiceCallback = std::move(callbackChoice);
  // The controller reports a position counted from zero; OnNumberedChoice adds this back to get
  // the number.
  _minNumber = min;
  return true;
}

bool MessagePopup::ShowChallengeMessage(const std::string& messageText, const PopupOptions& placement, bool canCancel,
                                        DecisionDelegate callbackChallenge,
                                        ChallengeValueChangedDelegate callbackValueChanged) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    Unsubscribe();
    Subscribe(c->MessageChallengeValueChanged, [this](int delta) { OnChallengeValueChanged(delta); });
    Subscribe(c->MessageChallengeResult, [this](bool confirmed) { OnChallengeResult(confirmed); });
    c->InitializeChallenge(canCancel);
    ReanchorBackground();
  }
  _challengeCallback = std::move(callbackChallenge);
  _challengeValueChangedCallback = std::move(callbackValueChanged);
  return true;
}

bool MessagePopup::ShowAdditionalInformationMessage(const std::string& messageText, const PopupOptions& placement,
                                                    const MessageAdditionalInfo& info,
                                                    ProgressDelegate callbackProgress) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    Unsubscribe();
    Subscribe(c->MessageProgress, [this] { OnProgress(); });
    // The layout sizes the background itself.
    c->InitializeAdditionalInfo(info);
    VARN_AudioExtension::PlayAttackHitSound(Audio());
  }
  _progressCallback = std::move(callbackProgress);
  return true;
}

bool MessagePopup::ShowPlayerSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                           const PlayerTextures& playerTextures,
                                           CanProceedDelegate canProceedCallback,
                                           PlayerChoiceDelegate playerChoiceCallback,
                                           PlayerChoiceValueChangedDelegate playerChoiceValueChangedCallback,
                                           bool canSkip) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    // One slot per party place; an empty slot shows no portrait.
    c->InitializePlayerSelect(std::move(canProceedCallback),
                              std::vector<std::shared_ptr<ostrel::Texture>>(playerTextures.begin(), playerTextures.end()),
                              canSkip);
    Unsubscribe();
    Subscribe(c->MessagePlayerChoiceValueChanged, [this](int index) { OnPlayerChoiceValueChanged(index); });
    Subscribe(c->MessagePlayerChoiceResult, [this](bool skipped) { OnPlayerChoiceResult(skipped); });
    ReanchorBackground();
  }
  _playerChoiceCallback = std::move(playerChoiceCallback);
  _playerChoiceValueChangedCallback = std::move(playerChoiceValueChangedCallback);
  return true;
}

bool MessagePopup::ShowHighlightSelectMessage(const std::string& messageText, const PopupOptions& placement,
                                              const std::vector<ostrel::Ref<ostrel::GameObject>>& highlights,
                                              CanProceedDelegate canProceedCallback,
                                              HighlightChoiceDelegate highlightChoiceCallback,
                                              HighlightChoiceValueChangedDelegate highlightChoiceValueChangedCallback,
                                              bool canSkip) {
  if (!BeginShow(messageText, placement)) return false;
  if (MessageButtonController* c = _buttonController.get()) {
    std::vector<GameViewHighlight*> found;
    found.reserve(highlights.size());
    // A missing object becomes a null entry and is not left out, so positions still match the
    // caller's list: with the second of three missing, the third stays at index 2.
    for (const auto& go : highlights) found.push_back(go ? go->GetComponent<GameViewHighlight>() : nullptr);
    c->InitializeHighlightSelect(std::move(canProceedCallback), found, canSkip);
    Unsubscribe();
    Subscribe(c->MessageHighlightChoiceValueChanged, [this](int index) { OnHighlightChoiceValueChanged(index); });
    Subscribe(c->MessageHighlightChoiceResult, [this](bool skipped) { OnHighlightChoiceResult(skipped); });
    ReanchorBackground();
  }
  _highlightChoiceCallback = std::move(highlightChoiceCallback);
  _highlightChoiceValueChangedCallback = std::move(highlightChoiceValueChangedCallback);
  return true;
}

// --- Answers: one-shot fields are cleared before their callback runs ---------------------------------------

void MessagePopup::OnProgress() {
  // The field is emptied before the call, so the callback may close the popup and show another
  // message without its new callback being wiped afterwards. A second event finds nothing to run.
  // The other result handlers work the same way.
  ProgressDelegate callback = std::exchange(_progressCallback, nullptr);
  if (callback) callback();
}

void MessagePopup::OnDecision(bool confirmed) {
  DecisionDelegate callback = std::exchange(_decisionCallback, nullptr);
  if (callback) callback(confirmed);
}

void MessagePopup::OnMultipleChoice(int index) {
  if (!_choiceSelectedCallback || !_items) return;
  // With three items, 0 to 2 pass. Any other index is logged, and the callback and the list stay
  // in place.
  if (index < 0 || index >= static_cast<int>(_items->size())) {
    Common::MOSKDebug::LogError("Choice " + std::to_string(index) + " is not one of the " +
                                std::to_string(_items->size()) + " offered");
    return;
  }
  // Copied out first, because the list is reset before the callback runs.
  MessageChoiceItem item = (*_items)[static_cast<size_t>(index)];
  ChoiceSelectedDelegate callback = std::exchange(_choiceSelectedCallback, nullptr);
  _items.reset();
  callback(item);
}

// Serves both the cancel button and the continue control, so the flag is ignored. The callback
// gets a default item, which is how the caller learns that nothing was chosen.
void MessagePopup::OnMultipleChoiceCancelled(bool) {
  if (!_choiceSelectedCallback) return;
  ChoiceSelectedDelegate callback = std::exchange(_choiceSelectedCallback, nullptr);
  _items.reset();
  callback(MessageChoiceItem{});
}

void MessagePopup::OnNumberedChoice(int index) {
  NumberedChoiceDelegate callback = std::exchange(_numberedChoiceCallback, nullptr);
  // With a minimum of 3, index 2 gives 5.
  if (callback) callback(index + _minNumber);
}

// Unlike a result, a value can change many times before the question is settled, so the callback
// is kept until ClearCallbacks. It gets each change as reported; no total is kept here.
void MessagePopup::OnChallengeValueChanged(int delta) {
  if (_challengeValueChangedCallback) _challengeValueChangedCallback(delta);
}

void MessagePopup::OnChallengeResult(bool confirmed) {
  DecisionDelegate callback = std::exchange(_challengeCallback, nullptr);
  if (callback) callback(confirmed);
}

// Stays in place across changes of selection, as with the challenge value.
void MessagePopup::OnPlayerChoiceValueChanged(int index) {
  if (_playerChoiceValueChangedCallback) _playerChoiceValueChangedCallback(index);
}

void MessagePopup::OnPlayerChoiceResult(bool wasSkipped) {
  PlayerChoiceDelegate callback = std::exchange(_playerChoiceCallback, nullptr);
  if (callback) callback(wasSkipped);
}

void MessagePopup::OnHighlightChoiceValueChanged(int index) {
  if (_highlightChoiceValueChangedCallback) _highlightChoiceValueChangedCallback(index);
}

void MessagePopup::OnHighlightChoiceResult(bool wasSkipped) {
  HighlightChoiceDelegate callback = std::exchange(_highlightChoiceCallback, nullptr);
  if (callback) callback(wasSkipped);
}

// --- Closing and the rest -----------------------------------------------------------------------------------

void MessagePopup::ClearCallbacks() {
  // Drops the callbacks without running them, so a question cut short gets no answer. The close
  // callback is left out on purpose: Close stores it after this call and OnTweenFinished needs it.
  _decisionCallback = nullptr;
  _numberedChoiceCallback = nullptr;
  _choiceSelectedCallback = nullptr;
  _challengeValueChangedCallback = nullptr;
  _playerChoiceValueChangedCallback = nullptr;
  _playerChoiceCallback = nullptr;
  _highlightChoiceValueChangedCallback = nullptr;
  _highlightChoiceCallback = nullptr;
  _challengeCallback = nullptr;
  _progressCallback = nullptr;
  _items.reset();
  Unsubscribe();
}

void MessagePopup::Close(bool tween, std::function<void()> finishedCallback) {
  ClearCallbacks();
  // Makes a camera arrival still on its way outdated, so it cannot fade a closing popup back in.
  ++_showGeneration;
  // A hidden popup or one without a tween has nothing to fade and takes the immediate path, where
  // the callback runs before Close returns.
  if (tween && IsShowingMessage() && _tweenAlpha) {
    // A second fading close replaces the first one's callback.
    _closeFinishedCallback = std::move(finishedCallback);
    // BeginShow may have left the tween disabled while the camera travels.
    _tweenAlpha->SetEnabled(true);
    _tweenAlpha->PlayReverse();
    return;
  }
  if (_buttonController) _buttonController->HideAll();
  gameObject()->SetActive(false);
  // Comes last, when the object is inactive, so the callback can show the next message on this
  // popup.
  if (finishedCallback) finishedCallback();
}

// The end of the fade-in arrives here as well and must not hide the popup; only a tween that ran
// in reverse goes on.
void MessagePopup::OnTweenFinished() {
  ostrel::ui::UITweener* tween = ostrel::ui::UITweener::current();
  if (tween == nullptr || tween->direction() != ostrel::ui::UITweener::Direction::Reverse) return;
  // Deactivated before the callback, since BeginShow refuses an active popup and the callback may
  // want to show the next message.
  gameObject()->SetActive(false);
  std::function<void()> callback = std::exchange(_closeFinishedCallback, nullptr);
  if (callback) callback();
}

// Changes only the alpha, on the panel if there is one and otherwise on the widget. The object
// stays active, so a popup hidden this way still counts as showing.
void MessagePopup::SetVisibility(bool isVisible) {
  if (auto* panel = GetComponent<ostrel::ui::UIPanel>())
    panel->SetAlpha(isVisible ? 1.0f : 0.0f);
  else if (auto* widget = GetComponent<ostrel::ui::UIWidget>())
    widget->SetAlpha(isVisible ? 1.0f : 0.0f);
}

void MessagePopup::SetTextSize(int fontSize) {
  if (_textLabel) _textLabel->SetFontSize(fontSize);
  // The height clamp gets the same size, so it starts from what the label uses when BeginShow has
  // it resize.
  if (_labelClampHeight) _labelClampHeight->SetStartingFontSize(fontSize);
}

// BeginShow sets this anew for each message, so a change of the font setting takes effect with the
// next one.
void MessagePopup::SetYSpacing(bool isDynamicFont) {
  if (_textLabel) _textLabel->SetSpacingY(isDynamicFont ? 0 : 4);
}

}  // namespace MOSK::VARN
