/*
 * Runs the buttons of a message popup: a layout method prepares the parts for one kind of
 * question, and the press handlers turn the player's answer into an event. A layout hides the old
 * parts, hooks the buttons again, shows its own, activates the object and starts a short input
 * delay. A press must pass Accepts, and some answers must also pass Proceeds. A final answer
 * unhooks everything before raising its event, so one layout gives at most one answer, while value
 * changes leave the hooks in place.
 */
#include "game_ui/message_button_controller.h"

#include <algorithm>
#include <cmath>

#include "content/ui_localization_packet.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "game_ui/game_view_button.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_widget.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

namespace {

using Common::MOSKDebug;
using Common::MOSKTools;

// The golden circle of a selectable highlight, and the picked one.
const ostrel::Color kGoldenHighlightCircle(1.0f, 0.7227f, 0.1328f, 1.0f);
const ostrel::Color kPickedHighlight(0.0f, 1.0f, 0.0f, 1.0f);

// The Show helpers skip empty references, so a popup that lacks some of these parts can still use
// the layouts. The second argument of SetVisible turns the tween off here.
void Show(const ostrel::Ref<GameViewButton>& button, bool on) {
  if (button) button->SetVisible(on, false);
}
void Show(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
template <class W>
void ShowWidget(const ostrel::Ref<W>& widget, bool on) {
  // Switches the widget's whole game object, so its children go with it.
  if (widget) widget->gameObject()->SetActive(on);
}
void Reposition(const ostrel::Ref<ostrel::ui::UIGrid>& grid) {
  if (grid) grid->Reposition();
}
// Buttons of the popup show captions as given (the askers pass resolved texts).
void Caption(const ostrel::Ref<GameViewButton>& button, const std::string& text) {
  if (!button) return;
  // A localization packet under the button takes the text when there is one; SetLabel is the
  // fallback for buttons without it.
  if (auto* localizer = button->GetComponentInChildren<UILocalizationPacket>(true))
    localizer->UpdateText(text);
  else
    button->SetLabel(text);
}

}  // namespace

void MessageButtonController::Awake() {
  _popupParent = GetComponentInParent<MessagePopup>(true);
  // A layout may have hooked the buttons (and set its test) before the object first woke.
  if (!IsHooked()) {
    // Register begins with Unregister, which clears CanProceed. The test is therefore moved out
    // first and put back afterwards, or waking would lose it.
    CanProceedDelegate kept = std::move(CanProceed);
    Register();
    CanProceed = std::move(kept);
  }
}

// The hooked handlers capture this, so a button that outlives the controller must not keep them.
void MessageButtonController::OnDestroy() { Unregister(); }

// --- Hooks ---------------------------------------------------------------------------------------------

void MessageButtonController::Hook(const ostrel::Ref<GameViewButton>& button,
                                   void (MessageButtonController::*handler)(GameViewButton*)) {
  if (!button) return;
  // The id is stored with the button because Unregister needs both to remove this exact handler.
  const int id = button->Clicked.Add([this, handler](GameViewButton* pressed) { (this->*handler)(pressed); });
  _hooks.push_back({button, id});
}

// Clears the old hooks first, so calling it for each new layout does not double the handlers. It
// also empties CanProceed, which is why layouts set their test after this call. All the known
// buttons are hooked whatever the layout; which ones can be pressed is a matter of what is shown.
void MessageButtonController::Register() {
  Unregister();
  Hook(_buttonCancel, &MessageButtonController::OnCancelClicked);
  Hook(_buttonCancelMultipleChoice, &MessageButtonController::OnCancelClicked);
  Hook(_buttonConfirm, &MessageButtonController::OnConfirmClicked);
  Hook(_buttonNext, &MessageButtonController::OnContinueClicked);
  Hook(_buttonConfirmAdditionalInfo, &MessageButtonController::OnContinueClicked);
  for (const auto& b : _linkedButtons) Hook(b, &MessageButtonController::OnChoiceClicked);
  Hook(_buttonConfirmChallenge, &MessageButtonController::OnChallengeConfirmClicked);
  Hook(_buttonCancelChallenge, &MessageButtonController::OnChallengeCancelClicked);
  Hook(_buttonIncrease, &MessageButtonController::OnIncreaseClicked);
  Hook(_buttonDecrease, &MessageButtonController::OnDecreaseClicked);
  for (const auto& b : _buttonsPlayerChoice) Hook(b, &MessageButtonController::OnPortraitClicked);
  Hook(_buttonSkipPlayerChoice, &MessageButtonController::OnPlayerSkipClicked);
  Hook(_buttonConfirmPlayerChoice, &MessageButtonController::OnPlayerConfirmClicked);
  for (const auto& h : _selectableHighlightsChoice) {
    if (!h) continue;
    // Highlights have a different event argument from buttons, so they get their own hook list.
    const int id = h->Clicked.Add([this](GameViewHighlight* pressed) { OnHighlightClicked(pressed); });
    _highlightHooks.push_back({h, id});
  }
  Hook(_buttonConfirmHighlightChoice, &MessageButtonController::OnHighlightConfirmClicked);
  Hook(_buttonSkipHighlightChoice, &MessageButtonController::OnHighlightSkipClicked);
}

// Buttons and highlights may be gone by now, so each reference is tested before its handler is
// removed. Running it again with empty lists does no harm.
void MessageButtonController::Unregister() {
  for (const ButtonHook& h : _hooks)
    if (h.button) h.button->Clicked.Remove(h.id);
  for (const HighlightHook& h : _highlightHooks)
    if (h.highlight) h.highlight->Clicked.Remove(h.id);
  _hooks.clear();
  _highlightHooks.clear();
  CanProceed = nullptr;
}

// Changes visibility alone, at once and without a tween. Hooks, CanProceed and _sum stay as they
// are.
void MessageButtonController::HideAll() {
  Show(_buttonCancel, false);
  Show(_buttonConfirm, false);
  SetNextButtonVisibility(false, false);
  for (const auto& b : _linkedButtons) Show(b, false);
  Show(_buttonCancelMultipleChoice, false);
  Show(_buttonIncrease, false);
  Show(_buttonDecrease, false);
  ShowWidget(_spriteChallengeValue, false);
  ShowWidget(_labelChallengeValue, false);
  Show(_spriteContinueFrame, false);
  Show(_buttonConfirmAdditionalInfo, false);
  Show(_parentAdditionalInfo, false);
  Show(_parentPlayerChoice, false);
  Show(_highlightPlayerChoice, false);
  Show(_parentHighlightChoice, false);
}

void MessageButtonController::SetNextButtonVisibility(bool isVisible, bool tween) {
  if (_buttonNext) _buttonNext->SetVisible(isVisible, tween);
}

void MessageButtonController::Activate() { gameObject()->SetActive(true); }

// Raises the remaining delay to kLayoutInputDelay and leaves a longer one untouched. Accepts
// refuses presses while it runs, so a press made just as the layout appears does not answer it.
void MessageButtonController::StartInputDelay() {
  if (!PersistentGameObject::IsInitialized()) return;
  PersistentGameObject* persistent = PersistentGameObject::Instance();
  if (persistent->InputDelay() < kLayoutInputDelay) persistent->SetInputDelay(kLayoutInputDelay);
}

// A controller without a parent popup counts as being on top.
bool MessageButtonController::IsPopupOnTop() const {
  return !_popupParent || MessagePopup::IsPopupOnTop(_popupParent.get());
}

// Shared first check of the press handlers. Without an initialized persistent object there is no
// delay to wait for, and just the popup order decides.
bool MessageButtonController::Accepts() const {
  if (PersistentGameObject::IsInitialized() && PersistentGameObject::Instance()->InputDelay() > 0.0f) return false;
  return IsPopupOnTop();
}

// --- Layouts --------------------------------------------------------------------------------------------

void MessageButtonController::InitializeEmpty(bool fullscreenButtonEnabled) {
  HideAll();
  Register();
  // With the flag off, neither the continue button nor its frame shows, and this layout offers no
  // way to answer.
  SetNextButtonVisibility(fullscreenButtonEnabled, false);
  Show(_spriteContinueFrame, fullscreenButtonEnabled);
  Activate();
  StartInputDelay();
}

// Sets no test of its own, and Register has just removed any test left by an earlier layout.
void MessageButtonController::InitializeConfirmCancel(const std::string& labelConfirm, const std::string& labelCancel) {
  HideAll();
  Register();
  Caption(_buttonConfirm, labelConfirm);
  Show(_buttonConfirm, true);
  Caption(_buttonCancel, labelCancel);
  Show(_buttonCancel, true);
  Activate();
  StartInputDelay();
}

void MessageButtonController::InitializeMultipleChoice(const std::vector<MessageChoiceItem>* items,
                                                       const std::optional<MessageChoiceItem>& cancelChoice,
                                                       CanProceedDelegate canProceedCallback) {
  // The null test must come before items->empty(). On this path the given callback is not stored.
  if (items == nullptr || items->empty() || _linkedButtons.empty()) {
    // Nothing to choose from: the player can still go on, and the asker gets the cancel answer.
    MOSKDebug::LogError("A multiple choice needs items and choice buttons (" +
                        std::to_string(items != nullptr ? items->size() : 0) + " items, " +
                        std::to_string(_linkedButtons.size()) + " buttons); offering continue instead");
    HideAll();
    Register();
    SetNextButtonVisibility(true, false);
    Show(_spriteContinueFrame, true);
    Activate();
    StartInputDelay();
    return;
  }
  HideAll();
  Register();
  // Must follow Register, which would clear it.
  CanProceed = std::move(canProceedCallback);
  // Item i goes with button i, and a choice whose requirement is not met is hidden without moving
  // the others up. With three items and the second unmet, buttons 0 and 2 show, and pressing the
  // last reports 2, its index in the asker's list. Items beyond the last button are not offered.
  for (size_t i = 0; i < _linkedButtons.size() && i < items->size(); ++i) {
    const auto& button = _linkedButtons[i];
    if (!button) continue;
    button->SetLocalization((*items)[i].Localization);
    Show(button, (*items)[i].HasMetRequirement());
  }
  // Cancelling needs a choice with a non-empty event and a met requirement. The caption is set
  // even when the button then stays hidden.
  const bool offerCancel = cancelChoice && !cancelChoice->Event.empty() && cancelChoice->HasMetRequirement();
  if (cancelChoice && _buttonCancelMultipleChoice) _buttonCancelMultipleChoice->SetLocalization(cancelChoice->Localization);
  Show(_buttonCancelMultipleChoice, offerCancel);
  Activate();
  ShowWidget(_gridMultipleChoice, true);
  Reposition(_gridMultipleChoice);
  StartInputDelay();
}

void MessageButtonController::InitializeNumberedChoice(int min, int max) {
  // Returns before HideAll, so without choice buttons the previous layout stays as it was.
  if (_linkedButtons.empty()) return;
  HideAll();
  Register();
  // Counted in 64 bits because max - min + 1 can exceed an int. A range of 2 to 5 needs 4 buttons;
  // a max below min gives 0 or less, and the loop shows none.
  const int64_t wanted = static_cast<int64_t>(max) - min + 1;
  if (wanted > static_cast<int64_t>(_linkedButtons.size()))
    MOSKDebug::LogError("A numbered choice from " + std::to_string(min) + " to " + std::to_string(max) + " needs " +
                        std::to_string(wanted) + " buttons but the popup has " +
                        std::to_string(_linkedButtons.size()));
  // Shows as many numbers as there are buttons, starting from min. A press reports the button's
  // position and not its caption: in a range of 2 to 5, the button marked 4 reports 2, so the
  // asker has to add min.
  for (int64_t i = 0; i < wanted && i < static_cast<int64_t>(_linkedButtons.size()); ++i) {
    const auto& button = _linkedButtons[static_cast<size_t>(i)];
    if (!button) continue;
    Caption(button, std::to_string(static_cast<int64_t>(min) + i));
    Show(button, true);
  }
  Activate();
  ShowWidget(_gridMultipleChoice, true);
  Reposition(_gridMultipleChoice);
  StartInputDelay();
}

void MessageButtonController::InitializeChallenge(bool canCancel) {
  HideAll();
  Register();
  Show(_buttonIncrease, true);
  Show(_buttonDecrease, true);
  ShowWidget(_spriteChallengeValue, true);
  Show(_buttonCancelChallenge, canCancel);
  Reposition(_gridConfirmCancelChallenge);
  // Reset before the label is written, so a count left from an earlier challenge is not shown.
  _sum = 0;
  if (_labelChallengeValue) {
    // HideAll switched the label off, so it has to be switched on again here.
    _labelChallengeValue->gameObject()->SetActive(true);
    _labelChallengeValue->SetText(MOSKTools::GetNumeralString(_sum));
  }
  Activate();
  StartInputDelay();
}

void MessageButtonController::InitializeAdditionalInfo(const MessageAdditionalInfo& info) {
  HideAll();
  Register();
  // The two values are filled in as a pair, so with fewer than two labels neither is touched. With
  // Data0 at 3 and Data1 at 0, the first label shows 3 and the second label's parent is hidden.
  if (_labelsAdditionalInfo.size() >= 2) {
    const int values[2] = {info.Data0, info.Data1};
    for (int i = 0; i < 2; ++i) {
      const auto& label = _labelsAdditionalInfo[static_cast<size_t>(i)];
      if (!label) continue;
      ostrel::Transform* parent = label->transform()->parent();
      if (parent != nullptr) parent->gameObject()->SetActive(values[i] > 0);
      if (values[i] > 0) label->SetText(MOSKTools::GetNumeralString(values[i]));
    }
  }
  if (_labelAdditionalInfoEffect) {
    // The extra text is a localization key, and an empty key hides the line instead of being
    // looked up.
    const bool hasLine = !info.KeyExtraText.empty();
    _labelAdditionalInfoEffect->gameObject()->SetActive(hasLine);
    if (hasLine) _labelAdditionalInfoEffect->SetText(ostrel::ui::Localization::Get(info.KeyExtraText));
  }
  Show(_parentAdditionalInfo, true);
  Reposition(_gridAdditionalInfo);
  if (_tableAdditionalInfoLayout) {
    _tableAdditionalInfoLayout->Reposition();
    _tableAdditionalInfoLayout->SetRepositionNow(true);
  }
  if (_gridAdditionalInfo) _gridAdditionalInfo->SetRepositionNow(true);
  Show(_buttonConfirmAdditionalInfo, true);
  // The height is the anchor's distance from its parent's origin, cut to a whole number, plus 37.
  // A local y of -212.6 gives 212 + 37 = 249; the sign does not matter.
  if (_widgetBottomAnchor && _spriteBG)
    _spriteBG->SetHeight(static_cast<int>(std::fabs(_widgetBottomAnchor->transform()->localPosition().y)) + 37);
  Activate();
  StartInputDelay();
}

void MessageButtonController::InitializePlayerSelect(CanProceedDelegate canProceedCallback,
                                                     const std::vector<std::shared_ptr<ostrel::Texture>>& playerTextures,
                                                     bool canSkip) {
  HideAll();
  Register();
  CanProceed = std::move(canProceedCallback);
  Show(_parentPlayerChoice, true);
  for (size_t i = 0; i < _buttonsPlayerChoice.size(); ++i) {
    const auto& portrait = _buttonsPlayerChoice[i];
    if (!portrait) continue;
    // Texture i belongs to portrait i, and a missing or null texture hides that portrait. With
    // four portraits and the textures A, null, C, portraits 0 and 2 show and keep those indexes
    // when pressed.
    const std::shared_ptr<ostrel::Texture> texture = i < playerTextures.size() ? playerTextures[i] : nullptr;
    Show(portrait, texture != nullptr);
    if (!texture) continue;
    if (auto* widget = portrait->GetComponentInChildren<ostrel::ui::UITexture>(true)) widget->SetMainTexture(texture);
  }
  Show(_buttonConfirmPlayerChoice, true);
  // Comes after CanProceed is set, since Proceeds decides whether the confirm button starts
  // enabled.
  if (_buttonConfirmPlayerChoice) _buttonConfirmPlayerChoice->SetEnabled(Proceeds());
  Show(_buttonSkipPlayerChoice, canSkip);
  Reposition(_gridPlayerChoice);
  Reposition(_gridPlayerChoiceConfirmation);
  Activate();
  StartInputDelay();
}

void MessageButtonController::InitializeHighlightSelect(CanProceedDelegate canProceedCallback,
                                                        const std::vector<GameViewHighlight*>& highlights,
                                                        bool canSkip) {
  // The list is replaced before Register so that the new highlights get hooked. The old ones are
  // still released, because _highlightHooks keeps its own references to them.
  _selectableHighlightsChoice.clear();
  for (GameViewHighlight* h : highlights) _selectableHighlightsChoice.emplace_back(h);
  HideAll();
  Register();
  CanProceed = std::move(canProceedCallback);
  Show(_parentHighlightChoice, true);
  Show(_buttonConfirmHighlightChoice, true);
  // No highlight has been pressed in this layout yet, so the asker's test decides whether
  // confirming is possible from the start.
  if (_buttonConfirmHighlightChoice) _buttonConfirmHighlightChoice->SetEnabled(Proceeds());
  Show(_buttonSkipHighlightChoice, canSkip);
  Activate();
  StartInputDelay();
}

// --- Presses --------------------------------------------------------------------------------------------

void MessageButtonController::OnContinueClicked(GameViewButton*) {
  if (!Accepts()) return;
  // The hooks go before the event is raised. A listener may start the next layout from inside the
  // event, and unhooking afterwards would remove the handlers that layout had just added.
  Unregister();
  SetNextButtonVisibility(false, true);
  MessageProgress.Invoke();
}

void MessageButtonController::OnConfirmClicked(GameViewButton*) {
  // The test must run before Unregister, which clears CanProceed. A refused press leaves the hooks
  // alone, so the player can try again.
  if (!Accepts() || !Proceeds()) return;
  Unregister();
  MessageResult.Invoke(true);
}

// Cancelling does not ask Proceeds, so the asker's test cannot keep the player in the popup.
void MessageButtonController::OnCancelClicked(GameViewButton*) {
  if (!Accepts()) return;
  Unregister();
  MessageResult.Invoke(false);
}

void MessageButtonController::OnChoiceClicked(GameViewButton* button) {
  if (!Accepts() || !Proceeds()) return;
  Unregister();
  // The answer is the button's position in _linkedButtons, which is the item's index in a multiple
  // choice and the offset from min in a numbered one.
  for (size_t i = 0; i < _linkedButtons.size(); ++i)
    if (_linkedButtons[i].get() == button) {
      MessageMultipleChoiceResult.Invoke(static_cast<int>(i));
      return;
    }
  MOSKDebug::LogError("Unable to find clicked button");
}

// The event says just confirmed or cancelled. The chosen value has already reached listeners step
// by step through MessageChallengeValueChanged.
void MessageButtonController::OnChallengeConfirmClicked(GameViewButton*) {
  if (!Accepts()) return;
  Unregister();
  MessageChallengeResult.Invoke(true);
}

void MessageButtonController::OnChallengeCancelClicked(GameViewButton*) {
  if (!Accepts()) return;
  Unregister();
  MessageChallengeResult.Invoke(false);
}

void MessageButtonController::OnIncreaseClicked(GameViewButton*) {
  if (!Accepts()) return;
  // Listeners get the step, not the total. _sum is the count shown on the label and stops at
  // kChallengeMax.
  MessageChallengeValueChanged.Invoke(1);
  _sum = std::min(_sum + 1, kChallengeMax);
  if (_labelChallengeValue) _labelChallengeValue->SetText(MOSKTools::GetNumeralString(_sum));
}

void MessageButtonController::OnDecreaseClicked(GameViewButton*) {
  if (!Accepts()) return;
  MessageChallengeValueChanged.Invoke(-1);
  // The shown count stops at 0, so a press there leaves the label unchanged.
  _sum = std::max(_sum - 1, 0);
  if (_labelChallengeValue) _labelChallengeValue->SetText(MOSKTools::GetNumeralString(_sum));
}

void MessageButtonController::OnPortraitClicked(GameViewButton* button) {
  if (!Accepts()) return;
  if (_highlightPlayerChoice && button != nullptr) {
    // The marker is hidden when the layout starts and appears on the first pick, then moves to
    // each newly pressed portrait.
    _highlightPlayerChoice->SetActive(true);
    _highlightPlayerChoice->transform()->SetPosition(button->transform()->position());
  }
  // Stays at -1 when the button is not among the portraits, and listeners receive that value.
  int index = -1;
  for (size_t i = 0; i < _buttonsPlayerChoice.size(); ++i)
    if (_buttonsPlayerChoice[i].get() == button) index = static_cast<int>(i);
  MessagePlayerChoiceValueChanged.Invoke(index);
  // Asked after the event, because the asker's test may depend on the pick it has just been told
  // about. In the other order the confirm button would lag one press behind.
  if (_buttonConfirmPlayerChoice) _buttonConfirmPlayerChoice->SetEnabled(Proceeds());
}

void MessageButtonController::OnPlayerConfirmClicked(GameViewButton*) {
  if (!Accepts() || !Proceeds()) return;
  Unregister();
  // The flag means "skipped", so confirming sends false. This is the reverse of MessageResult,
  // where true means confirmed.
  MessagePlayerChoiceResult.Invoke(false);
}

// Skipping needs no pick, so Proceeds is not asked here.
void MessageButtonController::OnPlayerSkipClicked(GameViewButton*) {
  if (!Accepts()) return;
  Unregister();
  MessagePlayerChoiceResult.Invoke(true);
}

void MessageButtonController::OnHighlightClicked(GameViewHighlight* highlight) {
  if (!Accepts()) return;
  // All highlights return to the golden colour before the pressed one turns green, so a former
  // pick does not stay marked.
  for (const auto& h : _selectableHighlightsChoice)
    if (h) h->SetColor(kGoldenHighlightCircle);
  if (highlight != nullptr) highlight->SetColor(kPickedHighlight);
  int index = -1;
  for (size_t i = 0; i < _selectableHighlightsChoice.size(); ++i)
    if (_selectableHighlightsChoice[i].get() == highlight) index = static_cast<int>(i);
  // The index refers to the list given to InitializeHighlightSelect, or is -1 when the highlight
  // is not in it. The event comes before the confirm button is updated, so the test sees the new
  // pick.
  MessageHighlightChoiceValueChanged.Invoke(index);
  if (_buttonConfirmHighlightChoice) _buttonConfirmHighlightChoice->SetEnabled(Proceeds());
}

void MessageButtonController::OnHighlightConfirmClicked(GameViewButton*) {
  // Checked again at the press itself, since the asker's test may give another answer than when
  // the button was last enabled.
  if (!Accepts() || !Proceeds()) return;
  Unregister();
  MessageHighlightChoiceResult.Invoke(false);
}

void MessageButtonController::OnHighlightSkipClicked(GameViewButton*) {
  if (!Accepts()) return;
  Unregister();
  // True reports a skip; the confirm handler sends false through the same event.
  MessageHighlightChoiceResult.Invoke(true);
}

}  // namespace MOSK::VARN
