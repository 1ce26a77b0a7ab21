/*
 * Turns pointer events into a look and a click. Hover, press and drag events pass through
 * SetState, which records the state and lets UpdateColor blend or set the target's tint. UIButton
 * overrides SetState to swap the sprite as well, and ties being enabled to its colliders. The
 * normal colour and sprite are read from the target, so they have to be captured before the first
 * change of state replaces them.
 */
#include "platform/widgets/ui_button.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

namespace {
Ref<UIButton> g_current;

// One enabled collider is enough; an object with none gives false.
bool ColliderEnabled(const GameObject* go) {
  for (Collider* c : go->GetComponents<Collider>())
    if (c->enabled()) return true;
  return false;
}
}  // namespace

GameObject* UIButtonColor::target() const { return tweenTarget ? tweenTarget.get() : gameObject(); }

UIWidget* UIButtonColor::targetWidget() const {
  GameObject* t = target();
  return t ? t->GetComponent<UIWidget>() : nullptr;
}

// Runs once, from Awake or from whichever call needs the colour first. SetState calls it before
// tinting, since a later capture would take the hover or pressed tint as the normal colour.
void UIButtonColor::Init() const {
  if (initialized_) return;
  initialized_ = true;
  if (UIWidget* w = targetWidget()) default_color_ = w->color();
}

void UIButtonColor::Awake() { Init(); }

Color UIButtonColor::defaultColor() const {
  Init();
  return default_color_;
}

void UIButtonColor::SetDefaultColor(const Color& c) {
  // Capturing first sets the flag, so a later Init can't overwrite c with the widget's colour.
  Init();
  default_color_ = c;
  if (state_ == State::Normal) UpdateColor(true);
}

void UIButtonColor::ResetDefaultColor() {
  initialized_ = false;
  Init();
}

Color UIButtonColor::ColorFor(State s) const {
  switch (s) {
    case State::Hover:
      return hover;
    case State::Pressed:
      return pressed;
    case State::Disabled:
      return disabledColor;
    case State::Normal:
      break;
  }
  return defaultColor();
}

void UIButtonColor::UpdateColor(bool instant) {
  GameObject* t = target();
  if (t == nullptr) return;
  const Color c = ColorFor(state_);
  if (instant || duration <= 0.0f || !t->activeInHierarchy()) {
    // A running blend is switched off first, otherwise its next step would overwrite the colour
    // set here.
    if (TweenColor* tc = t->GetComponent<TweenColor>()) tc->SetEnabled(false);
    if (UIWidget* w = targetWidget()) w->SetColor(c);
  } else {
    TweenColor::Begin(t, duration, c);
  }
}

void UIButtonColor::SetState(State s, bool immediate) {
  Init();
  // Asking for the current state again changes nothing, so a blend under way isn't restarted.
  if (state_ == s) return;
  state_ = s;
  UpdateColor(immediate);
}

void UIButtonColor::OnHover(bool isOver) {
  hovered_ = isOver;
  if (!isEnabled()) return;
  SetState(isOver ? State::Hover : State::Normal, false);
}

void UIButtonColor::OnPress(bool isPressed) {
  if (!isEnabled()) return;
  if (isPressed) {
    SetState(State::Pressed, false);
    return;
  }
  // Released: hover again when the pointer is still on the button.
  const UICamera::MouseOrTouch* t = UICamera::currentTouch();
  // A finger has no resting hover, so its release goes to Normal even over the button.
  const bool over = t != nullptr && t->isMouse() && t->current.get() == gameObject();
  SetState(over ? State::Hover : State::Normal, false);
}

void UIButtonColor::OnDragOver(GameObject* dragged) {
  if (isEnabled() && dragged == gameObject()) SetState(State::Pressed, false);
}

void UIButtonColor::OnDragOut(GameObject* dragged) {
  if (isEnabled() && dragged == gameObject()) SetState(State::Normal, false);
}

void UIButtonColor::OnDisable() {
  // Leave the target in its normal look.
  if (state_ != State::Disabled) {
    state_ = State::Normal;
    if (GameObject* t = target())
      if (UIWidget* w = t->GetComponent<UIWidget>()) w->SetColor(ColorFor(State::Normal));
  }
}

UIButton* UIButton::current() { return g_current.get(); }

void UIButton::Awake() {
  UIButtonColor::Awake();
  // A name given through SetNormalSprite before Awake is kept and not replaced by the target's
  // sprite.
  if (!normal_sprite_known_)
    if (GameObject* t = target())
      if (UISprite* s = t->GetComponent<UISprite>()) {
        normal_sprite_ = s->spriteName();
        normal_sprite_known_ = true;
      }
}

void UIButton::OnEnable() {
  if (!isEnabled()) SetState(State::Disabled, true);
}

std::string UIButton::normalSprite() const {
  if (!normal_sprite_known_)
    if (GameObject* t = target())
      if (UISprite* s = t->GetComponent<UISprite>()) return s->spriteName();
  return normal_sprite_;
}

void UIButton::SetNormalSprite(std::string name) {
  normal_sprite_ = std::move(name);
  normal_sprite_known_ = true;
  if (state_ == State::Normal) SetSprite(normal_sprite_);
}

bool UIButton::isEnabled() const { return isActiveAndEnabled() && ColliderEnabled(gameObject()); }

void UIButton::SetIsEnabled(bool value) {
  for (Collider* c : gameObject()->GetComponents<Collider>()) c->SetEnabled(value);
  SetState(value ? State::Normal : State::Disabled, false);
}

void UIButton::SetSprite(const std::string& name) {
  if (name.empty()) return;
  if (GameObject* t = target())
    if (UISprite* s = t->GetComponent<UISprite>()) s->SetSpriteName(name);
}

void UIButton::SetState(State s, bool immediate) {
  // The base call changes state_ only when the state differs, so comparing with the old value
  // tells whether a new sprite is due. A state without its own sprite falls back to the normal
  // one.
  const State before = state_;
  UIButtonColor::SetState(s, immediate);
  if (state_ == before) return;
  switch (state_) {
    case State::Normal:
      SetSprite(normalSprite());
      break;
    case State::Hover:
      SetSprite(hoverSprite.empty() ? normalSprite() : hoverSprite);
      break;
    case State::Pressed:
      SetSprite(pressedSprite.empty() ? normalSprite() : pressedSprite);
      break;
    case State::Disabled:
      SetSprite(disabledSprite.empty() ? normalSprite() : disabledSprite);
      break;
  }
}

void UIButton::OnClick() {
  // While the delegates run, current() returns this button, and a click on any button raised from
  // inside them is dropped.
  if (g_current || !isEnabled()) return;
  g_current = this;
  EventDelegate::Execute(onClick);
  g_current.Reset();
}

}  // namespace ostrel::ui
