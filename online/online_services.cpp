#include "online/online_services.h"

#include <stdexcept>

#include "online/aws_configuration.h"
#include "online/network_parameters.h"
#include "online/oauth_gate.h"

namespace KelvaneNet::Network {

std::unique_ptr<Foundation::IOAuthGate> OnlineServices::CreateOAuthGate(
    const std::shared_ptr<Foundation::NetworkParameters>& parameters) {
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

}  // namespace KelvaneNet::Network
