#pragma once
// A thread-safe table of entries by type name and by C++ type, shared by the
// registries of components and data assets. Entries need `name` (text) and
// `type` (const std::type_info*). Pointers handed out stay valid for the run:
// a replaced or unregistered entry is retired, never freed.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ostrel {

template <class Entry>
class NamedTypeRegistry {
 public:
  // Registering a name again replaces its entry.
  void Add(Entry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto owned = std::make_unique<Entry>(std::move(entry));
    const Entry* raw = owned.get();
    auto it = by_name_.find(raw->name);
    if (it != by_name_.end()) {
      Retire(it);
      it->second = std::move(owned);
    } else {
      by_name_.emplace(raw->name, std::move(owned));
    }
    by_type_[std::type_index(*raw->type)] = raw;
  }

  void Unregister(std::string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_name_.find(name);
    if (it == by_name_.end()) return;
    Retire(it);
    by_name_.erase(it);
  }

  const Entry* Find(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
  }

  const Entry* FindByType(const std::type_info& type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_type_.find(std::type_index(type));
    return it == by_type_.end() ? nullptr : it->second;
  }

  // Sorted by name.
  std::vector<std::string> Names() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    names.reserve(by_name_.size());
    for (const auto& [name, entry] : by_name_) names.push_back(name);
    return names;
  }

 private:
  using ByName = std::map<std::string, std::unique_ptr<Entry>, std::less<>>;

  // Moves the entry at `it` to the retired list and drops its type mapping
  // when the mapping still points at it; leaves `it->second` empty.
  void Retire(typename ByName::iterator it) {
    auto type_it = by_type_.find(std::type_index(*it->second->type));
    if (type_it != by_type_.end() && type_it->second == it->second.get()) by_type_.erase(type_it);
    retired_.push_back(std::move(it->second));
  }

  mutable std::mutex mutex_;
  ByName by_name_;
  std::unordered_map<std::type_index, const Entry*> by_type_;
  std::vector<std::unique_ptr<Entry>> retired_;
};

}  // namespace ostrel
