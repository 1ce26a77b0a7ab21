/*
 * Keeps a process-wide table of component types, indexed by name and by C++ type, and uses it to
 * create components and to move their fields to and from JSON. Add and Unregister change both
 * indexes under one mutex so that they stay in step. The field functions go from component to
 * entry, from entry to the named field, and let that field convert the value at the address given
 * by the entry's owner function. Failed lookups there become JsonError with the path of the value.
 */
#include "platform/engine/component_registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace ostrel {

namespace {

struct Registry {
  std::mutex mutex;
  // Entries live in nodes, so pointers handed out stay valid until replaced.
  std::map<std::string, std::unique_ptr<ComponentRegistry::Entry>, std::less<>> by_name;
  // Does not own its entries; by_name does. When several names share a C++ type, the latest Add is
  // the one found here.
  std::unordered_map<std::type_index, const ComponentRegistry::Entry*> by_type;
  // Replaced entries are kept so that earlier Find results never dangle.
  std::vector<std::unique_ptr<ComponentRegistry::Entry>> retired;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry();  // never destroyed: used from static destructors
  return *registry;
}

}  // namespace

void ComponentRegistry::Add(Entry entry) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto owned = std::make_unique<Entry>(std::move(entry));
  // Taken before owned is moved away; the entry itself stays at this address, so raw serves for
  // the rest of the function.
  const Entry* raw = owned.get();
  auto it = r.by_name.find(raw->name);
  if (it != r.by_name.end()) {
    auto type_it = r.by_type.find(std::type_index(*it->second->type));
    // Another name may since have claimed the same type. The type index is cleared only if it
    // still points to the entry being replaced, and this must happen before that entry is moved
    // out of it->second.
    if (type_it != r.by_type.end() && type_it->second == it->second.get()) r.by_type.erase(type_it);
    r.retired.push_back(std::move(it->second));
    it->second = std::move(owned);
  } else {
    r.by_name.emplace(raw->name, std::move(owned));
  }
  r.by_type[std::type_index(*raw->type)] = raw;
}

void ComponentRegistry::Unregister(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.by_name.find(name);
  // Removing an unknown name does nothing.
  if (it == r.by_name.end()) return;
  auto type_it = r.by_type.find(std::type_index(*it->second->type));
  if (type_it != r.by_type.end() && type_it->second == it->second.get()) r.by_type.erase(type_it);
  r.retired.push_back(std::move(it->second));
  r.by_name.erase(it);
}

bool ComponentRegistry::Contains(std::string_view name) { return Find(name) != nullptr; }

// Gives nullptr for an unknown name. The pointer outlives the lock, but after a later Add under
// the same name it still describes the old registration.
const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.by_name.find(name);
  return it == r.by_name.end() ? nullptr : it->second.get();
}

const ComponentRegistry::Entry* ComponentRegistry::FindByType(const std::type_info& type) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.by_type.find(std::type_index(type));
  return it == r.by_type.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::string> names;
  names.reserve(r.by_name.size());
  // The map is ordered, so the names come out sorted.
  for (const auto& [name, entry] : r.by_name) names.push_back(name);
  return names;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  const Entry* entry = Find(name);
  if (entry == nullptr) return nullptr;
  // The factory runs after Find has released the mutex, so it can use the registry itself without
  // a deadlock.
  return entry->create();
}

const ComponentRegistry::Entry& ComponentRegistry::EntryFor(const Component& component, const std::string& path) {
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
  // The entry's owner function is called with a mutable component throughout, hence the cast.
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
  // Fields are applied one at a time in the object's order. If one throws, those before it keep
  // their new values; fields absent from the object are not touched.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldInfo* info = entry.fields->FindField(it.key());
    const std::string field_path = JsonPathField(path, it.key());
    if (info == nullptr) throw JsonError(field_path, "unknown field of " + entry.name);
    info->FromJson(it.value(), owner, field_path);
  }
}

}  // namespace ostrel
