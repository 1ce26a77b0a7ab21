/*
 * Gives toggles, sliders, text fields, click sounds and keyboard navigation their behaviour on top
 * of the events that UICamera delivers. A control changes its own value first, then its visuals,
 * and then runs its delegates, with a global "current" reference set for the length of the call
 * and put back afterwards, so nested callbacks see the right sender. Enabled toggles share one
 * list, through which groups are kept exclusive. Text fields share one selection reference, and
 * only the field it names reads typed text.
 */
#include "platform/widgets/ui_controls.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/text/utf.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

// ---------------------------------------------------------------- toggle

namespace {
Ref<UIToggle> g_toggle_current;
// Holds the enabled toggles in the order they were enabled; a disabled one takes no part in its
// group.
std::vector<Ref<UIToggle>>& Toggles() {
  static std::vector<Ref<UIToggle>> list;
  return list;
}
// An object without colliders counts as enabled; one that has some needs at least one switched on.
// Switching them all off thus mutes its clicks and sounds.
bool AnyColliderEnabled(const GameObject* go) {
  const std::vector<Collider*> colliders = go->GetComponents<Collider>();
  if (colliders.empty()) return true;
  return std::any_of(colliders.begin(), colliders.end(), [](Collider* c) { return c->enabled(); });
}
}  // namespace

UIToggle* UIToggle::current() { return g_toggle_current.get(); }

UIToggle* UIToggle::GetActiveToggle(int group) {
  for (const Ref<UIToggle>& t : Toggles())
    if (t && t->group == group && t->value_) return t.get();
  return nullptr;
}

// Sets the field directly, so the starting state runs neither the validator nor onChange.
void UIToggle::Awake() { value_ = startsActive; }

void UIToggle::OnEnable() {
  auto& l = Toggles();
  l.erase(std::remove_if(l.begin(), l.end(), [](const Ref<UIToggle>& t) { return !t; }), l.end());
  l.emplace_back(this);
  if (UIWidget* w = activeSprite.get()) w->SetAlpha(value_ ? 1.0f : 0.0f);
}

void UIToggle::OnDisable() {
  auto& l = Toggles();
  l.erase(std::remove_if(l.begin(), l.end(), [this](const Ref<UIToggle>& t) { return !t || t.get() == this; }),
          l.end());
}

void UIToggle::OnClick() {
  if (!isActiveAndEnabled() || !AnyColliderEnabled(gameObject())) return;
  SetValue(!value_);
}

// Changes the state, switches off the rest of the group and notifies, the others' onChange before
// its own. While applying_ is set, a callback that sets this toggle again has no effect.
void UIToggle::Set(bool state, bool notify) {
  if (applying_ || state == value_) return;
  if (validator && !validator(state)) return;
  // The last toggle of a group stays on.
  if (!state && group != 0 && !optionCanBeNone) return;
  applying_ = true;
  value_ = state;
  if (state && group != 0) {
    // Walks a copy, because an onChange may enable or disable toggles and so change the shared
    // list.
    for (const Ref<UIToggle>& t : std::vector<Ref<UIToggle>>(Toggles()))
      if (t && t.get() != this && t->group == group && t->value_) {
        t->applying_ = true;
        // Written directly instead of through Set, which would refuse to turn off a member of a
        // group. The validator of the other toggle is therefore not asked.
        t->value_ = false;
        if (UIWidget* w = t->activeSprite.get()) {
          if (t->instantTween) w->SetAlpha(0.0f);
          else TweenAlpha::Begin(w->gameObject(), 0.15f, 0.0f);
        }
        if (notify) {
          Ref<UIToggle> previous = g_toggle_current;
          g_toggle_current = t.get();
          EventDelegate::Execute(t->onChange);
          g_toggle_current = previous;
        }
        // Its own onChange may have destroyed the toggle, so the reference is tested again.
        if (t) t->applying_ = false;
      }
  }
  if (UIWidget* w = activeSprite.get()) {
    // An inactive sprite gets its final alpha at once, as a tween on it would not run.
    if (instantTween || !w->gameObject()->activeInHierarchy()) w->SetAlpha(state ? 1.0f : 0.0f);
    else TweenAlpha::Begin(w->gameObject(), 0.15f, state ? 1.0f : 0.0f);
  }
  if (notify) {
    Ref<UIToggle> previous = g_toggle_current;
    g_toggle_current = this;
    EventDelegate::Execute(onChange);
    g_toggle_current = previous;
  }
  applying_ = false;
}

// ---------------------------------------------------------------- slider

