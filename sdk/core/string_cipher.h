#pragma once
// Enciphers a text under a pass phrase for storage on the device (the stored
// refresh token). Stored form: standard Base64 of salt (32 bytes), IV (32
// bytes) and the Rijndael cipher text (256-bit block and key, CBC, PKCS#7).
// The key is PBKDF2-HMAC-SHA1 of the pass phrase's UTF-8 with 1000 iterations.

#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace KelvaneNet::Utils {

class StringCipher {
 public:
  static constexpr int Keysize = 256;
  static constexpr int DerivationIterations = 1000;

  enum class Error {
    None,
    NotBase64,   // not strict standard Base64
    TooShort,    // shorter than salt and IV
    BadLength,   // no cipher block, or not a whole number of blocks
    BadPadding,  // padding does not check out (usually another pass phrase)
    NotText,     // deciphered bytes are not UTF-8 text (another pass phrase)
  };
  static const char* ErrorName(Error error);

  // Texts are UTF-8; a lone UTF-16 surrogate (WTF-8) is enciphered as U+FFFD.
  // Raises crypto::CryptoError only when the system has no secure random bytes.
  static std::string Encrypt(std::string_view plainText, std::string_view passPhrase);

  // nullopt, with the reason in `error` when given, for any text that does not
  // decipher under the pass phrase. Never raises for bad input.
  static std::optional<std::string> Decrypt(std::string_view cipherText, std::string_view passPhrase,
                                            Error* error = nullptr);

  static constexpr std::string_view _kModuleName = "StringCipher";

 private:
  static ostrel::crypto::Bytes Generate256BitsOfRandomEntropy();
};

}  // namespace KelvaneNet::Utils
