#pragma once
// Component types that data can name: object templates create components by
// their dotted type name ("MOSK.VARN.Tile") and set their reflected fields.
// Register each such type once at start-up:
//   ComponentRegistry::Register<MOSK::VARN::Tile>();

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/io/reflection.h"

namespace ostrel {

class Transform;

class ComponentRegistry {
 public:
  struct Entry {
    std::string name;
    const std::type_info* type;
    const TypeInfo* fields;
    std::function<std::unique_ptr<Component>()> create;
    // The component as the object its fields are reflected on.
    void* (*owner)(Component* component);
  };

  // Registers T under TypeName<T>() (or under `name`). T lists its fields with
  // OSTREL_FIELDS or has none. Registering a name again replaces its entry.
  template <class T>
  static void Register() {
    Register<T>(TypeName<T>());
  }
  template <class T>
  static void Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
    static_assert(!std::is_same_v<T, Transform>, "every object has its transform already");
    static_assert(std::is_default_constructible_v<T>, "registered components are default-constructible");
    Entry entry;
    entry.name = std::move(name);
    entry.type = &typeid(T);
    entry.fields = &Reflect<T>();
    entry.create = [] { return std::unique_ptr<Component>(new T()); };
    entry.owner = [](Component* c) -> void* { return static_cast<void*>(static_cast<T*>(c)); };
    Add(std::move(entry));
  }

  static void Unregister(std::string_view name);
  static bool Contains(std::string_view name);
  static const Entry* Find(std::string_view name);
  // The entry of the component's exact dynamic type, or null.
  static const Entry* FindByType(const std::type_info& type);
  static const Entry* FindFor(const Component& component) { return FindByType(typeid(component)); }
  // Registered names, sorted.
  static std::vector<std::string> Names();

  // A new component of the named type, or null when the name is unknown.
  static std::unique_ptr<Component> Create(std::string_view name);

  // Field access through the reflection view of the component's registered type.
  // Throw JsonError for an unregistered type, an unknown field or a wrong type.
  static Json GetField(const Component& component, std::string_view field);
  static void SetField(Component& component, std::string_view field, const Json& value,
                       const std::string& path = {});
  // Every field of the component as one JSON object.
  static Json FieldsToJson(const Component& component);
  // Reads the fields the object holds; unknown fields are an error (authored
  // data names fields explicitly, so a typo must not pass silently).
  static void FieldsFromJson(Component& component, const Json& fields, const std::string& path = {});

 private:
  static void Add(Entry entry);
  static const Entry& EntryFor(const Component& component, const std::string& path);
};

}  // namespace ostrel
