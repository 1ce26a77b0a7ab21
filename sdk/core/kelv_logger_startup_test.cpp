// The logger's first use, in a program of its own so that nothing has touched
// the logger before.
#include <gtest/gtest.h>

#include "platform/engine/core/debug.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Utils {
namespace {

TEST(KelvLoggerStartupTest, AnnouncesItselfOnceInDevelopmentBuilds) {
  ostrel::Debug::SetIsDebugBuild(true);
  std::vector<std::string> lines;
  KelvLogger::SetSink([&](ostrel::LogType, const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(KelvLogger::LogLevel(), KelvLogger::Severity::Debug);
  ASSERT_EQ(lines.size(), 1u);
  const std::string expectedEnd =
      "][Info][KelvLogger] KelvLogger initialized {\"IsDebugBuild\":true,\"LogLevel\":\"Debug\"}";
  ASSERT_GE(lines[0].size(), expectedEnd.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - expectedEnd.size()), expectedEnd);
  EXPECT_TRUE(KelvLogger::IsDebugBuild());
  KelvLogger::Info("M", "later");
  EXPECT_EQ(lines.size(), 2u);  // no second announcement
  KelvLogger::SetSink({});
}

}  // namespace
}  // namespace KelvaneNet::Utils
