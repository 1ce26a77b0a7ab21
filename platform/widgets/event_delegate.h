#pragma once
// Ordered callback lists of the widget toolkit (a button's onClick, a tween's
// onFinished, ...). A delegate may be bound to an object: it stops being valid
// once that object is destroyed, so no callback ever runs on a dead widget.
// One-shot delegates remove themselves after they ran.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/core/object.h"

namespace ostrel {
class GameObject;
}

namespace ostrel::ui {

class EventDelegate {
 public:
  using Callback = std::function<void()>;

  EventDelegate() = default;
  explicit EventDelegate(Callback callback, bool oneShot = false);
  EventDelegate(const Object* target, Callback callback, bool oneShot = false);
  // A named message sent to every component of a scene object that answers
  // it (the legacy "send message by name" notification).
  static EventDelegate Message(GameObject* receiver, std::string methodName, bool oneShot = false);

  bool oneShot = false;

  int id() const { return id_; }
  bool IsValid() const;
  // Runs the callback; false when the delegate is not valid.
  bool Execute() const;

  // Runs every valid delegate in order (a snapshot: delegates added while the
  // list runs wait for the next run), then removes the one-shot ones that ran
  // and the ones whose target has gone.
  static void Execute(std::vector<EventDelegate>& list);
  // True when at least one delegate of the list is valid.
  static bool IsValid(const std::vector<EventDelegate>& list);

  // Appends and returns the new delegate's id.
  static int Add(std::vector<EventDelegate>& list, Callback callback, bool oneShot = false);
  static int Add(std::vector<EventDelegate>& list, const Object* target, Callback callback,
                 bool oneShot = false);
  static int Add(std::vector<EventDelegate>& list, EventDelegate delegate);
  // Replaces the whole list by one delegate.
  static int Set(std::vector<EventDelegate>& list, Callback callback);
  static bool Remove(std::vector<EventDelegate>& list, int id);

 private:
  static int NextId();
  Callback callback_;
  bool bound_ = false;
  Ref<Object> target_;
  int id_ = 0;
};

using EventDelegateList = std::vector<EventDelegate>;

}  // namespace ostrel::ui
