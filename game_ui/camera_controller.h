#pragma once
// The board camera rig: a focus point panned over the board plane (x-y), a
// camera parent placed between two zoom markers, orbits about the world z
// axis, animated moves with a completion callback, and a spring that brings
// the focus point back onto the revealed map. Beside it the spring component
// it starts, the viewport letterboxing for wide screens and the billboard
// that keeps a board object turned to the camera in use.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "scenario/services.h"

namespace ostrel {
class Camera;
class GameObject;
class Scene;
class Transform;
namespace ui {
class UIScrollView;
}
}  // namespace ostrel

namespace MOSK::VARN {

// Moves its object towards a target with the toolkit's spring step and stops
// by itself close to it (within a few per cent of the start distance).
class SpringPositionNew : public ostrel::Behaviour {
 public:
  using OnFinished = std::function<void()>;

  // The spring whose finish is being reported; null otherwise.
  static SpringPositionNew* current();

  ostrel::Vector3 target = ostrel::Vector3::zero;
  float strength = 10.0f;
  bool worldSpace = false;
  bool ignoreTimeScale = false;
  bool updateScrollView = false;
  OnFinished onFinished;
  ostrel::Ref<ostrel::GameObject> eventReceiver;
  std::string callWhenFinished;

  // Takes the object's spring or adds one, aims it and restarts it when stopped.
  static SpringPositionNew* Begin(ostrel::GameObject* go, const ostrel::Vector3& pos, float strength);

 protected:
  void Start() override;
  void Update() override;

 private:
  ostrel::Ref<ostrel::Transform> mTrans;
  float mThreshold = 0.0f;
  ostrel::Ref<ostrel::ui::UIScrollView> mSv;
};

class CameraController : public ostrel::Behaviour, public ICameraController {
 public:
  using CameraMoveFinishedDelegate = std::function<void()>;

  static constexpr const char* kPrefPanSpeed = "PREF_PAN_SPEED";
  static constexpr const char* kPrefZoomSpeed = "PREF_ZOOM_SPEED";
  static constexpr const char* kPrefOrbitSpeed = "PREF_ORBIT_SPEED";
  static constexpr float kMinPanSpeed = 1.0f;
  static constexpr float kMaxPanSpeed = 5.0f;
  static constexpr float kMinZoomSpeed = 1.0f;
  static constexpr float kMaxZoomSpeed = 3.0f;
  static constexpr float kMinOrbitSpeed = 5.0f;
  static constexpr float kMaxOrbitSpeed = 55.0f;
  // Strength of the spring that brings the focus point back onto the map.
  static constexpr float kBoundsSpringStrength = 4.0f;
  // A move that goes nowhere still takes this long, so that callers see a pause.
  static constexpr float kNullMoveSeconds = 0.2f;
  // The widest turn of one orbit step, in degrees.
  static constexpr float kMaxOrbitStep = 10.0f;

  // The authored rig (set before the component wakes).
  ostrel::AnimationCurve _animationCurve = ostrel::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
  ostrel::Ref<SpringPositionNew> _spring;
  ostrel::Ref<ostrel::Transform> _focusPoint;
  ostrel::Ref<ostrel::Transform> _cameraParent;
  ostrel::Ref<ostrel::Transform> _zoomInMax;
  ostrel::Ref<ostrel::Transform> _zoomOutMax;
  ostrel::Ref<ostrel::Transform> _orthographicCameraBackground;
  float PanSpeed = 3.0f;
  float ZoomSpeed = 2.0f;
  float OrbitSpeed = 30.0f;
  bool SpringConstrain = true;
  bool CanMove = true;

  // Speed <-> fraction of the preference range (the fraction clamped to 0..1).
  static float SpeedFromFraction(float fraction, float min, float max);
  static float FractionFromSpeed(float speed, float min, float max);

  void Initialize();
  bool IsInitialized() const { return _isInitialized; }
  bool IsActive() const;
  void SetIsActive(bool active);
  ostrel::Camera* Camera();
  ostrel::Transform* FocalPointTransform() const { return _focusPoint.get(); }

  float PanSpeedPercentage() const;
  float ZoomSpeedPercentage() const;
  float OrbitSpeedPercentage() const;
  void SetPanSpeedPercentage(float fraction) override;
  void SetZoomSpeedPercentage(float fraction) override;
  void SetOrbitSpeedPercentage(float fraction) override;

