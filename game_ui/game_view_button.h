#pragma once
// The application's button over a toolkit button: one click event, the soft
// click cue (only when someone listens), and setters for the caption, the
// sprite, the colours, the enabled state and the visibility.

#include <string>

#include "content/localization_packet.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/color.h"

namespace ostrel::ui {
class UIButton;
class UILabel;
class UISprite;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class UILocalizationPacket;

class GameViewButton : public ostrel::Behaviour {
 public:
  using ClickedDelegate = std::function<void(GameViewButton* button)>;

  // Raised when the button is pressed (handlers are added and removed by id).
  ostrel::Event<GameViewButton*> Clicked;

  // Enables or disables this component and the toolkit button; the caption
  // takes the colour it had at initialisation, or the button's disabled colour.
  void SetEnabled(bool isEnabled);
  bool IsEnabled() const;
  // At once: the object on or off. Tweened: left as it is (the popup's fade
  // takes the button with it).
  void SetVisible(bool isVisible, bool tween);
  // Normal, hover and pressed colours.
  void SetColor(const ostrel::Color& color);
  void SetSprite(const std::string& spriteName);
  // A literal caption.
  void SetLabel(const std::string& labelText);
  // A localized caption (an IA packet shows its resolved text).
  void SetLocalization(const ::LocalizationPacket& labelLocalization);

  ostrel::ui::UIButton* Button() const { return _button.get(); }
  ostrel::ui::UILabel* Label() const { return _label.get(); }
  ostrel::ui::UISprite* Sprite() const { return _sprite.get(); }
  const ostrel::Color& DefaultLabelColor() const { return _defaultLabelColor; }

  // The toolkit's press (also what a click on the button runs).
  void OnButtonClicked();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Initialize();
  void Register();
  void Unregister();

  ostrel::Ref<ostrel::ui::UIButton> _button;
  ostrel::Ref<UILocalizationPacket> _localizedButtonText;
  ostrel::Ref<ostrel::ui::UISprite> _sprite;
  ostrel::Ref<ostrel::ui::UILabel> _label;
  bool _initialized = false;
  ostrel::Color _defaultLabelColor = ostrel::Color(1, 1, 1, 1);
};

}  // namespace MOSK::VARN
