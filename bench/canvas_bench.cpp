// A canvas of 500 elements: a column of 56 rows, each a row group holding a
// label, an image and a nested column of two labels and an image, plus a
// wrapped label. Measures a full layout pass and a frame with nothing dirty.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/canvas/canvas.h"
#include "platform/canvas/draw_list.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/layout.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/transform.h"

namespace {

using namespace ostrel;
using namespace ostrel::canvas;

// Builds one canvas tree in Canvas500 and times separate stages over it: a forced layout, an idle
// canvas update, an idle engine frame, a draw list build and a raycast. Child adds the nodes,
// MakeGroup makes some of them layout groups, and the constructor ends with one engine tick, so
// the timed loops start from a tree that has already been through a frame. Every benchmark builds
// its own Canvas500, because the engine, input and screen state behind it is set up anew each
// time.
RectTransform* Child(RectTransform* parent, const std::string& name) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  return RectTransform::Of(go);
}

// Works for both the horizontal and the vertical group, since they share these setters. Children
// take the size the group gives them but are not stretched over spare room. Spacing and padding
// add up: the three children of an inner column need 2 * 4 + 2 + 2 = 12 units of height beyond
// their own.
template <typename Group>
Group* MakeGroup(RectTransform* rt) {
  auto* g = rt->gameObject()->AddComponent<Group>();
  g->SetChildControlWidth(true);
  g->SetChildControlHeight(true);
  g->SetChildForceExpandWidth(false);
  g->SetChildForceExpandHeight(false);
  g->SetSpacing(4);
  g->SetPadding({2, 2, 2, 2});
  return g;
}

struct Canvas500 {
  // Constructed before the constructor body runs, so the engine exists by the time the first
  // GameObject is created.
  Engine engine;
  RectTransform* root = nullptr;
  int elements = 0;

  Canvas500() {
    Debug::SetConsoleOutput(false);
    Input::ResetForTests();
    Screen::ResetForTests();
    Screen::BackendSetWindowSize(1920, 1080);
    GameObject* c = GameObject::Create("Canvas");
    // Called for its effect, as the result is dropped: the GetComponent<RectTransform>() below
    // relies on the canvas object having one.
    RectTransform::Of(c);
    c->AddComponent<Canvas>();
    auto* scaler = c->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // Same size as the window set above, so the scaler has nothing to scale and layout units match
    // pixels.
    scaler->SetReferenceResolution(Vector2(1920, 1080));
    RectTransform* column = Child(c->GetComponent<RectTransform>(), "column");
    // Anchors from zero to one with a zero size delta make the column fill its parent canvas.
    column->SetAnchors(Vector2::zero, Vector2::one);
    column->SetSizeDelta(Vector2::zero);
    MakeGroup<VerticalLayoutGroup>(column);
    root = column;
    ++elements;
    for (int r = 0; r < 56; ++r) {
      RectTransform* row = Child(column, "row");
      MakeGroup<HorizontalLayoutGroup>(row);
      Label(row, "name " + std::to_string(r));
      Picture(row);
      RectTransform* inner = Child(row, "inner");
      MakeGroup<VerticalLayoutGroup>(inner);
      Label(inner, "first line");
      Label(inner, "second line of the entry");
      Picture(inner);
      RectTransform* wrapped = Child(row, "wrapped");
      auto* le = wrapped->gameObject()->AddComponent<LayoutElement>();
      // Holds the cell to a preferred 200 units; this text does not ask for horizontal overflow as
      // the labels do, so the long sentence breaks into lines.
      le->SetPreferredWidth(200);
      auto* t = wrapped->gameObject()->AddComponent<Text>();
      t->SetText("a longer description that wraps over a few lines inside its cell");
      elements += 9;
    }
    engine.Tick(0.016f);
  }
  void Label(RectTransform* parent, const std::string& text) {
    auto* t = Child(parent, "label")->gameObject()->AddComponent<Text>();
    t->SetFontSize(14);
    t->SetText(text);
    t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  }
  void Picture(RectTransform* parent) {
    RectTransform* rt = Child(parent, "image");
    rt->gameObject()->AddComponent<Image>();
    // The image is given no sprite, so its 32 by 32 size comes from this element.
    auto* le = rt->gameObject()->AddComponent<LayoutElement>();
    le->SetPreferredWidth(32);
    le->SetPreferredHeight(32);
  }
};

void BM_FullLayoutPass500(benchmark::State& state) {
  Canvas500 c;
  for (auto _ : state) {
    LayoutRebuilder::ForceRebuildLayoutImmediate(c.root);
  }
  state.counters["elements"] = c.elements;
}
BENCHMARK(BM_FullLayoutPass500)->Unit(benchmark::kMicrosecond);

void BM_CanvasUpdateNothingDirty(benchmark::State& state) {
  Canvas500 c;
  for (auto _ : state) CanvasUpdate::Run();
}
BENCHMARK(BM_CanvasUpdateNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameNothingDirty(benchmark::State& state) {
  Canvas500 c;
  // Read after the fixture is built, so the rebuilds of its first frame are left out. The counter
  // is the total over all timed frames, and 0 means that no idle frame triggered a layout.
  const long long before = LayoutRebuilder::rebuildCount();
  for (auto _ : state) c.engine.Tick(0.016f);
  state.counters["rebuilds"] = static_cast<double>(LayoutRebuilder::rebuildCount() - before);
}
BENCHMARK(BM_EngineFrameNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_DrawList500(benchmark::State& state) {
  Canvas500 c;
  size_t items = 0;
  // Overwritten on every pass, so the counter reports the size of the last list and not a sum.
  for (auto _ : state) items = CanvasDrawList::Build().size();
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_DrawList500)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

void BM_Raycast500(benchmark::State& state) {
  Canvas500 c;
  size_t hits = 0;
  for (auto _ : state) hits = ostrel::canvas::EventSystem::RaycastAll(ostrel::Vector2(100, 900)).size();
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_Raycast500)->Unit(benchmark::kMicrosecond);

}  // namespace
