#pragma once
// Hex coordinates of the board: pointy-top hexes addressed by cube
// coordinates, the record of one outside edge, and the static arithmetic on
// them. Everything here is a small value and nothing allocates.
//
// Directions. Direction d (0 to 5) is the cube offset s_CubeDirections[d] and
// also the hex side it leaves through. One rotation step turns d into d + 1.
//
// Rotation convention. The engine turns +x toward +y for a positive angle
// about z. A tile or section turned by r steps gets the local rotation
// 360 - 60*r degrees about z, which turns the object clockwise (saves store
// the step count r, so that formula stays). For a coordinate step (d -> d + 1)
// and that clockwise turn to agree, tile templates lay the hex across side d
// at -60*d degrees in the tile's plane: the hex at axial (q, r) sits at
// q*(sqrt3, 0) + r*(sqrt3/2, -3/2) times the circumradius. Inside a hex the
// corners lie at 30 + 60*i degrees and edge i's midpoint at 60*i degrees in
// the hex's own frame, so every hex object is turned 180 degrees about x
// (which mirrors y), and its local edge i then faces -60*i in the tile plane:
// the neighbour across side i. map/tile_layout.h builds templates this way;
// the snap tests check that coordinate neighbours and world angles agree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"

namespace MOSK::VARN {

struct HexCube {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;

  constexpr HexCube() = default;
  constexpr HexCube(int16_t x, int16_t y, int16_t z) : X(x), Y(y), Z(z) {}
  // Y follows as -x - z.
  constexpr HexCube(int16_t x, int16_t z) : X(x), Y(Wrap(-static_cast<int>(x) - z)), Z(z) {}

  static const HexCube s_cubeZero;
  static constexpr HexCube zero() { return HexCube(); }

  // Componentwise with 16-bit wrap-around.
  friend constexpr HexCube operator+(HexCube a, HexCube b) {
    return HexCube(Wrap(a.X + b.X), Wrap(a.Y + b.Y), Wrap(a.Z + b.Z));
  }
  friend constexpr HexCube operator-(HexCube a, HexCube b) {
    return HexCube(Wrap(a.X - b.X), Wrap(a.Y - b.Y), Wrap(a.Z - b.Z));
  }
  friend constexpr HexCube operator-(HexCube a) { return HexCube(Wrap(-a.X), Wrap(-a.Y), Wrap(-a.Z)); }
  HexCube& operator+=(HexCube b) { return *this = *this + b; }
  HexCube& operator-=(HexCube b) { return *this = *this - b; }
  friend constexpr bool operator==(HexCube a, HexCube b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }
  constexpr bool Equals(HexCube other) const { return *this == other; }

  // X*17 + Y*23 + Z*37 in 32-bit arithmetic.
  constexpr int32_t GetHashCode() const {
    return static_cast<int32_t>(static_cast<uint32_t>(X) * 17u + static_cast<uint32_t>(Y) * 23u +
                                static_cast<uint32_t>(Z) * 37u);
  }
  // "[X, Y, Z]"
  std::string ToString() const;

  // Turns a vector about the origin by `rotationIntervals` 60-degree steps.
  static constexpr HexCube RotateCoords(HexCube cube, int8_t rotationIntervals);

  // Through uint16 so that overflow wraps instead of being undefined.
  static constexpr int16_t Wrap(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
  }
};

struct HexAxial {
  int16_t Q = 0;
  int16_t R = 0;

  constexpr HexAxial() = default;
  constexpr HexAxial(int16_t q, int16_t r) : Q(q), R(r) {}
  static constexpr HexAxial zero() { return HexAxial(); }

