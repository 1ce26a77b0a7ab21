/*
 * Keeps the process-wide table of graph action types and moves their field data to and from JSON.
 * Registration checks the authoring marks against the reflected fields, then files one shared
 * entry under both its name and its C++ type. The public lookups make sure the stock actions are
 * present before they take the lock, and return raw pointers that stay valid after it is released.
 * Cloning and visiting build on the same JSON pair: fields are written out and read back under a
 * context that keeps object references.
 */
#include "platform/graphs/action_registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/core/debug.h"
#include "platform/graphs/object_keeping_context.h"

namespace ostrel::graphs {

namespace {

struct Registry {
  std::recursive_mutex mutex;
  // The transparent comparator lets find take a string_view without building a string, and the
  // map's order gives Names its sorted result.
  std::map<std::string, std::shared_ptr<ActionTypeInfo>, std::less<>> by_name;
  std::unordered_map<std::type_index, std::shared_ptr<ActionTypeInfo>> by_type;
  // Replaced and removed entries stay alive, so that pointers handed out never dangle.
  std::vector<std::shared_ptr<ActionTypeInfo>> retired;
};

// Created on first call, so registrations that run during static initialisation in other source
// files find it ready. It is never deleted, so it also outlives static destructors.
Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

}  // namespace

// Null means that the field has no marks, not that it doesn't exist: entries are made just for
// marked fields.
const ActionFieldMeta* ActionTypeInfo::FindMeta(std::string_view field) const {
  for (const ActionFieldMeta& m : fieldMeta)
    if (m.name == field) return &m;
  return nullptr;
}

void FsmActionRegistry::Add(ActionTypeInfo info, ActionMeta meta) {
  info.category = std::move(meta.category);
  // The flag is a pointer to member, so one lambda sets either mark. A field named in both lists
  // gets a single entry with both flags set.
  auto mark = [&info](const std::vector<std::string>& names, bool ActionFieldMeta::*flag) {
    for (const std::string& n : names) {
      if (info.fields->FindField(n) == nullptr) {
        Debug::LogError("Graph action " + info.name + ": no field \"" + n + "\" to mark");
        continue;
      }
      auto it = std::find_if(info.fieldMeta.begin(), info.fieldMeta.end(),
                             [&n](const ActionFieldMeta& m) { return m.name == n; });
      if (it == info.fieldMeta.end()) {
        info.fieldMeta.push_back({n});
        // push_back may reallocate the vector, so the iterator has to be taken again.
        it = info.fieldMeta.end() - 1;
      }
      (*it).*flag = true;
    }
  };
  mark(meta.required, &ActionFieldMeta::required);
  mark(meta.variableOnly, &ActionFieldMeta::variableOnly);
  info.unitSliders = std::move(meta.unitSliders);
  for (auto& [field, type] : meta.mustCarry) {
    if (info.fields->FindField(field) == nullptr) {
      Debug::LogError("Graph action " + info.name + ": no field \"" + field + "\" to mark");
      continue;
    }
    info.mustCarry.emplace_back(std::move(field), std::move(type));
  }

  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto shared = std::make_shared<ActionTypeInfo>(std::move(info));
  if (auto old = r.by_name.find(shared->name); old != r.by_name.end()) {
    // Must come before the new type entry is stored: when the same class is registered again under
    // its name, erasing later would remove the new entry.
    r.by_type.erase(std::type_index(*old->second->type));
    r.retired.push_back(old->second);
  }
  r.by_name[shared->name] = shared;
  r.by_type[std::type_index(*shared->type)] = shared;
}

void FsmActionRegistry::Unregister(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto it = r.by_name.find(name);
  if (it == r.by_name.end()) return;
  auto type = r.by_type.find(std::type_index(*it->second->type));
  // One class may be registered under two names, and the type then leads to the later one.
  // Unregistering the earlier name must leave that entry in place.
  if (type != r.by_type.end() && type->second == it->second) r.by_type.erase(type);
  r.retired.push_back(it->second);
  r.by_name.erase(it);
}

const ActionTypeInfo* FsmActionRegistry::Find(std::string_view name) {
  EnsureStockActions();
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto it = r.by_name.find(name);
  return it == r.by_name.end() ? nullptr : it->second.get();
}

// Matches the exact type, so an object of an unregistered subclass isn't found through its
// registered base.
const ActionTypeInfo* FsmActionRegistry::FindByType(const std::type_info& type) {
  EnsureStockActions();
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto it = r.by_type.find(std::type_index(type));
  return it == r.by_type.end() ? nullptr : it->second.get();
}

std::vector<std::string> FsmActionRegistry::Names() {
  EnsureStockActions();
  Registry& r = TheRegistry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& [name, info] : r.by_name) out.push_back(name);
  return out;
}

