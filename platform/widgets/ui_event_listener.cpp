/*
 * Turns event calls into assignable callbacks: each override hands over its own game object first,
 * then the event's arguments, and an event without a callback is ignored.
 */
#include "platform/engine/core/game_object.h"
#include "platform/widgets/ui_events.h"

namespace ostrel::ui {

UIEventListener* UIEventListener::Get(GameObject* go) {
  // The object keeps one shared listener, so assigning a callback that another caller has already
  // set replaces it. The object must not be null, as it is used unchecked.
  if (UIEventListener* l = go->GetComponent<UIEventListener>()) return l;
  return go->AddComponent<UIEventListener>();
}

void UIEventListener::OnClick() {
  if (onClick) onClick(gameObject());
}
void UIEventListener::OnDoubleClick() {
  if (onDoubleClick) onDoubleClick(gameObject());
}
void UIEventListener::OnHover(bool isOver) {
  if (onHover) onHover(gameObject(), isOver);
}
void UIEventListener::OnPress(bool isPressed) {
  if (onPress) onPress(gameObject(), isPressed);
}
void UIEventListener::OnSelect(bool selected) {
  if (onSelect) onSelect(gameObject(), selected);
}
void UIEventListener::OnScroll(float delta) {
  if (onScroll) onScroll(gameObject(), delta);
}
void UIEventListener::OnDragStart() {
  if (onDragStart) onDragStart(gameObject());
}
void UIEventListener::OnDrag(const Vector2& delta) {
  if (onDrag) onDrag(gameObject(), delta);
}
void UIEventListener::OnDragEnd() {
  if (onDragEnd) onDragEnd(gameObject());
}
void UIEventListener::OnDrop(GameObject* dragged) {
  if (onDrop) onDrop(gameObject(), dragged);
}
void UIEventListener::OnKey(KeyCode key) {
  if (onKey) onKey(gameObject(), key);
}

}  // namespace ostrel::ui
