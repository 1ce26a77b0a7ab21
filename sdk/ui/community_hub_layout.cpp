/*
 * Places the hub's pages, tab bar and floating expand/collapse button inside one container.
 * Requests such as collapsing set state and a flag; UpdateLayout then does the work in a pass: it
 * gathers sizes and page counts, has ComputeHubLayout decide, and applies the result to pages, bar
 * and button in that order. Transitions follows in the same update and eases tab pages toward the
 * stored _layoutContext after an animated pass. Clicks on the bar and button come back as state
 * changes for a later pass.
 */
#include "sdk/ui/community_hub_layout.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/screen.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/interface_palette.h"
#include "sdk/ui/templates.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::UserInterface {

namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

ostrel::Vector2 Lerp(Vector2 a, Vector2 b, float k) { return Vector2(a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k); }

}  // namespace

void CommunityHubLayout::SetHandleSafeArea(bool handle) {
  _handleSafeArea = handle;
  SetNeedsUpdateLayout();
}

Vector2 CommunityHubLayout::SafeAreaAnchorMin() const {
  return _layoutContext ? _layoutContext->gameContentSafeAreaAnchorMin : Vector2(0.0f, 0.0f);
}

Vector2 CommunityHubLayout::SafeAreaAnchorMax() const {
  return _layoutContext ? _layoutContext->gameContentSafeAreaAnchorMax : Vector2(1.0f, 1.0f);
}

// Records the wish for the next pass, where ComputeHubLayout may still overrule it. The animated
// flag holds for that one pass.
void CommunityHubLayout::SetIsCollapsed(bool collapsed, bool animated) {
  _animated = animated;
  _collapsed = collapsed;
  if (_expandCollapseButton) _expandCollapseButton->SetIsCollapsed(collapsed);
  SetNeedsUpdateLayout();
}

// Kept in the member as well, because the bar is rebuilt on a mode change and CreateTabBar gives
// the value to the new one.
void CommunityHubLayout::SetTabBarAlignment(int alignment) {
  _tabBarAlignment = alignment;
  if (_tabBar) _tabBar->SetAlignment(alignment);
}

void CommunityHubLayout::SelectTabContent(const std::shared_ptr<CommunityHubContent>& content) {
  if (_hub == nullptr || !content) return;
  // Counts tab pages alone, since tags number the tabs: with pages header, A, header, B, the index
  // of B is 1. A header page or one that is not listed matches nothing and leaves the selection as
  // it was.
  int index = 0;
  for (const auto& c : _hub->CommunityHubContents()) {
    if (c->DisplayedLayout() != CommunityHubContent::Layout::Tab) continue;
    if (c == content) {
      // As the bar's own selection of that tab.
      if (_tabBar) _tabBar->SetSelectedItemTag(index);
      OnTabBarDidSelectItem(index);
      SetNeedsUpdateLayout();
      return;
    }
    ++index;
  }
}

void CommunityHubLayout::OnEnable() {
  SetNeedsUpdateLayout();
  // Starts collapsed wherever the mode and the last known aspect allow collapsing.
  _collapsed = HubIsCollapsible(CurrentDisplayMode(), _aspect);
}

void CommunityHubLayout::OnDisable() { UpdateLayout(true); }

void CommunityHubLayout::Update() {
  UpdateLayout(false);
  Transitions(ostrel::Time::deltaTime());
}

