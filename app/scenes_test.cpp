/*
 * Loads the application's scenes into a real engine inside the test process and checks what they
 * build and how the loader, the front end and the online services find those objects. The fixture
 * points the engine at the source tree's data and registers the scenes; a test then creates an
 * engine, loads by name, runs frames until the asynchronous load is done, and inspects the live
 * objects. Scene registry, services, preferences and data paths are process-wide, so a test puts
 * back what it replaced. Tests that load the start scene also work in a temporary home folder, set
 * before the engine exists and removed after the engine is gone.
 */
#include "app/scenes.h"
#include "actions/registration.h"
#include "frontend/map_room_visuals.h"
#include "frontend/rest_views.h"
#include "online/cloud_save_testing.h"
#include "online/oauth_gate.h"
#include "online/varn_cloud_save_controller.h"
#include "online/services.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/world/animation.h"
#include "sdk/core/core_application.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/sso_manager.h"
#include "startup/services.h"
#include "varn/source_root.h"

#include "foundation/widgets/titlescreen_visuals.h"
#include "platform/engine/world/animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/content_loader.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "map/map_builder.h"
#include "map/map_tile_manager.h"
#include "map/nodes.h"
#include "map/section.h"
#include "map/tile_bucket.h"
#include "map/tokens.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "scenario/battleboard.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/scene_capture.h"
#include "scenario/save_load_utility.h"
#include "platform/canvas/event_system.h"
#include "platform/engine/world/input.h"
#include "sdk/ui/navigation.h"
#include "startup/persistent_game_object.h"
#include "frontend/cloud_save_access.h"
#include "frontend/cloud_sync_dialogs.h"
#include "scenario/services.h"

namespace varn {
namespace {

using namespace MOSK::VARN;
using namespace MOSK::VARN::Battleboard;
namespace fs = std::filesystem;

// The root is compiled in, so the tests find the data whatever directory they are started from.
const std::string kData = std::string(VARN_SOURCE_ROOT) + "/data";

// Frames until the scene named is loaded (or unloaded); false when it never is.
bool TickUntil(ostrel::Engine& engine, const std::function<bool()>& done, int limit = 50) {
  // The condition is asked before each frame, so one that already holds costs no frame. With the
  // default limit the wait ends after 50 x 0.02 = 1 simulated second.
  for (int i = 0; i < limit && !done(); ++i) engine.Tick(0.02f);
  // Asked once more because the loop may have stopped at the limit, and the last frame may be the
  // one that met the condition.
  return done();
}

// Additive loading leaves earlier scenes in place, which the tests that combine scenes rely on.
// False means either that the load was refused at once or that it did not finish within the frame
// limit.
bool Load(ostrel::Engine& engine, const std::string& name) {
  if (!ostrel::SceneManager::LoadSceneAsync(name, ostrel::LoadSceneMode::Additive)) return false;
  return TickUntil(engine, [&] { return ostrel::SceneManager::IsSceneLoaded(name); });
}

// Unloading is asynchronous too, so a few frames run before the caller looks at what is left.
// Nothing is returned: callers that care check that the scene's objects and services are gone.
void Unload(ostrel::Engine& engine, const std::string& name) {
  ostrel::SceneManager::UnloadSceneAsync(name);
  engine.TickFrames(3, 0.02f);
}

// Warnings are not counted, so a test can demand zero here while the code under test still warns.
int ErrorLines(const ostrel::LogCapture& log) {
  int n = 0;
  for (const auto& e : log.entries())
    if (e.type == ostrel::LogType::Error || e.type == ostrel::LogType::Exception) ++n;
  return n;
}

// Uses the same filter as ErrorLines, so a failed count can print exactly the messages that were
// counted.
std::string ErrorText(const ostrel::LogCapture& log) {
  std::string out;
  for (const auto& e : log.entries())
    if (e.type == ostrel::LogType::Error || e.type == ostrel::LogType::Exception) out += e.message + "\n";
  return out;
}

// The river piece a corner holds ("River_Nub", ...) and its y turn; "" when none.
std::string PieceAt(BBBoard* board, int corner, float* turn = nullptr) {
  // The river pieces hang under the corner as children, next to whatever else the corner holds.
  // Only the first match is reported.
  ostrel::Transform* t = board->RiverEdgeGrid->Corners[corner]->transform();
  for (ostrel::Transform* child : t->children()) {
    const std::string& name = child->gameObject()->name();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (name.rfind("River_", 0) != 0) continue;
    // Written only when a piece is found: on "" the caller's variable keeps its earlier value, so
    // the name has to be checked along with the turn.
    if (turn != nullptr) *turn = child->localEulerAngles().y;
    // Cuts a suffix such as the one in "River_Nub(Clone)" down to "River_Nub". Without a bracket
    // find gives npos and the whole name is kept.
    return name.substr(0, name.find('('));
  }
  return "";
}

// "NESW", '-' for an edge that is off or missing.
std::string EdgesAt(BBBoard* board, int corner) {
  // Corners are numbered row by row, four to a row, so corner 5 has 1 to the north, 6 to the east,
  // 9 to the south and 4 to the west.
  BBEdgeCorner* c = board->RiverEdgeGrid->Corners[corner].get();
  // The reference is tested before its object is used, since corners on the rim have no edge on
  // the outer side.
  auto on = [](const ostrel::Ref<ostrel::GameObject>& e) { return e && e->activeSelf(); };
  // The empty string comes first so that the characters are appended; two chars joined by + would
  // be added as integers.
  return std::string() + (on(c->EdgeNorth) ? 'N' : '-') + (on(c->EdgeEast) ? 'E' : '-') +
         (on(c->EdgeSouth) ? 'S' : '-') + (on(c->EdgeWest) ? 'W' : '-');
}

// One flag for each corner of a 4 x 4 board. Flags({1, 4, 5, 6, 7}) marks the second corner of row
// 0 and the whole of row 1. Indexes must stay within 0 to 15, as they are not checked.
std::vector<bool> Flags(std::initializer_list<int> corners) {
  std::vector<bool> flags(16, false);
  for (int c : corners) flags[c] = true;
  return flags;
}

// Sets just the skin and the river; the other settings keep their defaults.
BattleboardSettings Board(BattleboardSkins skin, std::vector<bool> flags) {
  BattleboardSettings s;
  s.Skin = skin;
  s.RiverCornerFlags = std::move(flags);
  return s;
}

// An engine with the application's scenes and the source tree's data.
class ScenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::SetDataPath(kData);
    // The tiles' explore nodes carry graphs of the game's actions, as at the program's start.
    MOSK::VARN::Actions::RegisterActions();
    // The registry outlives a single test and TearDown does not empty it, so from the second test
    // in a process on, this call finds the names already there.
    RegisterScenes();
  }
  // The data path is process-wide and would otherwise leak into whatever test runs next in the
  // same process.
  void TearDown() override {
    ostrel::Application::SetDataPath("");
    FrontEndServices::ResetWarnings();
  }
};

// Checks the names twice over: once as literals, once as the loader derives them from its Scene
// values. A name changed on just one side therefore fails here and not at a load.
TEST_F(ScenesTest, EverySceneTheLoaderNamesIsRegistered) {
  for (const char* name : {"Start", "UI", "Empty", "Tiles", "BattleBoard_Forest", "BattleBoard_Rock", "BattleBoard_Town",
                           "RestLocations", "MapRoom", "Titlescreen"})
    EXPECT_TRUE(ostrel::SceneRegistry::Contains(name)) << name;
  // Cutscene is a state of the interface and BuilderTests a developer's
  // launch scene: the loader never loads either.
  for (Scene scene : {Scene::Titlescreen, Scene::Rest, Scene::Game, Scene::Tiles, Scene::Battleboard_Forest,
                      Scene::Battleboard_Rock, Scene::Battleboard_Town, Scene::MapRoom}) {
    // The lookup returns an optional, so it is asserted before it is dereferenced on the next
    // lines.
    const auto name = LevelLoaderScenes::GetSceneName(scene);
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(ostrel::SceneRegistry::Contains(*name)) << *name;
  }
  EXPECT_EQ(SceneNames().front(), kStartScene);
}

