/*
 * Apart from TweenTransform, each tween pairs a getter and a setter for one property with an
 * OnUpdate that blends from and to by the given factor. The Begin functions get the component from
 * UITweener::Begin, take the present value as the start, store the end and call
 * FinishBeginIfInstant last, when both ends are known. Alpha and colour clamp the factor to 0..1,
 * while the others let it overshoot. TweenTransform instead blends a whole pose towards another
 * transform, which it reads anew on each step.
 */
#include "platform/widgets/tweens.h"

#include "platform/engine/math/mathf.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/animated_alpha.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

namespace {
// Asked for after each step by the tweens with updateTable set, since a changed size affects the
// layout around it. Without a table above, nothing happens.
void RepositionTableAbove(Component* c) {
  if (UITable* table = c->GetComponentInParent<UITable>()) table->SetRepositionNow(true);
}
}  // namespace

// ---------------------------------------------------------------- alpha

void TweenAlpha::Cache() const {
  // A rect on the object itself wins, then an AnimatedAlpha beside it, and only then a rect among
  // the children.
  cached_ = true;
  rect_ = GetComponent<UIRect>();
  if (!rect_) animated_ = GetComponent<AnimatedAlpha>();
  if (!rect_ && !animated_) rect_ = GetComponentInChildren<UIRect>(true);
}

float TweenAlpha::value() const {
  // The search repeats while neither reference holds anything, so a target that appears later is
  // still found.
  if (!cached_ || (!rect_ && !animated_)) Cache();
  if (UIRect* r = rect_.get()) return r->alpha();
  if (AnimatedAlpha* a = animated_.get()) return a->alpha;
  return 0.0f;
}

void TweenAlpha::SetValue(float v) {
  if (!cached_ || (!rect_ && !animated_)) Cache();
  if (UIRect* r = rect_.get()) r->SetAlpha(v);
  else if (AnimatedAlpha* a = animated_.get()) a->SetAlpha(v);
}

namespace {
// Exact at both ends, unlike a + (b - a) * t.
float Blend(float a, float b, float t) { return a * (1.0f - t) + b * t; }
}  // namespace

// An overshooting factor of 1.2 counts as 1, so alpha never passes its end value.
void TweenAlpha::OnUpdate(float factor, bool) { SetValue(Blend(from, to, Mathf::Clamp01(factor))); }

TweenAlpha* TweenAlpha::Begin(GameObject* go, float duration, float alpha, float delay) {
  TweenAlpha* comp = UITweener::Begin<TweenAlpha>(go, duration, delay);
  comp->from = comp->value();
  comp->to = alpha;
  comp->FinishBeginIfInstant();
  return comp;
}

// ---------------------------------------------------------------- position

Vector3 TweenPosition::value() const {
  return worldSpace ? transform()->position() : transform()->localPosition();
}

void TweenPosition::SetValue(const Vector3& v) {
  if (worldSpace)
    transform()->SetPosition(v);
  else
    transform()->SetLocalPosition(v);
}

// Not clamped: from 10 to 20, a factor of 1.1 gives -1 + 22 = 21, which lets a curve swing past
// the target.
void TweenPosition::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

TweenPosition* TweenPosition::Begin(GameObject* go, float duration, const Vector3& pos, bool worldSpace) {
  TweenPosition* comp = UITweener::Begin<TweenPosition>(go, duration);
  // Has to precede value(), which reads the world or the local position depending on this flag.
  comp->worldSpace = worldSpace;
  comp->from = comp->value();
  comp->to = pos;
  comp->FinishBeginIfInstant();
  return comp;
}

// ---------------------------------------------------------------- scale

Vector3 TweenScale::value() const { return transform()->localScale(); }
void TweenScale::SetValue(const Vector3& v) { transform()->SetLocalScale(v); }

void TweenScale::OnUpdate(float f, bool) {
  SetValue(from * (1.0f - f) + to * f);
  if (updateTable) RepositionTableAbove(this);
}

TweenScale* TweenScale::Begin(GameObject* go, float duration, const Vector3& scale) {
  TweenScale* comp = UITweener::Begin<TweenScale>(go, duration);
  comp->from = comp->value();
  comp->to = scale;
  comp->FinishBeginIfInstant();
  return comp;
}

// ---------------------------------------------------------------- rotation

Quaternion TweenRotation::value() const { return transform()->localRotation(); }
void TweenRotation::SetValue(const Quaternion& q) { transform()->SetLocalRotation(q); }
void TweenRotation::SetStartToCurrentValue() { from = value().eulerAngles(); }
void TweenRotation::SetEndToCurrentValue() { to = value().eulerAngles(); }

void TweenRotation::OnUpdate(float f, bool) {
  // The other branch blends each angle on its own, so going from 0 to 350 passes 175 halfway
  // instead of turning back by 10.
  if (quaternionLerp)
    SetValue(Quaternion::SlerpUnclamped(Quaternion::Euler(from), Quaternion::Euler(to), f));
  else
    SetValue(Quaternion::Euler(Mathf::LerpUnclamped(from.x, to.x, f), Mathf::LerpUnclamped(from.y, to.y, f),
                               Mathf::LerpUnclamped(from.z, to.z, f)));
}

TweenRotation* TweenRotation::Begin(GameObject* go, float duration, const Quaternion& rot) {
  TweenRotation* comp = UITweener::Begin<TweenRotation>(go, duration);
  comp->from = comp->value().eulerAngles();
  // A quaternion cannot hold whole turns: a rotation of 370 degrees is the same as one of 10.
  // Longer spins need from and to set as angles.
  comp->to = rot.eulerAngles();
  comp->FinishBeginIfInstant();
  return comp;
}

