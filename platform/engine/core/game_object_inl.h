/*
 * Finds components by type by walking object hierarchies: down through children, up through
 * parents, or down from each scene root in turn. The Component versions forward to the owning
 * object, and the global finders run the downward search on every root. Unless inactive objects
 * are asked for, a downward walk skips an inactive object with its whole subtree, while an upward
 * walk skips just that object and goes on.
 */
#pragma once
// Template lookups that need Transform and the engine's scene list.

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

template <typename F>
void GameObject::ForEachInHierarchy(F&& fn, bool includeInactive) const {
  // Returning here prunes the whole subtree. Destroyed objects are left out even when
  // includeInactive is set.
  if (destroyed_ || (!includeInactive && !active_in_hierarchy_)) return;
  fn(const_cast<GameObject*>(this));
  // The loop runs over the live child list, so fn should not add, remove or reparent children of
  // the objects being walked.
  for (Transform* child : transform_->children_)
    child->gameObject()->ForEachInHierarchy(fn, includeInactive);
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  // Depth-first, parents before children, like the engine.
  struct Walker {
    // ForEachInHierarchy cannot stop early, so this walk recurses by itself and ends at the first
    // match.
    static T* Walk(const GameObject* go, bool includeInactive) {
      if (go->destroyed_ || (!includeInactive && !go->activeInHierarchy())) return nullptr;
      if (T* t = go->GetComponent<T>()) return t;
      for (Transform* child : go->transform()->children())
        if (T* t = Walk(child->gameObject(), includeInactive)) return t;
      return nullptr;
    }
  };
  found = Walker::Walk(this, includeInactive);
  return found;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  ForEachInHierarchy(
      [&out](GameObject* go) {
        for (T* t : go->GetComponents<T>()) out.push_back(t);
      },
      includeInactive);
  return out;
}

template <typename T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  // Starts at the object's own transform, so its own components are looked at before those of any
  // parent.
  for (const Transform* t = transform_; t != nullptr; t = t->parent()) {
    const GameObject* go = t->gameObject();
    // Goes on instead of returning: an inactive child under an active parent still finds the
    // parent's component.
    if (go->destroyed_ || (!includeInactive && !go->activeInHierarchy())) continue;
    if (T* found = go->GetComponent<T>()) return found;
  }
  return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const {
  std::vector<T*> out;
  for (const Transform* t = transform_; t != nullptr; t = t->parent()) {
    const GameObject* go = t->gameObject();
    if (go->destroyed_ || (!includeInactive && !go->activeInHierarchy())) continue;
    for (T* found : go->GetComponents<T>()) out.push_back(found);
  }
  return out;
}

template <typename T> T* Component::GetComponent() const { return game_object_->GetComponent<T>(); }
template <typename T> std::vector<T*> Component::GetComponents() const {
  return game_object_->GetComponents<T>();
}
template <typename T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return game_object_->GetComponentInChildren<T>(includeInactive);
}
template <typename T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return game_object_->GetComponentsInChildren<T>(includeInactive);
}
template <typename T> T* Component::GetComponentInParent(bool includeInactive) const {
  return game_object_->GetComponentInParent<T>(includeInactive);
}
template <typename T> std::vector<T*> Component::GetComponentsInParent(bool includeInactive) const {
  return game_object_->GetComponentsInParent<T>(includeInactive);
}

namespace detail {
// Roots of every loaded scene (not those being unloaded) and then of the
// persistent scene, in order.
std::vector<GameObject*> AllRootObjects();
}  // namespace detail

template <typename T, typename>
T* Instantiate(T* original, Transform* parent) {
  // Gives null when the copy is not a T.
  return dynamic_cast<T*>(detail::InstantiateComponent(original, parent));
}

template <typename T>
T* FindObjectOfType(bool includeInactive) {
  // Roots are searched one after the other, so a deep match under the first root wins over a
  // component directly on the second.
  for (GameObject* root : detail::AllRootObjects()) {
    if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (GameObject* root : detail::AllRootObjects()) {
    for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  }
  return out;
}

}  // namespace ostrel