TEST_F(ScenesTest, ASceneRegisteredBeforeKeepsItsBuilder) {
  ostrel::Engine engine;
  // The fixture has already registered the name, so it is freed first to let the test's own
  // builder take it.
  ostrel::SceneRegistry::Unregister("MapRoom");
  ostrel::SceneRegistry::Register("MapRoom", [](ostrel::Scene&) { ostrel::GameObject::Create("FrontEndMapRoom"); });
  RegisterScenes();
  ASSERT_TRUE(Load(engine, "MapRoom"));
  // Both halves matter: the test's object shows that its builder ran, and the absence of the
  // template's object shows that the second RegisterScenes did not replace it.
  EXPECT_NE(ostrel::GameObject::Find("FrontEndMapRoom"), nullptr);
  EXPECT_EQ(ostrel::GameObject::Find("MapRoomVisuals"), nullptr);
  Unload(engine, "MapRoom");
  // Since RegisterScenes keeps an existing entry, the test's builder has to be removed before the
  // call can bring the application's own map room back for later tests.
  ostrel::SceneRegistry::Unregister("MapRoom");
  RegisterScenes();
}

// One row of the parameterised test below: the three battleboard scenes must behave alike and
// differ only in their scenery.
struct BoardCase {
  const char* scene;
  const char* scenery;  // a piece of the skin's own scenery on board 2
};

// GoogleTest finds this by argument-dependent lookup and prints the scene name for a parameter,
// where it would otherwise print the raw bytes of two pointers.
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.scene; }

// Joins the fixture's set-up with the parameter that TEST_P needs.
class BattleboardScenesTest : public ScenesTest, public ::testing::WithParamInterface<BoardCase> {};

// Runs one scene through its life: load and check the wiring, lay a river over both boards, change
// skins, pits and weather, hide a board, then unload. The steps build on each other, for example
// the weather checks expect board 1 untouched by what went before.
TEST_P(BattleboardScenesTest, OneBattleboardWhoseRiverSkinsPitsAndWeatherWork) {
  ostrel::Engine engine;
  ostrel::LogCapture log;
  const BoardCase c = GetParam();
  ASSERT_TRUE(Load(engine, c.scene));
  std::vector<ostrel::GameObject*> boards = ostrel::GameObject::FindGameObjectsWithTag("Battleboard");
  // An assertion rather than an expectation, because the next line takes the first element.
  ASSERT_EQ(boards.size(), 1u);
  ostrel::GameObject* root = boards[0];
  EXPECT_EQ(root->name(), "Battleboard");
  EXPECT_EQ(root->scene()->name(), c.scene);
  auto* visuals = root->GetComponent<BBVisuals>();
  auto* manager = root->GetComponent<BBManager>();
  ASSERT_NE(visuals, nullptr);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(BBManager::Instance(), manager);
  EXPECT_TRUE(MapTileManager::IsInitialized());
  // These lists are indexed by board, entry 0 for board 1 and entry 1 for board 2, and later code
  // indexes them without a check.
  for (const auto* list : {&visuals->BoardVisualsParent, &visuals->BoardQuadParent, &visuals->RightEdge,
                           &visuals->LeftEdge, &visuals->CommonEdges, &visuals->Modular}) {
    ASSERT_EQ(list->size(), 2u);
    EXPECT_TRUE((*list)[0] && (*list)[1]);
  }
  // The full path is looked up, so the scenery must sit under board 2's own modular part and not
  // merely somewhere in the scene.
  EXPECT_NE(ostrel::GameObject::Find("Battleboard/BoardVisuals2/Modular2/" + std::string(c.scenery)), nullptr);
  ASSERT_TRUE(manager->Board1 && manager->Board2 && manager->Visuals && manager->WeatherEffectsController);
  ASSERT_TRUE(manager->PoolRiverCornerPrefabs && manager->PoolRiverNubPrefabs && manager->PoolRiverTPrefabs);
  BBBoard* west = manager->Board1.get();
  BBBoard* east = manager->Board2.get();
  // The two boards must know each other, as the river pieces at the seam depend on the neighbour's
  // corners.
  EXPECT_EQ(west->BoardEast.get(), east);
  EXPECT_EQ(east->BoardWest.get(), west);
  // A 4 x 4 grid of corners has 4 x 3 edges running east-west and 3 x 4 running north-south, which
  // gives the 24 below.
  ASSERT_EQ(west->RiverEdgeGrid->Corners.size(), 16u);
  EXPECT_EQ(west->RiverEdgeGrid->Edges.size(), 24u);

  // A river along row 1 across the seam, with a branch north from corner 5.
  manager->Initialize({Board(BattleboardSkins::Grass, Flags({1, 4, 5, 6, 7})),
                       Board(BattleboardSkins::Quarry, Flags({4, 5, 6, 7}))});
  // Begins at a value that no check below accepts, so a lookup that finds no piece cannot pass on
  // the turn.
  float turn = -1;
  // Corner 7 ends row 1 of the west board and meets corner 4 of the east board. A nub serves both
  // ends and straight runs: turned by 90 degrees it lies east-west, at 0 north-south.
  EXPECT_EQ(PieceAt(west, 7, &turn), "River_Nub");
  EXPECT_FLOAT_EQ(turn, 90.0f);
  EXPECT_EQ(PieceAt(east, 4, &turn), "River_Nub");
  EXPECT_FLOAT_EQ(turn, 90.0f);
  // Corner 5 has river to the north (1), east (6) and west (4) but not to the south (9), so three
  // arms make a T that needs no turn.
  EXPECT_EQ(PieceAt(west, 5, &turn), "River_T");
  EXPECT_FLOAT_EQ(turn, 0.0f);
  // Corner 1's one river neighbour is corner 5 to the south, hence a nub lying north-south.
  EXPECT_EQ(PieceAt(west, 1, &turn), "River_Nub");
  EXPECT_FLOAT_EQ(turn, 0.0f);
  // An unflagged corner gets no piece and its whole object is switched off.
  EXPECT_EQ(PieceAt(west, 0), "");
  EXPECT_FALSE(west->RiverEdgeGrid->Corners[0]->gameObject()->activeSelf());
  // The dash stands for south: corner 9 is not part of the river, so that edge stays off.
  EXPECT_EQ(EdgesAt(west, 5), "NE-W");
  EXPECT_EQ(EdgesAt(west, 7), "---W");  // no edge of its own towards the seam
  EXPECT_EQ(EdgesAt(east, 4), "-E--");
  // An edge is one object between two corners.
  EXPECT_EQ(west->RiverEdgeGrid->Corners[5]->EdgeNorth.get(), west->RiverEdgeGrid->Corners[1]->EdgeSouth.get());
  // The straight corners 6 on the west and 5 and 6 on the east count as nubs as well, which makes
  // 4 + 4 = 8; corner 5 on the west is the single T.
  EXPECT_EQ(manager->PoolRiverNubPrefabs->Count(), 8);  // west 1, 4, 6, 7; east 4, 5, 6, 7
  EXPECT_EQ(manager->PoolRiverTPrefabs->Count(), 1);
  EXPECT_EQ(manager->PoolRiverCornerPrefabs->Count(), 0);
  // Two settings were given, so the second board is on and board 1 loses the outer right edge it
  // shows when it stands alone.
  EXPECT_TRUE(east->transform()->parent()->gameObject()->activeSelf());
  EXPECT_FALSE(visuals->RightEdge[0]->activeSelf());

  // Skins reach the ground cells of the board.
  manager->SetBoardSkin(0, BattleboardSkins::Town);
  manager->SetBoardSkin(1, BattleboardSkins::Quarry);
  // Asserted so that the comparison below cannot succeed by finding null on both sides.
  ASSERT_NE(manager->MatTown, nullptr);
  // One cell of each board is sampled, at different positions, and compared with the material its
  // board's skin should give.
  auto* flat0 = west->GroundFlat[0]->GetComponent<ostrel::MeshRenderer>();
  auto* flat8 = east->GroundFlat[8]->GetComponent<ostrel::MeshRenderer>();
  ASSERT_TRUE(flat0 && flat8);
  EXPECT_EQ(flat0->sharedMaterial(), manager->MatTown);
  EXPECT_EQ(flat8->sharedMaterial(), manager->MatQuarry);
  // The material comparisons tell skins apart only as long as the skins do not share one material.
  EXPECT_NE(manager->MatGrass, manager->MatQuarry);

  // Boards are numbered from 0 here, so this opens cell 4 of board 2. Chasm and flat ground
  // replace each other in a cell, and the same cell of board 1 must not react.
  manager->SetPitVisibility(1, 4, true);
  EXPECT_TRUE(east->GroundChasm[4]->activeSelf());
  EXPECT_FALSE(east->GroundFlat[4]->activeSelf());
  EXPECT_FALSE(west->GroundChasm[4]->activeSelf());

  WeatherEffectsController* weather = manager->WeatherEffectsController.get();
  EXPECT_EQ(weather->GetBoard1Effect(), WeatherEffect::None);
  // Two effects in a row on one board: the second has to switch the first one's object off, or
  // both rains would fall together. Board 1 keeps None throughout.
  weather->SetBoard2Effect(WeatherEffect::HeavyRain);
  weather->SetBoard2Effect(WeatherEffect::LightRain);
  EXPECT_EQ(weather->GetBoard2Effect(), WeatherEffect::LightRain);
  EXPECT_FALSE(weather->HeavyRain_B2->activeSelf());
  EXPECT_EQ(weather->GetBoard1Effect(), WeatherEffect::None);

  // Hiding board 2 shows board 1's outer right edge a frame later.
  visuals->SetBoardVisibility(1, false);
  engine.Tick(0.02f);
  EXPECT_TRUE(visuals->RightEdge[0]->activeSelf());
  // Read before the unload, so the count covers loading and all the changes above. The text is
  // attached so that a failure shows the messages.
  EXPECT_EQ(ErrorLines(log), 0) << ErrorText(log);

  Unload(engine, c.scene);
  // The manager must give up its singleton with its scene; otherwise the next battleboard would
  // find a dead instance.
  EXPECT_FALSE(BBManager::IsInitialized());
  EXPECT_TRUE(ostrel::GameObject::FindGameObjectsWithTag("Battleboard").empty());
}

