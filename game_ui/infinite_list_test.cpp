/*
 * Tests a scrolling list that draws any number of texts with a fixed pool of rows. The List
 * fixture builds an engine, a clipped scroll view, a one-column table, a code-built row template
 * and a marker, then ticks once before a test touches them. The tests load messages or round
 * numbers, tick two frames for the load to finish, and read back which data index each active pool
 * row shows. Recycling is driven by moving the scroll view and setting its momentum by hand.
 */
#include "game_ui/infinite_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/globals.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_tools.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {
namespace {

using ostrel::Vector3;

// A clipped scroll view 300 x 200 with a table of 40-pixel rows and a marker.
struct List {
  // The pool size stays at its default of 10, while the 200-unit view has room for five 40-unit
  // rows, so about half the pool lies outside the view when it is full. The expected indices in
  // the tests below depend on that 10.
  List() {
    ostrel::GameObject* root = ostrel::GameObject::Create("Chronicle");
    auto* panel = root->AddComponent<ostrel::ui::UIPanel>();
    panel->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
    panel->SetBaseClipRegion(ostrel::Vector4(0, 0, 300, 200));
    scroll = root->AddComponent<ostrel::ui::UIScrollView>();
    ostrel::GameObject* tableGo = ostrel::ui::UITools::AddChild(root, "Table");
    // The clip region is centred on the root and 200 high, so its top edge is at y 100. The table
    // starts there and its rows run downwards.
    tableGo->transform()->SetLocalPosition(Vector3(0, 100, 0));
    table = tableGo->AddComponent<ostrel::ui::UITable>();
    table->columns = 1;
    list = root->AddComponent<InfiniteListPopulator>();
    list->table = table;
    list->draggablePanel = scroll;
    list->itemPrefab = ostrel::ObjectTemplate::FromBuilder("Row", [](ostrel::GameObject& go) {
      auto* item = go.AddComponent<InfiniteItemBehavior>();
      auto* label = ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(&go, 2, "Label");
      label->SetDimensions(280, 36);
      auto* back = go.AddComponent<ostrel::ui::UISprite>();
      back->SetDimensions(280, 40);
      item->label = label;
      item->backgroundSprite = back;
    });
    ostrel::GameObject* marker = ostrel::GameObject::Create("Marker");
    marker->transform()->SetParent(root->transform(), false);
    list->itemHighlight = marker->transform();
    engine.Tick(0.02f);
  }
  // The destructor body runs before the members are destroyed, so the list's objects go while the
  // engine still exists.
  ~List() { ostrel::Object::DestroyImmediate(list->gameObject()); }

  // The indices come in pool order, not in screen order, and rows that are inactive are skipped. A
  // list shorter than the pool therefore yields fewer than 10 entries.
  std::vector<int> BoundIndices() const {
    std::vector<int> out;
    for (const auto& row : list->itemsPool)
      if (row && row->gameObject()->activeSelf()) out.push_back(row->GetComponent<InfiniteItemBehavior>()->itemDataIndex);
    return out;
  }
  // Every shown index maps to the row that shows it, and every active row is in the tracker.
  void ExpectTrackerHolds() const {
    std::set<int> shown;
    for (const auto& row : list->itemsPool) {
      if (!row || !row->gameObject()->activeSelf()) continue;
      auto* item = row->GetComponent<InfiniteItemBehavior>();
      shown.insert(item->itemDataIndex);
      // Asserted rather than expected, because at() on the next line would throw for a missing
      // key. The assertion leaves this helper, not the test that called it.
      ASSERT_EQ(list->dataTracker.count(item->itemDataIndex), 1u) << item->itemDataIndex;
      EXPECT_EQ(list->dataTracker.at(item->itemDataIndex), item->itemNumber);
      EXPECT_EQ(item->label->text(), list->dataList[static_cast<size_t>(item->itemDataIndex)]);
    }
    // The loop proves that each active row is tracked; equal sizes prove the reverse, that the
    // tracker holds no entry left over from an index that is no longer shown.
    EXPECT_EQ(shown.size(), list->dataTracker.size());
  }
  static std::vector<std::string> Messages(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("message " + std::to_string(i));
    return out;
  }

