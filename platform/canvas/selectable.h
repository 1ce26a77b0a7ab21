/*
 * Derives the look of a control from private flags that its event handlers set, so a subclass that
 * overrides a handler calls the base one to keep them current. Public fields can be assigned
 * freely but repaint nothing themselves, while interactability, toggle state and slider values go
 * through setters that update the visuals and may raise events. Overrides of OnEnable and
 * OnDisable must also call the base versions, which maintain the shared list used for navigation.
 * A toggle and its group refer to each other, and the group writes the toggle's state directly.
 */
#pragma once
// Controls: the selectable base (interactable state, transitions, keyboard
// navigation), buttons, toggles and toggle groups, and sliders.

#include <memory>
#include <vector>

#include "platform/canvas/event_system.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/math/color.h"
#include "platform/engine/core/event.h"

namespace ostrel::canvas {

// The color of the current state is multiplied by colorMultiplier and handed to the target graphic
// as its tint. Pressed and disabled share one grey by default and differ only in alpha.
struct ColorBlock {
  Color normalColor = Color(1, 1, 1, 1);
  Color highlightedColor = Color(0.9608f, 0.9608f, 0.9608f, 1);
  Color pressedColor = Color(0.7843f, 0.7843f, 0.7843f, 1);
  Color selectedColor = Color(0.9608f, 0.9608f, 0.9608f, 1);
  Color disabledColor = Color(0.7843f, 0.7843f, 0.7843f, 0.502f);
  float colorMultiplier = 1.0f;
};

// Has no entry for Normal, which passes a null override to the image.
struct SpriteState {
  std::shared_ptr<Sprite> highlightedSprite;
  std::shared_ptr<Sprite> pressedSprite;
  std::shared_ptr<Sprite> selectedSprite;
  std::shared_ptr<Sprite> disabledSprite;
};

// Needed early because Navigation refers to Selectable, which in turn holds a Navigation by value.
class Selectable;

struct Navigation {
  // Horizontal and Vertical are bits that Automatic combines, 1 + 2 = 3, and the navigation code
  // tests them that way. Renumbering them would break it.
  enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
  Mode mode = Mode::Automatic;
  // Read only in Explicit mode, where an empty link means there is no target in that direction.
  Ref<Selectable> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2 };
  // The numbers are not a ranking. Precedence comes from the order of tests in
  // currentSelectionState.
  enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

  // The control's own flag alone, which can be true while a canvas group still blocks the control.
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  // Interactable, and allowed by every canvas group above.
  bool IsInteractable() const;

  // A new value takes effect at the next state change, since assigning it does not repaint.
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  SpriteState spriteState;
  Navigation navigation;
  Ref<Graphic> targetGraphic;
  // Null when the target is unset or not an Image, and SpriteSwap then does nothing.
  Image* image() const { return dynamic_cast<Image*>(targetGraphic.get()); }

  SelectionState currentSelectionState() const;
  // Makes this the event system's selection.
  virtual void Select();

  // The control a move in `direction` (world space) leads to: an explicit
  // link, else the nearest interactable control that way.
  Selectable* FindSelectable(Vector2 direction) const;
  Selectable* FindSelectableOnLeft() const;
  Selectable* FindSelectableOnRight() const;
  Selectable* FindSelectableOnUp() const;
  Selectable* FindSelectableOnDown() const;
  // Lists enabled controls only, in the order they were enabled.
  static std::vector<Selectable*> allSelectables();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;
  void OnMove(AxisEventData& data) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Applies the transition for the state.
  virtual void DoStateTransition(SelectionState state);
  // Has to follow any change to the flags below, or the old look stays.
  void EvaluateAndTransition();
  void Navigate(AxisEventData& data, Selectable* target);
  bool isPointerInside() const { return pointer_inside_; }
  bool isPointerDown() const { return pointer_down_; }

 private:
  bool interactable_ = true;
  bool pointer_inside_ = false;
  bool pointer_down_ = false;
  bool has_selection_ = false;
  // The groups' last answer, compared in Update to notice a change made above this control.
  bool groups_allow_ = true;
  SelectionState applied_ = SelectionState::Normal;
  // While false, applied_ does not describe what is on screen and the next evaluation paints
  // regardless.
  bool applied_once_ = false;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  // Raised by a left click or a submit, but only while the button is active and interactable.
  Event<> onClick;
  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;

 private:
  void Press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
 public:
  bool isOn() const { return is_on_; }
  // Sets the state and raises onValueChanged when it changes.
  void SetIsOn(bool on) { Set(on, true); }
  // Also silences the other toggles that the group turns off as a result, since the flag is passed
  // along.
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  Event<bool> onValueChanged;
  // Shown while on.
  Ref<Graphic> graphic;
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit(BaseEventData& data) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Lets the group write is_on_ directly. Going through Set would call back into the group for
  // each toggle it turns off.
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void UpdateGraphic();
  bool is_on_ = false;
  // Changed through SetGroup, which keeps the group's list in step with this reference.
  Ref<ToggleGroup> group_;
};

class ToggleGroup : public Behaviour {
 public:
  bool allowSwitchOff = false;
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  // Turns every other toggle of the group off.
  void NotifyToggleOn(Toggle* toggle, bool notify = true);
  // Counts only registered toggles, so disabled ones are left out.
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool notify = true);
  // Without switch-off exactly one toggle is on once the group has any.
  void EnsureValidState();

 protected:
  void Start() override { EnsureValidState(); }
  // May turn a toggle on and raise its event, if toggles are already registered and none is on.
  void OnEnable() override { EnsureValidState(); }

 private:
  // Holds one entry per toggle in registration order. The first is the default when one has to be
  // on.
  std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool v);
  Direction direction() const { return direction_; }
  void SetDirection(Direction d);
  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float v);
  Event<float> onValueChanged;

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  // With the threshold off, the value follows the pointer from its first movement.
  void OnInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }
  void OnMove(AxisEventData& data) override;

 protected:
  void OnEnable() override;

 private:
  void Set(float v, bool notify);
  float ClampValue(float v) const;
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& data, const Camera* camera);
  // An index into a Vector2: 0 picks x and 1 picks y.
  int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
  bool reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
  // One unit for whole numbers, otherwise a tenth of the range, so 0 to 5 moves by 0.5.
  float step() const { return whole_ ? 1.0f : (max_ - min_) * 0.1f; }
  RectTransform* ClickRect() const;

  float min_ = 0.0f, max_ = 1.0f, value_ = 0.0f;
  bool whole_ = false;
  Direction direction_ = Direction::LeftToRight;
  // Where the handle was grabbed, measured from its centre. Zero after a press on the track.
  Vector2 offset_;
};

}  // namespace ostrel::canvas
