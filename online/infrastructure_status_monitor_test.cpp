/*
 * Checks the monitor at two levels: DigestPage is fed hand-made pages directly, and the fixture
 * then runs whole checks against a local test server. In the flow tests queued work advances only
 * while the harness pumps frames, so each test decides when a check may run. A recording toaster
 * counts shows and refreshes, and the served body is guarded by a mutex because the server's
 * handler reads it while the test replaces it.
 */
#include "online/infrastructure_status_monitor.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "online/online_testing.h"
#include "online/rest_harness_testing.h"
#include "platform/engine/io/player_prefs_testing.h"

namespace KelvaneNet::Network {
namespace {

using Testing::RecordingStatusToaster;
using Testing::RestHarness;
using Testing::ScopedStatusToaster;

// Each list mixes entries to keep with entries to drop. With "api" and "login" monitored, two of
// three components, one of two incidents and one of two maintenances survive.
nlohmann::json Page(const std::string& indicator) {
  return {
      {"page", {{"name", "KelvConnect"}, {"url", "x"}, {"time_zone", "Etc/UTC"}, {"updated_at", "2026-12-27T09:00:00Z"}}},
      {"status", {{"indicator", indicator}, {"description", "Partial System Outage"}}},
      {"components",
       {{{"id", "api"}, {"name", "API"}, {"description", "REST"}, {"status", "partial_outage"}, {"position", 1}},
        {{"id", "shop"}, {"name", "Shop"}, {"status", "operational"}},
        {{"id", "login"}, {"name", "Login"}, {"status", "something_new"}}}},
      {"incidents",
       {{{"name", "Slow logins"}, {"status", "investigating"}, {"impact", "minor"},
         {"incident_updates", {{{"body", "Looking"}, {"updated_at", "2026-12-27T09:10:00Z"}}}}},
        {{"name", "Old one"}, {"status", "resolved"}, {"impact", "major"}}}},
      {"scheduled_maintenances",
       {{{"name", "Database"}, {"status", "scheduled"}, {"impact", "maintenance"},
         {"scheduled_for", "2026-12-28T01:00:00Z"}, {"scheduled_until", "2026-12-28T02:00:00Z"}},
        {{"name", "Done"}, {"status", "completed"}, {"impact", "none"},
         {"scheduled_for", "2026-12-20T01:00:00Z"}, {"scheduled_until", "2026-12-20T02:00:00Z"}}}},
  };
}

TEST(InfrastructureStatusMonitorTest, DigestsOnlyWhatMattersAndOnlyWholePages) {
  InfrastructureStatusMonitor monitor;
  // The ids are given in the opposite order to the page, so the checks on Components show which
  // order wins.
  monitor.Init({"login", "api"}, 60);
  ASSERT_TRUE(monitor.DigestPage(Page("minor").dump()));
  EXPECT_TRUE(monitor.HasReceivedData);
  EXPECT_EQ(monitor.StatusIndicator, StatusIndicatorType::Minor);
  EXPECT_EQ(monitor.StatusDescription, "Partial System Outage");
  ASSERT_EQ(monitor.Components.size(), 2u);  // page order, monitored only
  EXPECT_EQ(monitor.Components[0].Name, "API");
  EXPECT_EQ(monitor.Components[0].Status, Component::StatusType::PartialOutage);
  // "something_new" is not in the status table, yet the component is still listed.
  EXPECT_EQ(monitor.Components[1].Status, Component::StatusType::Unknown);
  ASSERT_EQ(monitor.Incidents.size(), 1u);
  EXPECT_EQ(monitor.Incidents[0].Impact, Incident::ImpactType::Minor);
  ASSERT_TRUE(monitor.Incidents[0].Updates);
  EXPECT_EQ(monitor.Incidents[0].Updates->at(0).Body, "Looking");
  ASSERT_EQ(monitor.ScheduledMaintenances.size(), 1u);
  EXPECT_TRUE(monitor.ScheduledMaintenances[0].IsUpcoming());
  EXPECT_EQ(monitor.ScheduledMaintenances[0].Impact, ScheduledMaintenance::ImpactType::Maintenance);

  struct Row {
    std::string name;
    std::string body;
  } bad[] = {
      {"a date that does not parse",
       [] {
         // Entry 0 is the incident under investigation, so its dates are read. The same change in
         // the resolved one would go unnoticed.
         auto page = Page("minor");
         page["incidents"][0]["incident_updates"][0]["updated_at"] = "last tuesday";
         return page.dump();
       }()},
      {"not json", "<html>"},
      {"empty", ""},
  };
  // The first bad body follows a good page, so the empty fields show that the old digest was
  // cleared and not merely left unfilled.
  for (const auto& row : bad) {
    EXPECT_FALSE(monitor.DigestPage(row.body)) << row.name;
    EXPECT_FALSE(monitor.HasReceivedData) << row.name;
    EXPECT_TRUE(monitor.Incidents.empty()) << row.name;
    EXPECT_EQ(monitor.StatusIndicator, StatusIndicatorType::Unknown) << row.name;
  }
  // An unfamiliar indicator does not make the page unreadable, but it does not count as
  // operational either.
  ASSERT_TRUE(monitor.DigestPage(Page("sunny").dump()));
  EXPECT_EQ(monitor.StatusIndicator, StatusIndicatorType::Unknown);
  EXPECT_FALSE(monitor.IsInfrastructureOperational());
}

class MonitorFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness = std::make_unique<RestHarness>();
    harness->server().server().On("GET", "/api/v2/summary.json",
                                  [this](const ostrel::TestRequest&, ostrel::TestResponse& response) {
                                    std::lock_guard lock(mutex);
                                    response.body = body;
                                    response.contentType = "application/json";
                                  });
    // 0.05 seconds is a tick every 50 ms, short enough for several ticks within one test.
    monitor.Init({"api"}, 0.05f);
    // An explicit host keeps the monitor from asking the application's gate for one.
    monitor.SetStatusHost(harness->server().baseUrl());
  }
  void Serve(const std::string& page) {
    std::lock_guard lock(mutex);
    body = page;
  }
  // Runs one check to its end. The server counts a request before the monitor has digested the
  // answer, so the second pump, whose condition is never true, gives the completion 0.1 seconds of
  // frames to run.
  void Check(bool force) {
    const size_t before = Summaries();
    monitor.CheckInfrastructureStatus(force);
    // A failed assertion here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(harness->Pump([&] { return Summaries() > before; }));
    harness->Pump([] { return false; }, 0.1);
  }
  size_t Summaries() const {
    size_t count = 0;
    // The comparison adds 1 for a summary request and 0 for others.
    for (const auto& r : harness->server().server().Requests()) count += r.path == "/api/v2/summary.json";
    return count;
  }

