/*
 * Checks the token pool lookups and their loader, then the tile manager's bounds, closest-position
 * search and background textures. The pool tests set up an engine and a map fixture, fill a
 * manager by hand or through the loader, and compare what the lookups return. The tile manager
 * tests share a fixture class that creates the manager with two known boxes, so the expected
 * numbers follow from those. Engine and fixture come before any game object in every test.
 */
#include "map/tokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "map/map_tile_manager.h"
#include "map/services_testing.h"
#include "map/tile.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {
namespace {

using testing::MapFixture;

// Fills every pool reference by hand, so the type tables are tested without loading resources.
TEST(Token3DManagerTest, PoolTableOverEveryType) {
  ostrel::Engine engine;
  MapFixture fixture;
  ostrel::GameObject* go = ostrel::GameObject::Create("Tokens");
  auto* m = go->AddComponent<Token3DManager>();
  // Each pool sits on an object named after it, which lets the cases below identify a returned
  // pool by that name.
  auto pool = [&](const char* name) { return ostrel::GameObject::Create(name)->AddComponent<Token3DPool>(); };
  auto pieces = [&](const char* name) { return ostrel::GameObject::Create(name)->AddComponent<Common::PrefabPool>(); };
  m->PoolCircleTokens = pool("Circle");
  m->PoolHexagonTokens = pool("Hexagon");
  m->PoolTerrainSmallCircleTokens = pool("SmallCircle");
  m->PoolTerrainLargeCircleTokens = pool("LargeCircle");
  m->PoolTerrainSmallRectangleTokens = pool("SmallRectangle");
  m->PoolTerrainEdgeTokens = pool("Edge");
  std::map<std::string, Common::PrefabPool*> byName;
  const char* names[] = {"Fire", "Bushes", "Rocks", "Statues", "Webs", "Rubbles", "Fog", "Barrels", "Tables", "Logs",
                         "Elevations", "Walls", "Pits", "Fountains", "Ponds", "Chests", "Barricades", "Fences", "Trenches"};
  // Collecting the piece pools by name keeps the assignments below independent of the order of
  // this list.
  for (const char* n : names) byName[n] = pieces(n);
  m->PoolPiecesFire = byName["Fire"];         m->PoolPiecesBushes = byName["Bushes"];
  m->PoolPiecesRocks = byName["Rocks"];       m->PoolPiecesStatues = byName["Statues"];
  m->PoolPiecesWebs = byName["Webs"];         m->PoolPiecesRubbles = byName["Rubbles"];
  m->PoolPiecesFog = byName["Fog"];           m->PoolPiecesBarrels = byName["Barrels"];
  m->PoolPiecesTables = byName["Tables"];     m->PoolPiecesLogs = byName["Logs"];
  m->PoolPiecesElevations = byName["Elevations"]; m->PoolPiecesWalls = byName["Walls"];
  m->PoolPiecesPits = byName["Pits"];         m->PoolPiecesFountains = byName["Fountains"];
  m->PoolPiecesPonds = byName["Ponds"];       m->PoolPiecesChests = byName["Chests"];
  m->PoolPiecesBarricades = byName["Barricades"]; m->PoolPiecesFences = byName["Fences"];
  m->PoolPiecesTrenches = byName["Trenches"];
  struct Case {
    int type;
    const char* tokens;
    const char* pieces;
  };
  // Besides every mapped number, the rows hold values just outside the ranges: 0, 8, 108, 156 and
  // -1 must give neither pool. Type 200 is the one edge type without a piece.
  const Case cases[] = {
      {0, nullptr, nullptr},         {1, "Circle", nullptr},        {2, "Circle", nullptr},
      {3, "Circle", nullptr},        {4, "Circle", nullptr},        {5, "Circle", nullptr},
      {6, "Circle", nullptr},        {7, "Circle", nullptr},        {31, "Hexagon", nullptr},
      {32, "Hexagon", nullptr},      {33, "Hexagon", nullptr},      {50, "SmallCircle", "Bushes"},
      {51, "SmallCircle", "Rocks"},  {100, "LargeCircle", "Fog"},   {101, "LargeCircle", "Pits"},
      {102, "SmallCircle", "Fire"},  {103, "SmallCircle", "Statues"}, {104, "SmallCircle", "Rubbles"},
      {105, "SmallCircle", "Webs"},  {106, "LargeCircle", "Fountains"}, {107, "LargeCircle", "Ponds"},
      {150, "SmallRectangle", "Barrels"}, {151, "SmallRectangle", "Tables"}, {152, "SmallRectangle", "Logs"},
      {153, "SmallRectangle", "Elevations"}, {154, "SmallRectangle", "Chests"},
      {155, "SmallRectangle", "Barricades"}, {200, "Edge", nullptr}, {201, "Edge", "Walls"},
      {202, "Edge", "Trenches"},     {203, "Edge", "Fences"},       {108, nullptr, nullptr},
      {156, nullptr, nullptr},       {8, nullptr, nullptr},         {-1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto type = static_cast<TokenTypes>(c.type);
    Token3DPool* tokens = m->GetTokenPool(type);
    Common::PrefabPool* piece = m->GetPiecesPool(type);
    // A null pool and a null expectation both become an empty string, so one comparison covers
    // found and absent pools. The streamed number tells which row failed.
    EXPECT_EQ(tokens == nullptr ? std::string() : tokens->gameObject()->name(), c.tokens ? c.tokens : "") << c.type;
    EXPECT_EQ(piece == nullptr ? std::string() : piece->gameObject()->name(), c.pieces ? c.pieces : "") << c.type;
    // Ties the predicate to the pieces column, so a type added to GetPiecesPool and to this table
    // but not to HasFull3DMeshPiece fails here.
    EXPECT_EQ(Token3DManager::HasFull3DMeshPiece(type), c.pieces != nullptr) << c.type;
    EXPECT_EQ(m->GetColor(type), 0);
  }
  // Materials: the first pair of the type.
  auto a = std::make_shared<ostrel::Material>("Varn/Token");
  // Both materials are made from the same name, so only the pointer comparison can tell the first
  // pair from the second.
  auto b = std::make_shared<ostrel::Material>("Varn/Token");
  m->PoolTerrainSmallCircleTokens->Materials = {{TokenTypes::Terrain_Fire, a}, {TokenTypes::Terrain_Fire, b}};
  EXPECT_EQ(m->GetTokenMaterial(TokenTypes::Terrain_Fire), a);
  // Without a pair for the type the result is null; the next check reaches null earlier, because
  // 108 has no pool at all.
  EXPECT_EQ(m->GetTokenMaterial(TokenTypes::Terrain_Web), nullptr);
  EXPECT_EQ(m->GetTokenMaterial(static_cast<TokenTypes>(108)), nullptr);
}

// Loads the real resources, so a renamed or missing prefab shows up as a logged error or a null
// pool.
TEST(Token3DManagerTest, LoadsTheTwentyThreeTerrainPools) {
  ostrel::Engine engine;
  MapFixture fixture;
  ostrel::GameObject* go = ostrel::GameObject::Create("Tokens");
  auto* m = go->AddComponent<Token3DManager>();
  ostrel::LogCapture capture;
  m->LoadTerrainPrefabPools();
  EXPECT_EQ(capture.Count(ostrel::LogType::Error), 0u);
  // These 19 types reach each of the 19 piece pools once. Spawning proves that a pool can deliver
  // an object, not merely that it exists.
  for (int type : {50, 51, 100, 101, 102, 103, 104, 105, 106, 107, 150, 151, 152, 153, 154, 155, 201, 202, 203}) {
    Common::PrefabPool* pieces = m->GetPiecesPool(static_cast<TokenTypes>(type));
    ASSERT_NE(pieces, nullptr) << type;
    EXPECT_NE(pieces->Spawn(), nullptr) << type;
  }
  // One type for each terrain token pool: 50 small circle, 100 large circle, 150 small rectangle,
  // 200 edge.
  for (int type : {50, 100, 150, 200}) {
    Token3DPool* pool = m->GetTokenPool(static_cast<TokenTypes>(type));
    ASSERT_NE(pool, nullptr) << type;
    ASSERT_TRUE(pool->Pool) << type;
    EXPECT_NE(pool->Pool->Spawn(), nullptr) << type;
    EXPECT_TRUE(pool->PoolFX) << type;
  }
}

// Loading again must neither add objects nor replace pools that callers may already hold.
TEST(Token3DManagerTest, ASecondLoadKeepsThePoolsOfTheFirst) {
  ostrel::Engine engine;
  MapFixture fixture;
  ostrel::GameObject* go = ostrel::GameObject::Create("Tokens");
  auto* m = go->AddComponent<Token3DManager>();
  m->LoadTerrainPrefabPools();
  Common::PrefabPool* fire = m->GetPiecesPool(TokenTypes::Terrain_Fire);
  Token3DPool* edge = m->GetTokenPool(static_cast<TokenTypes>(200));
  // Taken after the first load; an equal count after the second shows that no template was
  // instantiated again.
  const int children = go->transform()->childCount();
  ASSERT_NE(fire, nullptr);
  ASSERT_NE(edge, nullptr);
  m->LoadTerrainPrefabPools();
  EXPECT_EQ(go->transform()->childCount(), children);
  EXPECT_EQ(m->GetPiecesPool(TokenTypes::Terrain_Fire), fire);
  EXPECT_EQ(m->GetTokenPool(static_cast<TokenTypes>(200)), edge);
  ostrel::Object::DestroyImmediate(go);
}

// Points the data path at an empty directory, so each template load is expected to fail. The first
// and last paths in the log show that the loop goes on after a failure.
TEST(Token3DManagerTest, AMissingPoolIsLoggedByPath) {
  ostrel::Engine engine;
  MapFixture fixture;
  // mkdtemp overwrites the trailing X characters in place, so this has to be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/varn-pools-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The data path is global to the application. It is saved here and put back before the directory
  // is deleted, so later tests do not look in a removed place.
  const std::string previous = ostrel::Application::dataPath();
  ostrel::Application::SetDataPath(dir);
  ostrel::GameObject* go = ostrel::GameObject::Create("Tokens");
  auto* m = go->AddComponent<Token3DManager>();
  {
    // The inner block limits the capture to the load and ends it before the clean-up.
    ostrel::LogCapture capture;
    m->LoadTerrainPrefabPools();
    EXPECT_TRUE(capture.Contains("Prefabs/Terrain/PoolFull3DMesh_Fire"));
    EXPECT_TRUE(capture.Contains("Prefabs/Terrain/PoolTokens3D_Terrain_Edge"));
  }
  EXPECT_EQ(m->GetPiecesPool(TokenTypes::Terrain_Fire), nullptr);
  // The fire type looks up its flat token in the small circle pool, which failed to load as well.
  EXPECT_EQ(m->GetTokenPool(TokenTypes::Terrain_Fire), nullptr);
  ostrel::Application::SetDataPath(previous);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- bounds

class MapTileManagerTest : public ::testing::Test {
 protected:
  // The defer scope lasts to the end of this method, so both boxes are set before the manager's
  // held-back awake runs.
  void SetUp() override {
    ostrel::GameObject* go = ostrel::GameObject::Create("MapTileManager");
    ostrel::DeferredAwakeScope defer;
    manager_ = go->AddComponent<MapTileManager>();
    manager_->SetInitialBounds(ostrel::Bounds(ostrel::Vector3(0, 0, 5), ostrel::Vector3(2, 2, 2)),
                               ostrel::Bounds(ostrel::Vector3(1, 1, 5), ostrel::Vector3(4, 6, 2)));
  }
  // Runs before the fixture's members are destroyed, so the engine still exists when the manager
  // goes.
  void TearDown() override { ostrel::Object::DestroyImmediate(manager_->gameObject()); }
  // Members are built in this order and destroyed in reverse, which puts the engine first and
  // last.
  ostrel::Engine engine_;
  MapFixture fixture_;
  MapTileManager* manager_ = nullptr;
};

// The second box given in SetUp has size (4, 6, 2), so half extents (2, 3, 1). Growing x and y by
// 0.3 and flattening z gives (2.3, 3.3, 0), and the centre's z drops from 5 to 0.
TEST_F(MapTileManagerTest, InitialiseGrowsTheSceneBoxesFlat) {
  EXPECT_TRUE(MapTileManager::IsInitialized());
  EXPECT_EQ(manager_->TotalBounds().extents, ostrel::Vector3(2.3f, 3.3f, 0.0f));
  EXPECT_EQ(manager_->TotalBounds().center, ostrel::Vector3(1, 1, 0));
  // Contains: x and y only, edges included.
  EXPECT_TRUE(manager_->Contains(ostrel::Vector3(3.3f, -2.3f, 100.0f)));
  // The opposite corner: 1 - 2.3 = -1.3 and 1 + 3.3 = 4.3. The z of -7 must not matter.
  EXPECT_TRUE(manager_->Contains(ostrel::Vector3(-1.3f, 4.3f, -7.0f)));
  // Just 0.01 past the right edge at 3.3.
  EXPECT_FALSE(manager_->Contains(ostrel::Vector3(3.31f, 0.0f, 0.0f)));
  // Nothing revealed, no battleboard: the centre of the whole board.
  EXPECT_EQ(manager_->GetClosestPosition(ostrel::Vector3(9, 9, 9)), ostrel::Vector3(1, 1, 0));
  // The 0.3 margin applies to x and y here too, while z keeps the given -1.
  manager_->SetBounds(0, 0, 2, 2, -1, 1);
  EXPECT_EQ(manager_->VisibleBounds().min(), ostrel::Vector3(-0.3f, -0.3f, -1.0f));
}

TEST_F(MapTileManagerTest, RevealedTilesBoundsAndTheClosestPosition) {
  // A has one hex and B two side by side, so B's box reaches one hex spacing further right than
  // its origin.
  Tile* a = fixture_.MakeTile("tile A\nhex 0,0 A\nspace A Hall\n", 1);
  Tile* b = fixture_.MakeTile("tile B\nhex 0,0 A\nhex 1,0 A\nspace A Hall\n", 2);
  a->transform()->SetPosition(ostrel::Vector3(-10, 0, 0));
  b->transform()->SetPosition(ostrel::Vector3(5, 2, 0));
  // No tile: a finite box that holds no point; UpdateBounds keeps the last one.
  const ostrel::Bounds none = MapTileManager::CalculateBounds({});
  EXPECT_TRUE(std::isfinite(none.extents.x));
  EXPECT_FALSE(none.Contains(ostrel::Vector3::zero));
  const ostrel::Bounds before = manager_->VisibleBounds();
  manager_->UpdateBounds();
  EXPECT_EQ(manager_->VisibleBounds(), before);
  // A null tile gives a zero sphere instead of a crash.
  EXPECT_EQ(MapTileManager::CalculateBoundingSphere(nullptr), ostrel::Vector4(0, 0, 0, 0));

  // A paired cloud dissolves, even on a second add that adds nothing.
  ostrel::GameObject* cloud = fixture_.highlights()->PoolTileClouds()->Spawn();
  auto* animation = cloud->AddComponent<ostrel::Animation>();
  // The clip has to exist under this name, or IsPlaying could not show that the dissolve was
  // started.
  animation->AddClip(std::make_shared<ostrel::AnimationClip>("Cloud_Dissipate", 1.0f), "Cloud_Dissipate");
  // Making a tile visible already lists it, as b shows below by raising the count without AddTile.
  // The explicit AddTile is therefore the repeated add, and the count stays 1.
  a->SetVisibility(true, false);
  fixture_.highlights()->tileClouds[a->gameObject()] = cloud;
  manager_->AddTile(a, false);
  EXPECT_EQ(manager_->GetVisibleTileCount(), 1);
  EXPECT_TRUE(animation->IsPlaying("Cloud_Dissipate"));
  EXPECT_TRUE(fixture_.highlights()->tileClouds.empty());
  b->SetVisibility(true, false);
  EXPECT_EQ(manager_->GetVisibleTileCount(), 2);
  const ostrel::Bounds visible = manager_->VisibleBounds();
  // 0.8660254 is half the width of a hex with side 1. The left edge is -10 - 0.866 - 0.3, about
  // -11.166.
  EXPECT_NEAR(visible.min().x, -10.0f - 0.8660254f - 0.3f, 1e-4f);
  // B's second hex is centred 1.7320508 to the right, so the right edge is 5 + 1.732 + 0.866 +
  // 0.3, about 7.898.
  EXPECT_NEAR(visible.max().x, 5.0f + 1.7320508f + 0.8660254f + 0.3f, 1e-4f);
  EXPECT_EQ(visible.extents.z, 0.0f);
  // GetVisibleBounds leaves out the 0.3 margin that VisibleBounds includes.
  EXPECT_EQ(manager_->GetVisibleBounds().extents.x + 0.3f, visible.extents.x);
  EXPECT_EQ(manager_->ClampToBounds(ostrel::Vector3(100, 0, 0)).x, visible.max().x);
  // Closest: the nearest visible revealed tile, then a battleboard, then the centre.
  EXPECT_EQ(manager_->GetClosestPosition(ostrel::Vector3(-8, 0, 0)), ostrel::Vector3(-10, 0, 0));
  // Hiding A takes it off the list, so the farther B becomes the answer.
  a->SetVisibility(false, false);
  EXPECT_EQ(manager_->GetVisibleTileCount(), 1);
  EXPECT_EQ(manager_->GetClosestPosition(ostrel::Vector3(-8, 0, 0)), ostrel::Vector3(5, 2, 0));
  b->gameObject()->SetActive(false);  // still listed, not visible
  ostrel::GameObject* board = ostrel::GameObject::Create("Board");
  board->transform()->SetPosition(ostrel::Vector3(0, 20, 0));
  manager_->AddBattleboard(board->transform());
  // Adding the same board twice must not matter: a single reset below still clears it.
  manager_->AddBattleboard(board->transform());
  EXPECT_EQ(manager_->GetClosestPosition(ostrel::Vector3(-8, 0, 0)), ostrel::Vector3(0, 20, 0));
  manager_->ResetBattleboards();
  EXPECT_EQ(manager_->GetClosestPosition(ostrel::Vector3(-8, 0, 0)), manager_->TotalBounds().center);
  // The background follows the whole board.
  ostrel::GameObject* background = ostrel::GameObject::Create("Background");
  // Only x and y should follow the new bounds. The background keeps its own depth of 3, although
  // the box is centred at z = 9.
  background->transform()->SetPosition(ostrel::Vector3(0, 0, 3));
  manager_->Background = background->transform();
  manager_->SetGlobalBounds(ostrel::Bounds(ostrel::Vector3(7, -2, 9), ostrel::Vector3(2, 2, 2)));
  EXPECT_EQ(background->transform()->position(), ostrel::Vector3(7, -2, 3));
  ostrel::Object::DestroyImmediate(board);
  ostrel::Object::DestroyImmediate(background);
}

// Each adventure type fills its own materials: Normal the two journey map ones, Battleboard the
// battleboard one. The others must stay without a texture.
TEST_F(MapTileManagerTest, BackgroundTexturesByAdventureType) {
  manager_->MatJourneyMapBackground = std::make_shared<ostrel::Material>("Varn/Background");
  manager_->MatJourneyMapBackgroundTile = std::make_shared<ostrel::Material>("Varn/Background");
  manager_->MatBattleboardBackground = std::make_shared<ostrel::Material>("Varn/Background");
  manager_->LoadBackgroundTextures(AdventureTypes::Normal);
  EXPECT_TRUE(manager_->MatJourneyMapBackground->mainTexture());
  EXPECT_TRUE(manager_->MatJourneyMapBackgroundTile->mainTexture());
  EXPECT_FALSE(manager_->MatBattleboardBackground->mainTexture());
  manager_->UnloadBackgroundTextures();
  // A second unload with nothing loaded has to be harmless.
  manager_->UnloadBackgroundTextures();
  EXPECT_FALSE(manager_->MatJourneyMapBackground->mainTexture());
  // The unload above emptied the journey materials, so a texture found there now would come from
  // this call.
  manager_->LoadBackgroundTextures(AdventureTypes::Battleboard);
  EXPECT_TRUE(manager_->MatBattleboardBackground->mainTexture());
  EXPECT_FALSE(manager_->MatJourneyMapBackground->mainTexture());
}

}  // namespace
}  // namespace MOSK::VARN
