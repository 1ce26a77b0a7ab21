#include "platform/crypto/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fstream>
#include <memory>

#include "platform/crypto/hex.h"

namespace ostrel::crypto {

namespace {

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

MdCtx NewDigest(const EVP_MD* md) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) throw CryptoError("digest initialisation failed");
  return ctx;
}

void Update(EVP_MD_CTX* ctx, const void* data, size_t size) {
  if (size > 0 && EVP_DigestUpdate(ctx, data, size) != 1) throw CryptoError("digest update failed");
}

Bytes Final(EVP_MD_CTX* ctx) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx, out.data(), &size) != 1) throw CryptoError("digest finalisation failed");
  out.resize(size);
  return out;
}

Bytes Digest(const EVP_MD* md, ByteView data) {
  MdCtx ctx = NewDigest(md);
  Update(ctx.get(), data.data(), data.size());
  return Final(ctx.get());
}

Bytes Pbkdf2(const EVP_MD* md, ByteView password, ByteView salt, int iterations, size_t length) {
  if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
  Bytes out(length);
  // OpenSSL wants a non-null password pointer even for the empty password.
  static const char kEmpty = 0;
  const char* pw = password.empty() ? &kEmpty : reinterpret_cast<const char*>(password.data());
  if (PKCS5_PBKDF2_HMAC(pw, static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, md, static_cast<int>(length), out.data()) != 1) {
    throw CryptoError("PBKDF2 failed");
  }
  return out;
}

}  // namespace

Bytes Md5(ByteView data) { return Digest(EVP_md5(), data); }
Bytes Sha1(ByteView data) { return Digest(EVP_sha1(), data); }
Bytes Sha256(ByteView data) { return Digest(EVP_sha256(), data); }

namespace {
std::optional<std::string> FileDigestHex(const EVP_MD* md, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  MdCtx ctx = NewDigest(md);
  char buffer[64 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    Update(ctx.get(), buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return ToHex(Final(ctx.get()));
}
}  // namespace

std::optional<std::string> Md5FileHex(const std::filesystem::path& path) {
  return FileDigestHex(EVP_md5(), path);
}

std::optional<std::string> Sha256FileHex(const std::filesystem::path& path) {
  return FileDigestHex(EVP_sha256(), path);
}

Bytes HmacSha256(ByteView key, ByteView data) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  static const uint8_t kEmpty = 0;
  if (HMAC(EVP_sha256(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
           data.empty() ? &kEmpty : data.data(), data.size(), out.data(), &size) == nullptr) {
    throw CryptoError("HMAC-SHA256 failed");
  }
  out.resize(size);
  return out;
}

Bytes Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations, size_t length) {
  return Pbkdf2(EVP_sha1(), password, salt, iterations, length);
}

Bytes Pbkdf2HmacSha256(ByteView password, ByteView salt, int iterations, size_t length) {
  return Pbkdf2(EVP_sha256(), password, salt, iterations, length);
}

}  // namespace ostrel::crypto
