/*
 * Runs the tabs and their bar, the expand/collapse button and the registration of rectangles with
 * the hub, and builds their default templates. A press travels from an outlet's toggle to its Tab,
 * from there to the TabBar, and leaves as the selected item's tag; selection set from code takes
 * the opposite path and raises no event. Setters on the bar and the button mostly just mark them,
 * and the next frame's update does the work. Handlers hold a reference to their component and test
 * it before use, so an event that comes after the component is gone does nothing.
 */
#include "sdk/ui/tab_bar.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/canvas/text.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "sdk/ui/community_hub.h"

namespace KelvaneNet::UserInterface {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// --- Tab ---------------------------------------------------------------------------------------

void Tab::Setup(const TabIcons& icons, ostrel::canvas::ToggleGroup* group, bool horizontal) {
  // Both outlets are switched off before the used one is switched on, because ActiveOutlet decides
  // by the horizontal root's active flag. Refresh must come last for the same reason: earlier it
  // could update the wrong outlet.
  _icons = icons;
  for (TabOutlet* outlet : {&_vertical, &_horizontal})
    if (outlet->root) outlet->root->gameObject()->SetActive(false);
  TabOutlet& used = horizontal ? _horizontal : _vertical;
  if (used.root) {
    used.root->gameObject()->SetActive(true);
    // The tab takes its outlet's size, since the bar lays tabs out by their own rectangles. With
    // the default template that is 96 by 64 for a horizontal bar and 64 by 96 for a vertical one.
    if (RectTransform* own = RectTransform::Of(gameObject())) own->SetSizeDelta(used.root->rect().size());
  }
  if (used.toggle) used.toggle->SetGroup(group);
  Refresh();
}

// Sets the state silently: OnTabSelected is not raised, so the bar can call this without hearing
// itself.
void Tab::SetIsOn(bool on) {
  _isOn = on;
  Refresh();
}

void Tab::OnToggleValueChanged(bool value) {
  _isOn = value;
  Refresh();
  // Only switching on is reported. When a press moves the selection, the tab that goes off just
  // redraws.
  if (value) OnTabSelected.Invoke(this);
}

const Tab::TabOutlet& Tab::ActiveOutlet() const {
  return _horizontal.root && _horizontal.root->gameObject()->activeSelf() ? _horizontal : _vertical;
}

void Tab::Refresh() {
  const TabOutlet& outlet = ActiveOutlet();
  if (ostrel::canvas::Image* icon = outlet.icon.get()) {
    const std::shared_ptr<ostrel::Sprite>& sprite = _isOn ? _icons.spriteOn : _icons.spriteOff;
    // An image without a sprite would be drawn as a plain coloured box, as Fill does on purpose,
    // so the icon is disabled instead.
    icon->SetEnabled(sprite != nullptr);
    icon->SetSprite(sprite);
  }
  // The bar sets the state of every tab itself: no change event here.
  if (outlet.toggle) outlet.toggle->SetIsOnWithoutNotify(_isOn);
}

// --- Tab bar -----------------------------------------------------------------------------------

void TabBar::SetSelectedItemTag(int tag) {
  // The tag is kept even when no item has it, and the tabs then stay as they were. If several
  // items share a tag, the first one is chosen. OnTabBarDidSelectItem is not raised here.
  _selectedItemTag = tag;
  const TabBarItem* chosen = nullptr;
  for (const TabBarItem& item : *_tabBarItems)
    if (item.tag == tag) {
      chosen = &item;
      break;
    }
  if (chosen == nullptr || !chosen->tab) return;
  // As the toggle group would: the chosen tab on, every other one off.
  for (const TabBarItem& item : *_tabBarItems)
    if (item.tab && &item != chosen && item.tab->IsOn()) item.tab->SetIsOn(false);
  chosen->tab->SetIsOn(true);
}

void TabBar::SetTabBarItems(Items items) {
  // Null becomes an empty list, so the other methods can dereference _tabBarItems without a check.
  if (!items) items = std::make_shared<const std::vector<TabBarItem>>();
  // Lists are compared by identity: a new list with equal contents still counts as a change.
  if (items == _tabBarItems) return;
  _tabBarItems = std::move(items);
  _needsUpdate = true;
  _selectedItemTag = -1;
}

void TabBar::SetIsHorizontal(bool horizontal) {
  if (horizontal == _isHorizontal) return;
  _isHorizontal = horizontal;
  _needsUpdate = true;
}

void TabBar::SetAlignment(TabAlignment alignment) {
  if (alignment == _alignment) return;
  _alignment = alignment;
  _needsUpdate = true;
}

// Measures the background's thin side, 64 with the default template, or gives 0 when the skin has
// no background for this orientation.
float TabBar::Thickness() const {
  if (_isHorizontal) return _horizontalBackground ? _horizontalBackground->rect().height : 0.0f;
  return _verticalBackground ? _verticalBackground->rect().width : 0.0f;
}

RectTransform* TabBar::Background() const {
  return _isHorizontal ? _horizontalBackground.get() : _verticalBackground.get();
}

RectTransform* TabBar::TabContainer() const {
  return _isHorizontal ? _horizontalTabContainer.get() : _verticalTabContainer.get();
}

// Works at once instead of on the next frame. On a disabled bar the tabs are still sorted into the
// container, but their layout waits.
void TabBar::ForceUpdate() {
  _needsUpdate = true;
  UpdateTabs();
}

void TabBar::UpdateTabs() {
  if (!_needsUpdate) return;
  RectTransform* current = TabContainer();
  auto isItem = [this](const RectTransform* rect) {
    return std::any_of(_tabBarItems->begin(), _tabBarItems->end(),
                       [rect](const TabBarItem& item) { return item.transform.get() == rect; });
  };
  // Both containers are swept, but a child that is still an item survives in either, so a change
  // of orientation moves the existing tabs rather than destroying them.
  for (RectTransform* box : {_horizontalTabContainer.get(), _verticalTabContainer.get()}) {
    if (box == nullptr) continue;
    const std::vector<RectTransform*> children = box->childRects();
    for (RectTransform* child : children) {
      if (isItem(child)) continue;
      // Detached first, so that the container is rid of the child even if its destruction comes
      // later.
      child->transform()->SetParent(nullptr, false);
      ostrel::Object::Destroy(child->gameObject());
    }
  }
  // The mark is still set here, so a bar without a container tries again on its next update.
  if (current == nullptr) return;
  for (const TabBarItem& item : *_tabBarItems) {
    // An item already in the current container is left alone; the others are moved there, keeping
    // their local values.
    if (!item.transform || item.transform->transform()->parent() == current->transform()) continue;
    if (item.tab) {
      ostrel::Ref<TabBar> self(this);
      item.tab->OnTabSelected.Add([self](Tab* tab) {
        if (TabBar* bar = self.get()) bar->OnTabSelected(tab);
      });
    }
    item.transform->transform()->SetParent(current->transform(), false);
  }
  if (!isActiveAndEnabled()) return;  // the mark stays for the next enabled frame
  _needsUpdate = false;
  // Both backgrounds go off before the current one comes on, so only one shows after a change of
  // orientation.
  for (RectTransform* background : {_horizontalBackground.get(), _verticalBackground.get()})
    if (background != nullptr) background->gameObject()->SetActive(false);
  for (RectTransform* box : {_horizontalTabContainer.get(), _verticalTabContainer.get()})
    if (box != nullptr) box->gameObject()->SetActive(box == current);
  if (RectTransform* background = Background()) background->gameObject()->SetActive(true);

  // Items without a rectangle still count, so their slots stay empty: if the second of four has
  // none, the third is still placed as index 2 of 4.
  const int n = static_cast<int>(_tabBarItems->size());
  const float thickness = Thickness();
  const Vector2 barSize = current->rect().size();
  for (int i = 0; i < n; ++i) {
    const TabBarItem& item = (*_tabBarItems)[static_cast<size_t>(i)];
    RectTransform* rect = item.transform.get();
    if (rect == nullptr) continue;
    const TabSlot slot = ComputeTabSlot(i, n, _isHorizontal, _alignment, thickness, rect->rect().size(), barSize);
    rect->transform()->SetLocalScale(ostrel::Vector3(slot.scale, slot.scale, slot.scale));
    // Both anchors are the same point, so the tab keeps a fixed size instead of stretching with
    // the bar. The position is measured from that anchor to the pivot and is set last.
    rect->SetAnchors(slot.anchor, slot.anchor);
    rect->SetPivot(slot.pivot);
    rect->SetAnchoredPosition(slot.position);
  }
}

void TabBar::OnTabSelected(Tab* tab) {
  // Presses are ignored while the bar is inactive or disabled.
  if (!isActiveAndEnabled()) return;
  for (const TabBarItem& item : *_tabBarItems)
    if (item.tab.get() == tab) {
      // Stored before the event, so a listener that reads SelectedItemTag sees the new tag.
      _selectedItemTag = item.tag;
      OnTabBarDidSelectItem.Invoke(item.tag);
      return;
    }
}

// --- Expand/collapse button --------------------------------------------------------------------

void ExpandCollapseButton::SetIsCollapsed(bool collapsed) {
  // Setters only mark the button, so several changes within a frame cost one Refresh in
  // LateUpdate.
  if (collapsed == _collapsed) return;
  _collapsed = collapsed;
  _needsUpdate = true;
}

void ExpandCollapseButton::SetHorizontal(bool horizontal) {
  if (horizontal == _horizontal) return;
  _horizontal = horizontal;
  _needsUpdate = true;
}

void ExpandCollapseButton::OnEnable() { _needsUpdate = true; }

void ExpandCollapseButton::LateUpdate() {
  if (_needsUpdate) Refresh();
}

// Exactly one of the four arrows is wanted: horizontal and not collapsed shows collapseHorizontal.
// Horizontal means the screen's orientation here, not the bar's, so it goes with tabs on the
// right.
void ExpandCollapseButton::Refresh() {
  _needsUpdate = false;
  auto show = [](const ostrel::Ref<RectTransform>& rect, bool on) {
    if (rect) rect->gameObject()->SetActive(on);
  };
  show(expandHorizontal, _horizontal && _collapsed);
  show(collapseHorizontal, _horizontal && !_collapsed);
  show(expandVertical, !_horizontal && _collapsed);
  show(collpaseVertical, !_horizontal && !_collapsed);
}

// --- Auto-layout rectangle ---------------------------------------------------------------------

void AutoLayoutRectTransform::Awake() { _rectTransform = ostrel::Ref<RectTransform>(RectTransform::Of(gameObject())); }

// Does nothing until a hub exists; the start subscription calls it again then.
void AutoLayoutRectTransform::Register() {
  CommunityHubLauncher* launcher = CommunityHubLauncher::Current();
  if (launcher != nullptr && launcher->Hub() != nullptr && _rectTransform)
    launcher->Hub()->AddTransformToAutoLayout(_rectTransform.get());
}

void AutoLayoutRectTransform::OnEnable() {
  CommunityHubLauncher* launcher = CommunityHubLauncher::Current();
  if (launcher == nullptr) return;
  ostrel::Ref<AutoLayoutRectTransform> self(this);
  // Subscribing and then registering directly covers both cases: a hub that starts later and one
  // that is already running.
  _startSubscription = launcher->communityHubDidStart.Add([self] {
    if (AutoLayoutRectTransform* me = self.get()) me->Register();
  });
  Register();
}

void AutoLayoutRectTransform::OnDisable() {
  // The launcher is not touched while the application quits.
  if (ostrel::Application::isQuitting()) return;
  CommunityHubLauncher* launcher = CommunityHubLauncher::Current();
  if (launcher == nullptr) return;
  if (_startSubscription >= 0) launcher->communityHubDidStart.Remove(_startSubscription);
  // -1 means no subscription, so a second disable does not remove one twice.
  _startSubscription = -1;
  if (launcher->Hub() != nullptr && _rectTransform) launcher->Hub()->RemoveTransformToAutoLayout(_rectTransform.get());
}

// --- Templates ---------------------------------------------------------------------------------

namespace {

const ostrel::Color kBarColor(0.09f, 0.1f, 0.13f, 0.96f);
const ostrel::Color kTabColor(0.2f, 0.22f, 0.27f, 1.0f);
const ostrel::Color kTabOnColor(1.0f, 0.82f, 0.35f, 1.0f);
const ostrel::Color kButtonColor(0.09f, 0.1f, 0.13f, 0.96f);
const ostrel::Color kArrowColor(1.0f, 0.82f, 0.35f, 1.0f);

RectTransform* Child(ostrel::GameObject& parent, const std::string& name) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name, parent.scene());
  go->transform()->SetParent(parent.transform(), false);
  return RectTransform::Of(go);
}

