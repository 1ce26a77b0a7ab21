#pragma once
// The device pass phrase for the stored refresh token: a random seed text made
// once per installation (kept in the key-value store under "key"), shuffled on
// every use with a seed taken from the short user agent.
//
// Texts here count UTF-16 code units and may hold lone surrogates; they travel
// as WTF-8 std::string, which the preference store keeps byte for byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/bytes.h"

namespace KelvaneNet::Utils {

class UniqueId {
 public:
  static constexpr std::string_view _kKey = "key";
  static constexpr std::string_view kSdkVersion = "1.2.4";

  // 63 UTF-16 code units, never the unit 0, as WTF-8.
  static std::string GetUniqueId();

  // The short user agent when the application shell has installed none:
  // product name without blanks, engine and SDK versions. Frozen: changing it
  // changes every pass phrase.
  static std::string DefaultUserAgentLite();

  // --- Building blocks (exposed for tests) ---------------------------------------
  // The 31-unit constant appended to the GUID digits.
  static const std::u16string& FixedText();
  // Every byte of the UTF-16LE form moves (Sattolo's shuffle) with a private
  // xorshift128 generator seeded with `seed`, so the game's shared generator is
  // never touched; the result is read back with each unit 0 turned into 1.
  static std::u16string _Shuffle(std::u16string_view text, int32_t seed);
  static ostrel::crypto::Bytes _GetBytes(std::u16string_view text);
  static std::u16string _GetString(ostrel::crypto::ByteView bytes);
};

}  // namespace KelvaneNet::Utils
