#pragma once
// Seedable random generators with list helpers. Separate from the engine's
// shared generator.

#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>

namespace KelvaneNet::Utils {

class RandomGenerator {
 public:
  virtual ~RandomGenerator() = default;

  uint32_t Seed() const { return _seed; }
  void SetSeed(uint32_t seed) {
    _seed = seed;
    SeedUpdated();
  }

  virtual uint32_t Rand() = 0;
  // From min up to but not including max.
  virtual uint32_t Range(uint32_t min, uint32_t max) = 0;

  // Raises std::out_of_range("Empty list") for an empty list.
  template <typename List>
  size_t RandomIndex(const List& list) {
    const size_t count = list.size();
    if (count == 0) throw std::out_of_range("Empty list");
    return static_cast<size_t>(static_cast<uint64_t>(Rand()) % count);
  }

  // The element type's default value for an empty list.
  template <typename List>
  typename List::value_type ObjectAtRandomIndex(const List& list) {
    try {
      return list[RandomIndex(list)];
    } catch (const std::exception&) {
      return typename List::value_type{};
    }
  }

  // One draw per position, from the end toward the start.
  template <typename List>
  void Shuffle(List& list) {
    if (list.size() < 2) return;
    for (size_t n = list.size(); n >= 2; --n) {
      size_t j = static_cast<size_t>(Rand() % static_cast<uint32_t>(n));
      using std::swap;
      swap(list[n - 1], list[j]);
    }
  }

 protected:
  virtual void SeedUpdated() {}
  uint32_t _seed = 0;
};

// seed = seed * 1664525 + 1013904223 (mod 2^32).
class LCGRandomGenerator : public RandomGenerator {
 public:
  // Seeded with the whole seconds since 1970 (UTC).
  LCGRandomGenerator();
  explicit LCGRandomGenerator(uint32_t seed) { _seed = seed; }

  uint32_t Rand() override;
  // min + Rand() % (max - min); an empty range (max == min) gives min without a draw.
  uint32_t Range(uint32_t min, uint32_t max) override;
};

// Over a general-purpose seeded generator (Mersenne twister with its own
// range reduction, so results do not depend on the standard library).
class SystemRandomGenerator : public RandomGenerator {
 public:
  // Seeded by the system; Seed() stays 0 until the first draw.
  SystemRandomGenerator();
  explicit SystemRandomGenerator(uint32_t seed);

  // 0 .. 2147483646; the value is kept as Seed() (without re-seeding).
  uint32_t Rand() override;
  // min .. max - 1 as signed 32-bit values; min for max == min; raises
  // std::invalid_argument when min > max.
  uint32_t Range(uint32_t min, uint32_t max) override;

 protected:
  void SeedUpdated() override;

 private:
  std::mt19937 _random;
};

}  // namespace KelvaneNet::Utils
