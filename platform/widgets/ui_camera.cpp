/*
 * Turns mouse, finger and key input into events on the objects under the pointer. All cameras
 * share one State, and only the first in the depth-sorted list handles a frame, though casts try
 * every camera in turn. ProcessMouse and ProcessTouches update a pointer record, cast to find its
 * object, and set currentTouch before ProcessTouch, which runs the press, drag and release steps
 * on that record. Handlers are reached through Notify and can read the current pointer or key
 * while it runs. The cast must come just before delivery, because OrFallThrough depends on whether
 * the overlay took that point.
 */
#include "platform/widgets/ui_camera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "platform/engine/world/camera.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

namespace {

// Mouse records carry the ids -1, -2 and -3 for buttons 0 to 2, and fingers use their own ids as
// map keys. A map keeps its elements in place when others are inserted, so currentTouch stays
// valid until its own entry is erased.
struct State {
  std::vector<Ref<UICamera>> cameras;
  Ref<UICamera> current;
  UICamera::MouseOrTouch mouse[3];
  std::map<int, UICamera::MouseOrTouch> touches;
  UICamera::MouseOrTouch* currentTouch = nullptr;
  int currentTouchID = -1;
  KeyCode currentKey = KeyCode::None;
  Vector2 lastEventPosition;
  Ref<GameObject> hovered;
  Ref<GameObject> selected;
  Ref<GameObject> fallThrough;
  bool selecting = false;
  int processedFrame = -1;
  const void* processedEngine = nullptr;
  std::vector<UICamera::ActiveTouch> active;
  UICamera::OverlayHitTest overlayHitTest;
  bool castBlocked = false;  // the last cast was taken by the overlay
  Event<GameObject*> onClick;
  Event<GameObject*, bool> onPress;
  Event<GameObject*, bool> onHover;
};

State& S() {
  static State s;
  return s;
}

// Run before the list is read or sorted, so that callers can dereference each entry without a
// check.
void PruneCameras() {
  auto& c = S().cameras;
  c.erase(std::remove_if(c.begin(), c.end(), [](const Ref<UICamera>& r) { return !r || !r->isActiveAndEnabled(); }),
          c.end());
}

// Depth of an object for hit ordering: its widget's, or the highest below it.
bool RaycastDepth(GameObject* go, int* depth) {
  if (UIWidget* w = go->GetComponent<UIWidget>()) {
    if (w->CalculateFinalAlpha() <= 0.001f) return false;  // invisible widgets take no hits
    *depth = w->raycastDepth();
    return true;
  }
  // With no widget at or below the object the depth stays INT_MIN. It can still be hit, but loses
  // to every object that has a higher depth.
  int best = INT_MIN;
  for (UIWidget* w : go->GetComponentsInChildren<UIWidget>()) best = std::max(best, w->raycastDepth());
  *depth = best;
  return true;
}

// The object to deliver to when nothing is hit.
// A point the overlay took reaches nobody, not even the fall-through object.
GameObject* OrFallThrough(GameObject* go) {
  if (go != nullptr) return go;
  return S().castBlocked ? nullptr : S().fallThrough.get();
}

}  // namespace

UICamera* UICamera::first() {
  PruneCameras();
  return S().cameras.empty() ? nullptr : S().cameras.front().get();
}

// The result is a copy, so cameras enabled or disabled during a loop over it don't disturb the
// iteration.
std::vector<UICamera*> UICamera::list() {
  PruneCameras();
  std::vector<UICamera*> out;
  for (auto& c : S().cameras) out.push_back(c.get());
  return out;
}

UICamera* UICamera::current() { return S().current.get(); }
UICamera::MouseOrTouch* UICamera::currentTouch() { return S().currentTouch; }
int UICamera::currentTouchID() { return S().currentTouchID; }
KeyCode UICamera::currentKey() { return S().currentKey; }
Vector2 UICamera::lastEventPosition() { return S().lastEventPosition; }

bool UICamera::isDragging() {
  const State& s = S();
  for (const auto& m : s.mouse)
    if (m.dragStarted) return true;
  for (const auto& [id, t] : s.touches)
    if (t.dragStarted) return true;
  return false;
}

