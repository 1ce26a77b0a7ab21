/*
 * Checks the cipher against sources that do not share its code: fixed known answers, OpenSSL for
 * the 16-byte block, and a slow second implementation for the block and key sizes. The second
 * implementation is itself held to the known answers first. The CBC tests then cover padding
 * lengths, chaining and the error codes of CbcDecrypt. Random inputs come from generators with
 * fixed seeds, so a failing trial repeats on the next run.
 */
#include "platform/crypto/rijndael.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <random>

#include "platform/crypto/hex.h"

namespace ostrel::crypto {
namespace {

// Dereferences without a check, so it is meant for literals that are valid hex of even length.
Bytes H(std::string_view hex) { return *FromHex(hex); }

// Gives 0, 1, 2 and so on, wrapping to 0 after 255.
Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// A second Rijndael, written straight from the cipher's description with no
// precomputed tables and a two-dimensional state, to cross-check the block
// sizes that no library here implements.
class TextbookRijndael {
 public:
  TextbookRijndael(const Bytes& key, int nb) : nb_(nb), nk_(static_cast<int>(key.size() / 4)) {
    nr_ = std::max(nb_, nk_) + 6;
    // Must come before the key expansion, which already reads sbox_.
    BuildSbox();
    // Key expansion into columns of 4 bytes.
    int total = nb_ * (nr_ + 1);
    w_.assign(total, {});
    for (int i = 0; i < nk_; ++i)
      for (int j = 0; j < 4; ++j) w_[i][j] = key[4 * i + j];
    uint8_t rc = 1;
    for (int i = nk_; i < total; ++i) {
      std::array<uint8_t, 4> t = w_[i - 1];
      if (i % nk_ == 0) {
        // Rotates and substitutes in one step: the new first byte comes from t[1] and the last
        // from t[0]. The round constant then goes into byte 0, which corresponds to the high byte
        // of a word in Rijndael.
        t = {sbox_[t[1]], sbox_[t[2]], sbox_[t[3]], sbox_[t[0]]};
        t[0] ^= rc;
        rc = GMul(rc, 2);
      } else if (nk_ == 8 && i % nk_ == 4) {
        for (auto& b : t) b = sbox_[b];
      }
      for (int j = 0; j < 4; ++j) w_[i][j] = w_[i - nk_][j] ^ t[j];
    }
  }

  Bytes Encrypt(const Bytes& in) const {
    uint8_t st[4][8];
    for (int c = 0; c < nb_; ++c)
      for (int r = 0; r < 4; ++r) st[r][c] = in[4 * c + r];
    AddKey(st, 0);
    // Runs up to and including the last round, which skips the column mix through the test on nr_
    // below.
    for (int round = 1; round <= nr_; ++round) {
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < nb_; ++c) st[r][c] = sbox_[st[r][c]];
      // The rows of this table stand for 4, 6 and 8 columns. Only the last differs, with shifts of
      // 3 and 4 in rows 2 and 3.
      static const int kShifts[3][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 4}};
      const int* shift = kShifts[(nb_ - 4) / 2];
      for (int r = 1; r < 4; ++r) {
        uint8_t row[8];
        // The shifted row is built aside because shifting in place would overwrite cells that are
        // still to be read.
        for (int c = 0; c < nb_; ++c) row[c] = st[r][(c + shift[r]) % nb_];
        for (int c = 0; c < nb_; ++c) st[r][c] = row[c];
      }
      if (round != nr_) {
        static const uint8_t kM[4][4] = {{2, 3, 1, 1}, {1, 2, 3, 1}, {1, 1, 2, 3}, {3, 1, 1, 2}};
        for (int c = 0; c < nb_; ++c) {
          uint8_t col[4];
          for (int r = 0; r < 4; ++r) {
            col[r] = 0;
            // A plain matrix product in which xor takes the place of addition. Column k of kM
            // meets row k of the state.
            for (int k = 0; k < 4; ++k) col[r] ^= GMul(kM[r][k], st[k][c]);
          }
          for (int r = 0; r < 4; ++r) st[r][c] = col[r];
        }
      }
      AddKey(st, round);
    }
    Bytes out(4 * nb_);
    for (int c = 0; c < nb_; ++c)
      for (int r = 0; r < 4; ++r) out[4 * c + r] = st[r][c];
    return out;
  }

