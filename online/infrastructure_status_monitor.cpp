/*
 * Fetches the service-status summary, digests it into the public fields, and drives the toast and
 * the repeating timer from the outcome. CheckInfrastructureStatus goes through
 * RunInfrastructureStatusCheck, which queues the request, passes the body to DigestPage and then
 * calls the completion that decides whether to show the toast or stop watching. Init belongs
 * before the first check, because its ids decide which components survive the digest. Queued and
 * network callbacks hold a weak pointer to _alive and give up once it has expired, so a late
 * answer does not reach a destroyed monitor.
 */
#include "online/infrastructure_status_monitor.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "online/api_records.h"
#include "online/network_parameters.h"
#include "online/oauth_gate.h"
#include "online/services.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/core_application.h"
#include "sdk/core/event_manager.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Network {

using Utils::KelvLogger;

namespace {

// 4 << 20 is 4,194,304 bytes; DigestPage refuses a larger body before spending time on parsing it.
constexpr std::size_t kMaxPageBytes = 4u << 20;
// Caps the entries kept in each list, not those read: entries that are filtered out do not count
// towards it.
constexpr std::size_t kMaxEntries = 1000;

// A non-object, a missing key and a value that is not a string all give an empty string, so
// callers need no type checks but cannot tell these cases apart.
std::string Text(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The match is exact and case-sensitive: "minor" finds its value, while "Minor" or an empty text
// gives E::Unknown. E must therefore have an Unknown member.
template <typename E>
E Lookup(const std::string& text, std::initializer_list<std::pair<const char*, E>> table) {
  for (const auto& [name, value] : table)
    if (text == name) return value;
  return E::Unknown;
}

// The page's update list; false for a date that does not parse.
bool ReadUpdates(const nlohmann::json& entry, std::optional<std::vector<IncidentUpdate>>& out) {
  out.reset();
  auto it = entry.find("incident_updates");
  // A missing, malformed or empty list is no failure. It leaves out unset, so a set value holds at
  // least one update.
  if (it == entry.end() || !it->is_array() || it->empty()) return true;
  std::vector<IncidentUpdate> updates;
  for (const auto& update : *it) {
    if (updates.size() >= kMaxEntries) break;
    auto date = RestApi::ParseApiDate(Text(update, "updated_at"));
    // The updates gathered so far are in a local vector, so out stays unset on failure.
    if (!date) return false;
    updates.push_back({Text(update, "body"), *date});
  }
  out = std::move(updates);
  return true;
}

}  // namespace

InfrastructureStatusMonitor::InfrastructureStatusMonitor() = default;

InfrastructureStatusMonitor::~InfrastructureStatusMonitor() {
  *_alive = false;
  // Ticks arrive on a worker thread, so the timer is stopped before the members are torn down.
  if (_monitoringTimer) _monitoringTimer->Stop();
  if (_toastShown)
    if (IStatusToaster* toaster = OnlineServicesRegistry::StatusToaster()) toaster->DismissStatusToast();
}

// The interval is in seconds and is read when a timer is created, so a timer that already runs
// keeps its old one.
void InfrastructureStatusMonitor::Init(std::vector<std::string> componentIdsToMonitor, float monitoringInterval) {
  _componentIdsToMonitor = std::move(componentIdsToMonitor);
  _monitoringInterval = monitoringInterval;
  Components.clear();
  Components.reserve(_componentIdsToMonitor.size());
  Incidents.clear();
  ScheduledMaintenances.clear();
}

void InfrastructureStatusMonitor::_Log(const char* operation) const {
  KelvLogger::Debug(_kModuleName, std::string(operation) + " " + (_toastShown ? "[_toaster]" : "") + " " +
                                      (_toastShown ? "[_infrastructureStatusController]" : ""));
}

// After a reset the indicator is Unknown, which IsInfrastructureOperational does not take for
// operational. HasReceivedData is what tells "no data" from a page with an unfamiliar indicator.
void InfrastructureStatusMonitor::_ResetData() {
  StatusDescription.reset();
  StatusIndicator = StatusIndicatorType::Unknown;
  HasReceivedData = false;
  Components.clear();
  Incidents.clear();
  ScheduledMaintenances.clear();
}

bool InfrastructureStatusMonitor::DigestPage(std::string_view body) {
  // Resetting first means that each early return below leaves an empty digest instead of the
  // previous page's. The new values are built in locals and moved into the fields only at the end.
  _ResetData();
  if (body.empty() || body.size() > kMaxPageBytes) return false;
  // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
  const nlohmann::json page = nlohmann::json::parse(body, nullptr, false);
  if (page.is_discarded() || !page.is_object()) return false;

  // A page without a status still digests: "{}" returns true with an Unknown indicator and empty
  // lists.
  const auto status = page.value("status", nlohmann::json::object());
  const StatusIndicatorType indicator = Lookup<StatusIndicatorType>(
      Text(status, "indicator"), {{"none", StatusIndicatorType::None},
                                  {"minor", StatusIndicatorType::Minor},
                                  {"major", StatusIndicatorType::Major},
                                  {"critical", StatusIndicatorType::Critical},
                                  {"maintenance", StatusIndicatorType::Maintenance}});
  std::vector<Component> components;
  if (auto list = page.find("components"); list != page.end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (components.size() >= kMaxEntries) break;
      const std::string id = Text(entry, "id");
      // Filtering keeps the page's order, not that of the configured ids. With no ids configured,
      // no component is kept.
      if (std::find(_componentIdsToMonitor.begin(), _componentIdsToMonitor.end(), id) == _componentIdsToMonitor.end())
        continue;
      using S = Component::StatusType;
      // A component with an unfamiliar status is kept as Unknown, whereas incidents and
      // maintenances with one are dropped.
      components.push_back({Text(entry, "name"), Text(entry, "description"),
                            Lookup<S>(Text(entry, "status"), {{"operational", S::Operational},
                                                              {"degraded_performance", S::DegradedPerformance},
                                                              {"partial_outage", S::PartialOutage},
                                                              {"major_outage", S::MajorOutage},
                                                              {"under_maintenance", S::UnderMaintenance}})});
    }
  }
  std::vector<Incident> incidents;
  if (auto list = page.find("incidents"); list != page.end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (incidents.size() >= kMaxEntries) break;
      using S = Incident::StatusType;
      using I = Incident::ImpactType;
      Incident incident;
      incident.Status = Lookup<S>(Text(entry, "status"),
                                  {{"investigating", S::Investigating}, {"identified", S::Identified}, {"monitoring", S::Monitoring}});
      if (incident.Status == S::Unknown) continue;  // resolved and the like
      incident.Name = Text(entry, "name");
      incident.Impact = Lookup<I>(Text(entry, "impact"),
                                  {{"none", I::None}, {"minor", I::Minor}, {"major", I::Major}, {"critical", I::Critical}});
      // One bad date in a kept incident rejects the whole page. Dropped incidents never get this
      // far, so their dates are not looked at.
      if (!ReadUpdates(entry, incident.Updates)) return false;
      incidents.push_back(std::move(incident));
    }
  }
  std::vector<ScheduledMaintenance> maintenances;
  if (auto list = page.find("scheduled_maintenances"); list != page.end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (maintenances.size() >= kMaxEntries) break;
      using S = ScheduledMaintenance::StatusType;
      using I = ScheduledMaintenance::ImpactType;
      ScheduledMaintenance maintenance;
      maintenance.Status = Lookup<S>(Text(entry, "status"),
                                     {{"scheduled", S::Scheduled}, {"in_progress", S::InProgress}, {"verifying", S::Verifying}});
      // This comes before the dates are parsed, so a completed maintenance cannot fail the page.
      if (maintenance.Status == S::Unknown) continue;
      maintenance.Name = Text(entry, "name");
      maintenance.Impact = Lookup<I>(Text(entry, "impact"), {{"none", I::None},
                                                             {"maintenance", I::Maintenance},
                                                             {"minor", I::Minor},
                                                             {"major", I::Major},
                                                             {"critical", I::Critical}});
      auto from = RestApi::ParseApiDate(Text(entry, "scheduled_for"));
      auto until = RestApi::ParseApiDate(Text(entry, "scheduled_until"));
      // Both ends of the window are required, unlike the name, which may end up empty.
      if (!from || !until) return false;
      maintenance.ScheduledFor = *from;
      maintenance.ScheduledUntil = *until;
      if (!ReadUpdates(entry, maintenance.Updates)) return false;
      maintenances.push_back(std::move(maintenance));
    }
  }
  // Only a whole digest counts as data.
  StatusIndicator = indicator;
  // Stays unset unless the page gives a string, so an empty description differs from a missing
  // one.
  if (status.is_object() && status.contains("description") && status["description"].is_string())
    StatusDescription = status["description"].get<std::string>();
  Components = std::move(components);
  Incidents = std::move(incidents);
  ScheduledMaintenances = std::move(maintenances);
  HasReceivedData = true;
  return true;
}