GameObject* UICamera::hoveredObject() { return S().hovered.get(); }
GameObject* UICamera::selectedObject() { return S().selected.get(); }
void UICamera::SetFallThrough(GameObject* go) { S().fallThrough = go; }
GameObject* UICamera::fallThrough() { return S().fallThrough.get(); }

void UICamera::SetSelectedObject(GameObject* go) {
  State& s = S();
  // While OnSelect handlers run, further calls are ignored, so a handler can't move the selection
  // or start a recursion.
  if (s.selected.get() == go || s.selecting) return;
  s.selecting = true;
  Ref<GameObject> old = s.selected;
  s.selected = go;
  if (GameObject* o = old.get()) Notify(o, [](IUIEventHandler* h) { h->OnSelect(false); });
  // The old object's handlers have run by now, so the selection is checked again before the new
  // object is told.
  if (go != nullptr && s.selected.get() == go) Notify(go, [](IUIEventHandler* h) { h->OnSelect(true); });
  s.selecting = false;
}

bool UICamera::IsPointerOverUIObject() {
  const State& s = S();
  // The fall-through object stands for "no widget": a press it took is not over one.
  const GameObject* fall = s.fallThrough.get();
  const auto widget = [fall](const Ref<GameObject>& go) { return go && go.get() != fall; };
  if (widget(s.hovered)) return true;
  for (const auto& m : s.mouse)
    if (widget(m.pressed)) return true;
  for (const auto& [id, t] : s.touches)
    if (widget(t.current) || widget(t.pressed)) return true;
  return false;
}

const std::vector<UICamera::ActiveTouch>& UICamera::activeTouches() { return S().active; }

Camera* UICamera::cachedCamera() const { return GetComponent<Camera>(); }

Ray UICamera::ScreenPointToRay(const Vector2& screenPos) const {
  if (Camera* cam = cachedCamera()) return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
  // Without a camera one pixel is one world unit and the screen centre is the origin. On an 800 by
  // 600 screen the point (500, 200) gives a ray from (100, -100, -100000) along +z.
  const float hx = static_cast<float>(Screen::width()) * 0.5f;
  const float hy = static_cast<float>(Screen::height()) * 0.5f;
  return Ray(Vector3(screenPos.x - hx, screenPos.y - hy, -100000.0f), Vector3(0.0f, 0.0f, 1.0f));
}

Vector3 UICamera::ScreenToWorld(const Vector2& screenPos) const {
  if (Camera* cam = cachedCamera()) {
    const Vector3 p = cam->ScreenToWorldPoint(Vector3(screenPos.x, screenPos.y, 0.0f));
    return p;
  }
  return {screenPos.x - static_cast<float>(Screen::width()) * 0.5f,
          screenPos.y - static_cast<float>(Screen::height()) * 0.5f, 0.0f};
}

Vector3 UICamera::WorldToViewport(const Vector3& world) const {
  if (Camera* cam = cachedCamera()) return cam->WorldToViewportPoint(world);
  // Sizes are raised to at least 1 to avoid dividing by zero. On an 800 by 600 screen the world
  // point (200, -150) becomes (600 / 800, 150 / 600), which is (0.75, 0.25).
  const float w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
  return {(world.x + w * 0.5f) / w, (world.y + h * 0.5f) / h, 0.0f};
}

// The list is sorted by falling depth, so the topmost camera that both receives events for the
// layer and draws it is returned. The layer is used as a shift count and must lie between 0 and
// 31.
UICamera* UICamera::FindCameraForLayer(int layer) {
  for (UICamera* c : list()) {
    int mask = c->eventReceiverMask;
    if (Camera* cam = c->cachedCamera()) mask &= cam->cullingMask();
    if ((mask & (1 << layer)) != 0) return c;
  }
  return nullptr;
}

void UICamera::SetOverlayHitTest(OverlayHitTest test) { S().overlayHitTest = std::move(test); }