  // Pans by (dx, dy) along the camera's flattened right and forward, then keeps on the map.
  void Drag(float dx, float dy);
  // Starts the way back onto the map (a spring, or a snap when immediate); true when one was needed.
  bool ConstrainToBounds(bool immediate);
  void Scroll(float delta);
  void SnapCameraTo(const ostrel::Vector3& position);
  void ImplMoveCameraTo(const ostrel::Vector3& position, float duration, float zoom,
                        CameraMoveFinishedDelegate callback);
  void ResetOrbit();
  void OrbitCamera(float deltaAngle);
  void SetSpringEnable(bool enabled);
  void ClampToBounds(const ostrel::Vector3& translation);
  ostrel::Routine CoroutineOrbitCamera(float targetAngle, float rotationTime);

  // ICameraController.
  bool IsCameraMoving() const override;
  ostrel::Vector3 FocalPoint() const override;
  float ZoomPercentage() const override { return _curZoom; }
  void ForceZoom(float percentage) override;
  void SnapCameraTo(const ostrel::Vector3& position, float zoomPercentage) override;
  void MoveCameraTo(const ostrel::Vector3& position, float duration = 1.5f,
                    std::optional<float> zoom = std::nullopt) override;
  void MoveCameraTo(const ostrel::Vector3& position, float duration, std::optional<float> zoom,
                    std::function<void()> finished) override;
  bool InputEnabled() const override;
  void SetInputEnabled(bool enabled) override;

 protected:
  void Awake() override { Initialize(); }

 private:
  void ImplForceZoom(float p);
  ostrel::Routine CoroutineMoveCameraTo(ostrel::Vector3 position, float duration, float zoom);
  ostrel::Routine CoroutineResetOrbit();
  void FinishMove();

  float _curZoom = 0.0f;
  ostrel::Coroutine _movingCoroutine;
  CameraMoveFinishedDelegate _callbackFinished;
  ostrel::Ref<ostrel::Camera> _cam;
  bool _isInitialized = false;
  ostrel::Quaternion _rotationDefault = ostrel::Quaternion::identity;
};

enum class CameraAnchor : int {
  Center = 0,
  Top = 1,
  Bottom = 2,
  Left = 3,
  Right = 4,
  TopLeft = 5,
  TopRight = 6,
  BottomLeft = 7,
  BottomRight = 8,
};

// One camera whose viewport ForceCameraRatio narrows.
struct CameraRatio {
  ostrel::Ref<ostrel::Camera> camera;
  CameraAnchor anchor = CameraAnchor::Center;
  ostrel::Vector2 vectorAnchor{0.5f, 0.5f};
  ostrel::Rect originViewPort{0.0f, 0.0f, 1.0f, 1.0f};

  CameraRatio() = default;
  CameraRatio(ostrel::Camera* cam, const ostrel::Vector2& anchorFractions);
  void ResetOriginViewport();
  void SetAnchorBasedOnEnum(CameraAnchor value);
  // Narrows the authored viewport to f of its height-based width, placed by the anchor.
  void CalculateAndSetCameraRatio(float f);
};

// Letterboxes cameras on screens wider than `ratio`; narrower screens keep their viewports.
class ForceCameraRatio : public ostrel::Behaviour {
 public:
  ostrel::Vector2 ratio{16.0f, 9.0f};
  bool forceRatioOnAwake = true;
  bool listenForWindowChanges = true;
  std::vector<CameraRatio> cameras;

  void CalculateAndSetAllCameraRatios();
  void ValidateCameraArray();
  CameraRatio* GetCameraRatioByCamera(const ostrel::Camera* camera);

 protected:
  void Start() override;
  void Update() override;
};

// Keeps its object's front turned back at the board camera in use.
class CameraFacingBillboard : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::Camera> m_Camera;

 protected:
  void OnEnable() override;
  void OnDisable() override { m_Camera.Reset(); }
  void LateUpdate() override;
};

// Which of the game controller's two rigs a built rig fills.
enum class BoardCameraSlot { World, Battleboard };

// Sets the game controller's rig slot while it lives and empties it when the
// rig goes with its scene; only the rig in use draws.
class BoardCameraRegistration : public ostrel::Behaviour {
 public:
  BoardCameraSlot Slot = BoardCameraSlot::World;
  ostrel::Ref<CameraController> Rig;

  void Register();

 protected:
  void Awake() override { Register(); }
  void LateUpdate() override;
  void OnDestroy() override;
};

// The layer mask board cameras draw (everything but the interface layer).
int BoardCameraCullingMask();

// Builds a perspective rig under a new root named `name`: focus point at
// focusPosition, zoom markers and the camera parent below it, a camera that
// draws under the interface, CameraController, UIDraggableCameraNew (input
// on) and UIDragCameraNew on the root (the adventure makes the rig in use the
// interface's fall-through object), and the registration for `slot`.
CameraController* BuildBoardCameraRig(const std::string& name, BoardCameraSlot slot,
                                      const ostrel::Vector3& focusPosition = ostrel::Vector3::zero);

}  // namespace MOSK::VARN
