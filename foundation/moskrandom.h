#pragma once
// The process-wide seeded random source of the game, and a helper that draws
// a float from a generator the caller owns. Its draws repeat for a seed: the
// generator is the engine's frozen xorshift128 (ostrel::Xorshift128).

#include <cstdint>
#include <optional>

#include "platform/engine/math/random.h"

namespace MOSK::Common {

class MOSKRandom {
 public:
  static constexpr const char* kErrorNotSeeded =
      "MOSKRandom.Random() - ERROR! You must seed the random correctly";

  // Starts a fresh sequence and a fresh count.
  static void Seed(int seed);
  static bool IsSeeded();
  // Draws taken through Range since the last seeding.
  static int Count();

  // [min, max). Unseeded: logs kErrorNotSeeded and gives -1.
  static int Range(int min, int maxExclusive);
  // min + (max - min) * a double in [0, 1). Unseeded: the same error and -1.
  static float Range(float min, float max);
  // Range(0, 2) == 0; false (after the error) when unseeded.
  static bool RandomBool();

  // min + (max - min) * the generator's double in [0, 1); not counted.
  static float Next(ostrel::Xorshift128& generator, float min, float max);

  static void LogRandomUse(int /*count*/) {}

  // Back to unseeded (tests).
  static void Reset();
};

}  // namespace MOSK::Common
