/*
 * Checks where a grid and a table put their child widgets. A test adds the layout component to a
 * parent, creates children of known size, calls Reposition and reads the children back. Grid
 * results are compared as local positions, because the grid steps by a fixed cell size; table
 * results are compared as left and top edges, because the table steps by the size of its contents.
 * Y grows upwards, so lower rows have smaller values. The deferred path, a request followed by an
 * engine tick, is covered for both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_position.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {
namespace {

struct Size {
  int w, h;
};
// A child rectangle: left and top edges in the parent's space.
struct Edge {
  float left, top;
  // Exact comparison works because the cases use whole sizes, whose sums and halves a float holds
  // without rounding.
  friend bool operator==(const Edge& a, const Edge& b) { return a.left == b.left && a.top == b.top; }
  // Lets gtest print readable edges when a comparison fails.
  friend std::ostream& operator<<(std::ostream& os, const Edge& e) {
    return os << "(" << e.left << ", " << e.top << ")";
  }
};

class LayoutTest : public ::testing::Test {
 protected:
  GameObject* Parent() { return GameObject::Create("layout"); }
  // The result keeps the order of creation whatever the layout does later, so a test can follow a
  // child by its index even after sorting or renaming.
  std::vector<GameObject*> Children(GameObject* parent, const std::vector<Size>& sizes) {
    std::vector<GameObject*> out;
    for (size_t i = 0; i < sizes.size(); ++i) {
      UIWidget* w = UITools::AddWidget<UIWidget>(parent, 0, "c" + std::to_string(i));
      w->SetDimensions(sizes[i].w, sizes[i].h);
      out.push_back(w->gameObject());
    }
    return out;
  }
  static Edge EdgeOf(GameObject* go) {
    const Transform* t = go->transform();
    // Bounds are measured in the parent's space, so the result covers the child's position as well
    // as its size: a 40 by 20 rectangle centred on (0, 10) gives (-20, 20).
    const Bounds b = UITools::CalculateRelativeWidgetBounds(t->parent(), t);
    return {b.min().x, b.max().y};
  }
  static std::vector<Vector3> Positions(const std::vector<GameObject*>& gos) {
    std::vector<Vector3> out;
    for (GameObject* g : gos) out.push_back(g->transform()->localPosition());
    return out;
  }
  Engine engine;
};

// With two per line, child 3 is in column 1 of row 1, at (100, -50); the vertical arrangement
// fills downwards first. A limit of 0 means a single line. The pivot shift uses the distance
// between the first and last cell positions, not the outer cell edges: five children in two
// columns span 100 by 100, so the centre pivot moves them by (-50, 50) and the bottom-right one by
// (-100, 100).
TEST_F(LayoutTest, GridPlacesCellsByIndexAndShiftsByPivot) {
  struct Case {
    const char* name;
    UIGrid::Arrangement arrangement;
    int perLine;
    Pivot pivot;
    std::vector<Vector3> expected;
  } cases[] = {
      {"horizontal, two per line", UIGrid::Arrangement::Horizontal, 2, Pivot::TopLeft,
       {{0, 0, 0}, {100, 0, 0}, {0, -50, 0}, {100, -50, 0}, {0, -100, 0}}},
      {"vertical, two per line", UIGrid::Arrangement::Vertical, 2, Pivot::TopLeft,
       {{0, 0, 0}, {0, -50, 0}, {100, 0, 0}, {100, -50, 0}, {200, 0, 0}}},
      {"one line", UIGrid::Arrangement::Horizontal, 0, Pivot::TopLeft,
       {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}}},
      {"centre pivot", UIGrid::Arrangement::Horizontal, 2, Pivot::Center,
       {{-50, 50, 0}, {50, 50, 0}, {-50, 0, 0}, {50, 0, 0}, {-50, -50, 0}}},
      {"bottom-right pivot", UIGrid::Arrangement::Horizontal, 2, Pivot::BottomRight,
       {{-100, 100, 0}, {0, 100, 0}, {-100, 50, 0}, {0, 50, 0}, {-100, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* parent = Parent();
    auto* grid = parent->AddComponent<UIGrid>();
    grid->arrangement = c.arrangement;
    grid->maxPerLine = c.perLine;
    grid->pivot = c.pivot;
    grid->cellWidth = 100;
    grid->cellHeight = 50;
    auto kids = Children(parent, {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}});
    grid->Reposition();
    EXPECT_EQ(Positions(kids), c.expected);
  }
}

// The hidden child takes no cell and has no index. The active ones sort to "a", "b", so the child
// created last comes first and the first one moves to x = 10.
TEST_F(LayoutTest, GridSortsAndSkipsInactiveChildrenWhenAsked) {
  GameObject* parent = Parent();
  auto* grid = parent->AddComponent<UIGrid>();
  grid->cellWidth = 10;
  auto kids = Children(parent, {{1, 1}, {1, 1}, {1, 1}});
  kids[0]->SetName("b");
  kids[1]->SetName("c");
  kids[2]->SetName("a");
  kids[1]->SetActive(false);
  grid->hideInactive = true;
  grid->sorting = UIGrid::Sorting::Alphabetic;
  int notified = 0;
  grid->onReposition = [&] { ++notified; };
  grid->Reposition();
  EXPECT_EQ(kids[2]->transform()->localPosition().x, 0.0f);
  EXPECT_EQ(kids[0]->transform()->localPosition().x, 10.0f);
  EXPECT_EQ(grid->GetIndex(kids[1]->transform()), -1);
  EXPECT_EQ(notified, 1);
  // Reposition now and again on the next update.
  grid->SetRepositionNow(true);
  // The tick carries out the request and clears the flag, and the callback count shows that it
  // laid out just once.
  engine.Tick(0.01f);
  EXPECT_EQ(notified, 2);
  EXPECT_FALSE(grid->repositionNow());
}

// Padding lies on both sides of a cell, so the second column starts at 5 + 40 + 5 + 5 = 55 and the
// second row at -(5 + 30 + 5 + 5) = -45.
TEST_F(LayoutTest, TableSizesColumnsAndRowsByTheirLargestCells) {
  struct Case {
    const char* name;
    // Places a child within the room its cell has left. The third child is 20 by 10 in a cell of
    // 40 by 40: centring moves it right by 10 and down by 15, to (15, -60), and bottom-right
    // alignment by 20 and 30, to (25, -75).
    Pivot cellAlignment;
    // Upwards, the first row covers y from 5 to 35 and the second from 45 to 85; children are
    // still aligned to the top of their row.
    UITable::Direction direction;
    std::vector<Edge> expected;
  } cases[] = {
      // Columns 40 and 60 wide, rows 30 and 40 high, padding 5 on every side.
      {"top-left cells", Pivot::TopLeft, UITable::Direction::Down, {{5, -5}, {55, -5}, {5, -45}, {55, -45}}},
      {"centred cells", Pivot::Center, UITable::Direction::Down, {{5, -10}, {55, -5}, {15, -60}, {70, -45}}},
      {"bottom-right cells", Pivot::BottomRight, UITable::Direction::Down, {{5, -15}, {55, -5}, {25, -75}, {85, -45}}},
      {"rows stacked upwards", Pivot::TopLeft, UITable::Direction::Up, {{5, 35}, {55, 35}, {5, 85}, {55, 85}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* parent = Parent();
    auto* table = parent->AddComponent<UITable>();
    table->columns = 2;
    table->padding = Vector2(5, 5);
    table->cellAlignment = c.cellAlignment;
    table->direction = c.direction;
    auto kids = Children(parent, {{40, 20}, {60, 30}, {20, 10}, {30, 40}});
    table->Reposition();
    std::vector<Edge> got;
    for (GameObject* k : kids) got.push_back(EdgeOf(k));
    EXPECT_EQ(got, c.expected);
  }
}

// Half the block is taken off each axis, so every child moves left by 20 and up by 20, whatever
// its own size.
TEST_F(LayoutTest, TablePivotShiftsEveryChildByTheTableSize) {
  GameObject* parent = Parent();
  auto* table = parent->AddComponent<UITable>();
  table->columns = 1;
  table->pivot = Pivot::Center;
  auto kids = Children(parent, {{40, 20}, {20, 20}});
  table->Reposition();
  // Without the pivot: (0, 0) and (0, -20) top-left; the block is 40 x 40.
  EXPECT_EQ(EdgeOf(kids[0]), (Edge{-20, 20}));
  EXPECT_EQ(EdgeOf(kids[1]), (Edge{-20, 0}));
}

TEST_F(LayoutTest, TableLeavesInactiveChildrenOutAndRepositionsInLateUpdate) {
  GameObject* parent = Parent();
  auto* table = parent->AddComponent<UITable>();
  table->columns = 1;
  auto kids = Children(parent, {{10, 10}, {10, 30}, {10, 10}});
  kids[1]->SetActive(false);
  // Saved before the layout, to show that an inactive child is left where it was.
  const Vector3 hidden = kids[1]->transform()->localPosition();
  table->Reposition();
  EXPECT_EQ(EdgeOf(kids[2]), (Edge{0, -10}));
  EXPECT_EQ(kids[1]->transform()->localPosition(), hidden);
  kids[1]->SetActive(true);
  table->SetRepositionNow(true);
  engine.Tick(0.01f);
  // Once active again, the middle child adds its height of 30 to the 10 above it, which pushes the
  // last one down to -40.
  EXPECT_EQ(EdgeOf(kids[2]), (Edge{0, -40}));
}

}  // namespace
}  // namespace ostrel::ui
