#pragma once
// Reachability for the SDK's interface: whether the device reports any
// connection, and whether an address answers at all (any HTTP status counts).

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/core/routine.h"

namespace KelvaneNet::Utils {

class WebChecker {
 public:
  // The probe's default host is a setting of the application; the path is
  // fixed.
  static std::string DefaultTargetURL();
  static void SetDefaultHost(std::string host);
  static constexpr std::string_view kDefaultHost = "api.kelvane.net";
  static constexpr int kTimeoutSeconds = 5;

  static bool IsNetworkReachable();

  using RoutineFactory = std::function<ostrel::Routine()>;
  // The chosen routine runs to its end as part of the probe.
  static ostrel::Routine WebRequest(RoutineFactory connectionSuccess, RoutineFactory connectionError,
                                    std::string targetURL = DefaultTargetURL());
  // The chosen action is called once; a missing one is skipped.
  static ostrel::Routine WebRequest(std::function<void()> connectionSuccess, std::function<void()> connectionError,
                                    std::string targetURL = DefaultTargetURL());

  // For the routine form: the probe's outcome alone (true when reachable).
  static ostrel::Routine Probe(std::string targetURL, bool* reachable);
};

}  // namespace KelvaneNet::Utils
