#pragma once
// The event system. Once per frame it reads the engine's input snapshot
// (mouse, touches, keys), finds the object under each pointer by casting
// against the colliders of the widget tree (the highest widget depth wins,
// clipped-away parts of panels do not count) and delivers hover, press,
// click, double click, drag, drop, scroll, key and selection events to the
// IUIEventHandler components of that object. What nothing answers is lost:
// a full-screen collider above everything (an input blocker) swallows all
// pointer events. With nothing under the pointer, events go to fallThrough.
//
// Screen positions are pixels from the bottom-left corner. A UICamera on an
// object with an engine Camera casts through that camera; without one, UI
// world units are screen pixels with the origin at the screen's centre
// (what UIRoot's scaling gives).

#include <functional>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/world/input.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_events.h"

namespace ostrel {
class Camera;
class GameObject;
}

namespace ostrel::ui {

class UICamera : public Behaviour {
 public:
  enum class ClickNotification { None = 0, Always = 1, BasedOnDelta = 2 };

  // One pointer: the mouse buttons (ids -1 left, -2 right, -3 middle) or a
  // finger (its id from 0).
  struct MouseOrTouch {
    int id = -1;
    Vector2 pos;
    Vector2 lastPos;
    Vector2 delta;       // movement this frame
    Vector2 totalDelta;  // movement since the press
    Ref<GameObject> last;
    Ref<GameObject> current;
    Ref<GameObject> pressed;
    Ref<GameObject> dragged;
    Ref<GameObject> lastClicked;  // for double clicks
    double pressTime = 0.0;  // unscaled time of the press
    double clickTime = -1000.0;
    ClickNotification clickNotification = ClickNotification::Always;
    bool pressStarted = false;
    bool dragStarted = false;
    bool isMouse() const { return id < 0; }
  };

  // A pointer that is down, for code that reads gestures itself.
  struct ActiveTouch {
    int id;
    Vector2 position;
    Vector2 delta;
    double pressTime;
    GameObject* pressed;
  };

  // Settings.
  int eventReceiverMask = -1;
  bool useMouse = true;
  bool useTouch = true;
  bool useKeyboard = true;
  bool allowMultiTouch = true;
  float mouseDragThreshold = 4.0f;
  float mouseClickThreshold = 10.0f;
  float touchDragThreshold = 40.0f;
  float touchClickThreshold = 40.0f;
  // A second click within this time is also a double click.
  float doubleClickTime = 0.35f;

  // The camera that processes events (the first enabled one).
  static UICamera* first();
  static std::vector<UICamera*> list();
  // The camera whose events are being delivered.
  static UICamera* current();

  static MouseOrTouch* currentTouch();
  static int currentTouchID();
  static KeyCode currentKey();
  static Vector2 lastEventPosition();
  static bool isDragging();

  static GameObject* hoveredObject();
  static GameObject* selectedObject();
  // Moves the selection, with OnSelect(false) to the old and OnSelect(true) to the new object.
  static void SetSelectedObject(GameObject* go);
  // Receives the events that hit nothing.
  static void SetFallThrough(GameObject* go);
  static GameObject* fallThrough();

  // True while a pointer is over an object of the widget tree or holds one
  // (the fall-through object is no widget: a press it took does not count).
  static bool IsPointerOverUIObject();
  // The object under a screen point, or null.
  static GameObject* Raycast(const Vector2& screenPos);
  // Asked before every cast: true when a layer drawn above the widget tree
  // (the SDK's canvas) takes the point, so that nothing of the tree, nor the
  // fall-through object, gets the press. Empty to remove.
  using OverlayHitTest = std::function<bool(const Vector2& screenPos)>;
  static void SetOverlayHitTest(OverlayHitTest test);
  static const std::vector<ActiveTouch>& activeTouches();

  // Conversions through this camera.
  Ray ScreenPointToRay(const Vector2& screenPos) const;
  Vector3 ScreenToWorld(const Vector2& screenPos) const;
  Vector3 WorldToViewport(const Vector3& world) const;
  Camera* cachedCamera() const;
  // The event camera whose mask contains the layer.
  static UICamera* FindCameraForLayer(int layer);

  // Delivers an event to every enabled handler component of go.
  static void Notify(GameObject* go, const std::function<void(IUIEventHandler*)>& deliver);

  // Observers of every delivered event (after the handlers).
  static Event<GameObject*>& onClick();
  static Event<GameObject*, bool>& onPress();
  static Event<GameObject*, bool>& onHover();

  // Forgets pointers, hover and selection (tests and scene changes).
  static void ResetState();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  static void ProcessFrame();
  static void ProcessMouse();
  static void ProcessTouches();
  static void ProcessKeys();
  static void ProcessTouch(bool pressed, bool released);
};

}  // namespace ostrel::ui
