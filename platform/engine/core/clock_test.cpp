#include "platform/engine/core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/engine/core/clock_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/text/stopwatch.h"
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
    if (c.ticks % kTicksPerSecond == 0) {
      EXPECT_EQ(Clock::UnixSecondsToTicks(c.unixSeconds), c.ticks);
    }
    if (c.ticks % kTicksPerMillisecond == 0) {
      EXPECT_EQ(Clock::UnixMillisecondsToTicks(c.unixMilliseconds), c.ticks);
    }
  }
}

TEST(ClockTest, SystemClockMatchesTheStandardClock) {
  ASSERT_EQ(Clock::source(), nullptr);
  const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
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
    EXPECT_EQ(Clock::MonotonicNanoseconds(), 1'500'000'000);
    {
      FakeClock inner(0);
      EXPECT_EQ(Clock::UtcNowTicks(), 0);
    }
    EXPECT_EQ(Clock::source(), &fake);
  }
  EXPECT_EQ(Clock::source(), nullptr);
}

TEST(StopwatchTest, StartStopResetRestart) {
  FakeClock fake;
  Stopwatch watch;
  EXPECT_FALSE(watch.IsRunning());
  fake.AdvanceMilliseconds(100);
  EXPECT_EQ(watch.ElapsedTicks(), 0);

  watch.Start();
  fake.AdvanceMilliseconds(10.5);
  EXPECT_TRUE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedMilliseconds(), 10);  // whole milliseconds
  EXPECT_EQ(watch.ElapsedTicks(), 105'000);
  watch.Start();  // already running: no restart
  fake.AdvanceMilliseconds(0.5);
  EXPECT_EQ(watch.ElapsedMilliseconds(), 11);

  watch.Stop();
  fake.AdvanceMilliseconds(1000);
  EXPECT_EQ(watch.ElapsedMilliseconds(), 11);
  watch.Stop();
  watch.Start();  // runs add up
  fake.AdvanceMilliseconds(4);
  EXPECT_EQ(watch.ElapsedMilliseconds(), 15);
  EXPECT_DOUBLE_EQ(watch.ElapsedSeconds(), 0.015);
  EXPECT_EQ(watch.Elapsed(), TimeSpan::FromMilliseconds(15));

  watch.Restart();
  EXPECT_TRUE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedTicks(), 0);
  fake.AdvanceMilliseconds(61);
  EXPECT_EQ(watch.ElapsedMilliseconds(), 61);

  watch.Reset();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedTicks(), 0);

  Stopwatch started = Stopwatch::StartNew();
  fake.AdvanceMilliseconds(2);
  EXPECT_EQ(started.ElapsedMilliseconds(), 2);
}

TEST(StopwatchTest, ReadsLiveWithinOneFrameAndIgnoresFrameTime) {
  FakeClock fake;
  Engine engine;
  engine.Tick(0.016f);
  Stopwatch watch = Stopwatch::StartNew();
  const double frameRealtime = Time::realtimeSinceStartupAsDouble();
  const int frame = Time::frameCount();
  int64_t last = -1;
  for (int i = 0; i < 5; ++i) {
    fake.AdvanceMonotonicNanoseconds(20'000'000);  // 20 ms of work
    const int64_t now = watch.ElapsedMilliseconds();
    EXPECT_GT(now, last);
    last = now;
  }
  EXPECT_EQ(last, 100);
  EXPECT_EQ(Time::frameCount(), frame);
  EXPECT_EQ(Time::realtimeSinceStartupAsDouble(), frameRealtime);

  // Frames passing do not move it either: only the clock does.
  engine.TickFrames(10, 1.0f);
  EXPECT_EQ(watch.ElapsedMilliseconds(), 100);
}

TEST(StopwatchTest, AClockThatStepsOnEachReadShowsTheStepAfterARestart) {
  FakeClock fake;
  fake.SetMonotonicStepPerRead(61'000'000);
  Stopwatch watch = Stopwatch::StartNew();
  for (int check = 0; check < 3; ++check) {
    EXPECT_EQ(watch.ElapsedMilliseconds(), 61);
    watch.Restart();
  }
  fake.SetMonotonicStepPerRead(0);
  watch.Restart();
  EXPECT_EQ(watch.ElapsedMilliseconds(), 0);
}

TEST(StopwatchTest, AClockThatGoesBackReadsAsZeroRun) {
  Stopwatch watch;
  {
    FakeClock fake;
    fake.AdvanceMonotonicNanoseconds(5'000'000'000);
    watch.Start();
  }
  FakeClock fresh;  // monotonic reading 0, below the start
  EXPECT_EQ(watch.ElapsedTicks(), 0);
}

}  // namespace
}  // namespace ostrel
