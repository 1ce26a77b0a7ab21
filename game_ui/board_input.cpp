/*
 * Turns touches, mouse and keys into camera movement and clicks on the board. Each frame the rig
 * of the camera in use looks for a pinch, then handles touches, and turns to mouse and keys only
 * when no finger is down. Drags and scrolls leave momentum that keeps the camera moving and is
 * damped in LateUpdate. Widget events come in through a forwarding component that calls the same
 * Press, Drag and Scroll. Short taps become a ray cast and a click on what it hits, done by the
 * single dispatcher while that lives and by the rig otherwise.
 */
#include "game_ui/board_input.h"

#include <cmath>

#include "foundation/moskplayerprefs.h"
#include "game_ui/camera_controller.h"
#include "game_ui/game_view_highlight.h"
#include "map/nodes.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_math.h"
#include "scenario/game_controller.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {

using ostrel::Input;
using ostrel::Vector2;
using ostrel::Vector3;
namespace UIMath = ostrel::ui::UIMath;

namespace {

// +1 for zero and above, as the gestures count a still finger.
float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

constexpr float kScrollSpringStrength = 20.0f;
// Largest travel between press and release, in screen units. The tests use less-than, so a travel
// of exactly 5 is no longer a click.
constexpr float kClickThreshold = 5.0f;
// The drag rig's ray reaches further than the tap dispatcher's.
constexpr float kRigRayLength = 100.0f;

// No board tap goes through a widget, nor while the camera travels.
bool TapBlockedByInterface(const Vector3& screen) {
  return ostrel::ui::UICamera::IsPointerOverUIObject() ||
         ostrel::ui::UICamera::Raycast(Vector2(screen.x, screen.y)) != nullptr;
}

// Casts a tap's ray from the camera in use and clicks what it first hits.
void CastTap(const ostrel::Component* self, const Vector3& screen, float length,
             std::array<ostrel::RaycastHit, 4>& buffer) {
  CameraController* cam = CurrentBoardCamera(self);
  // The null test has to come first, as the next one uses the camera. A tap made during a camera
  // move is dropped, not kept for later.
  if (cam == nullptr || cam->IsCameraMoving() || TapBlockedByInterface(screen)) return;
  ostrel::Camera* engineCamera = cam->Camera();
  if (engineCamera == nullptr) return;
  // The caller's buffer is reused from tap to tap, and its size of four caps the hits reported.
  const int n = ostrel::Physics::RaycastNonAlloc(engineCamera->ScreenPointToRay(screen), buffer.data(),
                                                 static_cast<int>(buffer.size()), length, kBoardTapMask);
  if (n <= 0) return;
  ClickBoardObject(buffer[0].gameObject());
}

}  // namespace

// A current camera component of another type fails the cast and counts as none. When self is given
// the search ends there, even if it carries no rig, so callers have to handle null.
CameraController* CurrentBoardCamera(const ostrel::Component* self) {
  if (GameController* controller = GameController::Current())
    if (auto* cam = dynamic_cast<CameraController*>(controller->CurrentCameraComponent())) return cam;
  if (self != nullptr) return self->GetComponent<CameraController>();
  return ostrel::FindObjectOfType<CameraController>();
}

bool ClickBoardObject(ostrel::GameObject* hit) {
  if (hit == nullptr) return false;
  // The templates put the collider on the node's child "Token".
  for (ostrel::Transform* t = hit->transform(); t != nullptr; t = t->parent()) {
    if (auto* node = t->gameObject()->GetComponent<Node>()) {
      // The nearest node decides. If it is disabled the climb stops, so a node further up never
      // receives a click meant for this one, and the highlight gets its chance.
      if (node->IsEnabled()) {
        node->Click();
        return true;
      }
      break;
    }
  }
  // Looks at the direct parent of the hit object only, not at where the climb above ended.
  if (ostrel::Transform* parent = hit->transform()->parent())
    if (auto* highlight = parent->gameObject()->GetComponent<GameViewHighlight>())
      if (highlight->enabled()) {
        highlight->OnHighlightClicked();
        return true;
      }
  return false;
}

