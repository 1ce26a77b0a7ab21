#pragma once
// The whole-number aspect ratio of a size: (16, 9) for 1920 by 1080, (13, 6)
// for 2340 by 1080.

#include "platform/engine/math/vector.h"

namespace MOSK::Common {

class AspectRatio {
 public:
  // Searches the smallest multiplier i for which width / height times i is a
  // whole number (to two decimals). A size without a positive, finite width
  // and height logs an error and gives (0, 0); a ratio that never comes out
  // whole within the search bound gives the rounded size reduced by its
  // greatest common divisor.
  static ostrel::Vector2 GetAspectRatio(int width, int height);
  static ostrel::Vector2 GetAspectRatio(const ostrel::Vector2& size);
  // With `log`, also logs "Aspect ratio is a:b (Resolution: wxh)".
  static ostrel::Vector2 GetAspectRatio(int width, int height, bool log);
  static ostrel::Vector2 GetAspectRatio(const ostrel::Vector2& size, bool log);

  // Multipliers tried before giving up.
  static constexpr int kMaxMultiplier = 100000;
};

}  // namespace MOSK::Common
