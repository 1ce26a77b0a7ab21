// Cost of the scenario's heavy paths:
// - a save made in the middle of an adventure (record to JSON, atomic writes,
//   the log's flush): 5 ms or less;
// - reopening a long campaign's log, which re-reads and re-resolves every
//   line: 50 ms or less for 10 000 lines;
// - capturing a mid-size adventure into its save record (20 tiles in 4
//   sections, 40 encounter nodes with graphs, 16 enemy groups): 2 ms or less;
// - restoring it: 20 ms or less, the groups, threat events and texts alone
//   and, on the fixture adventure's generated map, with the map builder's
//   restore of sections, tiles and encounters;
// - one headless frame of the game scene: 1 ms or less.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "content/user_collection.h"
#include "map/section.h"
#include "map/tile.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/core/transform.h"
#include "platform/graphs/fsm_component.h"
#include "scenario/adventure_capture.h"
#include "scenario/game_data.h"
#include "scenario/game_scene_testing.h"
#include "scenario/map_adventure_testing.h"
#include "scenario/save_load_utility.h"

namespace {

using namespace MOSK::VARN;  // NOLINT

// Times the scenario's persistence and its frame on two kinds of input. MidAdventure fills a plain
// record in memory, which the save benchmark hands to GameData and writes to a temporary
// directory. MidSizeAdventure instead builds live game objects, which the capture, restore and
// frame benchmarks read, rebuild or tick. The restores first capture a record outside the loop and
// then apply that same record in each iteration, clearing away the groups it produced while the
// timer is paused. The data path, the user collection and the console switch are process-wide, so
// set-up and tear-down order matters.
std::string TempHome() {
  char tmpl[] = "/tmp/varn-bench-XXXXXX";
  return mkdtemp(tmpl) != nullptr ? std::string(tmpl) : std::string("/tmp");
}

// A four-hero record well into an adventure: map, encounters, groups, graphs.
std::shared_ptr<SerializedGame> MidAdventure() {
  auto g = std::make_shared<SerializedGame>();
  g->CampaignId = 1;
  g->CurrentAdventureId = 3;
  g->PartyName = "The Lanterns";
  for (int h = 0; h < 4; ++h) {
    SerializedHero hero(h + 1);
    hero.HeroItemIds = {1, 2, 3, 4};
    hero.EquippedSkillIds = {5, 6, 7, 8, 9, 10};
    hero.AvailableXP = {SerializedRole(1, 3), SerializedRole(2, 5)};
    g->HeroInfo.push_back(hero);
  }
  for (int i = 0; i < 40; ++i) g->ItemIds.push_back(i);
  SerializedAdventure& a = g->AdventureData;
  for (int s = 0; s < 4; ++s) a.Sections.emplace_back(s);
  // Tiles are dealt round the four section ids by t % 4, so ids 0 and 1 occur eight times and ids
  // 2 and 3 seven times.
  for (int t = 0; t < 30; ++t) a.Tiles.emplace_back(1000 + t, t % 4);
  for (int e = 0; e < 30; ++e) {
    // The second number follows the tiles' 1000 + t, so encounter 12 carries 1012 just as tile 12
    // does.
    SerializedEncounter enc(e, 1000 + e, 0);
    MOSK::Common::SavedFsm fsm;
    fsm.Name = "FSM";
    fsm.IntVars = {MOSK::Common::SavedFsmInt("Stage", e)};
    fsm.BoolVars = {MOSK::Common::SavedFsmBool("Done", false)};
    // An encounter holds its graph as a JSON value, unlike the scene's graphs below, which are
    // stored as typed records.
    enc.Fsm = ostrel::JsonUtility::ToJsonValue(fsm);
    a.Encounters.push_back(enc);
  }
  for (int e = 0; e < 8; ++e) {
    SerializedEnemyGroup group;
    group.Id = e;
    group.StartingUnitCount = 3;
    group.UnitHealth = {3, 3, 3};
    group.UnitArmor = {1, 1, 1};
    group.UnitSorcery = {0, 0, 0};
    a.EnemiesInPlay.push_back(group);
  }
  for (int f = 0; f < 40; ++f) {
    MOSK::Common::SavedFsm fsm;
    fsm.Name = "FSM";
    fsm.GameObjectPath = "Adventure/Node" + std::to_string(f);
    fsm.ActiveStateName = "Idle";
    fsm.IntVars = {MOSK::Common::SavedFsmInt("Count", f)};
    fsm.StringVars = {MOSK::Common::SavedFsmString("Label", "text")};
    a.SceneData.FSMSaveData.push_back(fsm);
    // The transform is saved under the same path as the graph pushed just above, so each of the 40
    // nodes has one entry in both lists.
    a.SceneData.TransformSaveData.push_back({fsm.GameObjectPath, {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}});
  }
  return g;
}

void BM_MidAdventureSaveWithLogFlush(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  const std::string home = TempHome();
  // The path is set before GameData exists, so that the save and its log land in the temporary
  // directory.
  ostrel::Application::SetPersistentDataPath(home);
  {
    // The inner block ends the engine before the data path is reset and the directory is deleted.
    ostrel::Engine engine;
    auto* go = ostrel::GameObject::Create("GameData");
    GameData* data = go->AddComponent<GameData>();
    data->SetCurrentSaveIndex(0);
    GameData::Initialize(MidAdventure());
    int round = 0;
    for (auto _ : state) {
      ++round;
      // Eight new messages per iteration give the log something to flush each time; the rising
      // round number makes each batch differ from the last.
      for (int m = 0; m < 8; ++m) data->MessageCache->AddMessage("UI_PHASE_HERO", 3, round, 0);
      ostrel::Routine save = data->CoroutineSave(true, false);
      // No engine frame runs here to advance the routine, so it is stepped by hand until MoveNext
      // returns false, which puts the whole save into one iteration.
      while (save.MoveNext()) {
      }
      if (!data->LastSaveSucceeded()) state.SkipWithError("save failed");
    }
    ostrel::Object::DestroyImmediate(go);
  }
  ostrel::Application::SetPersistentDataPath("");
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_MidAdventureSaveWithLogFlush)->Unit(benchmark::kMillisecond);

void BM_ReopenTenThousandLineLog(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  const std::string home = TempHome();
  const std::string path = home + "/LogA.txt";
  {
    // The block closes the stream, and so flushes the file, before the cache opens it for reading.
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 10000; ++i) {
      const int adventure = 1 + (i / 1000);
      out << "[" << adventure << "|" << (i / 50) % 20 + 1 << "|UI_THREAT_UP|1|1|" << i << "||0]\n";
    }
  }
  SerializedGame game;
  MasterMessageCache cache;
  // The callback holds a reference to the local record, which is declared before the cache and is
  // therefore destroyed after it.
  cache.SetSaveGameSource([&] { return &game; });
  for (auto _ : state) {
    cache.OpenLogStream(path, true);
    benchmark::DoNotOptimize(cache.PageCount());
    // Closing inside the loop makes the next iteration open the file again from the start.
    cache.CloseLogStream(false);
  }
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_ReopenTenThousandLineLog)->Unit(benchmark::kMillisecond);

