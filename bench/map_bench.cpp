// The map model's lookups in the builder's inner loops: coordinate lookups,
// overlap tests and outside edges of a section of N tiles joined side by side.

#include <benchmark/benchmark.h>

#include "map/registration.h"
#include "map/section.h"
#include "map/tile_layout.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/core/transform.h"

namespace {

using namespace MOSK::VARN;

// The objects of one benchmark board. Section and probe are children of root, so destroying root
// removes them and their tiles. The models are kept here because each tile's Model is set from a
// raw pointer; they must outlast the tiles.
struct Board {
  ostrel::GameObject* root = nullptr;
  Section* section = nullptr;
  Section* probe = nullptr;
  std::vector<std::shared_ptr<TileModel>> models;
};

// `tiles` three-hex tiles in a row, and a one-tile probe section beside them.
Board MakeBoard(int tiles) {
  // Registration comes before the template is built and instantiated. The layouts and the template
  // are static, so they are made on the first call and reused by later boards.
  RegisterMapComponents();
  static const std::vector<TileLayout> layouts =
      ParseTileLayouts("tile B3\nhex 0,0 A\nhex 1,0 A\nhex 0,1 A\nspace A Hall\n");
  static const std::shared_ptr<ostrel::ObjectTemplate> tmpl = TileTemplateBuilder(layouts[0]);
  Board b;
  b.root = ostrel::GameObject::Create("Board");
  auto makeSection = [&](int id) {
    ostrel::GameObject* so = ostrel::GameObject::Create("Section");
    so->transform()->SetParent(b.root->transform(), false);
    Section* s = so->AddComponent<Section>();
    s->Id = id;
    return s;
  };
  b.section = makeSection(0);
  b.probe = makeSection(1);
  Tile* previous = nullptr;
  // Runs once more than `tiles`: with 8, tiles 0 to 7 go to the section and tile 8 to the probe.
  // HashIds run from 1 to 9.
  for (int i = 0; i <= tiles; ++i) {
    Section* target = i < tiles ? b.section : b.probe;
    Tile* tile = ostrel::Instantiate(*tmpl, target->transform())->GetComponent<Tile>();
    auto model = ostrel::ScriptableObject::CreateInstance<TileModel>();
    model->HashId = 1 + i;
    b.models.push_back(model);
    tile->Model = model.get();
    // Joins the new tile's hex 0,0 to hex 1,0 of the tile before it; the first has nothing to
    // join. The probe's tile is joined to the section's last tile in the same way, before it is
    // added.
    if (previous != nullptr)
      tile->SnapTo(tile->GetHex(HexCube(), false), 3, previous->GetHex(HexCube(1, 0), false), 0);
    target->Add(tile);
    previous = tile;
  }
  return b;
}

void BM_SectionGetHex(benchmark::State& state) {
  Board b = MakeBoard(static_cast<int>(state.range(0)));
  int16_t x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.section->GetHex(HexCube(x, 0), true));
    // Steps 0, 7, 14 up to 91, then 98 % 97 = 1. As 97 is prime, all 97 values come up before one
    // repeats. Even 32 tiles have only 96 hexes, so misses are timed along with hits.
    x = static_cast<int16_t>((x + 7) % 97);
  }
  // Removes the board, so that boards do not pile up when the benchmark function is called again.
  ostrel::Object::DestroyImmediate(b.root);
}
BENCHMARK(BM_SectionGetHex)->Arg(8)->Arg(32);

void BM_SectionOverlaps(benchmark::State& state) {
  Board b = MakeBoard(static_cast<int>(state.range(0)));
  // Neither section moves between calls, so this is the cost of the test without a turn, to
  // compare with the benchmark below.
  for (auto _ : state) benchmark::DoNotOptimize(b.probe->Overlaps(b.section));
  ostrel::Object::DestroyImmediate(b.root);
}
BENCHMARK(BM_SectionOverlaps)->Arg(8)->Arg(32);

// A turn between overlap tests: every lookup index is rebuilt once.
void BM_SectionTurnThenOverlaps(benchmark::State& state) {
  Board b = MakeBoard(static_cast<int>(state.range(0)));
  // The probe turns about one of its own hexes, so it stays in place beside the section however
  // many iterations run. The coordinates are read afresh before each turn.
  HexCoordinates* pivot = b.probe->GetStartTile()->Hexes[0].get();
  for (auto _ : state) {
    b.probe->RotateAround(pivot->GlobalCoords, 1);
    benchmark::DoNotOptimize(b.probe->Overlaps(b.section));
  }
  ostrel::Object::DestroyImmediate(b.root);
}
BENCHMARK(BM_SectionTurnThenOverlaps)->Arg(8)->Arg(32);

void BM_SectionOutsideEdges(benchmark::State& state) {
  Board b = MakeBoard(static_cast<int>(state.range(0)));
  // Only the size is passed on, but the whole set of edges is requested in each iteration.
  for (auto _ : state) benchmark::DoNotOptimize(b.section->GetOutsideEdges().size());
  ostrel::Object::DestroyImmediate(b.root);
}
BENCHMARK(BM_SectionOutsideEdges)->Arg(8)->Arg(32);

}  // namespace
