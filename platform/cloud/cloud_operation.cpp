/*
 * Holds delayed actions in one list and runs the due ones from a frame hook, which the first
 * RunAfter call installs.
 */
#include "platform/cloud/cloud_operation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/clock.h"
#include "platform/engine/core/frame_hooks.h"

namespace ostrel::cloud {
namespace {

struct Timer {
  int64_t dueNanoseconds;
  std::function<void()> action;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> timers;
  return timers;
}

// Due actions leave the list before they run, because an action may call RunAfter and so
// invalidate the iterators. They run in the order added, not by due time.
void RunDue() {
  const int64_t now = Clock::MonotonicNanoseconds();
  std::vector<std::function<void()>> due;
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->dueNanoseconds <= now) {
      due.push_back(std::move(it->action));
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& action : due) action();
}

}  // namespace

void RunAfter(double seconds, std::function<void()> action) {
  static const int hook = FrameHooks::Add(FramePhase::EarlyUpdate, RunDue);
  (void)hook;
  // A negative delay becomes 0 and waits for the next hook run; 5000 becomes 3600.
  const double clamped = std::clamp(seconds, 0.0, 3600.0);
  Timers().push_back({Clock::MonotonicNanoseconds() + static_cast<int64_t>(std::llround(clamped * 1e9)),
                      std::move(action)});
}

std::size_t PendingTimers() { return Timers().size(); }

}  // namespace ostrel::cloud
