/*
 * Turns drags, wheel notches and scroll bar changes into a shift of the view's position and the
 * opposite shift of the panel's clip offset. Press and Drag move the content directly and build up
 * momentum_, Scroll only adds momentum, and LateUpdate spends it once nothing is pressed, handing
 * overshoot to RestrictWithinBounds. Bounds are measured relative to the view itself, so moving
 * the view leaves them alone and the clip offset decides which part is visible. MoveRelative
 * writes the bars and OnScrollBar reads them, with ignore_callbacks_ keeping the two from
 * triggering each other.
 */
#include "platform/widgets/ui_scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_panel.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_progress_bar.h"
#include "platform/widgets/ui_tools.h"

namespace ostrel::ui {

namespace {
std::vector<Ref<UIScrollView>>& Registry() {
  static std::vector<Ref<UIScrollView>> views;
  return views;
}
constexpr float kFrame = 1.0f / 60.0f;
}  // namespace

std::vector<UIScrollView*> UIScrollView::list() {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [](const Ref<UIScrollView>& v) { return !v; }), r.end());
  std::vector<UIScrollView*> out;
  for (auto& v : r) out.push_back(v.get());
  return out;
}

UIScrollView* UIScrollView::FindAbove(const Transform* t) {
  for (const Transform* p = t; p != nullptr; p = p->parent())
    if (UIScrollView* sv = p->gameObject()->GetComponent<UIScrollView>()) return sv;
  return nullptr;
}

UIPanel* UIScrollView::panel() const {
  // Looks the panel up again while none is cached, so the view also works when called before
  // Awake.
  if (!panel_) const_cast<UIScrollView*>(this)->panel_ = GetComponent<UIPanel>();
  return panel_.get();
}

void UIScrollView::Awake() { panel_ = GetComponent<UIPanel>(); }

void UIScrollView::OnEnable() {
  list();
  Registry().emplace_back(this);
}

void UIScrollView::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const Ref<UIScrollView>& v) { return !v || v.get() == this; }),
          r.end());
}

void UIScrollView::Start() {
  // The hook holds a reference that reads as null once the view is gone, so a bar that outlives
  // the view calls nothing.
  Ref<UIScrollView> self(this);
  auto hook = [self]() {
    if (UIScrollView* sv = self.get()) sv->OnScrollBar();
  };
  if (UIProgressBar* h = horizontalScrollBar.get()) scrollbar_ids_[0] = EventDelegate::Add(h->onChange, this, hook);
  if (UIProgressBar* v = verticalScrollBar.get()) scrollbar_ids_[1] = EventDelegate::Add(v->onChange, this, hook);
  UpdateScrollbars(true);
}

Bounds UIScrollView::bounds() const { return UITools::CalculateRelativeWidgetBounds(transform(), transform()); }

bool UIScrollView::canMoveHorizontally() const {
  return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.x != 0.0f);
}

bool UIScrollView::canMoveVertically() const {
  return movement == Movement::Vertical || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.y != 0.0f);
}

bool UIScrollView::shouldMoveHorizontally() const {
  const UIPanel* p = panel();
  if (p == nullptr) return false;
  float size = bounds().size().x;
  if (p->clipping == UIPanel::Clipping::SoftClip) size += p->clipSoftness.x * 2.0f;
  // Rounding ignores an excess below half a unit: a size of 100.4 in a view of 100 counts as
  // fitting, 101 does not.
  return Mathf::RoundToInt(size - p->GetViewSize().x) > 0;
}

bool UIScrollView::shouldMoveVertically() const {
  const UIPanel* p = panel();
  if (p == nullptr) return false;
  float size = bounds().size().y;
  if (p->clipping == UIPanel::Clipping::SoftClip) size += p->clipSoftness.y * 2.0f;
  return Mathf::RoundToInt(size - p->GetViewSize().y) > 0;
}

bool UIScrollView::AllowsDrag() const {
  if (!isActiveAndEnabled()) return false;
  if (!disableDragIfFits) return true;
  return (canMoveHorizontally() && shouldMoveHorizontally()) || (canMoveVertically() && shouldMoveVertically());
}

bool UIScrollView::RestrictWithinBounds(bool instant) {
  return RestrictWithinBounds(instant, canMoveHorizontally(), canMoveVertically());
}

bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
  UIPanel* p = panel();
  if (p == nullptr) return false;
  const Bounds b = bounds();
  Vector3 constraint = p->CalculateConstrainOffset(Vector2(b.min().x, b.min().y), Vector2(b.max().x, b.max().y));
  if (!horizontal) constraint.x = 0.0f;
  if (!vertical) constraint.y = 0.0f;
  // The threshold is on the squared length, so offsets shorter than about 0.32 units are left
  // alone and do not start a spring or a correction.
  if (constraint.sqrMagnitude() <= 0.1f) return false;
  if (!instant && dragEffect == DragEffect::MomentumAndSpring) {
    Vector3 pos = transform()->localPosition() + constraint;
    pos.x = Mathf::Round(pos.x);
    pos.y = Mathf::Round(pos.y);
    SpringPanel::Begin(gameObject(), pos, 8.0f);
  } else {
    MoveRelative(constraint);
    // Only an axis that was corrected loses its momentum, so the content can keep sliding along
    // the other one.
    if (std::fabs(constraint.x) > 0.0f) momentum_.x = 0.0f;
    if (std::fabs(constraint.y) > 0.0f) momentum_.y = 0.0f;
  }
  return true;
}

void UIScrollView::DisableSpring() {
  if (SpringPanel* sp = GetComponent<SpringPanel>()) sp->SetEnabled(false);
}

void UIScrollView::UpdateScrollbars(bool /*recalculateBounds*/) {
  UIPanel* p = panel();
  if (p == nullptr) return;
  UIProgressBar* hsb = horizontalScrollBar.get();
  UIProgressBar* vsb = verticalScrollBar.get();
  if (hsb == nullptr && vsb == nullptr) return;
  const Bounds b = bounds();
  const std::array<Vector3, 4> c = p->localCorners();
  Vector2 soft = p->clipping == UIPanel::Clipping::SoftClip ? p->clipSoftness : Vector2::zero;
  // While this is set OnScrollBar returns at once, so writing the bars cannot move the content
  // they are being set from.
  ignore_callbacks_ = true;
  auto apply = [](UIProgressBar* bar, float hiddenBefore, float hiddenAfter, float contentSize, float viewSize) {
    hiddenBefore = std::max(0.0f, hiddenBefore);
    hiddenAfter = std::max(0.0f, hiddenAfter);
    const float hidden = hiddenBefore + hiddenAfter;
    // The value is the part hidden before the window over all that is hidden: with 30 units above
    // and 110 below, a bar that starts at the top gets 30 / 140 = 0.21. With nothing hidden it
    // gets 0.
    bar->Set(hidden > 0.001f ? hiddenBefore / hidden : 0.0f, false);
    if (auto* sb = dynamic_cast<UIScrollBar*>(bar))
      sb->SetBarSize(contentSize > 0.0f ? Mathf::Clamp01(viewSize / contentSize) : 1.0f);
  };
  if (hsb != nullptr) {
    const float viewMin = c[0].x + soft.x, viewMax = c[2].x - soft.x;
    const float size = std::max(b.size().x, viewMax - viewMin);
    const bool rightFirst = hsb->isInverted();
    const float left = viewMin - b.min().x, right = b.max().x - viewMax;
    apply(hsb, rightFirst ? right : left, rightFirst ? left : right, size, viewMax - viewMin);
  }
  if (vsb != nullptr) {
    const float viewMin = c[0].y + soft.y, viewMax = c[2].y - soft.y;
    const float size = std::max(b.size().y, viewMax - viewMin);
    const bool topFirst = vsb->isInverted();  // TopToBottom: 0 at the top
    const float top = b.max().y - viewMax, bottom = viewMin - b.min().y;
    apply(vsb, topFirst ? top : bottom, topFirst ? bottom : top, size, viewMax - viewMin);
  }
  ignore_callbacks_ = false;
}

