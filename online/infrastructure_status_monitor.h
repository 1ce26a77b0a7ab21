#pragma once
// Watches the hosted service-status page ("/api/v2/summary.json" on the
// status host) and keeps a digest of it. When the services are not fully
// operational (or when asked to) it shows the digest in a toast and keeps
// checking at an interval until they are back or the toast is closed. The
// timer ticks on a worker thread and only queues the check on the main
// thread's event queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/repeating_timer.h"
#include "platform/engine/text/date_time.h"

namespace KelvaneNet::Network {

class OAuthGate;

enum class StatusIndicatorType { Unknown = 0, None = 1, Minor = 2, Major = 3, Critical = 4, Maintenance = 5 };

struct IncidentUpdate {
  std::string Body;
  ostrel::DateTime UpdatedAt;
};

struct Component {
  enum class StatusType { Unknown = 0, Operational = 1, DegradedPerformance = 2, PartialOutage = 3, MajorOutage = 4, UnderMaintenance = 5 };
  std::string Name;
  std::string Description;
  StatusType Status = StatusType::Unknown;
};

struct Incident {
  enum class ImpactType { Unknown = 0, None = 1, Minor = 2, Major = 3, Critical = 4 };
  enum class StatusType { Unknown = 0, Investigating = 1, Identified = 2, Monitoring = 3 };
  ImpactType Impact = ImpactType::Unknown;
  std::string Name;
  StatusType Status = StatusType::Unknown;
  std::optional<std::vector<IncidentUpdate>> Updates;
};

struct ScheduledMaintenance {
  enum class ImpactType { Unknown = 0, None = 1, Maintenance = 2, Minor = 3, Major = 4, Critical = 5 };
  enum class StatusType { Unknown = 0, Scheduled = 1, InProgress = 2, Verifying = 3 };
  ImpactType Impact = ImpactType::Unknown;
  std::string Name;
  ostrel::DateTime ScheduledFor;
  ostrel::DateTime ScheduledUntil;
  StatusType Status = StatusType::Unknown;
  std::optional<std::vector<IncidentUpdate>> Updates;
  bool IsUpcoming() const { return Status == StatusType::Scheduled; }
  bool IsActive() const { return Status == StatusType::InProgress || Status == StatusType::Verifying; }
};

class InfrastructureStatusMonitor {
 public:
  static constexpr const char* _kModuleName = "InfrastructureStatusMonitor";
  static constexpr const char* kSummaryPath = "/api/v2/summary.json";

  InfrastructureStatusMonitor();
  ~InfrastructureStatusMonitor();
  InfrastructureStatusMonitor(const InfrastructureStatusMonitor&) = delete;
  InfrastructureStatusMonitor& operator=(const InfrastructureStatusMonitor&) = delete;

  void Init(std::vector<std::string> componentIdsToMonitor, float monitoringInterval);
  bool IsInfrastructureOperational() const { return StatusIndicator == StatusIndicatorType::None; }
  void CheckInfrastructureStatus(bool forceDisplay);
  void RunInfrastructureStatusCheck(std::function<void()> completion);
  void DisplayInfrastructureStatus();
  void HideInfrastructureStatus();
  void StartMonitoringInfrastructureStatus();
  void StopMonitoringInfrastructureStatus();

  // Digests a summary document. False (and the digest reset) for a document
  // that is not one or holds a date that does not parse.
  bool DigestPage(std::string_view body);

  bool HasReceivedData = false;
  StatusIndicatorType StatusIndicator = StatusIndicatorType::Unknown;
  std::optional<std::string> StatusDescription;
  std::vector<Component> Components;
  std::vector<Incident> Incidents;
  std::vector<ScheduledMaintenance> ScheduledMaintenances;

  bool IsMonitoring() const { return static_cast<bool>(_monitoringTimer); }
  bool IsShowingToast() const { return _toastShown; }
  // The status host's address; the shell's gate settings when unset.
  void SetStatusHost(std::string host) { _statusHost = std::move(host); }

 private:
  void _ResetData();
  void _Log(const char* operation) const;
  void _OnToasterWillBeRemoved();
  std::string _SummaryURL() const;

  std::vector<std::string> _componentIdsToMonitor;
  float _monitoringInterval = 60.0f;
  std::unique_ptr<ostrel::RepeatingTimer> _monitoringTimer;
  bool _toastShown = false;
  std::string _statusHost;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace KelvaneNet::Network
