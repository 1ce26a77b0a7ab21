/*
 * Keeps one process-wide pointer per installable service and returns it to callers, null when
 * nothing is installed. The online and interface pointers each pair with a flag: the getter sets
 * it on reporting an absence and the setter clears it. Toaster lookups log nothing, so their
 * callers get only the null.
 */
#include "sdk/core/sdk_services.h"

#include <atomic>
#include <mutex>

#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Foundation {

namespace {
std::atomic<IToaster*> gToaster{nullptr};
std::atomic<IOnlineServices*> gOnline{nullptr};
std::atomic<IInterfaceServices*> gInterface{nullptr};
// Reset by each installation, so that a missing service is reported once.
std::atomic<bool> gOnlineReported{false};
std::atomic<bool> gInterfaceReported{false};

constexpr std::string_view kModule = "SdkServices";
}  // namespace

void DebugToolsParameters::RegisterDataAsset() {
  static std::once_flag once;
  std::call_once(once, [] { ostrel::DataAssetRegistry::Register<DebugToolsParameters>(); });
}

IToaster* SdkServices::Toaster() { return gToaster.load(); }
void SdkServices::SetToaster(IToaster* toaster) { gToaster = toaster; }

IOnlineServices* SdkServices::OnlineServices() {
  IOnlineServices* services = gOnline.load();
  // The null test comes first so that a successful lookup leaves the flag alone. exchange returns
  // the old value: the first null lookup sees false and logs, later ones see true and stay quiet.
  if (services == nullptr && !gOnlineReported.exchange(true))
    Utils::KelvLogger::Error(kModule, "No online services are installed");
  return services;
}
void SdkServices::SetOnlineServices(IOnlineServices* services) {
  gOnline = services;
  // This also runs when null is installed, so the first lookup after a removal reports again.
  gOnlineReported = false;
}

IInterfaceServices* SdkServices::InterfaceServices() {
  IInterfaceServices* services = gInterface.load();
  if (services == nullptr && !gInterfaceReported.exchange(true))
    Utils::KelvLogger::Error(kModule, "No SDK interface services are installed");
  return services;
}
void SdkServices::SetInterfaceServices(IInterfaceServices* services) {
  gInterface = services;
  gInterfaceReported = false;
}

}  // namespace KelvaneNet::Foundation
