#pragma once
// Input controls: toggles (check boxes and radio groups), sliders, text
// inputs, click sounds and keyboard navigation links.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_events.h"
#include "platform/widgets/ui_progress_bar.h"

namespace ostrel::ui {

class UILabel;
class UIWidget;

// A check box; toggles of the same non-zero group are radio buttons (at most
// one is on, and one stays on unless optionCanBeNone).
class UIToggle : public Behaviour, public IUIEventHandler {
 public:
  static UIToggle* current();
  static UIToggle* GetActiveToggle(int group);

  int group = 0;
  // Shown (alpha 1) while on, hidden while off.
  Ref<UIWidget> activeSprite;
  bool instantTween = false;
  bool startsActive = false;
  bool optionCanBeNone = false;
  EventDelegateList onChange;
  // Asked before a change; false refuses it.
  std::function<bool(bool)> validator;

  bool value() const { return value_; }
  void SetValue(bool v) { Set(v, true); }
  void Set(bool state, bool notify = true);

  void OnClick() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool value_ = false;
  bool applying_ = false;
};

// A progress bar the pointer can set: pressing or dragging on it moves the
// value to the pointer; arrow keys step it.
class UISlider : public UIProgressBar {
 public:
  void OnPress(bool pressed) override;
  void OnDrag(const Vector2& delta) override;
  void OnKey(KeyCode key) override;

 protected:
  void Start() override;

 private:
  void SetFromPointer();
};

// A single-line (or multi-line) text field. While selected it takes the
// typed text of the input snapshot; Return submits.
class UIInput : public Behaviour, public IUIEventHandler {
 public:
  enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };
  enum class Validation { None = 0, Integer = 1, Float = 2, Alphanumeric = 3, Username = 4, Name = 5, Filename = 6 };
  enum class OnReturnKey { Default = 0, Submit = 1, NewLine = 2 };

  static UIInput* current();
  // The input being typed into.
  static UIInput* selection();

  Ref<UILabel> label;
  InputType inputType = InputType::Standard;
  OnReturnKey onReturnKey = OnReturnKey::Default;
  Validation validation = Validation::None;
  // Code points; 0 means no limit.
  int characterLimit = 0;
  // A preference key the value is kept under.
  std::string savedAs;
  // Shown while empty and not selected.
  std::string defaultText;
  // On gaining the focus the whole value counts as selected: the next typed
  // text (or a backspace) replaces it instead of adding to it.
  bool selectAllTextOnFocus = false;
  EventDelegateList onSubmit;
  EventDelegateList onChange;
  // Custom validation: returns the character to insert or 0 to refuse it.
  std::function<char32_t(const std::string& text, int pos, char32_t ch)> onValidate;

  const std::string& value() const { return value_; }
  void SetValue(const std::string& v, bool notify = true);
  bool isSelected() const;
  void SetSelected(bool selected);
  // Inserts typed text at the end, validated and within the limit.
  void Insert(std::string_view text);
  void Submit();
  void RemoveFocus() { SetSelected(false); }
  // The text the label shows (stars for passwords).
  std::string displayText() const;

  void OnSelect(bool selected) override;
  void OnKey(KeyCode key) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  char32_t Validate(const std::string& text, int pos, char32_t ch) const;
  void UpdateLabel();
  void Changed();
  void Focused();
  std::string value_;
  bool all_selected_ = false;
};

// Plays a sound through the toolkit's sound player on an event.
class UIPlaySound : public Behaviour, public IUIEventHandler {
 public:
  enum class Trigger { OnClick = 0, OnMouseOver = 1, OnMouseOut = 2, OnPress = 3, OnRelease = 4, Custom = 5, OnEnable = 6, OnDisable = 7 };
  std::string audioClip;
  Trigger trigger = Trigger::OnClick;
  float volume = 1.0f;
  float pitch = 1.0f;

  void Play();
  void Play(float volumeOverride, float pitchOverride);

  void OnClick() override;
  void OnHover(bool isOver) override;
  void OnPress(bool isPressed) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool CanPlay() const;
};

// Moves the selection between linked objects with the arrow keys; Return
// clicks the linked object (or this one).
class UIKeyNavigation : public Behaviour, public IUIEventHandler {
 public:
  Ref<GameObject> onUp;
  Ref<GameObject> onDown;
  Ref<GameObject> onLeft;
  Ref<GameObject> onRight;
  Ref<GameObject> onClick;
  bool startsSelected = false;

  void OnKey(KeyCode key) override;

 protected:
  void Start() override;
};

}  // namespace ostrel::ui
