/*
 * Takes one spring step per update, in world or local space, until the squared distance left is no
 * more than a threshold fixed on the first step. It then disables itself, runs the callback and
 * sends the optional message, with current() naming this spring during both.
 */
#include "platform/widgets/spring_position.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_math.h"
#include "platform/widgets/ui_scroll_view.h"

namespace ostrel::ui {

namespace {
Ref<SpringPosition> g_current;
}

SpringPosition* SpringPosition::current() { return g_current.get(); }

SpringPosition* SpringPosition::Begin(GameObject* go, const Vector3& pos, float strength) {
  SpringPosition* sp = go->GetComponent<SpringPosition>();
  if (sp == nullptr) sp = go->AddComponent<SpringPosition>();
  sp->target = pos;
  sp->strength = strength;
  sp->onFinished = nullptr;
  // Zero makes the next update compute a new threshold. A spring re-aimed while running keeps the
  // one from its earlier start.
  if (!sp->enabled()) {
    sp->threshold_ = 0.0f;
    sp->SetEnabled(true);
  }
  return sp;
}

void SpringPosition::Start() {
  if (updateScrollView) scroll_view_ = UIScrollView::FindAbove(transform());
}

void SpringPosition::Update() {
  const float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  Transform* t = transform();
  Vector3 p = worldSpace ? t->position() : t->localPosition();
  // From 100 units away, world space gives 10000 * 0.001 = 10, a stop within about 3.2 units;
  // local space gives 0.1, about 0.32 units.
  if (threshold_ == 0.0f) threshold_ = (target - p).sqrMagnitude() * (worldSpace ? 0.001f : 0.00001f);
  p = UIMath::SpringLerp(p, target, strength, dt);
  if (worldSpace)
    t->SetPosition(p);
  else
    t->SetLocalPosition(p);
  const Vector3 after = worldSpace ? t->position() : t->localPosition();
  if (threshold_ >= (target - after).sqrMagnitude()) {
    // Comes before Finish, so a callback may restart the spring through Begin.
    SetEnabled(false);
    Finish();
  }
  if (updateScrollView) {
    if (!scroll_view_) scroll_view_ = UIScrollView::FindAbove(t);
    if (UIScrollView* sv = scroll_view_.get()) sv->UpdateScrollbars(true);
  }
}

void SpringPosition::Finish() {
  Ref<SpringPosition> previous = g_current;
  g_current = this;
  if (onFinished) onFinished();
  if (GameObject* receiver = eventReceiver.get())
    if (!callWhenFinished.empty()) receiver->SendMessage(callWhenFinished, this);
  g_current = previous;
}

}  // namespace ostrel::ui