  ostrel::Engine engine;
  ostrel::ui::UIScrollView* scroll = nullptr;
  ostrel::ui::UITable* table = nullptr;
  InfiniteListPopulator* list = nullptr;
};

TEST(InfiniteListTest, MessagesBindTheNewestRowsAndAShortListNeverRecycles) {
  {
    List l;
    const auto messages = List::Messages(25);
    l.list->LoadMessages(&messages);
    l.engine.TickFrames(2, 0.02f);
    // With 25 messages and 10 rows the load binds the last ten, indices 15 to 24.
    std::vector<int> expected;
    for (int i = 15; i < 25; ++i) expected.push_back(i);
    EXPECT_EQ(l.BoundIndices(), expected);
    l.ExpectTrackerHolds();
    EXPECT_EQ(l.list->PendingLoads(), 0);
  }
  {
    List l;
    const auto messages = List::Messages(4);
    l.list->LoadMessages(&messages);
    l.engine.TickFrames(2, 0.02f);
    EXPECT_EQ(l.BoundIndices(), (std::vector<int>{0, 1, 2, 3}));
    // Moving the list hides rows, but four entries never recycle.
    for (int i = 0; i < 20; ++i) {
      // Twenty steps of 40 move the content 800 units, far more than the 160 that four rows fill,
      // so the rows certainly leave the view. The momentum is set again before each tick to keep
      // the list in motion.
      l.scroll->MoveRelative(Vector3(0, 40, 0));
      l.scroll->SetCurrentMomentum(Vector3(0, 5, 0));
      l.engine.Tick(0.02f);
    }
    EXPECT_EQ(l.BoundIndices(), (std::vector<int>{0, 1, 2, 3}));
  }
}

TEST(InfiniteListTest, ScrollingRecyclesRowsOnlyWhileTheListMoves) {
  List l;
  const auto messages = List::Messages(25);
  l.list->LoadMessages(&messages);
  l.engine.TickFrames(2, 0.02f);
  const std::vector<int> before = l.BoundIndices();
  // Still: rows that leave the view are not recycled.
  l.scroll->SetCurrentMomentum(Vector3::zero);
  // 120 units is three rows, enough to push rows out of view, yet with zero momentum the bindings
  // must stay as they were.
  l.scroll->MoveRelative(Vector3(0, -120, 0));
  l.engine.TickFrames(3, 0.02f);
  EXPECT_EQ(l.BoundIndices(), before);
  // Moving down towards the older messages: rows come back with earlier texts.
  for (int i = 0; i < 30; ++i) {
    l.scroll->MoveRelative(Vector3(0, -20, 0));
    l.scroll->SetCurrentMomentum(Vector3(0, -1, 0));
    l.engine.Tick(0.02f);
  }
  l.ExpectTrackerHolds();
  const std::vector<int> after = l.BoundIndices();
  // The first binding began at index 15, so a smaller minimum shows that rows were re-labelled
  // with earlier messages. The count below shows that the pool lost no row doing so.
  EXPECT_LT(*std::min_element(after.begin(), after.end()), 15);
  EXPECT_EQ(after.size(), 10u);
}

TEST(InfiniteListTest, RoundsShowTheirNumbersAndTheSelectedOneGolden) {
  List l;
  std::vector<int> clicked;
  l.list->RoundClicked.Add([&](int round) { clicked.push_back(round); });
  l.list->LoadRoundIndices(3, 2);
  l.engine.TickFrames(2, 0.02f);
  ASSERT_EQ(l.BoundIndices(), (std::vector<int>{0, 1, 2}));
  for (int i = 0; i < 3; ++i) {
    // Rounds count from 1 and data indices from 0: selected round 2 is index 1, the row expected
    // in gold.
    auto* item = l.list->itemsPool[static_cast<size_t>(i)]->GetComponent<InfiniteItemBehavior>();
    EXPECT_EQ(item->label->text(), std::to_string(i + 1));
    EXPECT_EQ(item->label->color(), i == 1 ? Globals::GoldenHighlight : Globals::BeigeTint) << i;
  }
  EXPECT_EQ(l.list->itemHighlight->parent(), l.list->itemsPool[1].get());
  // A click on round 3 raises 3 and moves the marker.
  l.list->itemsPool[2]->GetComponent<InfiniteItemBehavior>()->OnRoundButtonClicked();
  EXPECT_EQ(clicked, (std::vector<int>{3}));
  EXPECT_EQ(l.list->itemHighlight->parent(), l.list->itemsPool[2].get());
  EXPECT_TRUE(l.list->itemHighlight->gameObject()->activeSelf());

  // Round 14 of 20 with a pool of 10: its row exists and is highlighted.
  l.list->LoadRoundIndices(20, 14);
  l.engine.TickFrames(2, 0.02f);
  // Round 14 is data index 13, which cannot be a position in a pool of 10, so the row is looked up
  // by the index it shows.
  InfiniteItemBehavior* row = l.list->RowOfDataIndex(13);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->label->text(), "14");
  EXPECT_EQ(l.list->itemHighlight->parent(), row->transform());
  EXPECT_EQ(row->label->color(), Globals::GoldenHighlight);
}

TEST(InfiniteListTest, CloseStopsAPendingLoadOnTheApplicationObject) {
  List l;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::LogCapture quiet;  // a bare application object finds no database nor bundles
  // With this object present, the load is expected to run on it instead of on the list, which is
  // the case Close has to reach as well.
  auto* persistent = ostrel::GameObject::Create("PersistentGameObject")->AddComponent<PersistentGameObject>();
  l.engine.Tick(0.02f);
  l.list->LoadRoundIndices(3, 2);
  EXPECT_EQ(l.list->PendingLoads(), 1);
  l.list->Close();
  EXPECT_EQ(l.list->PendingLoads(), 0);
  // The pending count drops at once, so these frames give a load that was still running the time
  // to move the marker and fail the checks below.
  l.engine.TickFrames(3, 0.02f);
  // The stopped load never reached its highlight.
  EXPECT_FALSE(l.list->itemHighlight->gameObject()->activeSelf());
  EXPECT_EQ(l.list->itemHighlight->parent(), l.list->transform());
  ostrel::Object::DestroyImmediate(persistent->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN
