/*
 * Keeps the object tree and the poses in it. Position, rotation and scale are held relative to the
 * parent; world values are worked out on each call by walking up parent_, and world setters
 * convert back into the parent's space, so moving a parent needs no update of its children. An
 * object with a parent is listed in that parent's children_, a root in its scene's root list, and
 * SetParent must keep link, lists and scene in step.
 */
#include "platform/engine/core/transform.h"

#include <algorithm>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"

namespace ostrel {

namespace {
// Gives 0 for an axis whose scale is 0, instead of infinity or NaN: (6, 4, 5) by (2, 0, 1) is (3,
// 0, 5). What a zero scale flattened cannot be recovered.
Vector3 DivideScale(const Vector3& v, const Vector3& s) {
  auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return Vector3(div(v.x, s.x), div(v.y, s.y), div(v.z, s.z));
}
}  // namespace

// ---- hierarchy

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("Transform child out of bounds", this);
    return nullptr;
  }
  return children_[static_cast<size_t>(index)];
}

namespace {
// The first match of the path below `from`, trying every child of a matching
// name in order (two siblings may share a name).
const Transform* FindPath(const Transform* from, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // The whole path has been matched. A trailing slash ends here too, so "Arm/" finds the same as
  // "Arm".
  if (path.empty()) return from;
  const size_t slash = path.find('/');
  const std::string_view part = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  // Going above a root fails the search.
  if (part == "..") return from->parent() != nullptr ? FindPath(from->parent(), rest) : nullptr;
  for (const Transform* child : from->children()) {
    if (child->gameObject()->name() != part) continue;
    // A dead end moves on to the next sibling: with two children named Arm, "Arm/Hand" is found
    // even if only the second has a Hand.
    if (const Transform* found = FindPath(child, rest)) return found;
  }
  return nullptr;
}
}  // namespace

Transform* Transform::Find(std::string_view path) const {
  const Transform* found = FindPath(this, path);
  // A path that leads back to the start, such as "", "/" or "Arm/..", counts as not found.
  return found == this ? nullptr : const_cast<Transform*>(found);
}

// A transform counts as a child of itself. SetParent relies on this to refuse an object as its own
// parent.
bool Transform::IsChildOf(const Transform* parent) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_)
    if (t == parent) return true;
  return false;
}

// Every refusal comes before the first change, so a rejected call leaves the hierarchy as it was.
// With worldPositionStays false the local pose is kept, and the object moves in the world along
// with its new parent's frame.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (gameObject()->destroyed_ || (newParent != nullptr && newParent->gameObject()->destroyed_)) {
    Debug::LogError("Cannot move '" + gameObject()->name() + "' " +
                        (newParent != nullptr ? "under '" + newParent->gameObject()->name() + "'" : std::string("to the root")) +
                        ": the object is being destroyed.",
                    this);
    return;
  }
  if (newParent != nullptr && newParent->IsChildOf(this)) {
    Debug::LogError("Cannot make '" + gameObject()->name() + "' a child of its own descendant '" +
                        newParent->gameObject()->name() + "'.",
                    this);
    return;
  }
  Vector3 worldPos;
  Quaternion worldRot;
  Vector3 worldScale;
  // Has to be read before parent_ changes, because these getters walk the old chain.
  if (worldPositionStays) {
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }

  GameObject* go = gameObject();
  Scene* oldScene = go->scene();
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else if (oldScene != nullptr) {
    oldScene->RemoveRoot(go);
  }
  parent_ = newParent;
  Engine& engine = Engine::Current();
  if (newParent != nullptr) {
    newParent->children_.push_back(this);
    Scene* target = newParent->gameObject()->scene();
    if (target != oldScene) {
      // Ownership follows the new parent's scene; the object is no root, so
      // MoveToScene leaves the root list alone.
      engine.MoveToScene(go, target);
    }
  } else if (oldScene != nullptr) {
    // A detached object becomes a root of the scene it is already in, whichever scene is active.
    oldScene->AddRoot(go);
  }

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // A world scale of 6 under a parent scale of 2 becomes a local 3. Parent axes scaled to 0 give
    // a local 0.
    Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::one;
    local_scale_ = DivideScale(worldScale, parentScale);
  }
  // Comes last, so that it works on the final parent and scene.
  engine.SetHierarchyActive(go);
}

void Transform::DetachChildren() {
  // A copy, because each SetParent call erases from children_ during the loop.
  std::vector<Transform*> kids = children_;
  for (Transform* child : kids) child->SetParent(nullptr, true);
}

int Transform::GetSiblingIndex() const {
  if (parent_ != nullptr) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  Scene* scene = gameObject()->scene();
  if (scene == nullptr) return 0;
  // Closes the holes left by removed roots, so that the index counts real objects only.
  scene->CompactRoots();
  auto it = std::find(scene->roots_.begin(), scene->roots_.end(), gameObject());
  return static_cast<int>(it - scene->roots_.begin());
}