 private:
  // Builds the whole carry-less product, at most 15 bits, and then clears bits 14 down to 8 with
  // shifted copies of the polynomial 0x11b. For 0x80 times 2 the product is 0x100; bit 8 is set,
  // so the result is 0x100 ^ 0x11b = 0x1b.
  static uint8_t GMul(uint8_t a, uint8_t b) {
    unsigned product = 0;
    for (int i = 0; i < 8; ++i)
      if (b & (1 << i)) product ^= unsigned{a} << i;
    for (int bit = 14; bit >= 8; --bit)
      if (product & (1u << bit)) product ^= 0x11bu << (bit - 8);
    return static_cast<uint8_t>(product);
  }

  void BuildSbox() {
    for (int a = 0; a < 256; ++a) {
      uint8_t inv = 0;
      // Finds the inverse by trying every candidate, unlike the logarithm tables in the tested
      // code, so the two do not share a mistake there. Zero has no inverse and keeps 0.
      for (int b = 1; b < 256 && a != 0; ++b)
        if (GMul(static_cast<uint8_t>(a), static_cast<uint8_t>(b)) == 1) inv = static_cast<uint8_t>(b);
      uint8_t s = 0;
      for (int i = 0; i < 8; ++i) {
        // Output bit i is the xor of inverse bits i, i + 4, i + 5, i + 6 and i + 7 (modulo 8) and
        // bit i of 0x63. The shifts leave other bits above the lowest, so the final & 1 drops
        // them.
        int bit = ((inv >> i) ^ (inv >> ((i + 4) % 8)) ^ (inv >> ((i + 5) % 8)) ^ (inv >> ((i + 6) % 8)) ^
                   (inv >> ((i + 7) % 8)) ^ (0x63 >> i)) & 1;
        s |= static_cast<uint8_t>(bit << i);
      }
      sbox_[a] = s;
    }
  }

  void AddKey(uint8_t st[4][8], int round) const {
    for (int c = 0; c < nb_; ++c)
      for (int r = 0; r < 4; ++r) st[r][c] ^= w_[round * nb_ + c][r];
  }

  int nb_, nk_, nr_;
  std::array<uint8_t, 256> sbox_{};
  std::vector<std::array<uint8_t, 4>> w_;
};

// The block's own length selects the cipher's block size.
Bytes EncryptOne(const Bytes& key, const Bytes& block) {
  Rijndael cipher(key, block.size());
  Bytes out(block.size());
  cipher.EncryptBlock(block.data(), out.data());
  return out;
}

TEST(RijndaelTest, AesKnownAnswersFromFips197) {
  struct Case {
    size_t keyBytes;
    const char* cipher;
  } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {32, "8ea2b7ca516745bfeafc49904b496089"}};
  const Bytes plain = H("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyBytes);
    const Bytes key = Counting(c.keyBytes);
    Rijndael cipher(key, 16);
    // Expects 10, 12 and 14 rounds for the three key sizes.
    EXPECT_EQ(cipher.Rounds(), static_cast<int>(c.keyBytes / 4) + 6);
    Bytes out(16);
    cipher.EncryptBlock(plain.data(), out.data());
    EXPECT_EQ(ToHex(out), c.cipher);
    // Decrypts in place, so this also covers the promise that in and out may be the same buffer.
    cipher.DecryptBlock(out.data(), out.data());
    EXPECT_EQ(out, plain);
    // The reference version agrees, which vouches for it on the other sizes.
    EXPECT_EQ(ToHex(TextbookRijndael(key, 4).Encrypt(plain)), c.cipher);
  }
}

