/*
 * Moves the board camera by moving a focus point: the camera hangs below it, so panning shifts
 * that point, orbiting turns it about world z, and zooming blends the camera's parent between two
 * marker transforms. Pans are held inside the map's bounds, at once or through a spring, and timed
 * moves run as a coroutine that reports its end through a callback. Most entry points initialise
 * the controller on first use, which has to happen before the first turn because it records the
 * rest rotation. Further down are viewport trimming for wide screens, billboards, and the code
 * that builds a rig and registers it with the game controller.
 */
#include "game_ui/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/moskplayerprefs.h"
#include "game_ui/board_input.h"
#include "game_ui/interface_scene.h"
#include "map/map_tile_manager.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/ui_math.h"
#include "platform/widgets/ui_scroll_view.h"
#include "scenario/game_controller.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

using ostrel::Quaternion;
using ostrel::Vector3;

namespace {

// The spring whose finish callbacks are running at the moment, null otherwise. Update saves and
// restores it, so one spring finishing inside another's callback leaves the outer value intact.
SpringPositionNew* g_currentSpring = nullptr;

// Null means there is no map; callers then treat the focus point as unbounded.
MapTileManager* TheMap() { return MapTileManager::IsInitialized() ? MapTileManager::Instance() : nullptr; }

// 6u^5 - 15u^4 + 10u^3: starts and ends without a jolt.
float Smootherstep(float u) { return u * u * u * (10.0f + u * (6.0f * u - 15.0f)); }

}  // namespace

// --- SpringPositionNew -------------------------------------------------------------------------

SpringPositionNew* SpringPositionNew::current() { return g_currentSpring; }

// Reuses the spring already on the object, so there is one per object and a new call redirects it.
// The old onFinished is dropped, so set a callback after this call. A spring still running keeps
// its finish threshold; one that was disabled works out a new one in its next Update.
SpringPositionNew* SpringPositionNew::Begin(ostrel::GameObject* go, const Vector3& pos, float strength) {
  if (go == nullptr) return nullptr;
  auto* sp = go->GetComponent<SpringPositionNew>();
  if (sp == nullptr) sp = go->AddComponent<SpringPositionNew>();
  if (sp == nullptr) return nullptr;
  sp->target = pos;
  sp->strength = strength;
  sp->onFinished = nullptr;
  if (!sp->enabled()) {
    sp->mThreshold = 0.0f;
    sp->SetEnabled(true);
  }
  return sp;
}

void SpringPositionNew::Start() {
  mTrans = transform();
  if (updateScrollView) mSv = GetComponentInParent<ostrel::ui::UIScrollView>();
}

void SpringPositionNew::Update() {
  ostrel::Transform* t = mTrans ? mTrans.get() : transform();
  const float dt = ignoreTimeScale ? ostrel::Time::unscaledDeltaTime() : ostrel::Time::deltaTime();
  Vector3 p = worldSpace ? t->position() : t->localPosition();
  // Sets the stopping distance from the first step, as a share of the squared distance. For 10
  // world units, 100 x 0.001 = 0.1, so the spring ends within about 0.32 units. Starting on the
  // target gives 0, which still passes the >= test below.
  if (mThreshold == 0.0f) mThreshold = (target - p).sqrMagnitude() * (worldSpace ? 0.001f : 0.00001f);
  p = ostrel::ui::UIMath::SpringLerp(p, target, strength, dt);
  if (worldSpace)
    t->SetPosition(p);
  else
    t->SetLocalPosition(p);
  p = worldSpace ? t->position() : t->localPosition();
  // The spring stops close to the target; the position is not snapped onto it.
  if (mThreshold >= (target - p).sqrMagnitude()) {
    // A callback may destroy this component. The reference notices that, and member access after
    // each callback depends on it.
    ostrel::Ref<SpringPositionNew> self(this);
    SpringPositionNew* previous = g_currentSpring;
    g_currentSpring = this;
    if (onFinished) {
      // Calls a copy, because the callback may replace or clear onFinished, for instance through
      // Begin, while it is still running.
      OnFinished finished = onFinished;
      finished();
    }
    if (self && eventReceiver && !callWhenFinished.empty())
      eventReceiver->SendMessage(callWhenFinished, std::any(this));
    g_currentSpring = previous;
    if (!self) return;
    SetEnabled(false);
  }
  if (mSv) mSv->UpdateScrollbars(true);
}