  ostrel::testing::TemporaryPlayerPrefs prefs;
  std::unique_ptr<RestHarness> harness;
  RecordingStatusToaster toaster;
  // Declared before monitor and so destroyed after it: the monitor's destructor may still want to
  // dismiss a toast.
  ScopedStatusToaster installed{&toaster};
  InfrastructureStatusMonitor monitor;
  std::mutex mutex;
  std::string body;
};

TEST_F(MonitorFlowTest, ShowsTroubleKeepsCheckingAndStopsWhenClosed) {
  Serve(Page("none").dump());
  Check(false);
  // An operational page shows nothing and starts no timer unless the check is forced.
  EXPECT_EQ(toaster.shows, 0);
  EXPECT_FALSE(monitor.IsMonitoring());
  Check(true);
  EXPECT_EQ(toaster.shows, 1);
  EXPECT_TRUE(monitor.IsMonitoring());
  // Both are undone so that the next display counts as a new toast, taking shows from 1 to 2,
  // instead of a refresh.
  monitor.StopMonitoringInfrastructureStatus();
  monitor.HideInfrastructureStatus();

  Serve(Page("minor").dump());
  Check(false);
  EXPECT_EQ(toaster.shows, 2);
  EXPECT_TRUE(monitor.IsMonitoring());
  Check(false);
  EXPECT_EQ(toaster.shows, 2);  // refreshed, not shown twice
  // At least one, not exactly one: timer ticks during the pumping may refresh the toast as well.
  EXPECT_GE(toaster.refreshes, 1);

  // The user closes the toast: the timer stops; a forced check shows a new one.
  toaster.Close();
  EXPECT_FALSE(monitor.IsMonitoring());
  Check(true);
  EXPECT_EQ(toaster.shows, 3);

  // A page that cannot be read stops monitoring and hides the toast.
  Serve("not a status page");
  // The body is not JSON, so the completion takes its no-data branch.
  Check(false);
  EXPECT_FALSE(monitor.HasReceivedData);
  EXPECT_FALSE(monitor.IsMonitoring());
  EXPECT_FALSE(monitor.IsShowingToast());
}

TEST_F(MonitorFlowTest, TimerTicksOnlyQueueTheCheck) {
  Serve(Page("major").dump());
  Check(false);
  ASSERT_TRUE(monitor.IsMonitoring());
  // Without frames nothing runs, however many ticks pass (a request already
  // under way gets a moment to land first).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Taken after the pause, so that a request already on its way is not mistaken for one started by
  // a tick.
  const size_t before = Summaries();
  // 300 ms is room for about six ticks of 50 ms; each can only queue an event while no frame is
  // pumped.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Summaries(), before);
  // Frames run the queued checks.
  EXPECT_TRUE(harness->Pump([&] { return Summaries() >= before + 2; }, 5));
  monitor.StopMonitoringInfrastructureStatus();
}

}  // namespace
}  // namespace KelvaneNet::Network
