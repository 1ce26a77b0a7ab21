/*
 * Installs itself on construction and puts the previous source back on destruction, so nested
 * instances must end in reverse order.
 */
#include "platform/engine/core/clock_testing.h"

#include <cmath>

namespace ostrel {

FakeClock::FakeClock(int64_t utcTicks) : utc_(utcTicks), previous_(Clock::source()) {
  Clock::SetSource(this);
}

FakeClock::~FakeClock() { Clock::SetSource(previous_); }

void FakeClock::AdvanceMilliseconds(double milliseconds) {
  AdvanceNanoseconds(static_cast<int64_t>(std::llround(milliseconds * 1e6)));
}

void FakeClock::AdvanceNanoseconds(int64_t nanoseconds) {
  monotonic_ += nanoseconds;
  // A step below 100 ns moves only the monotonic count.
  utc_ += nanoseconds / 100;
}

}  // namespace ostrel
