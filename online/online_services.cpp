/*
 * Creates the gate and the cloud-storage configuration for the SDK shell and answers questions
 * about the cloud save state. The service keeps no state of its own: created objects belong to the
 * caller, and the state is read from the cloud save singleton.
 */
#include "online/online_services.h"

#include <stdexcept>

#include "online/aws_configuration.h"
#include "online/cloud_save_controller.h"
#include "online/network_parameters.h"
#include "online/oauth_gate.h"

namespace KelvaneNet::Network {

std::unique_ptr<Foundation::IOAuthGate> OnlineServices::CreateOAuthGate(
    const std::shared_ptr<Foundation::NetworkParameters>& parameters) {
  // The cast yields null both for a null argument and for another settings type, so one check
  // covers both.
  auto settings = std::dynamic_pointer_cast<NetworkParameters>(parameters);
  if (!settings) throw std::invalid_argument("networkParameters");
  return std::make_unique<OAuthGate>(std::move(settings));
}

std::unique_ptr<Foundation::IAWSConfiguration> OnlineServices::CreateAWSConfiguration() {
  return std::make_unique<AWS::AWSConfiguration>();
}

OnlineServices& OnlineServices::Instance() {
  static OnlineServices services;
  return services;
}

bool OnlineServices::IsCloudSaveInitialized() const {
  return MOSK::Common::SingletonBehaviour<MOSK::Core::CloudSave::CloudSaveController>::IsInitialized();
}

bool OnlineServices::IsCloudSaveSynced() const {
  // Asked first, so the singleton is not fetched before it exists.
  if (!IsCloudSaveInitialized()) return false;
  auto* controller = MOSK::Common::SingletonBehaviour<MOSK::Core::CloudSave::CloudSaveController>::Instance();
  return controller != nullptr && controller->IsSynced();
}

}  // namespace KelvaneNet::Network
