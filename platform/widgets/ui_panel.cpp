/*
 * Gathers the widgets below a panel in draw order, limits them to a region and pushes content back
 * inside it. Enabled panels sit in a static registry that list() sorts by depth, while Find climbs
 * the transforms so that alpha and visibility combine with the panels above. View size, visibility
 * tests and constraining all rest on localCorners, which answers with the clip region or the
 * screen. The region changes through two setters that raise onClipMove, and OnAnchor goes through
 * one of them.
 */
#include "platform/widgets/ui_panel.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/spring_position.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

namespace {
// Entries can turn null while registered, so Prune runs before an entry is added and before list()
// hands out raw pointers.
std::vector<Ref<UIPanel>>& Registry() {
  static std::vector<Ref<UIPanel>> panels;
  return panels;
}
void Prune() {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [](const Ref<UIPanel>& p) { return !p; }), r.end());
}
}  // namespace

void UIPanel::SetAlpha(float value) { alpha_ = Mathf::Clamp01(value); }

// Multiplies this alpha by that of each panel above, by recursion from the parent. A search from
// this transform would find this same panel and never end. Alphas 0.5 and 0.8 give 0.4.
float UIPanel::CalculateFinalAlpha() const {
  const Transform* parent = transform()->parent();
  const UIPanel* above = parent ? Find(parent) : nullptr;
  return above ? alpha_ * above->CalculateFinalAlpha() : alpha_;
}

void UIPanel::SetDepth(int depth) { depth_ = depth; }

void UIPanel::SetBaseClipRegion(const Vector4& region) {
  if (region == base_clip_region_) return;
  base_clip_region_ = region;
  onClipMove.Invoke(this);
}

void UIPanel::SetClipOffset(const Vector2& offset) {
  if (offset == clip_offset_) return;
  clip_offset_ = offset;
  onClipMove.Invoke(this);
}

Vector4 UIPanel::finalClipRegion() const {
  return {base_clip_region_.x + clip_offset_.x, base_clip_region_.y + clip_offset_.y,
          base_clip_region_.z, base_clip_region_.w};
}

// Corners run bottom-left, top-left, top-right, bottom-right. Callers take [0] as the minimum and
// [2] as the maximum, so the order must hold. A clipping panel with the default region and no
// offset gives (-150, -100) to (150, 100).
std::array<Vector3, 4> UIPanel::localCorners() const {
  if (clipping != Clipping::None) {
    const Vector4 r = finalClipRegion();
    const float x0 = r.x - r.z * 0.5f, x1 = r.x + r.z * 0.5f;
    const float y0 = r.y - r.w * 0.5f, y1 = r.y + r.w * 0.5f;
    return {Vector3(x0, y0, 0.0f), Vector3(x0, y1, 0.0f), Vector3(x1, y1, 0.0f), Vector3(x1, y0, 0.0f)};
  }
  // The screen, seen from this panel.
  std::array<Vector3, 4> corners;
  if (UIRoot* r = root()) {
    const Vector2 size = r->localSize();
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const Transform* rt = r->transform();
    corners = {rt->TransformPoint(Vector3(-hx, -hy, 0.0f)), rt->TransformPoint(Vector3(-hx, hy, 0.0f)),
               rt->TransformPoint(Vector3(hx, hy, 0.0f)), rt->TransformPoint(Vector3(hx, -hy, 0.0f))};
  } else {
    const float hx = static_cast<float>(Screen::width()) * 0.5f;
    const float hy = static_cast<float>(Screen::height()) * 0.5f;
    corners = {Vector3(-hx, -hy, 0.0f), Vector3(-hx, hy, 0.0f), Vector3(hx, hy, 0.0f), Vector3(hx, -hy, 0.0f)};
  }
  const Transform* t = transform();
  for (Vector3& c : corners) {
    c = t->InverseTransformPoint(c);
    c.z = 0.0f;
  }
  return corners;
}

std::array<Vector3, 4> UIPanel::GetSides(const Transform* relativeTo) const {
  return UIRect::GetSides(relativeTo);
}