  friend constexpr HexAxial operator+(HexAxial a, HexAxial b) {
    return HexAxial(HexCube::Wrap(a.Q + b.Q), HexCube::Wrap(a.R + b.R));
  }
  friend constexpr HexAxial operator-(HexAxial a, HexAxial b) {
    return HexAxial(HexCube::Wrap(a.Q - b.Q), HexCube::Wrap(a.R - b.R));
  }
  friend constexpr bool operator==(HexAxial a, HexAxial b) { return a.Q == b.Q && a.R == b.R; }
  constexpr int32_t GetHashCode() const {
    return static_cast<int32_t>(static_cast<uint32_t>(Q) * 17u + static_cast<uint32_t>(R) * 23u);
  }
  // "[Q, R]"
  std::string ToString() const;
};

struct HexOffset {
  int16_t Col = 0;
  int16_t Row = 0;
  constexpr HexOffset() = default;
  constexpr HexOffset(int16_t col, int16_t row) : Col(col), Row(row) {}
  friend constexpr bool operator==(HexOffset a, HexOffset b) { return a.Col == b.Col && a.Row == b.Row; }
};

// One outside edge in the tile's own, unturned frame, so it stays valid
// however the tile or its section is turned or moved later.
struct EdgeData {
  int32_t TileId = 0;
  int32_t DirectionIndex = 0;
  HexCube Coords;
  friend constexpr bool operator==(const EdgeData& a, const EdgeData& b) {
    return a.TileId == b.TileId && a.DirectionIndex == b.DirectionIndex && a.Coords == b.Coords;
  }
};

OSTREL_FIELDS(HexCube, X, Y, Z)
OSTREL_FIELDS(HexAxial, Q, R)
OSTREL_FIELDS(HexOffset, Col, Row)
OSTREL_FIELDS(EdgeData, TileId, DirectionIndex, Coords)

class HexMath {
 public:
  static constexpr float SQRT_3_OVER_2 = 0.8660254f;

  static constexpr std::array<HexCube, 6> s_CubeDirections = {
      HexCube(1, -1, 0), HexCube(0, -1, 1), HexCube(-1, 0, 1),
      HexCube(-1, 1, 0), HexCube(0, 1, -1), HexCube(1, 0, -1)};
  static constexpr std::array<float, 6> s_CornerCosValues = {SQRT_3_OVER_2, 0.0f, -SQRT_3_OVER_2,
                                                             -SQRT_3_OVER_2, 0.0f, SQRT_3_OVER_2};
  static constexpr std::array<float, 6> s_CornerSinValues = {0.5f, 1.0f, 0.5f, -0.5f, -1.0f, -0.5f};

  // Corner i at 30 + 60*i degrees about center, in the x-y plane.
  static constexpr ostrel::Vector3 GetCorner(ostrel::Vector2 center, float size, int indexCorner) {
    return ostrel::Vector3(center.x + s_CornerCosValues[indexCorner] * size,
                           center.y + s_CornerSinValues[indexCorner] * size, 0.0f);
  }
  static constexpr float GetHeight(float size, bool pointyTop) {
    return pointyTop ? 2.0f * size : GetWidth(size, false) * SQRT_3_OVER_2;
  }
  static constexpr float GetWidth(float size, bool pointyTop) {
    return pointyTop ? GetHeight(size, true) * SQRT_3_OVER_2 : 2.0f * size;
  }

  static constexpr HexCube AxialToCube(HexAxial h) { return HexCube(h.Q, HexCube::Wrap(-h.Q - h.R), h.R); }
  static constexpr HexAxial CubeToAxial(HexCube c) { return HexAxial(c.X, c.Z); }

  // '&' on two's complement: a negative odd number has (n & 1) == 1, so
  // every division below is exact.
  static constexpr HexOffset CubeToOffsetOddRows(HexCube c) {
    return HexOffset(HexCube::Wrap(c.X + (c.Z - (c.Z & 1)) / 2), c.Z);
  }
  static constexpr HexOffset CubeToOffsetEvenRows(HexCube c) {
    return HexOffset(HexCube::Wrap(c.X + (c.Z + (c.Z & 1)) / 2), c.Z);
  }
  static constexpr HexOffset CubeToOffsetOddColumns(HexCube c) {
    return HexOffset(c.X, HexCube::Wrap(c.Z + (c.X - (c.X & 1)) / 2));
  }
  static constexpr HexOffset CubeToOffsetEvenColumns(HexCube c) {
    return HexOffset(c.X, HexCube::Wrap(c.Z + (c.X + (c.X & 1)) / 2));
  }
  static constexpr HexCube OffsetOddRowsToCube(HexOffset o) {
    return HexCube(HexCube::Wrap(o.Col - (o.Row - (o.Row & 1)) / 2), o.Row);
  }
  static constexpr HexCube OffsetEvenRowsToCube(HexOffset o) {
    return HexCube(HexCube::Wrap(o.Col - (o.Row + (o.Row & 1)) / 2), o.Row);
  }
  static constexpr HexCube OffsetOddColumnsToCube(HexOffset o) {
    return HexCube(o.Col, HexCube::Wrap(o.Row - (o.Col - (o.Col & 1)) / 2));
  }
  static constexpr HexCube OffsetEvenColumnsToCube(HexOffset o) {
    return HexCube(o.Col, HexCube::Wrap(o.Row - (o.Col + (o.Col & 1)) / 2));
  }

