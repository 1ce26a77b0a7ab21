/*
 * Pins down the stored form of StringCipher and how it fails. Some tests go through Encrypt and
 * Decrypt together, and one takes the stored bytes apart with the crypto primitives, so that a
 * change made to both directions alike is still noticed. The rest feed damaged texts and wrong
 * pass phrases and expect nullopt with a reason. Salt and IV are random, so the tests compare
 * lengths and deciphered texts, not fixed cipher texts.
 */
#include "sdk/core/string_cipher.h"

#include <gtest/gtest.h>

#include "platform/crypto/base64.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/rijndael.h"
#include "platform/engine/core/log_capture.h"

namespace KelvaneNet::Utils {
namespace {

namespace crypto = ostrel::crypto;
using Error = StringCipher::Error;

// The two-byte UTF-8 character at the end makes the tests cover a pass phrase that is not plain
// ASCII.
const std::string kPass = "pass phrase \xC3\xA9";

TEST(StringCipherTest, LengthsOfTheStoredForm) {
  // Size is 64 bytes of salt and IV plus the padded body, then 4 characters for each 3 bytes
  // begun. 31 bytes pad to 32, so 96 bytes give 128 characters. 32 bytes pad to 64, so 128 bytes
  // give 172. 64 bytes pad to 96, so 160 bytes give 216.
  const std::pair<size_t, size_t> cases[] = {{0, 128}, {1, 128}, {31, 128}, {32, 172}, {33, 172}, {64, 216}};
  for (auto [plainBytes, base64Chars] : cases) {
    std::string cipher = StringCipher::Encrypt(std::string(plainBytes, 'a'), kPass);
    EXPECT_EQ(cipher.size(), base64Chars) << plainBytes;
    EXPECT_EQ(cipher.find_first_of("\r\n "), std::string::npos);
  }
}

TEST(StringCipherTest, RoundTripsAndFreshSaltEachTime) {
  // Covers the empty text, one-byte to four-byte UTF-8 characters, and a text longer than one
  // block.
  const std::string texts[] = {"", "refresh-token-0123456789", "caf\xC3\xA9 na\xC3\xAFve",
                               "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", std::string(100, 'z'),
                               "\xF0\x9F\x8E\xB2 dice"};
  for (const std::string& text : texts) {
    std::string a = StringCipher::Encrypt(text, kPass);
    std::string b = StringCipher::Encrypt(text, kPass);
    EXPECT_NE(a, b);
    EXPECT_EQ(StringCipher::Decrypt(a, kPass), text);
    EXPECT_EQ(StringCipher::Decrypt(b, kPass), text);
  }
}

TEST(StringCipherTest, MatchesTheDocumentedConstruction) {
  // Rebuild the plain text by hand from the stored form: salt, iv, then the
  // 256-bit-block cipher under PBKDF2-HMAC-SHA1(pass, salt, 1000, 32).
  const std::string stored = StringCipher::Encrypt("token", kPass);
  crypto::Bytes all = *crypto::Base64Decode(stored);
  // 32 of salt, 32 of IV and one block for the 5-byte text.
  ASSERT_EQ(all.size(), 96u);
  crypto::ByteView view(all);
  // The numbers are written out instead of taken from StringCipher, so changing its constants
  // breaks this test.
  crypto::Bytes key = crypto::Pbkdf2HmacSha1(crypto::AsBytes(kPass), view.subspan(0, 32), 1000, 32);
  crypto::Rijndael cipher(key, 32);
  auto plain = crypto::CbcDecrypt(cipher, view.subspan(32, 32), view.subspan(64));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(crypto::AsString(*plain), "token");
}

TEST(StringCipherTest, LoneSurrogatesAreEncipheredAsReplacementCharacters) {
  // A lone surrogate in the pass phrase counts as U+FFFD, as the platform's encoder writes it.
  const std::string lonePass = "p\xED\xA0\x80q";
  const std::string replacedPass = "p\xEF\xBF\xBDq";
  // ED A0 80 and ED B0 80 are the lone surrogates U+D800 and U+DC00, and EF BF BD is U+FFFD.
  // Deciphering under the replaced phrase works only if both phrases derive the same key.
  std::string stored = StringCipher::Encrypt("x\xED\xB0\x80y", lonePass);
  EXPECT_EQ(StringCipher::Decrypt(stored, replacedPass), "x\xEF\xBF\xBDy");
}

TEST(StringCipherTest, BadInputFailsCleanly) {
  ostrel::LogCapture capture;
  const std::string good = StringCipher::Encrypt("secret-token", kPass);
  crypto::Bytes all = *crypto::Base64Decode(good);

  auto reencode = [](crypto::Bytes bytes) { return crypto::Base64Encode(bytes); };
  // Leaves 91 bytes, so the body is 27 bytes and not a whole block.
  crypto::Bytes truncated(all.begin(), all.end() - 5);
  crypto::Bytes onlyHeader(all.begin(), all.begin() + 64);
  crypto::Bytes tooShort(all.begin(), all.begin() + 40);
  crypto::Bytes flippedLast = all;
  // The 12-byte secret fills a single block with its padding. Changing one bit of that cipher
  // block scrambles the whole deciphered block, padding included.
  flippedLast.back() ^= 0x01;

  struct Case {
    const char* name;
    std::string text;
    std::string pass;
  } cases[] = {
      {"not base64", "this is not base64!", kPass},
      {"base64 with a line break", good.substr(0, 64) + "\n" + good.substr(64), kPass},
      {"empty", "", kPass},
      {"shorter than salt and iv", reencode(tooShort), kPass},
      {"no cipher block", reencode(onlyHeader), kPass},
      {"truncated block", reencode(truncated), kPass},
      {"padding broken", reencode(flippedLast), kPass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as None so that the check below proves Decrypt wrote a reason.
    Error error = Error::None;
    EXPECT_EQ(StringCipher::Decrypt(c.text, c.pass, &error), std::nullopt);
    EXPECT_NE(error, Error::None);
  }
  // The log tells why, never what.
  EXPECT_FALSE(capture.Contains("secret-token"));
  // The start of the stored text must stay out of the log as well, not just the plain text.
  EXPECT_FALSE(capture.Contains(good.substr(0, 20)));
}

TEST(StringCipherTest, WrongPassPhraseNeverGivesThePlainText) {
  int failures = 0;
  // Each round has a new salt and so a new wrong key. A scrambled block ends in a valid one-byte
  // padding about once in 256 tries, so 40 rounds meet that case in roughly one run out of seven.
  for (int i = 0; i < 40; ++i) {
    std::string stored = StringCipher::Encrypt("the-stored-refresh-token", kPass);
    Error error = Error::None;
    auto result = StringCipher::Decrypt(stored, kPass + "x", &error);
    EXPECT_NE(result, std::optional<std::string>("the-stored-refresh-token"));
    if (!result) ++failures;
  }
  EXPECT_EQ(failures, 40);  // a chance padding match is caught by the text check too
}

}  // namespace
}  // namespace KelvaneNet::Utils
