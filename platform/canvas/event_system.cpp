/*
 * Turns the frame's input into canvas events. Update on the current system runs the layout, then
 * handles touches or the mouse, then the keys. Each pointer is raycast by walking the root
 * canvases from the top one down, and the object found drives press, hover and drag through a
 * PointerEventData kept between frames in pointers_. Enabled systems share one list, whose first
 * active entry is the current one. Handlers may destroy objects or change the selection, so Refs
 * are read again between events.
 */
#include "platform/canvas/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_parts.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_camera.h"

namespace ostrel::canvas {

namespace {

// Holds the systems in the order they were enabled, which decides who is current. Entries can go
// null when a system is destroyed, so users prune before dereferencing.
std::vector<Ref<EventSystem>>& Systems() {
  static std::vector<Ref<EventSystem>> s;
  return s;
}

// Collects raycast targets under the point in drawing order. Screen-space
// canvases are tested on corners composed top-down; a canvas seen through a
// camera casts its ray against each rect.
struct HitWalk {
  const Canvas& root;
  // Null selects the tests on screen quads. A walk uses just one of the two mask stacks below,
  // depending on this.
  const Camera* camera;
  Vector2 point;
  std::vector<std::array<Vector3, 4>> maskQuads;  // screen space
  std::vector<const Mask*> masks;                 // through the camera
  std::vector<RaycastResult>& out;
};

// Walks the tree depth first, an object's own graphics before its children, so a later entry in
// `out` is drawn above an earlier one. An early return skips the whole subtree, not just this
// object.
void CollectHits(const RectTransform& rt, const Rect& parentRect, const detail::Affine& parentToWorld, HitWalk& w) {
  GameObject* go = rt.gameObject();
  if (!go->activeInHierarchy()) return;
  const detail::Parts& parts = rt.parts();
  // A disabled nested canvas hides its subtree. The root canvas is left out of this test.
  if (parts.canvas != nullptr && parts.canvas != &w.root && !parts.canvas->enabled()) return;
  // A group that lets rays through does so for its whole subtree.
  for (CanvasGroup* g : parts.canvasGroups)
    if (g->enabled() && !g->blocksRaycasts) return;
  rt.SyncSelfIn(parentRect);
  const Rect own = rt.RectIn(parentRect);
  const Transform* t = go->transform();
  const detail::Affine toWorld =
      parentToWorld * detail::Affine::TRS(t->localPosition(), t->localRotation(), t->localScale());
  std::array<Vector3, 4> quad;
  if (w.camera == nullptr) {
    const Vector3 local[4] = {Vector3(own.xMin(), own.yMin(), 0), Vector3(own.xMin(), own.yMax(), 0),
                              Vector3(own.xMax(), own.yMax(), 0), Vector3(own.xMax(), own.yMin(), 0)};
    for (size_t i = 0; i < 4; ++i) quad[i] = toWorld.Apply(local[i]);
  }
  // A disabled mask counts as no mask: it neither stops the walk nor joins the stack.
  const Mask* mask = parts.mask != nullptr && parts.mask->enabled() ? parts.mask : nullptr;
  // Culling drops only this object's graphics; its children are still walked.
  const bool culled = parts.renderer != nullptr && parts.renderer->cull();
  bool inside = false, tested = false;
  for (Graphic* g : parts.graphics) {
    if (!g->enabled() || !g->raycastTarget || culled) continue;
    // The graphics of one object share its rect, so the hit test runs once, and only if some
    // graphic can take rays.
    if (!tested) {
      tested = true;
      if (w.camera == nullptr) {
        inside = detail::QuadContains(quad, w.point);
        for (const auto& m : w.maskQuads)
          if (!detail::QuadContains(m, w.point)) inside = false;
      } else {
        inside = RectTransformUtility::RectangleContainsScreenPoint(rt, w.point, w.camera);
        for (const Mask* m : w.masks)
          if (!m->Contains(w.point, w.camera)) inside = false;
      }
    }
    if (!inside) break;
    RaycastResult r;
    r.gameObject = go;
    r.graphic = g;
    r.canvas = const_cast<Canvas*>(&w.root);
    r.camera = const_cast<Camera*>(w.camera);
    r.screenPosition = w.point;
    // Without a camera the pointer position serves as the world position, with the depth of the
    // rect's first corner.
    if (w.camera == nullptr)
      r.worldPosition = Vector3(w.point.x, w.point.y, quad[0].z);
    else
      RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, w.point, w.camera, r.worldPosition);
    w.out.push_back(std::move(r));
  }
  // Applied after the object's own graphics, so the mask limits only what lies below it.
  if (mask != nullptr) {
    if (w.camera == nullptr) {
      // Points outside a mask reach nothing below it.
      if (!detail::QuadContains(quad, w.point)) return;
      w.maskQuads.push_back(quad);
    } else {
      if (!mask->Contains(w.point, w.camera)) return;
      w.masks.push_back(mask);
    }
  }
  // Children are laid out in this object's rect and placed by its accumulated matrix.
  for (RectTransform* child : rt.childRects()) CollectHits(*child, own, toWorld, w);
  // Undoes the push above so that siblings are not clipped by this mask. The early returns come
  // before the push, which keeps the two paired.
  if (mask != nullptr) {
    if (w.camera == nullptr)
      w.maskQuads.pop_back();
    else
      w.masks.pop_back();
  }
}

// Gives the deepest object that is at or above both, or null when there is none. For a button and
// a label under one panel it is the panel; for an object and its own ancestor it is the ancestor.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  for (Transform* t1 = a->transform(); t1 != nullptr; t1 = t1->parent())
    for (Transform* t2 = b->transform(); t2 != nullptr; t2 = t2->parent())
      if (t1 == t2) return t1->gameObject();
  return nullptr;
}

}  // namespace