Vector2 UIPanel::GetViewSize() const {
  const std::array<Vector3, 4> c = localCorners();
  return {c[2].x - c[0].x, c[2].y - c[0].y};
}

namespace {
bool InsideRegion(const UIPanel* p, const Vector3& world) {
  const Vector3 local = p->transform()->InverseTransformPoint(world);
  const std::array<Vector3, 4> c = p->localCorners();
  return local.x >= c[0].x && local.x <= c[2].x && local.y >= c[0].y && local.y <= c[2].y;
}
}  // namespace

bool UIPanel::IsVisible(const Vector3& worldPos) const {
  for (const UIPanel* p = this; p != nullptr;) {
    // hasClipping leaves out ConstrainButDontClip, so such a panel limits scrolling without hiding
    // points.
    if (p->hasClipping() && !InsideRegion(p, worldPos)) return false;
    const Transform* parent = p->transform()->parent();
    p = parent ? Find(parent) : nullptr;
  }
  return true;
}

// Tests the widget's bounding box in each clipping panel's space, so a rotated widget can pass
// when only its box overlaps. Touching an edge passes too.
bool UIPanel::IsVisible(const UIWidget* widget) const {
  if (widget == nullptr) return false;
  if (widget->CalculateFinalAlpha() <= 0.001f) return false;
  const std::array<Vector3, 4> wc = widget->worldCorners();
  for (const UIPanel* p = this; p != nullptr;) {
    if (p->hasClipping()) {
      const std::array<Vector3, 4> c = p->localCorners();
      Vector3 mn, mx;
      for (int i = 0; i < 4; ++i) {
        const Vector3 v = p->transform()->InverseTransformPoint(wc[i]);
        mn = i == 0 ? v : Vector3::Min(mn, v);
        mx = i == 0 ? v : Vector3::Max(mx, v);
      }
      if (mx.x < c[0].x || mn.x > c[2].x || mx.y < c[0].y || mn.y > c[2].y) return false;
    }
    const Transform* parent = p->transform()->parent();
    p = parent ? Find(parent) : nullptr;
  }
  return true;
}

Vector3 UIPanel::CalculateConstrainOffset(const Vector2& min, const Vector2& max) const {
  const std::array<Vector3, 4> c = localCorners();
  // Soft edges shrink the area on both sides: with the default region and softness 10, x runs from
  // -140 to 140, and a rectangle from -160 to -60 gets an x offset of 20.
  const Vector2 areaMin(c[0].x + clipSoftness.x, c[0].y + clipSoftness.y);
  const Vector2 areaMax(c[2].x - clipSoftness.x, c[2].y - clipSoftness.y);
  const Vector2 o = UIMath::ConstrainRect(min, max, areaMin, areaMax);
  return {o.x, o.y, 0.0f};
}

bool UIPanel::ConstrainTargetToBounds(Transform* target, const Bounds& targetBounds, bool immediate) {
  if (target == nullptr) return false;
  const Vector3 mn = targetBounds.min(), mx = targetBounds.max();
  const Vector3 offset = CalculateConstrainOffset(Vector2(mn.x, mn.y), Vector2(mx.x, mx.y));
  if (offset.sqrMagnitude() <= 0.0f) return false;
  // The offset is in panel space but the target's position is in its parent's space, so it is
  // converted through world space, as a vector, to leave translation out.
  Vector3 local = transform()->TransformVector(offset);
  if (const Transform* parent = target->parent()) local = parent->InverseTransformVector(local);
  const Vector3 destination = target->localPosition() + local;
  if (immediate) {
    target->SetLocalPosition(destination);
    // A spring still running from an earlier call would pull the target away again, so it is
    // stopped.
    if (SpringPosition* sp = target->gameObject()->GetComponent<SpringPosition>()) sp->SetEnabled(false);
  } else {
    SpringPosition* sp = SpringPosition::Begin(target->gameObject(), destination, 13.0f);
    // Unscaled time keeps the spring moving while the time scale is 0; worldSpace is off because
    // destination is a local position.
    sp->ignoreTimeScale = true;
    sp->worldSpace = false;
  }
  return true;
}