std::string InfrastructureStatusMonitor::_SummaryURL() const {
  std::string host = _statusHost;
  // A host set through SetStatusHost wins. Otherwise the gate's settings supply it, if a core
  // application exists and its gate is an OAuthGate.
  if (host.empty() && Foundation::CoreApplication::HasInstance())
    if (auto* gate = dynamic_cast<OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate()))
      host = gate->NetworkParameters()->StatusHost;
  if (host.empty()) return {};
  // A bare host gets https; one that already starts with "http" keeps its own scheme, which
  // IsAllowedAddress then judges.
  if (host.rfind("http", 0) != 0) host = "https://" + host;
  return host + kSummaryPath;
}

// The completion also runs when there is no usable address or the request fails, so callers must
// look at HasReceivedData. It does not run once the monitor is gone.
void InfrastructureStatusMonitor::RunInfrastructureStatusCheck(std::function<void()> completion) {
  std::weak_ptr<bool> alive = _alive;
  auto start = [this, alive, completion] {
    if (alive.expired()) return;
    const std::string url = _SummaryURL();
    if (url.empty() || !NetworkParameters::IsAllowedAddress(url)) {
      _ResetData();
      if (completion) completion();
      return;
    }
    auto request = ostrel::WebRequest::Get(url);
    request->timeout = 30;
    // Only this address went through IsAllowedAddress, so a redirect must not lead elsewhere.
    request->redirectLimit = 0;
    request->SendWebRequest()->AddCompleted([this, alive, completion, request](ostrel::AsyncOperation&) {
      if (alive.expired()) return;
      // A connection error has no page to judge, so the digest is cleared here. Any other result
      // is judged by its body.
      if (request->result() == ostrel::WebRequest::Result::ConnectionError) {
        _ResetData();
      } else if (!DigestPage(request->downloadHandler().text())) {
        KelvLogger::Warning(_kModuleName, "The service-status page could not be read");
      }
      if (completion) completion();
    });
  };
  // The check starts on the main thread in the next frame.
  if (auto* events = Foundation::EventManager::Instance()) events->QueueEvent(start, "RunInfrastructureStatusCheck");
  else start();
}

