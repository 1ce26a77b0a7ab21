// Base64 text and the stored token's cipher text (read back from the
// preference file, which may be damaged).
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/crypto/base64.h"
#include "sdk/core/string_cipher.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  if (auto bytes = ostrel::crypto::Base64Decode(text)) {
    // Canonical text round-trips.
    if (ostrel::crypto::Base64Decode(ostrel::crypto::Base64Encode(*bytes)) != bytes) __builtin_trap();
  }
  (void)KelvaneNet::Utils::StringCipher::Decrypt(text, "fuzz pass phrase");
  return 0;
}
