/*
 * Checks rectangles, bounding boxes and rays against small hand-computed figures. The edge rules
 * differ by type: Rect leaves out its right and top edges and ignores touching neighbours, while
 * Bounds counts corners and touching faces as inside. Most vector comparisons use the tolerant ==
 * of the vector types, so they allow tiny rounding differences, whereas Rect results are compared
 * exactly.
 */
#include <gtest/gtest.h>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/rect.h"

namespace ostrel {
namespace {

struct ContainsCase {
  Vector2 point;
  bool inside;
};

TEST(RectTest, ContainsIncludesMinEdgesOnly) {
  const Rect r(0, 0, 10, 5);
  const ContainsCase cases[] = {
      {{0, 0}, true},          {{5, 2.5f}, true},    {{9.999f, 4.999f}, true},
      {{10, 0}, false},        {{0, 5}, false},      {{10, 5}, false},
      {{-0.001f, 1}, false},   {{1, -0.001f}, false}, {{0, 4.999f}, true},
  };
  for (const ContainsCase& c : cases) EXPECT_EQ(r.Contains(c.point), c.inside) << c.point;
  // A negative size only counts with allowInverse.
  const Rect flipped(10, 5, -10, -5);
  // The area covers x 0 to 10 and y 0 to 5, but the plain test asks for x >= 10 and x < 0 at once.
  EXPECT_FALSE(flipped.Contains(Vector3(5, 2, 0)));
  EXPECT_TRUE(flipped.Contains(Vector3(5, 2, 0), true));
}

TEST(RectTest, EdgesAndDerivedValues) {
  Rect r = Rect::MinMaxRect(1, 2, 4, 8);
  EXPECT_EQ(r, Rect(1, 2, 3, 6));
  EXPECT_EQ(r.xMax(), 4.0f);
  EXPECT_EQ(r.yMax(), 8.0f);
  EXPECT_EQ(r.center(), Vector2(2.5f, 5));
  EXPECT_EQ(r.size(), Vector2(3, 6));
  EXPECT_EQ(r.min(), Vector2(1, 2));
  EXPECT_EQ(r.max(), Vector2(4, 8));
  // Moving the min edge keeps the max edge.
  r.SetXMin(0);
  // The right edge stays at 4, so the width grows from 3 to 4.
  EXPECT_EQ(r, Rect(0, 2, 4, 6));
  r.SetYMax(10);
  EXPECT_EQ(r.height, 8.0f);
  r.SetCenter(Vector2(0, 0));
  // The size is 4 by 8 by now, so centring on the origin puts the corner at (-2, -4).
  EXPECT_EQ(r, Rect(-2, -4, 4, 8));
}

TEST(RectTest, OverlapsAndNormalizedPoints) {
  const Rect a(0, 0, 2, 2);
  EXPECT_TRUE(a.Overlaps(Rect(1, 1, 2, 2)));
  EXPECT_FALSE(a.Overlaps(Rect(2, 0, 2, 2)));  // touching only
  EXPECT_FALSE(a.Overlaps(Rect(4, 2, -1, -1)));
  // Reordered, this is (1, 1, 2, 2), which shares the square from 1 to 2 with a.
  EXPECT_TRUE(a.Overlaps(Rect(3, 3, -2, -2), true));

  const Rect v(10, 20, 100, 50);
  EXPECT_EQ(Rect::PointToNormalized(v, Vector2(60, 45)), Vector2(0.5f, 0.5f));
  // Both coordinates lie outside the rectangle, so they clamp to the right and bottom edges.
  EXPECT_EQ(Rect::PointToNormalized(v, Vector2(500, -5)), Vector2(1, 0));
  EXPECT_EQ(Rect::NormalizedToPoint(v, Vector2(0.25f, 1)), Vector2(35, 70));
  EXPECT_EQ(Rect::NormalizedToPoint(v, Vector2(-1, 2)), Vector2(10, 70));
}

TEST(BoundsTest, EncapsulateAndExpand) {
  Bounds b(Vector3::zero, Vector3(2, 2, 2));
  // The constructor takes the full size, while extents hold half of it.
  EXPECT_EQ(b.extents, Vector3::one);
  b.Encapsulate(Vector3(3, 0, 0));
  EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
  EXPECT_EQ(b.max(), Vector3(3, 1, 1));
  // x now runs from -1 to 3, so the centre moves to 1 even though the old box was centred on 0.
  EXPECT_EQ(b.center, Vector3(1, 0, 0));
  b.Encapsulate(Vector3(0, 0, 0));  // already inside: no change
  EXPECT_EQ(b.max(), Vector3(3, 1, 1));
  // This box spans y 4.5 to 5.5 and half a unit either way in x and z, so just the top of b grows.
  b.Encapsulate(Bounds(Vector3(0, 5, 0), Vector3(1, 1, 1)));
  EXPECT_EQ(b.max(), Vector3(3, 5.5f, 1));
  EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
  Bounds e(Vector3::zero, Vector3(2, 2, 2));
  // Expand adds to the full size, so each face moves out by 1.
  e.Expand(2);
  EXPECT_EQ(e.size(), Vector3(4, 4, 4));
  e.Expand(Vector3(0, -2, 0));
  EXPECT_EQ(e.size(), Vector3(4, 2, 4));
  Bounds s;
  s.SetMinMax(Vector3(1, 1, 1), Vector3(3, 5, 7));
  EXPECT_EQ(s.center, Vector3(2, 3, 4));
  EXPECT_EQ(s.extents, Vector3(1, 2, 3));
}

TEST(BoundsTest, ContainsClosestPointAndDistance) {
  const Bounds b(Vector3(0, 0, 0), Vector3(2, 4, 6));
  EXPECT_TRUE(b.Contains(Vector3(0, 0, 0)));
  EXPECT_TRUE(b.Contains(Vector3(1, 2, 3)));  // corner counts
  EXPECT_FALSE(b.Contains(Vector3(1.001f, 0, 0)));
  EXPECT_EQ(b.ClosestPoint(Vector3(0.5f, 0.5f, 0.5f)), Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(b.ClosestPoint(Vector3(5, 0, -10)), Vector3(1, 0, -3));
  // The closest point is (1, 0, -3), leaving gaps of 4 in x and 7 in z.
  EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(5, 0, -10)), 16.0f + 49.0f);
  EXPECT_EQ(b.SqrDistance(Vector3(0, 1, 0)), 0.0f);
  EXPECT_TRUE(b.Intersects(Bounds(Vector3(2, 0, 0), Vector3(2, 2, 2))));  // touching
  EXPECT_FALSE(b.Intersects(Bounds(Vector3(2.1f, 0, 0), Vector3(2, 2, 2))));
}

// distance is compared only when hit is true; the misses carry a placeholder 0.
struct RayCase {
  Vector3 origin;
  Vector3 direction;
  bool hit;
  float distance;
};

TEST(BoundsTest, IntersectRay) {
  const Bounds b(Vector3(0, 0, 10), Vector3(2, 2, 2));
  // The box spans z 9 to 11, so a ray from the origin enters at 9. From the centre along +x the
  // entry face lies behind the start, hence -1. The diagonal ray reaches the corner (-1, -1) after
  // 2 * sqrt(2), about 2.828.
  const RayCase cases[] = {
      {{0, 0, 0}, {0, 0, 1}, true, 9},
      {{0, 0, 0}, {0, 0, 5}, true, 9},          // direction is normalised
      {{0, 0, 0}, {0, 0, -1}, false, 0},        // box behind
      {{0, 2, 0}, {0, 0, 1}, false, 0},         // parallel, outside the slab
      {{0, 1, 0}, {0, 0, 1}, true, 9},          // grazing the top face
      {{0, 0, 10}, {1, 0, 0}, true, -1},        // starts inside
      {{-5, 0, 10}, {1, 0, 0}, true, 4},
      {{-3, -3, 10}, {1, 1, 0}, true, 2.828427f},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.origin.ToString() + " " + c.direction.ToString());
    // Matches none of the expected distances, so a hit that leaves d unwritten fails.
    float d = 12345;
    EXPECT_EQ(b.IntersectRay(Ray(c.origin, c.direction), &d), c.hit);
    if (c.hit) {
      EXPECT_NEAR(d, c.distance, 1e-4f);
    }
  }
  // The distance argument can be left out.
  EXPECT_TRUE(b.IntersectRay(Ray(Vector3::zero, Vector3::forward)));
}

TEST(RayTest, NormalisesAndGetsPoints) {
  const Ray r(Vector3(1, 0, 0), Vector3(0, 10, 0));
  EXPECT_EQ(r.direction, Vector3::up);
  // Distance is in world units: the direction of length 10 was normalised, so 3 moves 3 units and
  // not 30.
  EXPECT_EQ(r.GetPoint(3), Vector3(1, 3, 0));
  const Ray2D r2(Vector2(0, 0), Vector2(3, 4));
  EXPECT_EQ(r2.GetPoint(5), Vector2(3, 4));
}

}  // namespace
}  // namespace ostrel
