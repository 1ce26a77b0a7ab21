#pragma once
// A multicast event: handlers added and removed by id, called in the order
// they were added. Handlers added or removed during an invocation take effect
// for the next one; a handler removed during an invocation is not called.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  int Add(Handler handler) {
    int id = next_id_++;
    entries_->push_back({id, std::move(handler), true});
    return id;
  }

  void Remove(int id) {
    for (auto& e : *entries_)
      if (e.id == id) e.live = false;
    if (depth_ == 0) Compact();
  }

  void Clear() {
    for (auto& e : *entries_) e.live = false;
    if (depth_ == 0) Compact();
  }

  bool empty() const {
    return std::none_of(entries_->begin(), entries_->end(), [](const Entry& e) { return e.live; });
  }
  size_t size() const {
    return static_cast<size_t>(
        std::count_if(entries_->begin(), entries_->end(), [](const Entry& e) { return e.live; }));
  }

  void Invoke(Args... args) {
    // Keep the list alive even if the owner of this event dies in a handler.
    auto entries = entries_;
    size_t count = entries->size();
    ++depth_;
    for (size_t i = 0; i < count && i < entries->size(); ++i) {
      if (!(*entries)[i].live) continue;
      Handler handler = (*entries)[i].handler;  // copy: the vector may grow
      handler(args...);
    }
    --depth_;
    if (depth_ == 0) Compact();
  }

  void operator()(Args... args) { Invoke(args...); }

 private:
  struct Entry {
    int id;
    Handler handler;
    bool live;
  };
  void Compact() {
    entries_->erase(std::remove_if(entries_->begin(), entries_->end(),
                                   [](const Entry& e) { return !e.live; }),
                    entries_->end());
  }

  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  int next_id_ = 1;
  int depth_ = 0;
};

}  // namespace ostrel
