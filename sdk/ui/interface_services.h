#pragma once
// The SDK interface's implementations of the core's seams: the navigation
// manager and layer of the shell, and the toaster of the condition tester.

#include "platform/engine/core/game_object.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::UserInterface {

class InterfaceServices : public Foundation::IInterfaceServices {
 public:
  // A UINavigationManager reading the default keyboard and gamepad input.
  Foundation::IInteractionGate* AddNavigationManager(ostrel::GameObject* object) override;
  void AddFocusableLayer(ostrel::GameObject* object) override;
  // The console page comes with the community hub: none yet.
  std::shared_ptr<Foundation::CommunityHubContent> CreateConsoleContent() override;
};

// Registers the interface's templates and installs the interface services
// and the toaster for the run. Safe to call again.
void InstallSdkInterfaceServices();
// Removes both again (tests).
void UninstallSdkInterfaceServices();

}  // namespace KelvaneNet::UserInterface