  // direction must be 0 to 5.
  static constexpr HexCube GetCubeDirection(int direction) { return s_CubeDirections[direction]; }
  static constexpr HexCube GetCubeNeighbor(HexCube hex, int direction) { return hex + GetCubeDirection(direction); }
  static constexpr HexAxial GetAxialDirection(int direction) { return CubeToAxial(GetCubeDirection(direction)); }
  static constexpr HexAxial GetAxialNeighbor(HexAxial hex, int direction) { return hex + GetAxialDirection(direction); }

  // The d with to - from == s_CubeDirections[d]; -1 when not neighbours.
  static constexpr int GetDirection(HexCube from, HexCube to) {
    const HexCube delta = to - from;
    for (int d = 0; d < 6; ++d)
      if (s_CubeDirections[d] == delta) return d;
    return -1;
  }
  static constexpr int GetDirection(HexAxial from, HexAxial to) {
    return GetDirection(AxialToCube(from), AxialToCube(to));
  }

  static constexpr HexCube RotateAround(HexCube center, HexCube hex, int8_t rotationIntervals) {
    return center + HexCube::RotateCoords(hex - center, rotationIntervals);
  }
  static constexpr HexAxial RotateAround(HexAxial center, HexAxial hex, int8_t rotationIntervals) {
    return CubeToAxial(RotateAround(AxialToCube(center), AxialToCube(hex), rotationIntervals));
  }

  static constexpr int RotateDirection(int direction, int8_t rotationIntervals) {
    const int n = rotationIntervals;
    int r = n >= 0 ? direction + n % 6 : direction - (-n) % 6;
    if (r >= 6) r -= 6;
    else if (r < 0) r += 6;
    return r;
  }
  static constexpr int FlipDirection(int direction) {
    const int r = direction + 3;
    if (r >= 6) return direction - 3;
    if (r < 0) return direction + 9;
    return r;
  }

  // b - a, less 6 only when above 3: -5 to 3 for directions 0 to 5.
  static constexpr int SignedIntervalsBetween(int a, int b) {
    const int d = b - a;
    return d > 3 ? d - 6 : d;
  }
  static constexpr int IntervalsBetween(int a, int b) {
    const int d = SignedIntervalsBetween(a, b);
    return d < 0 ? -d : d;
  }
  static constexpr float SignedAngleBetween(int a, int b) {
    const float angle = 60.0f * static_cast<float>(b - a);
    return angle > 180.0f ? angle - 360.0f : angle;
  }
  static constexpr float AngleBetween(int a, int b) {
    const float angle = SignedAngleBetween(a, b);
    return angle < 0.0f ? -angle : angle;
  }
};

constexpr HexCube HexCube::RotateCoords(HexCube cube, int8_t rotationIntervals) {
  if (rotationIntervals == 0 || cube == HexCube()) return cube;
  // Six steps are the identity, so only the remainder is applied.
  HexCube c = cube;
  if (rotationIntervals > 0) {
    for (int i = 0; i < rotationIntervals % 6; ++i) c = HexCube(Wrap(-c.Z), Wrap(-c.X), Wrap(-c.Y));
  } else {
    for (int i = 0; i < (-static_cast<int>(rotationIntervals)) % 6; ++i) c = HexCube(Wrap(-c.Y), Wrap(-c.Z), Wrap(-c.X));
  }
  return c;
}

}  // namespace MOSK::VARN

template <>
struct std::hash<MOSK::VARN::HexCube> {
  size_t operator()(MOSK::VARN::HexCube c) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(c.GetHashCode()));
  }
};
template <>
struct std::hash<MOSK::VARN::HexAxial> {
  size_t operator()(MOSK::VARN::HexAxial c) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(c.GetHashCode()));
  }
};
