#pragma once
// A multicast event: handlers added and removed by id, called in the order
// they were added. Handlers added or removed during an invocation take effect
// for the next one; a handler removed during an invocation is not called.
// A handler may destroy the owner of the event. Copying an event copies its
// handler list (like copying a delegate); the copies are independent.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel {

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event& other) : state_(std::make_shared<State>()) { CopyFrom(other); }
  Event& operator=(const Event& other) {
    if (this != &other) {
      auto fresh = std::make_shared<State>();
      std::swap(state_, fresh);
      CopyFrom(other);
    }
    return *this;
  }
  Event(Event&& other) noexcept : state_(std::exchange(other.state_, std::make_shared<State>())) {}
  Event& operator=(Event&& other) noexcept {
    if (this != &other) state_ = std::exchange(other.state_, std::make_shared<State>());
    return *this;
  }

  int Add(Handler handler) {
    int id = state_->next_id++;
    state_->entries.push_back({id, std::move(handler), true});
    return id;
  }

  void Remove(int id) {
    for (auto& e : state_->entries)
      if (e.id == id) e.live = false;
    if (state_->depth == 0) state_->Compact();
  }

  void Clear() {
    for (auto& e : state_->entries) e.live = false;
    if (state_->depth == 0) state_->Compact();
  }

  bool empty() const {
    return std::none_of(state_->entries.begin(), state_->entries.end(), [](const Entry& e) { return e.live; });
  }
  size_t size() const {
    return static_cast<size_t>(
        std::count_if(state_->entries.begin(), state_->entries.end(), [](const Entry& e) { return e.live; }));
  }

  void Invoke(Args... args) {
    // Everything the loop touches lives in the shared state, so a handler may
    // destroy the owner of this event.
    std::shared_ptr<State> state = state_;
    const size_t count = state->entries.size();
    ++state->depth;
    struct Leave {
      State& s;
      ~Leave() {
        if (--s.depth == 0) s.Compact();
      }
    } leave{*state};
    for (size_t i = 0; i < count && i < state->entries.size(); ++i) {
      if (!state->entries[i].live) continue;
      Handler handler = state->entries[i].handler;  // copy: the vector may grow
      handler(args...);
    }
  }

  void operator()(Args... args) { Invoke(args...); }

 private:
  struct Entry {
    int id;
    Handler handler;
    bool live;
  };
  struct State {
    std::vector<Entry> entries;
    int next_id = 1;
    int depth = 0;
    void Compact() {
      entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.live; }),
                    entries.end());
    }
  };

  void CopyFrom(const Event& other) {
    state_->next_id = other.state_->next_id;
    for (const auto& e : other.state_->entries)
      if (e.live) state_->entries.push_back(e);
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ostrel
