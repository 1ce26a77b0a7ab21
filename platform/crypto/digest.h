#pragma once
// Message digests, HMAC and password-based key derivation over OpenSSL.
// A failing OpenSSL call raises CryptoError; there is no fallback.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace ostrel::crypto {

Bytes Md5(ByteView data);
inline Bytes Md5(std::string_view text) { return Md5(AsBytes(text)); }
// MD5 of a file's bytes as 32 lower-case hex digits; nullopt when it cannot be read.
std::optional<std::string> Md5FileHex(const std::filesystem::path& path);

Bytes Sha1(ByteView data);
Bytes Sha256(ByteView data);
inline Bytes Sha256(std::string_view text) { return Sha256(AsBytes(text)); }

// SHA-256 of a file's bytes as 64 lower-case hex digits, read in pieces.
std::optional<std::string> Sha256FileHex(const std::filesystem::path& path);

Bytes HmacSha256(ByteView key, ByteView data);

// PBKDF2 (RFC 8018) with the given PRF; `length` bytes of output.
Bytes Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations, size_t length);
Bytes Pbkdf2HmacSha256(ByteView password, ByteView salt, int iterations, size_t length);

}  // namespace ostrel::crypto
