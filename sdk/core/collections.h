#pragma once
// List and sequence helpers. A missing list is passed as nullptr.

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace KelvaneNet::Utils::Extensions {

class ListExtension {
 public:
  // The largest present value; none for a missing or empty list or one without values.
  static std::optional<int> Max(const std::vector<std::optional<int>>* items) {
    std::optional<int> best;
    if (!items) return best;
    for (const auto& v : *items)
      if (v && (!best || *v > *best)) best = v;
    return best;
  }
  static std::optional<int> Max(const std::vector<std::optional<int>>& items) { return Max(&items); }

  // Kept as is: never below -1 (-1 for a missing or empty list, or when every
  // element is below -1).
  static int Max(const std::vector<int>* items) {
    int best = -1;
    if (!items) return best;
    for (int v : *items)
      if (v > best) best = v;
    return best;
  }
  static int Max(const std::vector<int>& items) { return Max(&items); }

  // 32-bit wrap-around; 0 for a missing list.
  static int Sum(const std::vector<int>* items) {
    uint32_t sum = 0;
    if (items)
      for (int v : *items) sum += static_cast<uint32_t>(v);
    return static_cast<int>(sum);
  }
  static int Sum(const std::vector<int>& items) { return Sum(&items); }

  template <typename T>
  static T First(const std::vector<T>* items) {
    return items && !items->empty() ? items->front() : T{};
  }
  template <typename T>
  static T First(const std::vector<T>& items) { return First(&items); }

  template <typename T>
  static T Last(const std::vector<T>* items) {
    return items && !items->empty() ? items->back() : T{};
  }
  template <typename T>
  static T Last(const std::vector<T>& items) { return Last(&items); }

  template <typename T>
  static T RemoveFirst(std::vector<T>* items) {
    if (!items || items->empty()) return T{};
    T value = std::move(items->front());
    items->erase(items->begin());
    return value;
  }
  template <typename T>
  static T RemoveFirst(std::vector<T>& items) { return RemoveFirst(&items); }

  template <typename T>
  static T RemoveLast(std::vector<T>* items) {
    if (!items || items->empty()) return T{};
    T value = std::move(items->back());
    items->pop_back();
    return value;
  }
  template <typename T>
  static T RemoveLast(std::vector<T>& items) { return RemoveLast(&items); }
};

class IEnumerableExtension {
 public:
  // The first element, or the element type's default for an empty sequence.
  template <typename Range>
  static auto First(const Range& items) {
    using T = std::decay_t<decltype(*std::begin(items))>;
    auto it = std::begin(items);
    return it == std::end(items) ? T{} : T(*it);
  }
};

// The symmetric difference of two sequences, evaluated as it is iterated: the
// distinct elements of `first` not in `second`, in order, then the distinct
// elements of `second` not in `first`. The sequences must outlive the range
// (temporaries are refused).
template <typename T>
class DiffRange {
 public:
  using Equal = std::function<bool(const T&, const T&)>;

  DiffRange(const std::vector<T>& first, const std::vector<T>& second, Equal equal)
      : first_(&first), second_(&second), equal_(equal ? std::move(equal) : Equal(std::equal_to<T>())) {}
  DiffRange(std::vector<T>&&, const std::vector<T>&, Equal) = delete;
  DiffRange(const std::vector<T>&, std::vector<T>&&, Equal) = delete;
  DiffRange(std::vector<T>&&, std::vector<T>&&, Equal) = delete;

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    iterator() = default;
    iterator(const DiffRange* range, bool end) : range_(range), pass_(end ? 2 : 0) {
      if (!end) Advance(false);
    }
    const T& operator*() const { return Current()[index_]; }
    const T* operator->() const { return &Current()[index_]; }
    iterator& operator++() {
      Advance(true);
      return *this;
    }
    void operator++(int) { Advance(true); }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.range_ == b.range_ && a.pass_ == b.pass_ && (a.pass_ == 2 || a.index_ == b.index_);
    }

   private:
    const std::vector<T>& Current() const { return pass_ == 0 ? *range_->first_ : *range_->second_; }
    const std::vector<T>& Other() const { return pass_ == 0 ? *range_->second_ : *range_->first_; }
    bool Contains(const std::vector<T>& list, size_t end, const T& value) const {
      for (size_t i = 0; i < end; ++i)
        if (range_->equal_(list[i], value)) return true;
      return false;
    }
    bool Wanted() const {
      const auto& list = Current();
      const T& value = list[index_];
      // Distinct: not seen earlier in its own sequence; and absent from the other.
      return !Contains(list, index_, value) && !Contains(Other(), Other().size(), value);
    }
    void Advance(bool step) {
      if (step) ++index_;
      while (pass_ < 2) {
        while (index_ < Current().size()) {
          if (Wanted()) return;
          ++index_;
        }
        ++pass_;
        index_ = 0;
      }
    }

    const DiffRange* range_ = nullptr;
    int pass_ = 2;
    size_t index_ = 0;
  };

  iterator begin() const { return iterator(this, false); }
  iterator end() const { return iterator(this, true); }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

 private:
  const std::vector<T>* first_;
  const std::vector<T>* second_;
  Equal equal_;
};

class LinqExtensions {
 public:
  template <typename T>
  static DiffRange<T> Diff(const std::vector<T>& first, const std::vector<T>& second,
                           std::function<bool(const T&, const T&)> comparer = {}) {
    return DiffRange<T>(first, second, std::move(comparer));
  }
  // The range reads its sequences lazily: temporaries would be gone by then.
  template <typename T>
  static DiffRange<T> Diff(std::vector<T>&& first, const std::vector<T>& second,
                           std::function<bool(const T&, const T&)> comparer = {}) = delete;
  template <typename T>
  static DiffRange<T> Diff(const std::vector<T>& first, std::vector<T>&& second,
                           std::function<bool(const T&, const T&)> comparer = {}) = delete;
  template <typename T>
  static DiffRange<T> Diff(std::vector<T>&& first, std::vector<T>&& second,
                           std::function<bool(const T&, const T&)> comparer = {}) = delete;
};

}  // namespace KelvaneNet::Utils::Extensions
