#pragma once
// The Rijndael block cipher for every block and key size of its proposal:
// block and key of 16, 24 or 32 bytes (Nb, Nk = 4, 6 or 8 words), with
// max(Nb, Nk) + 6 rounds. With a 16-byte block it is AES. OpenSSL offers only
// the 16-byte block, and the stored token cipher needs the 32-byte one.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/crypto/bytes.h"

namespace ostrel::crypto {

class Rijndael {
 public:
  // Raises std::invalid_argument for a key or block size other than 16, 24 or 32 bytes.
  Rijndael(ByteView key, size_t blockBytes);

  size_t BlockSize() const { return static_cast<size_t>(nb_) * 4; }
  size_t KeySize() const { return static_cast<size_t>(nk_) * 4; }
  int Rounds() const { return nr_; }

  // One block of BlockSize() bytes; `in` and `out` may be the same buffer.
  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;

  // The expanded key, Nb * (Nr + 1) words, each word's first byte in its high bits.
  std::span<const uint32_t> RoundKeys() const { return {w_.data(), static_cast<size_t>(nb_ * (nr_ + 1))}; }

 private:
  int nb_;
  int nk_;
  int nr_;
  std::array<uint32_t, 120> w_{};  // at most 8 * 15 words
};

enum class CipherError {
  None,
  BadIv,        // the initialisation vector is not one block long
  BadLength,    // the cipher text is empty or not a whole number of blocks
  BadPadding,   // the last block's PKCS#7 padding does not check out
};

// CBC with PKCS#7 padding (1 to BlockSize() bytes, a whole block when the
// plain text fills its last block). Raises std::invalid_argument for a wrong
// IV size.
Bytes CbcEncrypt(const Rijndael& cipher, ByteView iv, ByteView plain);
// nullopt on any of the errors above; `error` tells which when given.
std::optional<Bytes> CbcDecrypt(const Rijndael& cipher, ByteView iv, ByteView encrypted, CipherError* error = nullptr);

}  // namespace ostrel::crypto
