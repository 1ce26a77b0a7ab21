#pragma once
// A hand-stepped clock for tests: installed while it lives, it fixes the wall
// date and the monotonic reading until the test moves them.

#include <atomic>
#include <cstdint>

#include "platform/engine/core/clock.h"

namespace ostrel {

class FakeClock final : public ClockSource {
 public:
  // Starts at the given UTC ticks (2024-01-01 00:00 by default) and at a
  // monotonic reading of 0; installs itself.
  explicit FakeClock(int64_t utcTicks = 638'396'640'000'000'000);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  int64_t UtcNowTicks() override { return utc_.load(); }
  // Each read first moves the clock on by the step (0 by default).
  int64_t MonotonicNanoseconds() override { return monotonic_ += step_.load(); }

  void SetUtcTicks(int64_t ticks) { utc_ = ticks; }
  // Moves both clocks forward.
  void AdvanceMilliseconds(double milliseconds);
  void AdvanceNanoseconds(int64_t nanoseconds);
  // Moves only the monotonic clock (a stopwatch test that must not touch the date).
  void AdvanceMonotonicNanoseconds(int64_t nanoseconds) { monotonic_ += nanoseconds; }
  // Makes every monotonic read pass this much time: a stopwatch restarted
  // and read at once then always shows the step (61 ms shows a frame overrun
  // at every check).
  void SetMonotonicStepPerRead(int64_t nanoseconds) { step_ = nanoseconds; }

 private:
  std::atomic<int64_t> utc_;
  std::atomic<int64_t> monotonic_{0};
  std::atomic<int64_t> step_{0};
  ClockSource* previous_;
};

}  // namespace ostrel