// --- UIDraggableCameraNew ---------------------------------------------------------------------

const char* UIDraggableCameraNew::KeyPreference(CommonKeyCode key) {
  // Indexed by the enum's value, so the order must match CommonKeyCode; a new key needs an entry
  // here, in the defaults and in kKeyCount.
  static constexpr const char* kKeys[kKeyCount] = {kPrefUpKey,          kPrefDownKey,        kPrefLeftKey,
                                                   kPrefRightKey,       kPrefZoomInKey,      kPrefZoomOutKey,
                                                   kPrefOrbitClockwise, kPrefOrbitCounterClockwise, kPrefOrbitReset};
  return kKeys[static_cast<int>(key)];
}

int UIDraggableCameraNew::DefaultKey(CommonKeyCode key) {
  static constexpr int kDefaults[kKeyCount] = {'w', 's', 'a', 'd', 'z', 'x', 'e', 'q', 'r'};
  return kDefaults[static_cast<int>(key)];
}

// Bindings are read once here, so a preference changed later is not picked up by KeyBinding. Until
// this runs the click threshold is -1, which no distance is below, and no tap counts.
void UIDraggableCameraNew::Start() {
  s_raycastResults = {};
  _clickThreshold = kClickThreshold;
  for (int i = 0; i < kKeyCount; ++i) {
    const auto key = static_cast<CommonKeyCode>(i);
    _keyCodes[i] = Common::MOSKPlayerPrefs::GetInt(KeyPreference(key), DefaultKey(key));
  }
}

