#pragma once
// The hub's tab bar, its tabs, the floating expand/collapse button and the
// component that keeps a game rectangle inside the hub's game region. The
// layout (community_hub_layout.h) makes the bar and the button from the
// skin's templates and drives them; the builder templates here are the
// default skin's.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "sdk/ui/community_hub_skin.h"
#include "sdk/ui/hub_layout.h"

namespace KelvaneNet::UserInterface {

inline constexpr std::string_view kTabBarTemplate = "KelvConnect/VarnTabBar";
inline constexpr std::string_view kTabTemplate = "KelvConnect/VarnTab";
inline constexpr std::string_view kExpandCollapseButtonTemplate = "KelvConnect/VarnExpandCollapseButton";
// The default bar's thickness, in canvas units.
inline constexpr float kTabBarThickness = 64.0f;

class Tab : public ostrel::Behaviour {
 public:
  struct TabOutlet {
    ostrel::Ref<ostrel::canvas::RectTransform> root;
    ostrel::Ref<ostrel::canvas::Image> icon;
    ostrel::Ref<ostrel::canvas::Toggle> toggle;
  };

  TabOutlet _vertical;
  TabOutlet _horizontal;
  ostrel::Event<Tab*> OnTabSelected;

  void Setup(const TabIcons& icons, ostrel::canvas::ToggleGroup* group, bool horizontal);
  bool IsOn() const { return _isOn; }
  void SetIsOn(bool on);
  // Bound to both outlets' toggles.
  void OnToggleValueChanged(bool value);
  const TabIcons& Icons() const { return _icons; }
  // The outlet in use: the horizontal one while its root is active.
  const TabOutlet& ActiveOutlet() const;

 private:
  void Refresh();
  TabIcons _icons;
  bool _isOn = false;
};

class TabBar : public ostrel::Behaviour {
 public:
  using TabAlignment = int;  // kTabAlign* flags of hub_layout.h
  struct TabBarItem {
    int tag = 0;
    ostrel::Ref<Tab> tab;
    ostrel::Ref<ostrel::canvas::RectTransform> transform;
  };
  using Items = std::shared_ptr<const std::vector<TabBarItem>>;

  ostrel::Event<int> OnTabBarDidSelectItem;
  ostrel::Ref<ostrel::canvas::ToggleGroup> toggleGroup;
  ostrel::Ref<ostrel::canvas::RectTransform> _horizontalBackground;
  ostrel::Ref<ostrel::canvas::RectTransform> _verticalBackground;
  ostrel::Ref<ostrel::canvas::RectTransform> _horizontalTabContainer;
  ostrel::Ref<ostrel::canvas::RectTransform> _verticalTabContainer;

  int SelectedItemTag() const { return _selectedItemTag; }
  void SetSelectedItemTag(int tag);
  const Items& TabBarItems() const { return _tabBarItems; }
  // The same list object changes nothing; another one resets the selection to -1.
  void SetTabBarItems(Items items);
  bool IsHorizontal() const { return _isHorizontal; }
  void SetIsHorizontal(bool horizontal);
  TabAlignment Alignment() const { return _alignment; }
  void SetAlignment(TabAlignment alignment);
  float Thickness() const;
  ostrel::canvas::RectTransform* Background() const;
  ostrel::canvas::RectTransform* TabContainer() const;
  bool NeedsUpdate() const { return _needsUpdate; }
  void ForceUpdate();
  void UpdateTabs();

  void Update() override { UpdateTabs(); }

 private:
  void OnTabSelected(Tab* tab);

  int _selectedItemTag = -1;
  Items _tabBarItems = std::make_shared<const std::vector<TabBarItem>>();
  TabAlignment _alignment = kTabAlignDistributed;
  bool _isHorizontal = true;
  bool _needsUpdate = false;
};

class ExpandCollapseButton : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::canvas::Button> button;
  ostrel::Ref<ostrel::canvas::RectTransform> expandHorizontal;
  ostrel::Ref<ostrel::canvas::RectTransform> collapseHorizontal;
  ostrel::Ref<ostrel::canvas::RectTransform> expandVertical;
  ostrel::Ref<ostrel::canvas::RectTransform> collpaseVertical;
  ostrel::Event<> onExpandCollapseButtonClicked;

  bool IsCollapsed() const { return _collapsed; }
  void SetIsCollapsed(bool collapsed);
  void OnButtonClicked() { onExpandCollapseButtonClicked.Invoke(); }
  // The screen's orientation; a change marks the button.
  void SetHorizontal(bool horizontal);
  bool NeedsUpdate() const { return _needsUpdate; }
  // Shows the arrow of the state and orientation.
  void Refresh();

  void OnEnable() override;
  void LateUpdate() override;

 private:
  bool _collapsed = false;
  bool _needsUpdate = false;
  bool _horizontal = true;
};

// Keeps its own rectangle inside the game region of the running hub.
class AutoLayoutRectTransform : public ostrel::Behaviour {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Register();
  ostrel::Ref<ostrel::canvas::RectTransform> _rectTransform;
  int _startSubscription = -1;
};

// Registers the tab bar, tab and expand/collapse button templates. Safe to call again.
void RegisterTabBarTemplates();

}  // namespace KelvaneNet::UserInterface
