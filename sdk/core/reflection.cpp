/*
 * Walks a value through its reflected type information and builds a nested table from it.
 * HashtableFromValue starts a Walker at the root; ParseObject picks a route by kind and recurses
 * through ParseCollection and ParseUnknownObject, while ParseJson takes over where no reflected
 * type describes the data. Path and depth travel down with the recursion, for exclusions and for
 * the depth limit. Registered properties live in one process-wide map behind a mutex and are read
 * only for records whose address is known.
 */
#include "sdk/core/reflection.h"

#include <map>
#include <mutex>

namespace KelvaneNet::Utils {

namespace {

using ostrel::FieldKind;
using ostrel::ValueInfo;

struct Property {
  std::string name;
  std::function<Hashtable(const void*)> getter;
};

std::mutex gPropertiesMutex;
// Built on first use, so a registration made during static initialisation finds a constructed map.
// Callers hold gPropertiesMutex while they use the reference.
std::map<std::type_index, std::vector<Property>>& Properties() {
  static std::map<std::type_index, std::vector<Property>> properties;
  return properties;
}

// Returns a copy so that the lock is released before getters run; a getter that registers a
// property or walks another object would otherwise lock the same non-recursive mutex twice.
std::vector<Property> PropertiesOf(const std::type_info& type) {
  std::lock_guard lock(gPropertiesMutex);
  auto it = Properties().find(std::type_index(type));
  return it == Properties().end() ? std::vector<Property>{} : it->second;
}

// A value being walked: its reflected kind, and its address when known (values
// inside lists are known only through their JSON form).
struct Node {
  const ValueInfo* info;
  const void* address;
  // Borrowed: the table must outlive the walk of this node. The nodes built here carry either an
  // address or a table.
  const Hashtable* json;
};

class Walker {
 public:
  Walker(const Reflection::Exclusions* exclusions, int maxDepth) : exclusions_(exclusions), max_(maxDepth) {}

  // Past the limit a value becomes null but its key stays in the parent. With maxDepth 2, the root
  // is at depth 1 and its fields at 2, so a field of a nested record, at 3, is null.
  Hashtable ParseObject(const Node& node, const std::string& path, int depth) {
    if (depth > max_) return nullptr;
    const FieldKind kind = node.info->kind;
    // An optional adds no level: its content keeps the same path and depth. Going through the
    // address keeps the content's own address known, which its registered properties need.
    if (kind == FieldKind::Optional && node.address && node.info->element_count) {
      if (node.info->element_count(node.address) == 0) return nullptr;  // no object
      return ParseObject(Node{node.info->element(), node.info->element_at(node.address, 0), nullptr}, path, depth);
    }
    if (kind == FieldKind::Optional) {
      const Hashtable value = Json(node);
      if (value.is_null()) return nullptr;  // no object
      Hashtable inner = value;
      return ParseObject(Node{node.info->element(), nullptr, &inner}, path, depth);
    }
    // A loggable list or map is taken whole, so neither the depth limit nor the exclusions reach
    // inside it, and a map keeps its real keys.
    if (CanLogType(*node.info)) return Json(node);
    if (IsCollection(kind)) return ParseCollection(node, path, depth);
    return ParseUnknownObject(node, path, depth);
  }

  // JSON values without a reflected type (property results, maths types).
  Hashtable ParseJson(const Hashtable& value, const std::string& path, int depth) {
    if (depth > max_) return nullptr;
    if (value.is_object()) {
      Hashtable table = Hashtable::object();
      for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string child = path + "." + it.key();
        if (Reflection::PathMatchesExclusion(child, exclusions_)) continue;
        table[it.key()] = ParseJson(it.value(), child, depth + 1);
      }
      return table;
    }
    if (value.is_array()) {
      // Null counts as a scalar here, and an empty array stays an array. One nested element turns
      // the whole array into a table: [1, [2]] becomes {"0": 1, "1": [2]}.
      bool scalars = true;
      for (const auto& e : value) scalars = scalars && !e.is_structured();
      if (scalars) return value;
      Hashtable table = Hashtable::object();
      for (size_t i = 0; i < value.size(); ++i) {
        table[std::to_string(i)] = ParseJson(value[i], path + "." + std::to_string(i), depth + 1);
      }
      return table;
    }
    return value;
  }

 private:
  static bool IsCollection(FieldKind kind) {
    return kind == FieldKind::List || kind == FieldKind::Array || kind == FieldKind::Map;
  }

  // Recurses through element types, so a list of lists of numbers is loggable, while a list of
  // records is not and gets walked element by element.
  static bool CanLogType(const ValueInfo& info) {
    switch (info.kind) {
      case FieldKind::Bool: case FieldKind::Int8: case FieldKind::Int16: case FieldKind::Int32:
      case FieldKind::Int64: case FieldKind::UInt8: case FieldKind::UInt16: case FieldKind::UInt32:
      case FieldKind::UInt64: case FieldKind::Float: case FieldKind::Double: case FieldKind::String:
      case FieldKind::Enum:
        return true;
      case FieldKind::List: case FieldKind::Array: case FieldKind::Map: case FieldKind::Optional:
        return info.element != nullptr && CanLogType(*info.element());
      default:
        return false;
    }
  }

  static Hashtable Json(const Node& node) {
    if (node.json) return *node.json;
    return node.info->write(node.address);
  }

