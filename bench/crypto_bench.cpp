// Cost of enciphering and deciphering the stored refresh token: each call runs
// one PBKDF2 of 1000 HMAC-SHA1 iterations and a few Rijndael-256 blocks.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/crypto/rijndael.h"
#include "platform/crypto/random_bytes.h"
#include "platform/engine/core/debug.h"
#include "sdk/core/string_cipher.h"

namespace {

using KelvaneNet::Utils::StringCipher;

// A refresh token is a few hundred characters; the pass phrase has 63 units.
const std::string kToken(400, 't');
const std::string kPass = "0123456789abcdef0123456789abcdef\xC3\xA4lv\xC3\xA5ne#N\xC3\xA9t-\xCE\x94\xCE\xA9|7~Q";

void BM_StringCipherEncrypt(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  for (auto _ : state) benchmark::DoNotOptimize(StringCipher::Encrypt(kToken, kPass));
}
BENCHMARK(BM_StringCipherEncrypt)->Unit(benchmark::kMicrosecond);

void BM_StringCipherDecrypt(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  const std::string stored = StringCipher::Encrypt(kToken, kPass);
  for (auto _ : state) {
    auto plain = StringCipher::Decrypt(stored, kPass);
    if (!plain) state.SkipWithError("did not decipher");
    benchmark::DoNotOptimize(plain);
  }
}
BENCHMARK(BM_StringCipherDecrypt)->Unit(benchmark::kMicrosecond);

// The block cipher alone, per 32-byte block.
void BM_Rijndael256Block(benchmark::State& state) {
  const auto key = ostrel::crypto::RandomBytes(32);
  const ostrel::crypto::Rijndael cipher(key, 32);
  ostrel::crypto::Bytes block(32, 0x5a);
  for (auto _ : state) {
    cipher.EncryptBlock(block.data(), block.data());
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 32);
}
BENCHMARK(BM_Rijndael256Block);

}  // namespace
