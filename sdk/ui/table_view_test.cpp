/*
 * Drives a real TableView on a test canvas, one frame at a time, and checks which rows have cells,
 * where the scroll lands and which events come. Make builds the view and subscribes to the table's
 * events, which end up as short strings in one list; Load then hands over the data source, runs
 * the frame in which the queued reload happens and empties that list. A test calls Make before
 * Load and, after a scroll, runs a frame before it looks at the rows. With the default rows of 50
 * and a padding of 10, row 20 starts at 20 * 50 + 10 in the content.
 */
#include "sdk/ui/table_view.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas_testing.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// Keeps the index it was last filled for. The source writes it on recycled cells too, so a stale
// value would show that a row got a cell without being filled anew.
class TestCell : public TableViewCell {
 public:
  int index = -1;
};

// Stands for cells that are destroyed when they leave the view instead of being parked. It is not
// a TestCell, so the source's cast gives null and no index is written.
class EphemeralCell : public TableViewCell {
 public:
  std::string ReuseIdentifier() const override { return ""; }
};

// `count` cells of `height`; cells come from the parked ones when `reuse` is on.
class Source : public ITableViewDataSource {
 public:
  int count = 0;
  float height = 50.0f;
  bool reuse = true;
  bool ephemeral = false;
  // Counts only newly created cells, so reuse keeps it below the number of rows shown: 7 for the 8
  // rows of the scroll test.
  int made = 0;
  int GetNumberOfCellsInTableView(TableView&) override { return count; }
  float GetHeightForCellIndexInTableView(TableView&, int) override { return height; }
  TableViewCell* GetCellForIndexInTableView(TableView& table, int index) override {
    // The name must equal the identifier set on new cells below, or no parked cell would be found.
    // With reuse off the parked cells stay queued, so a test can fetch them itself.
    TableViewCell* cell = reuse ? table.GetReusableCell("Row") : nullptr;
    if (cell == nullptr) {
      ostrel::GameObject* go = ostrel::GameObject::Create("Cell");
      RectTransform::Of(go);
      if (ephemeral) {
        cell = go->AddComponent<EphemeralCell>();
      } else {
        auto* c = go->AddComponent<TestCell>();
        c->_reuseIdentifier = "Row";
        cell = c;
      }
      ++made;
    }
    if (auto* c = dynamic_cast<TestCell*>(cell)) c->index = index;
    return cell;
  }
};

class TableViewTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  // A 400 x 300 view with padding 10 above and below.
  TableView* Make(ScrollAnchor anchor = ScrollAnchor::Top) {
    ostrel::canvas::Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* view = ostrel::canvas::testing::AddRect(canvas->gameObject(), "Table", Vector2(400, 300));
    ostrel::GameObject* go = view->gameObject();
    // Kept inactive while it is assembled, so that the table is first activated with the scroll
    // rect, its content and the layout group in place.
    go->SetActive(false);
    go->AddComponent<ostrel::canvas::Image>();
    go->AddComponent<ostrel::canvas::Mask>();
    auto* scroll = go->AddComponent<ostrel::canvas::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ostrel::canvas::ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    RectTransform* content = ostrel::canvas::testing::AddRect(go, "Content", Vector2(0, 0));
    // Anchored and pivoted at the top edge, so a change of height extends the content downwards
    // and leaves its top where it is.
    content->SetAnchors(Vector2(0, 1), Vector2(1, 1));
    content->SetPivot(Vector2(0.5f, 1));
    content->SetSizeDelta(Vector2(0, 0));
    auto* group = content->gameObject()->AddComponent<ostrel::canvas::VerticalLayoutGroup>();
    group->SetPadding({0, 0, 10, 10});
    group->SetChildControlHeight(true);
    group->SetChildControlWidth(true);
    group->SetChildForceExpandHeight(false);
    scroll->content = content;
    table_ = go->AddComponent<TableView>();
    go->SetActive(true);
    table_->SetScrollingStartingOrder(anchor);
    table_->OnCellVisibilityChanged.Add([this](int index, bool shown) {
      // "+6" means that cell 6 became visible, "-0" that cell 0 left. Selection events go to the
      // same list, so the order between the kinds can be checked too.
      events_.push_back((shown ? "+" : "-") + std::to_string(index));
    });
    table_->OnCellSelected.Add([this](int index) { events_.push_back("sel" + std::to_string(index)); });
    table_->OnCellDeselected.Add([this](int index) { events_.push_back("desel" + std::to_string(index)); });
    return table_;
  }
  void Load(int count) {
    source_.count = count;
    table_->SetDataSource(&source_);
    Frame();
    events_.clear();
  }

  Source source_;
  TableView* table_ = nullptr;
  std::vector<std::string> events_;
};