namespace {
// The index applies to the list after the item is taken out: moving A to 1 in A, B, C gives B, A,
// C. It is clamped, so -1 means first and 99 last; an item not in the list changes nothing.
template <typename T>
void MoveInList(std::vector<T>& list, T item, int index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  if (parent_ != nullptr) {
    MoveInList(parent_->children_, this, index);
  } else if (Scene* scene = gameObject()->scene()) {
    scene->CompactRoots();
    MoveInList(scene->roots_, gameObject(), index);
    // The move shifts other roots as well, and each root's stored index must match its place in
    // the list. The compaction above leaves no null entries to trip over.
    for (size_t i = 0; i < scene->roots_.size(); ++i) scene->roots_[i]->root_index_ = i;
  }
}

// Relies on the clamp in MoveInList to turn the huge index into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// ---- pose

Vector3 Transform::localEulerAngles() const { return local_rotation_.eulerAngles(); }
void Transform::SetLocalEulerAngles(const Vector3& euler) { local_rotation_ = Quaternion::Euler(euler); }

// Applies scale, then rotation, then position at each level, from this transform out to the root.
// With scale 2 and position 10 on x, a local 3 becomes 16.
Vector3 Transform::TransformPoint(const Vector3& p) const {
  Vector3 out = p;
  for (const Transform* t = this; t != nullptr; t = t->parent_)
    out = t->local_rotation_ * Vector3::Scale(t->local_scale_, out) + t->local_position_;
  return out;
}

// Undoes TransformPoint in reverse: the recursion strips the outermost ancestor first, then each
// level subtracts, unrotates and unscales, so 16 becomes (16 - 10) / 2 = 3.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  Vector3 out = parent_ ? parent_->InverseTransformPoint(p) : p;
  return DivideScale(Quaternion::Inverse(local_rotation_) * (out - local_position_), local_scale_);
}

// The same walk without the positions, for offsets: scale changes the length, which
// TransformDirection leaves alone.
Vector3 Transform::TransformVector(const Vector3& v) const {
  Vector3 out = v;
  for (const Transform* t = this; t != nullptr; t = t->parent_)
    out = t->local_rotation_ * Vector3::Scale(t->local_scale_, out);
  return out;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  Vector3 out = parent_ ? parent_->InverseTransformVector(v) : v;
  return DivideScale(Quaternion::Inverse(local_rotation_) * out, local_scale_);
}

Vector3 Transform::TransformDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
  return Quaternion::Inverse(rotation()) * d;
}

// Starts at the parent, because the local position is already expressed in the parent's space.
Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(local_position_) : local_position_;
}

void Transform::SetPosition(const Vector3& p) {
  local_position_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
  Quaternion q = local_rotation_;
  for (const Transform* t = parent_; t != nullptr; t = t->parent_) q = t->local_rotation_ * q;
  return q;
}

void Transform::SetRotation(const Quaternion& q) {
  // World rotation is parent times local, so the parent's inverse goes on the left; quaternion
  // products do not commute.
  local_rotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
}

Vector3 Transform::eulerAngles() const { return rotation().eulerAngles(); }
void Transform::SetEulerAngles(const Vector3& euler) { SetRotation(Quaternion::Euler(euler)); }

// The order is free, as an object's own rotation does not affect its position.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

// Multiplies the scales per axis and ignores the rotations between levels, so it is exact only
// while the axes of the levels stay aligned.
Vector3 Transform::lossyScale() const {
  Vector3 s = local_scale_;
  for (const Transform* t = parent_; t != nullptr; t = t->parent_) s = Vector3::Scale(t->local_scale_, s);
  return s;
}

Vector3 Transform::forward() const { return rotation() * Vector3::forward; }
Vector3 Transform::right() const { return rotation() * Vector3::right; }
Vector3 Transform::up() const { return rotation() * Vector3::up; }
void Transform::SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f, Vector3::up)); }

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 m = Matrix4x4::TRS(local_position_, local_rotation_, local_scale_);
  // The parent's matrix goes on the left so that the local transform is applied first.
  return parent_ ? parent_->localToWorldMatrix() * m : m;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

// Self space follows the object's axes but not its scale: moving by 1 covers one world unit even
// at scale 3.
void Transform::Translate(const Vector3& translation, Space relativeTo) {
  if (relativeTo == Space::World)
    SetPosition(position() + translation);
  else
    SetPosition(position() + TransformDirection(translation));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
  Quaternion r = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self)
    local_rotation_ = local_rotation_ * r;
  else
    SetRotation(r * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
  if (relativeTo == Space::Self)
    SetRotation(rotation() * Quaternion::AngleAxis(angle, axis));
  else
    SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  // Turns the offset from the point: half a turn about the up axis through x = 1 takes an object
  // from x = 3 to x = -1.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
  Vector3 dir = worldPosition - position();
  // A target closer than about a millionth of a unit gives no usable direction, so the rotation is
  // kept.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

}  // namespace ostrel
