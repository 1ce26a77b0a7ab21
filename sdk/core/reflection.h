#pragma once
// Turns any reflected record (fields listed with OSTREL_FIELDS) into a nested
// table that can be passed to the logger as extra values, for example a failed
// request's error record.
//
//   Hashtable extras = *Reflection::HashtableFromObject(error, nullptr, 30);
//
// Loggable values (booleans, numbers, texts, enumerations, and lists or maps of
// them) are written as they are; other lists become tables keyed "0", "1", ...;
// records become tables of their fields, then of their registered properties.
// A property whose getter raises is written as "failed to parse".

#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/io/reflection.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Utils {

class Reflection {
 public:
  using Exclusions = std::vector<std::string>;

  // Parses with the path "root" at depth 1. No result gives none; a result that
  // is not a table is wrapped under the single key "array".
  template <class T>
  static std::optional<Hashtable> HashtableFromObject(const T& object, const Exclusions* exclusions = nullptr,
                                                      int maxDepth = 30) {
    return HashtableFromValue(ostrel::ValueInfoOf<T>(), &object, exclusions, maxDepth);
  }

  static std::optional<Hashtable> HashtableFromValue(const ostrel::ValueInfo& info, const void* object,
                                                     const Exclusions* exclusions, int maxDepth);

  // A computed value that a record exposes besides its fields, read wherever
  // the record is reached (through fields, and inside lists and maps).
  template <class T>
  static void RegisterProperty(std::string name, std::function<Hashtable(const T&)> getter) {
    AddProperty(typeid(T), std::move(name),
                [getter = std::move(getter)](const void* object) { return getter(*static_cast<const T*>(object)); });
  }

  // True when any excluded fragment occurs in the path.
  static bool PathMatchesExclusion(const std::string& path, const Exclusions* exclusions);

 private:
  static void AddProperty(std::type_index type, std::string name, std::function<Hashtable(const void*)> getter);
};

}  // namespace KelvaneNet::Utils
