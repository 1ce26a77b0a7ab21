/*
 * Runs the adventure's exploration routines in a test scene and checks what they leave behind:
 * report text, camera, visible pieces and logged calls. ExplorationTest provides terrain models
 * and a database, and its Run drives a routine until it ends; the later fixtures add sections with
 * tiles, or nodes with flat and 3D pieces. The tests queue an answer for each message they expect,
 * since the routines wait for the dialog to close. Calls are read from a log that empties when
 * taken, so it is drained after the set-up and before the step under test.
 */
#include <gtest/gtest.h>

#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "map/nodes_testing.h"
#include "map/section.h"
#include "map/tile.h"
#include "platform/graphs/fsm_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/render.h"
#include "scenario/adventure.h"
#include "scenario/adventure_capture.h"
#include "scenario/game_scene_testing.h"
#include "scenario/terrain_token_mode.h"

namespace MOSK::VARN {
namespace {

using testing::GameSceneFixture;
using ostrel::LogType;

// Registers three terrain models in a database, because the report finds them by id through
// UserCollectionManager; a model it cannot find there gets no line.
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
  // The manager was given a raw pointer to the database, which dies with the fixture, so it is
  // detached first.
  ~ExplorationTest() override { UserCollectionManager::Initialize(nullptr); }

  // The plural key is the name plus _PL, so a report shows which of the two was picked. The raw
  // pointer stays valid for as long as models_ holds the object.
  TerrainNodeModel* MakeTerrain(int id, const std::string& key) {
    auto m = ostrel::ScriptableObject::CreateInstance<TerrainNodeModel>();
    m->_id = id;
    m->NameKey = key;
    m->NameKeyPlural = key + "_PL";
    models_.push_back(m);
    return m.get();
  }
  // The node becomes a direct child of the adventure, and its position is set after that. With
  // random set, the model passed in is replaced when the reveal finds an eligible one.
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
  // Starts a wrapper coroutine that awaits the routine and then sets a flag. The lambda captures
  // nothing: routine and flag go in as parameters, which are kept in the coroutine's own frame,
  // while captures would die with the lambda object. The shared flag outlives this call too,
  // should the routine still be running when the limit is reached. False means that it did not
  // finish.
  bool Run(ostrel::Routine routine) {
    auto done = std::make_shared<bool>(false);
    adventure->StartCoroutine([](ostrel::Routine r, std::shared_ptr<bool> d) -> ostrel::Routine {
      co_await std::move(r);
      *d = true;
    }(std::move(routine), done));
    f.RunUntil([&] { return *done; }, 400);
    return *done;
  }
  // rfind with position 0 can only match at the start, so each call is tested by its prefix and
  // may go on with arguments.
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
  // Forest comes twice and so takes its plural key; the lines follow the order in which the
  // terrains were first met.
  EXPECT_EQ(adventure->TerrainReport(), "\t2 T_FOREST_PL\n\t1 T_RIVER\n\t1 T_PIT\n");
  const PopupOptions& placed = f.ui->main()->lastPlacement;
  EXPECT_TRUE(placed.UseWorldPosition);
  // The four revealed nodes give x = (0 + 2 + 4 + 6) / 4 = 3 and y = 3 / 4 = 0.75. With the random
  // one at 100 counted in, x would be 112 / 5 = 22.4.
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
  // The river call comes although this list holds only a pit: it goes out once per list, not per
  // river.
  EXPECT_EQ(Count(calls, "board.rivers off"), 1);
  EXPECT_EQ(adventure->TerrainReport(), "\t1 T_PIT\n");
  // Preferences outlive the test, so the default is put back for the tests after it.
  Common::MOSKPlayerPrefs::SetBool("PREF_BB_CLASSIC", false);
}

// Two ways to have nothing: no list at all, and a list whose only node is random with no eligible
// terrain. Both must end without a message, so no answer is queued; a message would leave Run
// waiting up to its limit.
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
  // The section is no child of the adventure, so it is noted in objects_ and destroyed by the
  // fixture.
  Section* MakeSection(int id) {
    auto* s = ostrel::GameObject::Create("Section" + std::to_string(id))->AddComponent<Section>();
    s->Id = id;
    objects_.push_back(s->gameObject());
    return s;
  }
  // Links tile and section, and tile and spaces, in both directions, because the exploration goes
  // from a connected space to its tile and on to the section. ConnectedSpaces stays empty for the
  // test to fill.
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
  // Runs before the members of the base fixture are torn down, so the scene still exists.
  // Destroying a section takes its tiles and spaces along as children; references already empty
  // are skipped.
  ~ExploreTileTest() override {
    for (auto& o : objects_)
      if (o) ostrel::Object::DestroyImmediate(o.get());
  }
  std::vector<ostrel::Ref<ostrel::GameObject>> objects_;
};

TEST_F(ExploreTileTest, AdjacentSectionsAreSentOnceEachAndTheOutroIsOptional) {
  adventure = f.MakeAdventure(f.MakeAdventureModel(), GameSceneFixture::MakeGraph("adv", {"ADJACENT_TILE_EXPLORED"}));
  // The routine looks the variable up by this name and sends nothing without it. The start value
  // -1 shows whether it was written.
  auto variable = adventure->GetFSM()->fsm()->variables().Add<int>("AdjacentSectionId", -1);
  Section* four = MakeSection(4);
  Section* seven = MakeSection(7);
  Tile* explored = MakeTile(four, 3);
  Tile* neighbourA = MakeTile(four, 1);
  Tile* neighbourB = MakeTile(four, 1);
  Tile* neighbourC = MakeTile(seven, 1);
  // Both neighbours in section 4 share the explored tile's own section, and the null connection
  // has to be passed over. Section 7 is connected twice, yet may be announced only once.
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
  // The skip comes before ids are gathered, so the variable keeps the value set above.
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
  // The expected zoom is 1 - tiles / 5: 0.8 for one tile, 0.4 for three, 0 for five; at six the
  // result -0.2 is clamped to 0.
  for (const Row& r : {Row{1, 0.8f}, Row{3, 0.4f}, Row{5, 0.0f}, Row{6, 0.0f}}) {
    adventure = f.MakeAdventure(f.MakeAdventureModel(), GameSceneFixture::MakeGraph("adv", {}));
    Section* section = MakeSection(r.tiles);
    Tile* shown = MakeTile(section, 0);  // already on the board: not placed again
    for (int i = 0; i < r.tiles; ++i) {
      Tile* tile = MakeTile(section, 0);
      ostrel::GameObject* node = ostrel::GameObject::Create("Explore");
      node->transform()->SetParent(tile->transform(), false);
      // The nodes stand at x = 0, 2, 4 and so on, so their mean is tiles - 1: for three tiles (0 +
      // 2 + 4) / 3 = 2.
      node->transform()->SetPosition({static_cast<float>(2 * i), 1, 0});
      tile->ExploreNode = node->AddComponent<GameNode>();
      tile->gameObject()->SetActive(false);
    }
    f.world->ForceZoom(1.0f);
    // One answer for each tile and one more for the closing message, hence the <=.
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

namespace MOSK::VARN {
namespace {

// What a terrain node shows: its flat token (the object, and its renderer
// for a river, whose token object stays) or its full 3D piece.
class TokenModeTest : public ExplorationTest {
 protected:
  struct Pieces {
    GameNode* node = nullptr;
    ostrel::GameObject* token = nullptr;
    ostrel::MeshRenderer* renderer = nullptr;
    ostrel::GameObject* mesh = nullptr;
    ostrel::GameObject* effect = nullptr;
  };
  // A node with a flat token and, when `withMesh`, a 3D piece carrying a
  // unique effect; every piece starts in the state opposite to `startFull3D`.
  Pieces Make(GameNodeTypes type, TerrainNodeModel* model, bool withMesh, bool unique, bool startFull3D,
              ostrel::Transform* parent = nullptr) {
    Pieces p;
    ostrel::GameObject* go = ostrel::GameObject::Create("Node");
    go->transform()->SetParent(parent != nullptr ? parent : adventure->transform(), false);
    p.node = go->AddComponent<GameNode>();
    p.node->NodeType = type;
    p.node->TerrainModel = model;
    p.node->IsUnique = unique;
    p.token = ostrel::GameObject::Create("Token");
    p.token->transform()->SetParent(go->transform(), false);
    p.renderer = p.token->AddComponent<ostrel::MeshRenderer>();
    if (withMesh) {
      p.mesh = ostrel::GameObject::Create("Piece");
      p.mesh->transform()->SetParent(go->transform(), false);
      p.effect = ostrel::GameObject::Create("Sparks_UniqueFX");
      p.effect->transform()->SetParent(p.mesh->transform(), false);
      p.effect->AddComponent<ostrel::ParticleSystem>();
      p.effect->SetActive(false);
    }
    NodeTestAccess::SetPieces(*p.node, p.token, p.mesh);
    Flip(p, startFull3D);
    return p;
  }
  // full3D is the mode about to be tested, and the pieces get the opposite: before a switch to 3D
  // the token is on and the mesh off. The effect starts off either way, so an effect that is on
  // was switched on by the code under test.
  static void Flip(Pieces& p, bool full3D) {
    p.token->SetActive(full3D);
    p.renderer->SetEnabled(full3D);
    if (p.mesh != nullptr) p.mesh->SetActive(!full3D);
    if (p.effect != nullptr) p.effect->SetActive(false);
  }
  // "token on|off renderer on|off mesh on|off|none effect on|off|none"
  static std::string State(const Pieces& p) {
    auto onOff = [](bool b) { return b ? "on" : "off"; };
    std::string s = std::string("token ") + onOff(p.token->activeSelf()) + " renderer " + onOff(p.renderer->enabled());
    s += std::string(" mesh ") + (p.mesh != nullptr ? onOff(p.mesh->activeSelf()) : "none");
    s += std::string(" effect ") + (p.effect != nullptr ? onOff(p.effect->activeSelf()) : "none");
    return s;
  }
};

// Each row gives the expected state after a switch to flat and after one to 3D. Four ways of
// switching are run in both modes over the same rows, with new pieces each time.
TEST_F(TokenModeTest, FlatTokensOr3DPiecesThroughEachFormAndThePreference) {
  adventure = f.MakeAdventure(f.MakeAdventureModel(AdventureTypes::Battleboard), GameSceneFixture::MakeGraph("adv", {}));
  struct Row {
    const char* name;
    GameNodeTypes type;
    TerrainNodeModel* model;
    bool mesh;
    bool unique;
    const char* flat;
    const char* full3D;
  };
  // Flags that the switch leaves alone keep the starting value, opposite to the mode. The river
  // shows it: before flat, token and renderer are both off, and only the renderer comes on; before
  // 3D both are on, and only the renderer goes off. The encounter keeps its whole starting state.
  const std::vector<Row> rows = {
      {"terrain with a piece", GameNodeTypes::Terrain, forest, true, false,  //
       "token on renderer off mesh off effect off", "token off renderer on mesh on effect off"},
      {"unique terrain with a piece", GameNodeTypes::Terrain, forest, true, true,  //
       "token on renderer off mesh off effect off", "token off renderer on mesh on effect on"},
      {"terrain without a piece keeps its token", GameNodeTypes::Terrain, forest, false, true,  //
       "token on renderer off mesh none effect none", "token on renderer on mesh none effect none"},
      {"river: the renderer, not the object", GameNodeTypes::Terrain, river, false, false,  //
       "token off renderer on mesh none effect none", "token on renderer off mesh none effect none"},
      {"river with a piece", GameNodeTypes::Terrain, river, true, false,  //
       "token off renderer on mesh off effect off", "token on renderer off mesh on effect off"},
      {"a terrain without model", GameNodeTypes::Terrain, nullptr, true, false,  //
       "token on renderer off mesh off effect off", "token off renderer on mesh on effect off"},
      {"an encounter is left alone", GameNodeTypes::Encounter, forest, true, true,  //
       "token off renderer off mesh on effect off", "token on renderer on mesh off effect off"},
  };
  // A node one level down is no direct child of the adventure.
  ostrel::GameObject* group = ostrel::GameObject::Create("Group");
  group->transform()->SetParent(adventure->transform(), false);

  enum class Form { Node, List, Adventure, RestoreWithPreference };
  for (Form form : {Form::Node, Form::List, Form::Adventure, Form::RestoreWithPreference}) {
    for (bool full3D : {false, true}) {
      const std::string at = "form " + std::to_string(static_cast<int>(form)) + (full3D ? " 3D" : " flat");
      std::vector<Pieces> made;
      std::vector<GameNode*> nodes;
      for (const Row& r : rows) {
        made.push_back(Make(r.type, r.model, r.mesh, r.unique, full3D));
        nodes.push_back(made.back().node);
      }
      Pieces nested = Make(GameNodeTypes::Terrain, forest, true, false, full3D, group->transform());
      const std::string nestedBefore = State(nested);
      f.Calls();
      switch (form) {
        case Form::Node:
          for (GameNode* n : nodes) SetTerrainTokenMode(n, full3D);
          // The cast picks the single-node form; a null node must do nothing.
          SetTerrainTokenMode(static_cast<GameNode*>(nullptr), full3D);
          break;
        case Form::List:
          SetTerrainTokenMode(&nodes, full3D);
          break;
        case Form::Adventure:
          SetTerrainTokenMode(adventure, full3D);
          break;
        case Form::RestoreWithPreference:
          // The classic preference asks for flat tokens.
          Common::MOSKPlayerPrefs::SetBool("PREF_BB_CLASSIC", !full3D);
          RestoreAdventure(SerializedGame{}, nullptr);
          Common::MOSKPlayerPrefs::SetBool("PREF_BB_CLASSIC", false);
          break;
      }
      for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(State(made[i]), full3D ? rows[i].full3D : rows[i].flat) << at << ": " << rows[i].name;
      const std::vector<std::string> calls = f.Calls();
      // One poof per terrain node set to 3D.
      EXPECT_EQ(Count(calls, "audio.poof"), full3D ? 6 : 0) << at << ::testing::PrintToString(calls);
      // Switching node by node leaves the board's rivers alone; the other forms set them once for
      // the whole list.
      EXPECT_EQ(Count(calls, "board.rivers"), form == Form::Node ? 0 : 1) << at;
      EXPECT_EQ(State(nested), nestedBefore) << at << ": in no list, and no direct child";
      // Nodes left in place would stay children of the adventure, and later rounds that go through
      // the adventure would switch and count them too.
      for (Pieces& p : made) ostrel::Object::DestroyImmediate(p.node->gameObject());
      ostrel::Object::DestroyImmediate(nested.node->gameObject());
    }
  }
}

}  // namespace
}  // namespace MOSK::VARN
