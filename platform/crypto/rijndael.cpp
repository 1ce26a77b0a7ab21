/*
 * Runs the block cipher on lookup tables and adds CBC chaining with padding on top. The tables are
 * computed at compile time from the field arithmetic, so no initialisation order matters. The
 * constructor expands the key into w_, which the block functions only read: encryption walks the
 * round keys from first to last, decryption from last to first with the inverse steps. CbcEncrypt
 * and CbcDecrypt call these block by block and keep nothing between calls.
 */
#include "platform/crypto/rijndael.h"

#include <algorithm>
#include <stdexcept>

namespace ostrel::crypto {

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t XTime(uint8_t a) { return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00)); }

// Shift-and-add multiplication where adding is xor: a is doubled once per bit of b and added for
// the set bits. For b = 9 (binary 1001) the result is a ^ 8a.
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b != 0) {
    if (b & 1) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

struct Tables {
  std::array<uint8_t, 256> sbox{};
  std::array<uint8_t, 256> inv{};
  std::array<uint8_t, 256> m9{}, m11{}, m13{}, m14{};
};

// S-box from its definition: multiplicative inverse, then the affine map.
constexpr Tables MakeTables() {
  Tables t;
  std::array<uint8_t, 256> exp{};
  std::array<uint8_t, 256> log{};
  uint8_t x = 1;
  // The powers of 3 visit the 255 non-zero bytes once each, so exp and log are complete except for
  // 0, which has no logarithm.
  for (int i = 0; i < 255; ++i) {
    exp[i] = x;
    log[x] = static_cast<uint8_t>(i);
    x = static_cast<uint8_t>(x ^ XTime(x));  // times the generator 3
  }
  for (int a = 0; a < 256; ++a) {
    // The inverse of 3^n is 3^(255 - n). The modulo serves a = 1, whose logarithm is 0: it picks
    // exp[0] = 1 instead of exp[255], which the loop above leaves unfilled.
    uint8_t inverse = a == 0 ? 0 : exp[(255 - log[a]) % 255];
    uint8_t s = inverse;
    uint8_t r = inverse;
    // Xors the inverse with its left rotations by 1 to 4. For a = 1 that is 1 ^ 2 ^ 4 ^ 8 ^ 16 =
    // 0x1f, and ^ 0x63 gives 0x7c.
    for (int k = 0; k < 4; ++k) {
      r = static_cast<uint8_t>((r << 1) | (r >> 7));
      s ^= r;
    }
    s ^= 0x63;
    t.sbox[a] = s;
    t.inv[s] = static_cast<uint8_t>(a);
  }
  for (int a = 0; a < 256; ++a) {
    t.m9[a] = Mul(static_cast<uint8_t>(a), 9);
    t.m11[a] = Mul(static_cast<uint8_t>(a), 11);
    t.m13[a] = Mul(static_cast<uint8_t>(a), 13);
    t.m14[a] = Mul(static_cast<uint8_t>(a), 14);
  }
  return t;
}

constexpr Tables kT = MakeTables();

// Row shift offsets C1, C2, C3 for Nb = 4, 6, 8 (row 0 never moves).
constexpr int ShiftOffset(int nb, int row) {
  if (row == 0) return 0;
  if (nb == 8) return row == 1 ? 1 : (row == 2 ? 3 : 4);
  return row;
}

// For each byte position of the shifted state, the position it comes from.
struct ShiftMap {
  std::array<uint8_t, 32> from{};
};

constexpr ShiftMap MakeShiftMap(int nb) {
  ShiftMap m;
  // Rows move left and wrap round. With nb = 4, column 3 of row 1 (index 13) is taken from column
  // (3 + 1) % 4 = 0, which is index 1.
  for (int c = 0; c < nb; ++c)
    for (int r = 0; r < 4; ++r) m.from[4 * c + r] = static_cast<uint8_t>(4 * ((c + ShiftOffset(nb, r)) % nb) + r);
  return m;
}

constexpr ShiftMap kShift[3] = {MakeShiftMap(4), MakeShiftMap(6), MakeShiftMap(8)};

// Maps 4, 6 and 8 columns to index 0, 1 and 2; the Rijndael constructor admits no other count.
const ShiftMap& ShiftFor(int nb) { return kShift[(nb - 4) / 2]; }

uint32_t SubWord(uint32_t w) {
  return (uint32_t{kT.sbox[(w >> 24) & 0xff]} << 24) | (uint32_t{kT.sbox[(w >> 16) & 0xff]} << 16) |
         (uint32_t{kT.sbox[(w >> 8) & 0xff]} << 8) | uint32_t{kT.sbox[w & 0xff]};
}

uint32_t RotWord(uint32_t w) { return (w << 8) | (w >> 24); }

// State layout: byte (row r, column c) at s[4 * c + r], as the input is read.
void AddRoundKey(uint8_t* s, const uint32_t* k, int nb) {
  for (int c = 0; c < nb; ++c) {
    uint32_t w = k[c];
    s[4 * c + 0] ^= static_cast<uint8_t>(w >> 24);
    s[4 * c + 1] ^= static_cast<uint8_t>(w >> 16);
    s[4 * c + 2] ^= static_cast<uint8_t>(w >> 8);
    s[4 * c + 3] ^= static_cast<uint8_t>(w);
  }
}

void SubShift(uint8_t* s, int nb) {
  const auto& from = ShiftFor(nb).from;
  uint8_t t[32];
  // The result needs its own buffer, since writing into s would destroy bytes that later positions
  // still read.
  for (int i = 0; i < 4 * nb; ++i) t[i] = kT.sbox[s[from[i]]];
  std::copy_n(t, 4 * nb, s);
}

void InvShiftSub(uint8_t* s, int nb) {
  const auto& from = ShiftFor(nb).from;
  uint8_t t[32];
  // Uses the same map in the other direction: byte i returns to from[i], which undoes SubShift.
  for (int i = 0; i < 4 * nb; ++i) t[from[i]] = kT.inv[s[i]];
  std::copy_n(t, 4 * nb, s);
}

void MixColumns(uint8_t* s, int nb) {
  for (int c = 0; c < nb; ++c) {
    uint8_t* col = s + 4 * c;
    uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    // A column's first output is 2*a0 ^ 3*a1 ^ a2 ^ a3. That equals a0 ^ all ^ 2*(a0 ^ a1), so one
    // XTime per output byte is enough.
    uint8_t all = a0 ^ a1 ^ a2 ^ a3;
    col[0] = static_cast<uint8_t>(a0 ^ all ^ XTime(a0 ^ a1));
    col[1] = static_cast<uint8_t>(a1 ^ all ^ XTime(a1 ^ a2));
    col[2] = static_cast<uint8_t>(a2 ^ all ^ XTime(a2 ^ a3));
    col[3] = static_cast<uint8_t>(a3 ^ all ^ XTime(a3 ^ a0));
  }
}

void InvMixColumns(uint8_t* s, int nb) {
  for (int c = 0; c < nb; ++c) {
    uint8_t* col = s + 4 * c;
    uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = kT.m14[a0] ^ kT.m11[a1] ^ kT.m13[a2] ^ kT.m9[a3];
    col[1] = kT.m9[a0] ^ kT.m14[a1] ^ kT.m11[a2] ^ kT.m13[a3];
    col[2] = kT.m13[a0] ^ kT.m9[a1] ^ kT.m14[a2] ^ kT.m11[a3];
    col[3] = kT.m11[a0] ^ kT.m13[a1] ^ kT.m9[a2] ^ kT.m14[a3];
  }
}

bool ValidWords(size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

}  // namespace

Rijndael::Rijndael(ByteView key, size_t blockBytes) {
  if (!ValidWords(key.size())) throw std::invalid_argument("Rijndael key must be 16, 24 or 32 bytes");
  if (!ValidWords(blockBytes)) throw std::invalid_argument("Rijndael block must be 16, 24 or 32 bytes");
  nb_ = static_cast<int>(blockBytes / 4);
  nk_ = static_cast<int>(key.size() / 4);
  // The larger of block and key decides. A 32-byte block with a 16-byte key gets 8 + 6 = 14
  // rounds, hence 15 round keys of 8 words, which fills w_ exactly.
  nr_ = std::max(nb_, nk_) + 6;

  const int total = nb_ * (nr_ + 1);
  for (int i = 0; i < nk_; ++i) {
    w_[i] = (uint32_t{key[4 * i]} << 24) | (uint32_t{key[4 * i + 1]} << 16) | (uint32_t{key[4 * i + 2]} << 8) |
            uint32_t{key[4 * i + 3]};
  }
  uint8_t rcon = 1;
  for (int i = nk_; i < total; ++i) {
    uint32_t temp = w_[i - 1];
    if (i % nk_ == 0) {
      temp = SubWord(RotWord(temp)) ^ (uint32_t{rcon} << 24);
      // Doubling in the field, not in plain integers: after 0x80 comes 0x1b. A 16-byte key with a
      // 32-byte block uses 29 constants, well past the eight that fit without reduction.
      rcon = XTime(rcon);
    } else if (nk_ > 6 && i % nk_ == 4) {
      // Only 32-byte keys get this extra substitution, halfway through each group of eight words.
      temp = SubWord(temp);
    }
    w_[i] = w_[i - nk_] ^ temp;
  }
}

void Rijndael::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  uint8_t s[32];
  std::copy_n(in, 4 * nb_, s);
  AddRoundKey(s, &w_[0], nb_);
  for (int round = 1; round < nr_; ++round) {
    SubShift(s, nb_);
    MixColumns(s, nb_);
    AddRoundKey(s, &w_[round * nb_], nb_);
  }
  // The last round has no MixColumns, so it stands outside the loop.
  SubShift(s, nb_);
  AddRoundKey(s, &w_[nr_ * nb_], nb_);
  std::copy_n(s, 4 * nb_, out);
}