void CommunityHubLayout::UpdateLayout(bool force) {
  const DisplayMode mode = CurrentDisplayMode();
  // The first pass always builds the bar and button, also while the mode reads Unknown.
  const bool reload = mode != _displayMode || !_builtForMode;
  _builtForMode = true;
  if (reload) {
    _displayMode = mode;
    _needsUpdate = true;
    // The old ones must go first: both Create methods return at once while their root exists.
    DestroyButtonAndBar();
    CreateExpandCollapseButton();
    CreateTabBar();
  }
  // The desktop's safe area is the whole window.
  const float height = static_cast<float>(std::max(1, ostrel::Screen::height()));
  // The height is at least 1, so a window of no height can't divide by zero. 1920 by 1080 gives
  // about 1.78, which counts as horizontal; a square window, at 1.0, does too.
  const float aspect = static_cast<float>(ostrel::Screen::width()) / height;
  HubLayoutInputs in;
  in.mode = mode;
  in.horizontal = aspect >= 1.0f;
  if (container) in.containerSize = container->rect().size();
  // The bar stands on the screen's edge in Small, beside the game otherwise.
  const bool barHorizontal = (mode == DisplayMode::Small) != in.horizontal;
  // Small in landscape gives a vertical bar and in portrait a horizontal one; the other modes give
  // the reverse. The orientation is set before Thickness is read, so the thickness belongs to the
  // bar as it will stand.
  if (_tabBar) _tabBar->SetIsHorizontal(barHorizontal);
  in.tabBarThickness = _tabBar ? _tabBar->Thickness() : 0.0f;
  if (HubAspectChangeNeedsPass(in, aspect, _layoutContext.has_value(), &_aspect)) _needsUpdate = true;
  if (!force && !_needsUpdate) {
    _animated = false;
    return;
  }
  if (!HubIsCollapsible(mode, _aspect)) _collapsed = false;
  const Vector2 size = container ? container->rect().size() : Vector2(0.0f, 0.0f);
  // Compared with the previous pass to within 1 unit. A container that went from 800 to 1080 keeps
  // the flag, and the next pass, reading 1080 again, drops it. The flag is dropped before pages
  // load, so a request they raise during this pass is kept for the next.
  if (std::fabs(size.x - _containerSize.x) <= 1.0f && std::fabs(size.y - _containerSize.y) <= 1.0f)
    _needsUpdate = false;  // else the container is still changing: another pass next frame
  _containerSize = size;

  // Must precede the measuring below: it loads the pages, and header heights are read from their
  // loaded content.
  ContentParenthood(reload);

  in.aspect = _aspect;
  in.horizontal = _aspect >= 1.0f;
  in.containerSize = size;
  if (_tabBar) {
    _tabBar->SetIsHorizontal((mode == DisplayMode::Small) != in.horizontal);
    in.tabBarThickness = _tabBar->Thickness();
  }
  in.expandCollapseButtonWidth =
      _expandCollapseButton ? RectTransform::Of(_expandCollapseButton->gameObject())->rect().width : 0.0f;
  in.collapsed = _collapsed;
  int tabs = 0;
  const auto contents = _hub != nullptr ? _hub->CommunityHubContents() : std::vector<std::shared_ptr<CommunityHubContent>>{};
  const auto selected = _selectedContentInTabs.lock();
  for (const auto& c : contents) {
    if (c->DisplayedLayout() == CommunityHubContent::Layout::Tab) {
      // Follows the page, not its old position: with tabs A, B, C and B selected this is 1, and
      // after A is removed it is 0.
      if (c == selected) in.previousSelection = tabs;
      ++tabs;
    } else if (RectTransform* rect = c->DisplayedContent()) {
      // The scaled height is what the header takes up: 100 at a scale of 0.5 counts as 50.
      in.headerHeights.push_back(rect->rect().height * rect->transform()->localScale().y);
    } else {
      // A header without content still takes an entry, because Apply counts it too when it pairs
      // headers with positions.
      in.headerHeights.push_back(0.0f);
    }
  }
  in.tabCount = tabs;
  const HubLayoutResult result = ComputeHubLayout(in);
  if (result.collapsed != _collapsed && _expandCollapseButton) _expandCollapseButton->SetIsCollapsed(result.collapsed);
  _collapsed = result.collapsed;
  // Stored before anything is applied or announced: Transitions takes its targets from here, and
  // the event's listeners get the safe area from it.
  _layoutContext = result.context;
  Apply(result);
  ApplyTabBar(result, static_cast<size_t>(tabs));
  ApplyButton(result, in.horizontal);
  // Pages placed at once need no transition.
  if (_animated) _transitionsPending = true;
  if (_hub != nullptr) _hub->CallLayoutDidChangeEvent();
  _animated = false;
}

