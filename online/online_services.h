#pragma once
// The online services the SDK shell asks for: the OAuth gate from the network
// settings and the user's cloud-storage configuration.

#include <memory>

#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Network {

class OnlineServices : public Foundation::IOnlineServices {
 public:
  // Throws std::invalid_argument for none or for settings of another type.
  std::unique_ptr<Foundation::IOAuthGate> CreateOAuthGate(
      const std::shared_ptr<Foundation::NetworkParameters>& parameters) override;
  std::unique_ptr<Foundation::IAWSConfiguration> CreateAWSConfiguration() override;
  // The cloud save controller's state; false while there is none.
  bool IsCloudSaveInitialized() const override;
  bool IsCloudSaveSynced() const override;

  // The one instance the application installs.
  static OnlineServices& Instance();
};

}  // namespace KelvaneNet::Network