TEST(RijndaelTest, Aes256MatchesOpenSslOnRandomBlocks) {
  std::mt19937 rng(1234);
  auto randomBytes = [&](size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  for (int trial = 0; trial < 20; ++trial) {
    const Bytes key = randomBytes(32);
    const Bytes blocks = randomBytes(16 * 8);
    ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr), 1);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    Bytes expected(blocks.size());
    int len = 0;
    ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), expected.data(), &len, blocks.data(), static_cast<int>(blocks.size())), 1);
    ASSERT_EQ(len, static_cast<int>(blocks.size()));

    Rijndael cipher(key, 16);
    Bytes ours(blocks.size());
    // ECB enciphers each block by itself, so OpenSSL's single call over eight blocks must equal
    // eight separate EncryptBlock calls.
    for (size_t off = 0; off < blocks.size(); off += 16) cipher.EncryptBlock(&blocks[off], &ours[off]);
    EXPECT_EQ(ours, expected);
  }
}

TEST(RijndaelTest, WideBlockKnownAnswer) {
  // Block 256 / key 256 with the example key and plain text of the cipher's
  // published test vectors (B. Gladman's table for all block and key sizes).
  const Bytes key = H("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");
  const Bytes plain = H("3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8");
  const Bytes ours = EncryptOne(key, plain);
  EXPECT_EQ(ToHex(ours), "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a");
  EXPECT_EQ(ours, TextbookRijndael(key, 8).Encrypt(plain));
  Bytes back(32);
  // Decryption is checked separately, since the textbook version can only encrypt.
  Rijndael(key, 32).DecryptBlock(ours.data(), back.data());
  EXPECT_EQ(back, plain);
}

TEST(RijndaelTest, EveryBlockAndKeySizeMatchesTextbookVersionAndRoundTrips) {
  std::mt19937 rng(99);
  for (size_t blockBytes : {16u, 24u, 32u}) {
    for (size_t keyBytes : {16u, 24u, 32u}) {
      SCOPED_TRACE(testing::Message() << "block " << blockBytes << " key " << keyBytes);
      for (int trial = 0; trial < 5; ++trial) {
        Bytes key(keyBytes), block(blockBytes);
        for (auto& x : key) x = static_cast<uint8_t>(rng());
        for (auto& x : block) x = static_cast<uint8_t>(rng());
        Rijndael cipher(key, blockBytes);
        // The larger size decides: block 16 with key 32 gives 32 / 4 + 6 = 14.
        EXPECT_EQ(cipher.Rounds(), static_cast<int>(std::max(blockBytes, keyBytes) / 4 + 6));
        Bytes out(blockBytes);
        cipher.EncryptBlock(block.data(), out.data());
        EXPECT_EQ(out, TextbookRijndael(key, static_cast<int>(blockBytes / 4)).Encrypt(block));
        Bytes back(blockBytes);
        cipher.DecryptBlock(out.data(), back.data());
        EXPECT_EQ(back, block);
      }
    }
  }
}

TEST(RijndaelTest, RejectsUnsupportedSizes) {
  // The cases are a wrong key size, a wrong block size and an empty key, each paired with a valid
  // other argument so that only one check can be the cause.
  EXPECT_THROW(Rijndael(Bytes(20), 16), std::invalid_argument);
  EXPECT_THROW(Rijndael(Bytes(16), 20), std::invalid_argument);
  EXPECT_THROW(Rijndael(Bytes(0), 32), std::invalid_argument);
}

