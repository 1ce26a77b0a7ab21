/*
 * Carries work between threads: calls queued anywhere wait under a lock until the main thread's
 * update runs them, and a task given to the thread pool is followed by a routine that polls a
 * shared flag each frame.
 */
#include "sdk/core/event_manager.h"

#include <memory>

#include "platform/engine/core/thread_pool.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Foundation {

using Utils::KelvLogger;

void EventManager::OnEnable() {
  EventManager* expected = nullptr;
  // Fills an empty slot only, so enabling a second manager does not displace the first.
  s_instance.compare_exchange_strong(expected, this);
}

void EventManager::OnDestroy() {
  EventManager* self = this;
  s_instance.compare_exchange_strong(self, nullptr);
}

void EventManager::Append(Entry entry) {
  std::lock_guard lock(_queueLock);
  _queuedEvents.push_back(std::move(entry));
}

size_t EventManager::queuedCount() const {
  std::lock_guard lock(_queueLock);
  return _queuedEvents.size();
}

void EventManager::MoveQueuedEventsToExecuting() {
  {
    // The lock covers just the move, so a running call may queue another without deadlock; that
    // one waits for the next update.
    std::lock_guard lock(_queueLock);
    for (Entry& entry : _queuedEvents) _executingEvents.push_back(std::move(entry));
    _queuedEvents.clear();
  }
  while (!_executingEvents.empty()) {
    Entry entry = std::move(_executingEvents.front());
    // Removed before it runs, so a throwing entry is not repeated.
    _executingEvents.pop_front();
    try {
      entry.call();
    } catch (...) {
      KelvLogger::Error(_debugModuleName, "There was an error when calling the function " + entry.name);
      throw;
    }
  }
}

ostrel::Routine AsyncCoroutine::Start(Task task, std::string name) {
  // Shared by worker and routine, so the flag outlives whichever ends first.
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto result = ostrel::ThreadPool::Shared().Enqueue([task = std::move(task), name, done] {
    try {
      if (task) task();
    } catch (...) {
      KelvLogger::LogException(std::current_exception(), name, KelvLogger::Severity::Fatal);
    }
    done->store(true, std::memory_order_release);
  });
  // A pool that refuses work never runs the task: end instead of waiting forever.
  if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    try {
      result.get();
    } catch (const std::exception& e) {
      KelvLogger::LogException(e, name, KelvLogger::Severity::Fatal);
      co_return;
    }
  }
  while (!done->load(std::memory_order_acquire)) co_await ostrel::NextFrame{};
}

void AsyncCoroutine::RecursivelyMoveNext(ostrel::Routine& routine) {
  while (routine.MoveNext()) {
  }
}

}  // namespace KelvaneNet::Foundation
