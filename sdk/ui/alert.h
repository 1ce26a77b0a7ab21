#pragma once
// A modal alert with a title, a message and at most two styled action
// buttons; a button that shows one of two layers; and the link clicks of a
// rich-text label.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/world/texture.h"

namespace KelvaneNet::UserInterface {

class ResponsivePopUp;

enum class ButtonStyle { Default = 0, Cancel = 1, Destructive = 2 };

class AlertController : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "AlertController";
  static constexpr size_t kMaxActions = 2;

  struct UI {
    ostrel::Ref<ostrel::canvas::RectTransform> header;
    ostrel::Ref<ostrel::canvas::RichTextLabel> titleLabel;
    ostrel::Ref<ostrel::canvas::RectTransform> content;
    ostrel::Ref<ostrel::canvas::RichTextLabel> messageLabel;
    std::vector<ostrel::Ref<ostrel::canvas::Button>> buttons;
  };
  struct ButtonAction {
    std::string title;
    ButtonStyle style = ButtonStyle::Default;
    std::function<void()> action;
  };

  UI _ui;

  // A second request while an alert is up reuses that alert (its actions are dropped).
  static AlertController* InstantiateAlertController(std::string_view title, std::string_view message);
  static void DismissAlertController();

  // Throws std::out_of_range, changing nothing, when two actions are already
  // recorded (or the row has no button left for it).
  void AddAction(std::string_view title, ButtonStyle style, std::function<void()> action = {});
  void Dismiss(std::function<void()> action = {});

  ostrel::canvas::RichTextLabel* TitleLabel() const { return _ui.titleLabel.get(); }
  ostrel::canvas::RichTextLabel* MessageLabel() const { return _ui.messageLabel.get(); }
  const std::vector<ButtonAction>& actions() const { return _actions; }
  bool dismissing() const { return _dismissing; }

  void Awake() override;
  void OnDestroy() override;

 private:
  void Init(std::string_view title, std::string_view message);

  ostrel::Ref<ResponsivePopUp> _responsivePopUp;
  std::vector<ButtonAction> _actions;
  std::vector<int> _clickHandlers;  // per button, -1 when none
  bool _dismissing = false;
  std::function<void()> _afterDestroy;
};

struct FullSpriteState {
  std::shared_ptr<ostrel::Sprite> idle;
  ostrel::canvas::SpriteState spriteState;
};

class AlertControllerButton : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "AlertControllerButton";
  FullSpriteState defaultSprites, cancelSprites, destructiveSprites;

  ButtonStyle Style() const { return _style; }
  void SetStyle(ButtonStyle style);
  // The sprite set the style shows (after the fallback to the default set).
  const FullSpriteState& SpritesFor(ButtonStyle style) const;

  void Awake() override;
  void OnEnable() override { Apply(); }

 private:
  void Apply();
  ButtonStyle _style = ButtonStyle::Default;
  ostrel::Ref<ostrel::canvas::Button> _button;
};

class ToggleButton : public ostrel::Behaviour {
 public:
  struct UI {
    ostrel::Ref<ostrel::GameObject> onLayer;
    ostrel::Ref<ostrel::GameObject> offLayer;
  };
  UI _ui;

  bool IsOn() const { return _isOn; }
  void SetIsOn(bool on);
  void OnButtonClicked();

  void Awake() override;
  void OnEnable() override { UpdateLayers(); }

 private:
  void UpdateLayers();
  bool _isOn = false;
};

class RichTextHyperlink : public ostrel::Behaviour, public ostrel::canvas::IPointerClickHandler {
 public:
  // The link's identifier.
  ostrel::Event<std::string> OnHyperlinkClicked;

  void OnPointerClick(ostrel::canvas::PointerEventData& data) override;
  void Awake() override;

 private:
  ostrel::Ref<ostrel::canvas::Text> _text;
};

}  // namespace KelvaneNet::UserInterface
