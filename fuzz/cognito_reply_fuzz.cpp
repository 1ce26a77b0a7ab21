// Replies of the Cognito credentials call, for any status.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/cloud/cognito_identity_client.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  // The same body is read as a success and as a refusal, with a fresh result each time so nothing
  // carries over from 200 to 400.
  for (long status : {200L, 400L}) {
    ostrel::cloud::CognitoCredentialsResult result;
    const auto outcome = ostrel::cloud::CognitoIdentityClient::ParseReply(status, text, &result);
    // An outcome that claims success must have filled both fields.
    if (outcome.ok() && (result.credentials.secretKey.empty() || result.identityId.empty())) __builtin_trap();
  }
  return 0;
}