void UISlider::Start() {
  UIProgressBar::Start();
  // A background with its own collider forwards its pointer events here.
  UIWidget* bg = backgroundWidget.get();
  // The slider's own object is left out, since it already receives these events itself.
  if (bg != nullptr && bg->gameObject() != gameObject() && bg->GetComponent<Collider>() != nullptr) {
    Ref<UISlider> self(this);
    UIEventListener* l = UIEventListener::Get(bg->gameObject());
    l->onPress = [self](GameObject*, bool p) {
      if (UISlider* s = self.get()) s->OnPress(p);
    };
    l->onDrag = [self](GameObject*, Vector2 d) {
      if (UISlider* s = self.get()) s->OnDrag(d);
    };
  }
}

// Takes the value from the pointer's position in the background's local space, so its scale and
// place do not matter. Without a pointer, background or camera the value stays as it is.
void UISlider::SetFromPointer() {
  const UICamera::MouseOrTouch* t = UICamera::currentTouch();
  const UIWidget* bg = backgroundWidget.get();
  UICamera* cam = UICamera::current() ? UICamera::current() : UICamera::first();
  if (t == nullptr || bg == nullptr || cam == nullptr) return;
  const Vector3 local = bg->transform()->InverseTransformPoint(cam->ScreenToWorld(t->pos));
  SetValue(LocalToValue(Vector2(local.x, local.y)));
}

void UISlider::OnPress(bool pressed) {
  if (pressed && isActiveAndEnabled()) SetFromPointer();
}

// The movement passed in is ignored: reading the absolute position keeps the value under the
// pointer without adding up errors.
void UISlider::OnDrag(const Vector2&) {
  if (isActiveAndEnabled()) SetFromPointer();
}

void UISlider::OnKey(KeyCode key) {
  if (!isActiveAndEnabled()) return;
  // The gaps are one fewer than the steps: 5 steps give 1 / 4 = 0.25. A slider without steps moves
  // by an eighth.
  const float step = numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : 0.125f;
  const bool h = isHorizontal();
  float dir = 0.0f;
  if ((h && key == KeyCode::LeftArrow) || (!h && key == KeyCode::DownArrow)) dir = -1.0f;
  if ((h && key == KeyCode::RightArrow) || (!h && key == KeyCode::UpArrow)) dir = 1.0f;
  if (dir != 0.0f) SetValue(value() + dir * step * (isInverted() ? -1.0f : 1.0f));
}

// ---------------------------------------------------------------- input

namespace {
// The first is the field whose callback is running, the second the one that has the focus; they
// can differ.
Ref<UIInput> g_input_current;
Ref<UIInput> g_input_selection;
}

UIInput* UIInput::current() { return g_input_current.get(); }
UIInput* UIInput::selection() { return g_input_selection.get(); }

void UIInput::Start() {
  // A stored text takes the place of the preset one, without running onChange.
  if (!savedAs.empty() && PlayerPrefs::HasKey(savedAs)) value_ = PlayerPrefs::GetString(savedAs);
  UpdateLabel();
}

bool UIInput::isSelected() const { return g_input_selection.get() == this; }

void UIInput::SetSelected(bool selected) {
  if (selected == isSelected()) return;
  if (selected) {
    // This makes the camera call OnSelect(true) here, which already takes the focus; the lines
    // after it repeat that with the same result.
    UICamera::SetSelectedObject(gameObject());
    g_input_selection = this;
    Focused();
  } else {
    all_selected_ = false;
    // Reset before the camera is told, so that the OnSelect(false) it sends finds the field
    // unselected and does not store the value a second time.
    g_input_selection.Reset();
    if (UICamera::selectedObject() == gameObject()) UICamera::SetSelectedObject(nullptr);
    if (!savedAs.empty()) PlayerPrefs::SetString(savedAs, value_);
  }
  UpdateLabel();
}

// An empty value has nothing to replace, so it is never marked.
void UIInput::Focused() { all_selected_ = selectAllTextOnFocus && !value_.empty(); }

// The way in when the camera moves the selection, by a click for example. Losing the focus stores
// the value if the field has a key for it.
void UIInput::OnSelect(bool selected) {
  if (selected) {
    // The camera tells again when the selection is set from SetSelected.
    if (!isSelected()) Focused();
    g_input_selection = this;
  } else if (isSelected()) {
    all_selected_ = false;
    g_input_selection.Reset();
    if (!savedAs.empty()) PlayerPrefs::SetString(savedAs, value_);
  }
  UpdateLabel();
}

void UIInput::OnDisable() {
  all_selected_ = false;
  if (isSelected()) g_input_selection.Reset();
}

