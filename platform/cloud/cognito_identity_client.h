#pragma once
// Cognito Identity's GetCredentialsForIdentity as the unsigned JSON 1.1 call
// the service accepts for developer-authenticated identities: the identity id
// and its logins in, temporary credentials out. No token or key is logged.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud/cloud_operation.h"
#include "platform/cloud/credentials.h"

namespace ostrel::cloud {

struct CognitoCredentialsResult {
  std::string identityId;
  Credentials credentials;
};

using CognitoCredentialsOperation = CloudOperation<CognitoCredentialsResult>;

class CognitoIdentityClient {
 public:
  struct Config {
    std::string endpoint;  // "https://cognito-identity.<region>.amazonaws.com/"
    int timeoutSeconds = 30;
    std::string caFile;
  };

  explicit CognitoIdentityClient(Config config);

  // Logins: provider name -> token ("cognito-identity.amazonaws.com" -> ...).
  std::shared_ptr<CognitoCredentialsOperation> GetCredentialsForIdentity(
      const std::string& identityId, const std::map<std::string, std::string>& logins) const;

  // Reads a reply. Success: a 2xx with all of the identity and the three
  // credential texts. An {"__type", "message"} body is a service error.
  static CloudOutcome ParseReply(long status, std::string_view body, CognitoCredentialsResult* result);
  static std::string RequestBody(const std::string& identityId, const std::map<std::string, std::string>& logins);

 private:
  Config config_;
};

}  // namespace ostrel::cloud