bool UIPanel::ConstrainTargetToBounds(Transform* target, bool immediate) {
  if (target == nullptr) return false;
  return ConstrainTargetToBounds(target, UITools::CalculateRelativeWidgetBounds(transform(), target), immediate);
}

std::vector<UIWidget*> UIPanel::widgets() const {
  std::vector<UIWidget*> out;
  std::function<void(const GameObject*, bool)> walk = [&](const GameObject* go, bool self) {
    if (!go->activeInHierarchy()) return;
    // self spares the starting object, whose own UIPanel would otherwise end the walk at once.
    if (!self && go->GetComponent<UIPanel>() != nullptr) return;  // drawn by that panel
    for (UIWidget* w : go->GetComponents<UIWidget>())
      if (w->enabled()) out.push_back(w);
    for (Transform* child : go->transform()->children()) walk(child->gameObject(), false);
  };
  walk(gameObject(), true);
  // The walk lists parents before children, and a stable sort keeps that order for equal depths.
  std::stable_sort(out.begin(), out.end(),
                   [](const UIWidget* a, const UIWidget* b) { return a->depth() < b->depth(); });
  return out;
}

UIRoot* UIPanel::root() const { return UIRoot::Find(transform()); }

UIPanel* UIPanel::Find(const Transform* t, bool createIfMissing) {
  for (const Transform* p = t; p != nullptr; p = p->parent())
    if (UIPanel* panel = p->gameObject()->GetComponent<UIPanel>()) return panel;
  // A null t gives null even with createIfMissing, as there is no root to hold a new panel.
  if (createIfMissing && t != nullptr) return t->root()->gameObject()->AddComponent<UIPanel>();
  return nullptr;
}

std::vector<UIPanel*> UIPanel::list() {
  Prune();
  std::vector<UIPanel*> out;
  for (const Ref<UIPanel>& p : Registry()) out.push_back(p.get());
  std::stable_sort(out.begin(), out.end(), [](const UIPanel* a, const UIPanel* b) { return a->depth_ < b->depth_; });
  return out;
}

int UIPanel::nextUnusedDepth() {
  // Starting at -1 makes the answer 0 with no panels or only negative depths; depths 0 and 3 give
  // 4.
  int depth = -1;
  for (UIPanel* p : list()) depth = std::max(depth, p->depth_);
  return depth + 1;
}

void UIPanel::OnEnable() {
  Prune();
  Registry().emplace_back(this);
  UIRect::OnEnable();
}

void UIPanel::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const Ref<UIPanel>& p) { return !p || p.get() == this; }),
          r.end());
}

// NaN marks an edge that is not anchored. With one edge of a pair, the other follows from the
// current size; with neither, that axis stays as it is.
void UIPanel::OnAnchor(float left, float bottom, float right, float top) {
  if (clipping == Clipping::None) return;
  const Vector3 pos = transform()->localPosition();
  Vector4 region = base_clip_region_;
  if (!std::isnan(left) || !std::isnan(right)) {
    const float l = std::isnan(left) ? right - region.z : left;
    const float r = std::isnan(right) ? left + region.z : right;
    // finalClipRegion adds the clip offset back, so it is taken off here along with the panel's
    // position. With width 300, left 50 and no right, r is 350 and the centre 200; at position 20
    // with offset 10, x becomes 170.
    region.x = (l + r) * 0.5f - pos.x - clip_offset_.x;
    region.z = r - l;
  }
  if (!std::isnan(bottom) || !std::isnan(top)) {
    const float b = std::isnan(bottom) ? top - region.w : bottom;
    const float t = std::isnan(top) ? bottom + region.w : top;
    region.y = (b + t) * 0.5f - pos.y - clip_offset_.y;
    region.w = t - b;
  }
  SetBaseClipRegion(region);
}

}  // namespace ostrel::ui