// --- CameraController -------------------------------------------------------------------------

float CameraController::SpeedFromFraction(float fraction, float min, float max) {
  // Fractions outside 0..1 are clamped, so a stored preference cannot push a speed past its
  // limits.
  return min + (max - min) * ostrel::Mathf::Clamp01(fraction);
}

// The inverse of SpeedFromFraction within the range. It needs max and min to differ.
float CameraController::FractionFromSpeed(float speed, float min, float max) {
  return ostrel::Mathf::Clamp01((speed - min) / (max - min));
}

void CameraController::Initialize() {
  // Records the rotation that ResetOrbit returns to. Run after a turn, it would make the turned
  // view the default.
  if (_focusPoint) _rotationDefault = _focusPoint->localRotation();
  _cam = GetComponentInChildren<ostrel::Camera>(true);
  PanSpeed = SpeedFromFraction(Common::MOSKPlayerPrefs::GetFloat(kPrefPanSpeed, 0.5f), kMinPanSpeed, kMaxPanSpeed);
  ZoomSpeed =
      SpeedFromFraction(Common::MOSKPlayerPrefs::GetFloat(kPrefZoomSpeed, 0.5f), kMinZoomSpeed, kMaxZoomSpeed);
  OrbitSpeed =
      SpeedFromFraction(Common::MOSKPlayerPrefs::GetFloat(kPrefOrbitSpeed, 0.5f), kMinOrbitSpeed, kMaxOrbitSpeed);
  _isInitialized = true;
}

bool CameraController::IsActive() const { return gameObject()->activeInHierarchy(); }
void CameraController::SetIsActive(bool active) { gameObject()->SetActive(active); }

// Looks the camera up again whenever the cached reference is empty, inactive children included;
// the result can still be null.
ostrel::Camera* CameraController::Camera() {
  if (!_cam) _cam = GetComponentInChildren<ostrel::Camera>(true);
  return _cam.get();
}

float CameraController::PanSpeedPercentage() const { return FractionFromSpeed(PanSpeed, kMinPanSpeed, kMaxPanSpeed); }
float CameraController::ZoomSpeedPercentage() const {
  return FractionFromSpeed(ZoomSpeed, kMinZoomSpeed, kMaxZoomSpeed);
}
float CameraController::OrbitSpeedPercentage() const {
  return FractionFromSpeed(OrbitSpeed, kMinOrbitSpeed, kMaxOrbitSpeed);
}
// Changes the live speed and does not write the preference, so Initialize would read the stored
// value again.
void CameraController::SetPanSpeedPercentage(float f) { PanSpeed = SpeedFromFraction(f, kMinPanSpeed, kMaxPanSpeed); }
void CameraController::SetZoomSpeedPercentage(float f) {
  ZoomSpeed = SpeedFromFraction(f, kMinZoomSpeed, kMaxZoomSpeed);
}
void CameraController::SetOrbitSpeedPercentage(float f) {
  OrbitSpeed = SpeedFromFraction(f, kMinOrbitSpeed, kMaxOrbitSpeed);
}

Vector3 CameraController::FocalPoint() const { return _focusPoint ? _focusPoint->position() : Vector3::zero; }

void CameraController::Drag(float dx, float dy) {
  ostrel::Camera* cam = Camera();
  if (!_focusPoint || cam == nullptr) return;
  Vector3 f = cam->transform()->forward();
  f.z = 0.0f;  // not normalised again: a steeper camera pans more slowly
  // The flattened view direction turned a quarter to the right: f = (0, 0.45) gives r = (0.45, 0).
  // So dx moves across the view and dy along it, whichever way the camera has been orbited.
  const Vector3 r(f.y, -f.x, 0.0f);
  _focusPoint->SetLocalPosition(_focusPoint->localPosition() + (r * dx + f * dy) * PanSpeed);
  ConstrainToBounds(!SpringConstrain);
}

