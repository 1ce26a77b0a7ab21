/*
 * Checks the hex arithmetic in layers: value behaviour and 16-bit wrap-around first, then turns,
 * directions, offset layouts, corner geometry and the JSON form. Expected values are either worked
 * out by hand or follow from a property that must hold over a whole grid, such as six turns
 * restoring the start. The direction table's order ties many of these together, so changing it
 * breaks several tests at once.
 */
#include "map/hex_math.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace MOSK::VARN {
namespace {

using H = HexCube;

TEST(HexCubeTest, ValueSemantics) {
  // Pins the packed size of three 16-bit fields; a wider or additional field fails here.
  EXPECT_EQ(sizeof(HexCube), 6u);
  EXPECT_EQ(sizeof(HexAxial), 4u);
  EXPECT_EQ(sizeof(HexOffset), 4u);
  // The two-argument form takes X and Z and derives Y: -2 + 5 = 3.
  EXPECT_EQ(H(2, -5), H(2, 3, -5));
  EXPECT_EQ(H(1, 2, 3).ToString(), "[1, 2, 3]");
  EXPECT_EQ(HexAxial(4, -1).ToString(), "[4, -1]");
  // Differ only in Y: not equal, hashes 23 apart per unit.
  EXPECT_NE(H(1, 2, 3), H(1, 3, 3));
  EXPECT_EQ(H(1, 3, 3).GetHashCode() - H(1, 2, 3).GetHashCode(), 23);
  EXPECT_EQ(H(1, 2, 3).GetHashCode(), 17 + 46 + 111);
  EXPECT_EQ(HexAxial(1, 2).GetHashCode(), 17 + 46);
  EXPECT_EQ(H::s_cubeZero, H(0, 0, 0));
  EXPECT_EQ(-H(1, -1, 0), H(-1, 1, 0));
  // The third entry repeats the first, so the set keeps two only if hash and equality agree.
  std::unordered_set<HexCube> set{H(0, 0), H(1, 0), H(0, 0)};
  EXPECT_EQ(set.size(), 2u);
}

TEST(HexCubeTest, ArithmeticWrapsAtSixteenBits) {
  // X goes from 32767 to -32768, while Z goes from -32769 to 32767.
  EXPECT_EQ(H(32767, 0, -32768) + H(1, 0, -1), H(-32768, 0, 32767));
  EXPECT_EQ(H(-32768, 0, 0) - H(1, 0, 0), H(32767, 0, 0));
  // 32768 does not fit in 16 bits, so the lowest value is its own negative.
  EXPECT_EQ(-H(-32768, 0, 0), H(-32768, 0, 0));
  EXPECT_EQ(HexAxial(32767, 0) + HexAxial(1, 0), HexAxial(-32768, 0));
  // One step maps (X, Y, Z) to (-Z, -X, -Y), so the wrapped negative of X lands in Y.
  EXPECT_EQ(HexCube::RotateCoords(H(-32768, 0, 0), 1), H(0, -32768, 0));
}

TEST(HexMathTest, RotateCoords) {
  EXPECT_EQ(HexCube::RotateCoords(H(1, -1, 0), 1), H(0, -1, 1));
  EXPECT_EQ(HexCube::RotateCoords(H(1, -1, 0), -1), H(1, 0, -1));
  for (int n : {-128, -7, -1, 0, 1, 5, 127}) EXPECT_EQ(HexCube::RotateCoords(H(), static_cast<int8_t>(n)), H());
  EXPECT_EQ(HexCube::RotateCoords(H(3, -1, -2), 0), H(3, -1, -2));
  // One step turns direction d into d + 1, either way.
  for (int d = 0; d < 6; ++d) {
    EXPECT_EQ(HexCube::RotateCoords(HexMath::GetCubeDirection(d), 1), HexMath::GetCubeDirection((d + 1) % 6));
    // Adding 5 steps back by one without a negative remainder.
    EXPECT_EQ(HexCube::RotateCoords(HexMath::GetCubeDirection(d), -1), HexMath::GetCubeDirection((d + 5) % 6));
  }
  // Any count equals its remainder by 6.
  for (int n = -128; n <= 127; ++n) {
    // The count -128 gives m = 4: two steps back equal four forward. RotateCoords negates the
    // count as an int, since 128 does not fit in int8_t.
    const int m = ((n % 6) + 6) % 6;
    EXPECT_EQ(HexCube::RotateCoords(H(2, -3, 1), static_cast<int8_t>(n)),
              HexCube::RotateCoords(H(2, -3, 1), static_cast<int8_t>(m)))
        << n;
  }
}

TEST(HexMathTest, RotateAroundKeepsPivotAndSixStepsRestoreTheGrid) {
  // The pivots away from the origin fail if the centre is not subtracted before the turn and added
  // back after it.
  const HexCube pivots[] = {H(0, 0), H(2, -1), H(-3, 4)};
  for (HexCube pivot : pivots) {
    for (int step : {1, -1}) {
      for (int x = -3; x <= 3; ++x) {
        for (int z = -3; z <= 3; ++z) {
          const HexCube start(static_cast<int16_t>(x), static_cast<int16_t>(z));
          HexCube h = start;
          for (int i = 0; i < 6; ++i) {
            h = HexMath::RotateAround(pivot, h, static_cast<int8_t>(step));
            // A turn only reorders and negates the components, so their zero sum has to survive
            // it.
            EXPECT_EQ(h.X + h.Y + h.Z, 0);
            // Only the sixth turn may return to the start; the pivot is excluded because it never
            // moves.
            if (i < 5 && start != pivot) {
              EXPECT_NE(h, start);
            }
          }
          EXPECT_EQ(h, start);
        }
      }
      EXPECT_EQ(HexMath::RotateAround(pivot, pivot, static_cast<int8_t>(step)), pivot);
    }
  }
  // The offset (1, -1, 0) turns into (0, -1, 1), which added to the pivot gives axial (1, 2).
  EXPECT_EQ(HexMath::RotateAround(HexAxial(1, 1), HexAxial(2, 1), 1), HexAxial(1, 2));
}

TEST(HexMathTest, DirectionTables) {
  struct Case {
    int dir;
    int8_t n;
    int rotated;
  };
  // Counts are reduced by 6 first: 2 with -13 steps is 2 - 1 = 1, and 1 with -128 steps is 1 - 2 =
  // -1, which becomes 5.
  const Case rotations[] = {{0, -1, 5}, {5, 1, 0}, {2, -13, 1}, {3, 6, 3}, {4, 127, 5}, {1, -128, 5}, {0, 0, 0}};
  for (const Case& c : rotations) EXPECT_EQ(HexMath::RotateDirection(c.dir, c.n), c.rotated) << c.dir << " " << int(c.n);
  const int flips[6] = {3, 4, 5, 0, 1, 2};
  for (int d = 0; d < 6; ++d) EXPECT_EQ(HexMath::FlipDirection(d), flips[d]);

  struct Interval {
    int a, b, signedIntervals, intervals;
    float signedAngle;
  };
  // Argument order matters: 0 to 5 gives 5 - 6 = -1, but 5 to 0 stays at -5 because only
  // differences above 3 are reduced. A half turn keeps its sign, 3 or -3.
  const Interval intervals[] = {{0, 4, -2, 2, -120}, {0, 3, 3, 3, 180},  {3, 0, -3, 3, -180},
                                {5, 0, -5, 5, -300}, {0, 5, -1, 1, -60}, {2, 2, 0, 0, 0}, {1, 2, 1, 1, 60}};
  for (const Interval& c : intervals) {
    EXPECT_EQ(HexMath::SignedIntervalsBetween(c.a, c.b), c.signedIntervals) << c.a << "," << c.b;
    EXPECT_EQ(HexMath::IntervalsBetween(c.a, c.b), c.intervals) << c.a << "," << c.b;
    EXPECT_FLOAT_EQ(HexMath::SignedAngleBetween(c.a, c.b), c.signedAngle) << c.a << "," << c.b;
    EXPECT_FLOAT_EQ(HexMath::AngleBetween(c.a, c.b), std::abs(c.signedAngle));
  }
}

TEST(HexMathTest, NeighboursAndDirections) {
  const HexCube start(2, -4);
  for (int d = 0; d < 6; ++d) {
    EXPECT_EQ(HexMath::GetDirection(start, HexMath::GetCubeNeighbor(start, d)), d);
    EXPECT_EQ(HexMath::GetDirection(HexMath::CubeToAxial(start),
                                    HexMath::GetAxialNeighbor(HexMath::CubeToAxial(start), d)),
              d);
    // The opposite side is the negated offset: direction 0 is (1, -1, 0) and direction 3 is (-1,
    // 1, 0).
    EXPECT_EQ(HexMath::GetCubeDirection(HexMath::FlipDirection(d)), -HexMath::GetCubeDirection(d));
  }
  // None of these deltas is in the table: no step, two steps in a line, and a diagonal whose
  // components still sum to zero.
  EXPECT_EQ(HexMath::GetDirection(start, start), -1);
  EXPECT_EQ(HexMath::GetDirection(start, start + H(2, -2, 0)), -1);
  EXPECT_EQ(HexMath::GetDirection(start, start + H(1, 1, -2)), -1);
  EXPECT_EQ(HexMath::AxialToCube(HexAxial(3, -1)), H(3, -2, -1));
  EXPECT_EQ(HexMath::CubeToAxial(H(3, -2, -1)), HexAxial(3, -1));
}

TEST(HexMathTest, OffsetLayoutsRoundTripOnNegativeAndPositiveRows) {
  for (int x = -5; x <= 5; ++x) {
    for (int z = -5; z <= 5; ++z) {
      const HexCube c(static_cast<int16_t>(x), static_cast<int16_t>(z));
      EXPECT_EQ(HexMath::OffsetOddRowsToCube(HexMath::CubeToOffsetOddRows(c)), c);
      EXPECT_EQ(HexMath::OffsetEvenRowsToCube(HexMath::CubeToOffsetEvenRows(c)), c);
      EXPECT_EQ(HexMath::OffsetOddColumnsToCube(HexMath::CubeToOffsetOddColumns(c)), c);
      EXPECT_EQ(HexMath::OffsetEvenColumnsToCube(HexMath::CubeToOffsetEvenColumns(c)), c);
    }
  }
  // Negative odd rows use (n & 1) == 1.
  EXPECT_EQ(HexMath::CubeToOffsetOddRows(H(0, -1)), HexOffset(-1, -1));
  EXPECT_EQ(HexMath::CubeToOffsetEvenRows(H(0, -1)), HexOffset(0, -1));
  EXPECT_EQ(HexMath::CubeToOffsetOddColumns(H(-1, 0)), HexOffset(-1, -1));
  EXPECT_EQ(HexMath::CubeToOffsetEvenColumns(H(-1, 0)), HexOffset(-1, 0));
}

TEST(HexMathTest, CornersAndSizes) {
  // Corner 1 is at 90 degrees, so y = 2 + 1 * 2 = 4. Exact comparison works because the table
  // stores 0 and 1 there.
  const ostrel::Vector3 top = HexMath::GetCorner(ostrel::Vector2(1, 2), 2.0f, 1);
  EXPECT_EQ(top, ostrel::Vector3(1, 4, 0));  // pointy top, cosine exactly 0
  EXPECT_EQ(HexMath::GetCorner(ostrel::Vector2(0, 0), 1.0f, 4).x, 0.0f);
  EXPECT_FLOAT_EQ(HexMath::GetCorner(ostrel::Vector2(0, 0), 1.0f, 0).x, HexMath::SQRT_3_OVER_2);
  EXPECT_FLOAT_EQ(HexMath::GetHeight(1.0f, true), 2.0f);
  EXPECT_FLOAT_EQ(HexMath::GetWidth(1.0f, true), 2.0f * HexMath::SQRT_3_OVER_2);
  // With a flat top the width is the full 2 * size and the height is the shortened measure, the
  // reverse of pointy top.
  EXPECT_FLOAT_EQ(HexMath::GetWidth(1.0f, false), 2.0f);
  EXPECT_FLOAT_EQ(HexMath::GetHeight(1.0f, false), 2.0f * HexMath::SQRT_3_OVER_2);
}

TEST(HexMathTest, RecordsReflect) {
  const EdgeData edge{123, 4, H(1, -1, 0)};
  const ostrel::Json json = ostrel::WriteJsonValue(edge);
  // The text fixes field names and order as listed in OSTREL_FIELDS, so renaming or reordering a
  // field there fails this check.
  EXPECT_EQ(json.dump(), R"({"TileId":123,"DirectionIndex":4,"Coords":{"X":1,"Y":-1,"Z":0}})");
  EdgeData back;
  ostrel::ReadJsonValue(json, back, "");
  EXPECT_EQ(back, edge);
}

}  // namespace
}  // namespace MOSK::VARN
