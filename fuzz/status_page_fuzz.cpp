// The hosted service-status page as the monitor digests it.
#include <string>

#include "fuzz/fuzz_support.h"
#include "online/infrastructure_status_monitor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KelvaneNet::Network::InfrastructureStatusMonitor monitor;
  monitor.Init({"api", "login"}, 60);
  const bool read = monitor.DigestPage(varn::fuzz::Text(data, size));
  // A page that did not read leaves nothing behind.
  if (!read && (monitor.HasReceivedData || !monitor.Incidents.empty() || !monitor.Components.empty())) __builtin_trap();
  if (monitor.Components.size() > 2 * 1000) __builtin_trap();
  return 0;
}