void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
  UIPanel* p = panel();
  if (p == nullptr) return;
  DisableSpring();
  const Bounds b = bounds();
  if (b.min().x == b.max().x || b.min().y == b.max().y) return;
  const Vector4 clip = p->finalClipRegion();
  const std::array<Vector3, 4> c = p->localCorners();
  const float hx = (c[2].x - c[0].x) * 0.5f, hy = (c[2].y - c[0].y) * 0.5f;
  Vector2 soft = p->clipping == UIPanel::Clipping::SoftClip ? p->clipSoftness : Vector2::zero;
  // These are the window centres at which the content's ends meet the window's ends. For content
  // from y 0 down to -240 in a window 100 high without softness, top is -50 and bottom is -190.
  const float left = b.min().x + hx - soft.x, right = b.max().x - hx + soft.x;
  const float top = b.max().y - hy + soft.y, bottom = b.min().y + hy - soft.y;
  const float cx = Mathf::LerpUnclamped(left, right, x);
  const float cy = Mathf::LerpUnclamped(top, bottom, y);
  // The move is the current window centre minus the wanted one: going from a centre of -50 to -190
  // lifts the content by 140.
  Vector3 move(canMoveHorizontally() ? clip.x - cx : 0.0f, canMoveVertically() ? clip.y - cy : 0.0f, 0.0f);
  if (move.sqrMagnitude() > 0.0f) {
    Transform* t = transform();
    t->SetLocalPosition(t->localPosition() + move);
    Vector2 co = p->clipOffset();
    p->SetClipOffset(Vector2(co.x - move.x, co.y - move.y));
  }
  if (updateScrollbars) UpdateScrollbars(false);
}

void UIScrollView::ResetPosition() {
  momentum_ = Vector3::zero;
  const Vector2 pv = UIMath::GetPivotOffset(contentPivot);
  // Pivot offsets count y from the bottom and SetDragAmount counts from the top, hence the flip:
  // TopLeft (0, 1) becomes x 0, y 0.
  SetDragAmount(pv.x, 1.0f - pv.y, false);
  SetDragAmount(pv.x, 1.0f - pv.y, true);
}

void UIScrollView::OnScrollBar() {
  if (ignore_callbacks_) return;
  ignore_callbacks_ = true;
  const UIProgressBar* h = horizontalScrollBar.get();
  const UIProgressBar* v = verticalScrollBar.get();
  float x = h ? h->value() : 0.0f;
  float y = v ? v->value() : 0.0f;
  // Brings both bars to SetDragAmount's convention, x from the left and y from the top. A vertical
  // bar that is not inverted counts from the bottom.
  if (h && h->isInverted()) x = 1.0f - x;
  if (v && !v->isInverted()) y = 1.0f - y;
  // The last argument must stay false: UpdateScrollbars would write to the bar being read and
  // clear ignore_callbacks_ before this method is done.
  SetDragAmount(x, y, false);
  ignore_callbacks_ = false;
}

void UIScrollView::MoveRelative(const Vector3& relative) {
  UIPanel* p = panel();
  Transform* t = transform();
  t->SetLocalPosition(t->localPosition() + relative);
  if (p != nullptr) {
    const Vector2 co = p->clipOffset();
    p->SetClipOffset(Vector2(co.x - relative.x, co.y - relative.y));
  }
  UpdateScrollbars(false);
}

Vector3 UIScrollView::ToParent(const Vector3& world) const {
  const Transform* parent = transform()->parent();
  // Converts as a vector, so the parent's position plays no part but its scale does: under a scale
  // of 1.5, 30 world units become 20.
  return parent ? parent->InverseTransformVector(world) : world;
}

void UIScrollView::MoveAbsolute(const Vector3& absolute) { MoveRelative(ToParent(absolute)); }

Vector3 UIScrollView::ConstrainMovement(Vector3 v) const {
  switch (movement) {
    case Movement::Horizontal:
      v.y = 0.0f;
      break;
    case Movement::Vertical:
      v.x = 0.0f;
      break;
    case Movement::Custom:
      v.x *= customMovement.x;
      v.y *= customMovement.y;
      break;
    case Movement::Unrestricted:
      break;
  }
  v.z = 0.0f;
  return v;
}

