#pragma once
// The community hub's layout pass as a pure function: from the display mode,
// the orientation, the aspect, the safe area, the tab bar's thickness and the
// hub's contents it computes where the game's region ends, where the headers
// and the tab pages go, whether the tab bar and the floating expand/collapse
// button show, and the bar's items. The layout component applies the result.
//
// Coordinates: anchors are fractions of the container (0 to 1, y upward);
// offsets and sizes are canvas units.

#include <optional>
#include <vector>

#include "platform/engine/math/vector.h"
#include "sdk/ui/interface_preferences.h"

namespace KelvaneNet::UserInterface {

struct HubLayoutLimits {
  static constexpr float kRegularHorizontal = 16.0f / 11.0f;
  static constexpr float kRegularVertical = 11.0f / 16.0f;
  static constexpr float kCompactHorizontal = 4.0f / 3.0f;
  static constexpr float kCompactVertical = 0.75f;
  static constexpr float kEpsilon = 0.01f;
};

// The targets of one pass.
struct LayoutContext {
  ostrel::Vector2 gameContentSafeAreaAnchorMin{0.0f, 0.0f};
  ostrel::Vector2 gameContentSafeAreaAnchorMax{1.0f, 1.0f};
  float headersStartY = 0.0f;
  float headersHeight = 0.0f;
  float expandCollapseButtonWidth = 0.0f;
  ostrel::Vector2 tabsAnchorMin{0.0f, 0.0f};
  ostrel::Vector2 tabsAnchorMax{1.0f, 1.0f};
  ostrel::Vector2 tabsOffsetMin{0.0f, 0.0f};
  ostrel::Vector2 tabsOffsetMax{0.0f, 0.0f};
};

struct HubRect {
  ostrel::Vector2 anchorMin;
  ostrel::Vector2 anchorMax;
  ostrel::Vector2 offsetMin;
  ostrel::Vector2 offsetMax;
};

// The icon of the Small mode's expand/collapse item of the tab bar.
enum class HubToggleIcon { None, ExpandInVerticalBar, CollapseInVerticalBar, ExpandInHorizontalBar, CollapseInHorizontalBar };

struct HubLayoutItem {
  int tag = 0;
  HubToggleIcon icon = HubToggleIcon::None;  // None: the tab of content `tag`
};

struct HubLayoutInputs {
  DisplayMode mode = DisplayMode::Regular;
  bool horizontal = true;  // the aspect is at least 1
  float aspect = 1.0f;
  ostrel::Vector2 safeMin{0.0f, 0.0f};
  ostrel::Vector2 safeMax{1.0f, 1.0f};
  ostrel::Vector2 containerSize{1280.0f, 720.0f};
  float tabBarThickness = 64.0f;
  float expandCollapseButtonWidth = 64.0f;
  // Each header content's height times its vertical scale, in list order.
  std::vector<float> headerHeights;
  int tabCount = 0;
  bool collapsed = false;
  // The content selected before the pass, as an index among the tabs.
  std::optional<int> previousSelection;
};

struct HubLayoutResult {
  LayoutContext context;
  bool collapsed = false;  // a layout that cannot collapse is expanded
  bool tabBarShown = false;
  bool tabBarHorizontal = true;
  HubRect tabBar;
  // Per header: both anchors at `headerAnchor`, anchored at these positions.
  ostrel::Vector2 headerAnchor;
  std::vector<ostrel::Vector2> headerPositions;
  std::vector<HubLayoutItem> items;
  std::optional<int> selectedIndex;  // among the tabs
  int selectedTag = -1;
  bool buttonShown = false;
  ostrel::Vector2 buttonAnchor;  // pivot (1, 1)
  ostrel::Vector2 buttonPosition;
};

bool HubIsCollapsible(DisplayMode mode, float aspect);
bool HubDisplaysTabBarWhileCollapsed(const HubLayoutInputs& in);
HubLayoutResult ComputeHubLayout(const HubLayoutInputs& in);

// Whether a change of aspect needs a pass; `storedAspect` takes the new value
// unless the change is within the epsilon. `hasContext`: a pass has run.
bool HubAspectChangeNeedsPass(const HubLayoutInputs& in, float newAspect, bool hasContext, float* storedAspect);

// The fraction a tab page moves toward its target in a frame of `dt` seconds.
float HubTransitionFactor(float dt);

// A tab's place on the bar: its uniform scale, anchors, pivot and position.
enum TabAlignment { kTabAlignUnknown = 0, kTabAlignLeft = 1, kTabAlignRight = 2, kTabAlignTop = 4, kTabAlignBottom = 8,
                    kTabAlignDistributed = 15 };
struct TabSlot {
  float scale = 1.0f;
  ostrel::Vector2 anchor;
  ostrel::Vector2 pivot;
  ostrel::Vector2 position;
};
TabSlot ComputeTabSlot(int index, int count, bool horizontalBar, int alignment, float thickness,
                       ostrel::Vector2 tabSize, ostrel::Vector2 barSize);

}  // namespace KelvaneNet::UserInterface