// Builds a live adventure by hand inside the scene fixture: a one-enemy product database, a map of
// sections, tiles and spaces, and the spawned groups. The steps depend on each other: the enemy
// must exist before the product lists it, and the collection is initialised before the adventure
// is made.
struct MidSizeAdventure {
  MidSizeAdventure() {
    orc = f.MakeEnemy("Orc", 3);
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
    product->Enemies.push_back(ContentRef<EnemyModel>(orc));
    db->Products.push_back(ContentRef<ProductModel>(product.get()));
    UserCollectionManager::Initialize(db.get());
    adventure = f.MakeAdventure(f.MakeAdventureModel(), testing::GameSceneFixture::MakeGraph("adv", {}));
    ostrel::GameObject* mapObject = ostrel::GameObject::Create("GameMap");
    auto* map = mapObject->AddComponent<Map>();
    int encounter = 0;
    for (int s = 0; s < 4; ++s) {
      ostrel::GameObject* so = ostrel::GameObject::Create("Section");
      so->transform()->SetParent(mapObject->transform(), false);
      auto* section = so->AddComponent<Section>();
      section->Id = s;
      map->Sections.push_back(section);
      for (int t = 0; t < 5; ++t) {
        auto model = ostrel::ScriptableObject::CreateInstance<TileModel>();
        // Ids are unique because a section has fewer than ten tiles: section 3, tile 4 gets 1034.
        model->HashId = 1000 + s * 10 + t;
        // The tile below takes only a raw pointer, so this list keeps the model alive for as long
        // as the scene.
        tileModels.push_back(model);
        ostrel::GameObject* to = ostrel::GameObject::Create("Tile");
        to->transform()->SetParent(so->transform(), false);
        auto* tile = to->AddComponent<Tile>();
        tile->Model = model.get();
        tile->Section = section;
        section->Tiles.push_back(tile);
        for (int sp = 0; sp < 2; ++sp) {
          ostrel::GameObject* spo = ostrel::GameObject::Create("Space");
          spo->transform()->SetParent(to->transform(), false);
          auto* space = spo->AddComponent<TileSpace>();
          space->Tile = tile;
          // The counter runs on across sections and tiles: 4 * 5 * 2 spaces take the ids 0 to 39.
          space->EncounterId = encounter++;
          ostrel::GameObject* no = ostrel::GameObject::Create("Node");
          no->transform()->SetParent(spo->transform(), false);
          auto* graph = no->AddComponent<ostrel::graphs::FsmComponent>();
          graph->SetFsm(testing::GameSceneFixture::MakeGraph("node", {"REVEALED"}));
          graph->fsm()->variables().Add<int>("Stage", sp);
          space->Node = no->AddComponent<GameNode>();
          tile->Spaces.push_back(space);
        }
      }
    }
    f.controller->GameMap = map;
    // The second argument cycles through 1, 2 and 3, so six groups are spawned with 1 and five
    // each with 2 and 3.
    for (int g = 0; g < 16; ++g) adventure->EnemiesInPlay.push_back(adventure->SpawnGroup(orc, 1 + g % 3));
  }
  // The body runs before the members are destroyed, so the manager is given null while the
  // database it was initialised with still exists.
  ~MidSizeAdventure() { UserCollectionManager::Initialize(nullptr); }