void Rijndael::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  uint8_t s[32];
  std::copy_n(in, 4 * nb_, s);
  AddRoundKey(s, &w_[nr_ * nb_], nb_);
  for (int round = nr_ - 1; round >= 1; --round) {
    InvShiftSub(s, nb_);
    // The key is added before InvMixColumns, the exact reverse of encryption, so the round keys
    // serve both directions unchanged.
    AddRoundKey(s, &w_[round * nb_], nb_);
    InvMixColumns(s, nb_);
  }
  InvShiftSub(s, nb_);
  AddRoundKey(s, &w_[0], nb_);
  std::copy_n(s, 4 * nb_, out);
}

Bytes CbcEncrypt(const Rijndael& cipher, ByteView iv, ByteView plain) {
  const size_t bs = cipher.BlockSize();
  if (iv.size() != bs) throw std::invalid_argument("CBC initialisation vector must be one block");
  // With 32-byte blocks, 40 bytes of text get 24 bytes of value 24, and 32 bytes get a further 32.
  const size_t pad = bs - plain.size() % bs;  // 1 .. bs
  Bytes out(plain.begin(), plain.end());
  out.insert(out.end(), pad, static_cast<uint8_t>(pad));
  uint8_t chain[32];
  std::copy_n(iv.data(), bs, chain);
  for (size_t off = 0; off < out.size(); off += bs) {
    for (size_t k = 0; k < bs; ++k) out[off + k] ^= chain[k];
    cipher.EncryptBlock(&out[off], &out[off]);
    std::copy_n(&out[off], bs, chain);
  }
  return out;
}

