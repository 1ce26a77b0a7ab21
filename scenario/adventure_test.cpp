/*
 * Drives an Adventure through start, resume, event waits and forced stops inside a test scene.
 * Most tests build a model and an event graph, call BeginAdventure with false for a new start or
 * true for a resume, step frames by hand, then compare state and recorded calls with exact
 * expectations. Two logs carry the evidence: f.Calls() for scene services and TakeCallLog() for
 * graph states. Tests read them once beforehand just to discard what scene building recorded, so
 * moving those reads changes what a later comparison sees. The last test skips the start sequence
 * and checks how authored JSON fields become object references.
 */
#include "scenario/adventure.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "content/content_types.h"
#include "foundation/graphs/yieldable.h"
#include "map/map_tile_manager.h"
#include "map/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/graphs/fsm_testing.h"
#include "platform/widgets/ui_camera.h"
#include "scenario/game_scene_testing.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN {
namespace {

using testing::GameSceneFixture;

// GoogleTest constructs a new instance for each TEST_F, so the scene in f is not carried from one
// test to the next. Loops inside a test do share it, which is why they clear logs or stop the
// previous setup between passes.
class AdventureTest : public ::testing::Test {
 protected:
  // A routine started on the adventure; the flag is set when it ends.
  std::shared_ptr<bool> Start(Adventure* a, ostrel::Routine routine) {
    // The flag is shared because the coroutine may finish many frames after Start has returned,
    // while the test still holds its own copy to poll.
    auto done = std::make_shared<bool>(false);
    // The routine and flag are passed as parameters, not captured. Parameters are moved into the
    // coroutine frame, whereas captures would live in the temporary lambda and dangle once this
    // statement ends and the coroutine resumes later.
    a->StartCoroutine([](ostrel::Routine r, std::shared_ptr<bool> d) -> ostrel::Routine {
      co_await std::move(r);
      *d = true;
    }(std::move(routine), done));
    return done;
  }
  // Matches a whole recorded line, for tests that care whether a call happened but not about its
  // position or its neighbours.
  static bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  GameSceneFixture f{4};
};

// Reserved banners are taken from the highest id downwards and leave the free list, which stays in
// ascending order.
TEST_F(AdventureTest, ElitesReservedAtANewStart) {
  struct Row {
    int reserve;
    std::vector<int> reserved, free;
    int errors;
  };
  // The six ids are 0, 2, 3, 6, 7 and 9. Reserving 2 takes 9 then 7, leaving four free and a
  // maximum of 6 - 2 = 4 elites in play. Asking for 7 exceeds the supply: all six are reserved and
  // one error is logged.
  for (const Row& r : {Row{0, {}, {0, 2, 3, 6, 7, 9}, 0}, Row{2, {9, 7}, {0, 2, 3, 6}, 0},
                       Row{6, {9, 7, 6, 3, 2, 0}, {}, 0}, Row{7, {9, 7, 6, 3, 2, 0}, {}, 1}}) {
    // The log belongs to the shared scene, so without this the error count of one row would
    // include errors from earlier rows.
    f.log.Clear();
    AdventureModel* model = f.MakeAdventureModel();
    model->NumberReservedEliteBanners = r.reserve;
    Adventure* a = f.MakeAdventure(model, GameSceneFixture::MakeGraph("adv", {}));
    a->BeginAdventure(false);
    EXPECT_EQ(a->CurrentReservedEliteBannerIdList, r.reserved) << r.reserve;
    EXPECT_EQ(a->FreeEliteIds(), r.free) << r.reserve;
    EXPECT_EQ(a->MaxNumberOfElitesInPlay(), 6 - static_cast<int>(r.reserved.size()));
    EXPECT_EQ(f.Logged("elite banners"), r.errors) << r.reserve;
    a->ForceStopSetup();
  }
}

TEST_F(AdventureTest, ReserveQuantitiesAndResumeAgainstNewStart) {
  EnemyModel* orc = f.MakeEnemy("Orc");
  EnemyModel* wolf = f.MakeEnemy("Wolf");
  AdventureModel* model = f.MakeAdventureModel(AdventureTypes::Normal, 20);
  // Quantities expand into individual reserve entries: 3 orcs plus 1 wolf give the 4 entries
  // expected below.
  model->StartingEnemyReserveList = {EnemyQuantity{ContentRef<EnemyModel>(orc), 3}, EnemyQuantity{ContentRef<EnemyModel>(wolf), 1}};
  model->NumberReservedEliteBanners = 1;
  Adventure* fresh = f.MakeAdventure(model, GameSceneFixture::MakeGraph("adv", {}));
  // A round other than 1 is set first so that the later check proves a new start resets it, not
  // that it was 1 already.
  f.vars->SetRound(4);
  fresh->BeginAdventure(false);
  EXPECT_EQ(fresh->CurrentEnemyReserveList.size(), 4u);
  EXPECT_EQ(fresh->GetUnitsReservedCount(orc), 3);
  EXPECT_EQ(fresh->ThreatMax, 20);
  EXPECT_EQ(f.vars->Round(), 1);
  EXPECT_TRUE(fresh->IsRunningSetup());
  fresh->ForceStopSetup();

  Adventure* resumed = f.MakeAdventure(model, GameSceneFixture::MakeGraph("adv", {}));
  // The value differs from the model's 20, so a resume that reapplied the model's threat would
  // fail the checks on ThreatMax and on the "threat.max 13" call.
  resumed->ThreatMax = 13;  // restored from the save
  f.vars->SetRound(4);
  f.Calls();
  resumed->BeginAdventure(true);
  // Resuming does not refill the reserves from the model, even though the model asks for four
  // enemies and one elite banner. Filling them here would add to or replace what a save restores.
  EXPECT_TRUE(resumed->CurrentEnemyReserveList.empty());
  EXPECT_TRUE(resumed->CurrentReservedEliteBannerIdList.empty());
  EXPECT_EQ(resumed->ThreatMax, 13);
  EXPECT_EQ(f.vars->Round(), 4);
  EXPECT_FALSE(resumed->IsRunningSetup());
  EXPECT_EQ(f.Calls(), (std::vector<std::string>{"audio.adventurePlaylist", "threat.max 13", "world.zoom 0.500000"}));
  EXPECT_EQ(ostrel::ui::UICamera::fallThrough(), f.world->gameObject());
  EXPECT_TRUE(f.world->gameObject()->activeSelf());
  EXPECT_FALSE(f.battleboard->gameObject()->activeSelf());
}

// Pins down how many frames an event wait costs. An event with no state to run must end inside
// Start, before a single frame passes, and must not reach the graph.
TEST_F(AdventureTest, ProcessEventFrameCounts) {
  auto graph = GameSceneFixture::MakeGraph("adv", {"HELD"}, {"DECLARED"}, "hold");
  Adventure* a = f.MakeAdventure(f.MakeAdventureModel(), std::move(graph));
  f.Frames(1);
  ostrel::graphs::testing::TakeCallLog();
  auto unused = Start(a, a->CoroutineProcessEvent("UNUSED"));
  EXPECT_TRUE(*unused);  // no frame
  auto declared = Start(a, a->CoroutineProcessEvent("DECLARED"));
  EXPECT_TRUE(*declared);
  EXPECT_TRUE(ostrel::graphs::testing::TakeCallLog().empty());  // neither was sent

  auto held = Start(a, a->CoroutineProcessEvent("HELD"));
  auto* y = a->gameObject()->GetComponent<Common::IYieldableComponent>();
  // The yieldable's state is 1 while the event is being processed. The wait ends one frame after
  // it drops to 0, regardless of how many frames have gone by before that.
  EXPECT_EQ(y->ProcessingState(), 1);
  f.Frames(3);
  EXPECT_FALSE(*held);
  y->SetProcessingState(0);  // what FinishProcessingEvent does
  f.Frames(1);
  EXPECT_TRUE(*held);

  // Without a yieldable the wait lasts until the graph finishes.
  Adventure* plain = f.MakeAdventure(f.MakeAdventureModel(), GameSceneFixture::MakeGraph("plain", {"GO"}, {}, "hold"), false);
  f.Frames(1);
  auto waiting = Start(plain, plain->CoroutineProcessEvent("GO"));
  f.Frames(3);
  EXPECT_FALSE(*waiting);
  // The same "hold" graph is used here, so only finishing it explicitly releases the wait; three
  // frames alone do not.
  plain->GetFSM()->fsm()->Finish();
  f.Frames(1);
  EXPECT_TRUE(*waiting);
}

// Records the full order of a new start, from playlist and zoom to the hero phase title and the
// autosave. The comparison is exact, so an added, dropped or reordered service call fails it.
TEST_F(AdventureTest, SetupTrace) {
  Adventure* a = f.MakeAdventure(f.MakeAdventureModel(AdventureTypes::Normal, 20),
                                 GameSceneFixture::MakeGraph("adv", {"SCENARIO_BEGIN", "ROUND_START"}));
  f.Frames(1);
  f.Calls();
  ostrel::graphs::testing::TakeCallLog();
  a->BeginAdventure(false);
  // Both conditions are needed: stopping as soon as setup ends could cut the trace before
  // "ui.autosave false" and check the save file too early. The 200 bounds the wait if either never
  // comes true.
  f.RunUntil([&] { return !a->IsRunningSetup() && !f.ui->autoSaving; }, 200);
  EXPECT_FALSE(a->IsRunningSetup());
  EXPECT_EQ(f.Calls(), (std::vector<std::string>{
                           "audio.adventurePlaylist", "threat.max 20", "world.zoom 0.500000",
                           "ui.resetForScene Game", "menu.clear", "ui.locked false",
                           "ui.objectiveKey UI_DEFAULT_OBJECTIVE", "ui.clearRules", "menu.clear", "threat.reset", "round.hide false", "round.title UI_PHASE_HERO", "round.show true",
                           "round.hide true", "ui.autosave true", "ui.autosave false"}));
  // SCENARIO_BEGIN is entered and left before ROUND_START is entered. ROUND_START has no OnExit
  // because the graph is still in it when the run stops.
  const auto graphCalls = ostrel::graphs::testing::TakeCallLog();
  EXPECT_EQ(graphCalls, (std::vector<std::string>{"adv.SCENARIO_BEGIN.OnEnter", "adv.SCENARIO_BEGIN.OnExit",
                                                 "adv.ROUND_START.OnEnter"}));
  EXPECT_TRUE(f.data->LastSaveSucceeded());
  EXPECT_TRUE(std::filesystem::exists(SaveLoadUtility::GetFilePath(0, false)));
}

TEST_F(AdventureTest, ForceStopDuringScenarioBeginOpensNoRound) {
  Adventure* a = f.MakeAdventure(f.MakeAdventureModel(), GameSceneFixture::MakeGraph("adv", {"SCENARIO_BEGIN", "ROUND_START"}, {}, "hold"));
  f.Frames(1);
  ostrel::graphs::testing::TakeCallLog();
  a->BeginAdventure(false);
  // The held SCENARIO_BEGIN state keeps setup waiting, so the stop below lands in the middle of
  // the sequence.
  f.Frames(2);
  EXPECT_TRUE(a->IsRunningSetup());
  f.Calls();
  a->ForceStopSetup();
  // Frames continue after the stop to show that no leftover coroutine goes on to open the round or
  // autosave.
  f.Frames(20);
  EXPECT_FALSE(a->IsRunningSetup());
  const auto calls = f.Calls();
  EXPECT_FALSE(Has(calls, "round.title UI_PHASE_HERO"));
  EXPECT_FALSE(Has(calls, "ui.autosave true"));
  EXPECT_EQ(ostrel::graphs::testing::TakeCallLog(), (std::vector<std::string>{"adv.SCENARIO_BEGIN.OnEnter", "adv.SCENARIO_BEGIN.OnExit"}));
}

TEST_F(AdventureTest, BattleboardSceneryAndRivers) {
  // The board object and the tile manager have to exist before BeginAdventure, which reaches them
  // through the scene and not through the fixture's arguments.
  ostrel::GameObject* boardObject = ostrel::GameObject::Create("Battleboard");
  boardObject->SetTag("Battleboard");
  ostrel::GameObject* managerObject = ostrel::GameObject::Create("MapTileManager");
  managerObject->AddComponent<MapTileManager>();
  AdventureModel* model = f.MakeAdventureModel(AdventureTypes::Battleboard);
  model->BoardSettings.resize(2);
  model->BoardSettings[1].Skin = Battleboard::BattleboardSkins::Town;
  // A new start and a resume share everything checked here except the rivers, which are off for
  // the first and on for the second.
  for (bool resuming : {false, true}) {
    Adventure* a = f.MakeAdventure(model, GameSceneFixture::MakeGraph("bb", {}));
    f.Calls();
    a->BeginAdventure(resuming);
    const auto calls = f.Calls();
    EXPECT_TRUE(Has(calls, "audio.battleboardPlaylist"));
    EXPECT_TRUE(Has(calls, "battleboard.zoom 0.500000"));
    EXPECT_TRUE(Has(calls, "board.init 2"));
    EXPECT_TRUE(Has(calls, "board.skin 1=2"));
    EXPECT_TRUE(Has(calls, resuming ? "board.rivers on" : "board.rivers off"));
    EXPECT_EQ(ostrel::ui::UICamera::fallThrough(), f.battleboard->gameObject());
    EXPECT_FALSE(f.world->gameObject()->activeSelf());
    // Centre 5 with half-width 15 means the visible area runs from x = -10 to x = 20.
    const ostrel::Bounds total = MapTileManager::Instance()->VisibleBounds();
    EXPECT_FLOAT_EQ(total.center.x, 5.0f);
    EXPECT_FLOAT_EQ(total.extents.x, 15.0f);
    a->ForceStopSetup();
  }
  ostrel::Object::DestroyImmediate(managerObject);
  ostrel::Object::DestroyImmediate(boardObject);
}

TEST_F(AdventureTest, HiddenTilesGetCloudsAndBoundsCoverAllTiles) {
  testing::MapFixture map;
  ostrel::GameObject* managerObject = ostrel::GameObject::Create("MapTileManager");
  managerObject->AddComponent<MapTileManager>();
  ostrel::GameObject* mapObject = ostrel::GameObject::Create("Map");
  Map* board = mapObject->AddComponent<Map>();
  Section* section = ostrel::GameObject::Create("Section")->AddComponent<Section>();
  section->transform()->SetParent(mapObject->transform(), false);
  std::vector<Tile*> tiles;
  for (int i = 0; i < 3; ++i) {
    Tile* t = map.MakeTile("tile A" + std::to_string(i) + "\nhex 0,0 A\nspace A Hall\n", 10 + i, section->transform());
    // Tiles sit at x = 0, 4 and 8, so bounds taken from one tile alone could not pass the coverage
    // check at the end.
    t->transform()->SetPosition(ostrel::Vector3(4.0f * static_cast<float>(i), 0.0f, 0.0f));
    section->Add(t);
    tiles.push_back(t);
  }
  board->Add(section);
  f.controller->GameMap = board;
  AdventureModel* model = f.MakeAdventureModel();
  model->IsPreGenerated = true;
  Adventure* a = f.MakeAdventure(model, GameSceneFixture::MakeGraph("adv", {}));
  a->BeginAdventure(false);  // a new pre-generated map starts hidden
  for (Tile* t : tiles) {
    EXPECT_FALSE(t->IsVisible());
    // This must stay an ASSERT ahead of the lookup: operator[] on a missing key would insert an
    // empty entry, and the next lines would dereference null.
    ASSERT_TRUE(map.highlights()->tileClouds.count(t->gameObject())) << t->gameObject()->name();
    ostrel::GameObject* cloud = map.highlights()->tileClouds[t->gameObject()].get();
    EXPECT_TRUE(cloud->activeSelf());
    EXPECT_FLOAT_EQ(cloud->transform()->position().z, -0.5f);
    EXPECT_NEAR(cloud->transform()->position().x, t->Bounds().center.x, 1e-4f);
  }
  const ostrel::Bounds total = MapTileManager::Instance()->TotalBounds();
  for (Tile* t : tiles) {
    // The small tolerance absorbs float rounding when separate tile bounds are merged into one.
    EXPECT_LE(total.min().x, t->Bounds().min().x + 1e-4f);
    EXPECT_GE(total.max().x, t->Bounds().max().x - 1e-4f);
  }
  a->ForceStopSetup();
  ostrel::Object::DestroyImmediate(mapObject);
  ostrel::Object::DestroyImmediate(managerObject);
}


// Adventure templates name their model by asset name and their custom tiles
// and timers by local reference; a model name that does not resolve leaves
// the field empty with its authored name kept.
TEST(AdventureTemplateTest, AuthoredFieldsResolveFromATemplate) {
  GameSceneFixture f;
  AdventureModel* model = f.MakeAdventureModel();
  model->SetName("Adventure_Template");
  // Stands in for the content lookup: it assigns the model when the names match and otherwise does
  // nothing, which leaves the reference unresolved.
  class ByName : public Common::ContentLinks {
   public:
    explicit ByName(AdventureModel* m) : model_(m) {}
    void Add(Link link) override {
      if (link.name == model_->name()) link.assign(model_);
    }

   private:
    AdventureModel* model_;
  };
  // Local references use a child's "id", not its "name". "bucket" therefore resolves to the object
  // called "CustomTiles", and the name checks below tell the two apart.
  const char* text = R"({
    "name": "Adventure_Template",
    "components": [{"type": "MOSK.VARN.Adventure", "fields": {
        "Model": "%MODEL%",
        "CustomTiles": {"component": "MOSK.VARN.TileBucket", "object": "bucket"},
        "Timers": [{"component": "ostrel.graphs.FsmComponent", "object": "timer"}]}}],
    "children": [
      {"id": "bucket", "name": "CustomTiles", "components": [{"type": "MOSK.VARN.TileBucket"}]},
      {"id": "timer", "name": "Timer", "components": [{"type": "ostrel.graphs.FsmComponent",
          "fields": {"fsm": {"name": "Timer", "states": [{"name": "Idle"}]}}}]}]})";
  for (const std::string name : {"Adventure_Template", "Adventure_Unknown"}) {
    SCOPED_TRACE(name);
    std::string json = text;
    // 7 is the length of the %MODEL% placeholder.
    json.replace(json.find("%MODEL%"), 7, name);
    ByName links(model);
    // The scope is declared after links, so it is destroyed first and never outlives the object it
    // points to. It stays open across both parsing and instantiation.
    Common::ContentLinks::Scope scope(&links);
    auto tmpl = ostrel::ObjectTemplate::FromJsonText("Adventure_Template", json, "test");
    ASSERT_TRUE(tmpl);
    ostrel::GameObject* go = ostrel::Instantiate(*tmpl);
    ASSERT_NE(go, nullptr);
    Adventure* adventure = go->GetComponent<Adventure>();
    ASSERT_NE(adventure, nullptr);
    // The first pass expects the model itself and the second expects null, while the authored name
    // is kept in both.
    EXPECT_EQ(adventure->Model.get(), name == "Adventure_Template" ? model : nullptr);
    EXPECT_EQ(adventure->Model.authoredName(), name);
    ASSERT_TRUE(adventure->CustomTiles);
    EXPECT_EQ(adventure->CustomTiles->gameObject()->name(), "CustomTiles");
    ASSERT_EQ(adventure->Timers.size(), 1u);
    ASSERT_TRUE(adventure->Timers[0]);
    EXPECT_EQ(adventure->Timers[0]->gameObject()->name(), "Timer");
    ostrel::Object::DestroyImmediate(go);
  }
}

}  // namespace
}  // namespace MOSK::VARN