Transform* ExecuteEvents::ParentOf(Transform* t) { return t->parent(); }

// Looked up at the time of the call, not stored in the event, so a handler that changes the
// selection sees the new object.
GameObject* BaseEventData::selectedObject() const {
  EventSystem* es = EventSystem::current();
  return es ? es->currentSelectedGameObject() : nullptr;
}

// Prunes destroyed systems as it goes, so the call may change the shared list.
EventSystem* EventSystem::current() {
  auto& s = Systems();
  s.erase(std::remove_if(s.begin(), s.end(), [](const Ref<EventSystem>& r) { return !r; }), s.end());
  for (const Ref<EventSystem>& e : s)
    if (e->isActiveAndEnabled()) return e.get();
  return nullptr;
}

// Removes any earlier entry first, so a system is listed once and enabling it again puts it last.
// With A and B enabled in that order, turning A off and on makes B current.
void EventSystem::OnEnable() {
  auto& s = Systems();
  s.erase(std::remove_if(s.begin(), s.end(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; }),
          s.end());
  s.emplace_back(this);
  // The game's widget tree below gets no press that lands on a canvas target.
  ui::UICamera::SetOverlayHitTest([](const Vector2& p) { return Raycast(p).isValid(); });
}

void EventSystem::OnDisable() {
  auto& s = Systems();
  s.erase(std::remove_if(s.begin(), s.end(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; }),
          s.end());
  // Asked after this system has left the list, so the hook stays while another active system
  // remains.
  if (current() == nullptr) ui::UICamera::SetOverlayHitTest(nullptr);
  ResetPointers();
}

// An object selected before Start keeps the selection.
void EventSystem::Start() {
  if (firstSelectedGameObject && !selected_) SetSelectedGameObject(firstSelectedGameObject.get());
}

// Sends no exit, up or deselect events; the state is simply dropped.
void EventSystem::ResetPointers() {
  pointers_.clear();
  selected_.Reset();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  // A handler of OnSelect or OnDeselect that tries to select something else lands here: the call
  // is logged and ignored, which prevents recursion.
  if (selecting_) {
    Debug::LogError("Attempting to select " + (go ? go->name() : std::string("nothing")) + " while already selecting an object.");
    return;
  }
  if (selected_.get() == go) return;
  selecting_ = true;
  BaseEventData data;
  // The old object is still the selected one during OnDeselect; the new one already is during
  // OnSelect.
  GameObject* old = selected_.get();
  if (old != nullptr) ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
  selected_ = go;
  if (go != nullptr) ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(data); });
  selecting_ = false;
}

bool EventSystem::SendSubmit(GameObject* target) {
  GameObject* go = target ? target : selected_.get();
  BaseEventData data;
  return ExecuteEvents::Execute<ISubmitHandler>(go, [&](ISubmitHandler& h) { h.OnSubmit(data); });
}