float UIDraggableCameraNew::AngleDifference(float angle, float previous) {
  // fmod leaves a value between -360 and 360, so one correction is enough. Going from -170 to 170
  // gives 340, then -20: the short way round. Exactly -180 becomes 180.
  float d = std::fmod(angle - previous, 360.0f);
  if (d <= -180.0f) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

bool UIDraggableCameraNew::IdleRig() const {
  // A rig that is not the camera in use leaves the input to the one that is,
  // or every key and drag would move that camera twice.
  const auto* own = GetComponent<CameraController>();
  // A rig object without its own CameraController is not idle, and drives whichever camera is in
  // use.
  return own != nullptr && Cam() != own;
}

void UIDraggableCameraNew::Update() {
  const float u = ostrel::Time::unscaledDeltaTime();
  const float dt = ostrel::Time::deltaTime();
  if (IdleRig()) return;
  // Drops the pending scroll, so it does not play out once input is enabled again. Taps and keys
  // are skipped as well.
  if (!InputEnabled) {
    mScroll = 0.0f;
    return;
  }
  // Runs before the touches because its result decides whether mouse and keys are read.
  // ProcessTouches stands first in the condition below so that it also runs during a pinch; the
  // two-finger hold depends on that.
  mPinching = ProcessPinch();
  // Any finger on the screen keeps the mouse and the keys out.
  if (!ProcessTouches() && !mPinching) {
    ProcessMouse();
    ProcessKeyboard(dt);
  }
  // The pending scroll is added on each frame while it decays toward zero, so one wheel step is
  // spread over several frames.
  mScrollMomentum += mScroll;
  mScroll = UIMath::SpringLerp(mScroll, 0.0f, kScrollSpringStrength, u);
  CameraController* cam = Cam();
  // Below this size the rest is cut to zero, which ends the zoom instead of letting it creep on.
  if (std::fabs(mScrollMomentum) > 0.01f) {
    if (cam != nullptr) cam->Scroll(dt * UIMath::SpringLerp(mScrollMomentum, 0.0f, kScrollSpringStrength, u));
  } else {
    mScrollMomentum = 0.0f;
  }
  if (mPressed && !mPinching && cam != nullptr) {
    if (mRotating) {
      const Vector3 mouse = Input::mousePosition();
      // Needs both the press and the right button. A move from x 400 to 350 in a frame of 0.02
      // seconds gives 0.02 * 50 / 10 = 0.1.
      cam->OrbitCamera(dt * (_rightClickStartPosition.x - mouse.x) / 10.0f);
      // Moving the start along makes the next frame count only its own travel; otherwise the orbit
      // would add up the whole drag again each frame.
      _rightClickStartPosition = mouse;
    } else {
      cam->SetSpringEnable(false);
    }
  }
}

void UIDraggableCameraNew::LateUpdate() {
  if (IdleRig()) return;
  const float u = ostrel::Time::unscaledDeltaTime();
  float strength = dampenStrength;
  if (mPressed) {
    // Uses 13.5 instead of the default 9 while the board is held.
    strength = dampenStrength * 1.5f;
  } else if (!mPanKeyDown) {
    // Momentum moves the camera only after release and with no pan key down, or it would be added
    // on top of the direct drag. Once it falls to 0.1 or less, the camera is brought back to its
    // bounds instead.
    if (CameraController* cam = Cam()) {
      if (mMomentum.magnitude() > 0.1f)
        cam->Drag(-mMomentum.x, -mMomentum.y);
      else
        cam->ConstrainToBounds(false);
    }
  }
  mMomentum = mMomentum * UIMath::SpringDampingFactor(strength, u);
  mScrollMomentum = UIMath::SpringLerp(mScrollMomentum, 0.0f, kScrollSpringStrength, u);
}

void UIDraggableCameraNew::Press(bool pressed) {
  if (!InputEnabled) return;
  mPressed = pressed;
  if (!pressed) return;
  // A new press starts from rest: leftover momentum and scroll are cleared, and the next drag step
  // counts as the first.
  mDragStarted = false;
  mMomentum = Vector2::zero;
  mScroll = 0.0f;
  if (CameraController* cam = Cam()) cam->SetSpringEnable(false);
}

void UIDraggableCameraNew::Drag(float dx, float dy) {
  if (mPinching || mRotating || !InputEnabled) return;
  // Keyboard pans come through here too, so they are also limited to the game scene.
  if (LevelLoaderScenes::CurrentScene() != Scene::Game) return;
  // The first step after a press only marks the drag as started and moves nothing; movement begins
  // with the second.
  if (smoothDragStart && !mDragStarted) {
    mDragStarted = true;
    return;
  }
  const float dt = ostrel::Time::deltaTime();
  if (CameraController* cam = Cam()) cam->Drag(-dt * dx, -dt * dy);
  const float k = momentumAmount * 0.01f;
  // With the default amount k is 0.35. A step of 10 in a frame of 0.02 seconds adds 10 * 0.67 *
  // 0.35 * 0.02, about 0.047.
  mMomentum = mMomentum + Vector2(dx, dy) * (0.67f * k * dt);
}

void UIDraggableCameraNew::Scroll(float delta) {
  if (!isActiveAndEnabled()) return;
  // Scrolling the other way replaces what is pending instead of working against it: 3 followed by
  // -1 gives -1, not 2.
  if (Sign(mScroll) == Sign(delta))
    mScroll += delta;
  else
    mScroll = delta;
}

bool UIDraggableCameraNew::ProcessPinch() {
  // Fingers only: the toolkit also lists held mouse buttons, and the first
  // finger drives a simulated left button.
  const ostrel::ui::UICamera::ActiveTouch* fingers[2] = {nullptr, nullptr};
  int count = 0;
  for (const auto& t : ostrel::ui::UICamera::activeTouches()) {
    if (t.id < 0) continue;
    if (count < 2) fingers[count] = &t;
    // Counts past two on purpose: with three fingers down the total is 3 and the gesture is
    // refused.
    ++count;
  }
  if (count != 2) return false;
  const auto& t0 = *fingers[0];
  const auto& t1 = *fingers[1];
  const Vector2 p0 = t0.position, p1 = t1.position, d0 = t0.delta, d1 = t1.delta;
  // Zoom when the fingers move apart or together along the line between
  // them, whatever the line's direction on the screen.
  const Vector2 line = p1 - p0;
  // Two fingers on the same point have no direction between them, so the zoom test is skipped.
  if (line.sqrMagnitude() > 0.0f) {
    const Vector2 axis = line.normalized();
    if (Sign(Vector2::Dot(d0, axis)) != Sign(Vector2::Dot(d1, axis))) {
      // Rebuilds the earlier distance by undoing each finger's last step. Fingers at x 100 and 300
      // that moved by -5 and 5 were 190 apart and are now 200, so the scroll is 10 times the frame
      // time, positive for spreading.
      const float previous = ((p1 - d1) - (p0 - d0)).magnitude();
      const float currentDistance = line.magnitude();
      Scroll((currentDistance - previous) * ostrel::Time::deltaTime());
    }
  }
  const float angle = std::atan2(line.y, line.x) * 57.29578f;
  const double now = ostrel::Time::unscaledTimeAsDouble();
  const float twist = AngleDifference(angle, _prevOrbitAngle);
  // In the frame a finger lands, the stored angle may belong to an earlier gesture, so no orbit is
  // made from it. The threshold applies to a single frame: a slower twist is dropped, not saved
  // up.
  if (t0.pressTime != now && t1.pressTime != now && std::fabs(twist) > OrbitThreshold)
    if (CameraController* cam = Cam()) cam->OrbitCamera(-twist * ostrel::Time::deltaTime());
  // Stored even when nothing was turned, which gives the next frame a valid angle to compare with.
  _prevOrbitAngle = angle;
  return true;
}

bool UIDraggableCameraNew::ProcessTouches() {
  const int n = Input::touchCount();
  if (n == 0) return false;
  if (n == 1) {
    const ostrel::Touch t = Input::GetTouch(0);
    if (t.phase == ostrel::TouchPhase::Began) {
      _touchStartPosition = t.position;
    } else if (t.phase == ostrel::TouchPhase::Ended && (t.position - _touchStartPosition).magnitude() < _clickThreshold) {
      RaycastScreen(Vector3(t.position.x, t.position.y, 0.0f));
    }
  } else if (n == 2) {
    const ostrel::Touch t0 = Input::GetTouch(0);
    const ostrel::Touch t1 = Input::GetTouch(1);
    const auto movedLittle = [this](const ostrel::Touch& t) {
      return t.phase == ostrel::TouchPhase::Moved && t.deltaPosition.magnitude() < _fingerHoldSensitivity;
    };
    const auto still = [&](const ostrel::Touch& t) { return t.phase == ostrel::TouchPhase::Stationary || movedLittle(t); };
    // The flag keeps a second hold from starting while one is counting or has already reset the
    // orbit.
    if (!_isHoldingTwoFingers && still(t0) && still(t1)) {
      StartCoroutine(CoroutineHoldingTwoFingers());
    } else if (_isHoldingTwoFingers && movedLittle(t0)) {
    } else if (movedLittle(t1)) {
    } else if (_isHoldingTwoFingers &&
               (t0.phase == ostrel::TouchPhase::Moved || t1.phase == ostrel::TouchPhase::Moved)) {
      // Only a finger that moves ends the hold: lifting the fingers does not.
      _isHoldingTwoFingers = false;
    }
  }
  return Input::touchCount() > 0;
}

void UIDraggableCameraNew::ProcessMouse() {
  const Vector3 mouse = Input::mousePosition();
  if (Input::GetMouseButtonDown(0)) {
    _clickStartPosition = mouse;
  } else if (Input::GetMouseButtonUp(0)) {
    if ((mouse - _clickStartPosition).magnitude() < _clickThreshold) RaycastScreen(mouse);
  } else if (Input::GetMouseButtonDown(1)) {
    mRotating = true;
    if (Cam() != nullptr) _rightClickStartPosition = mouse;
  } else if (Input::GetMouseButtonUp(1)) {
    mRotating = false;
  }
  // Hides the pointer while the right button orbits, and shows it again in the frame the button is
  // released.
  ostrel::Cursor::SetVisible(!mRotating);
}

void UIDraggableCameraNew::ProcessKeyboard(float dt) {
  const auto held = [this](CommonKeyCode k) { return Input::GetKey(KeyBinding(k)) ? 1.0f : 0.0f; };
  // Opposite keys cancel out, so holding left and right together does not pan sideways.
  Vector2 v(held(CommonKeyCode::Right) - held(CommonKeyCode::Left), held(CommonKeyCode::Up) - held(CommonKeyCode::Down));
  if (v.magnitude() < 0.01f) {
    mPanKeyDown = false;
    v = Vector2::zero;
  } else {
    mPanKeyDown = true;
    v = v.normalized() * 10.0f;  // a diagonal is as fast as a straight pan
  }
  // Drag negates its input, so the minus here makes the right key move the camera by a positive x.
  if (v != Vector2::zero) Drag(-v.x, -v.y);
  const float z = held(CommonKeyCode::ZoomIn) - held(CommonKeyCode::ZoomOut);
  if (z != 0.0f) Scroll(15.0f * z * dt);
  float o = 3.0f * held(CommonKeyCode::OrbitClockwise) - 3.0f * held(CommonKeyCode::OrbitCounterClockwise);
  CameraController* cam = Cam();
  if (Input::GetKeyDown(KeyBinding(CommonKeyCode::OrbitReset))) {
    // A reset outranks orbit keys held in the same frame, so the camera does not turn away again
    // at once.
    o = 0.0f;
    if (cam != nullptr) cam->ResetOrbit();
  }
  if (o != 0.0f && cam != nullptr) cam->OrbitCamera(o * dt);
}

void UIDraggableCameraNew::RaycastScreen(const Vector3& screenPosition) {
  // One dispatcher: while the scene's InputController lives, it clicks.
  if (InputController::IsInitialized()) return;
  CastTap(this, screenPosition, kRigRayLength, s_raycastResults);
}

// Waits frame by frame until the hold has lasted long enough. The flag is tested before the time,
// so a finger that moved in time cancels the reset. The count uses scaled time and stands still
// while that is stopped.
ostrel::Routine UIDraggableCameraNew::CoroutineHoldingTwoFingers() {
  float held = 0.0f;
  _isHoldingTwoFingers = true;
  for (;;) {
    if (!_isHoldingTwoFingers) co_return;
    if (held >= _fingerHoldTimeToReset) {
      if (CameraController* cam = Cam()) cam->ResetOrbit();
      // Leaves the flag set, so fingers that stay down do not reset the orbit again until one of
      // them moves.
      co_return;
    }
    held += ostrel::Time::deltaTime();
    co_await ostrel::NextFrame{};
  }
}

// --- UIDragCameraNew --------------------------------------------------------------------------

void UIDragCameraNew::Awake() {
  if (!draggableCamera) draggableCamera = GetComponentInParent<UIDraggableCameraNew>();
}

UIDraggableCameraNew* UIDragCameraNew::Target() const {
  // With nothing set, the target is looked up for each event, so events follow a change of the
  // camera in use. Callers drop the event when this gives null.
  if (draggableCamera) return draggableCamera.get();
  CameraController* cam = CurrentBoardCamera();
  return cam != nullptr ? cam->GetComponent<UIDraggableCameraNew>() : nullptr;
}

void UIDragCameraNew::OnPress(bool isPressed) {
  if (!isActiveAndEnabled()) return;
  if (UIDraggableCameraNew* t = Target()) t->Press(isPressed);
}

void UIDragCameraNew::OnDrag(const Vector2& delta) {
  if (!isActiveAndEnabled()) return;
  if (UIDraggableCameraNew* t = Target()) t->Drag(delta.x, delta.y);
}

void UIDragCameraNew::OnScroll(float delta) {
  if (!isActiveAndEnabled()) return;
  if (UIDraggableCameraNew* t = Target()) t->Scroll(delta);
}

// --- InputController --------------------------------------------------------------------------

void InputController::Initialize() {
  _clickThreshold = kClickThreshold;
  _keyCodes = {};
  IntializeKeyCodes();
  _raycastResults = std::make_unique<std::array<ostrel::RaycastHit, 4>>();
}

// Without the buffer RaycastScreen returns at once, so taps after this are ignored.
void InputController::Shutdown() { _raycastResults.reset(); }

void InputController::IntializeKeyCodes() {
  if (!IsInitialized()) return;
  InputController* self = Instance();
  // Covers the first six codes, Up to ZoomOut; the orbit keys belong to the rig alone.
  for (int i = 0; i < 6; ++i) {
    const auto key = static_cast<UIDraggableCameraNew::CommonKeyCode>(i);
    self->_keyCodes[i] = Common::MOSKPlayerPrefs::GetInt(UIDraggableCameraNew::KeyPreference(key),
                                                         UIDraggableCameraNew::DefaultKey(key));
  }
}

// False when no dispatcher lives, although a new one starts out enabled.
bool InputController::IsEnabled() { return IsInitialized() && Instance()->_isEnabled; }
void InputController::SetIsEnabled(bool enabled) {
  if (IsInitialized()) Instance()->_isEnabled = enabled;
}

void InputController::Update() {
  ProcessTouches();
  ProcessMouse();
}

void InputController::ProcessTouches() {
  // Exactly one finger: the first of two must not click the board during a pinch.
  if (Input::touchCount() != 1) return;
  const ostrel::Touch t = Input::GetTouch(0);
  if (t.phase == ostrel::TouchPhase::Began)
    _touchStartPosition = t.position;
  else if (t.phase == ostrel::TouchPhase::Ended && (t.position - _touchStartPosition).magnitude() < _clickThreshold)
    RaycastScreen(Vector3(t.position.x, t.position.y, 0.0f));
}

void InputController::ProcessMouse() {
  // The first finger also drives the mouse: a tap is counted once, as a touch.
  if (Input::touchCount() > 0) return;
  const Vector3 mouse = Input::mousePosition();
  if (Input::GetMouseButtonDown(0))
    _clickStartPosition = mouse;
  else if (Input::GetMouseButtonUp(0) && (mouse - _clickStartPosition).magnitude() < _clickThreshold)
    RaycastScreen(mouse);
}

void InputController::RaycastScreen(const Vector3& screenPosition) {
  if (!_raycastResults) return;
  // Passes no component, so without a game controller's camera the first rig found in the scene is
  // used.
  CastTap(nullptr, screenPosition, kRayLength, *_raycastResults);
}

// --- The game scene ---------------------------------------------------------------------------

void BuildBoardInput() {
  CameraController* world = BuildBoardCameraRig("CameraWorld", BoardCameraSlot::World);
  BuildBoardCameraRig("CameraBattleboard", BoardCameraSlot::Battleboard);
  // Fills only an empty slot, so a fall-through object chosen earlier is kept.
  if (!ostrel::ui::UICamera::fallThrough()) ostrel::ui::UICamera::SetFallThrough(world->gameObject());
  // The check keeps a repeated build from creating a second dispatcher, which would click twice
  // for one tap.
  if (!InputController::IsInitialized()) ostrel::GameObject::Create("InputController")->AddComponent<InputController>();
}

}  // namespace MOSK::VARN
