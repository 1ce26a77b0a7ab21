/*
 * Checks the column layout by building a table with small widgets, asking for a layout and
 * comparing the children's top-left corners with values worked out by hand. Build creates the
 * table and its children, each test sets the table's options, and Corners reads the result back.
 * Most expectations come from calling Reposition directly; the last test instead ticks the engine
 * to check when a layout happens by itself. Y grows upwards, so a child further down has a more
 * negative y.
 */
#include "foundation/widgets/ui_simple_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_position.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::Common {
namespace {

using namespace ostrel;
using namespace ostrel::ui;

// The cases fill this by position, so the order of the fields matters: {60, 30, true} opens a
// column, {20, 10, false, true} opens a row.
struct Child {
  int w, h;
  bool newColumn = false, newRow = false, ignoreWidth = false, inactive = false;
};
// Top-left corner of a child (its widgets' bounds) in the table's space.
struct Corner {
  float x, y;
  // Exact comparison is fine here because the sizes, offsets and halved gaps are whole numbers
  // that a float holds exactly.
  friend bool operator==(const Corner& a, const Corner& b) { return a.x == b.x && a.y == b.y; }
  // Lets a failed comparison print the coordinates instead of raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const Corner& c) { return os << "(" << c.x << ", " << c.y << ")"; }
};

class SimpleTableTest : public ::testing::Test {
 protected:
  UISimpleTable* Build(const std::vector<Child>& children) {
    GameObject* go = GameObject::Create("table");
    table = go->AddComponent<UISimpleTable>();
    // Only the list is emptied: a table built earlier in the same test stays in the engine, but is
    // no longer looked at.
    kids.clear();
    for (size_t i = 0; i < children.size(); ++i) {
      UIWidget* w = UITools::AddWidget<UIWidget>(go, 0, "c" + std::to_string(i));
      w->SetPivot(Pivot::TopLeft);
      w->SetDimensions(children[i].w, children[i].h);
      // Starts each child far from any expected place, so one that the layout missed shows up. The
      // z value is the child's index, which lets a test see that the layout leaves depth alone.
      w->transform()->SetLocalPosition(Vector3(500, 500, static_cast<float>(i)));
      // Children without a switch get no hint component at all, so the plain cases also cover a
      // missing hint.
      if (children[i].newColumn || children[i].newRow || children[i].ignoreWidth) {
        auto* hint = w->gameObject()->AddComponent<UISimpleTableHint>();
        hint->startNewColumn = children[i].newColumn;
        hint->startNewRow = children[i].newRow;
        hint->ignoreWidth = children[i].ignoreWidth;
      }
      if (children[i].inactive) w->gameObject()->SetActive(false);
      kids.push_back(w->gameObject());
    }
    return table;
  }
  Corner CornerOf(int i) const {
    // The local position equals the corner only because Build gives every widget a top-left pivot;
    // another pivot would need the widget's size taken off.
    const Transform* t = kids[i]->transform();
    const Vector3 p = t->localPosition();  // top-left pivots
    return {p.x, p.y};
  }
  std::vector<Corner> Corners() const {
    std::vector<Corner> out;
    for (size_t i = 0; i < kids.size(); ++i) out.push_back(CornerOf(static_cast<int>(i)));
    return out;
  }
  Engine engine;
  UISimpleTable* table = nullptr;
  std::vector<GameObject*> kids;
};

// In the break by height, 20 + 30 just fits 50 and the next 10 does not, so the third child moves
// right by the widest cell, 60. The new row starts at -30, under the taller column, not at -20.
// Vertical spacing counts once: 20 + 5 = 25, then 25 + 30 = 55, not 60. With padding the third
// child's x is 3 + 60 + 3 = 66. Centring puts a 40 wide cell at (60 - 40) / 2 = 10.
TEST_F(SimpleTableTest, LaysChildrenOutInColumnsAndRows) {
  struct Case {
    const char* name;
    std::vector<Child> children;
    int maxHeight;
    Vector2 padding, spacing;
    Pivot cellAlignment;
    std::vector<Corner> expected;
  } cases[] = {
      {"no maximum height: one column", {{40, 20}, {60, 30}, {20, 10}}, 0, {}, {}, Pivot::TopLeft,
       {{0, 0}, {0, -20}, {0, -50}}},
      {"start-new-column hints need a maximum height", {{40, 20}, {60, 30, true}, {20, 10}}, 0, {}, {},
       Pivot::TopLeft, {{0, 0}, {0, -20}, {0, -50}}},
      {"a break by height", {{40, 20}, {60, 30}, {20, 10}}, 50, {}, {}, Pivot::TopLeft, {{0, 0}, {0, -20}, {60, 0}}},
      {"a hinted break; the opener is not counted", {{40, 20}, {60, 30, true}, {20, 10}}, 100, {}, {},
       Pivot::TopLeft, {{0, 0}, {40, 0}, {40, -30}}},
      {"a new row below the lowest column", {{40, 20}, {60, 30}, {20, 10, false, true}}, 25, {}, {},
       Pivot::TopLeft, {{0, 0}, {40, 0}, {0, -30}}},
      {"ignore-width sticks out and does not push the next column",
       {{40, 20}, {100, 10, false, false, true}, {20, 10}}, 35, {}, {}, Pivot::TopLeft,
       {{0, 0}, {0, -20}, {40, 0}}},
      {"vertical spacing lowers every cell after the first once", {{20, 20}, {20, 30}, {20, 10}}, 0, {}, {0, 5},
       Pivot::TopLeft, {{0, 0}, {0, -25}, {0, -55}}},
      {"padding around cells and after columns", {{40, 20}, {60, 30}, {20, 10}}, 55, {3, 4}, {}, Pivot::TopLeft,
       {{3, -4}, {3, -32}, {66, -4}}},
      {"horizontal spacing between columns", {{40, 20}, {60, 30}, {20, 10}}, 50, {}, {7, 0}, Pivot::TopLeft,
       {{0, 0}, {0, -20}, {67, 0}}},
      {"centred cells", {{40, 20}, {60, 30}, {20, 10}}, 0, {}, {}, Pivot::Top, {{10, 0}, {0, -20}, {20, -50}}},
      {"right-aligned cells", {{40, 20}, {60, 30}, {20, 10}}, 0, {}, {}, Pivot::BottomRight,
       {{20, 0}, {0, -20}, {40, -50}}},
      // A break before a column's first child leaves no empty column.
      {"a break on the first child", {{40, 20, true}, {20, 10}}, 100, {}, {}, Pivot::TopLeft, {{0, 0}, {0, -20}}},
      {"a first child taller than the maximum", {{40, 90}, {20, 10}}, 50, {}, {}, Pivot::TopLeft,
       {{0, 0}, {0, -90}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.children);
    table->maxHeight = c.maxHeight;
    table->padding = c.padding;
    table->spacing = c.spacing;
    table->cellAlignment = c.cellAlignment;
    // Called directly, without a tick, so the options set just above are in place before the one
    // layout that is checked.
    table->Reposition();
    EXPECT_EQ(Corners(), c.expected);
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->transform()->localPosition().z, static_cast<float>(i));
  }
}

TEST_F(SimpleTableTest, PivotMovesEveryChildAndMovesSpringTargetsInstead) {
  Build({{40, 20}, {60, 30}, {20, 10}});
  table->pivot = Pivot::Center;
  // The spring is switched off first, so the last check proves that the layout turned it on again.
  SpringPosition* sp = SpringPosition::Begin(kids[2], Vector3(5, 5, 0), 10.0f);
  sp->SetEnabled(false);
  table->Reposition();
  // The block is 60 x 60: everything moves left by 30 and up by 30.
  EXPECT_EQ(CornerOf(0), (Corner{-30, 30}));
  EXPECT_EQ(CornerOf(1), (Corner{-30, 10}));
  // The sprung child stays where the columns put it; its spring aims 30 left and up.
  EXPECT_EQ(CornerOf(2), (Corner{0, -50}));
  // The old target (5, 5) shifted by (-30, +30) gives (-25, 35).
  EXPECT_EQ(sp->target, Vector3(-25, 35, 0));
  EXPECT_TRUE(sp->enabled());
}

TEST_F(SimpleTableTest, InactiveChildrenKeepTheirPlaceAndAreNotCounted) {
  Build({{40, 20}, {60, 30, false, false, false, true}, {20, 10}});
  table->Reposition();
  EXPECT_EQ(CornerOf(0), (Corner{0, 0}));
  // The third child sits right under the first, at -20; had the hidden child counted, it would be
  // at -50.
  EXPECT_EQ(CornerOf(2), (Corner{0, -20}));
  EXPECT_EQ(kids[1]->transform()->localPosition(), Vector3(500, 500, 1));
}

TEST_F(SimpleTableTest, LaysOutAtStartThenOnlyOnRequestInTheLateUpdate) {
  Build({{10, 10}, {10, 10}});
  int layouts = 0;
  table->onReposition = [&] { ++layouts; };
  // The first tick runs the start layout, after which the table switches itself off; the three
  // idle frames that follow must add none.
  engine.Tick(0.02f);
  EXPECT_EQ(layouts, 1);
  EXPECT_FALSE(table->enabled());
  engine.TickFrames(3, 0.02f);
  EXPECT_EQ(layouts, 1);
  table->SetRepositionNow(true);
  EXPECT_TRUE(table->enabled());
  engine.Tick(0.02f);
  EXPECT_EQ(layouts, 2);
  EXPECT_FALSE(table->enabled());
  // An empty table still notifies.
  for (GameObject* k : kids) k->SetActive(false);
  table->Reposition();
  EXPECT_EQ(layouts, 3);
}

}  // namespace
}  // namespace MOSK::Common
