#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a transform and an
// ordered list of components. Scenes own them; everything else holds Ref<>.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

class Scene;
class Transform;
class GameObject;
namespace detail {
std::vector<GameObject*> AllRootObjects();
}

class GameObject : public Object {
 public:
  // Creates an object in `scene`, or in the scene that objects are currently
  // created in (the active scene, or the scene being built by a load).
  static GameObject* Create(std::string name = "New Game Object", Scene* scene = nullptr);

  ~GameObject() override;

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  // Adding runs Awake (and OnEnable) at once when the object is active, unless
  // a DeferredAwakeScope holds them back. Gives nullptr (and logs) on an
  // object that is destroyed or being destroyed, and for a second Transform.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);

  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

  // All components in order, the transform first.
  std::vector<Component*> GetAllComponents() const;
  size_t componentCount() const { return components_.size(); }

  // Active objects only. A name with "/" is a path from a root ("a/b/c");
  // a leading "/" requires the first name to be a root.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  // Delivers a named message to every component of this object that answers
  // it (see Component::AddMessageHandler). With RequireReceiver a message
  // nobody answers is logged as an error; by default it is silently dropped.
  enum class SendMessageOptions { RequireReceiver = 0, DontRequireReceiver = 1 };
  bool SendMessage(const std::string& name, const std::any& argument = {},
                   SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
  // The same for this object and its descendants (active ones unless includeInactive).
  bool BroadcastMessage(const std::string& name, const std::any& argument = {},
                        SendMessageOptions options = SendMessageOptions::DontRequireReceiver,
                        bool includeInactive = false);
  // The same for this object and its ancestors.
  bool SendMessageUpwards(const std::string& name, const std::any& argument = {},
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver);

  // Names from the root to this object joined by "/".
  std::string GetPath() const;

 private:
  explicit GameObject(std::string name);
  friend class Engine;
  friend class Object;
  friend class Transform;
  friend class Scene;
  friend class DeferredAwakeScope;
  friend class Component;
  friend class Behaviour;
  friend std::vector<GameObject*> detail::AllRootObjects();
  friend class GameObjectCloner;

  // Visits this object and its descendants, parents before children (objects
  // being destroyed left out).
  template <typename F>
  void ForEachInHierarchy(F&& fn, bool includeInactive) const;

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroy_pending_ = false;
  bool destroyed_ = false;  // set when destruction begins
  // Places in the scene's lists, for removal in constant time.
  size_t scene_index_ = static_cast<size_t>(-1);
  size_t root_index_ = static_cast<size_t>(-1);
};

template <typename T>
T* FindObjectOfType(bool includeInactive = false);
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// A copy of a live object with its children: names, tags, layers, active
// flags and local poses, and every component whose type is registered with
// ComponentRegistry, its reflected fields copied. A reference field that
// points into the copied tree points at the copy; one that points outside
// keeps its target. Components of unregistered types are left out (with one
// warning per type for the run). The root's name gets "(Clone)"; without a
// parent the copy is a root of the parent-less creation scene at the
// original's world pose, with a parent it keeps the original's local pose
// under it. Awake and OnEnable of the copy run once the whole tree is built.
// A null or destroyed original gives nullptr (logged).
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
// The same, with the root placed at a world position and rotation.
GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// A copy of the object of `original` (with its tree); gives the copy's
// component that corresponds to `original`.
template <typename T, typename = std::enable_if_t<std::is_base_of_v<Component, T>>>
T* Instantiate(T* original, Transform* parent = nullptr);

namespace detail {
// The copy's counterpart of `original` (see Instantiate above).
Component* InstantiateComponent(Component* original, Transform* parent);
}  // namespace detail

}  // namespace ostrel

#include "platform/engine/core/game_object_inl.h"