void CommunityHubLayout::ContentParenthood(bool reload) {
  if (!container || _hub == nullptr) return;
  const auto contents = _hub->CommunityHubContents();
  std::vector<RectTransform*> children = container->childRects();
  for (RectTransform* child : children) {
    ostrel::GameObject* go = child->gameObject();
    if (go == _expandCollapseButtonRoot.get() || go == _tabBarRoot.get()) continue;
    const bool current = std::any_of(contents.begin(), contents.end(),
                                     [child](const auto& c) { return c->DisplayedContent() == child; });
    auto mapped = _transformToContent.find(child);
    // A child that is no page is left where it is.
    if (mapped == _transformToContent.end()) continue;
    // On a reload current pages are taken down as well, because their content was built for the
    // previous display mode.
    if (!reload && current) continue;
    child->transform()->SetParent(nullptr, false);
    if (auto content = mapped->second.lock()) content->DisposeDisplayedContent();
    _transformToContent.erase(mapped);
  }
  for (const auto& content : contents) {
    // Called for each page in each pass, so pages must reuse content that already fits the mode.
    content->LoadDisplayedContent(_displayMode);
    RectTransform* rect = content->DisplayedContent();
    if (rect == nullptr || rect->transform()->parent() == container->transform()) continue;
    rect->transform()->SetParent(container->transform(), false);
    _transformToContent[rect] = content;
  }
}

void CommunityHubLayout::Apply(const HubLayoutResult& result) {
  const auto contents = _hub != nullptr ? _hub->CommunityHubContents() : std::vector<std::shared_ptr<CommunityHubContent>>{};
  std::vector<std::shared_ptr<CommunityHubContent>> tabs;
  size_t header = 0;
  for (const auto& c : contents) {
    RectTransform* rect = c->DisplayedContent();
    if (c->DisplayedLayout() == CommunityHubContent::Layout::Tab) {
      tabs.push_back(c);
      // In an animated pass tab pages keep their present rectangle, and Transitions moves them
      // from there.
      if (rect != nullptr && !_animated) {
        rect->SetAnchors(result.context.tabsAnchorMin, result.context.tabsAnchorMax);
        rect->SetOffsetMin(result.context.tabsOffsetMin);
        rect->SetOffsetMax(result.context.tabsOffsetMax);
      }
      continue;
    }
    // The header index advances for pages without a rectangle too, in step with headerHeights;
    // otherwise the headers after such a page would get the wrong positions.
    if (rect != nullptr && header < result.headerPositions.size()) {
      rect->SetAnchors(result.headerAnchor, result.headerAnchor);
      rect->SetPivot(Vector2(1.0f, 1.0f));
      rect->SetAnchoredPosition(result.headerPositions[header]);
    }
    ++header;
  }
  SetSelectedContentInTabs(result.selectedIndex && *result.selectedIndex < static_cast<int>(tabs.size())
                               ? tabs[static_cast<size_t>(*result.selectedIndex)]
                               : nullptr);
  if (_hub != nullptr)
    for (const auto& rect : _hub->TransformsToAutoLayout())
      if (rect) rect->SetAnchors(result.context.gameContentSafeAreaAnchorMin, result.context.gameContentSafeAreaAnchorMax);
}

void CommunityHubLayout::SetSelectedContentInTabs(const std::shared_ptr<CommunityHubContent>& content) {
  _selectedContentInTabs = content;
  if (_hub == nullptr) return;
  const auto contents = _hub->CommunityHubContents();
  if (content) {
    // The order of these calls fixes the sibling order: the page, then the bar, then, outside
    // Small, the headers last.
    if (RectTransform* rect = content->DisplayedContent()) rect->transform()->SetAsLastSibling();
    if (_tabBarRoot) _tabBarRoot->transform()->SetAsLastSibling();
    if (_displayMode != DisplayMode::Small)
      for (const auto& c : contents)
        if (c->DisplayedLayout() == CommunityHubContent::Layout::Header)
          if (RectTransform* rect = c->DisplayedContent()) rect->transform()->SetAsLastSibling();
  }
  for (const auto& c : contents) {
    if (c->DisplayedLayout() != CommunityHubContent::Layout::Tab) continue;
    RectTransform* rect = c->DisplayedContent();
    if (rect == nullptr) continue;
    // Pages with Active background activity are left as they are while unselected; the others are
    // switched off. With no selection the first test matches nothing.
    if (c == content) rect->gameObject()->SetActive(true);
    else if (c->BackgroundActivity() == CommunityHubContent::ActivityType::Inactive) rect->gameObject()->SetActive(false);
  }
}