// Cutting the 12 characters of "BattleBoard_" leaves Forest, Rock or Town as the test name, made
// of characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Skins, BattleboardScenesTest,
                         ::testing::Values(BoardCase{"BattleBoard_Forest", "Trees_2"},
                                           BoardCase{"BattleBoard_Rock", "Boulders_2"},
                                           BoardCase{"BattleBoard_Town", "Houses_2"}),
                         [](const auto& info) { return std::string(info.param.scene).substr(12); });

TEST_F(ScenesTest, OneBoardSwitchesTheSecondBoardOff) {
  ostrel::Engine engine;
  ASSERT_TRUE(Load(engine, "BattleBoard_Forest"));
  BBManager* manager = BBManager::Instance();
  ASSERT_NE(manager, nullptr);
  // A list of one setting means a single board. Corners 0 and 4 lie one above the other, so the
  // river is a short north-south piece.
  manager->Initialize({Board(BattleboardSkins::Grass, Flags({0, 4}))});
  // No frame runs between Initialize and these checks, so the second board and the edge must
  // already be right when it returns.
  EXPECT_FALSE(manager->Board2->transform()->parent()->gameObject()->activeSelf());
  EXPECT_FALSE(manager->Visuals->BoardsVisibility()[1]);
  EXPECT_TRUE(manager->Visuals->RightEdge[0]->activeSelf());
  EXPECT_EQ(PieceAt(manager->Board1.get(), 0), "River_Nub");
  Unload(engine, "BattleBoard_Forest");
}

TEST_F(ScenesTest, TwoSkinsJoinIntoOneBattleboard) {
  // This fixture brings its own engine, log, game controller and saved record, so no separate
  // engine is created here.
  MOSK::VARN::testing::GameSceneFixture f;
  ASSERT_TRUE(Load(f.engine, "BattleBoard_Forest"));
  ASSERT_TRUE(Load(f.engine, "BattleBoard_Town"));
  std::vector<ostrel::GameObject*> boards = ostrel::GameObject::FindGameObjectsWithTag("Battleboard");
  ASSERT_EQ(boards.size(), 2u);
  // The join keeps the board of the scene loaded first; the assertion below pins down that the tag
  // search lists it first.
  ostrel::GameObject* first = boards[0];
  ASSERT_EQ(first->scene()->name(), "BattleBoard_Forest");
  // Moved away from the origin so that the checks after the join can tell whether the result
  // follows the first board's place.
  first->transform()->SetPosition(ostrel::Vector3(10, 5, 0));
  auto* second = boards[1]->GetComponent<BBVisuals>();
  // References to the second board's own parts are taken before the join, since its root will no
  // longer be found afterwards.
  ostrel::Ref<ostrel::GameObject> townModular = second->Modular[1];
  ostrel::Ref<ostrel::GameObject> townEdges = second->CommonEdges[1];
  ostrel::Ref<ostrel::GameObject> townFx = second->FxParent;
  // The world position is noted because the part is about to get a new parent, which must not
  // shift it.
  const ostrel::Vector3 modularAt = townModular->transform()->position();

  LevelLoader::InitializeBattleboardEnvironment(2);
  f.engine.Tick(0.02f);
  boards = ostrel::GameObject::FindGameObjectsWithTag("Battleboard");
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0], first);
  auto* visuals = first->GetComponent<BBVisuals>();
  // The references are tested again: the parts have to outlive the battleboard they came from.
  ASSERT_TRUE(townModular && townEdges && townFx);
  EXPECT_EQ(visuals->Modular[1].get(), townModular.get());
  EXPECT_EQ(visuals->CommonEdges[1].get(), townEdges.get());
  // All three moved parts must end up under the visuals of the first battleboard's second board,
  // so they follow it when it is moved or hidden.
  ostrel::Transform* target = visuals->BoardVisualsParent[1]->transform();
  for (const auto& moved : {townModular, townEdges, townFx}) EXPECT_EQ(moved->transform()->parent(), target);
  // Compared with a small tolerance, as changing the parent recomputes the position in floating
  // point.
  EXPECT_NEAR((townModular->transform()->position() - modularAt).magnitude(), 0.0f, 1e-4f);
  EXPECT_NE(ostrel::GameObject::Find("Battleboard/BoardVisuals2/Modular2/Houses_2"), nullptr);
  EXPECT_FALSE(visuals->RightEdge[0]->activeSelf());
  // The camera looks at the middle of the two boards.
  const ostrel::Vector3 centre = (visuals->BoardQuadParent[0]->transform()->position() +
                                  visuals->BoardQuadParent[1]->transform()->position()) * 0.5f;
  EXPECT_NEAR((f.battleboard->FocalPoint() - centre).magnitude(), 0.0f, 1e-4f);
  // The first root was put at x = 10 and its two boards lie evenly on either side of it, so their
  // middle has the same x.
  EXPECT_NEAR(centre.x, 10.0f, 1e-4f);
  // The first scene's manager serves the joined boards.
  ASSERT_TRUE(BBManager::IsInitialized());
  EXPECT_EQ(BBManager::Instance()->gameObject(), first);
  // The river now runs along row 0: corners 2 and 3 of board 1, then 0 and 1 of board 2. It meets
  // at the seam between 3 and 0, so the merged boards must still be linked as neighbours.
  BBManager::Instance()->Initialize({Board(BattleboardSkins::Grass, Flags({2, 3})), Board(BattleboardSkins::Town, Flags({0, 1}))});
  float turn = -1;
  EXPECT_EQ(PieceAt(BBManager::Instance()->Board1.get(), 3, &turn), "River_Nub");
  EXPECT_FLOAT_EQ(turn, 90.0f);
  EXPECT_EQ(PieceAt(BBManager::Instance()->Board2.get(), 0), "River_Nub");
  // Both scenes are unloaded, though just the first still holds a tagged battleboard.
  Unload(f.engine, "BattleBoard_Town");
  Unload(f.engine, "BattleBoard_Forest");
}