  Hashtable ParseCollection(const Node& node, const std::string& path, int depth) {
    if (depth > max_) return nullptr;
    // The JSON form supplies the count, the order and the map keys even when elements are walked
    // in place, so element_at must number elements in the order that write puts them out.
    const Hashtable all = Json(node);
    const ValueInfo* element = node.info->element ? node.info->element() : nullptr;
    Hashtable table = Hashtable::object();
    size_t index = 0;
    // Elements are walked in place when their addresses are known, so that
    // records inside lists show their properties too.
    const bool inPlace = element && node.address && node.info->element_at &&
                         node.info->element_count(node.address) == all.size();
    for (auto it = all.begin(); it != all.end(); ++it, ++index) {
      const std::string key = std::to_string(index);
      // Children are named by position, for maps as well, so an exclusion cannot name a map key.
      // The indexed path itself is not tested; it matters for the names below it.
      const std::string child = path + "." + key;
      Hashtable value = *it;
      const void* address = inPlace ? node.info->element_at(node.address, index) : nullptr;
      auto parse = [&](const std::string& at, int level) {
        if (!element) return ParseJson(value, at, level);
        return address ? ParseObject(Node{element, address, nullptr}, at, level)
                       : ParseObject(Node{element, nullptr, &value}, at, level);
      };
      if (node.info->kind == FieldKind::Map) {
        // Entries of a map are key and value pairs.
        Hashtable pair = Hashtable::object();
        pair["Key"] = it.key();
        // The pair table is a level of its own: for a map at depth 2, the value is parsed at depth
        // 4. Past the limit, Key is still written and Value is null.
        pair["Value"] = parse(child + ".Value", depth + 2);
        table[key] = pair;
      } else {
        table[key] = parse(child, depth + 1);
      }
    }
    return table;
  }

  Hashtable ParseUnknownObject(const Node& node, const std::string& path, int depth) {
    if (depth > max_) return nullptr;
    const ostrel::TypeInfo* record = node.info->record ? node.info->record() : nullptr;
    // A kind with neither elements nor fields to walk is shown through its JSON form.
    if (!record) return ParseJson(Json(node), path, depth);
    Hashtable table = Hashtable::object();
    Hashtable whole;
    if (!node.address) whole = Json(node);
    for (const ostrel::FieldInfo& field : record->fields()) {
      const std::string child = path + "." + field.name();
      if (Reflection::PathMatchesExclusion(child, exclusions_)) continue;
      if (node.address) {
        table[field.name()] = ParseObject(Node{&field.value(), field.Address(node.address), nullptr}, child, depth + 1);
      } else {
        // A field missing from the JSON keeps its key, with a null value.
        const Hashtable value = whole.is_object() && whole.contains(field.name()) ? whole[field.name()] : Hashtable();
        table[field.name()] = ParseObject(Node{&field.value(), nullptr, &value}, child, depth + 1);
      }
    }
    // Getters take a pointer to the real record, so a record known only through JSON shows its
    // fields alone. Properties come after the fields, and one that shares a field's name replaces
    // that entry.
    if (node.address) {
      for (const Property& property : PropertiesOf(*node.info->type)) {
        const std::string child = path + "." + property.name;
        if (Reflection::PathMatchesExclusion(child, exclusions_)) continue;
        // Caught for each property separately, so one failing getter costs its own entry and not
        // the table.
        try {
          table[property.name] = ParseJson(property.getter(node.address), child, depth + 1);
        } catch (...) {
          table[property.name] = "failed to parse";
        }
      }
    }
    return table;
  }

  const Reflection::Exclusions* exclusions_;
  int max_;
};

}  // namespace

// A plain, case-sensitive substring search: "message" also drops "root.messageCount", and a
// fragment may span a dot, as "inner.detail" does.
bool Reflection::PathMatchesExclusion(const std::string& path, const Exclusions* exclusions) {
  if (!exclusions) return false;
  for (const std::string& fragment : *exclusions)
    if (path.find(fragment) != std::string::npos) return true;
  return false;
}

void Reflection::AddProperty(std::type_index type, std::string name, std::function<Hashtable(const void*)> getter) {
  std::lock_guard lock(gPropertiesMutex);
  // Registrations are appended and not checked for duplicates; with a repeated name the later
  // getter's result ends up in the table.
  Properties()[type].push_back(Property{std::move(name), std::move(getter)});
}

std::optional<Hashtable> Reflection::HashtableFromValue(const ostrel::ValueInfo& info, const void* object,
                                                        const Exclusions* exclusions, int maxDepth) {
  if (!object) return std::nullopt;
  Walker walker(exclusions, maxDepth);
  Hashtable result;
  try {
    result = walker.ParseObject(Node{&info, object, nullptr}, "root", 1);
  } catch (const std::exception& e) {
    KelvLogger::Warning("Reflection", std::string_view("Could not turn an object into a table"),
                        Hashtable{{"error", e.what()}});
    return std::nullopt;
  }
  // Null comes from an empty optional at the root, or from a maxDepth below 1, as the root itself
  // is at depth 1.
  if (result.is_null()) return std::nullopt;
  // The number 5 becomes {"array": 5}. A loggable map or a list of records is a table already and
  // is returned unwrapped.
  if (!result.is_object()) {
    Hashtable wrapped = Hashtable::object();
    wrapped["array"] = std::move(result);
    return wrapped;
  }
  return result;
}

}  // namespace KelvaneNet::Utils
