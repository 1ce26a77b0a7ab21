// The gate's account-details step: it needs the REST records and endpoints.
#include "online/oauth_gate.h"

namespace KelvaneNet::Network {

std::optional<int> OAuthGate::UserId() const { return std::nullopt; }

void OAuthGate::UpdateUserDetails(std::function<void()> onComplete, bool /*checkEmailValidity*/) {
  Utils::KelvLogger::Error("OAuthGate.receiver", "Unable to retreive the UserDetails");
  if (onComplete) onComplete();
}

}  // namespace KelvaneNet::Network
