/*
 * Keeps a widget's size, pivot, depth and colour, and derives its edges, corners and hit area from
 * them. The setters return early when nothing differs and otherwise raise the change counter, so a
 * reader can compare counts to see whether its cached data is stale. Width, height, rectangle and
 * anchor changes all pass through SetDimensions, which applies the minimum size and informs
 * derived classes and the collider.
 */
#include "platform/widgets/ui_widget.h"

#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/ui_panel.h"

namespace ostrel::ui {

void UIWidget::SetColor(const Color& c) {
  if (c == color_) return;
  color_ = c;
  MarkAsChanged();
}

void UIWidget::SetAlpha(float value) {
  if (color_.a == value) return;
  color_.a = value;
  MarkAsChanged();
}

// Alphas multiply up the parent chain: 0.5 under a parent whose final alpha is 0.5 gives 0.25.
float UIWidget::CalculateFinalAlpha() const {
  const UIRect* parent = parentRect();
  return parent ? color_.a * parent->CalculateFinalAlpha() : color_.a;
}

void UIWidget::SetDepth(int depth) {
  if (depth_ == depth) return;
  depth_ = depth;
  MarkAsChanged();
}

void UIWidget::SetWidth(int w) { SetDimensions(w, height_); }
void UIWidget::SetHeight(int h) { SetDimensions(width_, h); }

void UIWidget::SetDimensions(int w, int h) {
  // Raised before the comparison, so asking for 1 on a side already at a minimum of 2 counts as no
  // change.
  w = std::max(w, minWidth());
  h = std::max(h, minHeight());
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  // Runs after both sides are stored, so an override reads the new size.
  OnResize();
  if (autoResizeBoxCollider) ResizeCollider();
  MarkAsChanged();
}

void UIWidget::ResizeCollider() {
  const Vector4 d = drawingDimensions();
  const Vector3 centre((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0.0f);
  if (BoxCollider* box = GetComponent<BoxCollider>()) {
    box->SetCenter(centre);
    // The box keeps its own depth, since the widget is flat. The 2D collider is tried when there
    // is no 3D one.
    box->SetSize(Vector3(d.z - d.x, d.w - d.y, box->size().z));
  } else if (BoxCollider2D* flat = GetComponent<BoxCollider2D>()) {
    flat->SetOffset(Vector2(centre.x, centre.y));
    flat->SetSize(Vector2(d.z - d.x, d.w - d.y));
  }
}

void UIWidget::SetPivot(Pivot pivot) {
  if (pivot == pivot_) return;
  // The same corner is measured before and after the pivot changes, and the transform moves by the
  // difference; both readings must surround the assignment.
  const Vector3 before = worldCorners()[0];
  pivot_ = pivot;
  const Vector3 after = worldCorners()[0];
  Transform* t = transform();
  t->SetPosition(t->position() + (before - after));
  MarkAsChanged();
}

void UIWidget::SetRawPivot(Pivot pivot) {
  if (pivot == pivot_) return;
  pivot_ = pivot;
  MarkAsChanged();
}

Vector4 UIWidget::drawingDimensions() const {
  // The offset is the pivot's fraction of the size: (0.5, 0.5) on 100 by 100 gives edges -50, -50,
  // 50, 50.
  const Vector2 po = pivotOffset();
  const float left = -po.x * static_cast<float>(width_);
  const float bottom = -po.y * static_cast<float>(height_);
  return {left, bottom, left + static_cast<float>(width_), bottom + static_cast<float>(height_)};
}

std::array<Vector3, 4> UIWidget::localCorners() const {
  const Vector4 d = drawingDimensions();
  return {Vector3(d.x, d.y, 0.0f), Vector3(d.x, d.w, 0.0f), Vector3(d.z, d.w, 0.0f),
          Vector3(d.z, d.y, 0.0f)};
}

void UIWidget::SetRect(float x, float y, float w, float h) {
  Transform* t = transform();
  const Vector3 p = t->localPosition();
  t->SetLocalPosition(Vector3(x, y, p.z));
  SetDimensions(Mathf::RoundToInt(w), Mathf::RoundToInt(h));
}

UIPanel* UIWidget::panel() const { return UIPanel::Find(transform()); }

int UIWidget::raycastDepth() const {
  const UIPanel* p = panel();
  // Panel depth 2 and widget depth 5 give 2005, so the panel decides as long as widget depths stay
  // below 1000.
  return (p ? p->depth() * 1000 : 0) + depth_;
}

bool UIWidget::isVisible() const {
  if (!isActiveAndEnabled()) return false;
  if (CalculateFinalAlpha() <= 0.001f) return false;
  const UIPanel* p = panel();
  return p == nullptr || p->IsVisible(this);
}

void UIWidget::MakePixelPerfect() {
  Transform* t = transform();
  Vector3 p = t->localPosition();
  p.x = Mathf::Round(p.x);
  p.y = Mathf::Round(p.y);
  t->SetLocalPosition(p);
  const Vector3 s = t->localScale();
  t->SetLocalScale(Vector3(Mathf::Sign(s.x), Mathf::Sign(s.y), 1.0f));
}

void UIWidget::MarkAsChanged() { ++change_count_; }

void UIWidget::ForceStart() {
  if (rect_started_) return;
  // Set before the call, so a nested ForceStart from OnStart returns at once.
  rect_started_ = true;
  OnStart();
}

void UIWidget::ForceUpdate() {
  if (isAnchored()) UpdateAnchors();
  OnUpdate();
}

// NaN marks an edge without an anchor. One free edge follows the other at the current size: width
// 100 and right 300 put left at 200. With both free, the current edges stay.
void UIWidget::OnAnchor(float left, float bottom, float right, float top) {
  Transform* t = transform();
  Vector3 pos = t->localPosition();
  const Vector2 po = pivotOffset();
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  float curLeft = pos.x - po.x * w, curBottom = pos.y - po.y * h;
  float l = left, r = right, b = bottom, tp = top;
  if (std::isnan(l) && std::isnan(r)) {
    l = curLeft;
    r = curLeft + w;
  } else if (std::isnan(l)) {
    l = r - w;
  } else if (std::isnan(r)) {
    r = l + w;
  }
  if (std::isnan(b) && std::isnan(tp)) {
    b = curBottom;
    tp = curBottom + h;
  } else if (std::isnan(b)) {
    b = tp - h;
  } else if (std::isnan(tp)) {
    tp = b + h;
  }
  // The pivot's fraction between the edges is the new position: 200 and 300 with 0.5 give 250.
  pos.x = Mathf::LerpUnclamped(l, r, po.x);
  pos.y = Mathf::LerpUnclamped(b, tp, po.y);
  if (pos != t->localPosition()) t->SetLocalPosition(pos);
  SetDimensions(Mathf::RoundToInt(r - l), Mathf::RoundToInt(tp - b));
}

}  // namespace ostrel::ui
