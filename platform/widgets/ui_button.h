#pragma once
// Buttons. UIButtonColor tints a target widget by state (normal, hover,
// pressed, disabled) in answer to hover and press events; UIButton adds a
// sprite per state and the onClick delegates. A button is enabled while the
// component is and its collider is (a button without a collider takes no
// pointer events, so it counts as disabled).

#include <string>

#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_events.h"

namespace ostrel::ui {

class UIWidget;

class UIButtonColor : public Behaviour, public IUIEventHandler {
 public:
  enum class State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

  // The object whose widget is tinted (this object when empty).
  Ref<GameObject> tweenTarget;
  Color hover = Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f);
  Color pressed = Color(183.0f / 255.0f, 163.0f / 255.0f, 123.0f / 255.0f, 1.0f);
  Color disabledColor = Color::grey;
  // Seconds of the colour blend between states.
  float duration = 0.2f;

  State state() const { return state_; }
  // Changes the look; immediate skips the colour blend.
  virtual void SetState(State state, bool immediate);
  virtual bool isEnabled() const { return isActiveAndEnabled(); }

  Color defaultColor() const;
  void SetDefaultColor(const Color& c);
  // Takes the target's current colour as the normal one.
  void ResetDefaultColor();
  void UpdateColor(bool instant);

  void OnHover(bool isOver) override;
  void OnPress(bool isPressed) override;
  void OnDragOver(GameObject* dragged) override;
  void OnDragOut(GameObject* dragged) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  GameObject* target() const;
  UIWidget* targetWidget() const;
  Color ColorFor(State s) const;

  State state_ = State::Normal;
  bool hovered_ = false;

 private:
  mutable bool initialized_ = false;
  mutable Color default_color_ = Color::white;
  void Init() const;
};

class UIButton : public UIButtonColor {
 public:
  static UIButton* current();

  // Keeps the pressed look while dragged over.
  bool dragHighlight = false;
  std::string hoverSprite;
  std::string pressedSprite;
  std::string disabledSprite;
  EventDelegateList onClick;

  // The sprite shown in the normal state (taken from the target sprite).
  std::string normalSprite() const;
  void SetNormalSprite(std::string name);

  bool isEnabled() const override;
  // Switches the collider (and the disabled look) on or off.
  void SetIsEnabled(bool value);

  void SetState(State state, bool immediate) override;
  void OnClick() override;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void SetSprite(const std::string& name);
  std::string normal_sprite_;
  bool normal_sprite_known_ = false;
};

}  // namespace ostrel::ui