// The limit counts characters, not bytes, and is applied before the comparison: with a limit of 5,
// setting "123456" over "12345" changes nothing and notifies nobody. Even then a pending
// select-all is dropped. The text does not pass through Validate.
void UIInput::SetValue(const std::string& v, bool notify) {
  std::u32string chars = Utf8ToUtf32(v);
  if (characterLimit > 0 && static_cast<int>(chars.size()) > characterLimit) chars.resize(characterLimit);
  std::string clipped = Utf32ToUtf8(chars);
  all_selected_ = false;
  if (clipped == value_) return;
  value_ = std::move(clipped);
  UpdateLabel();
  if (notify) Changed();
}

void UIInput::Changed() {
  Ref<UIInput> previous = g_input_current;
  g_input_current = this;
  EventDelegate::Execute(onChange);
  g_input_current = previous;
}

// Returns the character to insert, perhaps with its case changed, or 0 to drop it. An onValidate
// callback replaces the built-in rules altogether.
char32_t UIInput::Validate(const std::string& text, int pos, char32_t ch) const {
  if (onValidate) return onValidate(text, pos, ch);
  switch (validation) {
    case Validation::None:
      return ch;
    case Validation::Integer:
      if (ch >= U'0' && ch <= U'9') return ch;
      // A minus is taken only as the very first character.
      if (ch == U'-' && pos == 0 && text.find('-') == std::string::npos) return ch;
      return 0;
    case Validation::Float:
      if (ch >= U'0' && ch <= U'9') return ch;
      if (ch == U'-' && pos == 0 && text.find('-') == std::string::npos) return ch;
      if (ch == U'.' && text.find('.') == std::string::npos) return ch;
      return 0;
    case Validation::Alphanumeric:
      if ((ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9')) return ch;
      return 0;
    case Validation::Username:
      if (ch >= U'A' && ch <= U'Z') return ch - U'A' + U'a';
      if ((ch >= U'a' && ch <= U'z') || (ch >= U'0' && ch <= U'9')) return ch;
      return 0;
    case Validation::Name: {
      // An empty text counts as following a space, so the first letter becomes a capital and a
      // leading space is refused. Typing "mARY o'Neil" gives "Mary O'Neil": after the apostrophe a
      // letter keeps the case it was typed in. Only one apostrophe is allowed.
      const char prev = text.empty() ? ' ' : text.back();
      if (ch >= U'a' && ch <= U'z') return prev == ' ' ? ch - U'a' + U'A' : ch;
      if (ch >= U'A' && ch <= U'Z') return prev != ' ' && prev != '\'' ? ch - U'A' + U'a' : ch;
      if (ch == U'\'' && prev != ' ' && prev != '\'' && text.find('\'') == std::string::npos) return ch;
      if (ch == U' ' && prev != ' ' && prev != '\'') return ch;
      return 0;
    }
    case Validation::Filename:
      if (ch == U':' || ch == U'/' || ch == U'\\' || ch == U'<' || ch == U'>' || ch == U'|' || ch == U'^' ||
          ch == U'*' || ch == U';' || ch == U'"' || ch == U'`' || ch == U'\t' || ch == U'\n' || ch == U'?')
        return 0;
      return ch;
  }
  return ch;
}

// Applies typed text to a copy and writes it back once at the end, so a frame's typing causes one
// onChange, or more if a submit splits it.
void UIInput::Insert(std::string_view text) {
  std::string result = value_;
  bool changed = false;
  for (char32_t ch : Utf8ToUtf32(text)) {
    // Other control characters leave the selection alone, so a line break can submit a marked
    // value unchanged.
    if (all_selected_ && (ch == U'\b' || ch >= 0x20)) {
      // The selected value goes; a backspace only removes it.
      all_selected_ = false;
      changed = !result.empty();
      result.clear();
      if (ch == U'\b') continue;
    }
    if (ch == U'\b') {
      // Decoded first so that a backspace removes a whole character and not one byte of it.
      std::u32string chars = Utf8ToUtf32(result);
      if (!chars.empty()) {
        chars.pop_back();
        result = Utf32ToUtf8(chars);
        changed = true;
      }
      continue;
    }
    if (ch == U'\n' || ch == U'\r') {
      // Without a label the field counts as single-line, so by default Return submits.
      const bool multiLine = label && label->maxLineCount() != 1;
      if (onReturnKey == OnReturnKey::NewLine || (onReturnKey == OnReturnKey::Default && multiLine)) {
        // Falls through to insertion as a line break.
        ch = U'\n';
      } else {
        // What was typed before the Return must be in value_ by now, because onSubmit handlers
        // read it from there.
        if (changed) {
          value_ = result;
          UpdateLabel();
          Changed();
          changed = false;
        }
        Submit();
        // A handler may have changed the value, for instance emptied it; text after the Return
        // goes on from the new one.
        result = value_;
        continue;
      }
    } else if (ch < 0x20) {
      continue;
    }
    const int length = static_cast<int>(Utf8ToUtf32(result).size());
    // Skips only this character: a backspace or Return later in the same text still works on a
    // full field.
    if (characterLimit > 0 && length >= characterLimit) continue;
    // Line breaks got their decision above and are not validated.
    if (ch != U'\n') ch = Validate(result, length, ch);
    if (ch == 0) continue;
    AppendUtf8(result, ch);
    changed = true;
  }
  if (changed) {
    value_ = result;
    UpdateLabel();
    Changed();
  }
}

void UIInput::Submit() {
  if (!savedAs.empty()) PlayerPrefs::SetString(savedAs, value_);
  Ref<UIInput> previous = g_input_current;
  g_input_current = this;
  EventDelegate::Execute(onSubmit);
  g_input_current = previous;
}

void UIInput::OnKey(KeyCode key) {
  // Escape gives up the focus but keeps what was typed.
  if (key == KeyCode::Escape && isSelected()) SetSelected(false);
}

void UIInput::Update() {
  if (!isSelected()) return;
  const std::string typed = Input::inputString();
  if (!typed.empty()) Insert(typed);
}

// The default text shows only while the field is empty and without focus, and is not masked even
// for a password. A password shows one star per character, not per byte.
std::string UIInput::displayText() const {
  if (value_.empty() && !isSelected()) return defaultText;
  if (inputType == InputType::Password) return std::string(Utf8ToUtf32(value_).size(), '*');
  return value_;
}

void UIInput::UpdateLabel() {
  if (UILabel* l = label.get()) l->SetText(displayText());
}

// ---------------------------------------------------------------- sound

bool UIPlaySound::CanPlay() const {
  if (!isActiveAndEnabled()) return false;
  return AnyColliderEnabled(gameObject());
}

void UIPlaySound::Play() { UITools::PlaySound(audioClip, volume, pitch); }
void UIPlaySound::Play(float v, float p) { UITools::PlaySound(audioClip, v, p); }

void UIPlaySound::OnClick() {
  if (trigger == Trigger::OnClick && CanPlay()) Play();
}

void UIPlaySound::OnHover(bool isOver) {
  if (!CanPlay()) return;
  if ((trigger == Trigger::OnMouseOver && isOver) || (trigger == Trigger::OnMouseOut && !isOver)) Play();
}

void UIPlaySound::OnPress(bool isPressed) {
  if (!CanPlay()) return;
  if ((trigger == Trigger::OnPress && isPressed) || (trigger == Trigger::OnRelease && !isPressed)) Play();
}

void UIPlaySound::OnEnable() {
  // Played without CanPlay, as in OnDisable below, so the collider test for pointer sounds does
  // not apply here.
  if (trigger == Trigger::OnEnable) Play();
}

void UIPlaySound::OnDisable() {
  if (trigger == Trigger::OnDisable) Play();
}

// ---------------------------------------------------------------- keyboard navigation

void UIKeyNavigation::Start() {
  // Yields to an existing selection, so among several such objects the first to start gets it.
  if (startsSelected && UICamera::selectedObject() == nullptr) UICamera::SetSelectedObject(gameObject());
}

void UIKeyNavigation::OnKey(KeyCode key) {
  if (!isActiveAndEnabled()) return;
  GameObject* next = nullptr;
  switch (key) {
    case KeyCode::UpArrow:
      next = onUp.get();
      break;
    case KeyCode::DownArrow:
      next = onDown.get();
      break;
    case KeyCode::LeftArrow:
      next = onLeft.get();
      break;
    case KeyCode::RightArrow:
      next = onRight.get();
      break;
    case KeyCode::Return:
    case KeyCode::KeypadEnter: {
      // Return clicks the object set in onClick, or this one if none is set, and leaves the
      // selection where it is.
      GameObject* target = onClick ? onClick.get() : gameObject();
      UICamera::Notify(target, [](IUIEventHandler* h) { h->OnClick(); });
      return;
    }
    default:
      return;
  }
  // A direction with no target, or an inactive one, keeps the selection here.
  if (next != nullptr && next->activeInHierarchy()) UICamera::SetSelectedObject(next);
}

}  // namespace ostrel::ui
