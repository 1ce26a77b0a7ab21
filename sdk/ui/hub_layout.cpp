/*
 * Computes where the hub's headers, tab pages, bar and floating button go, from one struct of
 * inputs to one struct of targets. ComputeHubLayout settles the collapsed state and the game's
 * region, then runs three lambdas that pass values to one another through the LayoutContext in the
 * result. Their order depends on the orientation, since later steps read what earlier ones wrote.
 * HubAspectChangeNeedsPass tells a caller when a new aspect crosses a limit that can alter the
 * layout, and ComputeTabSlot places a single tab on the bar.
 */
#include "sdk/ui/hub_layout.h"

#include <algorithm>
#include <cmath>

namespace KelvaneNet::UserInterface {

namespace {

using L = HubLayoutLimits;
using ostrel::Vector2;

bool IsSmall(DisplayMode mode) { return mode == DisplayMode::Small; }

}  // namespace

// Outside Small the range is open and shrunk by the epsilon at both ends, about 0.6975 to 1.4445:
// an aspect of 1.44 can collapse, 1.45 cannot.
bool HubIsCollapsible(DisplayMode mode, float aspect) {
  if (IsSmall(mode)) return true;
  if (std::fabs(aspect - L::kRegularHorizontal) <= L::kEpsilon || std::fabs(aspect - L::kRegularVertical) <= L::kEpsilon)
    return false;
  return L::kRegularVertical + L::kEpsilon < aspect && aspect < L::kRegularHorizontal - L::kEpsilon;
}

// Takes the bar's share off the container and asks whether the aspect left over is still past the
// compact limit. At aspect 1.78 in a 1280-wide container, a 64-unit bar leaves 1.78 * 0.95 =
// 1.691, above 4/3, so the bar stays.
bool HubDisplaysTabBarWhileCollapsed(const HubLayoutInputs& in) {
  if (!IsSmall(in.mode)) return false;
  if (in.horizontal) {
    if (in.containerSize.x <= 0.0f) return false;
    return L::kCompactHorizontal < in.aspect * (1.0f - in.tabBarThickness / in.containerSize.x);
  }
  if (in.containerSize.y <= 0.0f) return false;
  const float f = 1.0f - in.tabBarThickness / in.containerSize.y;
  // A bar as thick as the container makes f zero or less; without the first test a negative
  // quotient would pass as below the limit.
  return f > 0.0f && in.aspect / f < L::kCompactVertical;
}

HubLayoutResult ComputeHubLayout(const HubLayoutInputs& in) {
  HubLayoutResult out;
  const bool small = IsSmall(in.mode);
  const bool collapsible = HubIsCollapsible(in.mode, in.aspect);
  out.collapsed = collapsible && in.collapsed;
  const bool collapsed = out.collapsed;
  const bool barWhileCollapsed = HubDisplaysTabBarWhileCollapsed(in);
  const int n = std::max(0, in.tabCount);
  const float t = in.tabBarThickness;
  LayoutContext& c = out.context;
  c.tabsAnchorMin = in.safeMin;
  c.tabsAnchorMax = in.safeMax;

  // The game's region.
  c.gameContentSafeAreaAnchorMin = in.safeMin;
  c.gameContentSafeAreaAnchorMax = in.safeMax;
  if (n > 0) {
    if (small && in.horizontal && in.containerSize.x > 0.0f) {
      // The share turns canvas units into an anchor fraction: 64 of 1280 is 0.05, so a safe
      // maximum of 1 becomes 0.95. The condition matches HubDisplaysTabBarWhileCollapsed, so the
      // game yields room just when the bar can outlast a collapse.
      const float share = t / in.containerSize.x;
      if (L::kCompactHorizontal < in.aspect * (1.0f - share)) c.gameContentSafeAreaAnchorMax.x = in.safeMax.x - share;
    } else if (small && !in.horizontal && in.containerSize.y > 0.0f) {
      const float share = t / in.containerSize.y;
      if (share < 1.0f && in.aspect / (1.0f - share) < L::kCompactVertical)
        c.gameContentSafeAreaAnchorMax.y = in.safeMax.y - share;
    } else if (!small && !collapsible) {
      // Counted from anchor 0, not from the safe minimum: the tab area starts there too.
      if (in.horizontal) c.gameContentSafeAreaAnchorMax.x = (in.safeMax.x - in.safeMin.x) * 0.75f;
      else c.gameContentSafeAreaAnchorMax.y = (in.safeMax.y - in.safeMin.y) * 0.75f;
    }
  }

  auto headers = [&] {
    out.headerAnchor = in.safeMax;
    if (n > 0 && !in.horizontal && !small && (!collapsed || !collapsible))
      out.headerAnchor = Vector2(in.safeMax.x, c.tabsAnchorMin.y);
    float y = c.headersStartY;
    out.headerPositions.clear();
    for (float height : in.headerHeights) {
      out.headerPositions.emplace_back(-c.expandCollapseButtonWidth, y);
      y -= height;
    }
    c.headersHeight = -y;
  };

  auto tabs = [&] {
    if (n == 0) {
      out.tabBarShown = false;
      out.selectedIndex.reset();
      return;
    }
    out.tabBarShown = (small ? n >= 1 : n >= 2) && (!collapsed || barWhileCollapsed);
    if (!small || collapsed) c.tabsOffsetMax = Vector2(0.0f, -c.headersHeight);
    if (small && in.horizontal) {
      if (collapsed) {
        // The page keeps its safe width but starts at the container's right edge: a safe area from
        // 0.05 to 1 moves to 1 to 1.95.
        c.tabsAnchorMin = Vector2(1.0f, in.safeMin.y);
        c.tabsAnchorMax = Vector2(in.safeMax.x - in.safeMin.x + 1.0f, in.safeMax.y);
      }
      if (out.tabBarShown) {
        out.tabBarHorizontal = false;
        out.tabBar = {Vector2(in.safeMax.x, in.safeMin.y), Vector2(in.safeMax.x, in.safeMax.y), Vector2(-t, 0.0f),
                      c.tabsOffsetMax};
        // The bar has already copied the offset, so narrowing the page here does not shift the
        // bar.
        if (!collapsed) c.tabsOffsetMax.x -= t;
      }
    } else if (small) {
      if (collapsed) {
        c.tabsAnchorMin = Vector2(in.safeMin.x, 1.0f);
        c.tabsAnchorMax = Vector2(in.safeMax.x, in.safeMax.y - in.safeMin.y + 1.0f);
      }
      if (out.tabBarShown) {
        out.tabBarHorizontal = true;
        out.tabBar = {Vector2(in.safeMin.x, in.safeMax.y), Vector2(in.safeMax.x, in.safeMax.y), Vector2(0.0f, -t),
                      c.tabsOffsetMax};
        c.headersStartY = -t;
        if (!collapsed) c.tabsOffsetMax.y -= t;
      }
    } else if (in.horizontal) {
      if (!collapsed || !collapsible) {
        c.tabsAnchorMin = Vector2((in.safeMax.x - in.safeMin.x) * 0.75f, in.safeMin.y);
        c.tabsAnchorMax = in.safeMax;
      } else {
        c.tabsAnchorMin = Vector2(1.0f, in.safeMin.y);
        c.tabsAnchorMax = Vector2(1.25f, in.safeMax.y);
      }
      if (out.tabBarShown) {
        out.tabBarHorizontal = true;
        out.tabBar = {Vector2(c.tabsAnchorMin.x, c.tabsAnchorMax.y), c.tabsAnchorMax, Vector2(0.0f, -t),
                      Vector2(0.0f, -c.headersHeight)};
        c.tabsOffsetMax.y -= t;
      }
    } else {
      if (!collapsed || !collapsible) {
        c.tabsAnchorMin = Vector2(in.safeMin.x, (in.safeMax.y - in.safeMin.y) * 0.75f);
        c.tabsAnchorMax = in.safeMax;
      } else {
        c.tabsAnchorMin = Vector2(in.safeMin.x, 1.0f);
        c.tabsAnchorMax = Vector2(in.safeMax.x, 1.25f);
      }
      if (out.tabBarShown) {
        out.tabBarHorizontal = false;
        out.tabBar = {Vector2(c.tabsAnchorMax.x, c.tabsAnchorMin.y), c.tabsAnchorMax, Vector2(-t, 0.0f),
                      Vector2(0.0f, -c.headersHeight)};
        c.tabsOffsetMax.x -= t;
      }
    }
    for (int i = 0; i < n; ++i) out.items.push_back({i, HubToggleIcon::None});
    if (small) {
      HubToggleIcon icon = in.horizontal
                               ? (collapsed ? HubToggleIcon::ExpandInVerticalBar : HubToggleIcon::CollapseInVerticalBar)
                               : (collapsed ? HubToggleIcon::ExpandInHorizontalBar : HubToggleIcon::CollapseInHorizontalBar);
      // n + 1 lies outside the tab tags 0 to n - 1, so the tag tells the toggle from a tab.
      out.items.insert(out.items.begin(), {n + 1, icon});
    }
    // A selection out of range falls back to the first tab; n is above zero here, so index 0
    // exists.
    const int selected = in.previousSelection && *in.previousSelection >= 0 && *in.previousSelection < n
                             ? *in.previousSelection
                             : 0;
    out.selectedIndex = selected;
    out.selectedTag = selected;
  };

  auto button = [&] {
    // In Small the button stands in for the bar's toggle item, so it appears when the page is
    // collapsed and the bar is hidden with it.
    out.buttonShown = !(n == 0 || !collapsible || (small && (!collapsed || barWhileCollapsed)));
    if (!out.buttonShown) return;
    out.buttonAnchor = in.horizontal ? Vector2(c.tabsAnchorMin.x, c.tabsAnchorMax.y)
                                     : Vector2(c.tabsAnchorMax.x, c.tabsAnchorMin.y);
    out.buttonPosition = Vector2(0.0f, -c.headersHeight);
    c.expandCollapseButtonWidth = in.expandCollapseButtonWidth;
  };

  // Horizontal: tabs and button need the headers' height. Vertical: headers need the tab anchors,
  // the bar's start offset and the button's width. Swapping the calls would make them read
  // defaults.
  if (in.horizontal) {
    headers();
    tabs();
    button();
  } else {
    tabs();
    button();
    headers();
  }
  return out;
}

bool HubAspectChangeNeedsPass(const HubLayoutInputs& in, float newAspect, bool hasContext, float* storedAspect) {
  const float old = *storedAspect;
  // The stored value stays put on a small change, so slow drift adds up: from 1.600, a step to
  // 1.605 is ignored but a later 1.612 is not.
  if (std::fabs(newAspect - old) <= L::kEpsilon) return false;
  bool mark = false;
  if (!IsSmall(in.mode)) {
    const float h = L::kRegularHorizontal - L::kEpsilon;
    const float v = L::kRegularVertical + L::kEpsilon;
    mark = (newAspect < h && h <= old) || (old < h && h <= newAspect) || (old <= v && v < newAspect) ||
           (newAspect <= v && v < old);
  } else if (hasContext) {
    auto crosses = [](float a, float b, float limit) { return (a >= limit) != (b >= limit); };
    if (in.horizontal && in.containerSize.x > 0.0f) {
      const float f = 1.0f - in.tabBarThickness / in.containerSize.x;
      // The limit applies to the aspect left beside the bar, as in the layout pass. With f = 0.95
      // the crossing of 4/3 falls at an aspect of about 1.404.
      mark = crosses(old * f, newAspect * f, L::kCompactHorizontal);
    } else if (!in.horizontal && in.containerSize.y > 0.0f) {
      const float f = 1.0f - in.tabBarThickness / in.containerSize.y;
      if (f > 0.0f) mark = crosses(old / f, newAspect / f, L::kCompactVertical);
    }
  }
  *storedAspect = newAspect;
  return mark;
}

// Covers the whole distance from 0.1 seconds up; the clamp prevents overshoot on a long frame.
float HubTransitionFactor(float dt) { return std::clamp(dt * 10.0f, 0.0f, 1.0f); }

TabSlot ComputeTabSlot(int index, int count, bool horizontalBar, int alignment, float thickness,
                       ostrel::Vector2 tabSize, ostrel::Vector2 barSize) {
  TabSlot slot;
  const float along = horizontalBar ? tabSize.y : tabSize.x;
  slot.scale = along > 0.0f ? thickness / along : 1.0f;
  const float n = static_cast<float>(std::max(1, count));
  const float b = static_cast<float>(index) + 0.5f;
  if (horizontalBar) {
    // The spacing shrinks when the bar is too short: three tabs of 100 take 100 apiece on a bar of
    // 1000 but 80 on one of 240.
    const float size = std::min(slot.scale * tabSize.x, barSize.x / n);
    slot.pivot = Vector2(0.5f, 0.0f);
    // Distributed sets both bits and Unknown neither; both end in the branch that spreads the
    // slots evenly.
    const bool left = alignment & kTabAlignLeft, right = alignment & kTabAlignRight;
    if (left && !right) {
      slot.anchor = Vector2(0.0f, 0.0f);
      slot.position = Vector2(b * size, 0.0f);
    } else if (right && !left) {
      slot.anchor = Vector2(1.0f, 0.0f);
      slot.position = Vector2(-b * size, 0.0f);
    } else {
      slot.anchor = Vector2(b / n, 0.0f);
      slot.position = Vector2(0.0f, 0.0f);
    }
    return slot;
  }
  const float size = std::min(slot.scale * tabSize.y, barSize.y / n);
  slot.pivot = Vector2(1.0f, 0.5f);
  const bool top = alignment & kTabAlignTop, bottom = alignment & kTabAlignBottom;
  if (top && !bottom) {
    slot.anchor = Vector2(1.0f, 1.0f);
    slot.position = Vector2(0.0f, -b * size);
  } else if (bottom && !top) {
    slot.anchor = Vector2(1.0f, 0.0f);
    slot.position = Vector2(0.0f, b * size);
  } else {
    slot.anchor = Vector2(0.5f, b / n);
    slot.pivot = Vector2(0.5f, 0.5f);
    slot.position = Vector2(0.0f, 0.0f);
  }
  return slot;
}

}  // namespace KelvaneNet::UserInterface
