/*
 * Checks the status view at two levels. The mapping functions are called directly and need no
 * scene, while Setup runs on a small tree of game objects built by the fixture, with two component
 * cells, one incident cell and one maintenance cell. The filling test calls Setup three times on
 * the same view, changing the monitor or the flags in between, so it also covers rows and sections
 * that must disappear after having been shown.
 */
#include "sdk/ui/infrastructure_status_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::canvas::Text;
using ostrel::canvas::testing::AddRect;
namespace N = Network;

TEST(InfrastructureStatusViewTest, StatusTextsAndColours) {
  EXPECT_EQ(IndicatorColour(N::StatusIndicatorType::Critical), StatusColour::Red);
  EXPECT_EQ(IndicatorColour(N::StatusIndicatorType::Maintenance), StatusColour::Blue);
  EXPECT_EQ(IndicatorColour(N::StatusIndicatorType::None), StatusColour::Green);
  struct ComponentRow {
    N::Component::StatusType status;
    const char* text;
    StatusColour colour;
  };
  // The last row casts 9, which matches no case, to reach the fallback after the switch.
  for (const ComponentRow& r : std::vector<ComponentRow>{
           {N::Component::StatusType::Operational, "Operational", StatusColour::Green},
           {N::Component::StatusType::DegradedPerformance, "Degraded Performance", StatusColour::Yellow},
           {N::Component::StatusType::PartialOutage, "Partial Outage", StatusColour::Orange},
           {N::Component::StatusType::MajorOutage, "Major Outage", StatusColour::Red},
           {N::Component::StatusType::UnderMaintenance, "Under Maintenance", StatusColour::Orange},
           {N::Component::StatusType::Unknown, "Unknown", StatusColour::White},
           {static_cast<N::Component::StatusType>(9), "9", StatusColour::White}}) {
    const StatusLook look = ComponentStatusLook(r.status);
    EXPECT_EQ(look.text, r.text);
    // The rows share this one line, so the text is printed to tell which of them failed.
    EXPECT_EQ(look.colour, r.colour) << r.text;
  }
  // Critical reads red for an incident and green for a maintenance, as the page's owner set it.
  EXPECT_EQ(IncidentImpactColour(N::Incident::ImpactType::Critical), StatusColour::Red);
  EXPECT_EQ(MaintenanceImpactColour(N::ScheduledMaintenance::ImpactType::Critical), StatusColour::Green);
  EXPECT_EQ(IncidentStatusLook(N::Incident::StatusType::Investigating).colour, StatusColour::Red);
  EXPECT_EQ(MaintenanceStatusLook(N::ScheduledMaintenance::StatusType::InProgress).text, "In Progress");
  // The single-digit day, hour and minute check the zero padding: 7 must read "07" and 9:05 must
  // read "09:05".
  const auto start = *ostrel::DateTime::Create(2026, 3, 7, 9, 5);
  const auto end = *ostrel::DateTime::Create(2026, 3, 7, 11, 30);
  EXPECT_EQ(ScheduledDateText(start, end, "en-US"), "Scheduled for Mar 07, 09:05-11:30");
}

// Builds by hand the tree that Setup expects and wires it to the view's public fields.
class InfrastructureStatusViewFill : public ::testing::Test {
 protected:
  // Adds a child to the parent and puts a Text on it; the pointer returned goes straight into a
  // cell.
  Text* Label(ostrel::GameObject* parent, const std::string& name) {
    return AddRect(parent, name)->gameObject()->AddComponent<Text>();
  }
  ostrel::GameObject* Child(ostrel::GameObject* parent, const std::string& name) {
    return AddRect(parent, name)->gameObject();
  }
  void SetUp() override {
    root = ostrel::GameObject::Create("Status");
    view = root->AddComponent<InfrastructureStatusController>();
    view->_statusDescription = Label(root, "Description");
    view->_componentContainer = Child(root, "Components");
    // Two cells, one fewer than the components the test supplies, so that one row has no place to
    // go.
    for (int i = 0; i < 2; ++i) {
      ostrel::GameObject* cell = Child(view->_componentContainer.get(), "Cell");
      // The braces fill the cell in declaration order: container, name, description, status. The
      // three labels have the same type, so swapping two would still compile and show up only as
      // wrong text.
      view->_componentCells.push_back({cell, Label(cell, "Name"), Label(cell, "Description"), Label(cell, "Status")});
    }
    view->_incidentContainer = Child(root, "Incidents");
    ostrel::GameObject* incident = Child(view->_incidentContainer.get(), "Cell");
    view->_incidentCells.push_back({incident, Label(incident, "Name"), Label(incident, "Description"), Label(incident, "Status")});
    view->_scheduledMaintenanceContainer = Child(root, "Maintenances");
    ostrel::GameObject* m = Child(view->_scheduledMaintenanceContainer.get(), "Cell");
    // Here the date label comes second, between name and description, unlike in the other two cell
    // types.
    view->_scheduledMaintenanceCells.push_back(
        {m, Label(m, "Name"), Label(m, "Date"), Label(m, "Description"), Label(m, "Status")});
  }
  // Runs before the fixture's members are destroyed, so the engine still exists while the tree is
  // taken down.
  void TearDown() override { ostrel::Object::DestroyImmediate(root); }

