/*
 * Turns a text and a pass phrase into one self-contained Base64 string and back. Encrypt draws a
 * fresh salt and IV, derives the key from the pass phrase and salt, enciphers, and packs salt, IV
 * and body in that order. Decrypt cuts the same layout apart, derives the same key and reports the
 * first check that fails. Both directions share DeriveKey and kBytes, so a change to either makes
 * texts already stored unreadable.
 */
#include "sdk/core/string_cipher.h"

#include "platform/crypto/base64.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/random_bytes.h"
#include "platform/crypto/rijndael.h"
#include "platform/engine/text/utf.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Utils {

namespace crypto = ostrel::crypto;

namespace {

// 256 / 8 = 32 bytes. This one size serves as salt, IV, key and cipher block length.
constexpr size_t kBytes = StringCipher::Keysize / 8;

// Text as the platform's UTF-8 encoder writes it: lone surrogates become U+FFFD.
std::string EncoderUtf8(std::string_view text) { return ostrel::Utf16ToUtf8(ostrel::Wtf8ToUtf16(text)); }

// The pass phrase goes through the same encoder as the text, so two phrases that differ only in
// which lone surrogate they hold give the same key.
crypto::Bytes DeriveKey(std::string_view passPhrase, crypto::ByteView salt) {
  const std::string password = EncoderUtf8(passPhrase);
  return crypto::Pbkdf2HmacSha1(crypto::AsBytes(password), salt, StringCipher::DerivationIterations, kBytes);
}

}  // namespace

const char* StringCipher::ErrorName(Error error) {
  switch (error) {
    case Error::None: return "None";
    case Error::NotBase64: return "NotBase64";
    case Error::TooShort: return "TooShort";
    case Error::BadLength: return "BadLength";
    case Error::BadPadding: return "BadPadding";
    case Error::NotText: return "NotText";
  }
  // Reached only for a value outside the enum, since each named error returns above.
  return "Unknown";
}

crypto::Bytes StringCipher::Generate256BitsOfRandomEntropy() { return crypto::RandomBytes(kBytes); }

std::string StringCipher::Encrypt(std::string_view plainText, std::string_view passPhrase) {
  // Salt and IV are drawn anew on each call, so enciphering the same text twice gives different
  // results. Neither is secret: Decrypt needs both and reads them from the front of the stored
  // form.
  const crypto::Bytes salt = Generate256BitsOfRandomEntropy();
  const crypto::Bytes iv = Generate256BitsOfRandomEntropy();
  const std::string plain = EncoderUtf8(plainText);
  const crypto::Rijndael cipher(DeriveKey(passPhrase, salt), kBytes);
  // Padding always adds 1 to 32 bytes. A 5-byte text becomes one 32-byte block, while a 32-byte
  // text becomes two.
  const crypto::Bytes body = crypto::CbcEncrypt(cipher, iv, crypto::AsBytes(plain));

  crypto::Bytes all;
  all.reserve(salt.size() + iv.size() + body.size());
  all.insert(all.end(), salt.begin(), salt.end());
  all.insert(all.end(), iv.begin(), iv.end());
  all.insert(all.end(), body.begin(), body.end());
  return crypto::Base64Encode(all);
}

std::optional<std::string> StringCipher::Decrypt(std::string_view cipherText, std::string_view passPhrase,
                                                 Error* error) {
  // Single exit for failures: sets the caller's error if one was given, logs the reason and yields
  // nullopt.
  auto fail = [&](Error e) -> std::optional<std::string> {
    if (error) *error = e;
    // The reason only: neither the stored text nor the pass phrase is logged.
    KelvLogger::Warning(_kModuleName, std::string_view("Stored text does not decipher"),
                        Hashtable{{"reason", ErrorName(e)}});
    return std::nullopt;
  };
  const std::optional<crypto::Bytes> all = crypto::Base64Decode(cipherText);
  if (!all) return fail(Error::NotBase64);
  // Must come before the subspan calls below, which require at least 64 bytes.
  if (all->size() < 2 * kBytes) return fail(Error::TooShort);
  // The views below point into `all`, so it has to stay alive and unchanged until deciphering is
  // done.
  const crypto::ByteView bytes(*all);
  const crypto::ByteView salt = bytes.subspan(0, kBytes);
  const crypto::ByteView iv = bytes.subspan(kBytes, kBytes);
  const crypto::ByteView body = bytes.subspan(2 * kBytes);
  // A total of 96 bytes leaves a body of 32 and passes. A total of 64 leaves none and 91 leaves
  // 27, and both stop here before the costly key derivation.
  if (body.empty() || body.size() % kBytes != 0) return fail(Error::BadLength);

  const crypto::Rijndael cipher(DeriveKey(passPhrase, salt), kBytes);
  crypto::CipherError cipherError = crypto::CipherError::None;
  std::optional<crypto::Bytes> plain = crypto::CbcDecrypt(cipher, iv, body, &cipherError);
  if (!plain) return fail(cipherError == crypto::CipherError::BadPadding ? Error::BadPadding : Error::BadLength);
  // Encrypt only ever writes UTF-8, so anything else is the product of a
  // wrong key whose padding happened to check out.
  std::string text = crypto::AsString(*plain);
  if (!ostrel::IsValidUtf8(text)) return fail(Error::NotText);
  // Overwrites whatever an earlier call left in the caller's variable.
  if (error) *error = Error::None;
  return text;
}

}  // namespace KelvaneNet::Utils