TEST(RijndaelCbcTest, PaddingLengthsAndRoundTrip) {
  const Rijndael cipher(Counting(32), 32);
  const Bytes iv = H("0f0e0d0c0b0a09080706050403020100f0e0d0c0b0a090807060504030201000");
  // The lengths sit on and around block boundaries, where the amount of padding changes.
  for (size_t n : {0u, 1u, 31u, 32u, 33u, 64u, 100u}) {
    SCOPED_TRACE(n);
    Bytes plain(n);
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 7);
    Bytes enc = CbcEncrypt(cipher, iv, plain);
    // Padding is added even to a full block: 31 bytes give 32, but 32 bytes give 64, and empty
    // text gives 32.
    EXPECT_EQ(enc.size(), (n / 32 + 1) * 32);
    // Starts as an error value so that the last check proves CbcDecrypt writes None on success.
    CipherError err = CipherError::BadIv;
    auto dec = CbcDecrypt(cipher, iv, enc, &err);
    ASSERT_TRUE(dec.has_value());
    EXPECT_EQ(*dec, plain);
    EXPECT_EQ(err, CipherError::None);
  }
}

TEST(RijndaelCbcTest, ChainsBlocksThroughTheIv) {
  // Two equal plain blocks must not give equal cipher blocks, and the first
  // cipher block is E(P xor IV).
  const Bytes key = Counting(32);
  const Rijndael cipher(key, 32);
  const Bytes iv(32, 0xa5);
  Bytes plain(64, 0x11);
  Bytes enc = CbcEncrypt(cipher, iv, plain);
  // Two blocks of text plus a whole block of padding.
  ASSERT_EQ(enc.size(), 96u);
  EXPECT_NE(Bytes(enc.begin(), enc.begin() + 32), Bytes(enc.begin() + 32, enc.begin() + 64));
  Bytes first(32);
  for (int i = 0; i < 32; ++i) first[i] = 0x11 ^ 0xa5;
  EXPECT_EQ(Bytes(enc.begin(), enc.begin() + 32), EncryptOne(key, first));
}

TEST(RijndaelCbcTest, DecryptReportsBadInput) {
  const Rijndael cipher(Counting(32), 32);
  const Bytes iv(32, 1);
  // Three bytes become one block of 32, so the truncated case below has 31 bytes.
  Bytes enc = CbcEncrypt(cipher, iv, Bytes{1, 2, 3});

  struct Case {
    const char* name;
    Bytes iv;
    Bytes data;
    CipherError expected;
  } cases[] = {
      {"empty", iv, {}, CipherError::BadLength},
      {"truncated", iv, Bytes(enc.begin(), enc.end() - 1), CipherError::BadLength},
      {"short iv", Bytes(16, 1), enc, CipherError::BadIv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CipherError err = CipherError::None;
    EXPECT_FALSE(CbcDecrypt(cipher, c.iv, c.data, &err).has_value());
    EXPECT_EQ(err, c.expected);
  }

  // Forge each kind of bad padding by enciphering a raw last block.
  auto withLastBlock = [&](Bytes last) {
    // Decryption xors the IV in after deciphering. Applying it here first cancels that, so the
    // given bytes come out as the final plain block, padding included.
    for (int i = 0; i < 32; ++i) last[i] ^= iv[i];
    Bytes out(32);
    cipher.EncryptBlock(last.data(), out.data());
    return out;
  };
  Bytes zeroPad(32, 0);
  Bytes tooLong(32, 33);
  Bytes mismatched(32, 4);
  // The last byte claims four bytes of padding, at 28 to 31, and byte 29 breaks the run. The other
  // two blocks fail on the count itself: 0, and 33 in a block of 32.
  mismatched[29] = 5;
  for (const Bytes& last : {zeroPad, tooLong, mismatched}) {
    CipherError err = CipherError::None;
    EXPECT_FALSE(CbcDecrypt(cipher, iv, withLastBlock(last), &err).has_value());
    EXPECT_EQ(err, CipherError::BadPadding);
  }
  // A whole block of padding is valid and gives nothing.
  auto full = CbcDecrypt(cipher, iv, withLastBlock(Bytes(32, 32)));
  ASSERT_TRUE(full.has_value());
  EXPECT_TRUE(full->empty());
}

}  // namespace
}  // namespace ostrel::crypto
