/*
 * Turns pointer, selection and canvas-group changes into one visual state for each control, and
 * builds buttons, toggles, toggle groups and sliders on top of it. Event handlers set flags,
 * EvaluateAndTransition reduces them to a state, and DoStateTransition paints it when it differs
 * from the last one applied. Enabled controls sit in one shared list, which directional navigation
 * searches. A toggle that turns on reports to its group, which then writes the other toggles'
 * state directly. Slider values pass through one clamping setter, which updates the visuals before
 * it raises the event.
 */
#include "platform/canvas/selectable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/canvas/canvas.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {

namespace {
// The list is built on the first call, so it exists however early a control is enabled.
std::vector<Ref<Selectable>>& All() {
  static std::vector<Ref<Selectable>> all;
  return all;
}
// Entries that have become null go too, so passing nullptr for s just purges the dead ones.
void Remove(std::vector<Ref<Selectable>>& list, const Selectable* s) {
  list.erase(std::remove_if(list.begin(), list.end(), [s](const Ref<Selectable>& r) { return !r || r.get() == s; }),
             list.end());
}
// Stretches dir until its larger component is 1, so that half the rect's size times dir lands on
// the border. For a 100 by 40 rect, (0.6, 0.8) becomes (0.75, 1) and the point lies (37.5, 20)
// from the centre, on the top edge. A zero dir would divide by zero and gives the centre instead.
Vector2 PointOnRectEdge(const Rect& rect, Vector2 dir) {
  if (dir == Vector2::zero) return rect.center();
  dir = dir * (1.0f / std::max(std::fabs(dir.x), std::fabs(dir.y)));
  return rect.center() + Vector2::Scale(rect.size(), dir * 0.5f);
}
}  // namespace

// --- Selectable --------------------------------------------------------------

std::vector<Selectable*> Selectable::allSelectables() {
  auto& all = All();
  // Purging first means the returned pointers are non-null at this moment. The result is a
  // snapshot, so controls enabled or disabled later do not disturb a caller's loop.
  Remove(all, nullptr);
  std::vector<Selectable*> out;
  for (const Ref<Selectable>& s : all) out.push_back(s.get());
  return out;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  // Removing before adding keeps a single entry per control, even if it is enabled twice in a row.
  Remove(All(), this);
  All().emplace_back(this);
  groups_allow_ = CanvasGroup::Of(gameObject()).interactable;
  // OnDisable paints Normal without recording it in applied_, so the next evaluation has to paint
  // even if the state looks unchanged.
  applied_once_ = false;
  EvaluateAndTransition();
}

void Selectable::OnDisable() {
  Remove(All(), this);
  // Clears what was gathered while enabled, so a control that is enabled again does not start out
  // pressed, hovered or selected.
  pointer_down_ = pointer_inside_ = has_selection_ = false;
  DoStateTransition(SelectionState::Normal);
}

void Selectable::Update() {
  // Canvas groups above may have changed.
  const bool allow = CanvasGroup::Of(gameObject()).interactable;
  // The cached answer only detects a change. The state itself is worked out by asking the groups
  // again through IsInteractable.
  if (allow != groups_allow_) {
    groups_allow_ = allow;
    EvaluateAndTransition();
  }
}

void Selectable::SetInteractable(bool v) {
  if (interactable_ == v) return;
  interactable_ = v;
  // Runs after interactable_ is written, so an evaluation set off by the deselection already sees
  // the control as disabled.
  if (!v && EventSystem::current() && EventSystem::current()->currentSelectedGameObject() == gameObject())
    EventSystem::current()->SetSelectedGameObject(nullptr);
  EvaluateAndTransition();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::Of(gameObject()).interactable; }

