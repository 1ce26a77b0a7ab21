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

void CommunityHubLayout::SetIsCollapsed(bool collapsed, bool animated) {
  _animated = animated;
  _collapsed = collapsed;
  SetNeedsUpdateLayout();
}

void CommunityHubLayout::SelectTabContent(const std::shared_ptr<CommunityHubContent>& content) {
  if (_hub == nullptr || !content) return;
  for (const auto& c : _hub->CommunityHubContents())
    if (c == content && c->DisplayedLayout() == CommunityHubContent::Layout::Tab) {
      SetSelectedContentInTabs(content);
      SetNeedsUpdateLayout();
      return;
    }
}

void CommunityHubLayout::OnEnable() {
  SetNeedsUpdateLayout();
  _collapsed = HubIsCollapsible(CurrentDisplayMode(), _aspect);
}

void CommunityHubLayout::OnDisable() { UpdateLayout(true); }

void CommunityHubLayout::Update() {
  UpdateLayout(false);
  Transitions(ostrel::Time::deltaTime());
}

void CommunityHubLayout::UpdateLayout(bool force) {
  const DisplayMode mode = CurrentDisplayMode();
  const bool reload = mode != _displayMode;
  if (reload) {
    _displayMode = mode;
    _needsUpdate = true;
  }
  // The desktop's safe area is the whole window.
  const float height = static_cast<float>(std::max(1, ostrel::Screen::height()));
  const float aspect = static_cast<float>(ostrel::Screen::width()) / height;
  HubLayoutInputs in;
  in.mode = mode;
  in.horizontal = aspect >= 1.0f;
  if (container) in.containerSize = container->rect().size();
  if (HubAspectChangeNeedsPass(in, aspect, _layoutContext.has_value(), &_aspect)) _needsUpdate = true;
  if (!force && !_needsUpdate) {
    _animated = false;
    return;
  }
  if (!HubIsCollapsible(mode, _aspect)) _collapsed = false;
  const Vector2 size = container ? container->rect().size() : Vector2(0.0f, 0.0f);
  if (std::fabs(size.x - _containerSize.x) <= 1.0f && std::fabs(size.y - _containerSize.y) <= 1.0f)
    _needsUpdate = false;  // else the container is still changing: another pass next frame
  _containerSize = size;

  ContentParenthood(reload);

  in.aspect = _aspect;
  in.horizontal = _aspect >= 1.0f;
  in.containerSize = size;
  in.expandCollapseButtonWidth = 0.0f;  // no button template: nothing to leave room for
  in.collapsed = _collapsed;
  int tabs = 0;
  const auto contents = _hub != nullptr ? _hub->CommunityHubContents() : std::vector<std::shared_ptr<CommunityHubContent>>{};
  const auto selected = _selectedContentInTabs.lock();
  for (const auto& c : contents) {
    if (c->DisplayedLayout() == CommunityHubContent::Layout::Tab) {
      if (c == selected) in.previousSelection = tabs;
      ++tabs;
    } else if (RectTransform* rect = c->DisplayedContent()) {
      in.headerHeights.push_back(rect->rect().height * rect->transform()->localScale().y);
    } else {
      in.headerHeights.push_back(0.0f);
    }
  }
  in.tabCount = tabs;
  const HubLayoutResult result = ComputeHubLayout(in);
  _collapsed = result.collapsed;
  _layoutContext = result.context;
  Apply(result);
  if (_hub != nullptr) _hub->CallLayoutDidChangeEvent();
  _animated = false;
}

void CommunityHubLayout::ContentParenthood(bool reload) {
  if (!container || _hub == nullptr) return;
  const auto contents = _hub->CommunityHubContents();
  std::vector<RectTransform*> children = container->childRects();
  for (RectTransform* child : children) {
    const bool current = std::any_of(contents.begin(), contents.end(),
                                     [child](const auto& c) { return c->DisplayedContent() == child; });
    auto mapped = _transformToContent.find(child);
    // A child that is no page is left where it is.
    if (mapped == _transformToContent.end()) continue;
    if (!reload && current) continue;
    child->transform()->SetParent(nullptr, false);
    if (auto content = mapped->second.lock()) content->DisposeDisplayedContent();
    _transformToContent.erase(mapped);
  }
  for (const auto& content : contents) {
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
      if (rect != nullptr && !_animated) {
        rect->SetAnchors(result.context.tabsAnchorMin, result.context.tabsAnchorMax);
        rect->SetOffsetMin(result.context.tabsOffsetMin);
        rect->SetOffsetMax(result.context.tabsOffsetMax);
      }
      continue;
    }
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
    if (RectTransform* rect = content->DisplayedContent()) rect->transform()->SetAsLastSibling();
    if (_displayMode != DisplayMode::Small)
      for (const auto& c : contents)
        if (c->DisplayedLayout() == CommunityHubContent::Layout::Header)
          if (RectTransform* rect = c->DisplayedContent()) rect->transform()->SetAsLastSibling();
  }
  for (const auto& c : contents) {
    if (c->DisplayedLayout() != CommunityHubContent::Layout::Tab) continue;
    RectTransform* rect = c->DisplayedContent();
    if (rect == nullptr) continue;
    if (c == content) rect->gameObject()->SetActive(true);
    else if (c->BackgroundActivity() == CommunityHubContent::ActivityType::Inactive) rect->gameObject()->SetActive(false);
  }
}

void CommunityHubLayout::Transitions(float dt) {
  if (!_layoutContext || _hub == nullptr) return;
  const float k = HubTransitionFactor(dt);
  for (const auto& c : _hub->CommunityHubContents()) {
    if (c->DisplayedLayout() != CommunityHubContent::Layout::Tab) continue;
    RectTransform* rect = c->DisplayedContent();
    if (rect == nullptr) continue;
    rect->SetAnchorMin(Lerp(rect->anchorMin(), _layoutContext->tabsAnchorMin, k));
    rect->SetAnchorMax(Lerp(rect->anchorMax(), _layoutContext->tabsAnchorMax, k));
    rect->SetOffsetMin(Lerp(rect->offsetMin(), _layoutContext->tabsOffsetMin, k));
    rect->SetOffsetMax(Lerp(rect->offsetMax(), _layoutContext->tabsOffsetMax, k));
  }
}

void RegisterCommunityHubLayoutTemplate() {
  static std::once_flag once;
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
      rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
      rect->SetOffsetMin(Vector2(0, 0));
      rect->SetOffsetMax(Vector2(0, 0));
      root.AddComponent<CommunityHubLayout>()->container = rect;
    });
  });
}

}  // namespace KelvaneNet::UserInterface
