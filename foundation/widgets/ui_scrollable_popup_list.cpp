/*
 * Builds, runs and tears down the scrollable drop-down. Open creates the list from new objects:
 * background, clipped scroll panel, highlight, item labels, then the scroll bar; a filled mChild
 * marks it as open. Item listeners and arrow keys lead to Select, which finds the item by its
 * label's index in mLabelList, stores the value through the base and calls Close. That index is
 * the only tie between labels and items, so both must keep the same order while the list is open.
 */
#include "foundation/widgets/ui_scrollable_popup_list.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_progress_bar.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::Common {

using ostrel::Color;
using ostrel::GameObject;
using ostrel::KeyCode;
using ostrel::Mathf;
using ostrel::Ref;
using ostrel::Transform;
using ostrel::Vector3;
using namespace ostrel::ui;

namespace {
Ref<PopupListBase> g_current;

UISprite* AddNamedSprite(GameObject* parent, const std::shared_ptr<UIAtlas>& atlas, const std::string& sprite,
                         int depth, const std::string& name, const Color& colour) {
  UISprite* s = UITools::AddSprite(parent, atlas, sprite, depth);
  s->gameObject()->SetName(name);
  s->SetRawPivot(Pivot::TopLeft);
  s->SetColor(colour);
  return s;
}
}  // namespace

UIScrollablePopupList* UIScrollablePopupList::current() {
  return dynamic_cast<UIScrollablePopupList*>(g_current.get());
}
Ref<PopupListBase>& UIScrollablePopupList::CurrentSlot() const { return g_current; }

UIScrollView* UIScrollablePopupList::scrollView() const {
  UIPanel* p = mClippingPanel.get();
  return p ? p->GetComponent<UIScrollView>() : nullptr;
}