namespace {
// The raycast targets of one root canvas under the point, in drawing order.
void CanvasHits(const Canvas& c, const Vector2& point, std::vector<RaycastResult>& hits) {
  // Callers reuse one vector for several canvases, so old hits must go even when this returns
  // early.
  hits.clear();
  const Camera* camera = c.eventCamera();
  // A world-space canvas can only be hit by a ray from a camera.
  if (c.renderMode() == RenderMode::WorldSpace && camera == nullptr) return;
  const RectTransform* rt = c.GetComponent<RectTransform>();
  if (rt == nullptr) return;
  HitWalk walk{c, camera, point, {}, {}, hits};
  const Transform* parent = c.transform()->parent();
  // The walk multiplies in the canvas's own local transform, so it starts from the parent's
  // matrix, or from the default one at the top level.
  const detail::Affine base = parent ? detail::Affine::From(parent->localToWorldMatrix()) : detail::Affine();
  CollectHits(*rt, rt->parentRect(), base, walk);
}
}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(const Vector2& point) {
  std::vector<RaycastResult> all, hits;
  const std::vector<Canvas*> canvases = Canvas::RootCanvases();
  // The last canvas is drawn on top.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    CanvasHits(**it, point, hits);
    // Hits come in drawing order and are reversed here. If the lower canvas gives a1, a2 and the
    // upper one b1, the result is b1, a2, a1.
    all.insert(all.end(), std::make_move_iterator(hits.rbegin()), std::make_move_iterator(hits.rend()));
  }
  return all;
}

// The first of RaycastAll: the canvases below the top one that is hit are
// not walked.
RaycastResult EventSystem::Raycast(const Vector2& point) {
  std::vector<RaycastResult> hits;
  const std::vector<Canvas*> canvases = Canvas::RootCanvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    CanvasHits(**it, point, hits);
    if (!hits.empty()) return std::move(hits.back());
  }
  return {};
}

// Answers from the last processed hover state without a new raycast; an unknown pointer id gives
// false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  for (const auto& [id, data] : pointers_)
    if (id == pointerId) return static_cast<bool>(data.pointerEnter);
  return false;
}

// Finds the pointer's state or creates it. The reference points into a vector, so it holds only
// until a pointer is added or removed.
PointerEventData& EventSystem::Pointer(int id) {
  for (auto& [pid, data] : pointers_)
    if (pid == id) return data;
  pointers_.emplace_back(id, PointerEventData{});
  pointers_.back().second.pointerId = id;
  return pointers_.back().second;
}

void EventSystem::Update() {
  if (current() != this) return;
  // A second call in the same frame must not send the same button and key presses again.
  if (processed_frame_ == Time::frameCount()) return;
  processed_frame_ = Time::frameCount();
  // Layout first, so hits see this frame's rects.
  CanvasUpdate::Run();
  if (Input::touchCount() > 0)
    ProcessTouches();
  else
    ProcessMouse();
  ProcessKeys();
}

void EventSystem::ProcessMouse() {
  const Vector3 mp = Input::mousePosition();
  const Vector2 pos(mp.x, mp.y);
  PointerEventData& data = Pointer(-1);
  data.delta = pos - data.position;
  data.position = pos;
  data.scrollDelta = Input::mouseScrollDelta();
  data.button = PointerEventData::InputButton::Left;
  // The event data lives on between frames, so the flag is cleared for each one.
  data.used = false;
  data.pointerCurrentRaycast = Raycast(pos);
  GameObject* current = data.pointerCurrentRaycast.gameObject.get();
  // Press goes before hover and drag: a release ends the drag before ProcessDrag could move it
  // again.
  ProcessPress(data, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), false);
  // Hover follows the pointer.
  HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
  if (Input::GetMouseButton(0)) ProcessDrag(data);
  if (data.scrollDelta.sqrMagnitude() > 0.0f && current != nullptr)
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(current, [&](IScrollHandler& h) { h.OnScroll(data); });
}

void EventSystem::ProcessTouches() {
  for (const Touch& touch : Input::touches()) {
    PointerEventData& data = Pointer(touch.fingerId);
    const bool began = touch.phase == TouchPhase::Began;
    const bool ended = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    // A new finger has no earlier position, so the difference would be a false jump.
    data.delta = began ? Vector2::zero : touch.position - data.position;
    data.position = touch.position;
    data.scrollDelta = Vector2::zero;
    data.used = false;
    data.pointerCurrentRaycast = Raycast(touch.position);
    ProcessPress(data, began, ended, true);
    // On release ProcessPress has already sent the exits; running hover again would enter the
    // object once more.
    if (!ended) {
      HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
      ProcessDrag(data);
    }
  }
  // Lifted fingers are forgotten.
  pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                 [](const auto& p) {
                                   // Negative ids belong to the mouse, whose state is kept.
                                   if (p.first < 0) return false;
                                   for (const Touch& t : Input::touches())
                                     if (t.fingerId == p.first)
                                       return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                   return true;
                                 }),
                  pointers_.end());
}

