/*
 * Turns a status monitor's data into texts and colours and writes them into a fixed set of canvas
 * rows. The free mapping functions go from an enum value to an abstract StatusColour, some with a
 * text, and touch no canvas object; ColourOf then picks the controller's real colour. Setup drives
 * all of this: for each section it fills cells from the front of the monitor's list and switches
 * off the cells left over. The view keeps no copy of the monitor, so newer data shows only after
 * another Setup.
 */
#include "sdk/ui/infrastructure_status_view.h"

#include "platform/engine/core/game_object.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/localization.h"
#include "sdk/core/localization_manager.h"

namespace KelvaneNet::UserInterface {

namespace {

using C = Network::Component::StatusType;
using IImpact = Network::Incident::ImpactType;
using IStatus = Network::Incident::StatusType;
using MImpact = Network::ScheduledMaintenance::ImpactType;
using MStatus = Network::ScheduledMaintenance::StatusType;

// Reached only when a switch below matches nothing: a component status of 9 gives the text "9".
template <typename E>
std::string Unnamed(E value) {
  // Values outside the tables come from a newer status page: their number names them.
  return std::to_string(static_cast<int>(value));
}

// A missing list and an empty one both give an empty string. The emptiness test must come before
// front(), which is undefined on an empty vector.
std::string FirstUpdate(const std::optional<std::vector<Network::IncidentUpdate>>& updates) {
  return updates && !updates->empty() ? updates->front().Body : std::string();
}

// A cell may leave a label unset; it is then skipped. This overload leaves the label's colour as
// it was.
void SetLabel(const InfrastructureStatusController::Label& label, const std::string& text) {
  if (label) label->SetText(text);
}

void SetLabel(const InfrastructureStatusController::Label& label, const std::string& text, const ostrel::Color& colour) {
  if (!label) return;
  label->SetText(text);
  label->SetColor(colour);
}

void SetActive(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// HasInstance is asked first, so Instance() is not called without a core application. Without one,
// or when its localization manager is null, dates fall back to "en-US".
std::string SdkCulture() {
  using namespace Foundation;
  if (CoreApplication::HasInstance())
    if (auto* localization = CoreApplication::Instance()->LocalizationManager())
      return Localization::LanguageHelper::ToXsdLanguage(localization->CurrentLanguage());
  return "en-US";
}

}  // namespace

// Values without a case count as green here, unlike the other mappings, which fall back to white.
StatusColour IndicatorColour(Network::StatusIndicatorType indicator) {
  switch (indicator) {
    case Network::StatusIndicatorType::Minor: return StatusColour::Yellow;
    case Network::StatusIndicatorType::Major: return StatusColour::Orange;
    case Network::StatusIndicatorType::Critical: return StatusColour::Red;
    case Network::StatusIndicatorType::Maintenance: return StatusColour::Blue;
    default: return StatusColour::Green;
  }
}

// The switch has no default, so a compiler can warn when a new enumerator lacks a case. A value
// outside the enum drops past it to the number in white.
StatusLook ComponentStatusLook(C status) {
  switch (status) {
    case C::Operational: return {"Operational", StatusColour::Green};
    case C::DegradedPerformance: return {"Degraded Performance", StatusColour::Yellow};
    case C::PartialOutage: return {"Partial Outage", StatusColour::Orange};
    case C::MajorOutage: return {"Major Outage", StatusColour::Red};
    case C::UnderMaintenance: return {"Under Maintenance", StatusColour::Orange};
    case C::Unknown: return {"Unknown", StatusColour::White};
  }
  return {Unnamed(status), StatusColour::White};
}

// An impact has no text of its own: it only tints the incident's name, and white stands for every
// impact not listed.
StatusColour IncidentImpactColour(IImpact impact) {
  switch (impact) {
    case IImpact::Minor: return StatusColour::Yellow;
    case IImpact::Major: return StatusColour::Orange;
    case IImpact::Critical: return StatusColour::Red;
    default: return StatusColour::White;
  }
}

StatusLook IncidentStatusLook(IStatus status) {
  switch (status) {
    case IStatus::Investigating: return {"Investigating", StatusColour::Red};
    case IStatus::Identified: return {"Identified", StatusColour::Orange};
    case IStatus::Monitoring: return {"Monitoring", StatusColour::Yellow};
    case IStatus::Unknown: return {"Unknown", StatusColour::White};
  }
  return {Unnamed(status), StatusColour::White};
}

// Kept as the status page's owner chose: a critical maintenance shows green.
StatusColour MaintenanceImpactColour(MImpact impact) {
  switch (impact) {
    case MImpact::Minor: return StatusColour::Yellow;
    case MImpact::Major: return StatusColour::Orange;
    case MImpact::Critical: return StatusColour::Green;
    default: return StatusColour::White;
  }
}

StatusLook MaintenanceStatusLook(MStatus status) {
  switch (status) {
    case MStatus::Scheduled: return {"Scheduled", StatusColour::White};
    case MStatus::InProgress: return {"In Progress", StatusColour::Orange};
    case MStatus::Verifying: return {"Verifying", StatusColour::Green};
    case MStatus::Unknown: return {"Unknown", StatusColour::White};
  }
  return {Unnamed(status), StatusColour::White};
}

// The day is taken from the start, and the end adds only its time: 7 March 09:05 to 11:30 gives
// "Scheduled for Mar 07, 09:05-11:30". A standard exception while formatting is logged and gives
// an empty text, so one bad date or culture does not stop Setup from filling the remaining rows.
std::string ScheduledDateText(const ostrel::DateTime& start, const ostrel::DateTime& end, const std::string& culture) {
  try {
    return "Scheduled for " + start.ToString("MMM dd", culture) + ", " + start.ToString("HH:mm", culture) + "-" +
           end.ToString("HH:mm", culture);
  } catch (const std::exception& e) {
    Utils::KelvLogger::Warning("InfrastructureStatusController", std::string("A date could not be shown: ") + e.what());
    return {};
  }
}

// White has no field to configure, so it leaves the switch and shares the opaque white below with
// any value outside the enum.
ostrel::Color InfrastructureStatusController::ColourOf(StatusColour colour) const {
  switch (colour) {
    case StatusColour::Red: return redColor;
    case StatusColour::Orange: return orangeColor;
    case StatusColour::Yellow: return yellowColor;
    case StatusColour::Blue: return blueColor;
    case StatusColour::Green: return greenColor;
    case StatusColour::White: break;
  }
  return ostrel::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// displayedContent is a set of bits: 5 (1 + 4) shows components and maintenances and hides
// incidents. The bits decide only whether a section's container is active; the cells are filled
// either way.
void InfrastructureStatusController::Setup(const Network::InfrastructureStatusMonitor& monitor, int displayedContent,
                                           const std::string& culture) {
  if (_statusIndicator) _statusIndicator->SetColor(ColourOf(IndicatorColour(monitor.StatusIndicator)));
  SetLabel(_statusDescription, monitor.StatusDescription.value_or(""));

  // Inside this class the bare name Component is the flag with value 1, which is why the row type
  // below is written Network::Component. A section with no entries stays hidden even when its flag
  // is set.
  SetActive(_componentContainer, (displayedContent & Component) != 0 && !monitor.Components.empty());
  for (size_t i = 0; i < _componentCells.size(); ++i) {
    const ComponentCell& cell = _componentCells[i];
    // With two cells and three components the third is not shown. With one component the second
    // cell is switched off and skipped before the list is indexed, its labels keeping their old
    // text.
    SetActive(cell.container, i < monitor.Components.size());
    if (i >= monitor.Components.size()) continue;
    const Network::Component& c = monitor.Components[i];
    SetLabel(cell.nameLabel, c.Name);
    SetLabel(cell.descriptionLabel, c.Description);
    const StatusLook look = ComponentStatusLook(c.Status);
    SetLabel(cell.statusLabel, look.text, ColourOf(look.colour));
  }

  // Two scales meet in a row: impact colours the name and progress colours the status, so a
  // critical incident being monitored has a red name and a yellow status.
  SetActive(_incidentContainer, (displayedContent & Incident) != 0 && !monitor.Incidents.empty());
  for (size_t i = 0; i < _incidentCells.size(); ++i) {
    const IncidentCell& cell = _incidentCells[i];
    SetActive(cell.container, i < monitor.Incidents.size());
    if (i >= monitor.Incidents.size()) continue;
    const Network::Incident& incident = monitor.Incidents[i];
    SetLabel(cell.nameLabel, incident.Name, ColourOf(IncidentImpactColour(incident.Impact)));
    const StatusLook look = IncidentStatusLook(incident.Status);
    SetLabel(cell.statusLabel, look.text, ColourOf(look.colour));
    SetLabel(cell.descriptionLabel, FirstUpdate(incident.Updates));
  }

  SetActive(_scheduledMaintenanceContainer,
            (displayedContent & ScheduledMaintenance) != 0 && !monitor.ScheduledMaintenances.empty());
  // Resolved once for all rows; a culture passed by the caller wins over the SDK's language.
  const std::string dateCulture = culture.empty() ? SdkCulture() : culture;
  for (size_t i = 0; i < _scheduledMaintenanceCells.size(); ++i) {
    const ScheduledMaintenanceCell& cell = _scheduledMaintenanceCells[i];
    SetActive(cell.container, i < monitor.ScheduledMaintenances.size());
    if (i >= monitor.ScheduledMaintenances.size()) continue;
    const Network::ScheduledMaintenance& m = monitor.ScheduledMaintenances[i];
    SetLabel(cell.nameLabel, m.Name, ColourOf(MaintenanceImpactColour(m.Impact)));
    const StatusLook look = MaintenanceStatusLook(m.Status);
    SetLabel(cell.statusLabel, look.text, ColourOf(look.colour));
    if (cell.scheduledDateLabel) {
      // The date is shown only while the maintenance is upcoming. Otherwise the label is hidden
      // and its old text left in place, so a later fill must switch it on again, as this line
      // does.
      cell.scheduledDateLabel->gameObject()->SetActive(m.IsUpcoming());
      if (m.IsUpcoming()) cell.scheduledDateLabel->SetText(ScheduledDateText(m.ScheduledFor, m.ScheduledUntil, dateCulture));
    }
    SetLabel(cell.descriptionLabel, FirstUpdate(m.Updates));
  }
}

}  // namespace KelvaneNet::UserInterface