// The catalogue of the data folder with every product owned.
void LoadContent(std::shared_ptr<ContentSet>& content) {
  // The order counts: the set is made current, the collection gets its database, the ownership
  // flags are stored, and the collection is loaded last with those flags in place. The caller
  // holds the set through the reference for the length of its test.
  content = ContentSet::Load("content");
  content->MakeCurrent();
  UserCollectionManager::Initialize(content->database());
  // Ownership is a preference kept under the product's name, so this makes every listed product
  // count as owned.
  for (const auto& product : UserCollectionManager::GetProducts(false, true))
    if (product) MOSK::Common::MOSKPlayerPrefs::SetBool(product->name(), true);
  UserCollectionManager::LoadUserCollection();
}

TEST_F(ScenesTest, EmptyAndTilesBuildATileMapAdventure) {
  MOSK::VARN::testing::GameSceneFixture f;
  std::shared_ptr<ContentSet> content;
  LoadContent(content);
  RegisterScenes();  // the fixture's session took the save services; the start scene installs them
  MapServices::SetSaves(&SaveGameMapServices::Instance());
  ostrel::GameObject* loaderObject = ostrel::GameObject::Create("LevelLoader");
  auto* loader = loaderObject->AddComponent<LevelLoader>();
  // A fixed seed makes the map build repeatable; 11 must turn up again in the record's
  // LastUsedSeed.
  loader->SeedSource = [] { return 11; };
  AdventureModel* model = UserCollectionManager::GetAdventure(1, false);
  ASSERT_NE(model, nullptr);
  // The model belongs to the shared catalogue, so its path is remembered and put back once the
  // load is over.
  const std::string shippedPrefab = model->Prefab.Path;
  // The shipped adventure's builder under an adventure object.
  ostrel::ObjectTemplate::Register("Adventures/ScenesTest", [](ostrel::GameObject& root) {
    // The loader needs an Adventure component on the root, so the shipped template is placed as a
    // child of an object that has one.
    root.AddComponent<Adventure>();
    ostrel::Instantiate(ostrel::ObjectTemplate::Load("adventures/Adventure_TheNorthPass"), root.transform());
  });
  model->Prefab.SetPath("Adventures/ScenesTest");

  bool done = false;
  // The lambda takes its state as parameters and captures nothing. The closure is a temporary that
  // dies with this statement while the coroutine runs on; parameters are copied into the
  // coroutine's frame, captures would dangle.
  loader->StartCoroutine([](LevelLoader* l, std::shared_ptr<SerializedGame> r, AdventureModel* m, bool* d) -> ostrel::Routine {
    ostrel::Routine load = l->CoroutineLoadGameScene(r, m, l->NextSeed());
    co_await std::move(load);
    *d = true;
  }(loader, f.record, model, &done));
  f.RunUntil([&] { return done; }, 20000, 0.05f);
  // The path and the template are put back before the assertions, because a failed ASSERT leaves
  // the function at once and would skip it.
  model->Prefab.SetPath(shippedPrefab);
  ostrel::ObjectTemplate::Unregister("Adventures/ScenesTest");

  ASSERT_TRUE(done);
  // The flag above says only that the coroutine ended; whether the load worked is reported
  // separately.
  EXPECT_FALSE(loader->LastLoadFailed());
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  ostrel::GameObject* mapObject = ostrel::GameObject::FindGameObjectWithTag("GameMap");
  ASSERT_NE(mapObject, nullptr);
  EXPECT_EQ(mapObject->scene()->name(), "Empty");
  Map* map = mapObject->GetComponent<Map>();
  ASSERT_NE(map, nullptr);
  // The controller must hold the very map that was built, not another instance.
  EXPECT_EQ(f.controller->GameMap.get(), map);
  EXPECT_FALSE(map->Sections.empty());
  // The map's tiles came from the bucket of the "Tiles" scene (which the
  // builder hides once the map stands).
  ASSERT_NE(StandardTileBucketManager::Instance(), nullptr);
  TileBucket* bucket = StandardTileBucketManager::Instance()->StandardTiles.get();
  ASSERT_NE(bucket, nullptr);
  EXPECT_EQ(bucket->gameObject()->scene()->name(), "Tiles");
  EXPECT_EQ(bucket->gameObject()->tag(), TileBucket::kTagStandardTiles);
  // The bucket has one entry for each tile in the catalogue, whether or not this map used it.
  EXPECT_EQ(bucket->AllTiles().size(), UserCollectionManager::GetTiles(false).size());
  // A tile that is no longer available has been handed to the map. Empty entries are skipped, and
  // at least one used tile proves that the map drew on this bucket.
  int used = 0;
  for (const auto& tile : bucket->AllTiles())
    if (tile && !bucket->IsAvailable(tile->Id())) ++used;
  EXPECT_GT(used, 0);
  EXPECT_TRUE(MapTileManager::IsInitialized());
  EXPECT_EQ(f.record->LastUsedSeed, 11);
  // The build's line went to the dump in the save-games folder.
  EXPECT_TRUE(fs::exists(fs::path(SaveLoadUtility::GetSaveGamesDir()) / Builders::MapBuilder::kDumpFileName));
  EXPECT_EQ(ErrorLines(f.log), 0) << ErrorText(f.log);

  // Scenes go first, then the loader, and the static collection is cleared before the local
  // content set is released on return.
  Unload(f.engine, "Tiles");
  Unload(f.engine, "Empty");
  ostrel::Object::DestroyImmediate(loaderObject);
  UserCollectionManager::Clear();
}

