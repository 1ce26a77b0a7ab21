/*
 * Moves one UI focus between Focusables by keyboard, joystick and mouse. A Focusable registers
 * with its nearest parent FocusableLayer when enabled, and layers register with the
 * UINavigationManager. On Update, Upkeep flattens the layers into a list of reachable Focusables,
 * repairs or adopts the focus, lets the navigation input request moves and actions, then writes
 * the outcome to the EventSystem's selection and the input field. The order matters: moves search
 * the list, and the last step publishes what they decided. Editing a field is a state kept beside
 * the focus, and a separate request count turns the EventSystems on and off.
 */
#include "sdk/ui/navigation.h"

#include <cmath>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/transform_extension.h"

namespace KelvaneNet::UserInterface {

using ostrel::Vector2;
using Utils::KelvLogger;

namespace {
// In viewport units: on a canvas 1000 wide, a neighbour must be more than 1 unit to the side to
// count as left or right. It also keeps the divisors in FindClosest away from zero.
constexpr float kSideThreshold = 0.001f;
constexpr float kAxisThreshold = 0.1f;
// A link chain that loops without coming back to its start ends here.
constexpr int kMaxLinkSteps = 4096;

// Null gives an empty name, so PrettyPrint can pass the focus without checking it.
std::string NameOf(const ostrel::Component* c) { return c != nullptr ? c->gameObject()->name() : std::string(); }
}  // namespace

// Extends the engine's default axes with the buttons DefaultUINavigationInput polls. The names
// must match the strings in ProcessInput. Submit, Cancel and the two movement axes are not added
// here, since they are read under the names the EventSystem gives.
std::vector<ostrel::InputAxis> NavigationInputAxes() {
  std::vector<ostrel::InputAxis> axes = ostrel::Input::DefaultAxes();
  auto button = [&axes](std::string name, std::string key, std::string altKey = {}) {
    ostrel::InputAxis axis;
    axis.name = std::move(name);
    axis.positiveButton = std::move(key);
    axis.altPositiveButton = std::move(altKey);
    axis.gravity = 1000.0f;
    axis.sensitivity = 1000.0f;
    axis.dead = 0.001f;
    axes.push_back(std::move(axis));
  };
  button("Tab", "tab");
  button("Shift", "left shift", "right shift");
  button("Previous", "joystick button 4");
  button("Next", "joystick button 5");
  button("Edit", "joystick button 2");
  return axes;
}

// --- Focusable ------------------------------------------------------------------------

void Focusable::TakeParts() {
  _selectable = GetComponent<ostrel::canvas::Selectable>();
  _inputField = GetComponent<ostrel::canvas::InputField>();
  _canvas = ostrel::canvas::Canvas::Nearest(gameObject());
}

void Focusable::Awake() { TakeParts(); }

void Focusable::Start() {
  // Taken a second time so that parts added to the object after Awake are found before the check
  // below.
  TakeParts();
  if (!_selectable) KelvLogger::Error(_kModuleName, "Missing Selectable component", {{"object", gameObject()->name()}});
  // The back link is derived from the forward one: if A.next is B, A's Start sets B.previous to A,
  // replacing what B held. When two Focusables share the same next, the one that starts last owns
  // the back link.
  if (Focusable* n = next.get()) n->previous = this;
}

void Focusable::OnEnable() {
  if (!_selectable) TakeParts();
  UserInterface::FocusableLayer* layer = FocusableLayer();
  if (layer != nullptr) layer->RegisterFocusable(this);
  // Remembered because the lookup depends on the current parents. After a reparent, a new lookup
  // in OnDisable could name another layer and leave a stale entry in this one.
  _registeredLayer = layer;
}

void Focusable::OnDisable() {
  if (Foundation::CoreApplication::IsQuitting()) return;
  if (UserInterface::FocusableLayer* layer = _registeredLayer.get()) layer->UnRegisterFocusable(this);
  _registeredLayer = ostrel::Ref<UserInterface::FocusableLayer>();
}

// The search begins at the parent, so a layer on the Focusable's own object is not considered.
// With no layer above, the manager's root layer takes it, and the result is null when there is no
// manager either.
FocusableLayer* Focusable::FocusableLayer() const {
  for (ostrel::Transform* t = transform()->parent(); t != nullptr; t = t->parent())
    if (auto* layer = t->gameObject()->GetComponent<UserInterface::FocusableLayer>()) return layer;
  UINavigationManager* manager = UINavigationManager::Current();
  return manager != nullptr ? manager->RootFocusableLayer() : nullptr;
}

// Both components must be active and enabled and the Selectable interactable. Link following and
// the closest search skip whatever fails this.
bool Focusable::IsUsable() const {
  const ostrel::canvas::Selectable* s = _selectable.get();
  return s != nullptr && isActiveAndEnabled() && s->isActiveAndEnabled() && s->IsInteractable();
}

// Gives positions that FindClosest can compare, with y growing upwards. Overlay canvases are
// measured by walking the transforms, and other cases go through a camera. Zero stands for a
// position that cannot be worked out.
Vector2 Focusable::ViewportPosition() const {
  ostrel::canvas::Canvas* canvas = _canvas.get();
  auto* rect = GetComponent<ostrel::canvas::RectTransform>();
  if (canvas != nullptr && rect != nullptr &&
      canvas->rootCanvas()->renderMode() == ostrel::canvas::RenderMode::ScreenSpaceOverlay) {
    auto* canvasRect = canvas->GetComponent<ostrel::canvas::RectTransform>();
    if (canvasRect == nullptr) return Vector2::zero;
    // Has to come before the transform's position is read in the walk below.
    rect->SyncTransform();
    // The rect's centre in the canvas's space, one transform step at a time
    // up to the canvas (moves test every candidate: no matrices).
    const ostrel::Rect own = rect->rect();
    ostrel::Vector3 p(own.x + own.width * 0.5f, own.y + own.height * 0.5f, 0.0f);
    const ostrel::Transform* stop = canvasRect->transform();
    for (const ostrel::Transform* t = transform(); t != nullptr && t != stop; t = t->parent()) {
      const ostrel::Vector3 s = t->localScale();
      // Scale, then rotation, then translation: the order that takes a point from a transform's
      // local space to its parent's. Changing it would misplace rotated or scaled elements.
      p = ostrel::Vector3(p.x * s.x, p.y * s.y, p.z * s.z);
      const ostrel::Quaternion q = t->localRotation();
      if (q != ostrel::Quaternion::identity) p = q * p;
      p = p + t->localPosition();
    }
    const ostrel::Rect area = canvasRect->rect();
    if (area.width <= 0.0f || area.height <= 0.0f) return Vector2::zero;
    // The canvas origin is taken as its centre, hence the 0.5. On an 800 by 600 canvas, p = (200,
    // -150) gives (0.75, 0.25).
    return Vector2(p.x / area.width + 0.5f, p.y / area.height + 0.5f);
  }
  // The canvas's own camera is preferred, with the main camera as the fallback for a missing
  // canvas or one without a camera.
  ostrel::Camera* camera = canvas != nullptr && canvas->worldCamera() != nullptr ? canvas->worldCamera()
                                                                                : ostrel::Camera::main();
  if (camera == nullptr) return Vector2::zero;
  if (rect != nullptr) rect->SyncTransform();
  const ostrel::Vector3 v = camera->WorldToViewportPoint(transform()->position());
  return Vector2(v.x, v.y);
}

// --- FocusableLayer -------------------------------------------------------------------

void FocusableLayer::RegisterFocusable(Focusable* focusable) {
  if (focusable == nullptr) return;
  // A Focusable is held once at most, so registering it again changes neither the list nor its
  // order, which decides ties and the first focus.
  for (const auto& f : _focusables)
    if (f.get() == focusable) return;
  _focusables.emplace_back(focusable);
}

void FocusableLayer::UnRegisterFocusable(Focusable* focusable) {
  // Also sweeps out entries whose Focusable no longer exists.
  std::erase_if(_focusables, [focusable](const ostrel::Ref<Focusable>& f) { return !f || f.get() == focusable; });
}

void FocusableLayer::OnEnable() {
  if (UINavigationManager* manager = UINavigationManager::Current()) {
    manager->RegisterFocusableLayer(this);
    // Kept so that OnDisable unregisters from the same manager, even if Current() has changed by
    // then. Without a manager the layer stays unregistered until it is enabled again.
    _registeredWith = manager;
  }
}

void FocusableLayer::OnDisable() {
  if (Foundation::CoreApplication::IsQuitting()) return;
  if (UINavigationManager* manager = _registeredWith.get()) manager->UnRegisterFocusableLayer(this);
  _registeredWith = ostrel::Ref<UINavigationManager>();
}

// --- Default input --------------------------------------------------------------------

void DefaultUINavigationInput::ProcessInput(UINavigationManager& manager) {
  using ostrel::Input;
  ostrel::canvas::EventSystem* events = ostrel::canvas::EventSystem::current();
  // Set by each action below. Typed text is looked at when nothing else happened this frame, so
  // the key that triggers an action is not also taken as typing.
  bool acted = false;
  if (Input::GetMouseButtonDown(0)) {
    manager.LoseFocus();
    acted = true;
  }
  if (Input::GetButtonDown("Tab")) {
    manager.MoveFocus(Input::GetButton("Shift") ? Direction::Previous : Direction::Next);
    acted = true;
  }
  if (Input::GetButtonDown("Previous")) {
    manager.MoveFocus(Direction::Previous);
    acted = true;
  }
  if (Input::GetButtonDown("Next")) {
    manager.MoveFocus(Direction::Next);
    acted = true;
  }
  if (Input::GetButtonDown(events != nullptr ? events->submitButton : std::string("Submit"))) {
    manager.ValidateFocusable();
    acted = true;
  }
  if (Input::GetButtonDown(events != nullptr ? events->cancelButton : std::string("Cancel"))) {
    manager.CancelCurrentContext();
    acted = true;
  }
  if (Input::GetButtonDown("Edit")) {
    manager.FindFocusableInputFieldAndEnterEditMode();
    acted = true;
  }
  const float h = Input::GetAxisRaw(events != nullptr ? events->horizontalAxis : std::string("Horizontal"));
  // A push of the stick gives one move, however long it is held. The flag blocks further moves
  // until the axis reads exactly 0: going from 1 to 0.05 and back to 1 does not move twice.
  if ((h < -kAxisThreshold || h > kAxisThreshold) && !_horizontalAxisInUse) {
    _horizontalAxisInUse = true;
    manager.MoveFocus(h > 0 ? Direction::Right : Direction::Left);
    acted = true;
  }
  if (h == 0.0f) _horizontalAxisInUse = false;
  const float v = Input::GetAxisRaw(events != nullptr ? events->verticalAxis : std::string("Vertical"));
  if ((v < -kAxisThreshold || v > kAxisThreshold) && !_verticalAxisInUse) {
    _verticalAxisInUse = true;
    manager.MoveFocus(v > 0 ? Direction::Up : Direction::Down);
    acted = true;
  }
  if (v == 0.0f) _verticalAxisInUse = false;
  if (!acted && Input::anyKeyDown()) {
    const std::string typed = Input::inputString();
    if (!typed.empty()) manager.HandleInputString(typed);
  }
}

// --- UINavigationManager --------------------------------------------------------------

UINavigationManager* UINavigationManager::Current() {
  // Yields null without an application instance, or when the application's manager is not of this
  // type. Callers have to handle null.
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  Foundation::CoreApplication* app = Foundation::CoreApplication::Instance();
  return app != nullptr ? dynamic_cast<UINavigationManager*>(app->UINavigationManager()) : nullptr;
}

UINavigationManager::UINavigationManager() {
  // By default, focus is given without a key press as soon as one joystick reports a name. Empty
  // names in the list are passed over.
  forceToGiveFocus = [] {
    for (const std::string& name : ostrel::Input::GetJoystickNames())
      if (!name.empty()) return true;
    return false;
  };
  highlightFocusable = [this](Focusable* f) { DefaultHighlight(f); };
}

void UINavigationManager::Start() {
  // A missing input is reported but not fatal: Upkeep still keeps focus and selection in step and
  // just skips the input.
  if (!navigationInput)
    KelvLogger::Error(_kModuleName,
                      "\"navigationInput\" is null. #define UINAVIGATION, provide your own version or deactivate "
                      "UINavigationManager in CoreApplication");
}

void UINavigationManager::Update() { Upkeep(); }

FocusableLayer* UINavigationManager::RootFocusableLayer() {
  // The first live layer in registration order becomes the root and is kept while its reference
  // holds, so layers registered later do not replace it.
  if (!_rootFocusableLayer) {
    for (const auto& layer : _focusableLayers)
      if (layer) {
        _rootFocusableLayer = layer;
        break;
      }
    if (!_rootFocusableLayer) {
      KelvLogger::Error(_kModuleName, "Missing RootFocusableLayer");
      return nullptr;
    }
  }
  return _rootFocusableLayer.get();
}

void UINavigationManager::RegisterFocusableLayer(FocusableLayer* layer) {
  if (layer == nullptr) return;
  KelvLogger::Trace(_kModuleName, "RegisterFocusableLayer " + layer->gameObject()->name());
  // Order of registration is the stacking order: the last layer is the topmost for the active list
  // and for back actions.
  _focusableLayers.emplace_back(layer);
}

void UINavigationManager::UnRegisterFocusableLayer(FocusableLayer* layer) {
  if (layer == nullptr) return;
  KelvLogger::Trace(_kModuleName, "UnRegisterFocusableLayer " + layer->gameObject()->name());
  std::erase_if(_focusableLayers, [layer](const ostrel::Ref<FocusableLayer>& l) { return !l || l.get() == layer; });
}

// Collects from the topmost layer down and stops after the first modal one. With layers A, B
// (modal) and C registered in that order, the list holds C's entries, then B's, and A's are out of
// reach.
void UINavigationManager::RebuildActiveList() {
  _focusables.clear();
  for (auto it = _focusableLayers.rbegin(); it != _focusableLayers.rend(); ++it) {
    FocusableLayer* layer = it->get();
    if (layer == nullptr) continue;
    for (const auto& f : layer->Focusables())
      if (f) _focusables.push_back(f);
    if (layer->modal) break;
  }
}

bool UINavigationManager::InActiveList(const Focusable* focusable) const {
  for (const auto& f : _focusables)
    if (f.get() == focusable) return true;
  return false;
}

// One pass of the focus logic. It does nothing without a current EventSystem, and its steps depend
// on each other's results, so their order must stay.
void UINavigationManager::Upkeep() {
  ostrel::canvas::EventSystem* events = ostrel::canvas::EventSystem::current();
  if (events == nullptr) return;
  // The EventSystem's own navigation would move the selection alongside MoveFocus, so it is kept
  // off.
  events->sendNavigationEvents = false;
  RebuildActiveList();
  // The focus was disabled, or a modal layer now covers it. Clearing it first makes MoveFocus
  // choose a starting element instead of searching from the unreachable one.
  if (Focusable* focus = _currentFocusable.get(); focus != nullptr && !InActiveList(focus)) {
    LoseFocus();
    MoveFocus(Direction::Next);
  } else if (!_currentFocusable && _isEditingInputField) {
    _isEditingInputField = false;  // the focus was destroyed
  }
  if (ostrel::GameObject* selected = events->currentSelectedGameObject()) {
    auto* picked = selected->GetComponent<Focusable>();
    // A selection made elsewhere, such as by a click, is adopted as the focus. Without a
    // Selectable it is ignored.
    if (picked != nullptr && picked != _currentFocusable.get() && picked->Selectable() != nullptr) {
      SetFocus(picked);
      if (picked->IsInputField()) _isEditingInputField = true;
    }
  }
  if (navigationInput) navigationInput->ProcessInput(*this);
  if (!_currentFocusable && forceToGiveFocus && forceToGiveFocus()) MoveFocus(Direction::Next);

  Focusable* focus = _currentFocusable.get();
  ostrel::GameObject* target = focus != nullptr ? focus->gameObject() : nullptr;
  // Focus moves made above become visible here. If the old selection stayed, the next pass would
  // adopt it and undo the move.
  if (events->currentSelectedGameObject() != target) events->SetSelectedGameObject(target);

  if (focus == nullptr || !focus->IsInputField()) {
    _isEditingInputField = false;
    _activateFieldNextUpkeep = false;
    return;
  }
  ostrel::canvas::InputField* field = focus->InputField();
  if (_isEditingInputField) {
    if (_activateFieldNextUpkeep) {
      // Waits for a later frame: a request made in frame 100 is still pending in that frame's pass
      // and opens the field in frame 101.
      if (ostrel::Time::frameCount() > _activateFieldFrame) {
        _activateFieldNextUpkeep = false;
        if (!field->isFocused()) field->ActivateInputField();
      }
    } else if (!field->isFocused()) {
      _isEditingInputField = false;  // the field ended its edit itself (Return, Escape)
    }
  } else if (field->isFocused()) {
    // Selecting a field can open it. Focus that merely passes over it must not start an edit, so
    // it is closed again.
    field->DeactivateInputField();
  }
}

void UINavigationManager::SetFocus(Focusable* focusable) {
  if (focusable == _currentFocusable.get()) return;
  // Must run before the focus changes, because LeaveEditMode closes the field of the current
  // focus.
  if (_isEditingInputField) LeaveEditMode();
  _currentFocusable = focusable;
}

// Without a focus, the direction is ignored and a starting element is chosen: the first marked
// firstFocusable, else the first with a Selectable. With a focus, Next and Previous try the
// explicit links before the search by position.
void UINavigationManager::MoveFocus(Direction direction) {
  if (_focusables.empty()) return;
  Focusable* focus = _currentFocusable.get();
  Focusable* candidate = nullptr;
  if (focus == nullptr) {
    for (const auto& f : _focusables)
      if (f && f->Selectable() != nullptr && f->firstFocusable) {
        candidate = f.get();
        break;
      }
    if (candidate == nullptr)
      for (const auto& f : _focusables)
        if (f && f->Selectable() != nullptr) {
          candidate = f.get();
          break;
        }
    if (candidate == nullptr) return;
  } else {
    if (direction == Direction::Next) candidate = FollowLinks(focus, true);
    else if (direction == Direction::Previous) candidate = FollowLinks(focus, false);
    // During an edit, links alone can move the focus, so arrow keys pressed while typing do not
    // leave the field.
    if (candidate == nullptr && !_isEditingInputField) {
      candidate = FindClosest(focus, direction);
      if (candidate == nullptr) candidate = focus;
    }
    if (candidate == nullptr) return;
  }
  // Ending on the same element means there was nowhere to go, and the highlight shows the user
  // where the focus is.
  if (candidate != focus) SetFocus(candidate);
  else if (highlightFocusable) highlightFocusable(focus);
}

// Skips unusable elements along the chain: from A through an unusable B to C gives C. A ring with
// no other usable element returns to the start and gives that, while a chain that ends or exceeds
// the step limit gives null, which lets MoveFocus search by position.
Focusable* UINavigationManager::FollowLinks(Focusable* from, bool forward) const {
  Focusable* current = forward ? from->next.get() : from->previous.get();
  for (int steps = 0; current != nullptr && steps < kMaxLinkSteps; ++steps) {
    if (current == from) return from;
    if (current->IsUsable()) return current;
    current = forward ? current->next.get() : current->previous.get();
  }
  return nullptr;
}

// Picks the usable element with the lowest key among those on the requested side. Null means that
// side is empty.
Focusable* UINavigationManager::FindClosest(const Focusable* origin, Direction direction) const {
  const int d = static_cast<int>(direction);
  if (origin == nullptr || d < 0 || d > 5) return nullptr;
  const Vector2 from = origin->ViewportPosition();
  const float w = directionalWeight;
  Focusable* best = nullptr;
  float bestKey = 0.0f;
  for (const auto& ref : _focusables) {
    Focusable* f = ref.get();
    if (f == nullptr || f == origin || !f->IsUsable()) continue;
    const Vector2 delta = f->ViewportPosition() - from;
    const float dx = delta.x, dy = delta.y;
    bool side = false;
    switch (direction) {
      case Direction::Left: side = dx < -kSideThreshold; break;
      case Direction::Right: side = dx > kSideThreshold; break;
      case Direction::Down:
      // Without a link, Next searches downwards and Previous upwards, like reading a column.
      case Direction::Next: side = dy < -kSideThreshold; break;
      case Direction::Up:
      case Direction::Previous: side = dy > kSideThreshold; break;
    }
    if (!side) continue;
    const float squared = dx * dx + dy * dy;
    const bool horizontal = direction == Direction::Left || direction == Direction::Right;
    const float slant = horizontal ? std::fabs(w * dy / dx) : std::fabs(w * dx / dy);
    // Squared distance, enlarged for elements far off the axis. With weight 2 and
    // Direction::Right, an offset of (0.2, 0.1) has slant 1 and key 0.05. An offset of (0.1, 0.2)
    // is equally far but has slant 4 and key 0.2, so the first wins. The floor of 1 keeps
    // well-aligned elements ranked by distance alone.
    const float key = std::max(1.0f, slant) * squared;
    // Strictly smaller: equal keys keep the list's order.
    if (best == nullptr || key < bestKey) {
      best = f;
      bestKey = key;
    }
  }
  return best;
}

// Submit depends on the focus: none looks for an input field to edit, an input field toggles its
// edit, and other elements receive the EventSystem's submit.
void UINavigationManager::ValidateFocusable() {
  Focusable* focus = _currentFocusable.get();
  if (focus == nullptr) {
    FindFocusableInputFieldAndEnterEditMode();
    return;
  }
  if (focus->IsInputField()) {
    if (_isEditingInputField) LeaveEditMode();
    else EnterEditMode();
    return;
  }
  if (auto* events = ostrel::canvas::EventSystem::current()) events->SendSubmit(focus->gameObject());
}

// Undoes one level per call: first the edit, then the focus, and with neither left the back
// actions run.
void UINavigationManager::CancelCurrentContext() {
  if (_currentFocusable) {
    if (_isEditingInputField) LeaveEditMode();
    else LoseFocus();
    return;
  }
  for (auto it = _focusableLayers.rbegin(); it != _focusableLayers.rend(); ++it) {
    FocusableLayer* layer = it->get();
    if (layer == nullptr) continue;
    if (layer->HasBackAction()) {
      // The loop is left right after the call, so a handler that opens or closes layers cannot
      // upset the iteration.
      layer->OnBackAction.Invoke();
      break;
    }
    // A modal layer without a back action still shields the layers beneath it.
    if (layer->modal) break;
  }
  // Runs after a layer's action as well as when no layer had one.
  if (!OnBackAction.empty()) OnBackAction.Invoke();
}

// Stays on a focused input field. Otherwise it takes the first one in the active list, which means
// the topmost layer's comes first.
void UINavigationManager::FindFocusableInputFieldAndEnterEditMode() {
  Focusable* focus = _currentFocusable.get();
  if (focus != nullptr && focus->IsInputField()) {
    if (!_isEditingInputField) EnterEditMode();
    return;
  }
  for (const auto& f : _focusables) {
    if (!f || !f->IsInputField() || f->Selectable() == nullptr) continue;
    SetFocus(f.get());
    _isEditingInputField = true;
    // The selection opens the field; a line break typed this frame would close it again.
    if (ostrel::Input::inputString().find('\n') != std::string::npos) DeferFieldActivation();
    return;
  }
}

// Typing on a focused field starts its edit. The text serves as a trigger and is not handed to the
// field here.
void UINavigationManager::HandleInputString(std::string_view) {
  Focusable* focus = _currentFocusable.get();
  if (focus != nullptr && focus->IsInputField() && !_isEditingInputField) EnterEditMode();
}

void UINavigationManager::LoseFocus() {
  KelvLogger::Trace(_kModuleName, "LoseFocus");
  _currentFocusable = ostrel::Ref<Focusable>();
  _isEditingInputField = false;
  _activateFieldNextUpkeep = false;
  // The selection has to go too, or the next Upkeep would find the old element still selected and
  // focus it again.
  if (auto* events = ostrel::canvas::EventSystem::current()) events->SetSelectedGameObject(nullptr);
}

void UINavigationManager::EnterEditMode() {
  // Set even when the field opens later, since Upkeep drops a pending activation's field only
  // while this is true and closes an open field when it is false.
  _isEditingInputField = true;
  Focusable* focus = _currentFocusable.get();
  ostrel::canvas::InputField* field = focus != nullptr ? focus->InputField() : nullptr;
  if (field == nullptr || field->isFocused()) return;
  if (ostrel::Input::inputString().find('\n') != std::string::npos) DeferFieldActivation();
  else field->ActivateInputField();
}

void UINavigationManager::DeferFieldActivation() {
  _activateFieldNextUpkeep = true;
  // Upkeep compares this with its own frame number, so the activation cannot happen in the frame
  // of the request.
  _activateFieldFrame = ostrel::Time::frameCount();
}

void UINavigationManager::LeaveEditMode() {
  _isEditingInputField = false;
  _activateFieldNextUpkeep = false;
  Focusable* focus = _currentFocusable.get();
  ostrel::canvas::InputField* field = focus != nullptr ? focus->InputField() : nullptr;
  if (field != nullptr && field->isFocused()) field->DeactivateInputField();
}

void UINavigationManager::DefaultHighlight(Focusable* focusable) {
  if (focusable == nullptr || !focusable->gameObject()->activeInHierarchy()) return;
  // Stops a bounce still running, so that quick repeats do not leave two coroutines scaling the
  // same transform.
  if (focusable->_bounce.valid() && !focusable->_bounce.isDone()) focusable->StopCoroutine(focusable->_bounce);
  focusable->_bounce = focusable->StartCoroutine(Utils::Extensions::TransformExtension::Bounce(
      ostrel::Ref<ostrel::Transform>(focusable->transform()), 1.1f, 0.3f));
}

void UINavigationManager::BeginIgnoringInteractionEvents(std::string_view requester) {
  // Requests nest. After two Begins, one End leaves the count at 1 and interaction stays off, and
  // the second End brings it to 0 and turns it on.
  ++_ignoringInteractionEventsRequestCount;
  KelvLogger::Trace(_kModuleName, "Request to IGNORE interaction events",
                    {{"requester", std::string(requester)}, {"request count", _ignoringInteractionEventsRequestCount}});
  ApplyInteractionEvents();
}

void UINavigationManager::EndIgnoringInteractionEvents(std::string_view requester) {
  if (_ignoringInteractionEventsRequestCount == 0) {
    // Below 0 the interface would stay blocked for good.
    KelvLogger::Error(_kModuleName, "EndIgnoringInteractionEvents without a matching Begin from " +
                                        std::string(requester) + ": interaction stays allowed");
  } else {
    --_ignoringInteractionEventsRequestCount;
  }
  KelvLogger::Trace(_kModuleName, "Request to ALLOW interaction events",
                    {{"requester", std::string(requester)}, {"request count", _ignoringInteractionEventsRequestCount}});
  ApplyInteractionEvents();
}

void UINavigationManager::ApplyInteractionEvents() {
  // Covers the EventSystems found at this moment. One created later keeps its own state until the
  // next Begin or End.
  const std::vector<ostrel::canvas::EventSystem*> systems = ostrel::FindObjectsOfType<ostrel::canvas::EventSystem>(true);
  const int count = _ignoringInteractionEventsRequestCount;
  if (count > 0)
    KelvLogger::Debug(_kModuleName, "Ignore Interaction Events, request count:" + std::to_string(count) + " (" +
                                        std::to_string(systems.size()) + " eventSystems)");
  else
    KelvLogger::Debug(_kModuleName, "Allow Interaction Events (" + std::to_string(systems.size()) + " eventSystems)");
  for (ostrel::canvas::EventSystem* system : systems) system->SetEnabled(count == 0);
}

// Lists layers in registration order with their Focusables, for diagnosis. It works out the root
// itself because RootFocusableLayer would store its choice and log an error when there is none.
std::string UINavigationManager::PrettyPrint() const {
  int layers = 0;
  for (const auto& l : _focusableLayers)
    if (l) ++layers;
  std::string out = "UINavigationManager  " + std::to_string(layers) +
                    " layers  _currentFocusable:" + NameOf(_currentFocusable.get());
  // The root is the first registered layer until someone has asked for it.
  const FocusableLayer* root = _rootFocusableLayer.get();
  for (const auto& l : _focusableLayers)
    if (root == nullptr && l) root = l.get();
  for (const auto& ref : _focusableLayers) {
    const FocusableLayer* layer = ref.get();
    if (layer == nullptr) continue;
    out += "\n- " + NameOf(layer);
    if (layer == root) out += "  (root)";
    if (layer->modal) out += "  modal";
    if (layer->HasBackAction()) out += "  OnBackAction";
    for (const auto& f : layer->Focusables()) {
      if (!f) continue;
      out += "\n    '-- ";
      // The # marks what was reachable at the last rebuild of the active list, and the arrow below
      // marks the current focus.
      if (InActiveList(f.get())) out += "# ";
      out += NameOf(f.get());
      if (f->firstFocusable) out += "  firstFocusable";
      if (f.get() == _currentFocusable.get()) out += "  <==";
    }
  }
  return out;
}

}  // namespace KelvaneNet::UserInterface