void UIScrollablePopupList::Open() {
  if (!isActiveAndEnabled() || mChild || !atlas || !isValid() || items.empty()) return;
  mLabelList.clear();
  if (!mPanel) mPanel = UIPanel::Find(transform());
  if (!mPanel) return;
  SetHandleEvents(true);

  Transform* parent = transform()->parent();
  const ostrel::Bounds bounds = UITools::CalculateRelativeWidgetBounds(parent ? parent : transform(), transform());
  GameObject* child = parent ? UITools::AddChild(parent->gameObject(), "Drop-down List")
                             : GameObject::Create("Drop-down List", gameObject()->scene());
  child->SetLayer(gameObject()->layer());
  mChild = child;
  Transform* ct = child->transform();
  // Sits at the popup's lower left corner, so the list hangs down from its bottom edge unless the
  // step for opening above lifts it.
  ct->SetLocalPosition(Vector3(bounds.min().x, bounds.min().y, 0.0f));
  ct->SetLocalRotation(ostrel::Quaternion::identity);
  ct->SetLocalScale(Vector3::one);
  GameObject* panelGo = mPanel->gameObject();

  UISprite* bg = AddNamedSprite(child, atlas, backgroundSprite, UITools::CalculateNextDepth(panelGo),
                                "SpriteBackground", backgroundColor);
  mBackground = bg;
  bg->gameObject()->AddComponent<UIDragScrollView>();
  UITools::AddWidgetCollider(bg->gameObject());

  GameObject* clipGo = UITools::AddChild(child, "Panel");
  UIPanel* clip = clipGo->AddComponent<UIPanel>();
  clip->clipping = UIPanel::Clipping::SoftClip;
  clip->SetDepth(UITools::CalculateNextDepth(panelGo));
  clip->SetAnchor(bg->transform());
  mClippingPanel = clip;
  UIScrollView* sv = clipGo->AddComponent<UIScrollView>();
  sv->movement = UIScrollView::Movement::Vertical;
  sv->dragEffect = UIScrollView::DragEffect::None;
  sv->disableDragIfFits = true;
  sv->scrollWheelFactor = 0.25f;
  sv->contentPivot = Pivot::TopLeft;
  for (UIDragScrollView* d : bg->gameObject()->GetComponents<UIDragScrollView>()) d->scrollView = sv;

  const ostrel::Vector4 border = bg->border();
  const float bx = border.x, by = border.y;
  mBgBorder = by;
  bg->transform()->SetLocalPosition(Vector3(0.0f, by, 0.0f));

  UISprite* hl = AddNamedSprite(clipGo, atlas, highlightSprite, UITools::CalculateNextDepth(panelGo), "Highlighter",
                                highlightColor);
  mHighlight = hl;
  const UISpriteData* hlsp = hl->GetAtlasSprite();
  if (hlsp == nullptr) return;

  const float fontScale = activeFontScale();
  const float line = activeFontSize() * fontScale;
  // Label tops step down by line + padding.y: with font size 16, scale 1 and the default padding
  // of 4 they lie at -4, -24 and -44.
  float y = -padding.y;
  const int n = static_cast<int>(items.size());
  // The listeners capture a Ref and test it on each call, so one that fires after the list
  // component is gone does nothing.
  Ref<UIScrollablePopupList> self(this);
  for (int i = 0; i < n; ++i) {
    UILabel* label = AddItemLabel(clipGo, i, items[i], bx + padding.x, y, textColor);
    label->gameObject()->AddComponent<UIDragScrollView>()->scrollView = sv;
    if (fontScale != 1.0f) label->transform()->SetLocalScale(label->transform()->localScale() * fontScale);
    UIEventListener* listener = UIEventListener::Get(label->gameObject());
    listener->parameter = items[i];
    listener->onHover = [self](GameObject* go, bool over) {
      if (UIScrollablePopupList* p = self.get()) p->OnItemHover(go, over);
    };
    listener->onPress = [self](GameObject* go, bool pressed) {
      if (UIScrollablePopupList* p = self.get()) p->OnItemPress(go, pressed);
    };
    mLabelList.emplace_back(label);
    // With no value yet, the first item is highlighted; a value that is not among the items
    // highlights none.
    if (items[i] == mSelectedItem || (i == 0 && mSelectedItem.empty())) Highlight(label, true);
    y -= line + padding.y;
  }

  // Starts from the popup's own width less border and padding, so short labels do not make the
  // list narrower than the popup: a width of 200, border 6 and padding 4 give 180, and bgWidth
  // adds the 20 back.
  float W = bounds.size().x - 2.0f * (bx + padding.x);
  for (const Ref<UILabel>& l : mLabelList) W = std::max(W, l->printedSize().x * l->transform()->localScale().x);
  for (const Ref<UILabel>& l : mLabelList) {
    ostrel::BoxCollider* box = l->gameObject()->AddComponent<ostrel::BoxCollider>();
    // The collider is sized in the label's scaled space, hence the division by s: at scale 0.5 a W
    // of 180 becomes 360. Its height includes padding.y, so neighbouring boxes meet without a dead
    // gap between items.
    const float s = l->transform()->localScale().x;
    box->SetCenter(Vector3(W * 0.5f / s, -line * 0.5f / s, 0.0f));
    box->SetSize(Vector3(W / s, (line + padding.y) / s, 1.0f));
  }

  const int bgWidth = Mathf::RoundToInt(W + 2.0f * (bx + padding.x));
  int bgHeight = Mathf::RoundToInt(padding.y + n * (line + padding.y) + 2.0f * by);
  if (maxHeight == 0) maxHeight = bgHeight;
  bgHeight = std::min(bgHeight, maxHeight);
  bg->SetDimensions(bgWidth, bgHeight);
  // The clip panel is anchored to the background, so it has to take over the new size before the
  // scroll view measures its content against it.
  clip->UpdateAnchors();
  sv->ResetPosition();
  sv->RestrictWithinBounds(true);
  clipGo->transform()->SetLocalPosition(Vector3::zero);
  clip->SetClipOffset(ostrel::Vector2::zero);

  const float px = atlas->pixelSize;
  hl->SetDimensions(Mathf::RoundToInt(W + 2.0f * hlsp->borderLeft * px) - 5,
                    Mathf::RoundToInt(line + 2.0f * hlsp->borderTop * px));

  const Vector3 anchorWorld = parent ? parent->TransformPoint(bounds.min()) : bounds.min();
  const bool above = OpensAbove(gameObject(), anchorWorld);
  if (isAnimated) AnimateOpen(above, 0.0f, -static_cast<float>(bgHeight), line);
  // Lifts the list so that its lower edge meets the popup's upper edge. With bgHeight 100,
  // ownHeight 30 and border 6 the shift is 124: the background's bottom goes from 6 - 100 = -94 to
  // 30.
  if (above) {
    const UIWidget* own = GetComponent<UIWidget>();
    const float ownHeight = own ? static_cast<float>(own->height()) : 0.0f;
    Vector3 p = ct->localPosition();
    p.y += static_cast<float>(bgHeight) + ownHeight - by;
    ct->SetLocalPosition(p);
  }

  // The scroll bar: a 10-unit strip inside the background's right border.
  const std::shared_ptr<UIAtlas>& sbAtlas = scrollbarAtlas ? scrollbarAtlas : atlas;
  UISprite* track = AddNamedSprite(child, sbAtlas, scrollbarSpriteName, UITools::CalculateNextDepth(panelGo),
                                   "Scrollbar", scrollbarBgDefColour);
  track->SetAnchor(bg->gameObject(), 1.0f, -11, 0.0f, 0, 1.0f, -1, 1.0f, 0);
  auto* trackColours = track->gameObject()->AddComponent<UIButtonColor>();
  trackColours->SetDefaultColor(track->color());
  trackColours->hover = scrollbarBgHovColour;
  trackColours->pressed = scrollbarBgPrsColour;
  UITools::AddWidgetCollider(track->gameObject());
  scrollbarSprite = track;

  UISprite* thumb = AddNamedSprite(child, sbAtlas, scrollbarForegroundName, UITools::CalculateNextDepth(panelGo),
                                   "Foreground", scrollbarFgDefColour);
  auto* thumbColours = thumb->gameObject()->AddComponent<UIButtonColor>();
  thumbColours->SetDefaultColor(thumb->color());
  thumbColours->hover = scrollbarFgHovColour;
  thumbColours->pressed = scrollbarFgPrsColour;
  UITools::AddWidgetCollider(thumb->gameObject());
  scrForegroundSprite = thumb;

  // The bar gets its direction and both sprites before the view is linked to it. With TopToBottom
  // the value 0 is the top, so the list opens at its first items.
  auto* bar = track->gameObject()->AddComponent<UIScrollBar>();
  bar->fillDirection = UIProgressBar::FillDirection::TopToBottom;
  bar->backgroundWidget = track;
  bar->foregroundWidget = thumb;
  sv->verticalScrollBar = bar;
  sv->ResetPosition();
  bar->SetValue(0.0f);
  sv->UpdateScrollbars(true);
}