// Fills the parent less the same inset on all sides. The upper offsets are negative because they
// run inwards from the top right corner: an inset of 4 turns 64 by 64 into 56 by 56.
void Stretch(RectTransform* rect, float inset = 0.0f) {
  rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  rect->SetPivot(Vector2(0.5f, 0.5f));
  rect->SetOffsetMin(Vector2(inset, inset));
  rect->SetOffsetMax(Vector2(-inset, -inset));
}

ostrel::canvas::Image* Fill(RectTransform* rect, const ostrel::Color& color, bool raycast = true) {
  auto* image = rect->gameObject()->AddComponent<ostrel::canvas::Image>();
  image->SetColor(color);
  image->raycastTarget = raycast;
  return image;
}

void BuildTabBar(ostrel::GameObject& root) {
  RectTransform* rect = RectTransform::Of(&root);
  rect->SetSizeDelta(Vector2(kTabBarThickness, kTabBarThickness));
  auto* bar = root.AddComponent<TabBar>();
  bar->toggleGroup = ostrel::Ref<ostrel::canvas::ToggleGroup>(root.AddComponent<ostrel::canvas::ToggleGroup>());
  // A horizontal bar is a strip along the top edge of its rectangle, a vertical
  // one along the right edge: their thin side is the bar's thickness.
  RectTransform* h = Child(root, "HorizontalBackground");
  h->SetAnchors(Vector2(0, 1), Vector2(1, 1));
  h->SetPivot(Vector2(0.5f, 1));
  // A width of 0 is added to the anchored span, so the strip is as wide as the root and 64 high,
  // the side that Thickness reads.
  h->SetSizeDelta(Vector2(0, kTabBarThickness));
  h->SetAnchoredPosition(Vector2(0, 0));
  Fill(h, kBarColor);
  RectTransform* v = Child(root, "VerticalBackground");
  v->SetAnchors(Vector2(1, 0), Vector2(1, 1));
  v->SetPivot(Vector2(1, 0.5f));
  v->SetSizeDelta(Vector2(kTabBarThickness, 0));
  v->SetAnchoredPosition(Vector2(0, 0));
  Fill(v, kBarColor);
  RectTransform* hc = Child(root, "HorizontalTabContainer");
  Stretch(hc);
  RectTransform* vc = Child(root, "VerticalTabContainer");
  Stretch(vc);
  bar->_horizontalBackground = ostrel::Ref<RectTransform>(h);
  bar->_verticalBackground = ostrel::Ref<RectTransform>(v);
  bar->_horizontalTabContainer = ostrel::Ref<RectTransform>(hc);
  bar->_verticalTabContainer = ostrel::Ref<RectTransform>(vc);
  // The horizontal parts stay on, to match the initial value of _isHorizontal.
  v->gameObject()->SetActive(false);
  vc->gameObject()->SetActive(false);
}