void InfrastructureStatusMonitor::CheckInfrastructureStatus(bool forceDisplay) {
  _Log("CheckInfrastructureStatus");
  std::weak_ptr<bool> alive = _alive;
  RunInfrastructureStatusCheck([this, alive, forceDisplay] {
    if (alive.expired()) return;
    // Without data there is nothing to show, so both the timer and the toast go.
    if (!HasReceivedData) {
      StopMonitoringInfrastructureStatus();
      HideInfrastructureStatus();
    } else if (!IsInfrastructureOperational() || forceDisplay) {
      // Both calls can be repeated on each tick: an open toast is refreshed and a running timer is
      // left alone.
      DisplayInfrastructureStatus();
      StartMonitoringInfrastructureStatus();
    }
  });
}

void InfrastructureStatusMonitor::DisplayInfrastructureStatus() {
  _Log("DisplayInfrastructureStatus");
  IStatusToaster* toaster = OnlineServicesRegistry::StatusToaster();
  if (!toaster) return;
  if (_toastShown) {
    toaster->RefreshStatusToast(*this);
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  // The toaster's answer becomes the flag, so a refused toast is tried again on the next display.
  _toastShown = toaster->ShowStatusToast(*this, [this, alive] {
    if (!alive.expired()) _OnToasterWillBeRemoved();
  });
}

void InfrastructureStatusMonitor::HideInfrastructureStatus() {
  _Log("HideInfrastructureStatus");
  if (!_toastShown) return;
  // Cleared before the dismissal, so that a removal callback fired by it finds the flag down and
  // leaves monitoring alone.
  _toastShown = false;
  if (IStatusToaster* toaster = OnlineServicesRegistry::StatusToaster()) toaster->DismissStatusToast();
}

void InfrastructureStatusMonitor::StartMonitoringInfrastructureStatus() {
  // Keeping the existing timer stops each check from restarting the interval.
  if (_monitoringTimer) return;
  _Log("StartMonitoringInfrastructureStatus");
  // The default of 60 seconds gives the timer 60 * 1000.0 = 60000. The weak pointer is tested in
  // the queued event, not in the tick.
  std::weak_ptr<bool> alive = _alive;
  // The tick only queues: the check itself runs on the main thread.
  _monitoringTimer = std::make_unique<ostrel::RepeatingTimer>(_monitoringInterval * 1000.0, [this, alive] {
    auto* events = Foundation::EventManager::Instance();
    if (!events) return;
    events->QueueEvent(
        [this, alive] {
          if (!alive.expired()) CheckInfrastructureStatus(false);
        },
        "InfrastructureStatusMonitor.Tick");
  });
  _monitoringTimer->Start();
}

void InfrastructureStatusMonitor::StopMonitoringInfrastructureStatus() {
  if (!_monitoringTimer) return;
  _Log("StopMonitoringInfrastructureStatus");
  _monitoringTimer->Stop();
  _monitoringTimer.reset();
}

// Handles a toast closed from the toaster's side. Closing it means the user is done with the
// matter, so the checks end too; the digest stays as it was.
void InfrastructureStatusMonitor::_OnToasterWillBeRemoved() {
  if (!_toastShown) return;
  _Log("OnToasterWillBeRemoved");
  _toastShown = false;
  StopMonitoringInfrastructureStatus();
}

}  // namespace KelvaneNet::Network
