/*
 * Computes a canvas rectangle from anchors, pivot, anchored position and size delta, and carries
 * edits through the tree. Setters store the fields and call Changed, which writes the pivot's
 * place into the Transform, tells listeners when the size differs and then goes down to the
 * children. Rects are not stored: rect() works upward through the parents on each call, while the
 * component lists, parent link and child links are cached and checked when read. GetWorldCorners
 * and the screen-point queries call SyncTransform first, because they read the Transform's
 * matrices.
 */
#include "platform/canvas/rect_transform.h"

#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_parts.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/layout.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {

namespace {
// Each axis has its own factor, so a pivot of (0, 1) takes x from a and y from b.
Vector2 Lerp2(const Vector2& a, const Vector2& b, const Vector2& t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
}  // namespace

RectTransform* RectTransform::Of(GameObject* go) {
  if (go == nullptr) return nullptr;
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

// The lists are rebuilt when the component count differs or a remembered component has died. The
// count alone would miss one component being removed and another added, which the liveness check
// catches. A rebuild overwrites the same object, so references into it do not survive as
// snapshots.
const detail::Parts& RectTransform::parts() const {
  if (!parts_) parts_ = std::make_unique<detail::Parts>();
  detail::Parts& p = *parts_;
  GameObject* go = gameObject();
  bool valid = go != nullptr && p.componentCount == go->componentCount();
  if (valid)
    for (const Ref<Component>& r : p.alive)
      if (!r) valid = false;
  if (valid || go == nullptr) return p;
  p = detail::Parts{};
  p.componentCount = go->componentCount();
  for (Component* c : go->GetAllComponents()) {
    p.alive.emplace_back(c);
    // One component may land in several lists, since each cast is tried on its own.
    if (auto* i = dynamic_cast<ILayoutElement*>(c)) p.elements.push_back({c, i});
    if (auto* i = dynamic_cast<ILayoutController*>(c)) p.controllers.push_back({c, i});
    if (auto* i = dynamic_cast<ILayoutGroup*>(c)) p.groups.push_back({c, i});
    if (auto* i = dynamic_cast<ILayoutIgnorer*>(c)) p.ignorers.push_back({c, i});
    if (auto* i = dynamic_cast<IRectTransformListener*>(c)) p.listeners.push_back({c, i});
    if (auto* i = dynamic_cast<Graphic*>(c)) p.graphics.push_back(i);
    if (auto* i = dynamic_cast<CanvasGroup*>(c)) p.canvasGroups.push_back(i);
    // Only the first canvas, mask and renderer in component order are kept; later ones are
    // ignored.
    if (auto* i = dynamic_cast<Canvas*>(c); i && !p.canvas) p.canvas = i;
    if (auto* i = dynamic_cast<Mask*>(c); i && !p.mask) p.mask = i;
    if (auto* i = dynamic_cast<CanvasRenderer*>(c); i && !p.renderer) p.renderer = i;
  }
  return p;
}

// The links are reused only while the child list has the same transforms in the same order and
// their rects are alive on the same objects. The returned vector is refilled on every call, so a
// caller that runs other code while iterating should hold a copy.
const std::vector<RectTransform*>& RectTransform::childRects() const {
  const auto& children = transform()->children();
  bool valid = children.size() == children_for_.size();
  for (size_t i = 0; valid && i < children.size(); ++i)
    valid = children[i] == children_for_[i] && child_refs_[i] && child_refs_[i]->gameObject() == children[i]->gameObject();
  if (!valid) {
    children_for_.assign(children.begin(), children.end());
    child_refs_.clear();
    for (Transform* t : children) child_refs_.emplace_back(t->gameObject()->GetComponent<RectTransform>());
  }
  child_rects_.clear();
  for (size_t i = 0; i < child_refs_.size(); ++i) {
    RectTransform* rt = child_refs_[i].get();
    // A child without a rect may get one later.
    if (rt == nullptr && (rt = children[i]->gameObject()->GetComponent<RectTransform>()) != nullptr) child_refs_[i] = rt;
    if (rt != nullptr) child_rects_.push_back(rt);
  }
  return child_rects_;
}

RectTransform* RectTransform::parentRectTransform() const {
  Transform* p = gameObject() ? transform()->parent() : nullptr;
  if (p == nullptr) return nullptr;
  // A missing parent rect is looked up again on each call, so one added later to the same parent
  // is found. Only a live result for the same parent is reused.
  if (parent_known_ && parent_for_ == p && parent_rect_) return parent_rect_.get();
  parent_for_ = p;
  parent_known_ = true;
  parent_rect_ = p->gameObject()->GetComponent<RectTransform>();
  return parent_rect_.get();
}

Rect RectTransform::parentRect() const {
  const RectTransform* p = parentRectTransform();
  return p ? p->rect() : Rect::zero;
}

// This recurses to the root through parentRect(), so its cost grows with depth. Top-down walks can
// avoid that by calling RectIn with the parent rect they already have.
Rect RectTransform::rect() const { return RectIn(parentRect()); }

Rect RectTransform::RectIn(const Rect& pr) const {
  // With a parent 1920 wide, anchors 0 to 1 and a size delta of -40, the width is 1920 - 40 =
  // 1880; a pivot of 0.25 then puts the left edge at -470. Equal anchors cancel the parent's share
  // and leave the size delta as the size.
  const Vector2 size(pr.width * (anchor_max_.x - anchor_min_.x) + size_delta_.x,
                     pr.height * (anchor_max_.y - anchor_min_.y) + size_delta_.y);
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::offsetMin() const {
  return anchored_position_ - Vector2::Scale(size_delta_, pivot_);
}
Vector2 RectTransform::offsetMax() const {
  return anchored_position_ + Vector2::Scale(size_delta_, Vector2::one - pivot_);
}

// Moves the minimum edges and leaves offsetMax where it was. With size 100, pivot 0.5 and position
// 0, offsetMin is -50; setting -30 gives an offset of 20, size 80 and position 10, so the edges
// are at -30 and 50.
void RectTransform::SetOffsetMin(const Vector2& v) {
  const Vector2 offset = v - offsetMin();
  size_delta_ -= offset;
  anchored_position_ += Vector2::Scale(offset, Vector2::one - pivot_);
  Changed(true);
}

// Mirrors SetOffsetMin: the position moves by the pivot's share of the growth, which keeps
// offsetMin fixed.
void RectTransform::SetOffsetMax(const Vector2& v) {
  const Vector2 offset = v - offsetMax();
  size_delta_ += offset;
  anchored_position_ += Vector2::Scale(offset, pivot_);
  Changed(true);
}

void RectTransform::SetAnchorMin(const Vector2& v) {
  if (v == anchor_min_) return;
  anchor_min_ = v;
  Changed(true);
}
void RectTransform::SetAnchorMax(const Vector2& v) {
  if (v == anchor_max_) return;
  anchor_max_ = v;
  Changed(true);
}
// Both anchors change before the single Changed call, so listeners never see a size made from one
// new and one old anchor.
void RectTransform::SetAnchors(const Vector2& min, const Vector2& max) {
  if (min == anchor_min_ && max == anchor_max_) return;
  anchor_min_ = min;
  anchor_max_ = max;
  Changed(true);
}
// The anchored position is kept, so the rect itself shifts. With a size delta of 100, going from
// pivot 0 to 1 moves it 100 units toward the minimum side.
void RectTransform::SetPivot(const Vector2& v) {
  if (v == pivot_) return;
  pivot_ = v;
  Changed(true);
}
void RectTransform::SetAnchoredPosition(const Vector2& v) {
  if (v == anchored_position_) return;
  anchored_position_ = v;
  // Neither the size nor the pivot-relative rect depends on the anchored position, so listeners
  // and children need no visit.
  Changed(false);
}
void RectTransform::SetSizeDelta(const Vector2& v) {
  if (v == size_delta_) return;
  size_delta_ = v;
  Changed(true);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  const Rect pr = parentRect();
  const float parentSize = i == 0 ? pr.width : pr.height;
  Vector2 sd = size_delta_;
  // For a parent 1920 wide with anchors 0 to 1, a size of 300 needs a delta of 300 - 1920 = -1620.
  // The result holds for the parent's present size; stretched anchors will still follow a later
  // resize.
  sd[i] = size - parentSize * (anchor_max_[i] - anchor_min_[i]);
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool end = edge == Edge::Top || edge == Edge::Right;
  const float anchor = end ? 1.0f : 0.0f;
  Vector2 amin = anchor_min_, amax = anchor_max_, sd = size_delta_, pos = anchored_position_;
  amin[axis] = anchor;
  amax[axis] = anchor;
  sd[axis] = size;
  // The pivot is placed so that the near edge lies at the inset. For the right edge with inset 15,
  // size 120 and pivot 0.5, the position is -15 - 60 = -75, and the rect ends 60 further on, at
  // -15 from the edge.
  pos[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
  // A pure move passes false to Changed and so skips the listeners and the subtree.
  const bool shape = amin != anchor_min_ || amax != anchor_max_ || sd != size_delta_;
  if (!shape && pos == anchored_position_) return;
  anchor_min_ = amin;
  anchor_max_ = amax;
  size_delta_ = sd;
  anchored_position_ = pos;
  Changed(shape);
}

void RectTransform::WriteLocalPositionIn(const Rect& pr) const {
  const Vector2 ref = Lerp2(anchor_min_, anchor_max_, pivot_);
  // The parent rect is relative to the parent's pivot, which is the origin of the child's local
  // position. For a parent spanning -960 to 960, anchors at 1 and an anchored position of -10, x
  // is -960 + 1920 - 10 = 950.
  const Vector2 p(pr.x + pr.width * ref.x + anchored_position_.x, pr.y + pr.height * ref.y + anchored_position_.y);
  Transform* t = transform();
  const Vector3 old = t->localPosition();
  // Depth is not governed by the rect, so the existing z is carried over.
  if (old.x != p.x || old.y != p.y) t->SetLocalPosition(Vector3(p.x, p.y, old.z));
}

void RectTransform::SyncTransform() const {
  if (gameObject() == nullptr) return;
  if (const RectTransform* p = parentRectTransform()) p->SyncTransform();
  WriteLocalPosition();
}

void RectTransform::NotifySizeChange() {
  const Vector2 size = rect().size();
  if (size == notified_size_) return;
  // The size is recorded before the callbacks, so a listener that causes another change of equal
  // size does not start a second round.
  notified_size_ = size;
  // This is a copy because a callback may add or remove components and make parts() rebuild its
  // lists. The live() test then skips listeners destroyed by an earlier callback.
  const auto listeners = parts().listeners;
  for (const auto& l : listeners)
    if (l.live()) l.part->OnRectTransformDimensionsChange();
}

// The order is own position, own listeners, then children. Children are visited even if this size
// stayed the same, since a pivot change alone moves their origin. Without a game object only the
// fields are kept.
void RectTransform::Changed(bool shapeChanged) {
  if (gameObject() == nullptr) return;
  WriteLocalPosition();
  if (!shapeChanged) return;
  NotifySizeChange();
  // Children are placed relative to this rect's corner, which moves with its size and pivot.
  const std::vector<RectTransform*> children = childRects();
  for (RectTransform* rt : children) rt->Changed(true);
}

void RectTransform::OnEnable() {
  // Recording the size here without a callback makes the first notification mean a change since
  // enabling.
  notified_size_ = rect().size();
  if (RectTransform* p = parentRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(p);
}

void RectTransform::OnDisable() {
  if (RectTransform* p = parentRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(p);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = rect();
  return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMax(), 0.0f),
          Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  SyncTransform();
  // The corners are pivot-relative, which matches the Transform's local space, so its matrix
  // applies to them directly.
  std::array<Vector3, 4> corners = GetLocalCorners();
  const Matrix4x4 m = transform()->localToWorldMatrix();
  for (Vector3& c : corners) c = m.MultiplyPoint3x4(c);
  return corners;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
  rect.SyncTransform();
  if (camera == nullptr) {
    worldPoint = Vector3(screenPoint.x, screenPoint.y, rect.transform()->position().z);
    return true;
  }
  const Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
  const Transform* t = rect.transform();
  // The sign of the normal does not matter, as it appears in both dot products and cancels in the
  // division.
  const Vector3 normal = t->rotation() * Vector3::back;
  const float denom = Vector3::Dot(ray.direction, normal);
  // A ray nearly parallel to the plane has no usable hit, and a negative distance puts the plane
  // behind the ray's origin. In both cases worldPoint is left unwritten.
  if (std::fabs(denom) < 1e-6f) return false;
  const float distance = Vector3::Dot(t->position() - ray.origin, normal) / denom;
  if (distance < 0.0f) return false;
  worldPoint = ray.GetPoint(distance);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  // The call above has already synced the transforms, so the inverse uses current positions.
  const Vector3 local = rect.transform()->InverseTransformPoint(world);
  localPoint = Vector2(local.x, local.y);
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  const Rect r = rect.rect();
  // Inclusive on every edge, so points on a shared border hit the topmost rect.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Bounds RectTransformUtility::CalculateRelativeBounds(const RectTransform& relativeTo, const RectTransform& child) {
  const Matrix4x4 toLocal = relativeTo.transform()->worldToLocalMatrix();
  relativeTo.SyncTransform();
  const auto corners = child.GetWorldCorners();
  // Seeding from a real corner keeps the origin out of the box unless the corners span it. A
  // rotated child gives the axis-aligned box around its corners.
  Vector3 mn = toLocal.MultiplyPoint3x4(corners[0]), mx = mn;
  for (const Vector3& c : corners) {
    const Vector3 p = toLocal.MultiplyPoint3x4(c);
    mn = Vector3::Min(mn, p);
    mx = Vector3::Max(mx, p);
  }
  Bounds b;
  b.SetMinMax(mn, mx);
  return b;
}

Bounds RectTransformUtility::CalculateRelativeRectTransformBounds(const RectTransform& relativeTo,
                                                                  const RectTransform& child) {
  Bounds b = CalculateRelativeBounds(relativeTo, child);
  for (RectTransform* rt : child.GetComponentsInChildren<RectTransform>())
    if (rt != &child) b.Encapsulate(CalculateRelativeBounds(relativeTo, *rt));
  return b;
}

}  // namespace ostrel::canvas
