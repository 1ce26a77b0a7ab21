/*
 * Keeps callbacks in plain vectors and runs them so that a callback may change the list it is run
 * from. Each delegate is known by an id, which Add and Set return and Remove takes. One bound to
 * an object stops being valid once that object is gone, and the next run of a non-empty list drops
 * it.
 */
#include "platform/widgets/event_delegate.h"

#include <algorithm>
#include <unordered_set>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"

namespace ostrel::ui {

// Ids start at 1, which leaves 0 to mean "none yet" in Add. The counter has no lock.
int EventDelegate::NextId() {
  static int next = 1;
  return next++;
}

EventDelegate::EventDelegate(Callback callback, bool oneShot_)
    : oneShot(oneShot_), callback_(std::move(callback)), id_(NextId()) {}

// bound_ records that there was a target, so a target lost later differs from a delegate that
// never had one.
EventDelegate::EventDelegate(const Object* target, Callback callback, bool oneShot_)
    : oneShot(oneShot_),
      callback_(std::move(callback)),
      bound_(target != nullptr),
      target_(const_cast<Object*>(target)),
      id_(NextId()) {}

EventDelegate EventDelegate::Message(GameObject* receiver, std::string methodName, bool oneShot) {
  // Captures a Ref, not the raw pointer, so the call can check that the receiver still exists.
  Ref<GameObject> ref(receiver);
  return EventDelegate(
      receiver,
      [ref, methodName]() {
        if (GameObject* go = ref.get()) go->SendMessage(methodName);
      },
      oneShot);
}

bool EventDelegate::IsValid() const {
  if (!callback_) return false;
  if (bound_ && !target_) return false;
  return true;
}

bool EventDelegate::Execute() const {
  if (!IsValid()) return false;
  callback_();
  return true;
}

void EventDelegate::Execute(std::vector<EventDelegate>& list) {
  if (list.empty()) return;
  // Iterates a copy, since a callback that adds or removes entries would invalidate iterators into
  // list. Entries added meanwhile wait for the next run.
  const std::vector<EventDelegate> snapshot = list;
  std::unordered_set<int> ran;
  for (const EventDelegate& d : snapshot) {
    if (!d.IsValid()) continue;
    // The list may have been changed by an earlier callback: skip removed ones.
    bool still = std::any_of(list.begin(), list.end(),
                             [&](const EventDelegate& e) { return e.id_ == d.id_; });
    if (!still) continue;
    // A throwing callback is logged and the rest still run; a one-shot that threw counts as run.
    try {
      d.callback_();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    }
    if (d.oneShot) ran.insert(d.id_);
  }
  // Matches by id because positions may have shifted during the callbacks.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const EventDelegate& e) {
                              return ran.count(e.id_) > 0 || (e.bound_ && !e.target_);
                            }),
             list.end());
}

bool EventDelegate::IsValid(const std::vector<EventDelegate>& list) {
  return std::any_of(list.begin(), list.end(), [](const EventDelegate& d) { return d.IsValid(); });
}

int EventDelegate::Add(std::vector<EventDelegate>& list, Callback callback, bool oneShot) {
  list.emplace_back(std::move(callback), oneShot);
  return list.back().id_;
}

int EventDelegate::Add(std::vector<EventDelegate>& list, const Object* target, Callback callback,
                       bool oneShot) {
  list.emplace_back(target, std::move(callback), oneShot);
  return list.back().id_;
}

int EventDelegate::Add(std::vector<EventDelegate>& list, EventDelegate delegate) {
  // An existing id is kept, so a delegate added twice has two entries under one id, and Remove
  // erases only the first.
  if (delegate.id_ == 0) delegate.id_ = NextId();
  list.push_back(std::move(delegate));
  return list.back().id_;
}

int EventDelegate::Set(std::vector<EventDelegate>& list, Callback callback) {
  list.clear();
  return Add(list, std::move(callback));
}

bool EventDelegate::Remove(std::vector<EventDelegate>& list, int id) {
  auto it = std::find_if(list.begin(), list.end(), [id](const EventDelegate& d) { return d.id_ == id; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace ostrel::ui