TEST_F(ScenesTest, ABattleboardAdventureOfTwoSkinsBeginsOnOneJoinedBoard) {
  MOSK::VARN::testing::GameSceneFixture f;
  ostrel::GameObject* loaderObject = ostrel::GameObject::Create("LevelLoader");
  auto* loader = loaderObject->AddComponent<LevelLoader>();
  // The start scene's token manager, which the battleboard gives its terrain pools.
  ostrel::GameObject* tokensObject = ostrel::GameObject::Create("Tokens3DManager");
  // Must be in place before the load, since the controller is where the battleboard looks for the
  // manager. The pool check near the end of the test depends on it.
  f.controller->Tokens3DManager = tokensObject->AddComponent<Token3DManager>();
  AdventureModel* model = f.MakeAdventureModel(AdventureTypes::Battleboard);
  // The first skin, Quarry, selects the Rock scene and the second selects the Town scene. The
  // order also decides which battleboard survives the join.
  model->BoardSettings = {Board(BattleboardSkins::Quarry, Flags({4, 5, 6, 7})),
                          Board(BattleboardSkins::Town, Flags({4, 5}))};
  ostrel::Ref<AdventureModel> ref(model);
  // The reference is captured by value because the builder runs later, during the load. It gives
  // the adventure its model directly, with no content catalogue involved.
  ostrel::ObjectTemplate::Register("Adventures/ScenesBoardTest", [ref](ostrel::GameObject& root) {
    root.AddComponent<Adventure>()->Model = ref;
  });
  model->Prefab.SetPath("Adventures/ScenesBoardTest");

  bool done = false;
  loader->StartCoroutine([](LevelLoader* l, std::shared_ptr<SerializedGame> r, AdventureModel* m, bool* d) -> ostrel::Routine {
    ostrel::Routine load = l->CoroutineLoadGameScene(r, m, 5);
    co_await std::move(load);
    *d = true;
  }(loader, f.record, model, &done));
  f.RunUntil([&] { return done; }, 500, 0.05f);
  ostrel::ObjectTemplate::Unregister("Adventures/ScenesBoardTest");
  ASSERT_TRUE(done);
  EXPECT_FALSE(loader->LastLoadFailed());
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Battleboard_Rock));
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Battleboard_Town));
  // Only the scenes for the two skins may be loaded: no third skin, and no tile bucket, which a
  // battleboard adventure does not use.
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Battleboard_Forest));
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  std::vector<ostrel::GameObject*> boards = ostrel::GameObject::FindGameObjectsWithTag("Battleboard");
  ASSERT_EQ(boards.size(), 1u);
  // The surviving battleboard is the one from the first setting's scene.
  EXPECT_EQ(boards[0]->scene()->name(), "BattleBoard_Rock");
  BBManager* manager = BBManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->gameObject(), boards[0]);
  // The adventure's settings reached the boards: the river crosses the seam, the skins are on.
  float turn = -1;
  // PieceAt reads the corner's children whatever their visibility, so the pieces are found
  // although the grid itself is hidden.
  EXPECT_EQ(PieceAt(manager->Board1.get(), 7, &turn), "River_Nub");
  EXPECT_FLOAT_EQ(turn, 90.0f);
  EXPECT_EQ(PieceAt(manager->Board2.get(), 4, &turn), "River_Nub");
  EXPECT_FLOAT_EQ(turn, 90.0f);
  EXPECT_EQ(manager->Board1->GroundFlat[0]->GetComponent<ostrel::MeshRenderer>()->sharedMaterial(), manager->MatQuarry);
  EXPECT_EQ(manager->Board2->GroundFlat[0]->GetComponent<ostrel::MeshRenderer>()->sharedMaterial(), manager->MatTown);
  EXPECT_FALSE(manager->Board1->RiverEdgeGrid->gameObject()->activeSelf());  // a new adventure hides the river
  EXPECT_NE(ostrel::GameObject::Find("Battleboard/BoardVisuals2/Modular2/Houses_2"), nullptr);
  EXPECT_NE(f.controller->Tokens3DManager->GetPiecesPool(TokenTypes::Terrain_Fire), nullptr);
  EXPECT_EQ(f.controller->CurrentAdventure()->Model.get(), model);
  EXPECT_EQ(ErrorLines(f.log), 0) << ErrorText(f.log);
  // The loaded scenes are removed before the token manager and the loader that served them.
  for (const char* name : {"BattleBoard_Town", "BattleBoard_Rock", "Empty"}) Unload(f.engine, name);
  ostrel::Object::DestroyImmediate(tokensObject);
  ostrel::Object::DestroyImmediate(loaderObject);
}

TEST_F(ScenesTest, RestAndMapScenesServeTheLoader) {
  MOSK::VARN::testing::GameSceneFixture f;
  ostrel::GameObject* loaderObject = ostrel::GameObject::Create("LevelLoader");
  auto* loader = loaderObject->AddComponent<LevelLoader>();
  // The upcoming adventure is 3, the alternatives repeat it next to 5, and 1 then 2 are done. This
  // covers a duplicate, an adventure without a location, and both a walked and a new path.
  f.record->CurrentAdventureId = 3;
  f.record->AlternativeAdventureIds = {5, 3};
  f.record->CompletedAdventureIds = {1, 2};

  bool done = false;
  loader->StartCoroutine([](LevelLoader* l, bool* d) -> ostrel::Routine {
    // Loads the rest area in its dungeon look and asks for the map room as the scene to show, so
    // both scenes are present but one is visible.
    ostrel::Routine rest = l->CoroutineLoadRestScene(RestAreaTypes::Dungeon, Scene::MapRoom);
    co_await std::move(rest);
    *d = true;
  }(loader, &done));
  f.RunUntil([&] { return done; }, 200, 0.05f);
  ASSERT_TRUE(done);
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::MapRoom);
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "MapRoom");
  // The services hand out interfaces; the casts reach the scenes' concrete classes, and give null
  // if something else or nothing is installed.
  auto* room = dynamic_cast<MapRoomVisuals*>(FrontEndServices::MapRoom());
  auto* area = dynamic_cast<RestAreaVisuals*>(FrontEndServices::RestArea());
  ASSERT_TRUE(room && area);
  // The rest area is hidden as a whole, yet its dungeon look is already chosen underneath for when
  // it is shown.
  EXPECT_TRUE(room->MapParent()->activeSelf());
  EXPECT_FALSE(area->RestLocationsParent()->activeSelf());
  EXPECT_TRUE(area->VisualsDungeon->activeSelf());
  EXPECT_FALSE(area->VisualsForest->activeSelf());
  EXPECT_FALSE(room->IsBlurred());
  // The room comes from its template: sockets at the locations of the
  // upcoming adventure first (3), none for 5 (no location), 3 again.
  ASSERT_EQ(room->MapLocationSockets.size(), 3u);
  ASSERT_NE(room->GetMapLocation(3), nullptr);
  EXPECT_EQ(room->GetMapLocation(5), nullptr);
  EXPECT_TRUE(room->MapLocationSockets[0]->activeSelf());
  EXPECT_FALSE(room->MapLocationSockets[1]->activeSelf());
  EXPECT_TRUE(room->MapLocationSockets[2]->activeSelf());
  // The first socket and the campfire both stand at the location of adventure 3, the upcoming one.
  EXPECT_EQ(room->MapLocationSockets[0]->transform()->position(), room->GetMapLocation(3)->position());
  EXPECT_EQ(room->MapCampfire->transform()->position(), room->GetMapLocation(3)->position());
  // Completed 1 then 2: the walked path shows, 2 -> 3 waits for the first Continue.
  EXPECT_EQ(room->PreviousCompletedAdventureId(), 2);
  ASSERT_NE(room->GetMapPath(1, 2), nullptr);
  EXPECT_TRUE(room->GetMapPath(1, 2)->activeSelf());
  EXPECT_EQ(room->MostRecentlyCompletedPath(), room->GetMapPath(2, 3));
  EXPECT_FALSE(room->GetMapPath(2, 3)->activeSelf());
  ASSERT_TRUE(room->MapMipMapAnim);
  EXPECT_TRUE(room->MapMipMapAnim->IsPlaying("MipMapBias_Idle"));

  // Back to the title screen: its backdrop is up; leaving the scenes takes their services away.
  ASSERT_TRUE(Load(f.engine, "Titlescreen"));
  ASSERT_TRUE(MOSK::Common::TitlescreenVisuals::IsInitialized());
  EXPECT_NE(MOSK::Common::TitlescreenVisuals::Instance()->gameObject()->GetComponent<ostrel::Animator>(), nullptr);
  // Hiding the map must switch off its camera along with the room, while the scene itself stays
  // loaded.
  room->MapVisual(false);
  EXPECT_FALSE(room->MapParent()->activeSelf());
  EXPECT_FALSE(room->MapCameraParent()->activeSelf());
  for (const char* name : {"RestLocations", "MapRoom", "Titlescreen"}) Unload(f.engine, name);
  // The services refer to objects inside these scenes, so they must be empty again once the scenes
  // are gone.
  EXPECT_EQ(FrontEndServices::MapRoom(), nullptr);
  EXPECT_EQ(FrontEndServices::RestArea(), nullptr);
  EXPECT_FALSE(MOSK::Common::TitlescreenVisuals::IsInitialized());
  ostrel::Object::DestroyImmediate(loaderObject);
}

