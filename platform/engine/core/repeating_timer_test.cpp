/*
 * Checks in real time that ticks come from a worker thread, cease once Stop returns and resume
 * after another Start.
 */
#include "platform/engine/core/repeating_timer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(RepeatingTimerTest, TicksOnItsOwnThreadUntilStopped) {
  std::atomic<int> count{0};
  std::atomic<bool> onMainThread{false};
  const auto main = std::this_thread::get_id();
  // Declared after the atomics it captures by reference, so its destructor joins the worker before
  // they go.
  RepeatingTimer timer(10, [&] {
    if (std::this_thread::get_id() == main) onMainThread = true;
    ++count;
  });
  EXPECT_FALSE(timer.running());
  timer.Start();
  timer.Start();  // no second thread
  // Polling up to a deadline tolerates a slow machine, where one short sleep could end before
  // three ticks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (count < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  timer.Stop();
  const int stoppedAt = count;
  EXPECT_GE(stoppedAt, 3);
  EXPECT_FALSE(onMainThread);
  // Four 10 ms intervals, enough for a surviving worker to show up as extra counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(count, stoppedAt);  // nothing ticks after Stop returned
  EXPECT_FALSE(timer.running());
  // It can start again.
  timer.Start();
  while (count == stoppedAt && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GT(count, stoppedAt);
}

}  // namespace
}  // namespace ostrel
