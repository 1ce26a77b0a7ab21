// Frame cost of the object loop and of the routine scheduler.
#include <benchmark/benchmark.h>

#include "platform/engine/debug.h"
#include "platform/engine/engine.h"

namespace {

using namespace ostrel;

class Spinner : public Behaviour {
 public:
  void Update() override { angle += 1.0f; }
  float angle = 0.0f;
};

void BM_FrameOf10000UpdatingObjects(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  for (int i = 0; i < 10000; ++i) GameObject::Create("o")->AddComponent<Spinner>();
  engine.Tick(0.016f);
  for (auto _ : state) engine.Tick(0.016f);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameOf10000UpdatingObjects)->Unit(benchmark::kMicrosecond);

class Host : public Behaviour {};

Routine WaitForever() {
  for (;;) co_await NextFrame();
}

void BM_Resume10000WaitingRoutines(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  auto* host = GameObject::Create("host")->AddComponent<Host>();
  for (int i = 0; i < 10000; ++i) host->StartCoroutine(WaitForever());
  engine.Tick(0.016f);
  for (auto _ : state) engine.Tick(0.016f);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Resume10000WaitingRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace
