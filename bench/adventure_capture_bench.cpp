// Cost of capturing a mid-size adventure into its save record (target 2 ms
// or less), of restoring its groups, threat events and texts from that record
// (20 ms or less; the map itself is rebuilt by the map builder and timed by
// map_builder_bench), and of one headless frame of the game scene (1 ms).
// The adventure: 20 tiles in 4 sections, 40 encounter nodes with graphs,
// 16 enemy groups.

#include <benchmark/benchmark.h>

#include "content/user_collection.h"
#include "map/section.h"
#include "map/tile.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scriptable_object.h"
#include "platform/engine/transform.h"
#include "platform/graphs/fsm_component.h"
#include "scenario/adventure_capture.h"
#include "scenario/game_scene_testing.h"

namespace {

using namespace MOSK::VARN;

// Times capturing, restoring and ticking an adventure that the constructor wires up by hand: a
// database with one enemy model, then a map of sections, tiles, spaces and graph nodes, then the
// enemy groups. The capture and restore calls are not handed the adventure, so they have to reach
// it through the state set up by the fixture and UserCollectionManager. Each benchmark therefore
// keeps a MidSizeAdventure alive on its stack for the whole run, and restoring also needs a record
// captured beforehand.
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
        // The factor 10 leaves room for the five tiles of a section, so no two ids clash: section
        // 2, tile 3 gives 1023, and the last tile gives 1034.
        model->HashId = 1000 + s * 10 + t;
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
    // The second argument cycles through 1, 2, 3, so the record holds groups of mixed size; g = 15
    // gives 1 again.
    for (int g = 0; g < 16; ++g) adventure->EnemiesInPlay.push_back(adventure->SpawnGroup(orc, 1 + g % 3));
  }
  // A destructor body runs before the members are destroyed, so the manager is given null while db
  // still holds the database it was pointed at.
  ~MidSizeAdventure() { UserCollectionManager::Initialize(nullptr); }

  // Declared first, so it exists before the constructor body uses it and is destroyed after the
  // shared pointers below.
  testing::GameSceneFixture f{2};
  EnemyModel* orc = nullptr;
  Adventure* adventure = nullptr;
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<ProductModel> product;
  // Tiles are given raw model pointers, and the local shared_ptr ends with each loop turn; this
  // vector keeps the models alive as long as the struct.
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
  CaptureAdventure(game.AdventureData);
  for (auto _ : state) {
    RestoreAdventure(game, nullptr);
    // Clearing up stays off the clock. Without it the restored groups and log entries would pile
    // up, and later passes would run in an ever larger scene.
    state.PauseTiming();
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

}  // namespace
