/*
 * Connects two service interfaces to the SDK: sign-in checks go through the core application's
 * launcher to the community hub, and profile requests go to the profile jump. Both objects are
 * function-local statics, so the raw pointers handed to registries stay valid for the whole run.
 */
#include "app/online_gate_services.h"

#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/profile_jump.h"

namespace varn {

HubSdkServices& HubSdkServices::Instance() {
  static HubSdkServices services;
  return services;
}

bool HubSdkServices::HasCoreApplication() { return KelvaneNet::Foundation::CoreApplication::HasInstance(); }

void HubSdkServices::RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure,
                                         bool silentFailure) {
  using namespace KelvaneNet;
  Foundation::ICommunityHubLauncher* launcher = Foundation::CoreApplication::HasInstance()
                                                    ? Foundation::CoreApplication::Instance()->CommunityHubLauncher()
                                                    : nullptr;
  if (launcher != nullptr && !launcher->IsCommunityHubLaunched()) launcher->LaunchCommunityHub();
  // A missing application, launcher or hub, or a hub of another type, all end as null here and
  // share the failure branch.
  auto* hub = launcher != nullptr ? dynamic_cast<UserInterface::CommunityHub*>(launcher->CommunityHub()) : nullptr;
  if (hub == nullptr) {
    Utils::KelvLogger::Error("CommunityHub", "No community hub to ask for the online status");
    // Runs before this call returns. The test matters because calling an empty std::function
    // throws.
    if (onFailure) onFailure();
    return;
  }
  hub->RequireOnlineStatus<UserInterface::InternetConnectionWithPrivateScopeTokenRequiredStatus>(
      std::move(onSuccess), std::move(onFailure), silentFailure);
}

ProfileJumpOpener& ProfileJumpOpener::Instance() {
  static ProfileJumpOpener opener;
  return opener;
}

void ProfileJumpOpener::OpenMyKelvaneProfileInExternalBrowser() {
  KelvaneNet::UserInterface::ProfileJump::OpenMyKelvaneProfileInExternalBrowser();
}

// Call this before a sign-in dialog needs its profile button; RegisterScenes does so ahead of the
// first scene.
void InstallOnlineGateServices() {
  KelvaneNet::Network::OnlineServicesRegistry::SetProfileOpener(&ProfileJumpOpener::Instance());
}

}  // namespace varn
