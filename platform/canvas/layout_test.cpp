/*
 * Builds small trees of rects under a canvas, runs a frame and compares where the layout groups
 * put the children with numbers worked out by hand. The fixture supplies the canvas and helpers
 * that create children with given sizes and express their rects relative to the group. Most cases
 * turn force expand off first, because it is on by default and would spread the children over the
 * surplus. The last test watches the rebuild counters instead of positions.
 */
#include "platform/canvas/layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"

namespace ostrel::canvas {
namespace {

using testing::AddRect;
using testing::WorldRect;

class LayoutTest : public ::testing::Test, public testing::CanvasTestBase {
 protected:
  void SetUp() override { canvas = MakeCanvas(); }
  RectTransform* Root() { return canvas->GetComponent<RectTransform>(); }
  // A child with a layout element of the given sizes (-1 unset).
  RectTransform* Element(RectTransform* parent, const char* name, Vector2 min, Vector2 preferred, Vector2 flexible) {
    // The 10 x 10 size matters only on an axis the group does not control; elsewhere the element's
    // values decide.
    RectTransform* rt = AddRect(parent, name, Vector2(10, 10));
    auto* e = rt->gameObject()->AddComponent<LayoutElement>();
    e->SetMinWidth(min.x);
    e->SetMinHeight(min.y);
    e->SetPreferredWidth(preferred.x);
    e->SetPreferredHeight(preferred.y);
    e->SetFlexibleWidth(flexible.x);
    e->SetFlexibleHeight(flexible.y);
    return rt;
  }
  // A child's rect relative to the group's top-left corner: x right, y down.
  static Rect InGroup(const RectTransform& group, const RectTransform& child) {
    // World y points up, so the distance between the two top edges gives y counted downwards.
    const Rect g = WorldRect(group), c = WorldRect(child);
    return Rect(c.x - g.x, g.yMax() - c.yMax(), c.width, c.height);
  }
  Canvas* canvas = nullptr;
};

// The tolerance absorbs float rounding in positions taken from world rects.
void ExpectRect(const Rect& actual, float x, float y, float w, float h) {
  EXPECT_NEAR(actual.x, x, 0.01f);
  EXPECT_NEAR(actual.y, y, 0.01f);
  EXPECT_NEAR(actual.width, w, 0.01f);
  EXPECT_NEAR(actual.height, h, 0.01f);
}

// Padding 20, three preferred widths of 100 and two gaps of 5 make 330, leaving 70 of 400. Weights
// 0, 1 and 2 split it into steps of 23.333, giving widths 100, 123.333 and 146.667; the third
// child starts at 115 + 123.333 + 5 = 243.333.
TEST_F(LayoutTest, FlexibleShareOfTheSurplus) {
  RectTransform* group = AddRect(Root(), "row", Vector2(400, 100));
  auto* h = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h->SetPadding({10, 10, 0, 0});
  h->SetSpacing(5);
  // Left on, this would raise the weight 0 to 1 and give the first child a share too.
  h->SetChildForceExpandWidth(false);
  h->SetChildForceExpandHeight(false);
  h->SetChildControlWidth(true);
  std::vector<RectTransform*> kids;
  for (float flex : {0.0f, 1.0f, 2.0f}) kids.push_back(Element(group, "c", {-1, -1}, {100, -1}, {flex, -1}));
  Frame();
  const float widths[] = {100.0f, 123.333f, 146.667f};
  const float xs[] = {10.0f, 115.0f, 243.333f};
  for (int i = 0; i < 3; ++i) {
    const Rect r = InGroup(*group, *kids[i]);
    EXPECT_NEAR(r.width, widths[i], 0.01f) << i;
    EXPECT_NEAR(r.x, xs[i], 0.01f) << i;
  }
}

// Horizontally 400 - 30 - 105 leaves 265, so the centre starts at 10 + 132.5 and the right at 275.
// Vertically 100 - 20 - 30 leaves 50, so the top edge is at 5, 30 or 55.
TEST_F(LayoutTest, EveryAlignmentPlacesTheBlock) {
  struct Case {
    TextAnchor anchor;
    float x0, top;
  };
  // Block of 105 x 30 in a 400 x 100 rect, padding left 10 right 20 top 5 bottom 15.
  const Case cases[] = {
      {TextAnchor::UpperLeft, 10, 5},     {TextAnchor::UpperCenter, 142.5f, 5},   {TextAnchor::UpperRight, 275, 5},
      {TextAnchor::MiddleLeft, 10, 30},   {TextAnchor::MiddleCenter, 142.5f, 30}, {TextAnchor::MiddleRight, 275, 30},
      {TextAnchor::LowerLeft, 10, 55},    {TextAnchor::LowerCenter, 142.5f, 55},  {TextAnchor::LowerRight, 275, 55},
  };
  RectTransform* group = AddRect(Root(), "row", Vector2(400, 100));
  auto* h = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h->SetPadding({10, 20, 5, 15});
  h->SetSpacing(5);
  h->SetChildForceExpandWidth(false);
  h->SetChildForceExpandHeight(false);
  RectTransform* a = AddRect(group, "a", Vector2(50, 30));
  RectTransform* b = AddRect(group, "b", Vector2(50, 30));
  for (const Case& c : cases) {
    // The first case equals the default and marks nothing; its frame lays out because the group is
    // new. Each later case relies on the setter to mark the group again.
    h->SetChildAlignment(c.anchor);
    Frame();
    ExpectRect(InGroup(*group, *a), c.x0, c.top, 50, 30);
    // 55 is the first child's width of 50 plus the spacing of 5.
    ExpectRect(InGroup(*group, *b), c.x0 + 55, c.top, 50, 30);
  }
}

// Two preferred heights and the gap make 110. At 300 with expand, the surplus of 190 adds 95 to
// each, so 145, and the second starts at 155. At 80, halfway between the totals 50 and 110, each
// gets 35. At 30 both stay at their minimum of 20 and run past the column's end.
TEST_F(LayoutTest, SizeControlForceExpandAndSqueezes) {
  struct Case {
    const char* what;
    float height;
    bool control, expand;
    // Expected rects inside the column. Without control the children keep 60 x 40, yet expand
    // still reserves 145 for each, so the second one starts at 155.
    Rect first, second;
  };
  // Column of two children (min 20, preferred 50 high, preferred 80 wide;
  // own size 60 x 40), spacing 10, in a 200-wide column.
  const Case cases[] = {
      {"control, no expand", 300, true, false, {0, 0, 80, 50}, {0, 60, 80, 50}},
      {"control and expand", 300, true, true, {0, 0, 200, 145}, {0, 155, 200, 145}},
      {"expand without control", 300, false, true, {0, 0, 60, 40}, {0, 155, 60, 40}},
      {"neither", 300, false, false, {0, 0, 60, 40}, {0, 50, 60, 40}},
      {"below preferred", 80, true, false, {0, 0, 80, 35}, {0, 45, 80, 35}},
      {"below minimum", 30, true, false, {0, 0, 80, 20}, {0, 30, 80, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* group = AddRect(Root(), "column", Vector2(200, c.height));
    auto* v = group->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->SetSpacing(10);
    v->SetChildControlWidth(c.control);
    v->SetChildControlHeight(c.control);
    v->SetChildForceExpandWidth(c.expand);
    v->SetChildForceExpandHeight(c.expand);
    RectTransform* a = Element(group, "a", {-1, 20}, {80, 50}, {-1, -1});
    RectTransform* b = Element(group, "b", {-1, 20}, {80, 50}, {-1, -1});
    // Replaces the 10 x 10 from Element, so the cases without control have a size of their own to
    // keep.
    a->SetSizeDelta(Vector2(60, 40));
    b->SetSizeDelta(Vector2(60, 40));
    Frame();
    const Rect ra = InGroup(*group, *a), rb = InGroup(*group, *b);
    ExpectRect(ra, c.first.x, c.first.y, c.first.width, c.first.height);
    ExpectRect(rb, c.second.x, c.second.y, c.second.width, c.second.height);
    // Each case builds its own column; removing it keeps earlier trees out of later frames.
    Object::DestroyImmediate(group->gameObject());
  }
}

// Preferred widths of 100 and 300 compete on one object. The larger one must lose while the
// element with the higher priority is enabled, and take over once that one is disabled.
TEST_F(LayoutTest, PriorityDecidesBetweenElements) {
  RectTransform* group = AddRect(Root(), "row", Vector2(400, 100));
  auto* h = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h->SetChildControlWidth(true);
  h->SetChildForceExpandWidth(false);
  RectTransform* child = Element(group, "c", {-1, -1}, {100, -1}, {-1, -1});
  auto* low = child->gameObject()->AddComponent<LayoutElement>();
  low->SetLayoutPriority(0);
  low->SetPreferredWidth(300);  // loses to the priority-1 element
  Frame();
  EXPECT_NEAR(InGroup(*group, *child).width, 100, 0.01f);
  // Relies on GetComponent returning the element added first, the one with the default priority of
  // 1.
  child->gameObject()->GetComponent<LayoutElement>()->SetEnabled(false);
  Frame();
  EXPECT_NEAR(InGroup(*group, *child).width, 300, 0.01f);
  // An ignored child leaves the row.
  RectTransform* other = Element(group, "d", {-1, -1}, {50, -1}, {-1, -1});
  Frame();
  EXPECT_NEAR(InGroup(*group, *other).x, 300, 0.01f);
  // At 100 the child would push its neighbour to x = 100 if it still counted, so the expected 0
  // shows that it was left out.
  low->SetPreferredWidth(100);
  // The new element sets no sizes; its ignore flag alone takes the whole object out of the row,
  // although the other elements do not ask for it.
  child->gameObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
  Frame();
  EXPECT_NEAR(InGroup(*group, *other).x, 0, 0.01f);
}

// Each column measures 50 x 60 from two stacked 50 x 30 cells, and the row places the columns from
// those totals. This needs the inner groups measured before the outer one and placed after it.
TEST_F(LayoutTest, NestedGroupsAndGroupsAddedAtRunTime) {
  RectTransform* outer = AddRect(Root(), "outer", Vector2(300, 100));
  auto* h = outer->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h->SetChildControlWidth(true);
  h->SetChildControlHeight(true);
  h->SetChildForceExpandWidth(false);
  h->SetChildForceExpandHeight(false);
  std::vector<RectTransform*> columns, cells;
  for (int i = 0; i < 2; ++i) {
    RectTransform* col = AddRect(outer, "col", Vector2(10, 10));
    auto* v = col->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->SetChildControlWidth(true);
    v->SetChildControlHeight(true);
    v->SetChildForceExpandWidth(false);
    v->SetChildForceExpandHeight(false);
    columns.push_back(col);
    for (int j = 0; j < 2; ++j) cells.push_back(Element(col, "cell", {-1, -1}, {50, 30}, {-1, -1}));
  }
  Frame();
  ExpectRect(InGroup(*outer, *columns[0]), 0, 0, 50, 60);
  ExpectRect(InGroup(*outer, *columns[1]), 50, 0, 50, 60);
  // Index 3 is the second cell of the second column, so its x comes from the outer row and its y
  // from the column.
  ExpectRect(InGroup(*outer, *cells[3]), 50, 30, 50, 30);
  // A grandchild's change reaches the outer root.
  cells[0]->GetComponent<LayoutElement>()->SetPreferredWidth(70);
  Frame();
  // The first column grew from 50 to 70, which moves the second although nothing in it changed.
  ExpectRect(InGroup(*outer, *columns[1]), 70, 0, 50, 60);
  // Removing the outer group leaves the columns where they are; adding it back lays them out again.
  Object::DestroyImmediate(h);
  // Moves the column off its place, so the final check can pass only if the new group lays it out
  // again.
  columns[1]->SetAnchoredPosition(Vector2(0, 0));
  Frame();
  auto* h2 = outer->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h2->SetChildForceExpandWidth(false);
  h2->SetChildForceExpandHeight(false);
  // Differs from the first group's spacing of 0, so the result cannot be the old position of 70.
  h2->SetSpacing(4);
  Frame();
  // Without size control the columns keep their last sizes.
  EXPECT_NEAR(InGroup(*outer, *columns[1]).x, 70 + 4, 0.01f);
}

TEST_F(LayoutTest, NothingDirtyMeansNoRebuild) {
  RectTransform* group = AddRect(Root(), "row", Vector2(400, 100));
  group->gameObject()->AddComponent<HorizontalLayoutGroup>();
  AddRect(group, "a");
  Frame();
  // The counter runs on across tests, so only differences from this value mean anything.
  const long long before = LayoutRebuilder::rebuildCount();
  Frame();
  Frame();
  EXPECT_EQ(LayoutRebuilder::rebuildCount(), before);
  group->SetSizeDelta(Vector2(500, 100));
  // The resize alone queues the row, through its dimensions callback and before the next frame
  // runs.
  EXPECT_EQ(LayoutRebuilder::dirtyCount(), 1u);
  Frame();
  // Exactly one more: marks made while the row is being placed do not start a second rebuild.
  EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1);
}

}  // namespace
}  // namespace ostrel::canvas
