#pragma once
// Cryptographically strong random bytes from OpenSSL's generator.

#include <span>

#include "platform/crypto/bytes.h"

namespace ostrel::crypto {

// Raises CryptoError when the generator cannot deliver (never falls back to a weak source).
Bytes RandomBytes(size_t count);
void FillRandom(std::span<uint8_t> out);

// A random (version 4) GUID as 32 lower-case hex digits without hyphens.
std::string NewGuidHex();

}  // namespace ostrel::crypto
