#pragma once
// The canvas event system. Once per frame the current EventSystem reads the
// input snapshot (the mouse's left button and every touch), finds the raycast
// target under each pointer (the topmost by canvas order, then hierarchy; a
// target counts only inside every mask above it and under no canvas group
// that stops raycasts) and sends the events below to the nearest handler at
// or above that object. It also owns the selected object, which receives the
// update, move, submit and cancel events.
//
// A click is a release over the object that took the press. When a drag
// starts on another handler (a scroll rect above a button), the press ends
// there with an up event and no click.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class Camera;
}

namespace ostrel::canvas {

class Canvas;
class Graphic;
class EventSystem;

struct BaseEventData {
  bool used = false;
  void Use() { used = true; }
  GameObject* selectedObject() const;
};

struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<Graphic> graphic;
  Ref<Canvas> canvas;  // the root canvas
  Ref<Camera> camera;  // its event camera (null for screen-space canvases)
  Vector2 screenPosition;
  Vector3 worldPosition;
  bool isValid() const { return static_cast<bool>(gameObject); }
};

struct PointerEventData : BaseEventData {
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };
  int pointerId = -1;  // -1 the mouse, else the finger id
  InputButton button = InputButton::Left;
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  Ref<GameObject> pointerEnter;
  Ref<GameObject> pointerPress;
  Ref<GameObject> rawPointerPress;
  Ref<GameObject> lastPress;
  Ref<GameObject> pointerDrag;
  std::vector<Ref<GameObject>> hovered;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  double clickTime = -1000.0;
  // The camera to convert this pointer's positions with (null: screen space).
  const Camera* pressEventCamera() const { return pointerPressRaycast.camera.get(); }
  const Camera* enterEventCamera() const { return pointerCurrentRaycast.camera.get(); }
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

struct AxisEventData : BaseEventData {
  MoveDirection moveDir = MoveDirection::None;
  Vector2 moveVector;
};

// One interface per event; any component may implement any of them.
class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
class IInitializePotentialDragHandler { public: virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData&) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
class IDropHandler { public: virtual ~IDropHandler() = default; virtual void OnDrop(PointerEventData&) = 0; };
class IScrollHandler { public: virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };
class IUpdateSelectedHandler { public: virtual ~IUpdateSelectedHandler() = default; virtual void OnUpdateSelected(BaseEventData&) = 0; };
class ISelectHandler { public: virtual ~ISelectHandler() = default; virtual void OnSelect(BaseEventData&) = 0; };
class IDeselectHandler { public: virtual ~IDeselectHandler() = default; virtual void OnDeselect(BaseEventData&) = 0; };
class IMoveHandler { public: virtual ~IMoveHandler() = default; virtual void OnMove(AxisEventData&) = 0; };
class ISubmitHandler { public: virtual ~ISubmitHandler() = default; virtual void OnSubmit(BaseEventData&) = 0; };
class ICancelHandler { public: virtual ~ICancelHandler() = default; virtual void OnCancel(BaseEventData&) = 0; };

class ExecuteEvents {
 public:
  // Calls `fn` on every enabled handler of type H on `go`; true when one ran.
  // An exception from a handler is logged and the others still run.
  template <typename H, typename F>
  static bool Execute(GameObject* go, F&& fn) {
    if (go == nullptr || !go->activeInHierarchy()) return false;
    Ref<GameObject> alive(go);
    bool any = false;
    for (H* h : go->GetComponents<H>()) {
      if (!alive) break;
      auto* c = dynamic_cast<Component*>(h);
      if (c == nullptr || !c->isActiveAndEnabled()) continue;
      any = true;
      Ref<Component> keep(c);
      try {
        fn(*h);
      } catch (const std::exception& e) {
        Debug::LogException(e, c);
      }
    }
    return any;
  }
  template <typename H>
  static bool CanHandle(const GameObject* go) {
    if (go == nullptr || !go->activeInHierarchy()) return false;
    for (H* h : go->GetComponents<H>()) {
      auto* c = dynamic_cast<Component*>(h);
      if (c != nullptr && c->isActiveAndEnabled()) return true;
    }
    return false;
  }
  // The nearest object at or above `go` with an enabled handler of type H.
  template <typename H>
  static GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t != nullptr; t = ParentOf(t))
      if (CanHandle<H>(t->gameObject())) return t->gameObject();
    return nullptr;
  }
  // Executes on the nearest handler at or above `go`; gives that object.
  template <typename H, typename F>
  static GameObject* ExecuteHierarchy(GameObject* go, F&& fn) {
    GameObject* target = GetEventHandler<H>(go);
    if (target != nullptr) Execute<H>(target, std::forward<F>(fn));
    return target;
  }

 private:
  static Transform* ParentOf(Transform* t);
};

class EventSystem : public Behaviour {
 public:
  // The first enabled event system.
  static EventSystem* current();

  bool sendNavigationEvents = true;
  int pixelDragThreshold = 10;
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string submitButton = "Submit";
  std::string cancelButton = "Cancel";
  // Selected when the system starts, when set.
  Ref<GameObject> firstSelectedGameObject;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Deselects the old object, then selects the new one (null selects nothing).
  void SetSelectedGameObject(GameObject* go);
  bool alreadySelecting() const { return selecting_; }

  // Sends submit to `target` (the selected object when null); true when a handler ran.
  bool SendSubmit(GameObject* target = nullptr);

  // Every raycast target under a screen point, topmost first; and the topmost.
  static std::vector<RaycastResult> RaycastAll(const Vector2& screenPosition);
  static RaycastResult Raycast(const Vector2& screenPosition);
  // True while the mouse (or a finger) is over a canvas raycast target.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  // Forgets pointers and selection (scene changes, tests).
  void ResetPointers();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  PointerEventData& Pointer(int id);
  void ProcessMouse();
  void ProcessTouches();
  void ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch);
  void ProcessDrag(PointerEventData& data);
  void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
  void DeselectIfSelectionChanged(GameObject* current);
  void ProcessKeys();

  Ref<GameObject> selected_;
  bool selecting_ = false;
  std::vector<std::pair<int, PointerEventData>> pointers_;
  int processed_frame_ = -1;
  Vector2 last_axes_;
};

}  // namespace ostrel::canvas
