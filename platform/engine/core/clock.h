#pragma once
// The wall clock and the monotonic clock behind dates and stopwatches. Both
// come from one replaceable source so that tests can fix the date and step
// time by hand (see clock_testing.h).
//
// Wall time is counted in 100-nanosecond ticks since 0001-01-01 00:00 UTC of
// the proleptic Gregorian calendar, the unit DateTime and TimeSpan use.

#include <cstdint>

namespace ostrel {

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// Ticks at 1970-01-01 00:00 UTC.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // UTC now in ticks since 0001-01-01.
  virtual int64_t UtcNowTicks() = 0;
  // Nanoseconds from an arbitrary origin; never goes back.
  virtual int64_t MonotonicNanoseconds() = 0;
};

class Clock {
 public:
  static int64_t UtcNowTicks();
  // Whole seconds and milliseconds since 1970-01-01 UTC (floored).
  static int64_t UnixTimeSeconds();
  static int64_t UnixTimeMilliseconds();
  static int64_t MonotonicNanoseconds();

  // Unix time <-> ticks. Ticks to Unix time floors toward the past.
  static constexpr int64_t UnixSecondsToTicks(int64_t seconds) {
    return kUnixEpochTicks + seconds * kTicksPerSecond;
  }
  static constexpr int64_t UnixMillisecondsToTicks(int64_t milliseconds) {
    return kUnixEpochTicks + milliseconds * kTicksPerMillisecond;
  }
  static constexpr int64_t TicksToUnixSeconds(int64_t ticks) {
    return FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
  }
  static constexpr int64_t TicksToUnixMilliseconds(int64_t ticks) {
    return FloorDiv(ticks - kUnixEpochTicks, kTicksPerMillisecond);
  }

  // Replaces the system clocks (nullptr restores them). The source must
  // outlive its installation; installing is not meant to race with reads.
  static void SetSource(ClockSource* source);
  static ClockSource* source();

 private:
  static constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
  }
};

}  // namespace ostrel
