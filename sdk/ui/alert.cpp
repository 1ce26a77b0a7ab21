/*
 * Shows a modal alert and runs the chosen action after the alert has gone, and adds three small
 * interface behaviours. InstantiateAlertController finds the live alert or builds one from the
 * skin's template, and Init resets it. AddAction then ties one button per action to Dismiss.
 * Dismiss fades the pop-up out, stores the action and destroys the object, and OnDestroy finally
 * runs it. The other classes swap a button's sprites by style, switch between two layers, and turn
 * a pointer click into a link event.
 */
#include "sdk/ui/alert.h"

#include <stdexcept>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/input.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/templates.h"

namespace KelvaneNet::UserInterface {

using Utils::KelvLogger;

// --- AlertController ------------------------------------------------------------------

AlertController* AlertController::InstantiateAlertController(std::string_view title, std::string_view message) {
  // The scene itself is the record of whether an alert is up, so no static pointer has to be kept
  // in step.
  AlertController* alert = ostrel::FindObjectOfType<AlertController>();
  if (alert != nullptr) {
    KelvLogger::Warning(_kModuleName, "Try to InstantiateAlertController twice, previous alert will be lost");
  } else {
    Foundation::CoreApplication* app =
        Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance() : nullptr;
    // This local pointer keeps the skin alive while the template name, a view into its string, is
    // in use. Without an application or a skin the name is empty.
    const std::shared_ptr<Foundation::InterfaceSkin> skin = app != nullptr ? app->InterfaceSkin : nullptr;
    ostrel::GameObject* go =
        InstantiateInterfaceTemplate(skin ? std::string_view(skin->alertControllerPrefab) : std::string_view(), _kModuleName);
    alert = go != nullptr ? go->GetComponent<AlertController>() : nullptr;
    // Covers both a template that gave no object and an object without an AlertController. The
    // latter is destroyed so that it does not stay in the scene. Callers must be ready for a null
    // result.
    if (alert == nullptr) {
      if (go != nullptr) ostrel::Object::Destroy(go);
      KelvLogger::Warning(_kModuleName, "No alert template in the interface skin: the alert is not shown");
      return nullptr;
    }
  }
  alert->Init(title, message);
  return alert;
}

// Serves new and reused alerts alike, so it undoes whatever an earlier use left behind. An empty
// title or message hides its whole section and leaves the old text in the hidden label.
void AlertController::Init(std::string_view title, std::string_view message) {
  KelvLogger::Info(_kModuleName, std::string(title) + " - " + std::string(message));
  if (auto* header = _ui.header.get()) header->gameObject()->SetActive(!title.empty());
  if (auto* label = _ui.titleLabel.get(); label != nullptr && !title.empty()) label->SetText(std::string(title));
  if (auto* content = _ui.content.get()) content->gameObject()->SetActive(!message.empty());
  if (auto* label = _ui.messageLabel.get(); label != nullptr && !message.empty()) label->SetText(std::string(message));
  _actions.clear();
  _actions.reserve(kMaxActions);
  // Existing identifiers survive the resize and only new slots become -1, so the loop can still
  // remove the handlers of an earlier use.
  _clickHandlers.resize(_ui.buttons.size(), -1);
  for (size_t i = 0; i < _ui.buttons.size(); ++i) {
    ostrel::canvas::Button* button = _ui.buttons[i].get();
    if (button == nullptr) continue;
    // Removal goes by identifier, which leaves listeners added by others in place.
    if (_clickHandlers[i] >= 0) button->onClick.Remove(_clickHandlers[i]);
    _clickHandlers[i] = -1;
    // An earlier click may have disabled the button. It stays hidden until AddAction claims it.
    button->SetInteractable(true);
    button->gameObject()->SetActive(false);
  }
}

// A missing pop-up is only logged, because Dismiss can close the alert without a fade.
void AlertController::Awake() {
  _responsivePopUp = GetComponent<ResponsivePopUp>();
  if (!_responsivePopUp) KelvLogger::Error(_kModuleName, "Missing ResponsivePopUp behavior");
  _clickHandlers.assign(_ui.buttons.size(), -1);
}

void AlertController::AddAction(std::string_view title, ButtonStyle style, std::function<void()> action) {
  // The number of recorded actions is also the index of the next free button. With two recorded,
  // index 2 fails the limit; in a row with one button, the second action has index 1 and fails the
  // button check. Both checks come before any change, so a throw leaves the alert as it was.
  const size_t index = _actions.size();
  if (index >= kMaxActions)
    throw std::out_of_range("An alert holds at most " + std::to_string(kMaxActions) + " actions");
  // One button per action, in order (a two-button row serves both).
  if (index >= _ui.buttons.size() || !_ui.buttons[index])
    throw std::out_of_range("The alert's button row has no button for action " + std::to_string(index + 1));
  _actions.push_back({std::string(title), style, action});
  ostrel::canvas::Button* button = _ui.buttons[index].get();
  button->gameObject()->SetActive(true);
  if (auto* label = button->GetComponentInChildren<ostrel::canvas::RichTextLabel>()) label->SetText(std::string(title));
  // The handler holds references that can turn null instead of raw pointers, since it may fire
  // when the alert or the button is already destroyed.
  ostrel::Ref<AlertController> self(this);
  ostrel::Ref<ostrel::canvas::Button> pressed(button);
  if (_clickHandlers.size() < _ui.buttons.size()) _clickHandlers.resize(_ui.buttons.size(), -1);
  if (_clickHandlers[index] >= 0) button->onClick.Remove(_clickHandlers[index]);
  _clickHandlers[index] = button->onClick.Add([self, pressed, action] {
    // Only the pressed button is disabled. The other one stays clickable during the fade, and the
    // flag in Dismiss is what makes its click harmless.
    if (ostrel::canvas::Button* b = pressed.get()) b->SetInteractable(false);
    if (AlertController* alert = self.get()) alert->Dismiss(action);
  });
  if (auto* styled = button->GetComponent<AlertControllerButton>()) styled->SetStyle(style);
}

void AlertController::Dismiss(std::function<void()> action) {
  if (_dismissing) {
    // A second button during the fade would run a second action.
    KelvLogger::Debug(_kModuleName, "Dismiss ignored: the alert is already closing");
    return;
  }
  _dismissing = true;
  KelvLogger::Info(_kModuleName, "Dismiss");
  ostrel::Ref<AlertController> self(this);
  // The closure may run long after Dismiss has returned, so it copies the action and looks the
  // alert up again.
  auto close = [self, action] {
    AlertController* alert = self.get();
    if (alert == nullptr) return;
    // The action runs once the alert's object is gone.
    alert->_afterDestroy = action;
    ostrel::Object::Destroy(alert->gameObject());
  };
  // With a pop-up, closing waits for the end of the fade; without one it happens right here.
  if (ResponsivePopUp* popUp = _responsivePopUp.get()) popUp->FadeOut(close);
  else close();
}

// Runs the action that the closing step left, if there is one. An alert destroyed in another way,
// or before its fade has ended, has none stored, so nothing runs.
void AlertController::OnDestroy() {
  if (!_afterDestroy) return;
  // The action is moved out and the member emptied before the call, so the action cannot be
  // started twice from here.
  std::function<void()> action = std::move(_afterDestroy);
  _afterDestroy = nullptr;
  action();
}

// Closes the alert without running any of its button actions, and does nothing when no alert is
// up.
void AlertController::DismissAlertController() {
  if (AlertController* alert = ostrel::FindObjectOfType<AlertController>()) alert->Dismiss();
}

// --- AlertControllerButton ------------------------------------------------------------

void AlertControllerButton::Awake() {
  _button = GetComponent<ostrel::canvas::Button>();
  if (!_button) KelvLogger::Error(_kModuleName, "Missing Button behavior");
  // The idle sprite alone decides whether a set counts as present. A set without it is replaced
  // whole, including any sprites it has for other button states.
  if (!cancelSprites.idle) cancelSprites = defaultSprites;
  if (!destructiveSprites.idle) destructiveSprites = defaultSprites;
}

// Repeats the fallback made in Awake, because the sets are public and may be changed later or
// asked for earlier. The result refers to a member and is valid only as long as this component.
const FullSpriteState& AlertControllerButton::SpritesFor(ButtonStyle style) const {
  switch (style) {
    case ButtonStyle::Destructive: return destructiveSprites.idle ? destructiveSprites : defaultSprites;
    case ButtonStyle::Cancel: return cancelSprites.idle ? cancelSprites : defaultSprites;
    default: return defaultSprites;
  }
}

void AlertControllerButton::SetStyle(ButtonStyle style) {
  _style = style;
  // While inactive, the style is only remembered, and OnEnable applies it.
  if (isActiveAndEnabled()) Apply();
}

void AlertControllerButton::Apply() {
  ostrel::canvas::Button* button = _button.get();
  if (button == nullptr) return;
  const FullSpriteState& set = SpritesFor(_style);
  // The idle sprite belongs to the image and the others to the button, so both must change
  // together or the button would mix two styles.
  if (ostrel::canvas::Image* image = button->image()) image->SetSprite(set.idle);
  button->spriteState = set.spriteState;
}

// --- ToggleButton ---------------------------------------------------------------------

void ToggleButton::Awake() {
  if (auto* button = GetComponent<ostrel::canvas::Button>()) {
    ostrel::Ref<ToggleButton> self(this);
    // Added in Awake, not in OnEnable, so that enabling the object again does not add a second
    // handler and make one click toggle twice.
    button->onClick.Add([self] {
      if (ToggleButton* t = self.get()) t->OnButtonClicked();
    });
  }
}

void ToggleButton::SetIsOn(bool on) {
  _isOn = on;
  UpdateLayers();
}

void ToggleButton::OnButtonClicked() {
  _isOn = !_isOn;
  UpdateLayers();
}

// Keeps the two layers opposite to each other. Either may be missing.
void ToggleButton::UpdateLayers() {
  if (ostrel::GameObject* on = _ui.onLayer.get()) on->SetActive(_isOn);
  if (ostrel::GameObject* off = _ui.offLayer.get()) off->SetActive(!_isOn);
}

// --- RichTextHyperlink ----------------------------------------------------------------

void RichTextHyperlink::Awake() { _text = GetComponent<ostrel::canvas::Text>(); }

void RichTextHyperlink::OnPointerClick(ostrel::canvas::PointerEventData&) {
  ostrel::canvas::Text* text = _text.get();
  if (text == nullptr) return;
  // The position comes from the input system, not from the event data. An empty link means that
  // the click hit plain text, and no event is raised.
  const ostrel::Vector3 pointer = ostrel::Input::mousePosition();
  const std::string link = text->LinkAt(ostrel::Vector2(pointer.x, pointer.y), nullptr);
  if (!link.empty()) OnHyperlinkClicked.Invoke(link);
}

}  // namespace KelvaneNet::UserInterface