// Serves both presses and arrow keys. The index has to be found first, as Close empties
// mLabelList; the value is set before Close, so the change callbacks run while the list is still
// open.
void UIScrollablePopupList::Select(UILabel* label, bool instant) {
  const int index = IndexOf(label);
  // The items may have been edited while the list is open.
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  Highlight(label, instant);
  SetValue(items[index]);
  PlayClickSounds();
  Close();
}

void UIScrollablePopupList::OnItemHover(GameObject* go, bool isOver) {
  if (!isOver || go == nullptr) return;
  UILabel* label = go->GetComponent<UILabel>();
  // Not while the label still slides in.
  if (const TweenPosition* tp = go->GetComponent<TweenPosition>())
    if (tp->enabled()) return;
  Highlight(label, false);
}

void UIScrollablePopupList::OnItemPress(GameObject* go, bool pressed) {
  if (pressed && go != nullptr) Select(go->GetComponent<UILabel>(), true);
}

// An arrow key picks the neighbour and so closes the list. Nothing wraps: up on the first label
// and down on the last do nothing, as does either key when the index is negative.
void UIScrollablePopupList::OnKey(KeyCode key) {
  if (!isActiveAndEnabled() || !handleEvents() || !mChild) return;
  const int index = IndexOf(mHighlightedLabel.get());
  if (key == KeyCode::Escape) {
    Close();
  } else if (key == KeyCode::UpArrow) {
    if (index > 0) Select(mLabelList[index - 1].get(), false);
  } else if (key == KeyCode::DownArrow) {
    if (index >= 0 && index + 1 < static_cast<int>(mLabelList.size())) Select(mLabelList[index + 1].get(), false);
  }
}

// Losing the selection closes the list, except that Close itself refuses while the pointer is on
// the scroll bar.
void UIScrollablePopupList::OnSelect(bool selected) {
  if (!selected) Close();
}

void UIScrollablePopupList::Close() {
  if (!mChild) return;
  // Working the scroll bar does not close the list.
  GameObject* hovered = UICamera::hoveredObject();
  if (hovered != nullptr && ((scrollbarSprite && hovered == scrollbarSprite->gameObject()) ||
                             (scrForegroundSprite && hovered == scrForegroundSprite->gameObject())))
    return;
  mLabelList.clear();
  SetHandleEvents(false);
  // Has to run before the references are reset, as it works on the objects they name. With mChild
  // empty afterwards, the list counts as closed and can be opened again while the old one still
  // fades.
  DismissDropDown();
  mBackground.Reset();
  mHighlight.Reset();
  mChild.Reset();
  mClippingPanel.Reset();
  scrollbarSprite.Reset();
  scrForegroundSprite.Reset();
}

}  // namespace MOSK::Common