// ---------------------------------------------------------------- colour

UIWidget* TweenColor::Target() const {
  // Looked up on each call instead of being cached, so a replaced widget is picked up. The
  // object's own widget wins over one below it.
  if (UIWidget* w = GetComponent<UIWidget>()) return w;
  return GetComponentInChildren<UIWidget>(true);
}

Color TweenColor::value() const {
  UIWidget* w = Target();
  // With no widget a tween begun here starts from black, and SetValue does nothing.
  return w ? w->color() : Color::black;
}

void TweenColor::SetValue(const Color& c) {
  if (UIWidget* w = Target()) w->SetColor(c);
}

void TweenColor::OnUpdate(float f, bool) {
  // Keeps every channel between its two end values even when the factor overshoots.
  const float t = Mathf::Clamp01(f);
  SetValue(Color(Blend(from.r, to.r, t), Blend(from.g, to.g, t), Blend(from.b, to.b, t), Blend(from.a, to.a, t)));
}

TweenColor* TweenColor::Begin(GameObject* go, float duration, const Color& color) {
  TweenColor* comp = UITweener::Begin<TweenColor>(go, duration);
  comp->from = comp->value();
  comp->to = color;
  comp->FinishBeginIfInstant();
  return comp;
}

// ---------------------------------------------------------------- width and height

int TweenWidth::value() const {
  UIWidget* w = GetComponent<UIWidget>();
  return w ? w->width() : 0;
}

void TweenWidth::SetValue(int v) {
  if (UIWidget* w = GetComponent<UIWidget>()) w->SetWidth(v);
}

void TweenWidth::OnUpdate(float f, bool) {
  // The blend is done in floating point and rounded at the end: from 10 to 20 at 0.33 gives 13.3,
  // so 13. Slow tweens therefore move in whole steps.
  SetValue(Mathf::RoundToInt(from * (1.0f - f) + to * f));
  if (updateTable) RepositionTableAbove(this);
}

TweenWidth* TweenWidth::Begin(UIWidget* widget, float duration, int width) {
  TweenWidth* comp = UITweener::Begin<TweenWidth>(widget->gameObject(), duration);
  comp->from = widget->width();
  comp->to = width;
  comp->FinishBeginIfInstant();
  return comp;
}

int TweenHeight::value() const {
  UIWidget* w = GetComponent<UIWidget>();
  return w ? w->height() : 0;
}

void TweenHeight::SetValue(int v) {
  if (UIWidget* w = GetComponent<UIWidget>()) w->SetHeight(v);
}

void TweenHeight::OnUpdate(float f, bool) {
  // Rounded only after blending, so rounding errors do not add up from step to step.
  SetValue(Mathf::RoundToInt(from * (1.0f - f) + to * f));
  if (updateTable) RepositionTableAbove(this);
}

TweenHeight* TweenHeight::Begin(UIWidget* widget, float duration, int height) {
  TweenHeight* comp = UITweener::Begin<TweenHeight>(widget->gameObject(), duration);
  comp->from = widget->height();
  comp->to = height;
  comp->FinishBeginIfInstant();
  return comp;
}

// ---------------------------------------------------------------- transform

void TweenTransform::OnUpdate(float f, bool isFinished) {
  // Without an end transform the step changes nothing, not even the remembered start pose.
  Transform* target = to.get();
  if (target == nullptr) return;
  Transform* t = transform();
  Vector3 p0, s0;
  Quaternion r0;
  // A given start transform is read on each step, so the motion follows it if it moves.
  if (Transform* src = from.get()) {
    p0 = src->position();
    r0 = src->rotation();
    s0 = src->localScale();
  } else {
    // The object's own pose is taken once, on the first step. Reading it on each step would blend
    // from an already moved pose and compound the motion.
    if (!have_start_) {
      have_start_ = true;
      start_pos_ = t->position();
      start_rot_ = t->rotation();
      start_scale_ = t->localScale();
    }
    p0 = start_pos_;
    r0 = start_rot_;
    s0 = start_scale_;
  }
  // Position and rotation are blended in world space but scale in local space, so under
  // differently scaled parents the final sizes can differ.
  t->SetPosition(p0 * (1.0f - f) + target->position() * f);
  t->SetLocalScale(s0 * (1.0f - f) + target->localScale() * f);
  t->SetRotation(Quaternion::SlerpUnclamped(r0, target->rotation(), f));
  if (isFinished) {
    // Lets the next run take a fresh start pose.
    have_start_ = false;
    if (parentWhenFinished) t->SetParent(target, true);
  }
}

TweenTransform* TweenTransform::Begin(GameObject* go, float duration, Transform* to) {
  // The null start selects the object's own pose, captured on the first step.
  return Begin(go, duration, nullptr, to);
}

TweenTransform* TweenTransform::Begin(GameObject* go, float duration, Transform* from, Transform* to) {
  TweenTransform* comp = UITweener::Begin<TweenTransform>(go, duration);
  comp->from = from;
  comp->to = to;
  // A reused component may have been interrupted midway and still hold an old start pose. This
  // must come before FinishBeginIfInstant, which may already apply the tween.
  comp->have_start_ = false;
  comp->FinishBeginIfInstant();
  return comp;
}

}  // namespace ostrel::ui
