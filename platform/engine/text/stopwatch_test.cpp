/*
 * Drives Stopwatch with a FakeClock, so that expected times are exact and no test sleeps. The
 * cases cover the start and stop rules, independence from the engine's frame time, and clocks that
 * move on each read or go backwards.
 */
#include "platform/engine/text/stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/engine/core/clock_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"

namespace ostrel {
namespace {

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
  // A second Stop must leave the 11 ms alone; the run after it adds 4 to make 15.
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
  // Frame values are kept to show that they stand still while the stopwatch moves.
  const double frameRealtime = Time::realtimeSinceStartupAsDouble();
  const int frame = Time::frameCount();
  // Below any valid reading, so the first pass of the loop can use the same strict comparison.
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
    // Start and the query read the clock once each, so they lie exactly one 61 ms step apart.
    // Restart takes a new starting read, which is why the value does not grow from pass to pass.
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
    // The inner scope ends this clock after Start has read at least 5 s from it. The next fake
    // begins again at 0, so the run would be negative and is clamped to zero.
    FakeClock fake;
    fake.AdvanceMonotonicNanoseconds(5'000'000'000);
    watch.Start();
  }
  FakeClock fresh;  // monotonic reading 0, below the start
  EXPECT_EQ(watch.ElapsedTicks(), 0);
}

}  // namespace
}  // namespace ostrel
