#pragma once
// Creates a new scene object, named after a component type, carrying a new
// component of that type.

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/core/type_name.h"
#include "platform/engine/math/vector.h"

namespace MOSK::Tools {

class ObjectFactory {
 public:
  template <typename T>
  static T* CreateObject(ostrel::Transform* parent, const ostrel::Vector3& localPosition,
                         const ostrel::Quaternion& localRotation, const ostrel::Vector3& localScale) {
    ostrel::GameObject* go = ostrel::GameObject::Create(ostrel::TypeName<T>());
    ostrel::Transform* t = go->transform();
    t->SetParent(parent, false);
    t->SetLocalPosition(localPosition);
    t->SetLocalRotation(localRotation);
    t->SetLocalScale(localScale);
    return go->AddComponent<T>();
  }
};

}  // namespace MOSK::Tools