  ostrel::Engine engine;
  ostrel::GameObject* root = nullptr;
  InfrastructureStatusController* view = nullptr;
};

// Starts with every section on, then asks for components alone, then shortens the component list
// and turns all sections on again.
TEST_F(InfrastructureStatusViewFill, RowsBeyondTheCellsAreLeftOutAndFlagsPickTheSections) {
  N::InfrastructureStatusMonitor monitor;
  monitor.StatusIndicator = N::StatusIndicatorType::Major;
  monitor.StatusDescription = "Partial System Outage";
  // "Hub" is third and must be dropped; "Saves" lands in the last cell, at index 1.
  monitor.Components = {{"API", "Accounts", N::Component::StatusType::Operational},
                        {"Saves", "Cloud saves", N::Component::StatusType::MajorOutage},
                        {"Hub", "Community", N::Component::StatusType::PartialOutage}};
  N::Incident incident;
  incident.Name = "Slow sign-ins";
  // Critical maps to red and Monitoring to yellow, so a red name label proves that the name takes
  // its colour from the impact and not from the status.
  incident.Impact = N::Incident::ImpactType::Critical;
  incident.Status = N::Incident::StatusType::Monitoring;
  monitor.Incidents = {incident};  // no updates
  N::ScheduledMaintenance m;
  m.Name = "Database";
  m.Impact = N::ScheduledMaintenance::ImpactType::Critical;
  m.Status = N::ScheduledMaintenance::StatusType::Scheduled;
  m.ScheduledFor = *ostrel::DateTime::Create(2026, 12, 30, 22, 0);
  m.ScheduledUntil = *ostrel::DateTime::Create(2026, 12, 30, 23, 15);
  m.Updates = std::vector<N::IncidentUpdate>{{"Upgrading the cluster.", {}}};
  monitor.ScheduledMaintenances = {m};

  view->Setup(monitor, InfrastructureStatusController::All, "en-US");
  EXPECT_EQ(view->_statusDescription->text(), "Partial System Outage");
  EXPECT_TRUE(view->_componentCells[1].container->activeSelf());
  EXPECT_EQ(view->_componentCells[1].statusLabel->text(), "Major Outage");
  EXPECT_EQ(view->_componentCells[1].statusLabel->color(), view->redColor);
  EXPECT_EQ(view->_incidentCells[0].nameLabel->color(), view->redColor);
  EXPECT_EQ(view->_incidentCells[0].descriptionLabel->text(), "");
  // The same Critical impact that turned the incident's name red gives green here, so the two
  // impact tables cannot be merged.
  EXPECT_EQ(view->_scheduledMaintenanceCells[0].nameLabel->color(), view->greenColor);
  EXPECT_EQ(view->_scheduledMaintenanceCells[0].scheduledDateLabel->text(), "Scheduled for Dec 30, 22:00-23:15");
  EXPECT_EQ(view->_scheduledMaintenanceCells[0].descriptionLabel->text(), "Upgrading the cluster.");
  EXPECT_TRUE(view->_incidentContainer->activeSelf());

  // Only the components; a maintenance under way hides its date.
  monitor.ScheduledMaintenances[0].Status = N::ScheduledMaintenance::StatusType::InProgress;
  // Component is 1, and 1 & 2 and 1 & 4 are both 0, so the other two sections go off although the
  // monitor still holds their entries.
  view->Setup(monitor, InfrastructureStatusController::Component, "en-US");
  EXPECT_TRUE(view->_componentContainer->activeSelf());
  EXPECT_FALSE(view->_incidentContainer->activeSelf());
  EXPECT_FALSE(view->_scheduledMaintenanceContainer->activeSelf());
  // The maintenance cell is filled even though its section is hidden, which is why the date
  // label's own flag can be checked here.
  EXPECT_FALSE(view->_scheduledMaintenanceCells[0].scheduledDateLabel->gameObject()->activeSelf());
  // One component is left, so cell 1, shown by both earlier fills, must now be switched off.
  monitor.Components.resize(1);
  view->Setup(monitor, InfrastructureStatusController::All, "en-US");
  EXPECT_FALSE(view->_componentCells[1].container->activeSelf());
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