// Returns true only when it corrects the position now or starts a spring. False covers a point
// inside the bounds, a missing map and a spring that is already pulling back.
bool CameraController::ConstrainToBounds(bool immediate) {
  if (!_focusPoint) return false;
  const Vector3 p = _focusPoint->position();
  // A running spring is left alone; otherwise each drag outside the map would set it a new target.
  if (_spring && _spring->enabled()) return false;
  MapTileManager* map = TheMap();
  if (map == nullptr || map->Contains(p)) return false;
  const Vector3 c = map->GetClosestPosition(p);
  if (immediate) {
    _focusPoint->SetPosition(c);
  } else {
    _spring = SpringPositionNew::Begin(_focusPoint->gameObject(), c, kBoundsSpringStrength);
    if (_spring) {
      // The bounds are in world space, so the spring must be too. It ignores the time scale, so
      // the board also comes back while the game is paused.
      _spring->ignoreTimeScale = true;
      _spring->worldSpace = true;
    }
  }
  return true;
}

// The delta is multiplied by the zoom speed but not by frame time; a caller that scrolls every
// frame has to scale it.
void CameraController::Scroll(float delta) {
  if (!_isInitialized) Initialize();
  ImplForceZoom(_curZoom + ZoomSpeed * delta);
}

void CameraController::ForceZoom(float percentage) {
  if (!_isInitialized) Initialize();
  ImplForceZoom(percentage);
}

void CameraController::ImplForceZoom(float p) {
  if (!_cameraParent) return;
  p = ostrel::Mathf::Clamp01(p);
  // An unchanged zoom skips the transform writes. The value is clamped first, so pushing on at a
  // limit also ends here.
  if (p == _curZoom) return;
  ostrel::Camera* cam = Camera();
  if (cam != nullptr && cam->orthographic()) {
    // The visible half-height goes from 10 at zoom 0 to 5 at zoom 1, which is 5 x (2 - p). The
    // background below scales by the same 2 - p, and by the aspect ratio in width, so it keeps
    // filling the view.
    cam->SetOrthographicSize(10.0f - 5.0f * p);
    if (_orthographicCameraBackground) {
      const float h = static_cast<float>(std::max(1, ostrel::Screen::height()));
      const float a = static_cast<float>(ostrel::Screen::width()) / h;
      _orthographicCameraBackground->SetLocalScale(Vector3(a * (2.0f - p), 2.0f - p, 2.0f - p));
    }
  } else if (_zoomInMax && _zoomOutMax) {
    const Vector3 out = _zoomOutMax->position();
    // Uses world positions, so the result follows the markers as the focus point moves and turns.
    // In the rig built below, p = 0.5 puts the camera at (0, -3.3, -6.3) from the focus point.
    _cameraParent->SetPosition(out + (_zoomInMax->position() - out) * p);
    _cameraParent->SetRotation(Quaternion::Lerp(_zoomOutMax->rotation(), _zoomInMax->rotation(), p));
  }
  _curZoom = p;
}

// Ignores CanMove, unlike the overload with a zoom. Neither checks the map bounds or stops a
// running move, which would write its own position again in the next frame.
void CameraController::SnapCameraTo(const Vector3& position) {
  if (!_isInitialized) Initialize();
  if (_focusPoint) _focusPoint->SetPosition(position);
}

void CameraController::SnapCameraTo(const Vector3& position, float zoomPercentage) {
  if (!_isInitialized) Initialize();
  if (!CanMove) return;
  if (_focusPoint) _focusPoint->SetPosition(position);
  ImplForceZoom(zoomPercentage);
}

// Without a zoom the current one is kept, and the move changes the position alone.
void CameraController::MoveCameraTo(const Vector3& position, float duration, std::optional<float> zoom) {
  if (!_isInitialized) Initialize();
  ImplMoveCameraTo(position, duration, zoom.value_or(_curZoom), nullptr);
}

void CameraController::MoveCameraTo(const Vector3& position, float duration, std::optional<float> zoom,
                                    std::function<void()> finished) {
  if (!_isInitialized) Initialize();
  ImplMoveCameraTo(position, duration, zoom.value_or(_curZoom), std::move(finished));
}

