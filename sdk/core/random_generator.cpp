/*
 * Implements two generators with the same Rand and Range interface. In the linear congruential one
 * _seed is the whole state and each draw advances it. In the other the Mersenne twister holds the
 * state, and _seed merely records the last result until a new seed is set.
 */
#include "sdk/core/random_generator.h"

#include <chrono>

namespace KelvaneNet::Utils {

LCGRandomGenerator::LCGRandomGenerator() {
  using namespace std::chrono;
  _seed = static_cast<uint32_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

uint32_t LCGRandomGenerator::Rand() {
  // Unsigned overflow wraps, which gives the modulo 2^32: seed 0 leads to 1013904223.
  _seed = _seed * 1664525u + 1013904223u;
  return _seed;
}

uint32_t LCGRandomGenerator::Range(uint32_t min, uint32_t max) {
  if (max == min) return min;  // modulo by zero otherwise
  // With min 10, max 15 and a draw of 1013904223, the remainder 3 gives 13.
  return min + Rand() % (max - min);
}

SystemRandomGenerator::SystemRandomGenerator() : _random(std::random_device{}()) {}

SystemRandomGenerator::SystemRandomGenerator(uint32_t seed) {
  _seed = seed;
  SeedUpdated();
}

void SystemRandomGenerator::SeedUpdated() { _random.seed(static_cast<uint32_t>(static_cast<int32_t>(_seed))); }

uint32_t SystemRandomGenerator::Rand() {
  uint32_t value = static_cast<uint32_t>(_random()) % 2147483647u;
  _seed = value;
  return value;
}

uint32_t SystemRandomGenerator::Range(uint32_t min, uint32_t max) {
  const int32_t lo = static_cast<int32_t>(min);
  const int32_t hi = static_cast<int32_t>(max);
  if (lo > hi) throw std::invalid_argument("'minValue' cannot be greater than maxValue.");
  if (lo == hi) {
    // No number is drawn, but the result is still recorded.
    _seed = min;
    return min;
  }
  // Widened first, because the full signed range spans 4294967295, too much for int32_t.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  const uint64_t draw = (static_cast<uint64_t>(_random()) << 32 | _random()) % span;
  const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(lo + static_cast<int64_t>(draw)));
  _seed = value;
  return value;
}

}  // namespace KelvaneNet::Utils