GameObject* UICamera::Raycast(const Vector2& screenPos) {
  State& st = S();
  // The flag is rewritten by each cast and is false when no overlay test is set.
  st.castBlocked = st.overlayHitTest && st.overlayHitTest(screenPos);
  if (st.castBlocked) return nullptr;
  // The first camera with an acceptable hit ends the search, so a widget seen by a later camera
  // can't win, however high its own depth.
  for (UICamera* cam : list()) {
    int mask = cam->eventReceiverMask & Physics::DefaultRaycastLayers;
    if (Camera* c = cam->cachedCamera()) mask &= c->cullingMask();
    const Ray ray = cam->ScreenPointToRay(screenPos);
    const std::vector<RaycastHit> hits = Physics::RaycastAll(ray, Mathf::Infinity, mask);
    GameObject* best = nullptr;
    int bestDepth = INT_MIN;
    float bestDistance = 0.0f;
    for (const RaycastHit& hit : hits) {
      GameObject* go = hit.gameObject();
      if (go == nullptr || !go->activeInHierarchy()) continue;
      int depth = 0;
      if (!RaycastDepth(go, &depth)) continue;
      if (UIPanel* panel = UIPanel::Find(go->transform()))
        if (!panel->IsVisible(hit.point)) continue;  // clipped away
      // Higher depth wins and distance only breaks ties. Of hits with depth 5 at distance 10,
      // depth 7 at 40 and depth 7 at 30, the last is chosen.
      if (best == nullptr || depth > bestDepth || (depth == bestDepth && hit.distance < bestDistance)) {
        best = go;
        bestDepth = depth;
        bestDistance = hit.distance;
      }
    }
    if (best != nullptr) return best;
  }
  return nullptr;
}

// Delivers to every enabled handler on the object, in component order; a null or inactive object
// gets nothing. The object is checked before each component because an earlier handler may have
// destroyed it. An exception is logged and the remaining handlers still run.
void UICamera::Notify(GameObject* go, const std::function<void(IUIEventHandler*)>& deliver) {
  if (go == nullptr || !go->activeInHierarchy()) return;
  Ref<GameObject> alive(go);
  for (Component* c : go->GetAllComponents()) {
    if (!alive) return;
    auto* handler = dynamic_cast<IUIEventHandler*>(c);
    if (handler == nullptr) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c))
      if (!b->enabled()) continue;
    Ref<Component> keep(c);
    try {
      deliver(handler);
    } catch (const std::exception& e) {
      Debug::LogException(e, c);
    }
  }
}

Event<GameObject*>& UICamera::onClick() { return S().onClick; }
Event<GameObject*, bool>& UICamera::onPress() { return S().onPress; }
Event<GameObject*, bool>& UICamera::onHover() { return S().onHover; }

// Forgets pointers, hover, selection and the fall-through object. The camera list, the overlay
// test and the event subscribers stay.
void UICamera::ResetState() {
  State& s = S();
  for (auto& m : s.mouse) m = MouseOrTouch();
  for (int i = 0; i < 3; ++i) s.mouse[i].id = -1 - i;
  s.touches.clear();
  s.currentTouch = nullptr;
  s.currentTouchID = -1;
  s.hovered.Reset();
  s.selected.Reset();
  s.fallThrough.Reset();
  s.active.clear();
  s.processedFrame = -1;
}

void UICamera::OnEnable() {
  PruneCameras();
  S().cameras.emplace_back(this);
  auto& c = S().cameras;
  // Pruning came first, so the comparison never meets an empty reference. Cameras of equal depth
  // keep the order in which they were enabled, and one without a Camera component counts as depth
  // 0.
  std::stable_sort(c.begin(), c.end(), [](const Ref<UICamera>& a, const Ref<UICamera>& b) {
    const Camera* ca = a->cachedCamera();
    const Camera* cb = b->cachedCamera();
    return (ca ? ca->depth() : 0.0f) > (cb ? cb->depth() : 0.0f);
  });
}

void UICamera::OnDisable() {
  auto& c = S().cameras;
  c.erase(std::remove_if(c.begin(), c.end(), [this](const Ref<UICamera>& r) { return !r || r.get() == this; }),
          c.end());
}

