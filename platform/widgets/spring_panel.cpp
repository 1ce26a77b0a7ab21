/*
 * Moves the object's local position one spring step per update, on unscaled time, and shifts the
 * panel's clip offset the opposite way, so the visible region stays put while the content slides.
 * On arrival the component disables itself and then reports, with current() naming it during the
 * callback.
 */
#include "platform/widgets/spring_panel.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_math.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"

namespace ostrel::ui {

namespace {
Ref<SpringPanel> g_current;
}

SpringPanel* SpringPanel::current() { return g_current.get(); }

SpringPanel* SpringPanel::Begin(GameObject* go, const Vector3& pos, float strength) {
  SpringPanel* sp = go->GetComponent<SpringPanel>();
  if (sp == nullptr) sp = go->AddComponent<SpringPanel>();
  sp->target = pos;
  sp->strength = strength;
  // A reused spring loses its old callback here, so callers set theirs after Begin returns.
  sp->onFinished = nullptr;
  sp->SetEnabled(true);
  return sp;
}

SpringPanel* SpringPanel::Stop(GameObject* go) {
  SpringPanel* sp = go->GetComponent<SpringPanel>();
  if (sp != nullptr && sp->enabled()) sp->SetEnabled(false);
  return sp;
}

void SpringPanel::Start() {
  panel_ = GetComponent<UIPanel>();
  scroll_view_ = GetComponent<UIScrollView>();
}

void SpringPanel::Update() { Advance(Time::unscaledDeltaTime()); }

void SpringPanel::Advance(float dt) {
  if (!panel_) panel_ = GetComponent<UIPanel>();
  if (!scroll_view_) scroll_view_ = GetComponent<UIScrollView>();
  Transform* t = transform();
  const Vector3 before = t->localPosition();
  Vector3 after = UIMath::SpringLerp(before, target, strength, dt);
  bool finished = false;
  // The distance is squared, so the snap happens within 0.1 units of the target.
  if ((after - target).sqrMagnitude() < 0.01f) {
    after = target;
    finished = true;
  }
  t->SetLocalPosition(after);
  const Vector3 offset = after - before;
  if (UIPanel* p = panel_.get()) {
    // Content moving by +5 in x lowers the offset's x by 5.
    const Vector2 co = p->clipOffset();
    p->SetClipOffset(Vector2(co.x - offset.x, co.y - offset.y));
  }
  if (UIScrollView* sv = scroll_view_.get()) sv->UpdateScrollbars(false);
  if (finished) {
    // Disabled before the callback, so a callback that calls Begin again leaves the spring
    // running.
    SetEnabled(false);
    Ref<SpringPanel> previous = g_current;
    g_current = this;
    if (onFinished) onFinished();
    g_current = previous;
  }
}

}  // namespace ostrel::ui
