/*
 * Picks a child of this object and starts a spring that brings it to the middle of the scroll
 * view's panel. Recenter chooses the child, at start, on a later enable and after a drag, and
 * hands it to CenterOn, which can also be called directly. Both reach the view through
 * scrollView(), which finds it on first use and hooks the end of its drags.
 */
#include "platform/widgets/ui_center_on_child.h"

#include <cmath>
#include <limits>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_panel.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"

namespace ostrel::ui {

// The hook is set once and calls the callback it found there first, so several listeners can share
// the view. It holds a Ref instead of a bare pointer because the view may outlive this component.
UIScrollView* UICenterOnChild::scrollView() {
  if (!scroll_view_) {
    scroll_view_ = UIScrollView::FindAbove(transform());
  }
  UIScrollView* sv = scroll_view_.get();
  if (sv != nullptr && !hooked_) {
    hooked_ = true;
    Ref<UICenterOnChild> self(this);
    auto previous = sv->onDragFinished;
    sv->onDragFinished = [self, previous]() {
      if (previous) previous();
      if (UICenterOnChild* c = self.get())
        if (c->isActiveAndEnabled()) c->Recenter();
    };
  }
  return sv;
}

void UICenterOnChild::OnEnable() {
  // The first enable comes before Start, which centres by itself; this serves later ones.
  if (started()) Recenter();
}

void UICenterOnChild::Start() { Recenter(); }

void UICenterOnChild::Recenter() {
  UIScrollView* sv = scrollView();
  if (sv == nullptr) return;
  UIPanel* panel = sv->panel();
  if (panel == nullptr) return;
  const std::array<Vector3, 4> corners = panel->worldCorners();
  // Corners 0 and 2 lie diagonally opposite, so their mean is the centre.
  const Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  const Vector3 momentum = sv->currentMomentum();
  Transform* closest = nullptr;
  int closestIndex = -1, index = 0;
  float best = std::numeric_limits<float>::max();
  std::vector<Transform*> actives;
  // Inactive children are left out of both the list and the index, so closestIndex fits actives.
  // At equal distance the earlier child wins.
  for (Transform* t : transform()->children()) {
    if (!t->gameObject()->activeInHierarchy()) continue;
    actives.push_back(t);
    const float d = (t->position() - centre).sqrMagnitude();
    if (d < best) {
      best = d;
      closest = t;
      closestIndex = index;
    }
    ++index;
  }
  if (closest == nullptr) return;
  // A fast flick moves on by one child in its direction.
  if (nextPageThreshold > 0.0f) {
    const float speed = sv->canMoveHorizontally() ? momentum.x : momentum.y;
    if (std::fabs(speed) > nextPageThreshold) {
      // Later children are taken to lie to the right or below, so content moving left or up goes
      // towards them. With a threshold of 5, a horizontal speed of -8 and child 1 nearest, child 2
      // is chosen; past either end the nearest stays.
      const bool towardsLater = sv->canMoveHorizontally() ? speed < 0.0f : speed > 0.0f;
      const int next = closestIndex + (towardsLater ? 1 : -1);
      if (next >= 0 && next < static_cast<int>(actives.size())) closest = actives[next];
    }
  }
  CenterOn(closest);
}

void UICenterOnChild::CenterOn(Transform* target) {
  UIScrollView* sv = scrollView();
  if (sv == nullptr || target == nullptr) return;
  UIPanel* panel = sv->panel();
  if (panel == nullptr) return;
  const std::array<Vector3, 4> corners = panel->worldCorners();
  const Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  Transform* pt = panel->transform();
  Vector3 offset = pt->InverseTransformPoint(target->position()) - pt->InverseTransformPoint(centre);
  // An axis the view cannot scroll keeps its position.
  if (!sv->canMoveHorizontally()) offset.x = 0.0f;
  if (!sv->canMoveVertically()) offset.y = 0.0f;
  offset.z = 0.0f;
  // The offset is in the panel's space; the spring moves the panel in its parent's.
  Vector3 move = pt->TransformVector(offset);
  if (const Transform* parent = pt->parent()) move = parent->InverseTransformVector(move);
  // Leftover momentum would keep moving the panel against the spring.
  sv->SetCurrentMomentum(Vector3::zero);
  // The panel moves opposite to the child's offset: with no scaling, a child 120 right of the
  // centre and a panel at x = 30 give a target of -90.
  SpringPanel* sp = SpringPanel::Begin(panel->gameObject(), pt->localPosition() - move, springStrength);
  sp->onFinished = onFinished;
  centered_ = target->gameObject();
  if (onCenter) onCenter(target->gameObject());
}

}  // namespace ostrel::ui
