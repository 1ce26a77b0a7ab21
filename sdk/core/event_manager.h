#pragma once
// The main-thread queue of the SDK: work finished on another thread is queued
// here and run by the main thread at the start of the next update. Also the
// SDK's helpers that move routines between threads.

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/type_name.h"

namespace KelvaneNet::Foundation {

class EventManager : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _debugModuleName = "EventManager";

  // One queued call: the callable bound to its arguments, and the name used
  // in the error line when it fails.
  struct Entry {
    std::string name;
    std::function<void()> call;
  };

  // The first enabled instance; any thread may read it.
  static EventManager* Instance() { return s_instance.load(); }

  // Any thread. A null callable is ignored. The name is the given one, else
  // the demangled type of the callable.
  void QueueEvent(std::function<void()> callable, std::string name = {}) {
    if (!callable) return;
    if (name.empty()) name = ostrel::TypeNameOf(callable.target_type());
    Append(Entry{std::move(name), std::move(callable)});
  }
  template <typename T>
  void QueueEvent(std::function<void(T)> callable, T argument, std::string name = {}) {
    if (!callable) return;
    if (name.empty()) name = ostrel::TypeNameOf(callable.target_type());
    Append(Entry{std::move(name), [callable = std::move(callable), argument = std::move(argument)]() mutable {
                   callable(argument);
                 }});
  }
  template <typename T1, typename T2>
  void QueueEvent(std::function<void(T1, T2)> callable, T1 first, T2 second, std::string name = {}) {
    if (!callable) return;
    if (name.empty()) name = ostrel::TypeNameOf(callable.target_type());
    Append(Entry{std::move(name),
                 [callable = std::move(callable), first = std::move(first), second = std::move(second)]() mutable {
                   callable(first, second);
                 }});
  }

  // Main thread, at the start of each update: takes the queued entries, then
  // runs the taken ones in order. A failing entry is logged and its error
  // leaves the update; the entries behind it run first in the next frame.
  void MoveQueuedEventsToExecuting();

  size_t queuedCount() const;
  size_t executingCount() const { return _executingEvents.size(); }

  void OnEnable() override;
  void OnDestroy() override;
  void Update() override { MoveQueuedEventsToExecuting(); }

 private:
  void Append(Entry entry);

  static inline std::atomic<EventManager*> s_instance{nullptr};
  mutable std::mutex _queueLock;
  std::vector<Entry> _queuedEvents;     // guarded by _queueLock
  std::deque<Entry> _executingEvents;   // main thread only
};

class AsyncCoroutine {
 public:
  static constexpr std::string_view _kModuleName = "AsyncCoroutine";
  using Task = std::function<void()>;

  // A routine that hands the task to a worker of the shared thread pool and
  // ends, one frame after the task has finished. A failing task is logged at
  // Fatal under `name` and not passed on.
  static ostrel::Routine Start(Task task, std::string name);

  // Steps the routine to its end on the calling thread; nested routines run
  // inside the steps. Hazard: every other wait (time, condition, request) is
  // passed over without waiting, so a routine that awaits a web request reads
  // it unfinished. Waits read the engine's frame time, so off the main thread
  // this is only safe while the main thread is not ticking the engine.
  static void RecursivelyMoveNext(ostrel::Routine& routine);
};

}  // namespace KelvaneNet::Foundation
