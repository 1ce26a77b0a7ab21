#pragma once
// The component that places the hub's contents: it runs the layout pass
// (hub_layout.h) when something relevant changed, parents each content's
// displayed page under its container, moves the tab pages to their targets
// (sliding when the user caused the change), stacks the headers and keeps
// the auto-layout rectangles inside the game's region. The tab bar and the
// expand/collapse button come from the skin's templates; without them the
// layout goes on without a bar or button.

#include <map>
#include <memory>
#include <optional>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "sdk/ui/hub_layout.h"
#include "sdk/ui/interface_preferences.h"
#include "sdk/ui/tab_bar.h"

namespace KelvaneNet::UserInterface {

class CommunityHub;
class CommunityHubContent;

inline constexpr std::string_view kCommunityHubLayoutTemplate = "KelvConnect/VarnCommunityHubLayout";

class CommunityHubLayout : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "CommunityHubLayout";

  ostrel::Ref<ostrel::canvas::RectTransform> container;

  void SetHub(CommunityHub* hub) { _hub = hub; }
  void SetNeedsUpdateLayout() { _needsUpdate = true; }
  bool NeedsUpdateLayout() const { return _needsUpdate; }
  bool HandleSafeArea() const { return _handleSafeArea; }
  void SetHandleSafeArea(bool handle);
  ostrel::Vector2 SafeAreaAnchorMin() const;
  ostrel::Vector2 SafeAreaAnchorMax() const;
  bool IsCollapsed() const { return _collapsed; }
  void SetIsCollapsed(bool collapsed, bool animated = false);
  int TabBarAlignment() const { return _tabBarAlignment; }
  void SetTabBarAlignment(int alignment);
  // The bar and the floating button made from the skin; none when their template is incomplete.
  TabBar* GetTabBar() const { return _tabBar.get(); }
  ExpandCollapseButton* GetExpandCollapseButton() const { return _expandCollapseButton.get(); }
  const std::optional<LayoutContext>& Context() const { return _layoutContext; }
  std::shared_ptr<CommunityHubContent> SelectedContentInTabs() const { return _selectedContentInTabs.lock(); }
  void SelectTabContent(const std::shared_ptr<CommunityHubContent>& content);

  void UpdateLayout(bool force);
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ContentParenthood(bool reload);
  void Apply(const HubLayoutResult& result);
  void SetSelectedContentInTabs(const std::shared_ptr<CommunityHubContent>& content);
  void Transitions(float dt);
  void CreateExpandCollapseButton();
  void CreateTabBar();
  void DestroyButtonAndBar();
  void ApplyTabBar(const HubLayoutResult& result, size_t tabCount);
  void ApplyButton(const HubLayoutResult& result, bool horizontal);
  void OnTabBarDidSelectItem(int tag);
  void OnExpandCollapseButtonClicked();

  CommunityHub* _hub = nullptr;
  std::optional<LayoutContext> _layoutContext;
  std::map<ostrel::canvas::RectTransform*, std::weak_ptr<CommunityHubContent>> _transformToContent;
  bool _needsUpdate = false;
  bool _animated = false;
  bool _collapsed = false;
  bool _handleSafeArea = true;
  float _aspect = 0.0f;
  DisplayMode _displayMode = DisplayMode::Unknown;
  ostrel::Vector2 _containerSize{0.0f, 0.0f};
  std::weak_ptr<CommunityHubContent> _selectedContentInTabs;
  ostrel::Ref<ostrel::GameObject> _expandCollapseButtonRoot;
  ostrel::Ref<ExpandCollapseButton> _expandCollapseButton;
  ostrel::Ref<ostrel::GameObject> _tabBarRoot;
  ostrel::Ref<TabBar> _tabBar;
  int _tabBarAlignment = kTabAlignUnknown;
  bool _builtForMode = false;
  bool _transitionsPending = false;  // pages still sliding toward the last targets
};

// The layout template: an overlay canvas above the game with a full-screen container.
void RegisterCommunityHubLayoutTemplate();

}  // namespace KelvaneNet::UserInterface
