#include "platform/canvas/rect_transform.h"

#include <cmath>

#include "platform/canvas/layout.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ray.h"
#include "platform/engine/transform.h"

namespace ostrel::canvas {

namespace {
Vector2 Lerp2(const Vector2& a, const Vector2& b, const Vector2& t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
}  // namespace

RectTransform* RectTransform::Of(GameObject* go) {
  if (go == nullptr) return nullptr;
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRectTransform() const {
  Transform* p = gameObject() ? transform()->parent() : nullptr;
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
  const RectTransform* p = parentRectTransform();
  return p ? p->rect() : Rect::zero;
}

Rect RectTransform::rect() const {
  const Rect pr = parentRect();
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

void RectTransform::SetOffsetMin(const Vector2& v) {
  const Vector2 offset = v - offsetMin();
  size_delta_ -= offset;
  anchored_position_ += Vector2::Scale(offset, Vector2::one - pivot_);
  Changed(true);
}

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
void RectTransform::SetAnchors(const Vector2& min, const Vector2& max) {
  if (min == anchor_min_ && max == anchor_max_) return;
  anchor_min_ = min;
  anchor_max_ = max;
  Changed(true);
}
void RectTransform::SetPivot(const Vector2& v) {
  if (v == pivot_) return;
  pivot_ = v;
  Changed(true);
}
void RectTransform::SetAnchoredPosition(const Vector2& v) {
  if (v == anchored_position_) return;
  anchored_position_ = v;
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
  pos[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
  const bool shape = amin != anchor_min_ || amax != anchor_max_ || sd != size_delta_;
  if (!shape && pos == anchored_position_) return;
  anchor_min_ = amin;
  anchor_max_ = amax;
  size_delta_ = sd;
  anchored_position_ = pos;
  Changed(shape);
}

void RectTransform::WriteLocalPosition() const {
  const Rect pr = parentRect();
  const Vector2 ref = Lerp2(anchor_min_, anchor_max_, pivot_);
  const Vector2 p(pr.x + pr.width * ref.x + anchored_position_.x, pr.y + pr.height * ref.y + anchored_position_.y);
  Transform* t = transform();
  const Vector3 old = t->localPosition();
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
  notified_size_ = size;
  for (auto* listener : gameObject()->GetComponents<IRectTransformListener>()) {
    auto* c = dynamic_cast<Component*>(listener);
    if (c != nullptr && !c->isActiveAndEnabled()) continue;
    listener->OnRectTransformDimensionsChange();
  }
}

void RectTransform::Changed(bool shapeChanged) {
  if (gameObject() == nullptr) return;
  WriteLocalPosition();
  if (!shapeChanged) return;
  NotifySizeChange();
  // Children are placed relative to this rect's corner, which moves with its size and pivot.
  for (Transform* child : transform()->children())
    if (auto* rt = child->gameObject()->GetComponent<RectTransform>()) rt->Changed(true);
}

void RectTransform::OnEnable() {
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
  const Vector3 normal = t->rotation() * Vector3::back;
  const float denom = Vector3::Dot(ray.direction, normal);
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