void CameraController::ImplMoveCameraTo(const Vector3& position, float duration, float zoom,
                                        CameraMoveFinishedDelegate callback) {
  // The handle is cleared before the old callback runs, and std::exchange empties the callback
  // slot before the call, so that callback can ask for a new move without being called a second
  // time.
  if (_movingCoroutine) {
    StopCoroutine(_movingCoroutine);
    _movingCoroutine = ostrel::Coroutine();
    // An interrupted move still reports its end, before the next one starts.
    if (_callbackFinished) std::exchange(_callbackFinished, nullptr)();
  }
  if (CanMove && gameObject()->activeInHierarchy()) {
    // Stored before the coroutine starts, because without a focus point the routine finishes
    // inside StartCoroutine and FinishMove has to find the callback.
    _callbackFinished = std::move(callback);
    ostrel::Coroutine started = StartCoroutine(CoroutineMoveCameraTo(position, duration, zoom));
    // A routine that has already finished is not kept, as FinishMove has just cleared the handle
    // and nothing would clear it again.
    if (!started.isDone()) _movingCoroutine = started;
  } else if (callback) {
    // A move that cannot start still reports its end, so a caller waiting for it is not left
    // hanging.
    callback();
  }
}

// Clears the handle first, so IsCameraMoving is already false inside the callback.
void CameraController::FinishMove() {
  _movingCoroutine = ostrel::Coroutine();
  if (_callbackFinished) std::exchange(_callbackFinished, nullptr)();
}

// Takes the position by value, because the coroutine outlives the reference its caller received.
ostrel::Routine CameraController::CoroutineMoveCameraTo(Vector3 position, float duration, float zoom) {
  if (!_focusPoint) {
    FinishMove();
    co_return;
  }
  if (PersistentGameObject::IsInitialized()) {
    PersistentGameObject* persistent = PersistentGameObject::Instance();
    // Adds to the delay already there, so a delay set by something else is lengthened and not
    // replaced.
    persistent->SetInputDelay(persistent->InputDelay() + duration);
  }
  const Vector3 start = _focusPoint->position();
  const float z0 = _curZoom;
  const float range = zoom - z0;
  // Treats a zoom change under 0.01 together with a distance under 0.1 (0.01 squared) as no move.
  // It then waits a fixed time instead of the duration, so the callback still comes later and not
  // within the call.
  if (std::fabs(range) < 0.01f && (position - start).sqrMagnitude() < 0.01f) {
    co_await ostrel::WaitForSeconds(kNullMoveSeconds);
  } else {
    float elapsed = 0.0f;
    float t = 0.0f;
    for (;;) {
      // The curve eases the position only; the zoom below follows t in a straight line. With an
      // empty curve both are linear.
      const float e = ostrel::Mathf::Clamp01(_animationCurve.length() > 0 ? _animationCurve.Evaluate(t) : t);
      if (!_focusPoint) break;
      _focusPoint->SetPosition(start + (position - start) * e);
      ImplForceZoom(z0 + t * range);
      elapsed += ostrel::Time::deltaTime();
      // A move of no length ends after its first step: at a stopped time
      // scale 0 / 0 would never pass 1 and the move would never end.
      t = duration > 0.0f ? elapsed / duration : 2.0f;
      co_await ostrel::NextFrame{};
      if (t > 1.0f) break;
    }
  }
  // The loop leaves once t passes 1, without drawing that step, so the position is set exactly
  // here.
  if (_focusPoint) _focusPoint->SetPosition(position);
  FinishMove();
}

void CameraController::OrbitCamera(float deltaAngle) {
  if (!_isInitialized) Initialize();
  if (!_focusPoint) return;
  // 3 x 0.02 at speed 30 turns 1.8 degrees. A long frame or a large delta is capped, so the view
  // cannot jump.
  const float angle = ostrel::Mathf::Clamp(OrbitSpeed * deltaAngle, -kMaxOrbitStep, kMaxOrbitStep);
  _focusPoint->Rotate(Vector3(0.0f, 0.0f, 1.0f), angle, ostrel::Space::World);
}

// A coroutine needs an active object, so nothing happens on an inactive rig. The handle is not
// kept: while the reset runs it writes the rotation each frame, over any orbit made meanwhile.
void CameraController::ResetOrbit() {
  if (!_isInitialized) Initialize();
  if (!_focusPoint || !gameObject()->activeInHierarchy()) return;
  StartCoroutine(CoroutineResetOrbit());
}