std::optional<Bytes> CbcDecrypt(const Rijndael& cipher, ByteView iv, ByteView encrypted, CipherError* error) {
  auto fail = [&](CipherError e) -> std::optional<Bytes> {
    if (error) *error = e;
    return std::nullopt;
  };
  const size_t bs = cipher.BlockSize();
  if (iv.size() != bs) return fail(CipherError::BadIv);
  if (encrypted.empty() || encrypted.size() % bs != 0) return fail(CipherError::BadLength);
  Bytes out(encrypted.size());
  // The chain points into the cipher text itself, which is not modified because the result goes to
  // a separate buffer.
  const uint8_t* chain = iv.data();
  for (size_t off = 0; off < encrypted.size(); off += bs) {
    cipher.DecryptBlock(&encrypted[off], &out[off]);
    for (size_t k = 0; k < bs; ++k) out[off + k] ^= chain[k];
    chain = &encrypted[off];
  }
  // Reading the last byte is valid because empty input was turned away above.
  const uint8_t pad = out.back();
  if (pad == 0 || pad > bs) return fail(CipherError::BadPadding);
  for (size_t k = out.size() - pad; k < out.size(); ++k) {
    if (out[k] != pad) return fail(CipherError::BadPadding);
  }
  out.resize(out.size() - pad);
  if (error) *error = CipherError::None;
  return out;
}

}  // namespace ostrel::crypto