void UICamera::Update() {
  if (first() != this) return;
  State& s = S();
  const void* engine = Engine::TryCurrent();
  // The shared state is static and outlives an engine, so pointers and objects of the previous one
  // are dropped before any input is handled.
  if (s.processedEngine != engine) {
    ResetState();
    s.processedEngine = engine;
  }
  // If the first camera is disabled after handling the frame, the next becomes first and may still
  // update in it. This check keeps the same input from being handled twice.
  if (s.processedFrame == Time::frameCount()) return;
  s.processedFrame = Time::frameCount();
  s.current = this;
  ProcessFrame();
  s.current.Reset();
}

void UICamera::ProcessFrame() {
  State& s = S();
  UICamera* cam = first();
  if (cam == nullptr) return;
  const bool touching = cam->useTouch && Input::touchCount() > 0;
  if (cam->useMouse && !touching) ProcessMouse();
  // This runs even with no finger down, so that records of fingers no longer reported are erased.
  if (cam->useTouch) ProcessTouches();
  if (cam->useKeyboard) ProcessKeys();
  // Rebuilt after the input is handled, so a pointer released in this frame is no longer listed.
  s.active.clear();
  for (auto& m : s.mouse)
    if (m.pressStarted) s.active.push_back({m.id, m.pos, m.delta, m.pressTime, m.pressed.get()});
  for (auto& [id, t] : s.touches)
    if (t.pressStarted) s.active.push_back({t.id, t.pos, t.delta, t.pressTime, t.pressed.get()});
  s.currentTouch = nullptr;
}

void UICamera::ProcessMouse() {
  State& s = S();
  const Vector3 mp = Input::mousePosition();
  const Vector2 pos(mp.x, mp.y);
  for (int i = 0; i < 3; ++i) {
    MouseOrTouch& m = s.mouse[i];
    m.id = -1 - i;
    // The three records share one position. The old one has to be saved and subtracted before it
    // is overwritten.
    m.lastPos = m.pos;
    m.delta = pos - m.pos;
    m.pos = pos;
  }
  // Buttons that were down before this frame hold the hover where it is.
  const bool anyHeld = s.mouse[0].pressStarted || s.mouse[1].pressStarted || s.mouse[2].pressStarted;
  GameObject* hit = Raycast(pos);
  for (auto& m : s.mouse) m.current = hit;
  s.lastEventPosition = pos;

  // Hover follows the pointer while no button is held.
  if (!anyHeld && s.hovered.get() != hit) {
    // Hover belongs to no button, so the left button's record stands in as the current pointer for
    // the handlers.
    s.currentTouch = &s.mouse[0];
    s.currentTouchID = -1;
    Ref<GameObject> old = s.hovered;
    s.hovered = hit;
    if (GameObject* o = old.get()) {
      Notify(o, [](IUIEventHandler* h) { h->OnHover(false); });
      s.onHover.Invoke(o, false);
    }
    if (hit != nullptr) {
      Notify(hit, [](IUIEventHandler* h) { h->OnHover(true); });
      s.onHover.Invoke(hit, true);
    }
  }

  const Vector2 wheel = Input::mouseScrollDelta();
  if (wheel.y != 0.0f) {
    s.currentTouch = &s.mouse[0];
    s.currentTouchID = -1;
    const float d = wheel.y;
    Notify(OrFallThrough(hit), [d](IUIEventHandler* h) { h->OnScroll(d); });
  }

  // A press and release within one frame run both steps in that order, so a quick click isn't
  // lost.
  for (int b = 0; b < 3; ++b) {
    const bool down = Input::GetMouseButtonDown(b);
    const bool up = Input::GetMouseButtonUp(b);
    const bool held = Input::GetMouseButton(b);
    s.currentTouch = &s.mouse[b];
    s.currentTouchID = -1 - b;
    // Movement before a press is no drag.
    if (down)
      ProcessTouch(true, false);
    else if (held)
      ProcessTouch(false, false);
    if (up) ProcessTouch(false, true);
  }
  s.currentTouch = nullptr;
}

