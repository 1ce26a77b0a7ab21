/*
 * Checks that a key is reported once per LogOnce until Forget, also when many threads report it
 * together.
 */
#include "platform/engine/core/log_once.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/engine/core/log_capture.h"

namespace ostrel {
namespace {

TEST(LogOnceTest, EachKeyLogsOnceUntilForgotten) {
  LogCapture log;
  LogOnce once;
  EXPECT_TRUE(once.Warning("hud", "no hud"));
  EXPECT_FALSE(once.Warning("hud", "no hud"));
  EXPECT_TRUE(once.Log(LogType::Error, "cues", "no cues"));
  // The Log call above already marked this key, as both use the same set.
  EXPECT_FALSE(once.First("cues"));
  EXPECT_EQ(log.Count(LogType::Warning), 1u);
  EXPECT_EQ(log.Count(LogType::Error), 1u);
  once.Forget();
  EXPECT_TRUE(once.Warning("hud", "no hud"));
  EXPECT_EQ(log.Count(LogType::Warning), 2u);
  // Two reporters keep apart.
  LogOnce other;
  EXPECT_TRUE(other.First("hud"));
}

TEST(LogOnceTest, ManyThreadsReportOneKeyOnce) {
  LogCapture log;
  LogOnce once;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // 800 calls compete for one key, and only one may find it new.
      for (int j = 0; j < 100; ++j) once.Warning("missing", "missing service");
    });
  // Joining first makes sure that every message has arrived before counting.
  for (auto& t : threads) t.join();
  EXPECT_EQ(log.Count(LogType::Warning), 1u);
}

}  // namespace
}  // namespace ostrel
