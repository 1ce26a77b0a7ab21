#pragma once
// Data assets: objects that hold authored values (content models, settings)
// outside any scene. They are shared (std::shared_ptr) and get
//   Awake, OnEnable  when created (CreateInstance, a copy, a load from data;
//                    a load or copy runs them once every field is set),
//   OnDisable, OnDestroy  when destroyed (Object::Destroy, DestroyImmediate)
//                    or when the last holder lets go (after Resources drops it).
// An exception leaving one of them is logged and the asset lives on.
//
// A data asset type lists its fields with OSTREL_FIELDS (or the member form)
// and is registered once at start-up:
//   DataAssetRegistry::Register<MOSK::VARN::HeroModel>();
// after which Resources::Load<HeroModel>("content/Heroes/Elena") reads
// data/content/Heroes/Elena.json, of the form
//   {"type": "MOSK.VARN.HeroModel", "fields": {"Name": "Elena", ...}}
// "type" is the registered dotted name and must be the loaded type or a type
// derived from it; "fields" (optional) are read through reflection onto the
// type's defaults, and a field the type does not have is an error. A file
// that is no data asset, names an unknown or unrelated type, or holds a bad
// field logs an error naming the file and gives nullptr. Loading through a
// base type (Resources::Load<ContentModel>) needs RegisterLoader<ContentModel>()
// unless that type is registered itself; Load<ScriptableObject> reads any.
// Resources caches by type and file, so load one asset through one type.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/io/resources.h"

namespace ostrel {

class ScriptableObject;

namespace detail {
// Awake then OnEnable, once each.
void StartScriptableObject(ScriptableObject* asset);
// OnDisable and OnDestroy (for a started asset) and marks it dead; memory
// stays with its holders.
void DestroyScriptableObject(ScriptableObject* asset);
// The deleter of every data asset's shared_ptr.
void DeleteScriptableObject(ScriptableObject* asset);

template <class T>
std::shared_ptr<T> AdoptScriptableObject(T* raw) {
  return std::shared_ptr<T>(raw, [](T* p) { DeleteScriptableObject(p); });
}
}  // namespace detail

class ScriptableObject : public Object {
 public:
  ScriptableObject() = default;
  ~ScriptableObject() override = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // A new asset with its fields' defaults; Awake and OnEnable have run.
  template <class T>
  static std::shared_ptr<T> CreateInstance() {
    static_assert(std::is_base_of_v<ScriptableObject, T>, "data assets derive from ScriptableObject");
    std::shared_ptr<T> asset = detail::AdoptScriptableObject(new T());
    detail::StartScriptableObject(asset.get());
    return asset;
  }
  // The same for a registered type name; nullptr (logged) when unknown.
  static std::shared_ptr<ScriptableObject> CreateInstance(std::string_view typeName);

  // Lifecycle state (for tests and tools).
  bool awoken() const { return awoken_; }
  bool isEnabled() const { return enabled_; }

 protected:
  bool DestroyAsAsset() override {
    detail::DestroyScriptableObject(this);
    return true;
  }

 private:
  friend void detail::StartScriptableObject(ScriptableObject*);
  friend void detail::DestroyScriptableObject(ScriptableObject*);
  friend void detail::DeleteScriptableObject(ScriptableObject*);
  bool awoken_ = false;
  bool enabled_ = false;
  bool destroyed_ = false;
};

class DataAssetRegistry {
 public:
  struct Entry {
    std::string name;
    const std::type_info* type;
    const TypeInfo* fields;
    // A new asset, not yet started.
    std::shared_ptr<ScriptableObject> (*create)();
    // The asset as the object its fields are reflected on.
    void* (*owner)(ScriptableObject* asset);
  };

  // Registers T under TypeName<T>() (or `name`) and makes Resources::Load<T>
  // read its data files. Registering a name again replaces its entry.
  template <class T>
  static void Register() {
    Register<T>(TypeName<T>());
  }
  template <class T>
  static void Register(std::string name) {
    Add(EntryFor<T>(std::move(name)));
    RegisterLoader<T>();
  }
  // Makes Resources::Load<T> read data assets of T and of registered types
  // derived from it, for a base type (abstract or not) that is not registered.
  template <class T>
  static void RegisterLoader() {
    static_assert(std::is_base_of_v<ScriptableObject, T>, "data assets derive from ScriptableObject");
    Resources::RegisterLoader<T>(
        {".json"}, [](const std::string& fullPath, const std::vector<uint8_t>& bytes) -> std::shared_ptr<T> {
          return std::dynamic_pointer_cast<T>(LoadFile(fullPath, bytes, TypeName<T>(), [](const ScriptableObject& a) {
            if constexpr (std::is_same_v<T, ScriptableObject>) {
              (void)a;
              return true;
            } else {
              return dynamic_cast<const T*>(&a) != nullptr;
            }
          }));
        });
  }

  static void Unregister(std::string_view name);
  static bool Contains(std::string_view name);
  static const Entry* Find(std::string_view name);
  // The entry of the exact dynamic type, or null.
  static const Entry* FindByType(const std::type_info& type);
  static std::vector<std::string> Names();

  // An asset read from its data form, started. Throws JsonError naming the
  // JSON path for a document that is not a data asset, an unknown type or a
  // bad field.
  static std::shared_ptr<ScriptableObject> FromJson(const Json& json);
  // The data form of an asset of a registered type.
  static Json ToJson(const ScriptableObject& asset);

  template <class T>
  static Entry EntryFor(std::string name) {
    static_assert(std::is_base_of_v<ScriptableObject, T>, "data assets derive from ScriptableObject");
    static_assert(std::is_default_constructible_v<T> && !std::is_abstract_v<T>,
                  "registered data assets are default-constructible");
    Entry entry;
    entry.name = std::move(name);
    entry.type = &typeid(T);
    entry.fields = &Reflect<T>();
    entry.create = []() -> std::shared_ptr<ScriptableObject> { return detail::AdoptScriptableObject(new T()); };
    entry.owner = [](ScriptableObject* asset) -> void* { return static_cast<void*>(static_cast<T*>(asset)); };
    return entry;
  }

 private:
  static void Add(Entry entry);
  using IsWanted = bool (*)(const ScriptableObject&);
  static std::shared_ptr<ScriptableObject> LoadFile(const std::string& fullPath, const std::vector<uint8_t>& bytes,
                                                    const std::string& wantedName, IsWanted isWanted);
};

namespace detail {
// A started copy of `original`: the registered entry of its dynamic type, else
// `fallback` when that is the same type. Null (logged) otherwise.
std::shared_ptr<ScriptableObject> CloneScriptableObject(const ScriptableObject& original,
                                                        const DataAssetRegistry::Entry* fallback);
}  // namespace detail

// A copy of a data asset: every reflected field copied (references keep their
// targets), "(Clone)" appended to the name, Awake and OnEnable run on the copy.
template <class T, class = std::enable_if_t<std::is_base_of_v<ScriptableObject, T>>>
std::shared_ptr<T> Instantiate(const T& original) {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    static const DataAssetRegistry::Entry fallback = DataAssetRegistry::EntryFor<T>(TypeName<T>());
    return std::dynamic_pointer_cast<T>(detail::CloneScriptableObject(original, &fallback));
  } else {
    return std::dynamic_pointer_cast<T>(detail::CloneScriptableObject(original, nullptr));
  }
}
template <class T, class = std::enable_if_t<std::is_base_of_v<ScriptableObject, T>>>
std::shared_ptr<T> Instantiate(const std::shared_ptr<T>& original) {
  if (!original) return nullptr;
  return Instantiate(*original);
}

}  // namespace ostrel