void UICamera::ProcessTouches() {
  State& s = S();
  const std::vector<Touch> touches = Input::touches();
  for (size_t i = 0; i < touches.size(); ++i) {
    const Touch& touch = touches[i];
    // With multi-touch off only the finger at the head of the list is followed; the others don't
    // even get a record.
    if (!first()->allowMultiTouch && touch.fingerId != touches[0].fingerId) continue;
    MouseOrTouch& t = s.touches[touch.fingerId];
    t.id = touch.fingerId;
    const bool began = touch.phase == TouchPhase::Began;
    const bool ended = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    // A new finger has no earlier position, so its movement starts at zero and not with a jump
    // from an old or default one.
    if (began) {
      t.lastPos = touch.position;
      t.pos = touch.position;
      t.delta = Vector2::zero;
    } else {
      t.lastPos = t.pos;
      t.delta = touch.position - t.pos;
      t.pos = touch.position;
    }
    t.current = Raycast(t.pos);
    s.lastEventPosition = t.pos;
    s.currentTouch = &t;
    s.currentTouchID = t.id;
    if (began)
      ProcessTouch(true, false);
    else if (!ended)
      ProcessTouch(false, false);
    if (ended) {
      ProcessTouch(false, true);
      // A lifted finger no longer hovers.
      if (GameObject* c = t.current.get()) Notify(c, [](IUIEventHandler* h) { h->OnHover(false); });
    }
  }
  // Fingers that were lifted are forgotten.
  for (auto it = s.touches.begin(); it != s.touches.end();) {
    // An entry goes when its finger has ended, was cancelled or is missing from this frame's list.
    // Advancing with the result of erase keeps the iterator valid.
    const int id = it->first;
    const bool present = std::any_of(touches.begin(), touches.end(), [id](const Touch& t) {
      return t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    });
    it = present ? std::next(it) : s.touches.erase(it);
  }
  s.currentTouch = nullptr;
}

void UICamera::ProcessKeys() {
  State& s = S();
  s.castBlocked = false;  // keys go to the selection or the fall-through, wherever the pointer is
  // The loop stops before Mouse0, which leaves the mouse buttons to ProcessMouse. currentKey is
  // set only while a key is being delivered.
  for (int k = 1; k < static_cast<int>(KeyCode::Mouse0); ++k) {
    const KeyCode key = static_cast<KeyCode>(k);
    if (!Input::GetKeyDown(key)) continue;
    s.currentKey = key;
    Notify(OrFallThrough(s.selected.get()), [key](IUIEventHandler* h) { h->OnKey(key); });
  }
  s.currentKey = KeyCode::None;
}

