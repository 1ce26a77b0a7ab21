#pragma once
// Base64 in the standard form (RFC 4648 alphabet, "=" padding, no line breaks).

#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace ostrel::crypto {

std::string Base64Encode(ByteView bytes);

// Strict: the length must be a multiple of 4 and padding must be present;
// whitespace, characters outside the alphabet, misplaced "=" and non-zero
// bits after the last byte all give nullopt. The empty text decodes to
// no bytes.
std::optional<Bytes> Base64Decode(std::string_view text);

}  // namespace ostrel::crypto
