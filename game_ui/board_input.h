#pragma once
// The players' touches, mouse and keys on the board: UIDraggableCameraNew
// (on a camera rig) pans with momentum, pinches and wheels to zoom, twists,
// right-drags and keys to orbit, and holds two fingers still to reset the
// orbit; UIDragCameraNew forwards a widget's press, drag and scroll to it
// (the interface's fall-through object carries one, so a press that no
// widget takes reaches the board); InputController turns a short tap or left
// click into a click on the board node, or the highlight, under it.
//
// All camera operations go to the game controller's camera in use; without
// a game controller a rig drives its own camera.

#include <array>
#include <memory>

#include "foundation/singleton_behaviour.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/ui_events.h"

namespace MOSK::VARN {

class CameraController;

// The board camera in use (the game controller's), else the rig `self` sits
// on, else (without `self`) the first rig of the loaded scenes.
CameraController* CurrentBoardCamera(const ostrel::Component* self = nullptr);

// Layer mask of the board's tappable pieces (layer 8 alone).
inline constexpr int kBoardTapMask = 1 << 8;

// Clicks the node on the hit object or its parents when it is enabled, or
// else the enabled highlight that is the hit object's parent. True when
// something was clicked.
bool ClickBoardObject(ostrel::GameObject* hit);

class UIDraggableCameraNew : public ostrel::Behaviour {
 public:
  enum class CommonKeyCode : int {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    ZoomIn = 4,
    ZoomOut = 5,
    OrbitClockwise = 6,
    OrbitCounterClockwise = 7,
    OrbitReset = 8,
  };
  static constexpr int kKeyCount = 9;
  static constexpr const char* kPrefUpKey = "PREF_KEY_UP";
  static constexpr const char* kPrefDownKey = "PREF_KEY_DOWN";
  static constexpr const char* kPrefLeftKey = "PREF_KEY_LEFT";
  static constexpr const char* kPrefRightKey = "PREF_KEY_RIGHT";
  static constexpr const char* kPrefZoomInKey = "PREF_KEY_ZOOM_IN";
  static constexpr const char* kPrefZoomOutKey = "PREF_KEY_ZOOM_OUT";
  static constexpr const char* kPrefOrbitClockwise = "PREF_KEY_ORBIT_CLOCKWISE";
  static constexpr const char* kPrefOrbitCounterClockwise = "PREF_KEY_COUNTER_CLOCKWISE";
  static constexpr const char* kPrefOrbitReset = "PREF_KEY_ORBIT_RESET";
  // The preference key and default binding of each CommonKeyCode, in order.
  static const char* KeyPreference(CommonKeyCode key);
  static int DefaultKey(CommonKeyCode key);

  bool smoothDragStart = true;
  float momentumAmount = 35.0f;
  float dampenStrength = 9.0f;
  float OrbitThreshold = 2.0f;
  float _fingerHoldSensitivity = 2.0f;
  float _fingerHoldTimeToReset = 1.25f;
  bool InputEnabled = false;

  ostrel::Vector2 currentMomentum() const { return mMomentum; }
  void SetCurrentMomentum(const ostrel::Vector2& m) { mMomentum = m; }
  bool IsPressed() const { return mPressed; }
  bool IsRotating() const { return mRotating; }
  bool IsHoldingTwoFingers() const { return _isHoldingTwoFingers; }
  float ScrollMomentum() const { return mScrollMomentum; }
  int KeyBinding(CommonKeyCode key) const { return _keyCodes[static_cast<int>(key)]; }

  void Press(bool pressed);
  void Drag(float dx, float dy);
  void Scroll(float delta);
  bool ProcessPinch();
  bool ProcessTouches();
  void ProcessMouse();
  void ProcessKeyboard(float dt);
  void RaycastScreen(const ostrel::Vector3& screenPosition);
  ostrel::Routine CoroutineHoldingTwoFingers();

  // The twist between two frames' angles, wrapped into (-180, 180].
  static float AngleDifference(float angle, float previous);

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  CameraController* Cam() const { return CurrentBoardCamera(this); }
  bool IdleRig() const;

  bool mPressed = false;
  bool mPinching = false;
  bool mRotating = false;
  bool mPanKeyDown = false;
  ostrel::Vector2 mMomentum;
  float mScrollMomentum = 0.0f;
  float mScroll = 0.0f;
  bool mDragStarted = false;
  ostrel::Vector3 _clickStartPosition;
  ostrel::Vector3 _rightClickStartPosition;
  ostrel::Vector2 _touchStartPosition;
  float _clickThreshold = -1.0f;
  float _prevOrbitAngle = 0.0f;
  bool _isHoldingTwoFingers = false;
  std::array<ostrel::RaycastHit, 4> s_raycastResults{};
  std::array<int, kKeyCount> _keyCodes{};
};

// Forwards its widget's press, drag and scroll to a UIDraggableCameraNew:
// the one set, else one among its parents, else the camera in use's.
class UIDragCameraNew : public ostrel::Behaviour, public ostrel::ui::IUIEventHandler {
 public:
  ostrel::Ref<UIDraggableCameraNew> draggableCamera;

  UIDraggableCameraNew* Target() const;
  void OnPress(bool isPressed) override;
  void OnDrag(const ostrel::Vector2& delta) override;
  void OnScroll(float delta) override;
  // The board takes no keyboard selection.
  bool AcceptsSelection() const override { return false; }

 protected:
  void Awake() override;
};

// The one tap dispatcher of the game scene.
class InputController : public Common::SingletonBehaviour<InputController> {
 public:
  static constexpr const char* kPrefUpKey = UIDraggableCameraNew::kPrefUpKey;
  static constexpr const char* kPrefDownKey = UIDraggableCameraNew::kPrefDownKey;
  static constexpr const char* kPrefLeftKey = UIDraggableCameraNew::kPrefLeftKey;
  static constexpr const char* kPrefRightKey = UIDraggableCameraNew::kPrefRightKey;
  static constexpr const char* kPrefZoomInKey = UIDraggableCameraNew::kPrefZoomInKey;
  static constexpr const char* kPrefZoomOutKey = UIDraggableCameraNew::kPrefZoomOutKey;
  // How far a tap's ray reaches.
  static constexpr float kRayLength = 50.0f;

  void Initialize() override;
  void Shutdown() override;
  void Update() override;

  static void IntializeKeyCodes();
  static bool IsEnabled();
  static void SetIsEnabled(bool enabled);

  void ProcessTouches();
  void ProcessMouse();
  void RaycastScreen(const ostrel::Vector3& screenPosition);

 private:
  std::array<int, 6> _keyCodes{};
  bool _isEnabled = true;
  ostrel::Vector2 _touchStartPosition;
  ostrel::Vector3 _clickStartPosition;
  float _clickThreshold = -1.0f;
  std::unique_ptr<std::array<ostrel::RaycastHit, 4>> _raycastResults;
};

// The game scene's board input: the world and battleboard rigs and the tap
// dispatcher. The world rig is the interface's fall-through object until an
// adventure picks the rig in use.
void BuildBoardInput();

}  // namespace MOSK::VARN