std::unique_ptr<FsmStateAction> FsmActionRegistry::Create(std::string_view name) {
  const ActionTypeInfo* info = Find(name);
  if (info == nullptr) return nullptr;
  std::unique_ptr<FsmStateAction> action = info->create();
  action->Reset();
  return action;
}

Json FsmActionRegistry::FieldsToJson(const FsmStateAction& action) {
  const ActionTypeInfo* info = FindFor(action);
  if (info == nullptr) return Json::object();
  // The owner function casts to the concrete class first, since its address can differ from that
  // of the FsmStateAction base. The const_cast is needed because it takes a non-const pointer.
  return info->fields->ToJson(info->owner(const_cast<FsmStateAction*>(&action)));
}

void FsmActionRegistry::FieldsFromJson(FsmStateAction& action, const Json& fields, const std::string& path) {
  if (!fields.is_object()) ThrowJsonTypeError(path, "object", fields);
  const ActionTypeInfo* info = FindFor(action);
  if (info == nullptr) {
    if (!fields.empty()) throw JsonError(path, "the action type is not registered and has no fields");
    return;
  }
  void* owner = info->owner(&action);
  // Fields are applied one at a time, so if one throws, those before it have already been changed.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldInfo* field = info->fields->FindField(it.key());
    const std::string field_path = JsonPathField(path, it.key());
    if (field == nullptr) throw JsonError(field_path, "unknown field of " + info->name);
    field->FromJson(it.value(), owner, field_path);
  }
}

std::unique_ptr<FsmStateAction> FsmActionRegistry::Clone(const FsmStateAction& action) {
  const ActionTypeInfo* info = FindFor(action);
  if (info == nullptr) {
    Debug::LogError("Cannot copy graph action " + action.name() + ": its type is not registered");
    return nullptr;
  }
  std::unique_ptr<FsmStateAction> copy = info->create();
  copy->Reset();
  // Covers both the writing and the reading below, so that object references written into the JSON
  // can be resolved again. It is declared before the scope that points to it and so outlives it.
  detail::ObjectKeepingContext context;
  ReferenceContext::Scope scope(&context);
  try {
    const Json fields = info->fields->ToJson(info->owner(const_cast<FsmStateAction*>(&action)));
    FieldsFromJson(*copy, fields, {});
  } catch (const JsonError& e) {
    Debug::LogError("Cannot copy graph action " + info->name + ": " + e.what());
    return nullptr;
  }
  return copy;
}

void FsmActionRegistry::VisitFields(FsmStateAction& action, FieldScope* scope) {
  const ActionTypeInfo* info = FindFor(action);
  if (info == nullptr) return;
  detail::ObjectKeepingContext context;
  ReferenceContext::Scope references(&context);
  void* owner = info->owner(&action);
  // Written out before the scope is put in use, so the scope watches just the reading back.
  const Json fields = info->fields->ToJson(owner);
  FieldScope::Use use(scope);
  FieldsFromJson(action, fields, {});
}

}  // namespace ostrel::graphs
