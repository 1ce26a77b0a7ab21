/*
 * Runs a callback at a steady pace on a worker thread that Start creates and Stop ends. One mutex
 * guards the flags, the count and the thread handle. The callback runs outside that mutex, so a
 * tick may itself call ticks or Stop.
 */
#include "platform/engine/core/repeating_timer.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "platform/engine/core/debug.h"

namespace ostrel {

RepeatingTimer::RepeatingTimer(double intervalMilliseconds, std::function<void()> tick)
    : interval_(std::max(intervalMilliseconds, 1.0)), tick_(std::move(tick)) {}

RepeatingTimer::~RepeatingTimer() { Stop(); }

void RepeatingTimer::Start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void RepeatingTimer::Stop() {
  // Joined only after the lock is released, since Run needs the same mutex to see stopping_ and
  // return.
  std::thread worker;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    stopping_ = true;
    running_ = false;
    worker = std::move(thread_);
  }
  wake_.notify_all();
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();  // stopped from its own tick
    else worker.join();
  }
}

bool RepeatingTimer::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int64_t RepeatingTimer::ticks() const {
  std::lock_guard lock(mutex_);
  return ticks_;
}

void RepeatingTimer::Run() {
  auto next = std::chrono::steady_clock::now();
  const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(interval_));
  for (;;) {
    // Steps from the last deadline, not from now: at 10 ms, a tick lasting from 10 to 35 makes
    // those due at 20 and 30 run at once.
    next += step;
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
      ++ticks_;
    }
    try {
      if (tick_) tick_();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    } catch (...) {
      Debug::LogError("RepeatingTimer: a tick failed");
    }
  }
}

}  // namespace ostrel
