/*
 * Reduces a width and height to a small whole-number ratio. The public overloads all end in
 * Compute, which rejects unusable sizes, then searches for a multiplier, and falls back on the
 * greatest common divisor if none fits; the overloads with a log flag report the finished result.
 */
#include "foundation/aspect_ratio.h"

#include <cmath>
#include <numeric>
#include <string>

#include "foundation/moskdebug.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/text/format.h"

namespace MOSK::Common {

namespace {

ostrel::Vector2 Compute(float width, float height) {
  // Written as negated comparisons so that NaN, for which every comparison is false, is rejected
  // too.
  if (!(height > 0.0f) || !(width > 0.0f) || !std::isfinite(width) || !std::isfinite(height)) {
    MOSKDebug::LogError("AspectRatio: the size must have a positive width and height (got " +
                        ostrel::ToString(width) + "x" + ostrel::ToString(height) + ")");
    return {0.0f, 0.0f};
  }
  const float ratio = width / height;
  for (int i = 1; i <= AspectRatio::kMaxMultiplier; ++i) {
    const double p = static_cast<float>(ratio * static_cast<float>(i));
    const double twoDecimals = ostrel::RoundHalfToEven(p, 2);
    // For 1920 by 1080 the ratio is about 1.7778: times 1 gives 1.78, which is not whole, and
    // times 9 is the first to give 16, so the result is (16, 9).
    if (twoDecimals == ostrel::RoundHalfToEven(p))
      return {static_cast<float>(twoDecimals), static_cast<float>(i)};
  }
  const long long w = std::llround(width);
  const long long h = std::llround(height);
  const long long d = std::gcd(w, h);
  // Two sides below one half both round to 0, and gcd(0, 0) is 0; this prevents a division by
  // zero.
  if (d == 0) return {0.0f, 0.0f};
  return {static_cast<float>(w / d), static_cast<float>(h / d)};
}

}  // namespace

ostrel::Vector2 AspectRatio::GetAspectRatio(int width, int height) {
  return Compute(static_cast<float>(width), static_cast<float>(height));
}

ostrel::Vector2 AspectRatio::GetAspectRatio(const ostrel::Vector2& size) { return Compute(size.x, size.y); }

ostrel::Vector2 AspectRatio::GetAspectRatio(int width, int height, bool log) {
  return GetAspectRatio(ostrel::Vector2(static_cast<float>(width), static_cast<float>(height)), log);
}

ostrel::Vector2 AspectRatio::GetAspectRatio(const ostrel::Vector2& size, bool log) {
  const ostrel::Vector2 result = Compute(size.x, size.y);
  if (log)
    ostrel::Debug::Log("Aspect ratio is " + ostrel::ToString(result.x) + ":" + ostrel::ToString(result.y) +
                       " (Resolution: " + ostrel::ToString(size.x) + "x" + ostrel::ToString(size.y) + ")");
  return result;
}

}  // namespace MOSK::Common
