/*
 * Drives the battleboard scenery through a scene built in code and checks what ends up switched
 * on, placed and turned. The river cases follow one path: corner flags in the settings go into
 * BBManager::Initialize, become neighbour flags, and come out as a piece, its turn and a set of
 * straight edges, which the rig reads back as short strings. Pits, rain, board visibility and
 * skins are checked on the game objects themselves. Outer edges changed through SetBoardVisibility
 * need an engine tick before they can be seen. The test framework builds a fresh fixture, with its
 * own engine and rig, for each test.
 */
#include "scenario/battleboard.h"

#include <gtest/gtest.h>

#include "map/map_tile_manager.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "scenario/battleboard_testing.h"

namespace MOSK::VARN::Battleboard {
namespace {

using Piece = BBEdgeGrid::Piece;

// The corner numbers index the flags directly with no range check, so they must stay within 0 to
// 15. An empty list gives a board without a river.
BattleboardSettings River(std::initializer_list<int> corners, BattleboardSkins skin = BattleboardSkins::Grass) {
  BattleboardSettings s;
  s.Skin = skin;
  for (int c : corners) s.RiverCornerFlags[c] = true;
  return s;
}

// Members are built in declaration order, so the engine exists before the first game object is
// created and is destroyed last. The rig comes from its member initialiser and is therefore
// already complete when the constructor body adds the tile manager.
class BattleboardTest : public ::testing::Test {
 protected:
  BattleboardTest() {
    ostrel::GameObject* go = ostrel::GameObject::Create("Tiles");
    tiles_ = go;
    go->AddComponent<MapTileManager>();
  }
  ~BattleboardTest() override {
    // Reset by hand because members are destroyed only after this body, when the tile object would
    // already be gone.
    rig.reset();
    if (tiles_) ostrel::Object::DestroyImmediate(tiles_.get());
  }
  ostrel::Engine engine;
  ostrel::LogCapture log;
  std::unique_ptr<testing::BattleboardRig> rig = std::make_unique<testing::BattleboardRig>();
  ostrel::Ref<ostrel::GameObject> tiles_;
};

TEST_F(BattleboardTest, FlagTableGivesPoolAndTurn) {
  struct Row {
    int flags;
    Piece piece;
    float turn;
    const char* pool;
  };
  // A flag value is the sum of its neighbour bits. For example, 5 is east 4 plus west 1, a river
  // running straight through, and takes the nub turned by 90; 14 lacks only west and takes the T
  // turned by 90. The last row of the table and 0 cover a corner with no neighbours, one with all
  // four, and values outside the four bits: none of these has a piece or a pool.
  const Row rows[] = {
      {0, Piece::None, 0, nullptr},    {1, Piece::Nub, 90, "nub"},     {2, Piece::Nub, 0, "nub"},
      {3, Piece::Corner, 0, "corner"}, {4, Piece::Nub, 90, "nub"},     {5, Piece::Nub, 90, "nub"},
      {6, Piece::Corner, -90, "corner"}, {7, Piece::T, 180, "T"},      {8, Piece::Nub, 0, "nub"},
      {9, Piece::Corner, 90, "corner"}, {10, Piece::Nub, 0, "nub"},    {11, Piece::T, -90, "T"},
      {12, Piece::Corner, 180, "corner"}, {13, Piece::T, 0, "T"},      {14, Piece::T, 90, "T"},
      {15, Piece::None, 0, nullptr},   {16, Piece::None, 0, nullptr},  {-1, Piece::None, 0, nullptr},
  };
  BBEdgeGrid* grid = rig->Board(0)->RiverEdgeGrid.get();
  for (const Row& r : rows) {
    EXPECT_EQ(BBEdgeGrid::PieceFor(r.flags), r.piece) << r.flags;
    EXPECT_EQ(BBEdgeGrid::GetLocalRotation(r.flags), r.turn) << r.flags;
    Common::PrefabPool* pool = grid->GetPool(r.flags);
    if (r.pool == nullptr) {
      EXPECT_EQ(pool, nullptr) << r.flags;
    } else {
      ASSERT_NE(pool, nullptr) << r.flags;
      EXPECT_EQ(pool->gameObject()->name(), std::string("Pool_") + r.pool) << r.flags;
    }
  }
}

TEST_F(BattleboardTest, OneBoardRiverCases) {
  struct Case {
    const char* what;
    std::initializer_list<int> river;
    int corner;
    const char* piece;
    float turn;
    const char* edges;
  };
  // Corner 5 is an inner corner: its neighbours are 1 to the north, 6 to the east, 9 to the south
  // and 4 to the west. In the second case 8 + 4 + 2 = 14, hence the T at 90. With all four
  // neighbours the sum is 15, which has no piece, but the four straight edges are still shown.
  const Case cases[] = {
      {"south only", {5, 9}, 5, "nub", 0, "--S-"},
      {"north east south", {1, 5, 6, 9}, 5, "T", 90, "NES-"},
      {"all four", {1, 4, 5, 6, 9}, 5, "", 0, "NESW"},
      {"south west", {5, 4, 9}, 5, "corner", 0, "--SW"},
      {"alone", {5}, 5, "", 0, "----"},
      {"not a river corner", {4, 6}, 5, "", 0, "----"},
  };
  for (const Case& c : cases) {
    testing::BattleboardRig local;
    local.manager->Initialize({River(c.river)});
    float turn = 0;
    EXPECT_EQ(local.PieceAt(0, c.corner, &turn), c.piece) << c.what;
    if (*c.piece) {
      // Brings both sides into the same range, as a turn of -90 may also be read back as 270. The
      // limit of -1 instead of 0 keeps a tiny negative rounding error near 0 from becoming almost
      // 360.
      EXPECT_FLOAT_EQ(turn < -1 ? turn + 360 : turn, c.turn < 0 ? c.turn + 360 : c.turn) << c.what;
    }
    EXPECT_EQ(local.EdgesAt(0, c.corner), c.edges) << c.what;
    // The corner object must be on exactly when the corner itself is in the river list. In the
    // last case 4 and 6 are river but 5 is not, so its neighbours alone must not switch it on.
    const bool river = std::find(c.river.begin(), c.river.end(), c.corner) != c.river.end();
    EXPECT_EQ(local.Corner(0, c.corner)->gameObject()->activeSelf(), river) << c.what;
  }
}

TEST_F(BattleboardTest, RiverCrossingTheSeamGivesBothCornersTheSamePiece) {
  // Row 1 runs from board 1's corner 6 across the seam to board 2's corner 5.
  rig->manager->Initialize({River({6, 7}), River({4, 5})});
  float west = 0, east = 0;
  EXPECT_EQ(rig->PieceAt(0, 7, &west), "nub");
  EXPECT_EQ(rig->PieceAt(1, 4, &east), "nub");
  EXPECT_FLOAT_EQ(west, 90);
  EXPECT_FLOAT_EQ(east, 90);
  // Corner 7 has corner 6 to its west, which gives 1. Its facing corner 4 on the other board has
  // corner 5 to its east, which gives 4. Together they make 5, the value that gives both corners
  // the nub at 90.
  EXPECT_EQ(BBEdgeGrid::GetNeighborFlags(rig->Board(0), 7, rig->Board(0)->Settings.RiverCornerFlags, true),
            kFlagEast | kFlagWest);
  // Only the edges the corner has are switched: no edge crosses the seam.
  EXPECT_EQ(rig->EdgesAt(0, 7), "---W");
  EXPECT_EQ(rig->EdgesAt(1, 4), "-E--");
  // Without checking the neighbour board the seam corner sees only its own side.
  EXPECT_EQ(BBEdgeGrid::GetNeighborFlags(rig->Board(0), 7, rig->Board(0)->Settings.RiverCornerFlags, false), kFlagWest);
}

TEST_F(BattleboardTest, SeamCornersWithNorthNeighboursCombineByOr) {
  // Both seam corners of row 1 have a river corner to the north: 8 | 8 stays
  // 8 (a sum would give 16, which has no piece).
  rig->manager->Initialize({River({3, 7}), River({0, 4})});
  // The result is 8 alone: that the facing corner is itself a river corner adds no east flag.
  EXPECT_EQ(BBEdgeGrid::GetNeighborFlags(rig->Board(0), 7, rig->Board(0)->Settings.RiverCornerFlags, true), kFlagNorth);
  EXPECT_EQ(rig->PieceAt(0, 7), "nub");
  EXPECT_EQ(rig->PieceAt(1, 4), "nub");
  EXPECT_EQ(rig->EdgesAt(0, 7), "N---");
}

TEST_F(BattleboardTest, PitsAndBoardIndex) {
  rig->manager->Initialize({River({}), River({})});
  rig->manager->SetPitVisibility(1, 4, true);
  EXPECT_TRUE(rig->Board(1)->GroundChasm[4]->activeSelf());
  EXPECT_FALSE(rig->Board(1)->GroundFlat[4]->activeSelf());
  EXPECT_FALSE(rig->Board(0)->GroundChasm[4]->activeSelf());
  // Only index 1 selects the second board; GetBoard sends every other value, even -1, to the
  // first.
  for (int other : {0, 2, -1}) {
    rig->manager->SetPitVisibility(other, 3, true);
    EXPECT_TRUE(rig->Board(0)->GroundChasm[3]->activeSelf()) << other;
    EXPECT_FALSE(rig->Board(1)->GroundChasm[3]->activeSelf()) << other;
    rig->manager->SetPitVisibility(other, 3, false);
    EXPECT_TRUE(rig->Board(0)->GroundFlat[3]->activeSelf()) << other;
  }
  rig->Board(0)->SetPitVisibility(std::vector<bool>{true, false, true});
  // Cells 3 to 8 have no entry in the three-element vector and must show no pit afterwards.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rig->Board(0)->GroundChasm[i]->activeSelf(), i == 0 || i == 2) << i;
  rig->manager->SetPitVisibility(true);
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(rig->Board(b)->GroundChasm[i]->activeSelf());
  // A pit index from a bad record changes nothing.
  rig->manager->SetPitVisibility(0, 9, false);
  // Valid pits are 0 to 8, so 9 is the first index past the end and is reported instead of being
  // used.
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Pit index out of range"));
}

TEST_F(BattleboardTest, WeatherIsReadBackFromActiveEffects) {
  WeatherEffectsController* w = rig->weather;
  EXPECT_EQ(w->GetBoard1Effect(), WeatherEffect::None);
  w->SetBoard2Effect(WeatherEffect::HeavyRain);
  EXPECT_EQ(w->GetBoard2Effect(), WeatherEffect::HeavyRain);
  // Changing the kind of rain must also switch the previous effect object off, otherwise both
  // would be active and the read-back could no longer tell them apart.
  w->SetBoard2Effect(WeatherEffect::LightRain);
  EXPECT_TRUE(w->LightRain_B2->activeSelf());
  EXPECT_FALSE(w->HeavyRain_B2->activeSelf());
  EXPECT_EQ(w->GetBoard2Effect(), WeatherEffect::LightRain);
  EXPECT_EQ(w->GetBoard1Effect(), WeatherEffect::None);
  w->SetBoard1Effect(WeatherEffect::HeavyRain);
  // Active in the scene, not only its own flag.
  w->gameObject()->SetActive(false);
  EXPECT_EQ(w->GetBoard1Effect(), WeatherEffect::None);
  w->gameObject()->SetActive(true);
  // Switching the parent off left the effect's own flag set, so the rain returns without being set
  // again.
  EXPECT_EQ(w->GetBoard1Effect(), WeatherEffect::HeavyRain);
  w->Reset();
  EXPECT_EQ(w->GetBoard1Effect(), WeatherEffect::None);
  EXPECT_EQ(w->GetBoard2Effect(), WeatherEffect::None);
}

TEST_F(BattleboardTest, HidingABoardShowsTheOtherOuterEdgeAFrameLater) {
  rig->manager->Initialize({River({}), River({})});
  BBVisuals* v = rig->visuals;
  EXPECT_FALSE(v->RightEdge[0]->activeSelf());
  v->SetBoardVisibility(1, false);
  // Still off in the same frame: the board's own objects react at once, but the outer edges are
  // left to a routine that runs on the next tick.
  EXPECT_FALSE(v->RightEdge[0]->activeSelf());
  EXPECT_FALSE(v->Modular[1]->activeSelf());
  EXPECT_FALSE(v->BoardQuadParent[1]->activeSelf());
  engine.Tick(0.1f);
  EXPECT_TRUE(v->RightEdge[0]->activeSelf());
  EXPECT_FALSE(v->LeftEdge[1]->activeSelf());
  // Now neither board is visible, so the edge that appeared for board 0 standing alone has to go
  // again and board 1 must not gain one.
  v->SetBoardVisibility(0, false);
  engine.Tick(0.1f);
  EXPECT_FALSE(v->RightEdge[0]->activeSelf());
  EXPECT_FALSE(v->LeftEdge[1]->activeSelf());
  v->SetBoardVisibility(1, true);
  engine.Tick(0.1f);
  EXPECT_TRUE(v->LeftEdge[1]->activeSelf());
  EXPECT_EQ(v->BoardsVisibility(), (std::array<bool, 2>{false, true}));
}

TEST_F(BattleboardTest, OneBoardAdventure) {
  rig->manager->Initialize({River({5, 9})});
  // Initialize switches off the second board's parent object, not just the board, when it gets a
  // single settings entry.
  EXPECT_FALSE(rig->Board(1)->transform()->parent()->gameObject()->activeSelf());
  EXPECT_EQ(rig->visuals->BoardsVisibility(), (std::array<bool, 2>{true, false}));
  // No tick comes before this check, so Initialize has to set the edge itself in the same frame.
  EXPECT_TRUE(rig->visuals->RightEdge[0]->activeSelf());
  // Two boards again: the second board's visibility stays as it was cleared.
  rig->manager->Initialize({River({}), River({})});
  EXPECT_TRUE(rig->Board(1)->transform()->parent()->gameObject()->activeSelf());
  EXPECT_FALSE(rig->visuals->BoardsVisibility()[1]);
  EXPECT_FALSE(log.Contains("Unable to find"));
}

TEST_F(BattleboardTest, SkinsRiverVisibilityAndTheSeam) {
  EXPECT_EQ(GameSceneServices::BattleboardIfAny(), static_cast<IBattleboardScenery*>(rig->manager));
  ostrel::GameObject* ground = ostrel::GameObject::Create("Ground");
  // The renderer has to sit below the second board, as the skin reaches it through that board's
  // hierarchy.
  ground->transform()->SetParent(rig->Board(1)->transform(), false);
  auto* renderer = ground->AddComponent<ostrel::MeshRenderer>();
  rig->manager->SetBoardSkin(1, BattleboardSkins::Town);
  EXPECT_EQ(renderer->sharedMaterial(), rig->manager->MatTown);
  rig->manager->SetBoardSkin(1, BattleboardSkins::Quarry);
  EXPECT_EQ(renderer->sharedMaterial(), rig->manager->MatQuarry);
  // A value that is no known skin falls back to grass.
  rig->manager->SetBoardSkin(1, static_cast<BattleboardSkins>(7));
  EXPECT_EQ(renderer->sharedMaterial(), rig->manager->MatGrass);
  rig->manager->SetRiverVisibility(false);
  EXPECT_FALSE(rig->Board(0)->RiverEdgeGrid->gameObject()->activeSelf());
  EXPECT_FALSE(rig->Board(1)->RiverEdgeGrid->gameObject()->activeSelf());
  // Destroying the manager must also withdraw it from the game services, or callers would be
  // handed a dead object.
  rig.reset();
  EXPECT_EQ(GameSceneServices::BattleboardIfAny(), nullptr);
}

}  // namespace
}  // namespace MOSK::VARN::Battleboard