TEST_F(ScenesTest, ARetriedStartKeepsOneOfEachLongLivedObject) {
  // mkdtemp writes the unique name over the six X characters in place, so this has to be a
  // writable array and not a pointer to a literal.
  char dir[] = "/tmp/varn-scenes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string home = dir;
  // Set before the start scene loads, so that saves, cache and preferences land in the temporary
  // home and not in the user's own folders.
  ostrel::Application::SetPersistentDataPath(home);
  ostrel::Application::SetTemporaryCachePath(home + "/cache");
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  {
    // The inner scope destroys the engine before the paths are reset and the home folder is
    // deleted.
    ostrel::Engine engine;
    ASSERT_TRUE(ostrel::SceneManager::LoadSceneAsync(kStartScene, ostrel::LoadSceneMode::Single));
    engine.TickFrames(5, 0.02f);
    ASSERT_TRUE(LevelLoader::IsInitialized());
    EXPECT_EQ(LevelLoaderScenes::LaunchScene(), Scene::Titlescreen);
    // Retry: the failed start's application object goes, "Start" loads again.
    if (PersistentGameObject::IsInitialized()) ostrel::Object::Destroy(PersistentGameObject::Instance()->gameObject());
    // The second load meets long-lived objects that survived the first, which is where duplicates
    // could appear.
    ASSERT_TRUE(ostrel::SceneManager::LoadSceneAsync(kStartScene, ostrel::LoadSceneMode::Single));
    engine.TickFrames(5, 0.02f);
    // Counting instances, rather than asking for the singleton, is what reveals a second copy.
    EXPECT_EQ(ostrel::FindObjectsOfType<LevelLoader>(true).size(), 1u);
    EXPECT_EQ(ostrel::FindObjectsOfType<GameData>(true).size(), 1u);
    EXPECT_EQ(ostrel::FindObjectsOfType<GameController>(true).size(), 1u);
    const auto clouds = ostrel::FindObjectsOfType<MOSK::VARN::CloudSave::VarnCloudSaveController>(true);
    ASSERT_EQ(clouds.size(), 1u);
    // The service must point at the surviving controller, not at one that a repeated load removed.
    EXPECT_EQ(ScenarioServices::CloudSave(), clouds[0]);
    EXPECT_EQ(clouds[0]->gameObject()->scene(), GameController::Instance()->gameObject()->scene());
    // Two pools, in line with the circle and hexagon pool templates, and not four after the second
    // load.
    EXPECT_EQ(ostrel::FindObjectsOfType<Token3DPool>(true).size(), 2u);
    EXPECT_EQ(LevelLoader::Instance()->gameObject()->scene(), GameController::Instance()->gameObject()->scene());
    // The tile maps' board pieces find their pools.
    Token3DManager* tokens = GameController::Instance()->Tokens3DManager.get();
    ASSERT_NE(tokens, nullptr);
    // A few token types are tried by number; for each one the manager must find a filled pool and
    // a material.
    for (TokenTypes type : {static_cast<TokenTypes>(1), static_cast<TokenTypes>(7), static_cast<TokenTypes>(31),
                            static_cast<TokenTypes>(33)}) {
      Token3DPool* pool = tokens->GetTokenPool(type);
      ASSERT_NE(pool, nullptr);
      ASSERT_TRUE(pool->Pool);
      EXPECT_NE(pool->GetOpaqueMaterial(type), nullptr);
      ostrel::GameObject* token = pool->Pool->Spawn();
      ASSERT_NE(token, nullptr);
      EXPECT_NE(token->GetComponent<ostrel::MeshRenderer>(), nullptr);
      // The token goes back to its pool, so the next type starts from an unchanged state.
      pool->Pool->Return(token);
    }
    // The SDK shell's navigation reads the default input, under a root layer,
    // and one dispatcher outlives the reload.
    auto* navigation = ostrel::FindObjectOfType<KelvaneNet::UserInterface::UINavigationManager>();
    ASSERT_NE(navigation, nullptr);
    EXPECT_NE(dynamic_cast<KelvaneNet::UserInterface::DefaultUINavigationInput*>(navigation->navigationInput.get()),
              nullptr);
    EXPECT_NE(navigation->GetComponent<KelvaneNet::UserInterface::FocusableLayer>(), nullptr);
    const auto dispatchers = ostrel::FindObjectsOfType<ostrel::canvas::EventSystem>(true);
    ASSERT_EQ(dispatchers.size(), 1u);
    EXPECT_EQ(dispatchers[0]->gameObject()->scene(), LevelLoader::Instance()->gameObject()->scene());
    for (const char* button : {"Tab", "Shift", "Previous", "Next", "Edit", "Submit", "Horizontal"}) {
      // Each name must exist in the input map, which is searched by name here just as it is looked
      // up at run time.
      const auto& axes = ostrel::Input::axes();
      EXPECT_TRUE(std::any_of(axes.begin(), axes.end(), [&](const ostrel::InputAxis& a) { return a.name == button; }))
          << button;
    }
    EXPECT_EQ(MapServices::Saves(), &SaveGameMapServices::Instance());
    EXPECT_EQ(MapServices::Saves()->GetSaveGamesDir(), SaveLoadUtility::GetSaveGamesDir());
    // Shut down while the home folder and its paths are still valid, so that anything written on
    // the way out has a place to go.
    engine.Shutdown();
  }
  // The start scene installed the save services for the whole run, so they are taken out again for
  // the next test.
  MapServices::SetSaves(nullptr);
  ostrel::PlayerPrefs::SetFile("");
  ostrel::Application::SetPersistentDataPath("");
  // With an error code remove_all reports a failed clean-up without throwing, so it cannot fail
  // the test.
  std::error_code ec;
  fs::remove_all(home, ec);
}

