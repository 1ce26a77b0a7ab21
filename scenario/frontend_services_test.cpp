/*
 * Checks that a missing front-end service gives null and one warning, and that fakes are reachable
 * just while they exist.
 */
#include <gtest/gtest.h>

#include "platform/engine/core/log_capture.h"
#include "scenario/frontend_services_testing.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

TEST(FrontEndServicesTest, MissingProvidersWarnOnceAndFakesRecordWhileTheyLive) {
  ostrel::LogCapture log;
  // Warnings are remembered for the whole process, so an earlier test could already have used up
  // this one.
  FrontEndServices::ResetWarnings();
  EXPECT_EQ(FrontEndServices::RestAreaOrWarn(), nullptr);
  EXPECT_EQ(FrontEndServices::RestAreaOrWarn(), nullptr);
  EXPECT_EQ(log.Count(ostrel::LogType::Warning), 1u);
  EXPECT_TRUE(log.Contains("No RestAreaVisuals is registered"));
  // Drops trace lines left by earlier tests, as the trace is shared.
  testing::TakeTrace();
  {
    testing::FakeRestArea rest;
    testing::FakeMapRoom room;
    testing::FakeStartUpMenu menu;
    FrontEndServices::RestAreaOrWarn()->SetRestAreaType(RestAreaTypes::Dungeon);
    FrontEndServices::MapRoomOrWarn()->LoadPaths(5, {1, 3});
    FrontEndServices::StartUpMenuOrWarn()->Show();
    EXPECT_EQ(testing::TakeTrace(),
              (std::vector<std::string>{"restArea.type 1", "mapRoom.paths 5 [1,3]", "startUpMenu.show"}));
  }
  // The fakes' destructors ran at the closing brace and emptied their slots.
  EXPECT_EQ(FrontEndServices::MapRoom(), nullptr);
  EXPECT_EQ(FrontEndServices::StartUpMenu(), nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