  // Declared first, so the fixture is constructed before the other members and destroyed after
  // them; the constructor's body already relies on it.
  testing::GameSceneFixture f{2};
  EnemyModel* orc = nullptr;
  Adventure* adventure = nullptr;
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<ProductModel> product;
  std::vector<std::shared_ptr<TileModel>> tileModels;
};

void BM_CaptureMidSizeAdventure(benchmark::State& state) {
  MidSizeAdventure a;
  SerializedAdventure kept;
  for (auto _ : state) {
    CaptureAdventure(kept);
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_CaptureMidSizeAdventure)->Unit(benchmark::kMicrosecond);

void BM_RestoreMidSizeAdventure(benchmark::State& state) {
  MidSizeAdventure a;
  SerializedGame game;
  // Captured once, before timing, while the 16 spawned groups are in play, so the record holds
  // them however often it is restored.
  CaptureAdventure(game.AdventureData);
  for (auto _ : state) {
    RestoreAdventure(game, nullptr);
    state.PauseTiming();
    // Each restore adds groups to the live adventure. Destroying their objects and emptying the
    // list keeps them from piling up over the iterations; entries may be null, hence the test.
    for (auto& g : a.adventure->EnemiesInPlay)
      if (g) ostrel::Object::DestroyImmediate(g->gameObject());
    a.adventure->EnemiesInPlay.clear();
    a.f.log.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestoreMidSizeAdventure)->Unit(benchmark::kMicrosecond);

void BM_HeadlessGameSceneFrame(benchmark::State& state) {
  MidSizeAdventure a;
  for (auto _ : state) a.f.engine.Tick(1.0f / 60.0f);
}
BENCHMARK(BM_HeadlessGameSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_RestoreMapAdventure(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  testing::GameSceneFixture f{2};
  testing::MapAdventure m(f);
  // Without a built map the timings would describe an empty restore, so the run is reported as
  // skipped before anything is captured.
  if (!m.Built()) {
    state.SkipWithError("the fixture map was not built");
    return;
  }
  EnemyModel* enemy = m.AnyEnemy();
  // If the content offers no enemy, no groups are spawned and the groups counter shows it.
  if (enemy != nullptr)
    for (int g = 0; g < 16; ++g) m.adventure->EnemiesInPlay.push_back(m.adventure->SpawnGroup(enemy, 1 + g % 3));
  SerializedGame game;
  CaptureAdventure(game.AdventureData);
  state.counters["tiles"] = static_cast<double>(game.AdventureData.Tiles.size());
  state.counters["encounters"] = static_cast<double>(game.AdventureData.Encounters.size());
  state.counters["groups"] = static_cast<double>(game.AdventureData.EnemiesInPlay.size());
  for (auto _ : state) {
    RestoreAdventure(game, nullptr);
    state.PauseTiming();
    // The log is searched before it is cleared below, so that an error from this restore is
    // reported instead of being timed as a success.
    for (const auto& e : f.log.entries())
      if (e.type == ostrel::LogType::Error) {
        state.SkipWithError(e.message.c_str());
        break;
      }
    for (auto& g : m.adventure->EnemiesInPlay)
      if (g) ostrel::Object::DestroyImmediate(g->gameObject());
    m.adventure->EnemiesInPlay.clear();
    // The replaced map goes at the end of the frame, as in play.
    f.engine.Tick(0.02f);
    f.log.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestoreMapAdventure)->Unit(benchmark::kMicrosecond);

}  // namespace