void CommunityHubLayout::Transitions(float dt) {
  if (!_transitionsPending || !_layoutContext || _hub == nullptr) return;
  // Each frame covers the fraction k of the distance that is left. With k at 0.25 a gap of 100
  // shrinks to 75, then 56.25, so it may never close exactly, and the tolerances below end it.
  const float k = HubTransitionFactor(dt);
  const LayoutContext& to = *_layoutContext;
  auto close = [](Vector2 a, Vector2 b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
  };
  bool moving = false;
  for (const auto& c : _hub->CommunityHubContents()) {
    if (c->DisplayedLayout() != CommunityHubContent::Layout::Tab) continue;
    RectTransform* rect = c->DisplayedContent();
    if (rect == nullptr) continue;
    rect->SetAnchorMin(Lerp(rect->anchorMin(), to.tabsAnchorMin, k));
    rect->SetAnchorMax(Lerp(rect->anchorMax(), to.tabsAnchorMax, k));
    rect->SetOffsetMin(Lerp(rect->offsetMin(), to.tabsOffsetMin, k));
    rect->SetOffsetMax(Lerp(rect->offsetMax(), to.tabsOffsetMax, k));
    // Anchors are fractions of the parent and offsets are lengths, hence the finer tolerance for
    // anchors. One tab still on its way keeps the transition going for all.
    moving = moving || !close(rect->anchorMin(), to.tabsAnchorMin, 1e-4f) ||
             !close(rect->anchorMax(), to.tabsAnchorMax, 1e-4f) || !close(rect->offsetMin(), to.tabsOffsetMin, 0.01f) ||
             !close(rect->offsetMax(), to.tabsOffsetMax, 0.01f);
  }
  _transitionsPending = moving;
}

// --- Tab bar and floating button ------------------------------------------------------------

void CommunityHubLayout::DestroyButtonAndBar() {
  for (ostrel::Ref<ostrel::GameObject>* root : {&_expandCollapseButtonRoot, &_tabBarRoot}) {
    if (ostrel::GameObject* go = root->get()) {
      // Unparented at once, so ContentParenthood no longer meets it among the container's children
      // even if the destruction is carried out later.
      go->transform()->SetParent(nullptr, false);
      ostrel::Object::Destroy(go);
    }
    *root = ostrel::Ref<ostrel::GameObject>();
  }
  _expandCollapseButton = ostrel::Ref<ExpandCollapseButton>();
  _tabBar = ostrel::Ref<TabBar>();
}

void CommunityHubLayout::CreateExpandCollapseButton() {
  if (_expandCollapseButtonRoot || !container) return;
  RegisterTabBarTemplates();
  const std::string path =
      SkinTemplate(&CommunityHubSkin::expandCollapseButtonPrefabs, _displayMode, std::string_view());
  ostrel::GameObject* root = InstantiateInterfaceTemplate(path, _kModuleName);
  ExpandCollapseButton* button = root != nullptr ? root->GetComponent<ExpandCollapseButton>() : nullptr;
  // The layout goes on without a button, and creation is tried again at the next mode change, not
  // in each pass.
  if (button == nullptr) {
    Utils::KelvLogger::Debug(_kModuleName, "Expand/collapse button template incomplete");
    if (root != nullptr) ostrel::Object::Destroy(root);
    return;
  }
  button->SetIsCollapsed(_collapsed);
  // The handler holds a reference instead of a bare this, so that it can test whether the layout
  // is still there when a click arrives.
  ostrel::Ref<CommunityHubLayout> self(this);
  button->onExpandCollapseButtonClicked.Add([self] {
    if (CommunityHubLayout* layout = self.get()) layout->OnExpandCollapseButtonClicked();
  });
  root->transform()->SetParent(container->transform(), false);
  _expandCollapseButtonRoot = ostrel::Ref<ostrel::GameObject>(root);
  _expandCollapseButton = ostrel::Ref<ExpandCollapseButton>(button);
}