ostrel::Routine CameraController::CoroutineResetOrbit() {
  const float z = _focusPoint->eulerAngles().z;
  // The time grows with the turn, measured the shorter way round: 10 degrees gives 0.056, raised
  // to 0.3 s; 270 counts as 90 and takes 0.5 s; a half turn is held to 0.9 s.
  const float d = ostrel::Mathf::Clamp((z > 180.0f ? 360.0f - z : z) / 180.0f, 0.3f, 0.9f);
  const Quaternion q0 = _focusPoint->rotation();
  const float t0 = ostrel::Time::time();
  for (;;) {
    // Checked each round, since the focus point can be destroyed between two frames.
    if (!_focusPoint) co_return;
    const float elapsed = ostrel::Time::time() - t0;
    if (elapsed > d) {
      _focusPoint->SetRotation(_rotationDefault);
      co_return;
    }
    _focusPoint->SetRotation(Quaternion::Lerp(q0, _rotationDefault, Smootherstep(elapsed / d)));
    co_await ostrel::NextFrame{};
  }
}

ostrel::Routine CameraController::CoroutineOrbitCamera(float targetAngle, float rotationTime) {
  if (!_focusPoint) co_return;
  const Quaternion q0 = _focusPoint->rotation();
  const float rad = targetAngle * ostrel::Mathf::Deg2Rad;
  // Tilts the view by 30 degrees along an axis that turns with the target: angle 0 gives (-30, 0,
  // 0) and angle 90 gives (0, -30, 90). rotationTime has to be above zero, as the first step
  // divides by it.
  const Quaternion q1 = Quaternion::Euler(-30.0f * std::cos(rad), -30.0f * std::sin(rad), targetAngle);
  const float t0 = ostrel::Time::time();
  for (;;) {
    if (!_focusPoint) co_return;
    const float elapsed = ostrel::Time::time() - t0;
    if (elapsed > rotationTime) {
      _focusPoint->SetRotation(q1);
      co_return;
    }
    _focusPoint->SetRotation(Quaternion::Slerp(q0, q1, Smootherstep(elapsed / rotationTime)));
    co_await ostrel::NextFrame{};
  }
}

bool CameraController::IsCameraMoving() const { return _movingCoroutine && !_movingCoroutine.isDone(); }

// A rig without an input component counts as disabled, and setting the flag on it does nothing.
bool CameraController::InputEnabled() const {
  const auto* input = GetComponent<UIDraggableCameraNew>();
  return input != nullptr && input->InputEnabled;
}

void CameraController::SetInputEnabled(bool enabled) {
  if (auto* input = GetComponent<UIDraggableCameraNew>()) input->InputEnabled = enabled;
}

// Acts only once a bounds spring has been created. Enabling it again resumes the pull towards its
// last target.
void CameraController::SetSpringEnable(bool enabled) {
  if (_spring) _spring->SetEnabled(enabled);
}

// Applies the translation whole or not at all: a step that would end outside the map is dropped,
// not shortened to the edge.
void CameraController::ClampToBounds(const Vector3& translation) {
  MapTileManager* map = TheMap();
  if (!_focusPoint || map == nullptr) return;
  const Vector3 p = _focusPoint->position() + translation;
  if (map->Contains(p)) _focusPoint->SetPosition(p);
}

// --- CameraRatio and ForceCameraRatio ---------------------------------------------------------

CameraRatio::CameraRatio(ostrel::Camera* cam, const ostrel::Vector2& anchorFractions)
    : camera(cam), vectorAnchor(anchorFractions) {
  if (cam != nullptr) originViewPort = cam->rect();
}

// Takes the camera's present rect as the authored one, so call it before any trimming. It also
// replaces the anchor fractions with those of the enum value.
void CameraRatio::ResetOriginViewport() {
  if (camera) originViewPort = camera->rect();
  SetAnchorBasedOnEnum(anchor);
}