// The order of the tests is the precedence. A selected control under the pointer shows Selected,
// not Highlighted, and a press counts only while the pointer is still inside.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointer_down_ && pointer_inside_) return SelectionState::Pressed;
  if (has_selection_) return SelectionState::Selected;
  if (pointer_inside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition() {
  const SelectionState s = currentSelectionState();
  // Handlers call this after each flag change, and this test keeps repeated events from painting
  // the same state again.
  if (applied_once_ && s == applied_) return;
  applied_ = s;
  applied_once_ = true;
  DoStateTransition(s);
}

void Selectable::DoStateTransition(SelectionState state) {
  switch (transition) {
    case Transition::None: return;
    case Transition::ColorTint: {
      Graphic* g = targetGraphic.get();
      // Without a target graphic the state is still tracked, but nothing is painted.
      if (g == nullptr) return;
      Color c = colors.normalColor;
      switch (state) {
        case SelectionState::Normal: c = colors.normalColor; break;
        case SelectionState::Highlighted: c = colors.highlightedColor; break;
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Selected: c = colors.selectedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
      }
      g->SetTint(c * colors.colorMultiplier);
      return;
    }
    case Transition::SpriteSwap: {
      Image* img = image();
      if (img == nullptr) return;
      std::shared_ptr<Sprite> s;
      switch (state) {
        // Normal has no sprite of its own, so s stays null and a null override is passed on. The
        // same happens for a state whose sprite is unset.
        case SelectionState::Normal: break;
        case SelectionState::Highlighted: s = spriteState.highlightedSprite; break;
        case SelectionState::Pressed: s = spriteState.pressedSprite; break;
        case SelectionState::Selected: s = spriteState.selectedSprite; break;
        case SelectionState::Disabled: s = spriteState.disabledSprite; break;
      }
      img->SetOverrideSprite(std::move(s));
      return;
    }
  }
}

void Selectable::Select() {
  EventSystem* es = EventSystem::current();
  // The alreadySelecting test keeps a selection handler from starting a second selection change
  // inside the first.
  if (es == nullptr || es->alreadySelecting()) return;
  es->SetSelectedGameObject(gameObject());
}

// Scores each candidate by how far it lies along dir, divided by its squared distance, which
// favours near and well-aligned controls. With dir to the right, a centre at (100, 0) from the
// start scores 100 / 10000 = 0.01, while one at (40, 30) scores 40 / 2500 = 0.016 and wins.
Selectable* Selectable::FindSelectable(Vector2 dir) const {
  dir = dir.normalized();
  const RectTransform* rt = GetComponent<RectTransform>();
  const Quaternion inv = Quaternion::Inverse(transform()->rotation());
  // The edge point is found in the rect's own space, so the world direction is first turned back
  // by this control's rotation. TransformPoint then takes the point to world space.
  const Vector3 local3 = inv * Vector3(dir.x, dir.y, 0.0f);
  if (rt) rt->SyncTransform();
  const Vector2 edge = rt ? PointOnRectEdge(rt->rect(), Vector2(local3.x, local3.y)) : Vector2::zero;
  const Vector3 pos = transform()->TransformPoint(Vector3(edge.x, edge.y, 0.0f));
  float best = -std::numeric_limits<float>::infinity();
  Selectable* found = nullptr;
  for (Selectable* s : allSelectables()) {
    // A control whose navigation mode is None is skipped as a target as well.
    if (s == this || !s->isActiveAndEnabled() || !s->IsInteractable() || s->navigation.mode == Navigation::Mode::None)
      continue;
    const RectTransform* srt = s->GetComponent<RectTransform>();
    if (srt) srt->SyncTransform();
    const Vector2 c = srt ? srt->rect().center() : Vector2::zero;
    const Vector3 centre = s->transform()->TransformPoint(Vector3(c.x, c.y, 0.0f));
    const Vector3 v = centre - pos;
    const float dot = Vector3::Dot(Vector3(dir.x, dir.y, 0.0f), v);
    // Drops candidates behind or exactly sideways, and also one whose centre is the start point,
    // which would make the division below 0 / 0.
    if (dot <= 0.0f) continue;
    const float score = dot / v.sqrMagnitude();
    // The strict comparison lets the control enabled earlier win a tie, because the list is in
    // enabling order.
    if (score > best) {
      best = score;
      found = s;
    }
  }
  return found;
}

namespace {
// Tests the mode as bits: Horizontal is 1, Vertical is 2, and Automatic, being 3, passes for both
// axes. None has no bits and passes for neither.
bool Allows(Navigation::Mode mode, bool horizontal) {
  const int m = static_cast<int>(mode);
  return mode != Navigation::Mode::Explicit && (m & (horizontal ? 1 : 2)) != 0;
}
}  // namespace

Selectable* Selectable::FindSelectableOnLeft() const {
  // An explicit link is returned as it stands, even when null, and there is no fallback to the
  // search. The other three directions work alike.
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnLeft.get();
  return Allows(navigation.mode, true) ? FindSelectable(Vector2(-1, 0)) : nullptr;
}
Selectable* Selectable::FindSelectableOnRight() const {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnRight.get();
  return Allows(navigation.mode, true) ? FindSelectable(Vector2(1, 0)) : nullptr;
}
Selectable* Selectable::FindSelectableOnUp() const {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnUp.get();
  return Allows(navigation.mode, false) ? FindSelectable(Vector2(0, 1)) : nullptr;
}
Selectable* Selectable::FindSelectableOnDown() const {
  if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnDown.get();
  return Allows(navigation.mode, false) ? FindSelectable(Vector2(0, -1)) : nullptr;
}

void Selectable::Navigate(AxisEventData& data, Selectable* target) {
  // The event is marked used only when there is an active control to go to, so a move that leads
  // nowhere stays unused.
  if (target != nullptr && target->isActiveAndEnabled()) {
    data.Use();
    target->Select();
  }
}

void Selectable::OnMove(AxisEventData& data) {
  switch (data.moveDir) {
    case MoveDirection::Left: Navigate(data, FindSelectableOnLeft()); break;
    case MoveDirection::Right: Navigate(data, FindSelectableOnRight()); break;
    case MoveDirection::Up: Navigate(data, FindSelectableOnUp()); break;
    case MoveDirection::Down: Navigate(data, FindSelectableOnDown()); break;
    case MoveDirection::None: break;
  }
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable() && navigation.mode != Navigation::Mode::None) Select();
  // Recorded even when the control is not interactable. The state then resolves to Disabled, and
  // becomes Pressed if the control is allowed again while the button is held over it.
  pointer_down_ = true;
  EvaluateAndTransition();
}
void Selectable::OnPointerUp(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  pointer_down_ = false;
  EvaluateAndTransition();
}
void Selectable::OnPointerEnter(PointerEventData&) {
  pointer_inside_ = true;
  EvaluateAndTransition();
}
void Selectable::OnPointerExit(PointerEventData&) {
  // pointer_down_ is kept, so moving back in with the button still held shows Pressed again.
  pointer_inside_ = false;
  EvaluateAndTransition();
}
void Selectable::OnSelect(BaseEventData&) {
  has_selection_ = true;
  EvaluateAndTransition();
}
void Selectable::OnDeselect(BaseEventData&) {
  has_selection_ = false;
  EvaluateAndTransition();
}

