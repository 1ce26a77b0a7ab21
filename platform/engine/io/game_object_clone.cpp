// Instantiate of live objects: a copy of a tree built through the component
// registry and reflection, references re-bound to the copy.
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

namespace {

// Types left out of copies, each warned about once for the run.
bool FirstWarningFor(const std::string& type) {
  static std::mutex mutex;
  // Never deleted, so the set stays usable for copies made while static objects are being
  // destroyed.
  static std::set<std::string>* warned = new std::set<std::string>();
  std::lock_guard<std::mutex> lock(mutex);
  return warned->insert(type).second;
}

}  // namespace

// Writes the original's references as indices into its own tables and binds
// them to the copies once the whole tree exists.
class GameObjectCloner : public ReferenceContext {
 public:
  // The order matters: Build creates the whole tree, CopyFields moves the values and queues the
  // references, and Resolve binds them when every copy exists. The position and rotation pointers
  // go together, since rotation is dereferenced whenever position is set. With a parent and no
  // position, the local pose set by Build is left alone.
  GameObject* Clone(GameObject* original, Transform* parent, const Vector3* position, const Quaternion* rotation) {
    DeferredAwakeScope defer;
    Scene* scene = parent != nullptr ? parent->gameObject()->scene() : nullptr;
    GameObject* root = Build(original, nullptr, scene);
    CopyFields();
    Resolve();
    // Only the root gets the suffix; children keep the names of their originals.
    root->SetName(root->name() + "(Clone)");
    Transform* t = root->transform();
    if (parent != nullptr) t->SetParent(parent, false);
    if (position != nullptr) {
      t->SetPositionAndRotation(*position, *rotation);
    } else if (parent == nullptr) {
      // A root copy stands where the original stands.
      t->SetPositionAndRotation(original->transform()->position(), original->transform()->rotation());
    }
    return root;
  }

  // Null for whatever has no copy, whether it lies outside the tree or was left out of it.
  // Meaningful once Build has run.
  Object* CopyOf(const Object* original) const {
    auto it = copies_.find(original);
    return it == copies_.end() ? nullptr : it->second;
  }

  // Has three outcomes: a target with a copy is written as "c" plus an index, a left-out component
  // of the tree as null, and anything else as "e" plus an index, so that the copy shares the
  // outside object with the original.
  Json WriteReference(const Object* target) const override {
    if (Object* copy = CopyOf(target)) return MakeRef("c", Index(internal_, internal_index_, copy));
    if (auto* c = dynamic_cast<const Component*>(target)) {
      // A component of the tree that was left out of the copy: nothing to point at.
      if (originals_.count(c->gameObject()) != 0) return Json(nullptr);
    }
    return MakeRef("e", Index(external_, external_index_, const_cast<Object*>(target)));
  }

  // Only queues the request; assigning waits for Resolve.
  void ReadReference(Request request) override { requests_.push_back(std::move(request)); }

 private:
  // For example, kind "c" with index 3 gives {"object": "c3"}, the form that Resolve takes apart.
  static Json MakeRef(const char* kind, size_t index) { return Json{{"object", kind + std::to_string(index)}}; }

  // Gives a target its position in the list, adding it on first sight. Referring to A, B and A
  // again yields 0, 1 and 0. List and map must grow together, or the numbers stop matching.
  static size_t Index(std::vector<ostrel::Ref<Object>>& list, std::unordered_map<const Object*, size_t>& index,
                      Object* target) {
    auto [it, added] = index.emplace(target, list.size());
    if (added) list.emplace_back(target);
    return it->second;
  }