TEST_F(TableViewTest, RowsFollowTheAnchorAndTheBottomAnchorStartsAtCellZero) {
  struct Case {
    ScrollAnchor anchor;
    float scrollY;
    int first, last;
    int rowOfCell0;
  };
  // 10 rows of 50 with padding 10 + 10: content 520, scrollable 220. The
  // bottom anchor centres cell 0 (the last row) and clamps at the end.
  for (const Case c : {Case{ScrollAnchor::Top, 0, 0, 5, 0}, Case{ScrollAnchor::Bottom, 220, 4, 9, 9}}) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    Make(c.anchor);
    Load(10);
    EXPECT_FLOAT_EQ(table_->ContentHeight(), 520.0f);
    EXPECT_FLOAT_EQ(table_->ScrollY(), c.scrollY);
    EXPECT_EQ(table_->IndexFirstCellVisible(), c.first);
    EXPECT_EQ(table_->IndexLastCellVisible(), c.last);
    EXPECT_EQ(table_->RowFromCellIndex(0), c.rowOfCell0);
    EXPECT_NE(table_->GetCellAtIndex(0), nullptr);
    EXPECT_EQ(dynamic_cast<TestCell*>(table_->GetCellAtIndex(0))->index, 0);
    // Removes the whole canvas, so the next pass builds its table from nothing.
    ostrel::Object::DestroyImmediate(table_->transform()->parent()->gameObject());
  }
}

TEST_F(TableViewTest, AScrollHidesExactlyTheRowsThatLeftAndShowsTheOnesThatCame) {
  Make();
  Load(50);
  ASSERT_EQ(table_->IndexLastCellVisible(), 5);
  table_->SetScrollY(100);  // view 90..390 of the rows: 1 to 7
  Frame();
  // The hide comes before the shows; that order lets the cell of row 0 serve again within the same
  // update.
  EXPECT_EQ(events_, (std::vector<std::string>{"-0", "+6", "+7"}));
  EXPECT_EQ(table_->IndexFirstCellVisible(), 1);
  EXPECT_EQ(table_->IndexLastCellVisible(), 7);
  EXPECT_EQ(source_.made, 7);  // the parked cell came back for row 6 or 7
}

TEST_F(TableViewTest, AJumpPastTheShownRowsShowsTheRowsScrolledTo) {
  Make();
  Load(200);
  table_->SetScrollY(1500);
  Frame();
  EXPECT_FLOAT_EQ(table_->ScrollY(), 1500.0f);  // no snap back to cell 0
  // Less the top padding the view covers 1490 to 1790. Row 29 spans 1450 to 1500 and row 35 spans
  // 1750 to 1800, so both are partly in view.
  EXPECT_EQ(table_->IndexFirstCellVisible(), 29);
  EXPECT_EQ(table_->IndexLastCellVisible(), 35);
  EXPECT_EQ(table_->GetCellAtIndex(0), nullptr);
}

TEST_F(TableViewTest, ParkedCellsComeBackOldestFirstAndUnnamedOnesAreDestroyed) {
  source_.reuse = false;
  Make();
  Load(50);
  TableViewCell* first = table_->GetCellAtIndex(0);
  TableViewCell* second = table_->GetCellAtIndex(1);
  EXPECT_EQ(first->ReuseIdentifier(), "Row");
  table_->SetScrollY(160);  // rows 0 to 2 leave... rows 0 and 1 before 2
  Frame();
  // Each call takes the cell out of the queue, so the second one reaches the next oldest.
  EXPECT_EQ(table_->GetReusableCell("Row"), first);
  EXPECT_EQ(table_->GetReusableCell("Row"), second);
  EXPECT_EQ(table_->GetReusableCell("Other"), nullptr);

  ostrel::Object::DestroyImmediate(table_->transform()->parent()->gameObject());
  source_.ephemeral = true;
  Make();
  Load(50);
  // A Ref turns false once its object is destroyed; a plain pointer could not be tested after
  // that.
  ostrel::Ref<TableViewCell> gone(table_->GetCellAtIndex(0));
  table_->SetScrollY(100);
  Frame();
  EXPECT_FALSE(gone);
  // A cell type without an identifier is known by its name.
  ostrel::GameObject* go = ostrel::GameObject::Create("Plain");
  EXPECT_EQ(go->AddComponent<TestCell>()->ReuseIdentifier(), "TestCell");
}

TEST_F(TableViewTest, AnEmptySourceHasOnlyThePadding) {
  Make();
  Load(0);
  EXPECT_TRUE(table_->IsEmpty());
  EXPECT_FLOAT_EQ(table_->ContentHeight(), 20.0f);
  // Content of 20 in a view of 300 leaves nothing to scroll, so 50 is clamped to 0.
  table_->SetScrollY(50);
  EXPECT_FLOAT_EQ(table_->ScrollY(), 0.0f);
  EXPECT_EQ(table_->ToString(), "0 / 0");
}

