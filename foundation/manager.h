#pragma once
// A list of items that reports additions, removals and becoming empty.
// Equality is the item type's own. Main thread only.

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/moskdebug.h"
#include "platform/engine/core/event.h"

namespace MOSK::Common {

template <typename T>
class Manager {
 public:
  // Raised after an item was added or removed.
  ostrel::Event<const T&> ItemAdded;
  ostrel::Event<const T&> ItemRemoved;
  // Raised when a removal leaves the list empty.
  ostrel::Event<> Empty;

  Manager() : Manager(32) {}
  explicit Manager(int capacity) { _allItems.reserve(static_cast<size_t>(std::max(capacity, 0))); }

  // The live list, not a copy.
  std::vector<T>& Items() { return _allItems; }
  const std::vector<T>& Items() const { return _allItems; }

  // Reads through GetItemAtIndex.
  T operator[](int index) const { return GetItemAtIndex(index); }
  // Replaces the item; raises nothing. An index outside the list is logged
  // and ignored.
  void SetItemAtIndex(int index, T value) {
    if (!InRange(index)) {
      MOSKDebug::LogError("Invalid index: " + std::to_string(index));
      return;
    }
    _allItems[static_cast<size_t>(index)] = std::move(value);
  }

  int Count() const { return static_cast<int>(_allItems.size()); }

  void Add(T item) {
    _allItems.push_back(item);
    OnItemAdded(item);
  }

  // Removes the first equal item, then raises ItemRemoved and, when the list
  // is now empty, Empty. Nothing when no item is equal.
  void Remove(const T& item) {
    auto it = std::find(_allItems.begin(), _allItems.end(), item);
    if (it == _allItems.end()) return;
    T removed = *it;
    _allItems.erase(it);
    OnItemRemoved(removed);
    if (_allItems.empty()) OnEmpty();
  }

  // Removes the items one by one from the front.
  void Clear() {
    while (!_allItems.empty()) {
      const size_t before = _allItems.size();
      T front = _allItems.front();
      Remove(front);
      if (_allItems.size() >= before) break;  // a handler put it back
    }
  }

  // The item, or T{} after logging "Invalid index: <index>".
  T GetItemAtIndex(int index) const {
    if (!InRange(index)) {
      MOSKDebug::LogError("Invalid index: " + std::to_string(index));
      return T{};
    }
    return _allItems[static_cast<size_t>(index)];
  }

  int IndexOf(const T& item) const {
    for (size_t i = 0; i < _allItems.size(); ++i)
      if (_allItems[i] == item) return static_cast<int>(i);
    return -1;
  }

  void OnItemAdded(const T& item) { ItemAdded.Invoke(item); }
  void OnItemRemoved(const T& item) { ItemRemoved.Invoke(item); }
  void OnEmpty() { Empty.Invoke(); }

 private:
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  std::vector<T> _allItems;
};

}  // namespace MOSK::Common