// Keeps the selection when the press lands on the selected object or on a child without a select
// handler of its own. Otherwise it only clears the selection, also for a press on empty space; it
// selects nothing new.
void EventSystem::DeselectIfSelectionChanged(GameObject* current) {
  GameObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(current);
  if (handler != selected_.get()) SetSelectedGameObject(nullptr);
}

// A press and a release in the same frame are handled in that order in one call, so a quick tap
// still clicks.
void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch) {
  GameObject* current = data.pointerCurrentRaycast.gameObject.get();
  if (pressed) {
    data.eligibleForClick = true;
    data.delta = Vector2::zero;
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    // Must precede the down event, or a selection made in OnPointerDown would be cleared again.
    DeselectIfSelectionChanged(current);
    // A finger has not hovered anything before it lands, so the enter events are sent here, ahead
    // of the down event.
    if (data.pointerEnter.get() != current) HandlePointerExitAndEnter(data, current);
    GameObject* press =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(current, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // With no down handler in the chain, the nearest click handler takes the press, so objects
    // that handle only clicks still work.
    if (press == nullptr) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    const double now = Time::unscaledTimeAsDouble();
    // Presses on one object at 1.0, 1.2 and 1.6 seconds count 1, 2, then 1 again, since the last
    // gap is over 0.3. lastPress is set on release.
    if (press != nullptr && press == data.lastPress.get() && now - data.clickTime < 0.3)
      ++data.clickCount;
    else
      data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = press;
    data.rawPointerPress = current;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
    // useDragThreshold was set to true above, so a handler may clear it here to make the drag
    // begin without the minimum distance.
    if (GameObject* drag = data.pointerDrag.get())
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
  }
  if (released) {
    if (GameObject* press = data.pointerPress.get())
      ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    // Read again because the up handler may have destroyed the object or reset the press.
    GameObject* press = data.pointerPress.get();
    // The nearest click handler under the release must be the object that took the press. A child
    // that handles only the down event therefore keeps its parent from being clicked.
    if (press != nullptr && press == upHandler && data.eligibleForClick) {
      ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    } else if (data.pointerDrag && data.dragging && current != nullptr) {
      ExecuteEvents::ExecuteHierarchy<IDropHandler>(current, [&](IDropHandler& h) { h.OnDrop(data); });
    }
    data.lastPress = press;
    data.eligibleForClick = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    // End of drag follows the drop, and `dragging` stays true until both have been sent.
    if (GameObject* drag = data.pointerDrag.get(); drag != nullptr && data.dragging)
      ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    data.dragging = false;
    data.pointerDrag.Reset();
    // A lifted finger hovers nothing.
    if (isTouch) HandlePointerExitAndEnter(data, nullptr);
  }
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  GameObject* drag = data.pointerDrag.get();
  if (drag == nullptr) return;
  if (!data.dragging) {
    const float threshold = static_cast<float>(pixelDragThreshold);
    // Compares squares to avoid a root. With the default of 10, a move of (6, 8) gives 36 + 64 =
    // 100 and just starts the drag.
    const bool far = (data.pressPosition - data.position).sqrMagnitude() >= threshold * threshold;
    if (!data.useDragThreshold || far) {
      ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
      data.dragging = true;
    }
  }
  if (!data.dragging) return;
  // Another handler took the drag: the press ends without a click.
  if (GameObject* press = data.pointerPress.get(); press != drag) {
    if (press != nullptr) ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    data.eligibleForClick = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
  }
  // A pointer held still sends no drag events. The frame that begins a drag can also send its
  // first one.
  if (data.delta.sqrMagnitude() > 0.0f)
    ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

// Keeps `hovered` equal to the entered object and its ancestors. On a change only the parts of the
// two chains below their common ancestor get events: going from a button to a label in one panel
// exits the button and enters the label, and the panel hears nothing.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter) {
  // When the pointer leaves everything, or the entered object is gone, no chain can be climbed
  // from it, so the exits go to the remembered list.
  if (newEnter == nullptr || !data.pointerEnter) {
    // Iterates over a copy, so a handler that changes `hovered` does not break the loop.
    for (const Ref<GameObject>& h : std::vector<Ref<GameObject>>(data.hovered))
      if (GameObject* go = h.get())
        ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
    data.hovered.clear();
    if (newEnter == nullptr) {
      data.pointerEnter.Reset();
      return;
    }
  }
  if (data.pointerEnter.get() == newEnter && newEnter != nullptr && !data.hovered.empty()) return;
  GameObject* common = FindCommonRoot(data.pointerEnter.get(), newEnter);
  if (GameObject* old = data.pointerEnter.get()) {
    for (Transform* t = old->transform(); t != nullptr; t = t->parent()) {
      if (common != nullptr && t == common->transform()) break;
      GameObject* go = t->gameObject();
      ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
      data.hovered.erase(std::remove(data.hovered.begin(), data.hovered.end(), Ref<GameObject>(go)), data.hovered.end());
    }
  }
  data.pointerEnter = newEnter;
  // Climbs from the new object, so children are entered before parents. Without a common ancestor
  // it runs up to the top of the hierarchy.
  for (Transform* t = newEnter->transform(); t != nullptr; t = t->parent()) {
    if (common != nullptr && t == common->transform()) break;
    GameObject* go = t->gameObject();
    ExecuteEvents::Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
    data.hovered.emplace_back(go);
  }
}

void EventSystem::ProcessKeys() {
  bool used = false;
  if (GameObject* sel = selected_.get()) {
    BaseEventData data;
    // A handler that calls Use() here keeps the frame's keys to itself: no move, submit or cancel
    // follows.
    ExecuteEvents::Execute<IUpdateSelectedHandler>(sel, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    used = data.used;
  }
  if (!sendNavigationEvents || used) return;
  // Read again, since the update handler may have changed the selection.
  GameObject* sel = selected_.get();
  if (sel == nullptr) return;
  AxisEventData axis;
  // The first match wins, so at most one move is sent per frame, and arrow keys take precedence
  // over the axes.
  if (Input::GetKeyDown(KeyCode::LeftArrow)) axis.moveDir = MoveDirection::Left;
  else if (Input::GetKeyDown(KeyCode::RightArrow)) axis.moveDir = MoveDirection::Right;
  else if (Input::GetKeyDown(KeyCode::UpArrow)) axis.moveDir = MoveDirection::Up;
  else if (Input::GetKeyDown(KeyCode::DownArrow)) axis.moveDir = MoveDirection::Down;
  // The named axes move once each time they leave the rest position.
  const Vector2 axes(horizontalAxis.empty() ? 0.0f : Input::GetAxisRaw(horizontalAxis),
                     verticalAxis.empty() ? 0.0f : Input::GetAxisRaw(verticalAxis));
  // An axis reading 0, 0.4, 1 over three frames moves once, at 0.4; both axes must return to zero
  // before the next move.
  if (axis.moveDir == MoveDirection::None && axes != Vector2::zero && last_axes_ == Vector2::zero) {
    if (std::fabs(axes.x) >= std::fabs(axes.y))
      axis.moveDir = axes.x > 0 ? MoveDirection::Right : MoveDirection::Left;
    else
      axis.moveDir = axes.y > 0 ? MoveDirection::Up : MoveDirection::Down;
  }
  last_axes_ = axes;
  if (axis.moveDir != MoveDirection::None) {
    // Indexed by MoveDirection, so the order must stay Left, Up, Right, Down.
    static const Vector2 vectors[] = {Vector2(-1, 0), Vector2(0, 1), Vector2(1, 0), Vector2(0, -1)};
    axis.moveVector = vectors[static_cast<int>(axis.moveDir)];
    ExecuteEvents::Execute<IMoveHandler>(sel, [&](IMoveHandler& h) { h.OnMove(axis); });
    // A move uses up the frame; submit and cancel are not looked at.
    return;
  }
  BaseEventData data;
  // An empty button name turns that event off. When both buttons go down together, submit wins.
  if (!submitButton.empty() && Input::GetButtonDown(submitButton)) {
    ExecuteEvents::Execute<ISubmitHandler>(sel, [&](ISubmitHandler& h) { h.OnSubmit(data); });
  } else if (!cancelButton.empty() && Input::GetButtonDown(cancelButton)) {
    ExecuteEvents::Execute<ICancelHandler>(sel, [&](ICancelHandler& h) { h.OnCancel(data); });
  }
}

}  // namespace ostrel::canvas
