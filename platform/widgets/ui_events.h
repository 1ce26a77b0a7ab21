#pragma once
// What the event system delivers to the components of the object under the
// pointer (or the selected object). A component answers the events it
// overrides; every enabled component of the object that implements the
// interface receives each event.

#include <any>
#include <functional>

#include "platform/engine/core/component.h"
#include "platform/engine/world/input.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class GameObject;
}

namespace ostrel::ui {

class IUIEventHandler {
 public:
  virtual ~IUIEventHandler() = default;
  virtual void OnHover(bool /*isOver*/) {}
  virtual void OnPress(bool /*isPressed*/) {}
  virtual void OnClick() {}
  virtual void OnDoubleClick() {}
  virtual void OnSelect(bool /*selected*/) {}
  virtual void OnDragStart() {}
  // Pointer movement in screen pixels since the last drag event.
  virtual void OnDrag(const Vector2& /*delta*/) {}
  virtual void OnDragOver(GameObject* /*dragged*/) {}
  virtual void OnDragOut(GameObject* /*dragged*/) {}
  virtual void OnDragEnd() {}
  virtual void OnDrop(GameObject* /*dragged*/) {}
  // Wheel movement, positive away from the user.
  virtual void OnScroll(float /*delta*/) {}
  virtual void OnKey(KeyCode /*key*/) {}
  virtual void OnTooltip(bool /*show*/) {}
  // Pressing an object moves the selection to it unless one of its handlers
  // declines (items of an open list leave the selection with the list).
  virtual bool AcceptsSelection() const { return true; }
};

// Event handlers as assignable callbacks, for objects that have no class of
// their own (popup items, quick bindings). `parameter` travels with it.
class UIEventListener : public Behaviour, public IUIEventHandler {
 public:
  std::any parameter;
  bool acceptsSelection = true;
  std::function<void(GameObject*)> onClick;
  std::function<void(GameObject*)> onDoubleClick;
  std::function<void(GameObject*, bool)> onHover;
  std::function<void(GameObject*, bool)> onPress;
  std::function<void(GameObject*, bool)> onSelect;
  std::function<void(GameObject*, float)> onScroll;
  std::function<void(GameObject*)> onDragStart;
  std::function<void(GameObject*, Vector2)> onDrag;
  std::function<void(GameObject*)> onDragEnd;
  std::function<void(GameObject*, GameObject*)> onDrop;
  std::function<void(GameObject*, KeyCode)> onKey;

  // The object's listener, added when missing.
  static UIEventListener* Get(GameObject* go);

  void OnClick() override;
  void OnDoubleClick() override;
  void OnHover(bool isOver) override;
  void OnPress(bool isPressed) override;
  void OnSelect(bool selected) override;
  void OnScroll(float delta) override;
  void OnDragStart() override;
  void OnDrag(const Vector2& delta) override;
  void OnDragEnd() override;
  void OnDrop(GameObject* dragged) override;
  void OnKey(KeyCode key) override;
  bool AcceptsSelection() const override { return acceptsSelection; }
};

}  // namespace ostrel::ui
