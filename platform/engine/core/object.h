#pragma once
// Base of everything the engine owns (scene objects, components, assets) and
// the weak handle through which everything else refers to them.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/engine/core/type_name.h"

namespace ostrel {

class Object;

namespace detail {
// Shared between an object and every handle to it; cleared when the object dies.
struct ObjectLife {
  Object* object = nullptr;
};
}  // namespace detail

class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();

  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Unique for the run, never reused.
  int64_t GetInstanceID() const { return instance_id_; }

  // Dotted, namespace-qualified name of the dynamic type.
  std::string GetTypeName() const { return TypeNameOf(typeid(*this)); }

  // Handles read empty once this is false.
  bool IsAlive() const { return life_->object != nullptr; }

  // Destroys at the end of the current frame (after `delaySeconds` of game time when given).
  static void Destroy(Object* object, float delaySeconds = 0.0f);
  // Destroys at once. Meant for code that runs outside the frame loop.
  static void DestroyImmediate(Object* object);
  // Moves a scene object (or the object of a component) with its children to the persistent scene.
  static void DontDestroyOnLoad(Object* object);

  const std::shared_ptr<detail::ObjectLife>& life() const { return life_; }

 protected:
  // Called by the owner just before deletion: handles read empty from here on.
  void MarkDead() { life_->object = nullptr; }
  // Destroy for objects that are neither scene objects nor components (data
  // assets): true when the object ended its own life. The loop calls it
  // without knowing the kinds of assets above it.
  virtual bool DestroyAsAsset() { return false; }
  friend class Engine;

 private:
  std::string name_;
  int64_t instance_id_;
  std::shared_ptr<detail::ObjectLife> life_;
};

// A weak handle to an engine object. Reads as empty (and compares equal to
// nullptr) once the object is destroyed, like "a destroyed object compares
// equal to nothing". Copying is cheap; it never keeps the object alive.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {  // NOLINT: implicit like a pointer
    if (object != nullptr) {
      life_ = static_cast<const Object*>(object)->life();
      ptr_ = object;
    }
  }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return (life_ && life_->object) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // True when the handle was set once and its object has since been destroyed.
  bool WasDestroyed() const { return life_ && !life_->object; }
  void Reset() {
    life_.reset();
    ptr_ = nullptr;
  }

  template <typename U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  std::shared_ptr<detail::ObjectLife> life_;
  T* ptr_ = nullptr;
};

}  // namespace ostrel
