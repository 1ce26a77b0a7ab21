// A screen of 500 widgets: laid out by a grid and a table, with 100 looping
// tweens, an event camera and a scroll view, ticked at 60 frames a second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_tools.h"

namespace {

using namespace ostrel;
using namespace ostrel::ui;

// Times layout and ticking of one large widget screen. The constructor builds the whole scene in
// its own engine: a clipped scrolling grid, a table beside it and tweens on half of the grid's
// cells, then lays both out and runs three frames so that first-time work is over. Each benchmark
// makes a fresh screen and then either repositions the containers directly, ticks the engine, or
// requests a reposition before each tick, which separates the cost of layout from that of a frame.
struct Screen500 {
  Engine engine;
  UIGrid* grid = nullptr;
  UITable* table = nullptr;
  int widgets = 0;
  int tweens = 0;

  Screen500() {
    Debug::SetConsoleOutput(false);
    // Input state is process-wide, so what an earlier benchmark left is cleared before the event
    // camera is made.
    Input::ResetForTests();
    GameObject::Create("camera")->AddComponent<UICamera>();
    GameObject* root = GameObject::Create("root");
    root->AddComponent<UIRoot>();
    root->AddComponent<UIPanel>();
    auto atlas = std::make_shared<UIAtlas>("atlas");
    UISpriteData s;
    s.name = "tile";
    s.width = s.height = 32;
    atlas->AddSprite(s);

    // A scrolling grid of 200 cells, each a sprite with a label (400 widgets).
    GameObject* view = UITools::AddChild(root, "view");
    auto* clip = view->AddComponent<UIPanel>();
    clip->clipping = UIPanel::Clipping::SoftClip;
    clip->SetBaseClipRegion(Vector4(0, 0, 800, 600));
    view->AddComponent<UIScrollView>()->movement = UIScrollView::Movement::Vertical;
    GameObject* gridGo = UITools::AddChild(view, "grid");
    grid = gridGo->AddComponent<UIGrid>();
    // 200 cells at ten per line make 20 lines of 60, or 1200 units, twice the clip height of 600;
    // the width of 10 * 80 just fills the 800.
    grid->maxPerLine = 10;
    grid->cellWidth = 80;
    grid->cellHeight = 60;
    for (int i = 0; i < 200; ++i) {
      UISprite* cell = UITools::AddSprite(gridGo, atlas, "tile", i);
      cell->SetDimensions(70, 50);
      UITools::AddWidgetCollider(cell->gameObject());
      // The label hangs under its cell, so the grid's direct children are the 200 sprites alone.
      // Its number starts at 1000, clear of the cells' 0 to 199.
      UILabel* label = UITools::AddWidget<UILabel>(cell->gameObject(), i + 1000);
      label->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
      label->SetFontSize(14);
      label->SetText("Item " + std::to_string(i));
      widgets += 2;
    }
    // A table of 50 rows: a sprite and a wrapped label each (100 widgets).
    GameObject* tableGo = UITools::AddChild(root, "table");
    table = tableGo->AddComponent<UITable>();
    // Icon and text are added in turn, so two columns put each pair on one row.
    table->columns = 2;
    table->padding = Vector2(4, 2);
    for (int i = 0; i < 50; ++i) {
      UISprite* icon = UITools::AddSprite(tableGo, atlas, "tile", i);
      // Widths vary from 24 to 30, so the icons in a column are not all alike.
      icon->SetDimensions(24 + i % 7, 24);
      UILabel* text = UITools::AddWidget<UILabel>(tableGo, i);
      text->SetOverflowMethod(UILabel::Overflow::ResizeHeight);
      // The width is fixed and the overflow method lets only the height grow, so the long text
      // wraps.
      text->SetWidth(300);
      text->SetFontSize(16);
      text->SetText("[b]Rule " + std::to_string(i) + "[/b]: a longer line of rule text that wraps over lines");
      widgets += 2;
    }
    // 100 looping tweens on grid cells.
    for (int i = 0; i < 100; ++i) {
      // Every second cell gets a tween: i = 99 takes child 198, still within the 200.
      GameObject* cell = gridGo->transform()->GetChild(i * 2)->gameObject();
      // Even i fades and odd i scales. The fades last from 1.0 to 1.98 seconds, so they drift
      // apart instead of turning together. The casts give both branches one pointer type.
      UITweener* t = (i % 2 == 0) ? static_cast<UITweener*>(TweenAlpha::Begin(cell, 1.0f + i * 0.01f, 0.2f))
                                  : static_cast<UITweener*>(TweenScale::Begin(cell, 0.8f, Vector3(1.1f, 1.1f, 1)));
      // Ping-pong tweens run back and forth without finishing, so all 100 stay active however many
      // frames are timed.
      t->style = UITweener::Style::PingPong;
      ++tweens;
    }
    grid->Reposition();
    table->Reposition();
    engine.TickFrames(3, 1.0f / 60.0f);
  }
};

void BM_LayoutScreenOf500Widgets(benchmark::State& state) {
  Screen500 screen;
  for (auto _ : state) {
    // Direct calls without a tick, so neither tweens nor drawing preparation are included.
    screen.grid->Reposition();
    screen.table->Reposition();
  }
  state.counters["widgets"] = screen.widgets;
}
BENCHMARK(BM_LayoutScreenOf500Widgets)->Unit(benchmark::kMicrosecond);

void BM_TickScreenOf500WidgetsWith100Tweens(benchmark::State& state) {
  Screen500 screen;
  for (auto _ : state) screen.engine.Tick(1.0f / 60.0f);
  state.counters["widgets"] = screen.widgets;
  state.counters["tweens"] = screen.tweens;
}
BENCHMARK(BM_TickScreenOf500WidgetsWith100Tweens)->Unit(benchmark::kMicrosecond);

void BM_TickAndRelayoutEveryFrame(benchmark::State& state) {
  Screen500 screen;
  for (auto _ : state) {
    // The request is renewed before each tick because the layout is meant to be part of every
    // timed frame.
    screen.grid->SetRepositionNow(true);
    screen.table->SetRepositionNow(true);
    screen.engine.Tick(1.0f / 60.0f);
  }
}
BENCHMARK(BM_TickAndRelayoutEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