  // Copies one object and then its children, depth first. Field values aren't touched here,
  // because they may refer to objects that haven't been built yet.
  GameObject* Build(GameObject* original, GameObject* parentCopy, Scene* scene) {
    GameObject* go = GameObject::Create(original->name(), parentCopy != nullptr ? parentCopy->scene() : scene);
    originals_.insert(original);
    copies_[original] = go;
    // The transform is entered by hand because the component loop skips it: the new object already
    // has its own.
    copies_[original->transform()] = go->transform();
    Transform* from = original->transform();
    Transform* to = go->transform();
    if (parentCopy != nullptr) to->SetParent(parentCopy->transform(), false);
    go->SetTag(original->tag());
    go->SetLayer(original->layer());
    to->SetLocalPositionAndRotation(from->localPosition(), from->localRotation());
    to->SetLocalScale(from->localScale());
    for (Component* c : original->GetAllComponents()) {
      if (c == from) continue;
      const ComponentRegistry::Entry* entry = ComponentRegistry::FindFor(*c);
      if (entry == nullptr) {
        if (FirstWarningFor(c->GetTypeName())) {
          Debug::LogWarning("Instantiate: component type " + c->GetTypeName() +
                                " is not registered, so copies leave it out (first met on '" + original->name() + "')",
                            c);
        }
        continue;
      }
      Component* copy = go->AddComponent(entry->create());
      // Without an entry in copies_, references to this component are later written as null.
      if (copy == nullptr) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c))
        if (auto* bc = dynamic_cast<Behaviour*>(copy)) bc->SetEnabled(b->enabled());
      copies_[c] = copy;
      // Remembered for CopyFields, which runs after the last child has been built.
      fields_.emplace_back(c, copy);
    }
    // The list may not change while copying, but take it whole to be safe.
    std::vector<Transform*> children = from->children();
    for (Transform* child : children) Build(child->gameObject(), go, scene);
    // Applied last, when the components and children are already attached.
    if (!original->activeSelf()) go->SetActive(false);
    return go;
  }

  // Sends each pair's values through JSON, with this cloner as the context that writes and reads
  // the references. The try sits inside the loop, so a JsonError costs that one component and the
  // rest are still copied.
  void CopyFields() {
    for (auto& [original, copy] : fields_) {
      try {
        ReferenceContext::Scope scope(this);
        const Json fields = ComponentRegistry::FieldsToJson(*original);
        ComponentRegistry::FieldsFromJson(*copy, fields);
      } catch (const JsonError& e) {
        Debug::LogError("Instantiate: copying " + original->GetTypeName() + " of '" + original->gameObject()->name() +
                            "' failed: " + e.what(),
                        original);
      }
    }
  }

  void Resolve() {
    for (auto& request : requests_) {
      const Json* id = request.json.is_object() ? &request.json["object"] : nullptr;
      // A usable id is a letter and at least one digit. Anything else, including the null written
      // for a left-out component, leaves the field unassigned.
      if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>().size() < 2) continue;
      const std::string& text = id->get_ref<const std::string&>();
      // "c12" means entry 12 of internal_; another first letter selects external_.
      const size_t index = std::stoul(text.substr(1));
      const auto& list = text[0] == 'c' ? internal_ : external_;
      if (index >= list.size()) continue;
      // Nothing is assigned when the entry no longer yields an object.
      if (Object* target = list[index].get()) request.assign(target);
    }
  }

  std::unordered_map<const Object*, Object*> copies_;  // original object or component -> copy
  // Every object visited by Build, which lets WriteReference tell a left-out component of the tree
  // from one outside it.
  std::unordered_set<const GameObject*> originals_;
  std::vector<std::pair<Component*, Component*>> fields_;
  // Mutable because WriteReference is const yet has to number the targets it meets. The vector
  // leads from number to object, the map from object to number.
  mutable std::vector<ostrel::Ref<Object>> internal_;
  mutable std::unordered_map<const Object*, size_t> internal_index_;
  mutable std::vector<ostrel::Ref<Object>> external_;
  mutable std::unordered_map<const Object*, size_t> external_index_;
  std::vector<Request> requests_;
};

namespace {

bool CheckOriginal(const GameObject* original) {
  if (original == nullptr || !original->IsAlive()) {
    Debug::LogError("Instantiate: the object to copy is null or destroyed");
    return false;
  }
  return true;
}

}  // namespace

GameObject* Instantiate(GameObject* original, Transform* parent) {
  if (!CheckOriginal(original)) return nullptr;
  // A new cloner for each call, since its tables and indices describe a single copy.
  GameObjectCloner cloner;
  return cloner.Clone(original, parent, nullptr, nullptr);
}

GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  if (!CheckOriginal(original)) return nullptr;
  GameObjectCloner cloner;
  return cloner.Clone(original, parent, &position, &rotation);
}

namespace detail {

Component* InstantiateComponent(Component* original, Transform* parent) {
  if (original == nullptr || !original->IsAlive()) {
    Debug::LogError("Instantiate: the component to copy is null or destroyed");
    return nullptr;
  }
  GameObjectCloner cloner;
  // The whole object is copied; the caller gets the copy of this component.
  GameObject* root = cloner.Clone(original->gameObject(), parent, nullptr, nullptr);
  if (root == nullptr) return nullptr;
  Object* copy = cloner.CopyOf(original);
  // Null when the component was left out of the copy or its copy is no longer alive. The cast
  // holds because a component's entry in copies_ is a component too.
  return copy != nullptr && copy->IsAlive() ? static_cast<Component*>(copy) : nullptr;
}

}  // namespace detail

}  // namespace ostrel