// --- Button ------------------------------------------------------------------

void Button::Press() {
  // Click and submit both end here, so this one check covers both.
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}
void Button::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  Press();
}
void Button::OnSubmit(BaseEventData&) { Press(); }

// --- Toggle ------------------------------------------------------------------

void Toggle::Set(bool on, bool notify) {
  if (is_on_ == on) return;
  // Kept because the group may reverse the change below, in which case the value ends up as it was
  // and no event is raised.
  const bool before = is_on_;
  is_on_ = on;
  ToggleGroup* g = group_.get();
  // Group rules apply only while both the group and this toggle are active. Otherwise the new
  // value stands as it is.
  if (g != nullptr && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    // The last toggle of a group without switch-off stays on.
    if (is_on_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      // Turning off the only lit toggle comes through here: is_on_ is already false, AnyTogglesOn
      // finds none, and the toggle goes back on, equal to before.
      is_on_ = true;
      // The others go off before this toggle raises its own event, so its listeners see a settled
      // group.
      g->NotifyToggleOn(this, notify);
    }
  }
  UpdateGraphic();
  if (notify && is_on_ != before) onValueChanged.Invoke(is_on_);
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic.get()) {
    Color c = g->color();
    // Only the alpha is replaced, with 1 or 0. The graphic's other channels survive, but a partial
    // alpha does not.
    c.a = is_on_ ? 1.0f : 0.0f;
    g->SetColor(c);
  }
}