// Takes one step for the record in currentTouch, which the caller must have set: a press, a
// movement when both flags are false, or a release. The press fixes the object that later receives
// the drag, the release and the click, wherever the pointer goes.
void UICamera::ProcessTouch(bool pressed, bool released) {
  State& s = S();
  MouseOrTouch& t = *s.currentTouch;
  UICamera* cam = first();
  const bool mouse = t.isMouse();
  const float dragThreshold = mouse ? cam->mouseDragThreshold : cam->touchDragThreshold;
  const float clickThreshold = mouse ? cam->mouseClickThreshold : cam->touchClickThreshold;

  if (pressed) {
    t.pressStarted = true;
    t.pressed = OrFallThrough(t.current.get());
    t.dragged = t.pressed;
    t.last = t.current;
    t.totalDelta = Vector2::zero;
    t.dragStarted = false;
    // A mouse click counts however far the pointer moved, so the click threshold only matters for
    // fingers.
    t.clickNotification = mouse ? ClickNotification::Always : ClickNotification::BasedOnDelta;
    t.pressTime = Time::unscaledTimeAsDouble();
    if (GameObject* p = t.pressed.get()) {
      Notify(p, [](IUIEventHandler* h) { h->OnPress(true); });
      s.onPress.Invoke(p, true);
    }
    // The left button and fingers move the selection.
    if (t.id == -1 || t.id >= 0) {
      // A single refusing handler keeps the selection as it is. An object without handlers
      // accepts, and a press that reaches nothing clears the selection.
      bool accepts = true;
      if (GameObject* p = t.pressed.get())
        for (Component* c : p->GetAllComponents())
          if (auto* h = dynamic_cast<IUIEventHandler*>(c)) accepts = accepts && h->AcceptsSelection();
      if (accepts) SetSelectedObject(t.pressed.get());
    }
    return;
  }

  if (!released) {
    if (!t.pressStarted || t.delta.sqrMagnitude() <= 0.0f) return;
    t.totalDelta += t.delta;
    // This is the net distance from the press, not the length of the path. With a click threshold
    // of 20, steps of 12 and 15 in one direction give 27 and cancel the click, and moving back
    // doesn't restore it.
    const float moved = t.totalDelta.magnitude();
    if (moved > clickThreshold && t.clickNotification == ClickNotification::BasedOnDelta)
      t.clickNotification = ClickNotification::None;
    if (!t.dragStarted) {
      // With a drag threshold of 4, a first step of 3 returns here. A second makes 6 and starts
      // the drag with OnDrag(6), after which each frame sends only its own movement.
      if (moved <= dragThreshold || !t.dragged) return;
      t.dragStarted = true;
      const Vector2 total = t.totalDelta;
      GameObject* d = t.dragged.get();
      Notify(d, [](IUIEventHandler* h) { h->OnDragStart(); });
      // The movement up to the threshold is not lost.
      Notify(d, [total](IUIEventHandler* h) { h->OnDrag(total); });
    } else if (GameObject* d = t.dragged.get()) {
      const Vector2 delta = t.delta;
      Notify(d, [delta](IUIEventHandler* h) { h->OnDrag(delta); });
    }
    // The object left is told before the one entered. Movement below the drag threshold returned
    // earlier, so these two events occur only during a drag.
    if (t.last != t.current) {
      GameObject* dragged = t.dragged.get();
      if (GameObject* l = t.last.get()) Notify(l, [dragged](IUIEventHandler* h) { h->OnDragOut(dragged); });
      if (GameObject* c = t.current.get()) Notify(c, [dragged](IUIEventHandler* h) { h->OnDragOver(dragged); });
      t.last = t.current;
    }
    return;
  }

  // Released.
  t.pressStarted = false;
  Ref<GameObject> pressedObj = t.pressed;
  // A release with no recorded press, or whose object is gone, sends nothing and only clears the
  // record. Otherwise the order is drop, drag end, press end, hover and then click.
  if (GameObject* p = pressedObj.get()) {
    if (t.dragStarted) {
      GameObject* dragged = t.dragged.get();
      if (GameObject* c = OrFallThrough(t.current.get()))
        Notify(c, [dragged](IUIEventHandler* h) { h->OnDrop(dragged); });
      if (dragged != nullptr) Notify(dragged, [](IUIEventHandler* h) { h->OnDragEnd(); });
    }
    Notify(p, [](IUIEventHandler* h) { h->OnPress(false); });
    s.onPress.Invoke(p, false);
    if (mouse) {
      // The pointer hovers what it was released over.
      if (s.hovered.get() != t.current.get()) {
        if (GameObject* o = s.hovered.get()) Notify(o, [](IUIEventHandler* h) { h->OnHover(false); });
        s.hovered = t.current;
      }
      if (GameObject* c = s.hovered.get()) Notify(c, [](IUIEventHandler* h) { h->OnHover(true); });
    }
    // Both ends resolve to the fall-through object when nothing is hit, so pressing and releasing
    // on empty space clicks it. The extra test of pressedObj matters because a handler may have
    // destroyed the object, and two nulls would compare equal.
    const bool sameObject = pressedObj.get() == OrFallThrough(t.current.get());
    if (t.clickNotification != ClickNotification::None && sameObject && pressedObj) {
      const double now = Time::unscaledTimeAsDouble();
      GameObject* target = pressedObj.get();
      Notify(target, [](IUIEventHandler* h) { h->OnClick(); });
      if (pressedObj) s.onClick.Invoke(target);
      // Compared before clickTime is updated. With a doubleClickTime of 0.3, clicks at 5.0 and 5.2
      // make a double click since 5.3 is later than 5.2; both also send OnClick.
      if (pressedObj && t.lastClicked.get() == target && t.clickTime + cam->doubleClickTime > now)
        Notify(target, [](IUIEventHandler* h) { h->OnDoubleClick(); });
      t.clickTime = now;
      t.lastClicked = target;
    }
  }
  // Cleared last, so isDragging still reports the drag while the drop and release handlers run.
  t.dragStarted = false;
  t.pressed.Reset();
  t.dragged.Reset();
}

}  // namespace ostrel::ui
