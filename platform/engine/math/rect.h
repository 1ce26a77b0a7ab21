/*
 * Stores rectangles as a corner plus a signed size and derives edges, centre and hit tests from
 * those four numbers. Because the far edges are computed, moving a near edge has to recompute the
 * size too. The float Rect leaves a negative size as it is unless the caller passes allowInverse,
 * which runs the rectangle through OrderMinMax first. The integer RectInt sorts its edges on each
 * read instead.
 */
#pragma once
// Axis-aligned 2D rectangle from its minimum corner and size (viewports,
// screen areas). Right and top edges are exclusive for Contains.

#include <cstdio>
#include <ostream>
#include <string>

#include "platform/engine/math/mathf.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

// Width and height may be negative; xMax() is then smaller than xMin(), and nothing reorders them
// on construction.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_)
      : x(x_), y(y_), width(width_), height(height_) {}
  constexpr Rect(const Vector2& position_, const Vector2& size_)
      : x(position_.x), y(position_.y), width(size_.x), height(size_.y) {}

  static const Rect zero;

  // Corners are not sorted: (1, 2, 4, 8) gives size 3 by 6, while an xmax below xmin gives a
  // negative width.
  static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  void Set(float nx, float ny, float w, float h) { x = nx; y = ny; width = w; height = h; }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
  Vector2 min() const { return {xMin(), yMin()}; }
  Vector2 max() const { return {xMax(), yMax()}; }

  // Moving one edge keeps the opposite edge where it is.
  void SetXMin(float v) { float old = xMax(); x = v; width = old - x; }
  // The old top edge is read before y changes, since yMax() is computed from y.
  void SetYMin(float v) { float old = yMax(); y = v; height = old - y; }
  void SetXMax(float v) { width = v - x; }
  void SetYMax(float v) { height = v - y; }
  void SetMin(const Vector2& v) { SetXMin(v.x); SetYMin(v.y); }
  void SetMax(const Vector2& v) { SetXMax(v.x); SetYMax(v.y); }
  // These keep the size.
  void SetPosition(const Vector2& v) { x = v.x; y = v.y; }
  // Uses the current size, so set the size before the centre. SetSize keeps x and y, which shifts
  // the centre.
  void SetCenter(const Vector2& v) { x = v.x - width / 2.0f; y = v.y - height / 2.0f; }
  void SetSize(const Vector2& v) { width = v.x; height = v.y; }

  // Left and bottom edges inside, right and top edges outside.
  bool Contains(const Vector2& p) const {
    // With a negative width no x can be both at least x and below x + width, so the result is
    // false.
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
  }
  // allowInverse also accepts rectangles with a negative width or height.
  bool Contains(const Vector3& p, bool allowInverse = false) const {
    // z is ignored in both branches.
    if (!allowInverse) return Contains(Vector2(p.x, p.y));
    return OrderMinMax(*this).Contains(Vector2(p.x, p.y));
  }
  // Touching edges do not overlap.
  bool Overlaps(const Rect& o) const {
    // A zero-sized rectangle strictly inside this one still counts as overlapping, because only
    // the edges are compared.
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  bool Overlaps(const Rect& o, bool allowInverse) const {
    if (!allowInverse) return Overlaps(o);
    return OrderMinMax(*this).Overlaps(OrderMinMax(o));
  }

  // Point in rect space, each axis clamped to [0,1].
  static Vector2 PointToNormalized(const Rect& r, const Vector2& p) {
    return {Mathf::InverseLerp(r.x, r.xMax(), p.x), Mathf::InverseLerp(r.y, r.yMax(), p.y)};
  }
  // Inverse of PointToNormalized, normalised coordinates clamped to [0,1].
  static Vector2 NormalizedToPoint(const Rect& r, const Vector2& n) {
    // For the rect (10, 20, 100, 50), the input (0.25, 1) gives (10 + 25, 20 + 50) = (35, 70).
    return {Mathf::Lerp(r.x, r.xMax(), n.x), Mathf::Lerp(r.y, r.yMax(), n.y)};
  }

  std::string ToString() const {
    char buf[128];
    // snprintf stops at the buffer size, so huge values give a shortened string and not an
    // overrun.
    std::snprintf(buf, sizeof buf, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", x, y, width,
                  height);
    return buf;
  }

  // Exact comparison, unlike the tolerant == of Vector2.
  friend constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
  friend constexpr bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << r.ToString(); }

 private:
  // Returns a copy covering the same area with non-negative size: (10, 5, -10, -5) becomes (0, 0,
  // 10, 5). The corner moves before the size is negated, as it needs the signed size.
  static Rect OrderMinMax(const Rect& r) {
    Rect o = r;
    if (o.width < 0.0f) { o.x += o.width; o.width = -o.width; }
    if (o.height < 0.0f) { o.y += o.height; o.height = -o.height; }
    return o;
  }
};

inline constexpr Rect Rect::zero{0.0f, 0.0f, 0.0f, 0.0f};

// Integer rectangle for pixel areas.
struct RectInt {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr RectInt() = default;
  constexpr RectInt(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}

  // Sorted edges: x = 10 with width = -4 gives xMin() 6 and xMax() 10, so Contains works for
  // negative sizes without a flag.
  int xMin() const { return Mathf::Min(x, x + width); }
  int yMin() const { return Mathf::Min(y, y + height); }
  int xMax() const { return Mathf::Max(x, x + width); }
  int yMax() const { return Mathf::Max(y, y + height); }
  // The stored corner, which differs from (xMin(), yMin()) when a size is negative.
  Vector2Int position() const { return {x, y}; }
  Vector2Int size() const { return {width, height}; }
  bool Contains(const Vector2Int& p) const {
    return p.x >= xMin() && p.y >= yMin() && p.x < xMax() && p.y < yMax();
  }
  friend constexpr bool operator==(const RectInt& a, const RectInt& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
  friend constexpr bool operator!=(const RectInt& a, const RectInt& b) { return !(a == b); }
};

}  // namespace ostrel