Tab::TabOutlet BuildOutlet(ostrel::GameObject& root, Tab* tab, const std::string& name, Vector2 size) {
  Tab::TabOutlet outlet;
  RectTransform* box = Child(root, name);
  box->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
  box->SetSizeDelta(size);
  ostrel::canvas::Image* back = Fill(box, kTabColor);
  auto* toggle = box->gameObject()->AddComponent<ostrel::canvas::Toggle>();
  toggle->targetGraphic = back;
  // The selected tab's underline.
  RectTransform* mark = Child(*box->gameObject(), "Selected");
  Stretch(mark, 0.0f);
  // Replaces the full stretch by a strip along the bottom edge, from 2 to 8 units above it and 4
  // in from each side: 88 by 6 on a 96 wide tab.
  mark->SetAnchors(Vector2(0, 0), Vector2(1, 0));
  mark->SetPivot(Vector2(0.5f, 0));
  mark->SetOffsetMin(Vector2(4, 2));
  mark->SetOffsetMax(Vector2(-4, 8));
  // The underline and the icon take no raycasts, which leaves presses to the toggle's background.
  toggle->graphic = ostrel::Ref<ostrel::canvas::Graphic>(Fill(mark, kTabOnColor, false));
  RectTransform* icon = Child(*box->gameObject(), "Icon");
  icon->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
  icon->SetSizeDelta(Vector2(40, 40));
  icon->SetAnchoredPosition(Vector2(0, 3));
  auto* image = Fill(icon, ostrel::Color::white, false);
  // Off until Refresh has a sprite to show.
  image->SetEnabled(false);
  outlet.root = ostrel::Ref<RectTransform>(box);
  outlet.icon = ostrel::Ref<ostrel::canvas::Image>(image);
  outlet.toggle = ostrel::Ref<ostrel::canvas::Toggle>(toggle);
  ostrel::Ref<Tab> self(tab);
  toggle->onValueChanged.Add([self](bool value) {
    if (Tab* t = self.get()) t->OnToggleValueChanged(value);
  });
  return outlet;
}

