#pragma once
// The engine's random numbers. The algorithm is frozen: a seed gives the same
// sequence on every platform, compiler and version, forever (saved games and
// shuffles depend on it; a golden-sequence test pins it). Never replace it
// with std::uniform_*_distribution, whose output differs between standard
// libraries.
//
// Generator: Marsaglia's xorshift128 on four 32-bit words.
//   Seeding InitState(seed):  s0 = (uint32)seed
//                             s1 = s0 * 1812433253 + 1   (mod 2^32)
//                             s2 = s1 * 1812433253 + 1
//                             s3 = s2 * 1812433253 + 1
//   Step NextUInt():          t  = s0 ^ (s0 << 11)
//                             s0 = s1; s1 = s2; s2 = s3
//                             s3 = s3 ^ (s3 >> 19) ^ t ^ (t >> 8)
//                             return s3
// Derived values (each takes exactly one step unless noted):
//   Range(int min, int max):  min == max: min, no step.
//                             min <  max: min + NextUInt() % (max - min), in [min, max)
//                             min >  max: min - NextUInt() % (min - max), in (max, min]
//                             (differences in 64 bits, so the full int range works)
//   value():                  (NextUInt() & 0x7FFFFF) / 8388607.0f, in [0, 1] inclusive
//   Range(float min, float max): min + (max - min) * value(), computed in double and
//                             rounded once to float, in [min, max] inclusive
//   NextDouble():             NextUInt() / 2^32, in [0, 1)

#include <cstdint>

#include "platform/engine/math/color.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

class Xorshift128 {
 public:
  struct State {
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    friend bool operator==(const State&, const State&) = default;
  };

  // Seeded with 0.
  Xorshift128() { InitState(0); }
  explicit Xorshift128(int32_t seed) { InitState(seed); }
  explicit Xorshift128(const State& state) { SetState(state); }

  void InitState(int32_t seed);

  uint32_t NextUInt();
  int32_t Range(int32_t min, int32_t maxExclusive);
  float Range(float minInclusive, float maxInclusive);
  float value();
  double NextDouble();

  State state() const { return state_; }
  // Resumes a saved sequence. An all-zero state would give zeros forever, so
  // it is replaced by the state of InitState(0).
  void SetState(const State& state);

 private:
  State state_;
};

// The shared generator, seeded from the clock at start-up. Safe to call from
// any thread (one lock), but sequences are only reproducible on one thread.
class Random {
 public:
  using State = Xorshift128::State;

  static void InitState(int32_t seed);
  static State state();
  static void SetState(const State& state);

  static int32_t Range(int32_t min, int32_t maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  // [0, 1] inclusive.
  static float value();

  // Uniform in the unit disc (two steps), on and in the unit sphere (two and
  // three steps), and a uniform rotation (three steps).
  static Vector2 insideUnitCircle();
  static Vector3 onUnitSphere();
  static Vector3 insideUnitSphere();
  static Quaternion rotation();
  // Hue, saturation, value and alpha each drawn in its range (four steps,
  // in that order); HSVToRGB with hdr.
  static Color ColorHSV(float hueMin = 0.0f, float hueMax = 1.0f, float saturationMin = 0.0f,
                        float saturationMax = 1.0f, float valueMin = 0.0f, float valueMax = 1.0f,
                        float alphaMin = 1.0f, float alphaMax = 1.0f);
};

}  // namespace ostrel
