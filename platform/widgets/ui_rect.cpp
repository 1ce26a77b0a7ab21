/*
 * Resolves edge anchors into rectangle edges. UpdateAnchors and Update both lead to
 * UpdateAnchorsInternal, which resolves the four edges through ResolveEdge and hands them to the
 * derived class's OnAnchor in the parent's space. ResolveEdge first brings an anchored target
 * rectangle up to date, so a chain of anchors settles from its far end whatever order the objects
 * update in. The frame number and the anchoring_ flag, kept per rectangle, prevent repeated work
 * within a frame and endless recursion.
 */
#include "platform/widgets/ui_rect.h"

#include <cmath>
#include <limits>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/time.h"
#include "platform/widgets/ui_root.h"

namespace ostrel::ui {

namespace {
// Marks an edge without a target. NaN is not equal even to itself, so OnAnchor has to test for it
// with std::isnan, not with ==.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

Vector3 ToSpace(const Transform* relativeTo, const Vector3& world) {
  return relativeTo ? relativeTo->InverseTransformPoint(world) : world;
}
}  // namespace

std::array<Vector3, 4> UIRect::worldCorners() const {
  std::array<Vector3, 4> corners = localCorners();
  const Transform* t = transform();
  for (Vector3& c : corners) c = t->TransformPoint(c);
  return corners;
}

std::array<Vector3, 4> UIRect::GetSides(const Transform* relativeTo) const {
  const std::array<Vector3, 4> c = worldCorners();
  std::array<Vector3, 4> sides = {
      Vector3::Lerp(c[0], c[1], 0.5f),  // left
      Vector3::Lerp(c[1], c[2], 0.5f),  // top
      Vector3::Lerp(c[2], c[3], 0.5f),  // right
      Vector3::Lerp(c[3], c[0], 0.5f),  // bottom
  };
  for (Vector3& s : sides) s = ToSpace(relativeTo, s);
  return sides;
}

std::array<Vector3, 4> UIRect::SidesOf(const Transform* target, const Transform* relativeTo) {
  GameObject* go = target->gameObject();
  if (UIRect* rect = go->GetComponent<UIRect>()) return rect->GetSides(relativeTo);
  if (UIRoot* root = go->GetComponent<UIRoot>()) {
    const Vector2 size = root->localSize();
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    std::array<Vector3, 4> sides = {Vector3(-hx, 0.0f, 0.0f), Vector3(0.0f, hy, 0.0f),
                                    Vector3(hx, 0.0f, 0.0f), Vector3(0.0f, -hy, 0.0f)};
    for (Vector3& s : sides) s = ToSpace(relativeTo, target->TransformPoint(s));
    return sides;
  }
  // A bare transform has no size: four equal points make `relative` drop out of the interpolation,
  // so only `absolute` shifts the edge.
  const Vector3 p = ToSpace(relativeTo, target->position());
  return {p, p, p, p};
}

void UIRect::SetAnchor(Transform* target) {
  leftAnchor.Set(target, 0.0f, 0);
  rightAnchor.Set(target, 1.0f, 0);
  bottomAnchor.Set(target, 0.0f, 0);
  topAnchor.Set(target, 1.0f, 0);
  UpdateAnchors();
}

void UIRect::SetAnchor(GameObject* target, int left, int bottom, int right, int top) {
  SetAnchor(target, 0.0f, left, 0.0f, bottom, 1.0f, right, 1.0f, top);
}

void UIRect::SetAnchor(GameObject* target, float leftRelative, int left, float bottomRelative,
                       int bottom, float rightRelative, int right, float topRelative, int top) {
  Transform* t = target ? target->transform() : nullptr;
  leftAnchor.Set(t, leftRelative, left);
  bottomAnchor.Set(t, bottomRelative, bottom);
  rightAnchor.Set(t, rightRelative, right);
  topAnchor.Set(t, topRelative, top);
  UpdateAnchors();
}

void UIRect::ResetAnchors() {
  leftAnchor = AnchorPoint();
  rightAnchor = AnchorPoint();
  bottomAnchor = AnchorPoint();
  topAnchor = AnchorPoint();
}

void UIRect::UpdateAnchors() {
  // Forgets the last frame, so the once-per-frame check passes even if the anchors were already
  // applied in this frame.
  anchored_frame_ = std::numeric_limits<int>::min();
  UpdateAnchorsInternal(Time::frameCount());
}

UIRect* UIRect::parentRect() const {
  for (const Transform* t = transform()->parent(); t != nullptr; t = t->parent())
    if (UIRect* r = t->gameObject()->GetComponent<UIRect>()) return r;
  return nullptr;
}

float UIRect::ResolveEdge(const AnchorPoint& anchor, bool horizontal, bool /*minSide*/) const {
  Transform* target = anchor.target.get();
  if (target == nullptr) return kUnset;
  if (UIRect* rect = target->gameObject()->GetComponent<UIRect>()) {
    // Skipping a rectangle that is already resolving breaks cycles: when A and B anchor to each
    // other, B uses A's current corners instead of calling back into A.
    if (rect != this && !rect->anchoring_ && rect->isAnchored())
      rect->UpdateAnchorsInternal(Time::frameCount());
  }
  const std::array<Vector3, 4> sides = SidesOf(target, transform()->parent());
  // With target sides at x 100 and 300, relative 0.5 and absolute -10 give 200 - 10 = 190.
  // Relative values outside 0 to 1 reach past the sides.
  if (horizontal)
    return Mathf::LerpUnclamped(sides[0].x, sides[2].x, anchor.relative) +
           static_cast<float>(anchor.absolute);
  return Mathf::LerpUnclamped(sides[3].y, sides[1].y, anchor.relative) +
         static_cast<float>(anchor.absolute);
}

void UIRect::UpdateAnchorsInternal(int frame) {
  if (anchored_frame_ == frame || anchoring_) return;
  // Leaves the frame unrecorded, so an anchor set later in the same frame still gets applied.
  if (!isAnchored()) return;
  anchored_frame_ = frame;
  anchoring_ = true;
  const float l = ResolveEdge(leftAnchor, true, true);
  const float r = ResolveEdge(rightAnchor, true, false);
  const float b = ResolveEdge(bottomAnchor, false, true);
  const float t = ResolveEdge(topAnchor, false, false);
  OnAnchor(l, b, r, t);
  anchoring_ = false;
}

void UIRect::OnEnable() {
  // Before Start this does nothing, since Start applies the anchors itself after OnStart.
  if (rect_started_ && updateAnchors == AnchorUpdate::OnEnable) UpdateAnchors();
}

void UIRect::Start() {
  if (rect_started_) return;
  rect_started_ = true;
  OnStart();
  if (isAnchored()) UpdateAnchors();
}

void UIRect::Update() {
  if (updateAnchors == AnchorUpdate::OnUpdate && isAnchored())
    UpdateAnchorsInternal(Time::frameCount());
  OnUpdate();
}

}  // namespace ostrel::ui
