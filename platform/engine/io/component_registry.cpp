/*
 * Keeps one process-wide table of component entries and reaches a component's reflected fields
 * through it. Creation goes by name: the entry is looked up and its create function called, with
 * null for an unknown name. Field access goes by the component's dynamic type instead: EntryFor
 * finds the entry or throws, its field table resolves the field name, and its owner function turns
 * the Component pointer into the address those fields are reflected on.
 */
#include "platform/engine/io/component_registry.h"

#include <algorithm>

#include "platform/engine/core/named_type_registry.h"

namespace ostrel {

namespace {

// The table is built at the first call, so a registration made during static initialisation finds
// it ready whatever the order of the source files.
NamedTypeRegistry<ComponentRegistry::Entry>& GetRegistry() {
  // Never destroyed: used from static destructors.
  static auto* registry = new NamedTypeRegistry<ComponentRegistry::Entry>();
  return *registry;
}

}  // namespace

void ComponentRegistry::Add(Entry entry) { GetRegistry().Add(std::move(entry)); }

void ComponentRegistry::Unregister(std::string_view name) { GetRegistry().Unregister(name); }

bool ComponentRegistry::Contains(std::string_view name) { return Find(name) != nullptr; }

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) { return GetRegistry().Find(name); }

const ComponentRegistry::Entry* ComponentRegistry::FindByType(const std::type_info& type) {
  return GetRegistry().FindByType(type);
}

std::vector<std::string> ComponentRegistry::Names() { return GetRegistry().Names(); }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  const Entry* entry = Find(name);
  if (entry == nullptr) return nullptr;
  return entry->create();
}

const ComponentRegistry::Entry& ComponentRegistry::EntryFor(const Component& component, const std::string& path) {
  // The lookup is by exact type, so a class derived from a registered component needs its own
  // registration.
  const Entry* entry = FindFor(component);
  if (entry == nullptr) {
    throw JsonError(path, "component type " + component.GetTypeName() + " is not registered");
  }
  return *entry;
}

Json ComponentRegistry::GetField(const Component& component, std::string_view field) {
  const Entry& entry = EntryFor(component, {});
  const FieldInfo* info = entry.fields->FindField(field);
  if (info == nullptr) throw JsonError(std::string(field), "unknown field of " + entry.name);
  // The owner function takes a mutable pointer because SetField shares it, hence the cast.
  return info->ToJson(entry.owner(const_cast<Component*>(&component)));
}

void ComponentRegistry::SetField(Component& component, std::string_view field, const Json& value,
                                 const std::string& path) {
  const Entry& entry = EntryFor(component, path);
  const FieldInfo* info = entry.fields->FindField(field);
  if (info == nullptr) throw JsonError(JsonPathField(path, field), "unknown field of " + entry.name);
  info->FromJson(value, entry.owner(&component), JsonPathField(path, field));
}

Json ComponentRegistry::FieldsToJson(const Component& component) {
  const Entry& entry = EntryFor(component, {});
  return entry.fields->ToJson(entry.owner(const_cast<Component*>(&component)));
}

void ComponentRegistry::FieldsFromJson(Component& component, const Json& fields, const std::string& path) {
  const Entry& entry = EntryFor(component, path);
  if (!fields.is_object()) ThrowJsonTypeError(path, "object", fields);
  void* owner = entry.owner(&component);
  // Fields are applied one at a time, so when one throws, those before it keep their new values.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldInfo* info = entry.fields->FindField(it.key());
    const std::string field_path = JsonPathField(path, it.key());
    if (info == nullptr) throw JsonError(field_path, "unknown field of " + entry.name);
    info->FromJson(it.value(), owner, field_path);
  }
}

}  // namespace ostrel
