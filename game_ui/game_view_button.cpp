/*
 * Wraps a button widget with its sprite and caption, and turns its clicks into the Clicked event
 * with a soft click sound. The widgets are looked up once, in Awake or by the first setter or
 * registration that needs them, so a button can be configured before it wakes. Start attaches the
 * click handler and OnDestroy takes it off.
 */
#include "game_ui/game_view_button.h"

#include "content/ui_localization_packet.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"

namespace MOSK::VARN {

namespace {
MOSK::Common::AudioController* Audio() {
  return MOSK::Common::AudioController::IsInitialized() ? MOSK::Common::AudioController::Instance() : nullptr;
}
}  // namespace

void GameViewButton::Awake() {
  if (!_initialized) Initialize();
}

void GameViewButton::Start() { Register(); }

void GameViewButton::OnDestroy() { Unregister(); }

// Records the caption's colour as the enabled one. This has to happen before SetEnabled tints the
// caption, or the disabled colour would be kept as the normal one.
void GameViewButton::Initialize() {
  _button = GetComponent<ostrel::ui::UIButton>();
  _sprite = GetComponent<ostrel::ui::UISprite>();
  _localizedButtonText = GetComponentInChildren<UILocalizationPacket>(true);
  _label = GetComponentInChildren<ostrel::ui::UILabel>(true);
  if (_label) _defaultLabelColor = _label->color();
  _initialized = true;
}

// Clears before adding, so registering twice still leaves one handler and a click raises one
// event.
void GameViewButton::Register() {
  if (!_initialized) Initialize();
  Unregister();
  if (_button) ostrel::ui::EventDelegate::Add(_button->onClick, this, [this] { OnButtonClicked(); });
}

// Every click handler goes, the template's own included.
void GameViewButton::Unregister() {
  if (_button) _button->onClick.clear();
}

// With no listener the click is silent as well: the sound plays only when something will respond.
void GameViewButton::OnButtonClicked() {
  if (Clicked.empty()) return;
  VARN_AudioExtension::PlaySoftClickSound(Audio());
  Clicked.Invoke(this);
}

// The component and the widget must both be enabled; without a widget the component's own flag
// decides.
bool GameViewButton::IsEnabled() const { return enabled() && (!_button || _button->isEnabled()); }

void GameViewButton::SetEnabled(bool isEnabled) {
  if (!_initialized) Initialize();
  ostrel::Behaviour::SetEnabled(isEnabled);
  if (_button) {
    _button->SetEnabled(isEnabled);
    _button->SetIsEnabled(isEnabled);
  }
  // The caption sits on the localizer's object when there is one.
  ostrel::ui::UILabel* caption = _localizedButtonText ? _localizedButtonText->GetComponent<ostrel::ui::UILabel>() : nullptr;
  if (caption == nullptr) caption = _label.get();
  // Enabling restores the colour recorded in Initialize, not one given to the label since.
  if (caption != nullptr && _button) caption->SetColor(isEnabled ? _defaultLabelColor : _button->disabledColor);
}

void GameViewButton::SetVisible(bool isVisible, bool tween) {
  if (tween) return;
  gameObject()->SetActive(isVisible);
}

// Normal, hover and pressed get the same colour, so pointing at the button does not change its
// tint; the disabled colour is left alone.
void GameViewButton::SetColor(const ostrel::Color& color) {
  if (!_initialized) Initialize();
  if (!_button) return;
  _button->SetDefaultColor(color);
  _button->hover = color;
  _button->pressed = color;
}

// The button is told as well, so that its normal state names the same picture as the sprite.
void GameViewButton::SetSprite(const std::string& spriteName) {
  if (!_initialized) Initialize();
  if (_sprite) _sprite->SetSpriteName(spriteName);
  if (_button) _button->SetNormalSprite(spriteName);
}

void GameViewButton::SetLabel(const std::string& labelText) {
  if (!_initialized) Initialize();
  if (_label) _label->SetText(labelText);
}

void GameViewButton::SetLocalization(const ::LocalizationPacket& labelLocalization) {
  if (!_initialized) Initialize();
  if (_localizedButtonText) _localizedButtonText->UpdateLocalization(&labelLocalization);
}

}  // namespace MOSK::VARN