void Toggle::SetGroup(ToggleGroup* group) {
  // Leaves the old group before joining the new one, so the toggle is not listed in both.
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = group;
  // An inactive toggle only stores the group here, and OnEnable registers it later.
  if (group != nullptr && isActiveAndEnabled()) group->RegisterToggle(this);
  // A toggle that joins while on turns the group's other toggles off, and they raise their events.
  if (group != nullptr && is_on_ && isActiveAndEnabled()) group->NotifyToggleOn(this);
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!is_on_);
}
void Toggle::OnSubmit(BaseEventData&) {
  if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!is_on_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) {
    g->RegisterToggle(this);
    // The others are switched off without events here, and EnsureValidState follows so that it
    // counts the result.
    if (is_on_) g->NotifyToggleOn(this, false);
    g->EnsureValidState();
  }
  UpdateGraphic();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::OnDestroy() {
  // Harmless after OnDisable has already removed the toggle, since removing an absent entry
  // changes nothing.
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

// --- ToggleGroup -------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  // Keeps one entry per toggle. Registration order matters, because EnsureValidState and
  // GetFirstActiveToggle favour the earliest.
  for (const Ref<Toggle>& t : toggles_)
    if (t.get() == toggle) return;
  toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                [toggle](const Ref<Toggle>& t) { return !t || t.get() == toggle; }),
                 toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
  // Listeners called below may add or remove toggles, which would invalidate iterators into
  // toggles_, so the loop walks a copy.
  const auto copy = toggles_;
  for (const Ref<Toggle>& t : copy) {
    // Skipping toggles that are already off means each event reports a real change. The null test
    // runs on every pass because a listener may have destroyed a later toggle.
    if (!t || t.get() == toggle || !t->is_on_) continue;
    // Straight to the field: the group is what turns them off.
    t->is_on_ = false;
    t->UpdateGraphic();
    if (notify) t->onValueChanged.Invoke(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (const Ref<Toggle>& t : toggles_)
    if (t && t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& t : toggles_)
    if (t && t->isOn()) out.push_back(t.get());
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  // The result follows registration order, not the order in which the toggles were turned on.
  const auto on = ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool old = allowSwitchOff;
  // Without this, Set would put the last lit toggle straight back on. The old setting returns
  // afterwards, and the group may then have no toggle on until EnsureValidState next runs.
  allowSwitchOff = true;
  const auto copy = toggles_;
  for (const Ref<Toggle>& t : copy)
    if (t) t->Set(false, notify);
  allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  // Null entries have to go first, because the code below dereferences front() unchecked.
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& t) { return !t; }),
                 toggles_.end());
  if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
    // With nothing on and switch-off not allowed, the earliest registered toggle is turned on and
    // raises its event.
    toggles_.front()->is_on_ = true;
    toggles_.front()->UpdateGraphic();
    toggles_.front()->onValueChanged.Invoke(true);
  }
  const auto on = ActiveToggles();
  // When several are on, the earliest registered stays and the others go off with their events.
  if (on.size() > 1) NotifyToggleOn(on.front());
}

// --- Slider ------------------------------------------------------------------

void Slider::SetMinValue(float v) {
  min_ = v;
  // Fits the value into the new range and raises the event if that moves it: with a value of 0.2,
  // a new minimum of 0.5 gives 0.5.
  Set(value_, true);
  UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  // Even an unchanged value can move on screen: 5 lies at 0.5 in the range 0 to 10, but at 0.25
  // once the maximum is 20.
  Set(value_, true);
  UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
  whole_ = v;
  Set(value_, true);
  UpdateVisuals();
}
void Slider::SetDirection(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

float Slider::ClampValue(float v) const {
  // NaN and both infinities become the minimum, so they reach neither the stored value nor the
  // anchors.
  if (!std::isfinite(v)) v = min_;
  // std::clamp requires its low bound not to exceed its high one, so the bounds are sorted to
  // allow a minimum above the maximum.
  float c = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (whole_) c = std::round(c);
  return c;
}

void Slider::Set(float v, bool notify) {
  const float c = ClampValue(v);
  // An unchanged value still redraws, since the range or direction may have changed, but raises no
  // event.
  if (c == value_) {
    UpdateVisuals();
    return;
  }
  value_ = c;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  // A range of almost no width would divide by nearly zero, so the position is fixed at 0.
  if (Mathf::Approximately(min_, max_)) return 0.0f;
  return Mathf::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(min_, max_, v)); }

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Fits the value to the range and whole-number setting without raising an event.
  Set(value_, false);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const int a = axis();
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    // The fill's anchors span from the start edge to the value. At n = 0.3 it covers 0 to 0.3
    // along the axis, or 0.7 to 1 when reversed.
    Vector2 amin = Vector2::zero, amax = Vector2::one;
    if (reversed())
      amin[a] = 1.0f - n;
    else
      amax[a] = n;
    fill->SetAnchors(amin, amax);
  }
  if (RectTransform* handle = handleRect.get()) {
    Vector2 amin = Vector2::zero, amax = Vector2::one;
    // Equal anchors along the axis pin the handle to a single point, while it still spans the full
    // parent across the axis.
    amin[a] = amax[a] = reversed() ? 1.0f - n : n;
    handle->SetAnchors(amin, amax);
  }
}