void BuildTab(ostrel::GameObject& root) {
  RectTransform* rect = RectTransform::Of(&root);
  rect->SetSizeDelta(Vector2(96, kTabBarThickness));
  auto* tab = root.AddComponent<Tab>();
  // Both outlets start active and lie on top of each other, so Setup has to be called to leave
  // one.
  tab->_horizontal = BuildOutlet(root, tab, "Horizontal", Vector2(96, kTabBarThickness));
  tab->_vertical = BuildOutlet(root, tab, "Vertical", Vector2(kTabBarThickness, 96));
}

RectTransform* Arrow(ostrel::GameObject& root, const std::string& name, const std::string& glyph) {
  RectTransform* rect = Child(root, name);
  Stretch(rect);
  auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  label->SetFontSize(36);
  label->SetColor(kArrowColor);
  label->SetAlignment(ostrel::canvas::TextAnchor::MiddleCenter);
  label->raycastTarget = false;
  label->SetText("<b>" + glyph + "</b>");
  return rect;
}

void BuildExpandCollapseButton(ostrel::GameObject& root) {
  RectTransform* rect = RectTransform::Of(&root);
  rect->SetSizeDelta(Vector2(kTabBarThickness, kTabBarThickness));
  auto* component = root.AddComponent<ExpandCollapseButton>();
  ostrel::canvas::Image* back = Fill(rect, kButtonColor);
  auto* button = root.AddComponent<ostrel::canvas::Button>();
  button->targetGraphic = back;
  component->button = ostrel::Ref<ostrel::canvas::Button>(button);
  // Tabs on the right slide in to the left; tabs on top slide down.
  component->expandHorizontal = ostrel::Ref<RectTransform>(Arrow(root, "ExpandHorizontal", "<"));
  component->collapseHorizontal = ostrel::Ref<RectTransform>(Arrow(root, "CollapseHorizontal", ">"));
  component->expandVertical = ostrel::Ref<RectTransform>(Arrow(root, "ExpandVertical", "v"));
  component->collpaseVertical = ostrel::Ref<RectTransform>(Arrow(root, "CollapseVertical", "^"));
  ostrel::Ref<ExpandCollapseButton> self(component);
  button->onClick.Add([self] {
    if (ExpandCollapseButton* b = self.get()) b->OnButtonClicked();
  });
  // All four arrows are created active in the same place. This leaves the one for the default
  // state, the ">" of a horizontal, expanded screen.
  component->Refresh();
}

}  // namespace

void RegisterTabBarTemplates() {
  static std::once_flag once;
  // Any caller can ask for the templates first, from any thread, and each is registered a single
  // time.
  std::call_once(once, [] {
    ostrel::ObjectTemplate::Register(std::string(kTabBarTemplate), BuildTabBar);
    ostrel::ObjectTemplate::Register(std::string(kTabTemplate), BuildTab);
    ostrel::ObjectTemplate::Register(std::string(kExpandCollapseButtonTemplate), BuildExpandCollapseButton);
  });
}

}  // namespace KelvaneNet::UserInterface
