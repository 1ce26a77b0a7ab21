#pragma once
// The start-up's account connector asks the community hub's private-token
// gate whether the user is signed in (and, unless silent, lets the OAuth
// gate open its sign-in). The hub is launched on the first request.

#include <functional>

#include "online/services.h"
#include "startup/services.h"

namespace varn {

class HubSdkServices : public MOSK::VARN::ISdkServices {
 public:
  static HubSdkServices& Instance();
  bool HasCoreApplication() override;
  void RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure,
                           bool silentFailure) override;
};

// The sign-in dialog's profile button: the account site's profile jump.
class ProfileJumpOpener : public KelvaneNet::Network::IProfileOpener {
 public:
  static ProfileJumpOpener& Instance();
  void OpenMyKelvaneProfileInExternalBrowser() override;
};

// Registers the application's online seams (the profile opener).
void InstallOnlineGateServices();

}  // namespace varn
