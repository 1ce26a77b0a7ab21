/*
 * Turns a value from 0 to 1 into the size and place of a bar's widgets. Set stores the raw value,
 * redraws through the virtual ForceUpdate, and notifies only when the quantised value differs.
 * ForceUpdate records the background's change count and position, which LateUpdate compares to
 * decide on another redraw. With both widgets present, the scroll bar instead slides a foreground
 * of length bar_size_ along the track.
 */
#include "platform/widgets/ui_progress_bar.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

namespace {
Ref<UIProgressBar> g_current;

// Places w so that its rectangle spans [a, b] along the bar's axis of bg,
// in bg's parent space, keeping the other axis centred on bg.
void PlaceAlong(UIWidget* w, const UIWidget* bg, bool horizontal, float a, float b) {
  // d holds left, bottom, right and top relative to bg's origin. The result is written as w's
  // local position, so w must share bg's parent space.
  const Vector4 d = bg->drawingDimensions();
  const Vector3 bgPos = bg->transform()->localPosition();
  const Vector2 po = w->pivotOffset();
  if (horizontal) {
    const float left = bgPos.x + d.x + a, right = bgPos.x + d.x + b;
    const float bottom = bgPos.y + d.y, top = bgPos.y + d.w;
    w->SetDimensions(Mathf::RoundToInt(right - left), Mathf::RoundToInt(top - bottom));
    Vector3 p = w->transform()->localPosition();
    p.x = Mathf::LerpUnclamped(left, right, po.x);
    p.y = Mathf::LerpUnclamped(bottom, top, po.y);
    w->transform()->SetLocalPosition(p);
  } else {
    // Here a and b count down from the top edge: with that edge at 100, a = 150 and b = 200 give a
    // top of -50 and a bottom of -100.
    const float top = bgPos.y + d.w - a, bottom = bgPos.y + d.w - b;
    const float left = bgPos.x + d.x, right = bgPos.x + d.z;
    w->SetDimensions(Mathf::RoundToInt(right - left), Mathf::RoundToInt(top - bottom));
    Vector3 p = w->transform()->localPosition();
    p.x = Mathf::LerpUnclamped(left, right, po.x);
    p.y = Mathf::LerpUnclamped(bottom, top, po.y);
    w->transform()->SetLocalPosition(p);
  }
}
}  // namespace

UIProgressBar* UIProgressBar::current() { return g_current.get(); }

float UIProgressBar::value() const {
  if (numberOfSteps > 1) {
    // With 5 steps there are 4 intervals: 0.3 becomes 1.2, rounds to 1 and reads as 0.25.
    const float steps = static_cast<float>(numberOfSteps - 1);
    return Mathf::Round(raw_value_ * steps) / steps;
  }
  return raw_value_;
}

void UIProgressBar::Set(float v, bool notify) {
  const float before = value();
  raw_value_ = Mathf::Clamp01(v);
  const float after = value();
  // Quantised values are compared: with 5 steps, going from 0.30 to 0.35 stays at 0.25, so
  // onChange does not run though raw_value_ moves.
  if (before == after) {
    ForceUpdate();
    return;
  }
  // The redraw comes first, so OnValueChanged and onChange see the widgets in place.
  // OnValueChanged runs even when notify is off.
  ForceUpdate();
  OnValueChanged();
  if (notify) {
    Ref<UIProgressBar> previous = g_current;
    g_current = this;
    EventDelegate::Execute(onChange);
    g_current = previous;
  }
}

float UIProgressBar::alpha() const {
  if (UIWidget* w = foregroundWidget.get()) return w->alpha();
  if (UIWidget* w = backgroundWidget.get()) return w->alpha();
  return 1.0f;
}

void UIProgressBar::SetAlpha(float a) {
  if (UIWidget* w = foregroundWidget.get()) w->SetAlpha(a);
  if (UIWidget* w = backgroundWidget.get()) w->SetAlpha(a);
  if (Transform* t = thumb.get())
    if (UIWidget* w = t->gameObject()->GetComponent<UIWidget>()) w->SetAlpha(a);
}

void UIProgressBar::Start() { ForceUpdate(); }

void UIProgressBar::LateUpdate() {
  const UIWidget* bg = backgroundWidget.get();
  if (bg == nullptr) return;
  const Vector3 p = bg->transform()->localPosition();
  if (bg->changeCount() == bg_change_ && p == bg_position_) return;
  ForceUpdate();
}

