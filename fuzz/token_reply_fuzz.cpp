// Token endpoint replies: the error form and the token form.
#include <string>

#include "fuzz/fuzz_support.h"
#include "online/authentication_tokens.h"
#include "online/oauth_error.h"

// Parses each input first as an error reply and then as a token reply, and traps if tokens are
// accepted with an empty access token or a negative lifetime.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  (void)KelvaneNet::Network::OAuthError::FromJson(text);
  if (auto tokens = KelvaneNet::Network::AuthenticationTokens::FromJson(text)) {
    if (tokens->access_token.empty() || tokens->expires_in < 0) __builtin_trap();
  }
  return 0;
}
