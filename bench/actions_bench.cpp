// Cost of the random spawning's selection step (the draw of groups, figures
// and bonuses and their entry into play, the reveal left out): a budget of
// 40 for 4 players, 3 enemy kinds and 20 explored tiles takes 1 ms or less.

#include <benchmark/benchmark.h>

#include "actions/registration.h"
#include "actions/spawn_actions.h"
#include "map/section.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/random.h"
#include "scenario/adventure.h"
#include "scenario/game_scene_testing.h"
#include "scenario/map_adventure_testing.h"

namespace {

using namespace MOSK::VARN;  // NOLINT

void BM_SpawnRandomEnemyGroupsSelection(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  Actions::RegisterActions();
  testing::GameSceneFixture f(4);
  testing::MapAdventure map(f, 7, 4);
  if (!map.Built()) {
    state.SkipWithError("the fixture map did not build");
    return;
  }
  int tiles = 0;
  for (const auto& section : map.GameMap()->Sections)
    for (const auto& tile : section->Tiles)
      if (tiles < 20) {
        tile->SetVisibility(true, false);
        tile->SetExploreState(true, false);
        ++tiles;
      }
  int kinds = 0;
  for (const auto& product : map.content->database()->Products)
    for (const auto& e : product->Enemies)
      if (e) e->MaxUnitsInPlay = kinds++ < 3 ? 12 : 0;
  Adventure* adventure = map.adventure;
  int seed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ostrel::Random::InitState(seed++);
    for (const auto& g : adventure->EnemiesInPlay)
      if (g) ostrel::Object::DestroyImmediate(g->gameObject());
    adventure->EnemiesInPlay.clear();
    Actions::SpawnRandomEnemyGroups spawn;
    spawn.Points = 40;
    state.ResumeTiming();
    benchmark::DoNotOptimize(spawn.SelectGroups());
  }
  for (const auto& g : adventure->EnemiesInPlay)
    if (g) ostrel::Object::DestroyImmediate(g->gameObject());
  adventure->EnemiesInPlay.clear();
  adventure->PendingEnemiesToAdd.clear();
}
BENCHMARK(BM_SpawnRandomEnemyGroupsSelection)->Unit(benchmark::kMicrosecond);

}  // namespace
