/*
 * Keeps one optional generator and a draw counter that the MOSKRandom methods share. Seed must run
 * before Range or RandomBool; until then a draw is refused and not counted. Next works on the
 * caller's generator and leaves this state alone.
 */
#include "foundation/moskrandom.h"

#include "foundation/moskdebug.h"

namespace MOSK::Common {

namespace {
struct State {
  std::optional<ostrel::Xorshift128> rng;
  int numUses = 0;
};
// Built on first use, so a call during static initialisation finds it ready.
State& S() {
  static State state;
  return state;
}
}  // namespace

void MOSKRandom::Seed(int seed) {
  S().rng.emplace(seed);
  S().numUses = 0;
}

bool MOSKRandom::IsSeeded() { return S().rng.has_value(); }

int MOSKRandom::Count() { return S().numUses; }

int MOSKRandom::Range(int min, int maxExclusive) {
  if (!S().rng) {
    MOSKDebug::LogError(kErrorNotSeeded);
    return -1;
  }
  ++S().numUses;
  return S().rng->Range(min, maxExclusive);
}

float MOSKRandom::Range(float min, float max) {
  if (!S().rng) {
    MOSKDebug::LogError(kErrorNotSeeded);
    return -1.0f;
  }
  ++S().numUses;
  return static_cast<float>(min + (static_cast<double>(max) - min) * S().rng->NextDouble());
}

// Unseeded, Range gives -1, which is not 0, hence false.
bool MOSKRandom::RandomBool() { return Range(0, 2) == 0; }

float MOSKRandom::Next(ostrel::Xorshift128& generator, float min, float max) {
  return static_cast<float>(min + (static_cast<double>(max) - min) * generator.NextDouble());
}

void MOSKRandom::Reset() {
  S().rng.reset();
  S().numUses = 0;
}

}  // namespace MOSK::Common
