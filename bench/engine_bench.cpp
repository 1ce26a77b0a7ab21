// Frame cost of the object loop and of the routine scheduler, and the cost of
// creating, destroying and unloading many objects.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/transform.h"

namespace benchtypes {
// A component with a few reflected fields and a reference inside its tree.
class Piece : public ostrel::Behaviour {
 public:
  int Id = 0;
  float Weight = 1.0f;
  std::string Label = "piece";
  ostrel::Ref<ostrel::GameObject> Owner;
};
OSTREL_FIELDS(Piece, Id, Weight, Label, Owner)
}  // namespace benchtypes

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

// A scene of `count` objects: a tenth are roots, each with nine children.
void BuildScene(int count) {
  for (int i = 0; i < count / 10; ++i) {
    GameObject* root = GameObject::Create("root");
    root->AddComponent<Spinner>();
    for (int k = 0; k < 9; ++k) {
      GameObject* child = GameObject::Create("child");
      child->transform()->SetParent(root->transform(), false);
      child->AddComponent<Spinner>();
    }
  }
}

// Loading a scene of 10 000 objects single over an earlier one of the same size:
// the earlier scene is unloaded object by object.
void BM_UnloadSceneOf10000Objects(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  SceneRegistry::Register("BenchBig", [](Scene&) { BuildScene(10000); });
  SceneRegistry::Register("BenchEmpty", [](Scene&) {});
  for (auto _ : state) {
    state.PauseTiming();
    auto load = SceneManager::LoadSceneAsync("BenchBig");
    while (!load->isDone()) engine.Tick(0.016f);
    auto empty = SceneManager::LoadSceneAsync("BenchEmpty");
    engine.Tick(0.016f);  // the empty load waits for activation on the next frames
    engine.Tick(0.016f);
    state.ResumeTiming();
    engine.Tick(0.016f);  // unloads the big scene
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UnloadSceneOf10000Objects)->Unit(benchmark::kMillisecond);

// Destroying 10 000 root objects one by one, in creation order.
void BM_Destroy10000RootsInCreationOrder(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<GameObject*> objects;
    objects.reserve(10000);
    for (int i = 0; i < 10000; ++i) objects.push_back(GameObject::Create("o"));
    state.ResumeTiming();
    for (GameObject* go : objects) Object::DestroyImmediate(go);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Destroy10000RootsInCreationOrder)->Unit(benchmark::kMillisecond);

void BM_Create10000ObjectsWithAComponent(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) GameObject::Create("o")->AddComponent<Spinner>();
    state.PauseTiming();
    for (GameObject* root : SceneManager::GetActiveScene()->GetRootGameObjects()) Object::DestroyImmediate(root);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Create10000ObjectsWithAComponent)->Unit(benchmark::kMillisecond);

// Copying a live tree of ten objects, each with a reflected component.
void BM_InstantiateTreeOf10Objects(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  ComponentRegistry::Register<benchtypes::Piece>();
  GameObject* root = GameObject::Create("root");
  root->AddComponent<benchtypes::Piece>()->Owner = root;
  for (int k = 0; k < 9; ++k) {
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(root->transform(), false);
    auto* piece = child->AddComponent<benchtypes::Piece>();
    piece->Id = k;
    piece->Owner = root;
  }
  for (auto _ : state) {
    GameObject* copy = Instantiate(root);
    state.PauseTiming();
    Object::DestroyImmediate(copy);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_InstantiateTreeOf10Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