// The shell carries the hub's launcher, and the account connector of the
// start-up asks the hub's private-token gate: offline it fails at once, with
// the gate's Warning and no error.
TEST_F(ScenesTest, TheConnectorAsksTheHubsGateThroughTheShellsLauncher) {
  char dir[] = "/tmp/varn-scenes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string home = dir;
  ostrel::Application::SetPersistentDataPath(home);
  ostrel::Application::SetTemporaryCachePath(home + "/cache");
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  // Forces the device offline so that the outcome does not depend on the network of the machine
  // running the test.
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  {
    ostrel::Engine engine;
    ostrel::LogCapture log;
    ASSERT_TRUE(ostrel::SceneManager::LoadSceneAsync(kStartScene, ostrel::LoadSceneMode::Single));
    engine.TickFrames(5, 0.02f);
    ASSERT_TRUE(KelvaneNet::Foundation::CoreApplication::HasInstance());
    auto* launcher = dynamic_cast<KelvaneNet::UserInterface::CommunityHubLauncher*>(
        KelvaneNet::Foundation::CoreApplication::Instance()->CommunityHubLauncher());
    ASSERT_NE(launcher, nullptr);
    // Counters rather than flags, so that an answer given twice would show.
    int failed = 0, succeeded = 0;
    StartupServices::RequireOnlineStatus([&] { ++succeeded; }, [&] { ++failed; }, false);
    // The launcher starts out idle; it is the request above that makes it launch the hub.
    EXPECT_TRUE(launcher->IsCommunityHubLaunched());
    // The application hands the shell and the launcher their shipped skins: no fallback.
    EXPECT_NE(launcher->communityHubSkin, nullptr);
    EXPECT_NE(KelvaneNet::Foundation::CoreApplication::Instance()->InterfaceSkin, nullptr);
    EXPECT_FALSE(log.Contains("Community Hub Skin not provided"));
    EXPECT_FALSE(log.Contains("Interface Skin not provided"));
    // No frame runs between the request and this check, so the failure has to arrive before the
    // call returns.
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(succeeded, 0);
    EXPECT_EQ(ErrorLines(log), 0) << ErrorText(log);
    engine.Shutdown();
  }
  // An empty value lifts the override and gives later tests the real reachability back.
  ostrel::NetworkStatus::SetOverride(std::nullopt);
  ostrel::PlayerPrefs::SetFile("");
  ostrel::Application::SetTemporaryCachePath("");
  ostrel::Application::SetPersistentDataPath("");
  std::error_code ec;
  fs::remove_all(home, ec);
}

// The front end's online calls reach the start scene's cloud save: the full
// sync uploads a local slot and marks it, and a delete removes both copies.
TEST_F(ScenesTest, TheFrontEndSyncsAndDeletesThroughTheStartScenesCloudSave) {
  char dir[] = "/tmp/varn-scenes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string home = dir;
  ostrel::Application::SetPersistentDataPath(home);
  ostrel::Application::SetTemporaryCachePath(home + "/cache");
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  fs::create_directories(home + "/downloads");
  {
    ostrel::Engine engine;
    ASSERT_TRUE(ostrel::SceneManager::LoadSceneAsync(kStartScene, ostrel::LoadSceneMode::Single));
    engine.TickFrames(5, 0.02f);
    auto* controller = ostrel::FindObjectOfType<MOSK::VARN::CloudSave::VarnCloudSaveController>(true);
    ASSERT_NE(controller, nullptr);
    // Declared after the engine, so it is destroyed first. The controller keeps a pointer to it,
    // which is why the backend is taken away again before the scope ends.
    MOSK::Core::CloudSave::testing::FakeCloud cloud(home + "/downloads");
    controller->SetBackend(&cloud);
    // Builds slot 0 by hand: a small save record with the GUID g0, and a log file beside it.
    fs::create_directories(SaveLoadUtility::GetSlotIndexDir(0));
    std::ofstream(SaveLoadUtility::GetSlotIndexDir(0) + "/SavedGameA")
        << R"({"SlotGUID":"g0","PartyName":"Party","Timestamp":100})";
    std::ofstream(SaveLoadUtility::GetSlotIndexDir(0) + "/LogA.txt") << "log";

    // The front end's way to the cloud save is the start scene's controller.
    MOSK::Core::CloudSave::CloudSaveController* frontEnd = FrontEndCloudSave();
    ASSERT_EQ(frontEnd, controller);
    EXPECT_TRUE(FrontEndIsOnline());
    EXPECT_FALSE(frontEnd->IsSlotSynced(0));
    // The call only starts the sync; the frames that follow, 30 x 0.1 = 3 simulated seconds, carry
    // it through.
    frontEnd->SyncLocalAndCloud();
    engine.TickFrames(30, 0.1f);
    EXPECT_TRUE(frontEnd->IsSlotSynced(0));
    // The key is the slot's GUID followed by the file name, so the save file of g0 is stored as
    // "g0/SavedGameA".
    EXPECT_EQ(cloud.objects.count("g0/SavedGameA"), 1u);
    EXPECT_EQ(frontEnd->AWSIdentityId(), cloud.IdentityId());

    // The delete is a coroutine and needs a live behaviour to run on; this empty one has no other
    // role.
    struct Deleter : ostrel::Behaviour {};
    auto* host = ostrel::GameObject::Create("Deleter")->AddComponent<Deleter>();
    host->StartCoroutine(frontEnd->CoroutineManuallyDeleteCloudSlot(0));
    engine.TickFrames(30, 0.1f);
    // The delete must reach the local folder and the uploaded object alike, and the cloud must
    // hold the DeletedGUIDs object afterwards.
    EXPECT_FALSE(fs::exists(SaveLoadUtility::GetSlotIndexDir(0)));
    EXPECT_EQ(cloud.objects.count("g0/SavedGameA"), 0u);
    EXPECT_EQ(cloud.objects.count("DeletedGUIDs"), 1u);
    // Detached before the shutdown, so the controller cannot call the fake cloud while it is being
    // torn down.
    controller->SetBackend(nullptr);
    engine.Shutdown();
  }
  ostrel::PlayerPrefs::SetFile("");
  ostrel::Application::SetTemporaryCachePath("");
  ostrel::Application::SetPersistentDataPath("");
  std::error_code ec;
  fs::remove_all(home, ec);
}

// The start scene's cloud save asks the shell: the device's reachability
// while no hub is launched, then the hub's cached flag; signed out, it never syncs.
TEST_F(ScenesTest, TheCloudSaveReadsReachabilityFromTheShellAndStaysIdleSignedOut) {
  char dir[] = "/tmp/varn-scenes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string home = dir;
  ostrel::Application::SetPersistentDataPath(home);
  ostrel::Application::SetTemporaryCachePath(home + "/cache");
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  {
    ostrel::Engine engine;
    ASSERT_TRUE(ostrel::SceneManager::LoadSceneAsync(kStartScene, ostrel::LoadSceneMode::Single));
    engine.TickFrames(5, 0.02f);
    auto* controller = ostrel::FindObjectOfType<MOSK::VARN::CloudSave::VarnCloudSaveController>(true);
    ASSERT_NE(controller, nullptr);
    auto* launcher = dynamic_cast<KelvaneNet::UserInterface::CommunityHubLauncher*>(
        KelvaneNet::Foundation::CoreApplication::Instance()->CommunityHubLauncher());
    ASSERT_NE(launcher, nullptr);
    // The order of the rows matters: the hub is never closed again, so the rows without it come
    // first. The last row takes the device offline with the hub running and expects the cached
    // flag to follow.
    struct Case {
      bool hubLaunched;
      ostrel::NetworkReachability device;
      bool reachable;
    } cases[] = {{false, ostrel::NetworkReachability::NotReachable, false},
                 {false, ostrel::NetworkReachability::ReachableViaLocalAreaNetwork, true},
                 {true, ostrel::NetworkReachability::ReachableViaLocalAreaNetwork, true},
                 {true, ostrel::NetworkReachability::NotReachable, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "hub " << c.hubLaunched << " reachable " << c.reachable);
      ostrel::NetworkStatus::SetOverride(c.device);
      // Launched once, at the first row that wants it, and left running for the next.
      if (c.hubLaunched && !launcher->IsCommunityHubLaunched()) launcher->LaunchCommunityHub();
      // A few frames let the hub take up the changed reachability before the controller is asked.
      engine.TickFrames(3, 0.02f);
      EXPECT_EQ(controller->HasInternetConnection(), c.reachable);
      // Nobody is signed in, so these stay false in the rows where the network is reachable as
      // well.
      EXPECT_FALSE(controller->HasInternetAndLoggedToKelvConnect());
      EXPECT_FALSE(controller->CanSyncFiles());
      EXPECT_EQ(FrontEndCloudSave(), controller);
      EXPECT_FALSE(FrontEndIsOnline());
    }
    engine.Shutdown();
  }
  ostrel::NetworkStatus::SetOverride(std::nullopt);
  ostrel::PlayerPrefs::SetFile("");
  ostrel::Application::SetTemporaryCachePath("");
  ostrel::Application::SetPersistentDataPath("");
  std::error_code ec;
  fs::remove_all(home, ec);
}

