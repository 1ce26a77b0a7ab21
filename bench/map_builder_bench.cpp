// A whole build of the fixture adventure, from CreateMap to the end of the
// build routine, headless (frames of 1/60 s). The time box should never be
// reached: the yields counter says how often it was.

#include <benchmark/benchmark.h>

#include "map/map_builder.h"
#include "map/map_builder_testing.h"

namespace {

using MOSK::VARN::Builders::BuildErrorCodes;

void BM_MapBuildFixtureAdventure(benchmark::State& state) {
  MOSK::VARN::testing::BuilderFixture f;
  const int players = static_cast<int>(state.range(0));
  int seed = 1;
  double yields = 0.0;
  int failed = 0;
  for (auto _ : state) {
    f.usedEncounters.clear();
    f.usedGroups.clear();
    f.session.players = players;
    f.builder->InitializeBuilder(players, &f.unlocked, &f.usedEncounters, &f.usedGroups);
    f.builder->CreateMap(1, seed++, nullptr, 6.0f);
    while (f.builder->IsBuilding()) f.engine.Tick(1.0f / 60.0f);
    f.engine.TickFrames(3, 1.0f / 60.0f);
    yields += f.builder->TimeBoxYields();
    if (f.builder->ErrorCode != BuildErrorCodes::None) ++failed;
  }
  state.counters["time_box_yields"] = benchmark::Counter(yields, benchmark::Counter::kAvgIterations);
  state.counters["failed_builds"] = benchmark::Counter(failed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MapBuildFixtureAdventure)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