float UIProgressBar::LocalToValue(const Vector2& local) const {
  const UIWidget* bg = backgroundWidget.get();
  if (bg == nullptr) return value();
  const Vector4 d = bg->drawingDimensions();
  // On a track from -100 to 100, a point at 50 gives 0.75, or 0.25 when inverted.
  float v = isHorizontal() ? Mathf::InverseLerp(d.x, d.z, local.x) : Mathf::InverseLerp(d.y, d.w, local.y);
  return isInverted() ? 1.0f - v : v;
}

void UIProgressBar::ForceUpdate() {
  if (const UIWidget* bg = backgroundWidget.get()) {
    bg_change_ = bg->changeCount();
    bg_position_ = bg->transform()->localPosition();
  }
  const float v = value();
  UIWidget* fg = foregroundWidget.get();
  if (fg != nullptr) {
    UIBasicSprite* sprite = dynamic_cast<UIBasicSprite*>(fg);
    if (sprite != nullptr && sprite->type() == UIBasicSprite::Type::Filled) {
      if (sprite->fillDirection() == UIBasicSprite::FillDirection::Horizontal ||
          sprite->fillDirection() == UIBasicSprite::FillDirection::Vertical) {
        sprite->SetFillDirection(isHorizontal() ? UIBasicSprite::FillDirection::Horizontal
                                                : UIBasicSprite::FillDirection::Vertical);
        sprite->SetInvert(isInverted());
      }
      sprite->SetFillAmount(v);
    } else if (const UIWidget* bg = backgroundWidget.get()) {
      const Vector2 size = bg->localSize();
      // For BottomToTop on a track 200 tall, v = 0.25 gives len 50, placed from 150 to 200 below
      // the top: the lowest quarter.
      const float len = (isHorizontal() ? size.x : size.y) * v;
      const float full = isHorizontal() ? size.x : size.y;
      // Vertical positions count from the top of the track.
      if (isHorizontal())
        PlaceAlong(fg, bg, true, isInverted() ? full - len : 0.0f, isInverted() ? full : len);
      else
        PlaceAlong(fg, bg, false, isInverted() ? 0.0f : full - len, isInverted() ? len : full);
    } else {
      // The first size seen counts as full and is kept. Scaling the current size instead would
      // shrink it at each redraw: 200, 100, 50 at value 0.5.
      if (!size_known_) {
        full_size_ = fg->localSize();
        size_known_ = true;
      }
      if (isHorizontal())
        fg->SetWidth(Mathf::RoundToInt(full_size_.x * v));
      else
        fg->SetHeight(Mathf::RoundToInt(full_size_.y * v));
    }
  }
  if (Transform* th = thumb.get()) {
    if (const UIWidget* bg = backgroundWidget.get()) {
      const Vector4 d = bg->drawingDimensions();
      const float t = isInverted() ? 1.0f - v : v;
      Vector3 local = isHorizontal() ? Vector3(Mathf::Lerp(d.x, d.z, t), (d.y + d.w) * 0.5f, 0.0f)
                                     : Vector3((d.x + d.z) * 0.5f, Mathf::Lerp(d.y, d.w, t), 0.0f);
      // Set in world space, so the thumb need not share the background's parent.
      th->SetPosition(bg->transform()->TransformPoint(local));
    }
  }
}

void UIScrollBar::SetBarSize(float size) {
  const float s = Mathf::Clamp01(size);
  if (s == bar_size_) return;
  bar_size_ = s;
  ForceUpdate();
}

void UIScrollBar::ForceUpdate() {
  UIWidget* fg = foregroundWidget.get();
  const UIWidget* bg = backgroundWidget.get();
  if (bg != nullptr) {
    bg_change_ = bg->changeCount();
    bg_position_ = bg->transform()->localPosition();
  }
  // With either widget missing the base redraw takes over, and bar_size_ has no effect.
  if (fg == nullptr || bg == nullptr) {
    UIProgressBar::ForceUpdate();
    return;
  }
  const Vector2 size = bg->localSize();
  const float full = isHorizontal() ? size.x : size.y;
  // The value moves the foreground over the free length only: a track of 200 with size 0.25 and
  // value 0.2 gives len 50 and start 30, or a = 120 for RightToLeft. At size 1, start is 0
  // whatever the value.
  const float len = full * bar_size_;
  const float start = (full - len) * value();
  // Track positions counted from the left (horizontal) or the top (vertical).
  if (isHorizontal()) {
    const float a = isInverted() ? full - start - len : start;
    PlaceAlong(fg, bg, true, a, a + len);
  } else {
    const float a = isInverted() ? start : full - start - len;
    PlaceAlong(fg, bg, false, a, a + len);
  }
}

}  // namespace ostrel::ui
