#include <gtest/gtest.h>

#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "map/section.h"
#include "map/tile.h"
#include "platform/graphs/fsm_testing.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scriptable_object.h"
#include "platform/engine/transform.h"
#include "scenario/adventure.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN {
namespace {

using testing::GameSceneFixture;
using ostrel::LogType;

class ExplorationTest : public ::testing::Test {
 protected:
  ExplorationTest() {
    forest = MakeTerrain(20, "T_FOREST");
    river = MakeTerrain(TerrainNodeModel::RiverId, "T_RIVER");
    pit = MakeTerrain(TerrainNodeModel::PitId, "T_PIT");
    db_ = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    product_ = ostrel::ScriptableObject::CreateInstance<ProductModel>();
    for (auto* t : {forest, river, pit}) product_->TerrainPieces.push_back(ContentRef<TerrainNodeModel>(t));
    db_->Products.push_back(ContentRef<ProductModel>(product_.get()));
    UserCollectionManager::Initialize(db_.get());
  }
  ~ExplorationTest() override { UserCollectionManager::Initialize(nullptr); }

  TerrainNodeModel* MakeTerrain(int id, const std::string& key) {
    auto m = ostrel::ScriptableObject::CreateInstance<TerrainNodeModel>();
    m->_id = id;
    m->NameKey = key;
    m->NameKeyPlural = key + "_PL";
    models_.push_back(m);
    return m.get();
  }
  GameNode* Terrain(Adventure* a, TerrainNodeModel* model, ostrel::Vector3 at, bool random = false) {
    ostrel::GameObject* go = ostrel::GameObject::Create("Terrain");
    go->transform()->SetParent(a->transform(), false);
    go->transform()->SetPosition(at);
    auto* node = go->AddComponent<GameNode>();
    node->NodeType = GameNodeTypes::Terrain;
    node->TerrainModel = model;
    node->IsRandomTerrain = random;
    return node;
  }
  bool Run(ostrel::Routine routine) {
    auto done = std::make_shared<bool>(false);
    adventure->StartCoroutine([](ostrel::Routine r, std::shared_ptr<bool> d) -> ostrel::Routine {
      co_await std::move(r);
      *d = true;
    }(std::move(routine), done));
    f.RunUntil([&] { return *done; }, 400);
    return *done;
  }
  static int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  GameSceneFixture f{2};
  Adventure* adventure = nullptr;
  TerrainNodeModel *forest = nullptr, *river = nullptr, *pit = nullptr;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> models_;
  std::shared_ptr<VARN_Database> db_;
  std::shared_ptr<ProductModel> product_;
};

TEST_F(ExplorationTest, TerrainRevealReportsFocusesOnRevealedNodesAndSetsTheTokenMode) {
  adventure = f.MakeAdventure(f.MakeAdventureModel(AdventureTypes::Battleboard), GameSceneFixture::MakeGraph("adv", {}));
  GameNode* a = Terrain(adventure, forest, {0, 0, 0});
  GameNode* b = Terrain(adventure, river, {2, 0, 0});
  GameNode* c = Terrain(adventure, forest, {4, 3, 0});
  // Random, and nothing is eligible (nothing owned): left out, also of the focus.
  GameNode* d = Terrain(adventure, nullptr, {100, 100, 0}, true);
  GameNode* p = Terrain(adventure, pit, {6, 0, 0});
  p->PitInfo.BoardIndex = 1;
  p->PitInfo.PitIndex = 4;
  f.ui->main()->answers.push_back("continue");
  f.Calls();
  std::vector<ostrel::Ref<GameNode>> nodes{a, b, c, d, p};
  ASSERT_TRUE(Run(adventure->CoroutineRevealTerrains(nodes)));
  EXPECT_EQ(adventure->TerrainReport(), "\t2 T_FOREST_PL\n\t1 T_RIVER\n\t1 T_PIT\n");
  const PopupOptions& placed = f.ui->main()->lastPlacement;
  EXPECT_TRUE(placed.UseWorldPosition);
  EXPECT_FLOAT_EQ(placed.WorldPosition.x, 3.0f);
  EXPECT_FLOAT_EQ(placed.WorldPosition.y, 0.75f);
  EXPECT_TRUE(a->IsVisible() && b->IsVisible() && c->IsVisible() && p->IsVisible());
  EXPECT_FALSE(d->IsVisible());
  EXPECT_TRUE(f.log.Contains(LogType::Error, "Unable to find an eligible terrain model for this node"));
  std::vector<std::string> calls = f.Calls();
  EXPECT_EQ(Count(calls, "message.normal"), 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(Count(calls, "board.pit 1/4 on"), 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(Count(calls, "board.rivers on"), 1);

  // With the classic preference the pieces end as flat tokens: pits closed, rivers hidden.
  Common::MOSKPlayerPrefs::SetBool("PREF_BB_CLASSIC", true);
  GameNode* q = Terrain(adventure, pit, {8, 0, 0});
  q->PitInfo.BoardIndex = 0;
  q->PitInfo.PitIndex = 2;
  f.ui->main()->answers.push_back("continue");
  ASSERT_TRUE(Run(adventure->CoroutineRevealTerrains(std::vector<ostrel::Ref<GameNode>>{q})));
  calls = f.Calls();
  EXPECT_EQ(Count(calls, "board.pit 0/2 off"), 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(Count(calls, "board.rivers off"), 1);
  EXPECT_EQ(adventure->TerrainReport(), "\t1 T_PIT\n");
  Common::MOSKPlayerPrefs::SetBool("PREF_BB_CLASSIC", false);
}

TEST_F(ExplorationTest, NothingToRevealDoesNothing) {
  adventure = f.MakeAdventure(f.MakeAdventureModel(AdventureTypes::Battleboard), GameSceneFixture::MakeGraph("adv", {}));
  GameNode* d = Terrain(adventure, nullptr, {1, 1, 0}, true);
  f.Calls();
  ASSERT_TRUE(Run(adventure->CoroutineRevealTerrains(std::nullopt)));
  ASSERT_TRUE(Run(adventure->CoroutineRevealTerrains(std::vector<ostrel::Ref<GameNode>>{d})));
  const std::vector<std::string> calls = f.Calls();
  EXPECT_EQ(Count(calls, "message."), 0) << ::testing::PrintToString(calls);
  EXPECT_EQ(Count(calls, "board."), 0);
}

class ExploreTileTest : public ExplorationTest {
 protected:
  Section* MakeSection(int id) {
    auto* s = ostrel::GameObject::Create("Section" + std::to_string(id))->AddComponent<Section>();
    s->Id = id;
    objects_.push_back(s->gameObject());
    return s;
  }
  Tile* MakeTile(Section* section, int spaces) {
    ostrel::GameObject* go = ostrel::GameObject::Create("Tile");
    go->transform()->SetParent(section->transform(), false);
    auto* tile = go->AddComponent<Tile>();
    tile->Section = section;
    section->Tiles.push_back(tile);
    for (int i = 0; i < spaces; ++i) {
      ostrel::GameObject* sg = ostrel::GameObject::Create("Space");
      sg->transform()->SetParent(go->transform(), false);
      auto* space = sg->AddComponent<TileSpace>();
      space->Tile = tile;
      tile->Spaces.push_back(space);
    }
    return tile;
  }
  ~ExploreTileTest() override {
    for (auto& o : objects_)
      if (o) ostrel::Object::DestroyImmediate(o.get());
  }
  std::vector<ostrel::Ref<ostrel::GameObject>> objects_;
};

TEST_F(ExploreTileTest, AdjacentSectionsAreSentOnceEachAndTheOutroIsOptional) {
  adventure = f.MakeAdventure(f.MakeAdventureModel(), GameSceneFixture::MakeGraph("adv", {"ADJACENT_TILE_EXPLORED"}));
  auto variable = adventure->GetFSM()->fsm()->variables().Add<int>("AdjacentSectionId", -1);
  Section* four = MakeSection(4);
  Section* seven = MakeSection(7);
  Tile* explored = MakeTile(four, 3);
  Tile* neighbourA = MakeTile(four, 1);
  Tile* neighbourB = MakeTile(four, 1);
  Tile* neighbourC = MakeTile(seven, 1);
  explored->Spaces[0]->ConnectedSpaces = {neighbourA->Spaces[0], nullptr};
  explored->Spaces[1]->ConnectedSpaces = {neighbourB->Spaces[0]};
  explored->Spaces[2]->ConnectedSpaces = {neighbourC->Spaces[0], neighbourC->Spaces[0]};
  f.Calls();
  ostrel::graphs::testing::TakeCallLog();
  ASSERT_TRUE(Run(adventure->CoroutineExploreTile(explored, nullptr, false, true)));
  std::vector<std::string> calls = f.Calls();
  EXPECT_EQ(adventure->AdjacentSectionIds(), std::vector<int>{7});
  EXPECT_EQ(variable->Value(), 7);
  const std::vector<std::string> graphCalls = ostrel::graphs::testing::TakeCallLog();
  EXPECT_EQ(Count(graphCalls, "adv.ADJACENT_TILE_EXPLORED.OnEnter"), 1) << ::testing::PrintToString(graphCalls);
  // No message before the spaces and no outro with skipOutro; the bar is free again.
  EXPECT_EQ(Count(calls, "message."), 0) << ::testing::PrintToString(calls);
  EXPECT_FALSE(f.controller->IsEnemyBarLocked());

  // Skipping the adjacent event; the outro shows and is waited for.
  variable->SetValue(-1);
  f.ui->main()->answers.push_back("continue");
  ASSERT_TRUE(Run(adventure->CoroutineExploreTile(explored, nullptr, true, false)));
  calls = f.Calls();
  EXPECT_EQ(variable->Value(), -1);
  EXPECT_EQ(Count(ostrel::graphs::testing::TakeCallLog(), "adv.ADJACENT_TILE_EXPLORED.OnEnter"), 0);
  EXPECT_EQ(Count(calls, "message.normal UI_JOURNEY_CONTINUES"), 1) << ::testing::PrintToString(calls);
  EXPECT_FALSE(f.controller->IsEnemyBarLocked());
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

TEST_F(ExploreTileTest, PlacingASectionZoomsOverItsNewExplorationNodes) {
  struct Row {
    int tiles;
    float zoom;
  };
  for (const Row& r : {Row{1, 0.8f}, Row{3, 0.4f}, Row{5, 0.0f}, Row{6, 0.0f}}) {
    adventure = f.MakeAdventure(f.MakeAdventureModel(), GameSceneFixture::MakeGraph("adv", {}));
    Section* section = MakeSection(r.tiles);
    Tile* shown = MakeTile(section, 0);  // already on the board: not placed again
    for (int i = 0; i < r.tiles; ++i) {
      Tile* tile = MakeTile(section, 0);
      ostrel::GameObject* node = ostrel::GameObject::Create("Explore");
      node->transform()->SetParent(tile->transform(), false);
      node->transform()->SetPosition({static_cast<float>(2 * i), 1, 0});
      tile->ExploreNode = node->AddComponent<GameNode>();
      tile->gameObject()->SetActive(false);
    }
    f.world->ForceZoom(1.0f);
    for (int i = 0; i <= r.tiles; ++i) f.ui->main()->answers.push_back("continue");
    f.Calls();
    ASSERT_TRUE(Run(adventure->CoroutineRevealSection(section, std::nullopt))) << r.tiles;
    const std::vector<std::string> calls = f.Calls();
    EXPECT_FLOAT_EQ(f.world->ZoomPercentage(), r.zoom) << r.tiles;
    EXPECT_FLOAT_EQ(f.world->FocalPoint().x, static_cast<float>(r.tiles - 1)) << r.tiles;
    EXPECT_EQ(Count(calls, "message.normal UI_SECTION_REVEAL_PLACE_TILE_FORMATTED"), r.tiles) << ::testing::PrintToString(calls);
    EXPECT_EQ(Count(calls, r.tiles == 1 ? "message.normal UI_PLACE_EXPLORE_TOKEN" : "message.normal UI_PLACE_EXPLORE_TOKENS"), 1)
        << ::testing::PrintToString(calls);
    for (const auto& tile : section->Tiles) {
      EXPECT_TRUE(tile->IsVisible());
      if (tile.get() != shown) {
        EXPECT_TRUE(tile->ExploreNode->IsVisible());
      }
    }
    // Nothing left to place: no message and no camera move.
    ASSERT_TRUE(Run(adventure->CoroutineRevealSection(section, std::nullopt)));
    const std::vector<std::string> again = f.Calls();
    EXPECT_EQ(Count(again, "message."), 0) << ::testing::PrintToString(again);
    EXPECT_EQ(Count(again, "world.move"), 0) << ::testing::PrintToString(again);
  }
}

}  // namespace
}  // namespace MOSK::VARN