TEST_F(TableViewTest, ScrollOverComesOnceAfterTheScrollingSettles) {
  Make();
  Load(50);
  int over = 0;
  table_->OnScrollOver.Add([&] { ++over; });
  // Lets the delay of 0.15 s run out for any scrolling that loading caused, before the count
  // starts from zero.
  Frame(0.2f);
  over = 0;
  table_->SetScrollY(200);
  Frame(0.05f);
  table_->SetScrollY(300);
  Frame(0.05f);
  Frame(0.05f);
  // By now 0.15 s have passed since the first scroll but only 0.10 s since the second, so the
  // count stays 0 only if each change restarts the delay.
  EXPECT_EQ(over, 0);
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(over, 1);
  Frame(0.5f);
  EXPECT_EQ(over, 1);
}

TEST_F(TableViewTest, SelectionFollowsInsertsAndRemovals) {
  Make();
  Load(10);
  TableViewCell* third = table_->GetCellAtIndex(2);
  // The handler takes a non-const reference, which a plain temporary cannot bind to; the
  // dereferenced pointer can, and its data lives until the call has returned.
  third->OnPointerClick(*std::make_unique<ostrel::canvas::PointerEventData>());
  EXPECT_EQ(events_, std::vector<std::string>{"sel2"});
  events_.clear();
  source_.count = 11;
  EXPECT_TRUE(table_->InsertCellAtIndex(0));
  // The selected cell has moved from index 2 to 3, so the selection is reported as leaving 2 and
  // arriving at 3.
  EXPECT_EQ(events_, (std::vector<std::string>{"desel2", "sel3"}));
  EXPECT_EQ(table_->SelectedCellIndex(), 3);
  events_.clear();
  source_.count = 12;
  EXPECT_TRUE(table_->InsertCellAtIndex(11));  // count - 1 appends
  EXPECT_TRUE(events_.empty());
  Foundation::Testing::LogRecorder log;
  source_.count = 13;
  EXPECT_FALSE(table_->InsertCellAtIndex(13));  // the count itself is out of range
  EXPECT_TRUE(log.Contains("Unable to add the target row: 13 is out of range [0..12]"));
  source_.count = 12;
  events_.clear();
  EXPECT_TRUE(table_->RemoveCellAtIndex(3));  // shown: it is hidden first
  EXPECT_EQ(events_, (std::vector<std::string>{"-3", "desel3"}));
  EXPECT_FALSE(table_->HasSelection());
  EXPECT_FALSE(table_->RemoveCellAtIndex(40));
}

TEST_F(TableViewTest, FocusPlacesTheCellByItsAnchor) {
  Make();
  Load(50);
  struct Case {
    CellAnchor anchor;
    float scrollY;
  };
  // Row 20 starts at 20 * 50 + 10; the view is 300 and the cell 50.
  for (const Case c : {Case{CellAnchor::Top, 1010}, Case{CellAnchor::Bottom, 760}, Case{CellAnchor::Middle, 885}}) {
    // Top gives 1010, Bottom 1010 + 50 - 300 = 760, and Middle 1010 - (300 - 50) / 2 = 885.
    table_->FocusOnCellAtIndex(20, c.anchor, false);
    EXPECT_FLOAT_EQ(table_->ScrollY(), c.scrollY);
  }
  table_->FocusOnCellAtIndex(0, CellAnchor::Top, true);  // over 0.4 s
  Frame(0.2f);
  EXPECT_GT(table_->ScrollY(), 10.0f);
  // Another 0.5 s, well past the end of the 0.4 s move, so the exact target must have been
  // reached.
  for (int i = 0; i < 10; ++i) Frame(0.05f);
  EXPECT_FLOAT_EQ(table_->ScrollY(), 10.0f);  // below the top padding
  Foundation::Testing::LogRecorder log;
  table_->FocusOnCellAtIndex(50, CellAnchor::Top, false);
  EXPECT_TRUE(log.Contains("Unable to focus on the target index: 50 is out of bounds"));
}

TEST_F(TableViewTest, ToStringDrawsTheRows) {
  // Three rows of 20 plus the padding make 80, so the view of 300 shows them all.
  source_.height = 20;
  Make();
  Load(3);
  table_->GetCellAtIndex(1)->OnPointerClick(*std::make_unique<ostrel::canvas::PointerEventData>());
  EXPECT_EQ(table_->ToString(), "3 / 3\n\n#  0 -- Row\n#  1 -- Row <\n#  2 -- Row");
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
