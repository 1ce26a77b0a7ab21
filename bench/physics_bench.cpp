// Cost of a board tap's ray cast: RaycastNonAlloc into 4 hits against a
// layer mask, over 1 000 colliders (boxes, some rotated and nested, and
// spheres), half of them on the masked layer.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/world/camera.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/core/transform.h"

namespace {

using namespace ostrel;

// A 40 x 25 board of tiles at y = 0, each with a collider.
void BuildBoard(int count) {
  GameObject* board = GameObject::Create("board");
  for (int i = 0; i < count; ++i) {
    GameObject* go = GameObject::Create("tile" + std::to_string(i));
    go->transform()->SetParent(board->transform(), false);
    go->transform()->SetLocalPosition(Vector3(static_cast<float>(i % 40) * 1.1f, 0.0f,
                                              static_cast<float>(i / 40) * 1.1f));
    go->transform()->SetLocalEulerAngles(Vector3(0.0f, static_cast<float>((i * 37) % 360), 0.0f));
    go->SetLayer(i % 2 == 0 ? 8 : 0);
    if (i % 5 == 0)
      go->AddComponent<SphereCollider>()->SetRadius(0.5f);
    else
      go->AddComponent<BoxCollider>()->SetSize(Vector3(1.0f, 0.2f, 1.0f));
  }
}

void BM_RaycastNonAlloc1000Colliders(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  BuildBoard(1000);
  GameObject* camObject = GameObject::Create("camera");
  camObject->transform()->SetPosition(Vector3(22.0f, 20.0f, -5.0f));
  camObject->transform()->SetEulerAngles(Vector3(55.0f, 0.0f, 0.0f));
  Camera* cam = camObject->AddComponent<Camera>();
  RaycastHit hits[4];
  int frame = 0;
  long long total = 0;
  for (auto _ : state) {
    // Taps sweep the screen so that hits and misses both occur.
    const float x = static_cast<float>((frame * 97) % 1920);
    const float y = static_cast<float>((frame * 53) % 1080);
    ++frame;
    const Ray ray = cam->ScreenPointToRay(Vector3(x, y, 0.0f));
    int n = Physics::RaycastNonAlloc(ray, hits, 4, 100.0f, 256);
    total += n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["hits_per_cast"] = benchmark::Counter(static_cast<double>(total) / state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastNonAlloc1000Colliders)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll1000CollidersAllLayers(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  Engine engine;
  BuildBoard(1000);
  // A grazing ray along a row of tiles: many hits to sort.
  const Ray ray(Vector3(-2.0f, 0.0f, 0.0f), Vector3::right);
  for (auto _ : state) {
    auto hits = Physics::RaycastAll(ray, 1000.0f, Physics::AllLayers);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastAll1000CollidersAllLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