void UIScrollView::Press(bool pressed) {
  if (pressed) {
    // A refused press does not set pressed_, so the drags and the release that follow it are
    // ignored.
    if (!AllowsDrag()) return;
    momentum_ = Vector3::zero;
    DisableSpring();
    pressed_ = true;
    drag_started_ = false;
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  UIPanel* p = panel();
  if (restrictWithinPanel && p != nullptr && p->constrainsContent())
    RestrictWithinBounds(dragEffect == DragEffect::None, canMoveHorizontally(), canMoveVertically());
  if (drag_started_ && onDragFinished) onDragFinished();
  drag_started_ = false;
}

void UIScrollView::Drag(const Vector2& screenDelta) {
  if (!pressed_ || !AllowsDrag()) return;
  if (!drag_started_) {
    drag_started_ = true;
    if (onDragStarted) onDragStarted();
  }
  Vector3 offset = ConstrainMovement(ToParent(Vector3(screenDelta.x, screenDelta.y, 0.0f)));
  UIPanel* p = panel();
  if (iOSDragEmulation && dragEffect == DragEffect::MomentumAndSpring && p != nullptr && p->constrainsContent()) {
    const Bounds b = bounds();
    // Measured before the move, so the drag that first crosses an edge moves in full and the next
    // ones are halved.
    const Vector3 c = p->CalculateConstrainOffset(Vector2(b.min().x, b.min().y), Vector2(b.max().x, b.max().y));
    if (std::fabs(c.x) > 0.001f) offset.x *= 0.5f;
    if (std::fabs(c.y) > 0.001f) offset.y *= 0.5f;
  }
  // The floor keeps the division below finite when no time has passed.
  const float dt = std::max(Time::unscaledDeltaTime(), 0.001f);
  // Normalises to a 1/60 s frame: 10 units in 1/30 s give a velocity of 5. The blend then takes
  // momentum about two thirds of the way there, so steady drags of 10 units per 1/60 s build it up
  // from rest as 6.7, 8.9, 9.6.
  const Vector3 velocity = offset * (kFrame / dt) * (momentumAmount / 35.0f);
  momentum_ = Vector3::Lerp(momentum_, velocity, 0.67f);
  MoveRelative(offset);
  if (restrictWithinPanel && p != nullptr && p->constrainsContent() && dragEffect != DragEffect::MomentumAndSpring)
    RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
}

void UIScrollView::Scroll(float delta) {
  if (!isActiveAndEnabled() || scrollWheelFactor == 0.0f) return;
  if (!AllowsDrag()) return;
  DisableSpring();
  // The wheel becomes momentum that covers delta * factor * 100 units in all.
  const float k = Mathf::Clamp(dampenStrength * 0.001f, 0.0001f, 1.0f);
  // With the default settings k is 0.009, and a delta of -1 gives 0.25 * 100 * 0.009 / 0.06 = 3.75
  // units per 1/60 s, which covers about 25 units before it dies out. Stronger damping raises k
  // and so the starting speed, which keeps the distance the same.
  const float speed = -delta * scrollWheelFactor * 100.0f * k / 0.06f;
  // Wheel up shows earlier content: a vertical list moves down, a horizontal one right.
  Vector3 v = canMoveVertically() ? Vector3(0.0f, speed, 0.0f) : Vector3(-speed, 0.0f, 0.0f);
  if (movement == Movement::Custom) v = Vector3(-speed * customMovement.x, speed * customMovement.y, 0.0f);
  momentum_ += v;
}

void UIScrollView::LateUpdate() {
  if (pressed_) return;
  const float dt = Time::unscaledDeltaTime();
  UIPanel* p = panel();
  if (momentum_.sqrMagnitude() > 0.0001f && dragEffect != DragEffect::None) {
    moving_ = true;
    // Gives the distance for this dt and wears momentum_ down, until its length falls to 0.01 and
    // the else branch ends the motion.
    const Vector3 moved = UIMath::SpringDampen(momentum_, dampenStrength, dt);
    MoveRelative(ConstrainMovement(moved));
    if (restrictWithinPanel && p != nullptr && p->constrainsContent()) {
      if (dragEffect == DragEffect::MomentumAndSpring) {
        const Bounds b = bounds();
        const Vector3 c = p->CalculateConstrainOffset(Vector2(b.min().x, b.min().y), Vector2(b.max().x, b.max().y));
        if (c.sqrMagnitude() > 0.1f) {
          // Dropped first, so that leftover speed does not work against the spring that takes over
          // from here.
          momentum_ = Vector3::zero;
          RestrictWithinBounds(false, canMoveHorizontally(), canMoveVertically());
        }
      } else {
        RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
      }
    }
    if (onMomentumMove) onMomentumMove();
  } else {
    momentum_ = Vector3::zero;
    // moving_ makes the callback fire once per motion and not on each idle frame.
    if (moving_) {
      moving_ = false;
      if (onStoppedMoving) onStoppedMoving();
    }
  }
}

}  // namespace ostrel::ui