void CommunityHubLayout::CreateTabBar() {
  if (_tabBarRoot || !container) return;
  RegisterTabBarTemplates();
  const std::string path = SkinTemplate(&CommunityHubSkin::tabBarPrefabs, _displayMode, std::string_view());
  ostrel::GameObject* root = InstantiateInterfaceTemplate(path, _kModuleName);
  TabBar* bar = root != nullptr ? root->GetComponent<TabBar>() : nullptr;
  if (bar == nullptr) {
    Utils::KelvLogger::Debug(_kModuleName, "Tab bar template incomplete");
    if (root != nullptr) ostrel::Object::Destroy(root);
    return;
  }
  // The first bar's own alignment is adopted unless SetTabBarAlignment has set one; later bars are
  // given the stored value.
  if (_tabBarAlignment == kTabAlignUnknown) _tabBarAlignment = bar->Alignment();
  else bar->SetAlignment(_tabBarAlignment);
  ostrel::Ref<CommunityHubLayout> self(this);
  bar->OnTabBarDidSelectItem.Add([self](int tag) {
    if (CommunityHubLayout* layout = self.get()) layout->OnTabBarDidSelectItem(tag);
  });
  root->transform()->SetParent(container->transform(), false);
  _tabBarRoot = ostrel::Ref<ostrel::GameObject>(root);
  _tabBar = ostrel::Ref<TabBar>(bar);
}

void CommunityHubLayout::ApplyTabBar(const HubLayoutResult& result, size_t tabCount) {
  if (!_tabBar) return;
  // Without tab pages the bar is emptied and hidden, whatever the result says, so no
  // expand/collapse item remains either.
  if (tabCount == 0) {
    _tabBar->SetTabBarItems(std::make_shared<const std::vector<TabBar::TabBarItem>>());
    _tabBarRoot->SetActive(false);
    return;
  }
  _tabBarRoot->SetActive(result.tabBarShown);
  _tabBar->SetIsHorizontal(result.tabBarHorizontal);
  if (result.tabBarShown) {
    RectTransform* rect = RectTransform::Of(_tabBarRoot.get());
    rect->SetAnchors(result.tabBar.anchorMin, result.tabBar.anchorMax);
    rect->SetOffsetMin(result.tabBar.offsetMin);
    rect->SetOffsetMax(result.tabBar.offsetMax);
  }
  std::vector<std::shared_ptr<CommunityHubContent>> tabs;
  if (_hub != nullptr)
    for (const auto& c : _hub->CommunityHubContents())
      if (c->DisplayedLayout() == CommunityHubContent::Layout::Tab) tabs.push_back(c);
  const CommunityHubSkin* skin = CurrentCommunityHubSkin();
  const std::string path = SkinTemplate(&CommunityHubSkin::tabPrefabs, _displayMode, std::string_view());
  auto items = std::make_shared<std::vector<TabBar::TabBarItem>>();
  for (const HubLayoutItem& item : result.items) {
    TabIcons icons;
    // An item without a toggle icon stands for a page, and its tag is the page's index among the
    // tabs. The rest are expand/collapse items, which take a single sprite from the skin and none
    // when there is no skin.
    if (item.icon == HubToggleIcon::None) {
      if (item.tag >= 0 && static_cast<size_t>(item.tag) < tabs.size()) icons = tabs[static_cast<size_t>(item.tag)]->TabIcons();
    } else if (skin != nullptr) {
      switch (item.icon) {
        case HubToggleIcon::ExpandInVerticalBar: icons.spriteOff = skin->expandButtonInVerticalTabBarIcon; break;
        case HubToggleIcon::CollapseInVerticalBar: icons.spriteOff = skin->collapseButtonInVerticalTabBarIcon; break;
        case HubToggleIcon::ExpandInHorizontalBar: icons.spriteOff = skin->expandButtonInHorizontalTabBarIcon; break;
        case HubToggleIcon::CollapseInHorizontalBar: icons.spriteOff = skin->collapseButtonInHorizontalTabBarIcon; break;
        case HubToggleIcon::None: break;
      }
    }
    ostrel::GameObject* go = InstantiateInterfaceTemplate(path, _kModuleName);
    Tab* tab = go != nullptr ? go->GetComponent<Tab>() : nullptr;
    // An item whose template can't be made is left out; the others keep their tags, so their
    // clicks still reach the right page.
    if (tab == nullptr) {
      if (go != nullptr) ostrel::Object::Destroy(go);
      continue;
    }
    tab->Setup(icons, _tabBar->toggleGroup.get(), result.tabBarHorizontal);
    items->push_back({item.tag, ostrel::Ref<Tab>(tab), ostrel::Ref<RectTransform>(RectTransform::Of(go))});
  }
  _tabBar->SetTabBarItems(std::move(items));
  // Comes after the new items are in place, because they replace the tabs that carried the earlier
  // selection.
  _tabBar->SetSelectedItemTag(result.selectedTag);
}

