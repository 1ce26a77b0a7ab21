#pragma once
// Hexadecimal text of byte buffers.

#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace ostrel::crypto {

// Two digits per byte, lower case unless `upper`.
std::string ToHex(ByteView bytes, bool upper = false);

// Accepts either case; an odd length or any other character gives nullopt.
std::optional<Bytes> FromHex(std::string_view text);

}  // namespace ostrel::crypto
