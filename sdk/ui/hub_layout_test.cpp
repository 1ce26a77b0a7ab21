/*
 * Checks the layout functions on plain numbers, with no window or scene. Inputs() builds a
 * consistent set of inputs for a mode, an aspect and a tab count; several tests then change single
 * fields, run the pass again and compare the results with hand-worked values. The tests share no
 * state, so they can run in any order.
 */
#include "sdk/ui/hub_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Vector2;

void ExpectNear(Vector2 got, Vector2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
}

// Keeps the shorter side at 720 units and derives the other from the aspect, so orientation,
// aspect and container agree: 1.2 gives 864 by 720, 0.5 gives 720 by 1440. A test that changes the
// aspect afterwards leaves the container as it was.
HubLayoutInputs Inputs(DisplayMode mode, float aspect, int tabs) {
  HubLayoutInputs in;
  in.mode = mode;
  in.aspect = aspect;
  in.horizontal = aspect >= 1.0f;
  in.containerSize = in.horizontal ? Vector2(720.0f * aspect, 720.0f) : Vector2(720.0f, 720.0f / aspect);
  in.tabCount = tabs;
  in.headerHeights = {40.0f};
  return in;
}

TEST(HubLayoutTest, CollapsibleAspectsLieStrictlyBetweenTheRegularLimits) {
  struct Case {
    DisplayMode mode;
    float aspect;
    bool collapsible;
  };
  // 1.45 and 1.44 lie on either side of 16/11 - 0.01, about 1.4445; 0.69 is below 11/16 + 0.01,
  // about 0.6975.
  const std::vector<Case> cases = {
      {DisplayMode::Regular, 1.6f, false},  {DisplayMode::Regular, 1.45f, false}, {DisplayMode::Regular, 1.44f, true},
      {DisplayMode::Regular, 1.2f, true},   {DisplayMode::Regular, 0.69f, false}, {DisplayMode::Regular, 0.5f, false},
      {DisplayMode::Big, 1.0f, true},       {DisplayMode::Small, 2.0f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(HubIsCollapsible(c.mode, c.aspect), c.collapsible) << c.aspect;
}

TEST(HubLayoutTest, AWideRegularScreenGivesTheTabsTheRightQuarter) {
  // 1.6 is above 16/11, so the layout cannot collapse and the game gives up a quarter.
  HubLayoutInputs in = Inputs(DisplayMode::Regular, 1.6f, 1);
  HubLayoutResult one = ComputeHubLayout(in);
  EXPECT_NEAR(one.context.gameContentSafeAreaAnchorMax.x, 0.75f, 1e-5);
  ExpectNear(one.context.tabsAnchorMin, Vector2(0.75f, 0.0f), "tabs min");
  ExpectNear(one.context.tabsAnchorMax, Vector2(1.0f, 1.0f), "tabs max");
  EXPECT_FALSE(one.tabBarShown);  // outside Small a bar needs two tabs
  EXPECT_FALSE(one.buttonShown);
  EXPECT_EQ(one.context.headersHeight, 40.0f);

  in.tabCount = 2;
  HubLayoutResult two = ComputeHubLayout(in);
  ASSERT_TRUE(two.tabBarShown);
  EXPECT_TRUE(two.tabBarHorizontal);
  ExpectNear(two.tabBar.anchorMin, Vector2(0.75f, 1.0f), "bar min");
  ExpectNear(two.tabBar.offsetMin, Vector2(0.0f, -64.0f), "bar offset min");
  ExpectNear(two.tabBar.offsetMax, Vector2(0.0f, -40.0f), "bar offset max");
  // 40 units of headers plus the 64-unit bar.
  ExpectNear(two.context.tabsOffsetMax, Vector2(0.0f, -104.0f), "tabs under headers and bar");
  EXPECT_EQ(two.items.size(), 2u);
  EXPECT_EQ(two.selectedTag, 0);

  // A left inset: the share is counted from anchor 0, so the tab area grows a little.
  in.safeMin = Vector2(0.05f, 0.0f);
  HubLayoutResult inset = ComputeHubLayout(in);
  // (1 - 0.05) * 0.75 = 0.7125; game and tabs must meet at the same anchor, or a gap or an overlap
  // would show.
  EXPECT_NEAR(inset.context.gameContentSafeAreaAnchorMax.x, 0.7125f, 1e-5);
  EXPECT_NEAR(inset.context.tabsAnchorMin.x, 0.7125f, 1e-5);
}

TEST(HubLayoutTest, ASquarerScreenCollapsesBehindTheFloatingButton) {
  // 1.2 lies between the limits, so the open page covers part of the game's region instead of
  // shrinking it.
  HubLayoutInputs in = Inputs(DisplayMode::Regular, 1.2f, 1);
  HubLayoutResult open = ComputeHubLayout(in);
  EXPECT_TRUE(open.buttonShown);
  EXPECT_NEAR(open.context.gameContentSafeAreaAnchorMax.x, 1.0f, 1e-5);  // the game keeps the screen
  in.collapsed = true;
  HubLayoutResult closed = ComputeHubLayout(in);
  EXPECT_TRUE(closed.collapsed);
  ExpectNear(closed.context.tabsAnchorMin, Vector2(1.0f, 0.0f), "collapsed min");
  ExpectNear(closed.context.tabsAnchorMax, Vector2(1.25f, 1.0f), "collapsed max");
  ExpectNear(closed.buttonAnchor, Vector2(1.0f, 1.0f), "button at the tab area's corner");
  ExpectNear(closed.buttonPosition, Vector2(0.0f, -40.0f), "button under the headers");
  // The width is copied into the context just when the button is shown; otherwise it stays 0.
  EXPECT_EQ(closed.context.expandCollapseButtonWidth, 64.0f);
  // A layout that cannot collapse is expanded whatever was asked.
  in.aspect = 1.6f;
  EXPECT_FALSE(ComputeHubLayout(in).collapsed);
}

TEST(HubLayoutTest, SmallPutsTheBarOnTheEdgeWithTheToggleItemFirst) {
  // At 1.78 the container is 1281.6 wide, which leaves about 1.69 beside the bar, above 4/3, so
  // the bar also survives the collapse below.
  HubLayoutInputs in = Inputs(DisplayMode::Small, 1.78f, 1);
  HubLayoutResult r = ComputeHubLayout(in);
  ASSERT_TRUE(r.tabBarShown);
  EXPECT_FALSE(r.tabBarHorizontal);  // a vertical bar on the right edge
  ExpectNear(r.tabBar.anchorMin, Vector2(1.0f, 0.0f), "bar min");
  ExpectNear(r.tabBar.anchorMax, Vector2(1.0f, 1.0f), "bar max");
  ASSERT_EQ(r.items.size(), 2u);
  // One tab with tag 0, so the toggle takes n + 1 = 2.
  EXPECT_EQ(r.items[0].tag, 2);
  EXPECT_EQ(r.items[0].icon, HubToggleIcon::CollapseInVerticalBar);
  EXPECT_EQ(r.items[1].tag, 0);
  EXPECT_EQ(r.context.tabsOffsetMax.x, -64.0f);
  EXPECT_FALSE(r.buttonShown);
  // Collapsed, the page moves one width to the right.
  in.collapsed = true;
  HubLayoutResult c = ComputeHubLayout(in);
  ExpectNear(c.context.tabsAnchorMin, Vector2(1.0f, 0.0f), "collapsed min");
  ExpectNear(c.context.tabsAnchorMax, Vector2(2.0f, 1.0f), "collapsed max");
  EXPECT_EQ(c.items[0].icon, HubToggleIcon::ExpandInVerticalBar);
}

TEST(HubLayoutTest, ATallScreenStacksTheTabsBelowTheGame) {
  // 0.5 is below 11/16, where a tall layout cannot collapse.
  HubLayoutInputs in = Inputs(DisplayMode::Regular, 0.5f, 2);
  HubLayoutResult r = ComputeHubLayout(in);
  EXPECT_NEAR(r.context.gameContentSafeAreaAnchorMax.y, 0.75f, 1e-5);
  ExpectNear(r.context.tabsAnchorMin, Vector2(0.0f, 0.75f), "tabs min");
  ASSERT_TRUE(r.tabBarShown);
  EXPECT_FALSE(r.tabBarHorizontal);
  // Headers follow the tabs here, anchored at the tab area's top right.
  ExpectNear(r.headerAnchor, Vector2(1.0f, 0.75f), "header anchor");
  ASSERT_EQ(r.headerPositions.size(), 1u);
  // No floating button is shown, so no width shifts the header left, and outside Small the start
  // height is 0.
  ExpectNear(r.headerPositions[0], Vector2(0.0f, 0.0f), "first header");
}

TEST(HubLayoutTest, TheSelectionSurvivesWhileItsTabDoes) {
  HubLayoutInputs in = Inputs(DisplayMode::Regular, 1.6f, 3);
  in.previousSelection = 1;
  EXPECT_EQ(ComputeHubLayout(in).selectedTag, 1);
  // Index 1 no longer fits a single tab, so the pass falls back to 0.
  in.tabCount = 1;  // the selected tab went
  EXPECT_EQ(ComputeHubLayout(in).selectedTag, 0);
  in.tabCount = 0;
  HubLayoutResult none = ComputeHubLayout(in);
  EXPECT_FALSE(none.selectedIndex);
  EXPECT_TRUE(none.items.empty());
  EXPECT_FALSE(none.tabBarShown);
  // With no tabs the game keeps the whole safe area, even at an aspect that would otherwise give
  // up a quarter.
  EXPECT_NEAR(none.context.gameContentSafeAreaAnchorMax.x, 1.0f, 1e-5);
}

TEST(HubLayoutTest, SmallAspectChangesNeitherMarkNorMove) {
  HubLayoutInputs in = Inputs(DisplayMode::Regular, 1.6f, 1);
  float stored = 1.6f;
  // A step of 0.005 is within the epsilon of 0.01: no pass, and the old value stays.
  EXPECT_FALSE(HubAspectChangeNeedsPass(in, 1.605f, true, &stored));
  EXPECT_EQ(stored, 1.6f);
  EXPECT_TRUE(HubAspectChangeNeedsPass(in, 1.3f, true, &stored));  // crosses 16/11
  EXPECT_EQ(stored, 1.3f);
  // 1.3 and 1.2 both lie between 0.6975 and 1.4445, so no limit is crossed, yet the new value is
  // stored.
  EXPECT_FALSE(HubAspectChangeNeedsPass(in, 1.2f, true, &stored));  // stays between the limits
  EXPECT_EQ(stored, 1.2f);
}

TEST(HubLayoutTest, TabSlotsFollowTheAlignment) {
  struct Case {
    bool horizontal;
    int alignment;
    int index;
    Vector2 anchor, pivot, position;
  };
  // Tabs 100 x 64 on a bar 1000 x 64 (or 64 x 600), three of them.
  const std::vector<Case> cases = {
      {true, kTabAlignLeft, 1, {0, 0}, {0.5f, 0}, {150, 0}},
      {true, kTabAlignRight, 0, {1, 0}, {0.5f, 0}, {-50, 0}},
      {true, kTabAlignDistributed, 2, {2.5f / 3, 0}, {0.5f, 0}, {0, 0}},
      {false, kTabAlignTop, 0, {1, 1}, {1, 0.5f}, {0, -32}},
      {false, kTabAlignBottom, 1, {1, 0}, {1, 0.5f}, {0, 96}},
      {false, kTabAlignDistributed, 1, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}},
  };
  for (const Case& c : cases) {
    const Vector2 tab = c.horizontal ? Vector2(100, 64) : Vector2(64, 64);
    const Vector2 bar = c.horizontal ? Vector2(1000, 64) : Vector2(64, 600);
    // Tab and bar share the 64-unit thickness, which makes the scale 1. Positions are the slot
    // centre, index + 0.5, times 100 or 64: index 1 from the left is 150, index 1 from the bottom
    // 96.
    const TabSlot slot = ComputeTabSlot(c.index, 3, c.horizontal, c.alignment, 64.0f, tab, bar);
    const std::string what = std::to_string(c.alignment) + "/" + std::to_string(c.index);
    EXPECT_FLOAT_EQ(slot.scale, 1.0f) << what;
    ExpectNear(slot.anchor, c.anchor, what + " anchor");
    ExpectNear(slot.pivot, c.pivot, what + " pivot");
    ExpectNear(slot.position, c.position, what + " position");
  }
  // 0.02 * 10 = 0.2; the other two hit the clamp at 1 and at 0.
  EXPECT_FLOAT_EQ(HubTransitionFactor(0.02f), 0.2f);
  EXPECT_FLOAT_EQ(HubTransitionFactor(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(HubTransitionFactor(-1.0f), 0.0f);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