// Measures against the parent of the handle or fill, since those two move with the value and would
// shift the scale during a drag. The slider's own rect is the last resort.
RectTransform* Slider::ClickRect() const {
  if (RectTransform* h = handleRect.get())
    if (RectTransform* p = h->parentRectTransform()) return p;
  if (RectTransform* f = fillRect.get())
    if (RectTransform* p = f->parentRectTransform()) return p;
  return GetComponent<RectTransform>();
}

void Slider::UpdateDrag(const PointerEventData& data, const Camera* camera) {
  RectTransform* click = ClickRect();
  if (click == nullptr) return;
  const Rect r = click->rect();
  const float size = r.size()[axis()];
  // A collapsed rect has no scale to measure along and would divide by zero.
  if (size <= 0.0f) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*click, data.position, camera, local)) return;
  local -= r.position();
  // offset_ keeps the grabbed point of the handle under the pointer. In a 200 wide rect, a pointer
  // 50 from the left with no offset gives 0.25, or 0.75 when reversed.
  const float v = Mathf::Clamp01((local - offset_)[axis()] / size);
  SetNormalizedValue(reversed() ? 1.0f - v : v);
}

void Slider::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  Selectable::OnPointerDown(data);
  // Cleared on each press, so an earlier handle grab does not shift a press on the track.
  offset_ = Vector2::zero;
  const Camera* camera = data.pressEventCamera();
  RectTransform* handle = handleRect.get();
  if (handle != nullptr && RectTransformUtility::RectangleContainsScreenPoint(*handle, data.position, camera)) {
    // Grabbing the handle keeps the grab point under the pointer.
    Vector2 local;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, data.position, camera, local))
      offset_ = local - handle->rect().center();
  } else {
    // A press outside the handle moves the value there at once, while grabbing the handle leaves
    // it alone until a drag.
    UpdateDrag(data, camera);
  }
}

void Slider::OnDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
  UpdateDrag(data, data.pressEventCamera());
}

void Slider::OnMove(AxisEventData& data) {
  // A slider that cannot be changed still passes moves on to navigation, so the selection is not
  // stuck on it.
  if (!isActiveAndEnabled() || !IsInteractable()) {
    Selectable::OnMove(data);
    return;
  }
  // Moves along the slider's axis change the value, and moves across it break out of the switch to
  // ordinary navigation.
  const bool horizontal = axis() == 0;
  const float s = step();
  switch (data.moveDir) {
    case MoveDirection::Left:
    case MoveDirection::Right:
      if (!horizontal) break;
      data.Use();
      // Comparing with reversed() flips the sign: on a right-to-left slider, Right gives true !=
      // true, so the value drops by a step. The move is used even at the end of the range, so it
      // does not go on to another control.
      SetValue(value_ + ((data.moveDir == MoveDirection::Right) != reversed() ? s : -s));
      return;
    case MoveDirection::Up:
    case MoveDirection::Down:
      if (horizontal) break;
      data.Use();
      SetValue(value_ + ((data.moveDir == MoveDirection::Up) != reversed() ? s : -s));
      return;
    case MoveDirection::None: return;
  }
  Selectable::OnMove(data);
}

}  // namespace ostrel::canvas
