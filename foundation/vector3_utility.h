#pragma once
// Points on quadratic and cubic Bezier curves. t is not clamped. Note the
// different position of t in the two argument lists.

#include "platform/engine/math/vector.h"

namespace MOSK::Common {

class Vector3Utility {
 public:
  static ostrel::Vector3 CalculateQuadraticBezierPoint(const ostrel::Vector3& p0, const ostrel::Vector3& p1,
                                                       const ostrel::Vector3& p2, float t) {
    const float u = 1.0f - t;
    return p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t);
  }
  static ostrel::Vector3 CalculateCubicBezierPoint(float t, const ostrel::Vector3& p0, const ostrel::Vector3& p1,
                                                   const ostrel::Vector3& p2, const ostrel::Vector3& p3) {
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
  }
};

}  // namespace MOSK::Common
