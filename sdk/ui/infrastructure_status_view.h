#pragma once
// The service-status view: an overall indicator with its description and up
// to a fixed number of component, incident and maintenance rows, with a text
// and a colour per status. The status monitor fills it through Setup and
// shows it inside a toast.

#include <string>
#include <vector>

#include "online/infrastructure_status_monitor.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace KelvaneNet::UserInterface {

enum class StatusColour { Red, Orange, Yellow, Blue, Green, White };

// A status row's text and colour.
struct StatusLook {
  std::string text;
  StatusColour colour = StatusColour::White;
};

StatusColour IndicatorColour(Network::StatusIndicatorType indicator);
StatusLook ComponentStatusLook(Network::Component::StatusType status);
StatusColour IncidentImpactColour(Network::Incident::ImpactType impact);
StatusLook IncidentStatusLook(Network::Incident::StatusType status);
StatusColour MaintenanceImpactColour(Network::ScheduledMaintenance::ImpactType impact);
StatusLook MaintenanceStatusLook(Network::ScheduledMaintenance::StatusType status);
// "Scheduled for <month day>, <start>-<end>" in the culture ("en-US").
std::string ScheduledDateText(const ostrel::DateTime& start, const ostrel::DateTime& end, const std::string& culture);

class InfrastructureStatusController : public ostrel::Behaviour {
 public:
  enum DisplayedContent { Component = 1, Incident = 2, ScheduledMaintenance = 4, All = 7 };

  using Label = ostrel::Ref<ostrel::canvas::Text>;
  struct ComponentCell {
    ostrel::Ref<ostrel::GameObject> container;
    Label nameLabel, descriptionLabel, statusLabel;
  };
  struct IncidentCell {
    ostrel::Ref<ostrel::GameObject> container;
    Label nameLabel, descriptionLabel, statusLabel;
  };
  struct ScheduledMaintenanceCell {
    ostrel::Ref<ostrel::GameObject> container;
    Label nameLabel, scheduledDateLabel, descriptionLabel, statusLabel;
  };

  ostrel::Ref<ostrel::canvas::Image> _statusIndicator;
  Label _statusDescription;
  ostrel::Ref<ostrel::GameObject> _componentContainer;
  std::vector<ComponentCell> _componentCells;
  ostrel::Ref<ostrel::GameObject> _incidentContainer;
  std::vector<IncidentCell> _incidentCells;
  ostrel::Ref<ostrel::GameObject> _scheduledMaintenanceContainer;
  std::vector<ScheduledMaintenanceCell> _scheduledMaintenanceCells;
  ostrel::Color redColor{0.87f, 0.2f, 0.2f, 1.0f};
  ostrel::Color orangeColor{0.95f, 0.55f, 0.1f, 1.0f};
  ostrel::Color yellowColor{0.95f, 0.8f, 0.15f, 1.0f};
  ostrel::Color blueColor{0.2f, 0.5f, 0.9f, 1.0f};
  ostrel::Color greenColor{0.25f, 0.7f, 0.35f, 1.0f};

  // Fills the view; `culture` dates the maintenances (empty: the SDK's language).
  void Setup(const Network::InfrastructureStatusMonitor& monitor, int displayedContent = All,
             const std::string& culture = {});
  ostrel::Color ColourOf(StatusColour colour) const;
};

}  // namespace KelvaneNet::UserInterface
