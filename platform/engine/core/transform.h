#pragma once
// Position, rotation and scale of a scene object, and its place in the
// hierarchy (parent, ordered children).

#include <string_view>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

enum class Space { World = 0, Self = 1 };

class Transform : public Component {
 public:
  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Keeps the world pose when `worldPositionStays`, else keeps the local one.
  // Refuses (and logs) a parent that would make a cycle.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // A child by name, or by a relative path "a/b" ("..", the parent; empty
  // parts skipped). Siblings that share a name are all tried, in order.
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform* parent) const;  // true for itself too
  void DetachChildren();
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Local pose.
  Vector3 localPosition() const { return local_position_; }
  void SetLocalPosition(const Vector3& p) { local_position_ = p; }
  Quaternion localRotation() const { return local_rotation_; }
  void SetLocalRotation(const Quaternion& q) { local_rotation_ = q; }
  Vector3 localScale() const { return local_scale_; }
  void SetLocalScale(const Vector3& s) { local_scale_ = s; }
  Vector3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vector3& euler);
  void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    local_position_ = p;
    local_rotation_ = q;
  }

  // World pose.
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 eulerAngles() const;
  void SetEulerAngles(const Vector3& euler);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  Vector3 lossyScale() const;

  Vector3 forward() const;
  Vector3 right() const;
  Vector3 up() const;
  void SetForward(const Vector3& forward);

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  Vector3 TransformDirection(const Vector3& d) const;
  Vector3 InverseTransformDirection(const Vector3& d) const;
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  void Translate(const Vector3& translation, Space relativeTo = Space::Self);
  void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up) {
    LookAt(target.position(), worldUp);
  }

 private:
  friend class GameObject;
  friend class Engine;
  friend class Scene;

  Vector3 local_position_ = Vector3::zero;
  Quaternion local_rotation_ = Quaternion::identity;
  Vector3 local_scale_ = Vector3::one;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace ostrel
