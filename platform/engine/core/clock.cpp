/*
 * Routes wall and monotonic time through one installed source, falling back to the system clocks
 * when the pointer is null. The Unix time readings derive from the same ticks, so a replacement
 * shifts them too.
 */
#include "platform/engine/core/clock.h"

#include <atomic>
#include <ctime>

namespace ostrel {

namespace {

class SystemClock final : public ClockSource {
 public:
  int64_t UtcNowTicks() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds become 100 ns ticks and the remainder is dropped: 1,999 ns adds 19 ticks.
    return kUnixEpochTicks + static_cast<int64_t>(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100;
  }
  int64_t MonotonicNanoseconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  }
};

SystemClock& System() {
  static SystemClock clock;
  return clock;
}

std::atomic<ClockSource*>& Installed() {
  static std::atomic<ClockSource*> installed{nullptr};
  return installed;
}

ClockSource& Current() {
  ClockSource* source = Installed().load(std::memory_order_acquire);
  return source ? *source : System();
}

}  // namespace

int64_t Clock::UtcNowTicks() { return Current().UtcNowTicks(); }
int64_t Clock::UnixTimeSeconds() { return TicksToUnixSeconds(UtcNowTicks()); }
int64_t Clock::UnixTimeMilliseconds() { return TicksToUnixMilliseconds(UtcNowTicks()); }
int64_t Clock::MonotonicNanoseconds() { return Current().MonotonicNanoseconds(); }

// The release store pairs with the acquire load in Current, so a reader that sees the pointer also
// sees the source's constructed state.
void Clock::SetSource(ClockSource* source) { Installed().store(source, std::memory_order_release); }
ClockSource* Clock::source() { return Installed().load(std::memory_order_acquire); }

}  // namespace ostrel
