/*
 * Checks tick and Unix conversions at boundary dates, the system clock against std::chrono, and
 * nested fake clocks. The installed source is shared by the whole process, so a fake must be gone
 * before the next test starts; block scope takes care of that.
 */
#include "platform/engine/core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/engine/core/clock_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"

namespace ostrel {
namespace {

TEST(ClockTest, UnixConversionsAtTheBoundaries) {
  struct Case {
    const char* what;
    int64_t ticks;
    int64_t unixSeconds;
    int64_t unixMilliseconds;
  };
  // The row one tick before the epoch tells flooring from truncation: -1 / 10,000,000 truncates to
  // 0, but the floored second is -1, and likewise for milliseconds.
  const Case cases[] = {
      {"0001-01-01", 0, -62'135'596'800, -62'135'596'800'000},
      {"1970-01-01", kUnixEpochTicks, 0, 0},
      {"one tick before the epoch floors", kUnixEpochTicks - 1, -1, -1},
      {"2000-02-29 (leap day)", 630'873'792'000'000'000, 951'782'400, 951'782'400'000},
      {"2038-01-19 03:14:07, the last 32-bit second", 642'830'804'470'000'000, 2'147'483'647,
       2'147'483'647'000},
      {"one second later", 642'830'804'480'000'000, 2'147'483'648, 2'147'483'648'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Clock::TicksToUnixSeconds(c.ticks), c.unixSeconds);
    EXPECT_EQ(Clock::TicksToUnixMilliseconds(c.ticks), c.unixMilliseconds);
    // The way back is exact only for whole units: second -1 converts to a full second before the
    // epoch, not to one tick before it.
    if (c.ticks % kTicksPerSecond == 0) {
      EXPECT_EQ(Clock::UnixSecondsToTicks(c.unixSeconds), c.ticks);
    }
    if (c.ticks % kTicksPerMillisecond == 0) {
      EXPECT_EQ(Clock::UnixMillisecondsToTicks(c.unixMilliseconds), c.ticks);
    }
  }
}

TEST(ClockTest, SystemClockMatchesTheStandardClock) {
  // A source left installed would make the comparison with the standard clock meaningless.
  ASSERT_EQ(Clock::source(), nullptr);
  const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  // Reading between two standard clock readings gives exact bounds without a tolerance.
  const int64_t ours = Clock::UnixTimeMilliseconds();
  const int64_t after = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  EXPECT_GE(ours, before);
  EXPECT_LE(ours, after);
  EXPECT_EQ(Clock::UnixTimeSeconds(), Clock::TicksToUnixSeconds(Clock::UtcNowTicks()));
  const int64_t m1 = Clock::MonotonicNanoseconds();
  EXPECT_LE(m1, Clock::MonotonicNanoseconds());
}

TEST(ClockTest, FakeClockIsInstalledWhileItLives) {
  {
    FakeClock fake(Clock::UnixSecondsToTicks(1'700'000'000));
    EXPECT_EQ(Clock::UnixTimeSeconds(), 1'700'000'000);
    fake.AdvanceMilliseconds(1500);
    EXPECT_EQ(Clock::UnixTimeMilliseconds(), 1'700'000'001'500);
    // 1,500 ms is 1,500,000,000 ns, which also shows that the fake's monotonic count starts at
    // zero, independent of its date.
    EXPECT_EQ(Clock::MonotonicNanoseconds(), 1'500'000'000);
    {
      FakeClock inner(0);
      EXPECT_EQ(Clock::UtcNowTicks(), 0);
    }
    // The inner fake's destructor reinstalled the source it had replaced, not the system clock.
    EXPECT_EQ(Clock::source(), &fake);
  }
  EXPECT_EQ(Clock::source(), nullptr);
}

}  // namespace
}  // namespace ostrel