void CommunityHubLayout::ApplyButton(const HubLayoutResult& result, bool horizontal) {
  if (!_expandCollapseButton) return;
  _expandCollapseButtonRoot->SetActive(result.buttonShown);
  _expandCollapseButton->SetHorizontal(horizontal);
  _expandCollapseButton->SetIsCollapsed(result.collapsed);
  if (!result.buttonShown) return;
  RectTransform* rect = RectTransform::Of(_expandCollapseButtonRoot.get());
  rect->SetAnchors(result.buttonAnchor, result.buttonAnchor);
  rect->SetPivot(Vector2(1.0f, 1.0f));
  rect->SetAnchoredPosition(result.buttonPosition);
  // Pages and headers were reordered earlier in this pass, so the button has to be raised after
  // them.
  _expandCollapseButtonRoot->transform()->SetAsLastSibling();
}

void CommunityHubLayout::OnTabBarDidSelectItem(int tag) {
  std::vector<std::shared_ptr<CommunityHubContent>> tabs;
  if (_hub != nullptr)
    for (const auto& c : _hub->CommunityHubContents())
      if (c->DisplayedLayout() == CommunityHubContent::Layout::Tab) tabs.push_back(c);
  // With three tabs the tags 0 to 2 choose a page, and a tag outside that range toggles the hub.
  // Choosing a page in a collapsed hub also opens it, with animation.
  if (tag >= 0 && static_cast<size_t>(tag) < tabs.size()) {
    SetSelectedContentInTabs(tabs[static_cast<size_t>(tag)]);
    if (_collapsed) SetIsCollapsed(false, true);
    return;
  }
  // The Small mode's expand/collapse item.
  SetIsCollapsed(!_collapsed, true);
}

void CommunityHubLayout::OnExpandCollapseButtonClicked() { SetIsCollapsed(!_collapsed, true); }

void RegisterCommunityHubLayoutTemplate() {
  static std::once_flag once;
  // The registration runs once, however many hubs are attached; the inner function fills in a root
  // each time the template is instantiated.
  std::call_once(once, [] {
    ostrel::ObjectTemplate::Register(std::string(kCommunityHubLayoutTemplate), [](ostrel::GameObject& root) {
      RectTransform::Of(&root);
      auto* canvas = root.AddComponent<ostrel::canvas::Canvas>();
      canvas->SetRenderMode(ostrel::canvas::RenderMode::ScreenSpaceOverlay);
      canvas->SetSortingOrder(Palette::kHubSortOrder);
      auto* scaler = root.AddComponent<ostrel::canvas::CanvasScaler>();
      scaler->SetUiScaleMode(ostrel::canvas::CanvasScaler::ScaleMode::ScaleWithScreenSize);
      scaler->SetReferenceResolution(Palette::kReferenceResolution);
      scaler->SetScreenMatchMode(ostrel::canvas::CanvasScaler::ScreenMatchMode::Expand);
      ostrel::GameObject* box = ostrel::GameObject::Create("Container", root.scene());
      box->transform()->SetParent(root.transform(), false);
      RectTransform* rect = RectTransform::Of(box);
      // Anchors from corner to corner with zero offsets make the container fill the canvas and
      // follow its size.
      rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
      rect->SetOffsetMin(Vector2(0, 0));
      rect->SetOffsetMax(Vector2(0, 0));
      root.AddComponent<CommunityHubLayout>()->container = rect;
    });
  });
}

}  // namespace KelvaneNet::UserInterface
