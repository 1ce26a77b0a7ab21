/*
 * Checks that tiles and sections keep their coordinates, turns and world transforms in agreement
 * while they are snapped, rotated, added and removed. The snap tests pick random outside sides,
 * work out from the target alone where the moving piece must land, perform the snap and compare. A
 * separate check then ties each hex's coordinates to its world position and side midpoints. Fixed
 * seeds make the random rounds repeatable. The remaining tests use small hand-built layouts to pin
 * down edge rules, outside edge lists, lookups and bounds with exact numbers.
 */
#include "map/section.h"

#include <gtest/gtest.h>

#include <cmath>

#include "map/edge.h"
#include "map/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/random.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {
namespace {

using testing::MapFixture;

// ---------------------------------------------------------------- edge rules

TEST(EdgeRulesTest, CanMatchAndIsConnectionOverEveryPair) {
  using T = EdgeTraits;
  // The indices of this array are the row and column numbers of both tables, so reordering it
  // means reordering them too.
  const T traits[] = {T::Standard, T::Prohibited, T::Water, T::ShoreLeft, T::ShoreRight,
                      T::Stream,   T::Road,       T::Passage, T::Blocked};
  // Rows and columns in the order above; passages open. 1 = true.
  const int match[9][9] = {
      {1, 0, 0, 0, 0, 0, 0, 1, 1},  // Standard
      {0, 0, 0, 0, 0, 0, 0, 0, 1},  // Prohibited
      {0, 0, 0, 0, 0, 0, 0, 0, 1},  // Water
      {0, 0, 0, 0, 1, 0, 0, 0, 1},  // ShoreLeft
      {0, 0, 0, 1, 0, 0, 0, 0, 1},  // ShoreRight
      {0, 0, 0, 0, 0, 1, 0, 0, 1},  // Stream
      {0, 0, 0, 0, 0, 0, 1, 0, 1},  // Road
      {1, 0, 0, 0, 0, 0, 0, 1, 1},  // Passage
      {1, 1, 1, 1, 1, 1, 1, 1, 1},  // Blocked
  };
  // The same as the match table, except that the Blocked row and column are all zero: a blocked
  // side may lie beside anything but joins nothing.
  const int connect[9][9] = {
      {1, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  Edge a, b;
  // The four combinations of open and closed run over all 81 pairs, which shows that the flag
  // matters only where a Passage meets a Standard side.
  for (bool aOpen : {true, false}) {
    for (bool bOpen : {true, false}) {
      for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) {
          a.Traits = traits[i];
          b.Traits = traits[j];
          a.IsPassageOpen = aOpen;
          b.IsPassageOpen = bOpen;
          // The tables assume open passages, and the two adjustments below handle closed ones. Two
          // passages facing each other keep their table value whatever their flags say.
          bool expectMatch = match[i][j], expectConnect = connect[i][j];
          // A closed passage against Standard neither matches nor connects.
          if (traits[i] == T::Passage && traits[j] == T::Standard && !aOpen) expectMatch = expectConnect = false;
          // The mirrored case looks at the second edge's flag, because the passage is on that side
          // now.
          if (traits[j] == T::Passage && traits[i] == T::Standard && !bOpen) expectMatch = expectConnect = false;
          EXPECT_EQ(Edge::CanMatch(&a, &b), expectMatch) << i << "," << j << " open " << aOpen << bOpen;
          EXPECT_EQ(Edge::CanMatch(&b, &a), expectMatch) << "reversed " << i << "," << j;
          EXPECT_EQ(Edge::IsConnection(&a, &b), expectConnect) << i << "," << j << " open " << aOpen << bOpen;
          EXPECT_EQ(Edge::IsConnection(&b, &a), expectConnect) << "reversed " << i << "," << j;
        }
      }
    }
  }
  // After the loops a is Blocked, which matches every trait, so a false result from the two
  // CanMatch calls can only come from the null argument.
  EXPECT_FALSE(Edge::CanMatch(&a, nullptr));
  EXPECT_FALSE(Edge::CanMatch(nullptr, &a));
  EXPECT_FALSE(Edge::IsConnection(nullptr, &a));
}

// ---------------------------------------------------------------- fixtures

constexpr const char* kTiles[] = {
    "tile S1\nhex 0,0 A\nspace A Hall\n",
    "tile L3\nhex 0,0 A\nhex 1,0 A\nhex 0,1 B\nspace A Hall\nspace B Cave dark\n",
    "tile R3\nhex 0,0 A\nhex 1,-1 A\nhex 2,-1 B\nspace A Wooded\nspace B Water\nedge 2,-1 0 Water\n",
    "tile D2\nhex 0,0 A\nhex -1,1 A\nspace A Ruin\nedge 0,0 0 Passage closed\n",
};

// World positions are the layout's affine image of GlobalCoords: equal
// coordinates sit on one spot, and a coordinate step d moves sqrt3 towards
// -60*d degrees. This is what keeps the board and its coordinates in step.
void ExpectConsistent(const std::vector<HexCoordinates*>& hexes) {
  // Protects the access to the first hex below. A fatal assertion leaves only this helper, so the
  // calling test carries on after it.
  ASSERT_FALSE(hexes.empty());
  const HexCoordinates* origin = hexes[0];
  for (const HexCoordinates* h : hexes) {
    // Only differences from the first hex are compared, so the check holds wherever the map stands
    // in the world.
    const HexCube delta = h->GlobalCoords - origin->GlobalCoords;
    const ostrel::Vector3 expected = HexLayoutPosition(delta);
    const ostrel::Vector3 actual = h->transform()->position() - origin->transform()->position();
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << h->GlobalCoords.ToString();
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << h->GlobalCoords.ToString();
    // Each side's midpoint faces its global direction.
    const int g = h->Tile ? h->Tile->GetRotationIntervals(false) : 0;
    for (int side = 0; side < 6; ++side) {
      const int global = HexMath::RotateDirection(side, static_cast<int8_t>(g % 6));
      const ostrel::Vector3 dir = h->GetEdgePosition(side, true) - h->transform()->position();
      // Half the step to the neighbouring centre is the midpoint of the shared side, about 0.866
      // away from this hex's centre.
      const ostrel::Vector3 want = HexLayoutPosition(HexMath::GetCubeDirection(global)) * 0.5f;
      EXPECT_NEAR(dir.x, want.x, 1e-3f) << "side " << side;
      EXPECT_NEAR(dir.y, want.y, 1e-3f) << "side " << side;
    }
  }
}

// Hexes come out in tile order, so the first hex of the first tile becomes the reference point in
// ExpectConsistent.
std::vector<HexCoordinates*> AllHexes(const std::vector<Tile*>& tiles) {
  std::vector<HexCoordinates*> out;
  for (Tile* t : tiles)
    for (auto& h : t->Hexes) out.push_back(h.get());
  return out;
}

// A random outside side of a tile, in its own frame: (hex, local side).
std::pair<HexCoordinates*, int> RandomSide(Tile* tile, ostrel::Xorshift128& rng) {
  const auto& edges = tile->GetOutsideEdges();
  const EdgeData e = edges[static_cast<size_t>(rng.Range(0, static_cast<int>(edges.size())))];
  return {tile->GetHex(e.Coords, false), e.DirectionIndex};
}

// Where a snapped hex has to end up: its cell, the global direction of its joining side, and the
// world point where the two sides meet.
struct SnapCheck {
  HexCube expectedCoords;
  int expectedDirection;
  ostrel::Vector3 targetMidpoint;
};

// Derives the result from the target alone, without calling SnapTo. For an unturned target at the
// origin and side 0, the cell is (1, -1, 0) and our side must face direction 3, three steps round
// from 0.
SnapCheck Expectation(HexCoordinates* target, int targetSide) {
  const int targetRot = target->Tile->GetRotationIntervals(false);
  const HexCube v = HexCube::RotateCoords(HexMath::GetCubeDirection(targetSide), static_cast<int8_t>(targetRot % 6));
  const int targetDir = HexMath::RotateDirection(targetSide, static_cast<int8_t>(targetRot % 6));
  return {target->GlobalCoords + v, HexMath::RotateDirection(targetDir, 3), target->GetEdgePosition(targetSide, true)};
}

void ExpectSnapped(HexCoordinates* ours, int ourSide, const SnapCheck& check) {
  EXPECT_EQ(ours->GlobalCoords, check.expectedCoords);
  const int ourDir = HexMath::RotateDirection(ourSide, static_cast<int8_t>(ours->Tile->GetRotationIntervals(false) % 6));
  EXPECT_EQ(ourDir, check.expectedDirection);
  // The cell and direction come from the coordinates and turn counts, so they could be right while
  // the transform is wrong. Comparing the side midpoints checks the transform as well.
  const ostrel::Vector3 a = ours->GetEdgePosition(ourSide, true);
  EXPECT_NEAR((a - check.targetMidpoint).magnitude(), 0.0f, 1e-3f);
}

TEST(SnapTest, TilesSnapOntoEachOtherForRandomSides) {
  MapFixture fixture;
  ostrel::Xorshift128 rng(7);
  for (int round = 0; round < 60; ++round) {
    Tile* target = fixture.MakeTile(kTiles[rng.Range(0, 4)], 1);
    // The moving tile has a single hex, so on an outside side it lands in a free cell. That is why
    // the test can demand no overlap for any side drawn.
    Tile* ours = fixture.MakeTile("tile S9\nhex 0,0 A\nspace A Hall\n", 2);
    // Start from arbitrary placements and turns.
    target->transform()->SetPosition(ostrel::Vector3(static_cast<float>(rng.Range(-5, 5)), 2.0f, 0.0f));
    // Turns from -6 to 6 cover both directions as well as full circles, which must behave like no
    // turn.
    target->RotateAround(HexCube(), static_cast<int8_t>(rng.Range(-6, 7)));
    ours->RotateAround(HexCube(), static_cast<int8_t>(rng.Range(-6, 7)));
    auto [targetHex, targetSide] = RandomSide(target, rng);
    auto [ourHex, ourSide] = RandomSide(ours, rng);
    const SnapCheck check = Expectation(targetHex, targetSide);
    ours->SnapTo(ourHex, ourSide, targetHex, targetSide);
    ExpectSnapped(ourHex, ourSide, check);
    EXPECT_FALSE(ours->Overlaps(target));
    EXPECT_TRUE(ours->BoundsDirty());
    ExpectConsistent(AllHexes({target, ours}));
    // Destroyed at once so that objects from finished rounds do not pile up.
    ostrel::Object::DestroyImmediate(target->gameObject());
    ostrel::Object::DestroyImmediate(ours->gameObject());
  }
}

// Two sections of two tiles each, assembled by tile snaps, turned at random
// and joined at random outside sides.
TEST(SnapTest, SectionsSnapOntoEachOtherForRandomSides) {
  MapFixture fixture;
  ostrel::Xorshift128 rng(11);
  for (int round = 0; round < 40; ++round) {
    ostrel::GameObject* mapObject = ostrel::GameObject::Create("Map");
    Map* map = mapObject->AddComponent<Map>();
    Section* sections[2];
    std::vector<Tile*> tiles;
    for (int s = 0; s < 2; ++s) {
      ostrel::GameObject* so = ostrel::GameObject::Create("Section_" + std::to_string(s));
      so->transform()->SetParent(mapObject->transform(), false);
      // The sections start at different world positions, so the later snap has to bridge two
      // separate origins.
      so->transform()->SetLocalPosition(ostrel::Vector3(10.0f * static_cast<float>(s), -3.0f, 0.0f));
      sections[s] = so->AddComponent<Section>();
      sections[s]->Id = s;
      // The ids are 10 and 11 in the first section and 12 and 13 in the second, so no tile id
      // repeats within the map.
      Tile* first = fixture.MakeTile(kTiles[rng.Range(0, 4)], 10 + 2 * s, so->transform());
      Tile* second = fixture.MakeTile(kTiles[rng.Range(0, 4)], 11 + 2 * s, so->transform());
      sections[s]->Add(first);
      // Attach the second tile at a random side that leaves no overlap.
      for (int attempt = 0; attempt < 20; ++attempt) {
        auto [t, ts] = RandomSide(first, rng);
        auto [o, os] = RandomSide(second, rng);
        second->SnapTo(o, os, t, ts);
        if (!second->Overlaps(first)) break;
        // After a failed try the second tile returns to its starting place, on top of the first
        // tile's hex at 0,0. If all 20 tries fail, the test after the loop therefore still sees
        // the overlap.
        second->Reset();
        second->transform()->SetLocalPosition(ostrel::Vector3::zero);
      }
      // A section that could not be assembled is not added to the map. The section count assertion
      // then stops the test before it uses a half-built pair.
      if (second->Overlaps(first)) continue;
      sections[s]->Add(second);
      tiles.push_back(first);
      tiles.push_back(second);
      map->Add(sections[s]);
    }
    ASSERT_EQ(map->SectionCount(), 2);
    // The pivot has to be a hex of the section itself, since a turn about any other cell is
    // ignored.
    sections[0]->RotateAround(sections[0]->GetStartTile()->Hexes[0]->GlobalCoords, static_cast<int8_t>(rng.Range(-6, 7)));
    sections[1]->RotateAround(sections[1]->GetStartTile()->Hexes[0]->GlobalCoords, static_cast<int8_t>(rng.Range(-6, 7)));
    EXPECT_GE(sections[0]->LocalRotations, 0);
    EXPECT_LE(sections[0]->LocalRotations, 5);
    auto [targetHex, targetSide] = RandomSide(sections[0]->GetTileAtIndex(rng.Range(0, 2)), rng);
    auto [ourHex, ourSide] = RandomSide(sections[1]->GetTileAtIndex(rng.Range(0, 2)), rng);
    const SnapCheck check = Expectation(targetHex, targetSide);
    sections[1]->SnapTo(ourHex, ourSide, targetHex, targetSide);
    ExpectSnapped(ourHex, ourSide, check);
    ExpectConsistent(AllHexes(tiles));
    // Indexed lookups answer as a scan in list order would.
    for (Tile* t : tiles) {
      for (auto& h : t->Hexes) {
        // The value -1 stands for the hex's own cell and 0 to 5 for its neighbours. Many
        // neighbours are empty, so the lookups are also checked for returning null, and for not
        // finding hexes at cells they have left.
        for (int d = -1; d < 6; ++d) {
          const HexCube c = d < 0 ? h->GlobalCoords : HexMath::GetCubeNeighbor(h->GlobalCoords, d);
          HexCoordinates* scan = nullptr;
          for (auto& s : map->Sections)
            for (auto& tt : s->Tiles)
              for (auto& hh : tt->Hexes)
                if (scan == nullptr && hh->GlobalCoords == c) scan = hh.get();
          EXPECT_EQ(map->GetHex(c, true), scan);
          HexCoordinates* sectionScan = nullptr;
          for (auto& tt : sections[1]->Tiles)
            for (auto& hh : tt->Hexes)
              if (sectionScan == nullptr && hh->GlobalCoords == c) sectionScan = hh.get();
          EXPECT_EQ(sections[1]->GetHex(c, true), sectionScan);
        }
      }
    }
    // Random sides can make the sections collide, so neither outcome is required. The answer only
    // has to be the same from both sides.
    EXPECT_EQ(sections[0]->Overlaps(sections[1]), sections[1]->Overlaps(sections[0]));
    ostrel::Object::DestroyImmediate(mapObject);
  }
}

TEST(SnapTest, FacingSidesDoNotTurnAndSixStepsChangeNothing) {
  MapFixture fixture;
  Tile* target = fixture.MakeTile(kTiles[0], 1);
  Tile* ours = fixture.MakeTile(kTiles[0], 2);
  // Our side 3 against the target's side 0: d = 3 - 0... facing already (d = -3).
  ours->SnapTo(ours->Hexes[0].get(), 3, target->Hexes[0].get(), 0);
  EXPECT_EQ(ours->LocalRotations, 0);
  // One step in direction 0 from the target at the origin. The second case below uses the opposite
  // direction 3 and so lands on the negated coordinates.
  EXPECT_EQ(ours->Hexes[0]->GlobalCoords, HexCube(1, -1, 0));
  // d = 3 turns by six steps: as it was.
  Tile* third = fixture.MakeTile(kTiles[0], 3);
  third->SnapTo(third->Hexes[0].get(), 0, target->Hexes[0].get(), 3);
  EXPECT_EQ(third->LocalRotations, 0);
  EXPECT_EQ(third->Hexes[0]->GlobalCoords, HexCube(-1, 1, 0));
}

TEST(SectionTest, RotationPivotAndTurnCounts) {
  MapFixture fixture;
  ostrel::GameObject* so = ostrel::GameObject::Create("Section");
  Section* section = so->AddComponent<Section>();
  Tile* tile = fixture.MakeTile(kTiles[1], 5, so->transform());
  section->Add(tile);
  // Not a hex of the section: nothing, not even the turn count.
  section->RotateAround(HexCube(7, -7), 2);
  EXPECT_EQ(section->LocalRotations, 0);
  tile->RotateAround(HexCube(), 4);
  section->RotateAround(HexCube(), 5);
  // The true form gives the tile's own 4 turns. The false form adds the section's 5 without
  // reducing the sum, which is why callers take it modulo 6.
  EXPECT_EQ(tile->GetRotationIntervals(false), 9);
  EXPECT_EQ(tile->GetRotationIntervals(true), 4);
  // Turns past one correction are reduced modulo 6.
  section->RotateAround(HexCube(), 13);
  // 5 + 13 = 18, which is 0 modulo 6. The next call goes from 0 to -20, and adding 24 gives 4.
  EXPECT_EQ(section->LocalRotations, 0);
  section->RotateAround(HexCube(), -20);
  EXPECT_EQ(section->LocalRotations, 4);
  tile->RotateAround(HexCube(), -128);
  // 4 - 128 = -124, and adding 126 gives 2. The value -128 is the edge case of int8_t, as its
  // negation does not fit in the type.
  EXPECT_EQ(tile->LocalRotations, 2);
  // Every turn used this hex as its pivot, so it must still be found at the origin after all of
  // them.
  EXPECT_EQ(section->GetHex(HexCube(), true), tile->Hexes[0].get());
  ostrel::Object::DestroyImmediate(so);
}

TEST(SectionTest, OutsideEdgesAndTheirCache) {
  MapFixture fixture;
  ostrel::GameObject* mo = ostrel::GameObject::Create("Map");
  Map* map = mo->AddComponent<Map>();
  auto makeSection = [&](int id, const char* layout, int hash) {
    ostrel::GameObject* so = ostrel::GameObject::Create("Section");
    so->transform()->SetParent(mo->transform(), false);
    Section* s = so->AddComponent<Section>();
    s->Id = id;
    s->Add(fixture.MakeTile(layout, hash, so->transform()));
    return s;
  };
  Section* a = makeSection(0, kTiles[0], 1);
  ASSERT_EQ(a->GetOutsideEdges().size(), 6u);
  map->Add(a);
  EXPECT_EQ(map->GetOutsideEdges().size(), 6u);
  Section* b = makeSection(1, kTiles[0], 2);
  b->SnapTo(b->GetStartTile()->Hexes[0].get(), 3, a->GetStartTile()->Hexes[0].get(), 0);
  map->Add(b);
  // The shared side is listed by both sections.
  auto hasSide = [](const std::vector<EdgeData>& edges, int tileId, int dir) {
    for (const auto& e : edges)
      if (e.TileId == tileId && e.DirectionIndex == dir) return true;
    return false;
  };
  EXPECT_TRUE(hasSide(a->GetOutsideEdges(), 1, 0));
  EXPECT_TRUE(hasSide(b->GetOutsideEdges(), 2, 3));
  // Six sides from each section. The side where the two meet is not removed from either list,
  // unlike sides shared inside one section.
  EXPECT_EQ(map->GetOutsideEdges().size(), 12u);
  // Edges stay tile-local: turning the section leaves the cached list as it was.
  Section* c = makeSection(2, kTiles[1], 3);
  c->CalculateLocalOutsideEdges();
  ASSERT_NE(c->LocalOutsideEdges(), nullptr);
  // A copy is needed, because the recalculation after the turn may write to the same cached list.
  const std::vector<EdgeData> before = *c->LocalOutsideEdges();
  // The three hexes touch one another pairwise, so three pairs of inner sides drop out: 18 - 6 =
  // 12.
  EXPECT_EQ(before.size(), 12u);  // 3 hexes in an L: 18 sides less 2 shared pairs
  c->RotateAround(HexCube(), 2);
  c->CalculateLocalOutsideEdges();
  EXPECT_EQ(*c->LocalOutsideEdges(), before);
  std::vector<EdgeData> fresh = c->GetOutsideEdges();
  // Both lists are sorted before comparing because only their contents have to agree, not the
  // order in which the sides were collected.
  std::sort(fresh.begin(), fresh.end(), [](auto& l, auto& r) {
    return std::tie(l.Coords.X, l.Coords.Z, l.DirectionIndex) < std::tie(r.Coords.X, r.Coords.Z, r.DirectionIndex);
  });
  std::vector<EdgeData> cached = before;
  std::sort(cached.begin(), cached.end(), [](auto& l, auto& r) {
    return std::tie(l.Coords.X, l.Coords.Z, l.DirectionIndex) < std::tie(r.Coords.X, r.Coords.Z, r.DirectionIndex);
  });
  EXPECT_EQ(fresh, cached);  // the same tile-local sides after the turn
  EXPECT_LT(Section::CompareDirectionIndex(EdgeData{0, 1, {}}, EdgeData{0, 4, {}}), 0);
  // The tile ids differ and the result is still 0, so the comparison looks at the direction only.
  EXPECT_EQ(Section::CompareDirectionIndex(EdgeData{0, 2, {}}, EdgeData{9, 2, {}}), 0);
  ostrel::Object::DestroyImmediate(mo);
}

TEST(SectionTest, LookupsCountsAndMembership) {
  MapFixture fixture;
  ostrel::GameObject* mo = ostrel::GameObject::Create("Map");
  Map* map = mo->AddComponent<Map>();
  EXPECT_EQ(map->StartTile(), nullptr);
  // This section object is not placed under the map object, so it has to be destroyed separately
  // at the end.
  ostrel::GameObject* so = ostrel::GameObject::Create("Section");
  Section* s = so->AddComponent<Section>();
  s->Id = 3;
  Tile* t1 = fixture.MakeTile(kTiles[1], 21, so->transform());
  Tile* t2 = fixture.MakeTile(kTiles[2], 22, so->transform());
  s->Add(t1);
  s->Add(t2);
  map->Add(s);
  // Having a section is not enough: the start tile comes from the section whose id is 0, and this
  // one has id 3.
  EXPECT_EQ(map->StartTile(), nullptr);  // no section 0
  EXPECT_EQ(map->GetTile(22), t2);
  EXPECT_EQ(map->IndexOf(3), 0);
  EXPECT_EQ(map->GetSection(4), nullptr);
  EXPECT_EQ(map->TileCount(), 2);
  EXPECT_EQ(map->GetSpaceCount(), 4);
  // A space counts when it has any of the given flags: here one space has the first and another
  // the second. The tile seeding code in contrast asks for all flags of a trait.
  EXPECT_EQ(map->GetSpaceCount(static_cast<SpaceTraits>(2 | 32)), 2);  // Cave or Water
  EXPECT_TRUE(s->ContainsAll({}));
  EXPECT_TRUE(s->ContainsAll({t1, t2}));
  // Local coordinates: both tiles have a hex at (0,0,0); the first in list order answers.
  EXPECT_EQ(s->GetHex(HexCube(), false), t1->Hexes[0].get());
  // Giving the tile id settles which of the two hexes at the same local coordinates is meant.
  EXPECT_EQ(s->GetHex(22, HexCube(), false), t2->Hexes[0].get());
  EXPECT_EQ(s->GetHex(99, HexCube(), false), nullptr);
  // The encounter is written straight to the space, so the map's answers below must be read from
  // the spaces and not from a count kept elsewhere.
  t1->Spaces[1]->EncounterId = 40;
  EXPECT_TRUE(map->HasEncounter(40));
  EXPECT_EQ(map->GetEncounterCount(), 1);
  EXPECT_TRUE(s->BoundsDirty());
  // Computing the sphere is what clears the dirty mark, even though its result is not used here.
  s->BoundingSphere();
  EXPECT_FALSE(s->BoundsDirty());
  // Removing an absent id marks the bounds dirty and changes nothing else.
  s->Remove(12345);
  EXPECT_TRUE(s->BoundsDirty());
  EXPECT_EQ(s->TileCount(), 2);
  s->Remove(21);
  EXPECT_EQ(s->TileCount(), 1);
  // Removal must also clear the link from the tile back to its section, or the tile would still
  // seem to belong to it.
  EXPECT_FALSE(t1->Section);
  map->Remove(s);
  EXPECT_FALSE(s->Map);
  EXPECT_FALSE(map->Contains(s));
  ostrel::Object::DestroyImmediate(mo);
  ostrel::Object::DestroyImmediate(so);
}

TEST(SectionTest, BoundsOfEdgelessAndEdgedSections) {
  MapFixture fixture;
  ostrel::GameObject* so = ostrel::GameObject::Create("Section");
  so->transform()->SetPosition(ostrel::Vector3(4, 5, 0));
  Section* s = so->AddComponent<Section>();
  // No tile, no edge: an empty box where the section stands.
  EXPECT_EQ(s->GetBoundingBox(), ostrel::Bounds(ostrel::Vector3(4, 5, 0), ostrel::Vector3::zero));
  // The first three components are the centre and the last is the radius, which is 0 without
  // tiles.
  EXPECT_EQ(s->BoundingSphere(), ostrel::Vector4(4, 5, 0, 0));
  Tile* t = fixture.MakeTile(kTiles[0], 1, so->transform());
  s->Add(t);
  // The hex stands on a corner with circumradius 1, so half its height is 1 and half its width is
  // sqrt(3) / 2, about 0.866. The centre follows the section's position.
  const ostrel::Bounds box = s->GetBoundingBox();
  EXPECT_NEAR(box.center.x, 4.0f, 1e-4f);
  EXPECT_NEAR(box.extents.y, 1.0f, 1e-4f);  // corners at the circumradius
  EXPECT_NEAR(box.extents.x, 0.8660254f, 1e-4f);
  ostrel::Object::DestroyImmediate(so);
}

}  // namespace
}  // namespace MOSK::VARN
