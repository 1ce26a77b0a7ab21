/*
 * Builds the pass phrase in two shuffles: the first result is stored and reused, the second is
 * recomputed on each call and never stored. The constant, the byte order, the generator and the
 * user agent all enter the result, so a change to one of them gives existing installations a
 * different phrase.
 */
#include "sdk/core/unique_id.h"

#include <utility>

#include "platform/crypto/random_bytes.h"
#include "platform/engine/core/application.h"
#include "platform/engine/math/random.h"
#include "platform/engine/text/utf.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/core_application.h"

namespace KelvaneNet::Utils {

using Foundation::KeyValueStore;
namespace crypto = ostrel::crypto;

const std::u16string& UniqueId::FixedText() {
  // Written as escapes so that the source encoding cannot alter it.
  static const std::u16string text =
      u"K\u00e4lv\u00e5ne#N\u00e9t\u2014\u00df\u00f8r\u00e6-\u0394\u03a9|7~Q\u00fc\u00f1z@3\u00a7!\u00bf";
  return text;
}

std::string UniqueId::DefaultUserAgentLite() {
  std::string product;
  for (char c : ostrel::Application::productName())
    if (c != ' ') product += c;
  return product + "/" + ostrel::Application::engineVersion() + "/" + std::string(kSdkVersion);
}

// Low byte first on any host, so the shuffle sees the same bytes everywhere: U+0142 gives 42 01.
crypto::Bytes UniqueId::_GetBytes(std::u16string_view text) {
  crypto::Bytes bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xff));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// An odd last byte would be dropped. Replacing 0 by 1 loses information, so a shuffle cannot be
// undone exactly.
std::u16string UniqueId::_GetString(crypto::ByteView bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    text.push_back(unit == 0 ? char16_t{1} : unit);
  }
  return text;
}

std::u16string UniqueId::_Shuffle(std::u16string_view text, int32_t seed) {
  ostrel::Xorshift128 generator(seed);
  crypto::Bytes bytes = _GetBytes(text);
  // The index j stays below i, so no byte is swapped with itself; this is what makes all bytes
  // move. Two bytes give i = 1, j = 0 and one swap; an empty text ends at the first test.
  for (size_t i = bytes.size(); i-- > 1;) {
    size_t j = static_cast<size_t>(generator.Range(0, static_cast<int32_t>(i)));
    std::swap(bytes[i], bytes[j]);
  }
  return _GetString(bytes);
}

std::string UniqueId::GetUniqueId() {
  std::u16string seedText;
  if (KeyValueStore::HasKey(_kKey)) {
    seedText = ostrel::Wtf8ToUtf16(KeyValueStore::GetString(_kKey, ""));
  } else {
    std::u16string fresh = ostrel::Utf8ToUtf16(crypto::NewGuidHex()) + FixedText();
    // A seed in 0 .. 2147483646 from the secure generator, not the game's.
    crypto::Bytes r = crypto::RandomBytes(4);
    uint32_t v = (uint32_t{r[0]} << 24 | uint32_t{r[1]} << 16 | uint32_t{r[2]} << 8 | r[3]) % 2147483647u;
    seedText = _Shuffle(fresh, static_cast<int32_t>(v));
    // Moving single bytes can leave lone surrogates, which strict UTF-8 cannot carry.
    KeyValueStore::SetString(_kKey, ostrel::Utf16ToWtf8(seedText));
    KeyValueStore::Save();
  }

  const std::string agent = Foundation::CoreApplication::GetUserAgentLite();
  // Going from engine version 1.0.0 to 1.0.1 raises the sum by 1, which is enough for another
  // shuffle.
  uint32_t sum = 0;
  for (char16_t unit : ostrel::Utf8ToUtf16(agent)) sum += unit;
  return ostrel::Utf16ToWtf8(_Shuffle(seedText, static_cast<int32_t>(sum)));
}

}  // namespace KelvaneNet::Utils
