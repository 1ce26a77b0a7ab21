/*
 * Fills buffers from OpenSSL's generator and builds GUID text from 16 such bytes.
 */
#include "platform/crypto/random_bytes.h"

#include <openssl/rand.h>

#include <climits>

#include "platform/crypto/hex.h"

namespace ostrel::crypto {

void FillRandom(std::span<uint8_t> out) {
  while (!out.empty()) {
    // RAND_bytes takes an int count, so a longer span is filled in pieces of at most INT_MAX
    // bytes.
    size_t chunk = std::min<size_t>(out.size(), INT_MAX);
    if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) throw CryptoError("secure random generator failed");
    out = out.subspan(chunk);
  }
}

Bytes RandomBytes(size_t count) {
  Bytes out(count);
  FillRandom(out);
  return out;
}

std::string NewGuidHex() {
  Bytes b = RandomBytes(16);
  // Only the high four bits are replaced: 0xab becomes 0x4b.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  return ToHex(b);
}

}  // namespace ostrel::crypto
