#pragma once
// Axis-aligned box from its centre and half size. Edges count as inside.

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

#include "platform/engine/math/mathf.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // size is the full size; extents become half of it.
  constexpr Bounds(const Vector3& center_, const Vector3& size_)
      : center(center_), extents(size_ * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }

  void SetSize(const Vector3& s) { extents = s * 0.5f; }
  void SetMinMax(const Vector3& mn, const Vector3& mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
  }
  void SetMin(const Vector3& v) { SetMinMax(v, max()); }
  void SetMax(const Vector3& v) { SetMinMax(min(), v); }

  // Grows the box to include point.
  void Encapsulate(const Vector3& point) {
    SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
  }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.center - b.extents);
    Encapsulate(b.center + b.extents);
  }
  // Adds amount to the size on every axis (half on each side).
  void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  void Expand(const Vector3& amount) { extents += amount * 0.5f; }

  bool Contains(const Vector3& p) const {
    const Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
  }
  // The point itself when inside, else the nearest point on the surface.
  Vector3 ClosestPoint(const Vector3& p) const {
    const Vector3 mn = min(), mx = max();
    return {Mathf::Clamp(p.x, mn.x, mx.x), Mathf::Clamp(p.y, mn.y, mx.y),
            Mathf::Clamp(p.z, mn.z, mx.z)};
  }
  // Squared distance to the box; 0 inside.
  float SqrDistance(const Vector3& p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }
  // Touching boxes intersect.
  bool Intersects(const Bounds& b) const {
    const Vector3 amn = min(), amx = max(), bmn = b.min(), bmx = b.max();
    return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y &&
           amn.z <= bmx.z && amx.z >= bmn.z;
  }
  // Slab test. distance (optional) gets the ray parameter of the entry
  // point, which is negative when the ray starts inside the box.
  bool IntersectRay(const Ray& ray, float* distance = nullptr) const {
    const Vector3 mn = min(), mx = max();
    double tmin = -INFINITY, tmax = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
      const double o = ray.origin[axis], d = ray.direction[axis];
      const double lo = mn[axis], hi = mx[axis];
      if (d == 0.0) {
        if (o < lo || o > hi) return false;
        continue;
      }
      double t1 = (lo - o) / d, t2 = (hi - o) / d;
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > tmin) tmin = t1;
      if (t2 < tmax) tmax = t2;
      if (tmin > tmax) return false;
    }
    if (tmax < 0.0) return false;  // box entirely behind the origin
    if (distance) *distance = std::isfinite(tmin) ? static_cast<float>(tmin) : 0.0f;
    return true;
  }

  std::string ToString() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Center: (%.2f, %.2f, %.2f), Extents: (%.2f, %.2f, %.2f)",
                  center.x, center.y, center.z, extents.x, extents.y, extents.z);
    return buf;
  }

  friend bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
  }
  friend bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Bounds& b) { return os << b.ToString(); }
};

}  // namespace ostrel