void CameraRatio::SetAnchorBasedOnEnum(CameraAnchor value) {
  // Indexed by the enum's number, so the order must match CameraAnchor. A value outside 0..8 keeps
  // the fractions already set.
  static constexpr ostrel::Vector2 kAnchors[] = {{0.5f, 0.5f}, {0.5f, 1.0f}, {0.5f, 0.0f},
                                                 {0.0f, 0.5f}, {1.0f, 0.5f}, {0.0f, 1.0f},
                                                 {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
  const int i = static_cast<int>(value);
  if (i < 0 || i > 8) return;
  vectorAnchor = kAnchors[i];
}

void CameraRatio::CalculateAndSetCameraRatio(float f) {
  if (!camera) return;
  const ostrel::Rect& o = originViewPort;
  // Always from the authored viewport, so repeating it every frame is stable.
  if (o.width / f > o.height) {
    // For a full viewport and f = 0.75 the width becomes 0.75, and a centred anchor puts x at 0.25
    // x 0.5 = 0.125. Anchor 0 keeps the left edge, 1 the right.
    const float ax = ostrel::Mathf::Clamp01(vectorAnchor.x);
    camera->SetRect(ostrel::Rect(o.x + (o.width - o.height * f) * ax, o.y, o.height * f, o.height));
  }
}

// Dead entries go first, then the authored viewports are recorded, and only then is anything
// trimmed. Trimming earlier would record the narrowed rect as the original.
void ForceCameraRatio::Start() {
  ostrel::Object::DontDestroyOnLoad(gameObject());
  ValidateCameraArray();
  for (CameraRatio& c : cameras) c.ResetOriginViewport();
  if (forceRatioOnAwake) CalculateAndSetAllCameraRatios();
}

void ForceCameraRatio::Update() {
  if (listenForWindowChanges) CalculateAndSetAllCameraRatios();
}

void ForceCameraRatio::CalculateAndSetAllCameraRatios() {
  if (ratio.y == 0.0f || ostrel::Screen::height() <= 0) return;
  const float target = ratio.x / ratio.y;
  const float screen = static_cast<float>(ostrel::Screen::width()) / static_cast<float>(ostrel::Screen::height());
  // Only screens wider than the target are trimmed. With a 16:9 target, 2560 x 1080 gives f =
  // 1.778 / 2.370 = 0.75.
  if (!(screen > target)) return;
  const float f = target / screen;
  for (CameraRatio& c : cameras) c.CalculateAndSetCameraRatio(f);
}

void ForceCameraRatio::ValidateCameraArray() {
  // Goes backwards so that erasing an entry does not shift those still to be checked.
  for (size_t i = cameras.size(); i-- > 0;)
    if (!cameras[i].camera) cameras.erase(cameras.begin() + static_cast<std::ptrdiff_t>(i));
}

// The pointer leads into the cameras vector and is invalid once entries are added or removed.
CameraRatio* ForceCameraRatio::GetCameraRatioByCamera(const ostrel::Camera* camera) {
  for (CameraRatio& c : cameras)
    if (c.camera.get() == camera) return &c;
  return nullptr;
}

// --- CameraFacingBillboard --------------------------------------------------------------------

void CameraFacingBillboard::OnEnable() {
  // Keeps a camera that is already set, so a billboard stays with the rig that was in use when it
  // was first enabled.
  if (m_Camera || !GameController::IsInitialized()) return;
  if (auto* rig = dynamic_cast<CameraController*>(GameController::Instance()->CurrentCameraComponent()))
    m_Camera = rig->Camera();
}

void CameraFacingBillboard::LateUpdate() {
  if (!m_Camera) return;
  const Quaternion r = m_Camera->transform()->rotation();
  // Copies the camera's orientation and ignores where the camera stands, so billboards sharing a
  // camera stay parallel. Running in LateUpdate lets the camera finish its moves first.
  transform()->LookAt(transform()->position() + r * Vector3(0.0f, 0.0f, -1.0f), r * Vector3(0.0f, 1.0f, 0.0f));
}

// --- Registration and the built rig -----------------------------------------------------------

namespace {
// Returns the slot itself rather than its content, so callers can fill or clear it.
ostrel::Ref<ostrel::Component>* SlotOf(GameController* controller, BoardCameraSlot slot) {
  return slot == BoardCameraSlot::World ? &controller->CameraWorld : &controller->CameraBattleboard;
}
}  // namespace

void BoardCameraRegistration::Register() {
  if (!Rig || !GameController::IsInitialized()) return;
  *SlotOf(GameController::Instance(), Slot) = Rig.get();
}

void BoardCameraRegistration::LateUpdate() {
  if (!Rig) return;
  // Only the rig in use draws; without a controller the world rig does.
  bool inUse = Slot == BoardCameraSlot::World;
  if (GameController* controller = GameController::Current()) {
    // Fills an empty slot on a later frame, which covers a controller created after the rig.
    if (!*SlotOf(controller, Slot)) Register();
    inUse = controller->CurrentCameraComponent() == Rig.get();
  }
  // Writes the flag only when it changes, since this runs every frame.
  if (ostrel::Camera* cam = Rig->Camera())
    if (cam->enabled() != inUse) cam->SetEnabled(inUse);
}

void BoardCameraRegistration::OnDestroy() {
  if (GameController* controller = GameController::Current()) {
    ostrel::Ref<ostrel::Component>* slot = SlotOf(controller, Slot);
    // Clears the slot only if it is empty or holds this rig, so a replacement registered in the
    // meantime stays.
    if (slot->get() == nullptr || slot->get() == Rig.get()) slot->Reset();
  }
}

// Every layer except the interface's, which has its own camera.
int BoardCameraCullingMask() { return ~(1 << kInterfaceLayer); }

CameraController* BuildBoardCameraRig(const std::string& name, BoardCameraSlot slot, const Vector3& focusPosition) {
  // Holds back the components' Awake until this scope ends, when the references assigned below are
  // in place.
  ostrel::DeferredAwakeScope defer;
  ostrel::GameObject* root = ostrel::GameObject::Create(name);
  auto child = [](ostrel::GameObject* parent, const char* childName) {
    ostrel::GameObject* go = ostrel::GameObject::Create(childName);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  };
  ostrel::GameObject* focus = child(root, "FocusPoint");
  focus->transform()->SetPosition(focusPosition);
  // The camera looks along +z at the board from below it on the screen; the
  // board's up is -z. Zooming in brings it closer and steeper.
  ostrel::GameObject* zoomOut = child(focus, "ZoomOutMax");
  zoomOut->transform()->SetLocalPosition(Vector3(0.0f, -5.0f, -9.0f));
  // Looks along the exact opposite of the local position, (0, 5, 9) from (0, -5, -9), so the focus
  // point sits in the middle of the view. Change the two together; the same goes for the zoomed-in
  // marker.
  zoomOut->transform()->SetLocalRotation(Quaternion::LookRotation(Vector3(0.0f, 5.0f, 9.0f), Vector3(0, 0, -1)));
  ostrel::GameObject* zoomIn = child(focus, "ZoomInMax");
  zoomIn->transform()->SetLocalPosition(Vector3(0.0f, -1.6f, -3.6f));
  zoomIn->transform()->SetLocalRotation(Quaternion::LookRotation(Vector3(0.0f, 1.6f, 3.6f), Vector3(0, 0, -1)));
  ostrel::GameObject* parent = child(focus, "CameraParent");
  // Starts at the zoomed-out marker, the pose ImplForceZoom gives for 0.
  parent->transform()->SetLocalPosition(zoomOut->transform()->localPosition());
  parent->transform()->SetLocalRotation(zoomOut->transform()->localRotation());
  ostrel::GameObject* camGo = child(parent, "Camera");
  auto* cam = camGo->AddComponent<ostrel::Camera>();
  cam->SetFieldOfView(45.0f);
  cam->SetNearClipPlane(0.1f);
  cam->SetFarClipPlane(100.0f);
  cam->SetCullingMask(BoardCameraCullingMask());
  // A lower depth draws first, so the interface camera paints over the board.
  cam->SetDepth(kInterfaceCameraDepth - 5.0f);
  cam->SetClearFlags(ostrel::CameraClearFlags::SolidColor);
  cam->SetBackgroundColor(ostrel::Color(0.05f, 0.06f, 0.08f, 1.0f));

  auto* rig = root->AddComponent<CameraController>();
  rig->_focusPoint = focus->transform();
  rig->_cameraParent = parent->transform();
  rig->_zoomOutMax = zoomOut->transform();
  rig->_zoomInMax = zoomIn->transform();
  auto* input = root->AddComponent<UIDraggableCameraNew>();
  input->InputEnabled = true;
  // Lets drags that land on the rig itself reach the same input component.
  root->AddComponent<UIDragCameraNew>()->draggableCamera = input;
  auto* registration = root->AddComponent<BoardCameraRegistration>();
  registration->Slot = slot;
  registration->Rig = rig;
  return rig;
}

}  // namespace MOSK::VARN
