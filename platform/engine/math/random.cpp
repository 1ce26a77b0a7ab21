/*
 * Advances a four-word generator state and maps its 32-bit outputs to integers, floats, points,
 * rotations and colours. Draws go through NextUInt(), so the number and order of draws in a helper
 * fix what a seed produces. The Random functions hand a lambda to Locked(), which holds one mutex
 * around one process-wide generator until the lambda returns. A helper that needs several draws
 * therefore gets consecutive ones even while other threads draw.
 */
#include "platform/engine/math/random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace ostrel {

// No seed can reach the all-zero state: s0 is 0 only for seed 0, and then s1 = 0 * kMultiplier + 1
// = 1.
void Xorshift128::InitState(int32_t seed) {
  constexpr uint32_t kMultiplier = 1812433253u;
  state_.s0 = static_cast<uint32_t>(seed);
  state_.s1 = state_.s0 * kMultiplier + 1u;
  state_.s2 = state_.s1 * kMultiplier + 1u;
  state_.s3 = state_.s2 * kMultiplier + 1u;
}

void Xorshift128::SetState(const State& state) {
  if (state == State{}) {
    InitState(0);
    return;
  }
  state_ = state;
}

uint32_t Xorshift128::NextUInt() {
  // t must be taken before the shift below overwrites s0.
  uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
  return state_.s3;
}

int32_t Xorshift128::Range(int32_t min, int32_t maxExclusive) {
  if (min == maxExclusive) return min;
  if (min < maxExclusive) {
    // Widening first keeps INT_MIN to INT_MAX from overflowing; that span is 4294967295, which
    // still fits 32 bits.
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int32_t>(static_cast<int64_t>(min) + NextUInt() % span);
  }
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(min) - maxExclusive);
  return static_cast<int32_t>(static_cast<int64_t>(min) - NextUInt() % span);
}

// The mask keeps 23 bits, which a float holds exactly, so 0x7FFFFF divides to exactly 1.0.
float Xorshift128::value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f; }

float Xorshift128::Range(float minInclusive, float maxInclusive) {
  const double t = value();
  const double min = minInclusive;
  return static_cast<float>(min + (static_cast<double>(maxInclusive) - min) * t);
}

double Xorshift128::NextDouble() { return NextUInt() * (1.0 / 4294967296.0); }

// ---------------------------------------------------------------------------

namespace {

struct Shared {
  std::mutex mutex;
  Xorshift128 generator;
  Shared() {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // Folding the high half into the low half lets both affect the seed, which keeps 32 bits.
    const auto mixed = static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(now) >> 32);
    generator.InitState(static_cast<int32_t>(static_cast<uint32_t>(mixed)));
  }
};

Shared& shared() {
  // Built and seeded on the first call; the language makes that initialisation happen once even
  // with concurrent callers.
  static Shared s;
  return s;
}

// f must not call a Random function, because std::mutex is not recursive and the lock is still
// held. The result is returned by value, so nothing refers to the generator after unlocking.
template <typename F>
auto Locked(F&& f) {
  auto& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return f(s.generator);
}

constexpr float kTwoPi = 6.28318530717958647692f;

}  // namespace

void Random::InitState(int32_t seed) {
  Locked([&](Xorshift128& g) {
    g.InitState(seed);
    return 0;
  });
}

Random::State Random::state() {
  return Locked([](Xorshift128& g) { return g.state(); });
}

void Random::SetState(const State& state) {
  Locked([&](Xorshift128& g) {
    g.SetState(state);
    return 0;
  });
}

int32_t Random::Range(int32_t min, int32_t maxExclusive) {
  return Locked([&](Xorshift128& g) { return g.Range(min, maxExclusive); });
}

float Random::Range(float minInclusive, float maxInclusive) {
  return Locked([&](Xorshift128& g) { return g.Range(minInclusive, maxInclusive); });
}

float Random::value() {
  return Locked([](Xorshift128& g) { return g.value(); });
}

Vector2 Random::insideUnitCircle() {
  return Locked([](Xorshift128& g) {
    // The square root of the radius fraction spreads points evenly over the area.
    const float r = std::sqrt(g.value());
    const float angle = g.value() * kTwoPi;
    return Vector2(r * std::cos(angle), r * std::sin(angle));
  });
}

namespace {
Vector3 OnSphere(Xorshift128& g) {
  // A uniform height gives uniform area on a sphere, so z is drawn directly instead of a polar
  // angle.
  const float z = g.Range(-1.0f, 1.0f);
  const float angle = g.value() * kTwoPi;
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vector3(r * std::cos(angle), r * std::sin(angle), z);
}
}  // namespace

Vector3 Random::onUnitSphere() {
  return Locked([](Xorshift128& g) { return OnSphere(g); });
}

Vector3 Random::insideUnitSphere() {
  return Locked([](Xorshift128& g) {
    const Vector3 p = OnSphere(g);
    // Volume grows with the cube of the radius, hence the cube root: a draw of 0.125 gives radius
    // 0.5.
    const float r = std::cbrt(g.value());
    return Vector3(p.x * r, p.y * r, p.z * r);
  });
}

Quaternion Random::rotation() {
  return Locked([](Xorshift128& g) {
    // Shoemake's uniform unit quaternion.
    const float u1 = g.value();
    const float u2 = g.value() * kTwoPi;
    const float u3 = g.value() * kTwoPi;
    // a * a + b * b = (1 - u1) + u1 = 1, which makes the quaternion unit length.
    const float a = std::sqrt(1.0f - u1);
    const float b = std::sqrt(u1);
    return Quaternion(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3));
  });
}

Color Random::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax,
                       float valueMin, float valueMax, float alphaMin, float alphaMax) {
  return Locked([&](Xorshift128& g) {
    const float h = g.Range(hueMin, hueMax);
    const float s = g.Range(saturationMin, saturationMax);
    const float v = g.Range(valueMin, valueMax);
    Color c = Color::HSVToRGB(h, s, v, true);
    c.a = g.Range(alphaMin, alphaMax);
    return c;
  });
}

}  // namespace ostrel