// Signed in but offline, the start-up menu's no-connection dialog is the interface's.
TEST_F(ScenesTest, TheFrontEndsNoConnectionDialogIsTheInterfaces) {
  char dir[] = "/tmp/varn-scenes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string home = dir;
  ostrel::Application::SetPersistentDataPath(home);
  ostrel::Application::SetTemporaryCachePath(home + "/cache");
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  {
    ostrel::Engine engine;
    ASSERT_TRUE(ostrel::SceneManager::LoadSceneAsync(kStartScene, ostrel::LoadSceneMode::Single));
    engine.TickFrames(5, 0.02f);
    // The dialogs belong to the interface scene, so it is loaded on top of the start scene before
    // they are looked up.
    ASSERT_TRUE(Load(engine, "UI"));
    engine.TickFrames(5, 0.02f);
    // The start-up menu shows the interface's dialog.
    KelvConnectSyncUI* dialogs = KelvConnectSyncUI::Current();
    ASSERT_NE(dialogs, nullptr);
    // Checked first, so that the later result can only come from the call.
    EXPECT_FALSE(dialogs->IsNoConnectionShown());
    dialogs->ShowNoConnection();
    engine.TickFrames(30, 0.02f);
    EXPECT_TRUE(dialogs->IsNoConnectionShown());
    engine.Shutdown();
  }
  ostrel::PlayerPrefs::SetFile("");
  ostrel::Application::SetTemporaryCachePath("");
  ostrel::Application::SetPersistentDataPath("");
  std::error_code ec;
  fs::remove_all(home, ec);
}

TEST_F(ScenesTest, TheSdkEmailPopUpIsTheGatesPromptAndTheSignInStaysTheApplications) {
  // Holds before any scene is loaded, because the fixture's registration has already installed the
  // prompt.
  EXPECT_EQ(KelvaneNet::Network::OnlineServicesRegistry::UpdateEmailPrompt(),
            &KelvaneNet::UserInterface::SSO::SSOUpdateEmailPrompt::Instance());
  char dir[] = "/tmp/varn-scenes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string home = dir;
  ostrel::Application::SetPersistentDataPath(home);
  // Its own cache: parallel tests clear the default one.
  ostrel::Application::SetTemporaryCachePath(home + "/cache");
  ostrel::PlayerPrefs::SetFile(home + "/prefs.json");
  {
    ostrel::Engine engine;
    ostrel::LogCapture log;
    ASSERT_TRUE(ostrel::SceneManager::LoadSceneAsync(kStartScene, ostrel::LoadSceneMode::Single));
    engine.TickFrames(5, 0.02f);
    ASSERT_TRUE(KelvaneNet::Foundation::CoreApplication::HasInstance());
    auto* gate =
        dynamic_cast<KelvaneNet::Network::OAuthGate*>(KelvaneNet::Foundation::CoreApplication::Instance()->OAuthGate());
    ASSERT_NE(gate, nullptr);
    // A sign-in the gate must ask for goes to the application's dialog, never
    // to the SDK's, although the skin names the SDK's template.
    int answers = 0;
    // Asks for a token while signed out, which forces the gate to look for a sign-in dialog.
    gate->GetPrivateAccessToken(false, [&](std::shared_ptr<KelvaneNet::Network::OAuthError>) { ++answers; });
    engine.TickFrames(20, 0.02f);
    // No SDK sign-in object may have been created, not even one that is hidden.
    EXPECT_EQ(ostrel::FindObjectOfType<KelvaneNet::UserInterface::SSO::SSOManager>(true), nullptr);
    EXPECT_FALSE(log.Contains("Try to InstantiateSSO twice"));
    // Without the application's dialog in the scenes the gate says so and aborts.
    if (ostrel::FindObjectOfType<KelvaneNet::Network::ISignInDialog>(true) == nullptr) {
      EXPECT_TRUE(log.Contains("No sign-in dialog is available"));
      // Exactly one answer: an aborted request still has to reach its callback, and must not do so
      // twice.
      EXPECT_EQ(answers, 1);
    }
    engine.Shutdown();
  }
  ostrel::PlayerPrefs::SetFile("");
  ostrel::Application::SetTemporaryCachePath("");
  ostrel::Application::SetPersistentDataPath("");
  std::error_code ec;
  fs::remove_all(home, ec);
}


TEST_F(ScenesTest, ASavedNodeGraphIsRestoredAndABadOneLeftAlone) {
  ostrel::Engine engine;
  ostrel::LogCapture log;
  ostrel::GameObject* go = ostrel::GameObject::Create("Node_Encounter");
  auto* fsmComponent = go->AddComponent<ostrel::graphs::FsmComponent>();
  // Builds a small graph by hand with the two states and the one variable that the saved record
  // will change. The component takes ownership when it is moved in.
  auto fsm = std::make_unique<ostrel::graphs::Fsm>();
  fsm->AddState("Hidden");
  fsm->AddState("Revealed");
  fsm->SetStartState("Hidden");
  fsm->variables().Add<int>("Visits", 0);
  fsmComponent->SetFsm(std::move(fsm));
  auto* node = go->AddComponent<GameNode>();
  // The node finds the graph component on its own object; a frame runs first so that it has done
  // so before it is asked.
  engine.Tick(0.02f);
  ASSERT_EQ(node->Fsm(), fsmComponent);

  SaveGameMapServices& saves = SaveGameMapServices::Instance();
  // Text that cannot be parsed costs one logged error and leaves the graph in its starting state.
  saves.RestoreFsm(node, "{ not json");
  EXPECT_EQ(ErrorLines(log), 1);
  EXPECT_EQ(fsmComponent->fsm()->ActiveStateName(), "Hidden");

  // A record for the same graph, in another state and with Visits at 3 instead of 0, so a restore
  // shows in both places.
  MOSK::Common::SavedFsm saved;
  saved.Name = "FSM";
  saved.ActiveStateName = "Revealed";
  saved.IntVars.emplace_back("Visits", 3);
  saves.RestoreFsm(node, ostrel::JsonUtility::ToJson(saved, false));
  EXPECT_EQ(fsmComponent->fsm()->ActiveStateName(), "Revealed");
  EXPECT_EQ(fsmComponent->fsm()->variables().FindInt("Visits")->Value(), 3);
  // Without a node the call returns quietly: the count is still the one error from the unreadable
  // record.
  saves.RestoreFsm(nullptr, "{}");
  EXPECT_EQ(ErrorLines(log), 1);
  ostrel::Object::DestroyImmediate(go);
}

}  // namespace
}  // namespace varn
