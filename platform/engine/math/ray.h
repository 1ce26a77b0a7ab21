#pragma once
// A half-line: origin plus a unit direction.

#include <ostream>

#include "platform/engine/math/vector.h"

namespace ostrel {

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward;  // always unit length (or zero)

  constexpr Ray() = default;
  // direction is normalised; a zero direction stays zero.
  Ray(const Vector3& origin_, const Vector3& direction_)
      : origin(origin_), direction(direction_.normalized()) {}

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }

  friend std::ostream& operator<<(std::ostream& os, const Ray& r) {
    return os << "Origin: " << r.origin << ", Dir: " << r.direction;
  }
};

struct Ray2D {
  Vector2 origin;
  Vector2 direction = Vector2::right;  // always unit length (or zero)

  constexpr Ray2D() = default;
  Ray2D(const Vector2& origin_, const Vector2& direction_)
      : origin(origin_), direction(direction_.normalized()) {}

  Vector2 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace ostrel
