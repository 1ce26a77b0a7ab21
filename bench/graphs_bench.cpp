// Cost of running many state graphs: a frame of 1 000 graphs, each in a state
// of three unfinished actions, and one event delivered to all of them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"

namespace {

using namespace ostrel;
using namespace ostrel::graphs;

constexpr int kGraphs = 1000;

// Waits for ever, counting its updates.
class Counting : public FsmStateAction {
 public:
  void OnUpdate() override { ++updates; }
  int updates = 0;
};

// A <-> B on PING, each state with three counting actions.
std::unique_ptr<Fsm> MakeGraph() {
  auto fsm = std::make_unique<Fsm>();
  for (const char* name : {"A", "B"}) {
    FsmState* state = fsm->AddState(name);
    for (int i = 0; i < 3; ++i) state->AddAction<Counting>();
  }
  fsm->FindState("A")->AddTransition("PING", "B");
  fsm->FindState("B")->AddTransition("PING", "A");
  return fsm;
}

struct Scene {
  Scene() {
    Debug::SetConsoleOutput(false);
    for (int i = 0; i < kGraphs; ++i) {
      auto* c = GameObject::Create("Graph")->AddComponent<FsmComponent>();
      c->SetFsm(MakeGraph());
      components.push_back(c);
    }
    engine.Tick(0.016f);  // starts every graph
  }
  Engine engine;
  std::vector<FsmComponent*> components;
};

// One engine frame: 1 000 graph components, 3 000 action updates.
void BM_FrameOf1000Graphs(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.engine.Tick(0.016f);
  state.SetItemsProcessed(state.iterations() * kGraphs);
}
BENCHMARK(BM_FrameOf1000Graphs)->Unit(benchmark::kMicrosecond);

// The graphs' own update step, without the engine's loop around it.
void BM_UpdateOf1000Graphs(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    for (FsmComponent* c : scene.components) c->fsm()->Update();
  state.SetItemsProcessed(state.iterations() * kGraphs);
}
BENCHMARK(BM_UpdateOf1000Graphs)->Unit(benchmark::kMicrosecond);

// One event to each of the 1 000 graphs: each leaves its state (3 exits) and
// enters the other (3 entries).
void BM_EventTo1000Graphs(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    for (FsmComponent* c : scene.components) c->fsm()->Event("PING");
  state.SetItemsProcessed(state.iterations() * kGraphs);
}
BENCHMARK(BM_EventTo1000Graphs)->Unit(benchmark::kMicrosecond);

// The same through the broadcast target, which also finds the graphs in the scene.
void BM_BroadcastTo1000Graphs(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) Fsm::BroadcastEvent("PING");
  state.SetItemsProcessed(state.iterations() * kGraphs);
}
BENCHMARK(BM_BroadcastTo1000Graphs)->Unit(benchmark::kMicrosecond);

// An event no graph has a transition for (the common case of game events).
void BM_UnusedEventTo1000Graphs(benchmark::State& state) {
  Scene scene;
  for (auto _ : state)
    for (FsmComponent* c : scene.components) c->fsm()->Event("ROUND_END");
  state.SetItemsProcessed(state.iterations() * kGraphs);
}
BENCHMARK(BM_UnusedEventTo1000Graphs)->Unit(benchmark::kMicrosecond);

}  // namespace
