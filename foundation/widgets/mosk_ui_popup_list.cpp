/*
 * Builds a drop-down list of labels on demand, lets the pointer highlight and pick a row, and
 * takes the list down again. Show creates the background, highlight and labels beside the popup,
 * sizes them to the widest text and places them; label listeners then lead to OnItemHover,
 * OnItemPress and Close. A coroutine closes the list when the UI selection moves elsewhere. The
 * entries of items and itemData belong together by index, and mChild being set means that the list
 * is open.
 */
#include "foundation/widgets/mosk_ui_popup_list.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::Common {

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Mathf;
using ostrel::Ref;
using ostrel::Transform;
using ostrel::Vector2;
using ostrel::Vector3;
using namespace ostrel::ui;

namespace {
// One slot shared by all lists of this class, handed out by reference through CurrentSlot so that
// it can be changed there.
Ref<PopupListBase> g_current;
}

// Null when the slot is empty or holds another kind of popup list.
MOSK_UIPopupList* MOSK_UIPopupList::current() { return dynamic_cast<MOSK_UIPopupList*>(g_current.get()); }
Ref<PopupListBase>& MOSK_UIPopupList::CurrentSlot() const { return g_current; }

// Ids are counted up and not reused, so removing with an old id cannot hit a test added later.
int MOSK_UIPopupList::AddIsItemSelectable(IsItemSelectableDelegate test) {
  selectable_tests_.push_back({next_test_id_, std::move(test)});
  return next_test_id_++;
}

void MOSK_UIPopupList::RemoveIsItemSelectable(int id) {
  selectable_tests_.erase(std::remove_if(selectable_tests_.begin(), selectable_tests_.end(),
                                         [id](const Test& t) { return t.id == id; }),
                          selectable_tests_.end());
}

// Looks the selected text up in items and takes the entry at the same index. With duplicate texts
// the first one's data is returned; null when the text is not listed or has no data entry.
MOSK_UIPopupList::ItemData MOSK_UIPopupList::data() const {
  auto it = std::find(items.begin(), items.end(), mSelectedItem);
  if (it == items.end()) return nullptr;
  const size_t index = static_cast<size_t>(it - items.begin());
  return index < itemData.size() ? itemData[index] : nullptr;
}

void MOSK_UIPopupList::Clear() {
  items.clear();
  itemData.clear();
}

// Adds a null entry to keep the two lists in step. CanSelectItem refuses null data, so such an
// item is shown but cannot be picked.
void MOSK_UIPopupList::AddItem(const std::string& text) { AddItem(text, nullptr); }

void MOSK_UIPopupList::AddItem(const std::string& text, ItemData d) {
  items.push_back(text);
  itemData.push_back(std::move(d));
}

void MOSK_UIPopupList::RemoveItem(const std::string& text) {
  auto it = std::find(items.begin(), items.end(), text);
  if (it == items.end()) return;
  const size_t index = static_cast<size_t>(it - items.begin());
  items.erase(it);
  if (index < itemData.size()) itemData.erase(itemData.begin() + static_cast<long>(index));
}

void MOSK_UIPopupList::RemoveItemByData(const ItemData& d) {
  // Null marks every item added without data, so it cannot identify one of them.
  if (!d) return;
  auto it = std::find(itemData.begin(), itemData.end(), d);
  if (it == itemData.end()) return;
  const size_t index = static_cast<size_t>(it - itemData.begin());
  itemData.erase(it);
  if (index < items.size()) items.erase(items.begin() + static_cast<long>(index));
}

bool MOSK_UIPopupList::CanSelectItem(const ItemData& d) const {
  if (!d) return false;
  if (selectable_tests_.empty()) return true;
  bool answer = true;
  // Runs over a copy, so a test may add or remove tests while it is called. Each test runs and the
  // last answer counts: false followed by true gives true.
  for (const Test& t : std::vector<Test>(selectable_tests_)) answer = t.fn(d);
  return answer;
}

bool MOSK_UIPopupList::ItemSelectable(int index) const {
  if (index < 0 || index >= static_cast<int>(itemData.size())) return false;
  return CanSelectItem(itemData[index]);
}

void MOSK_UIPopupList::OnClick() {
  if (openOn == OpenOn::ClickOrTap || (openOn == OpenOn::RightClick && UICamera::currentTouchID() == -2)) Show();
}

void MOSK_UIPopupList::OnDoubleClick() {
  if (openOn == OpenOn::DoubleClick) Show();
}

// Covers the case where this object itself held the selection; CloseIfUnselected watches a
// selection held by any object.
void MOSK_UIPopupList::OnSelect(bool selected) {
  if (!selected) Close();
}

// Opens the list, or closes it when it is already open, since mChild is then set. The order
// matters: the anchor is measured first, the labels are made before the common width is known, and
// the placement needs the final background size.
void MOSK_UIPopupList::Show() {
  if (!isActiveAndEnabled() || mChild || !atlas || !isValid() || items.empty()) {
    Close();
    return;
  }
  mLabelList.clear();
  if (!mPanel) mPanel = UIPanel::Find(transform());
  if (!mPanel) return;
  SetHandleEvents(true);

  Transform* parent = transform()->parent();
  // The list becomes a sibling of the popup, so its positions are in the parent's space. Without a
  // parent, local and world space coincide, which is why later conversions are skipped in that
  // case.
  GameObject* child = parent ? UITools::AddChild(parent->gameObject(), "Drop-down List")
                             : GameObject::Create("Drop-down List", gameObject()->scene());
  child->SetLayer(gameObject()->layer());
  mChild = child;

  if (close_if_unselected_) StopCoroutine(close_if_unselected_);
  // Remembers whichever object is selected now; CloseIfUnselected compares against it. If there is
  // none, the popup selects itself so that there is something to lose.
  if (GameObject* sel = UICamera::selectedObject()) {
    selection_ = sel;
  } else {
    UICamera::SetSelectedObject(gameObject());
    selection_ = gameObject();
  }

  // The anchor: the popup's widgets, or the pointer for a list opened from elsewhere.
  Vector3 anchorMin, anchorMax;
  if (openOn == OpenOn::Manual && selection_.get() != gameObject()) {
    UICamera* cam = UICamera::FindCameraForLayer(gameObject()->layer());
    if (cam == nullptr) cam = UICamera::first();
    Vector3 world = cam ? cam->ScreenToWorld(UICamera::lastEventPosition()) : Vector3::zero;
    Vector3 local = parent ? parent->InverseTransformPoint(world) : world;
    local.z = 0.0f;
    // A single point, so the anchor width below is 0 and the labels alone decide the list's width.
    anchorMin = anchorMax = local;
  } else {
    const ostrel::Bounds b = UITools::CalculateRelativeWidgetBounds(parent ? parent : transform(), transform());
    anchorMin = b.min();
    anchorMax = b.max();
  }
  close_if_unselected_ = StartCoroutine(CloseIfUnselected());
  Transform* ct = child->transform();
  ct->SetLocalPosition(Vector3(anchorMin.x, anchorMin.y, 0.0f));
  ct->SetLocalRotation(ostrel::Quaternion::identity);
  ct->SetLocalScale(Vector3::one);

  GameObject* panelGo = mPanel->gameObject();
  UISprite* bg = UITools::AddSprite(child, atlas, backgroundSprite, UITools::CalculateNextDepth(panelGo));
  bg->SetPivot(Pivot::TopLeft);
  bg->SetRawPivot(Pivot::TopLeft);
  bg->SetColor(backgroundColor);
  mBackground = bg;
  const ostrel::Vector4 border = bg->border();
  const float bx = border.x, by = border.y;
  mBgBorder = by;
  // Raised by the border so that the rows, which start at the child's origin, lie inside the
  // frame.
  bg->transform()->SetLocalPosition(Vector3(0.0f, by, 0.0f));

  UISprite* hl = UITools::AddSprite(child, atlas, highlightSprite, UITools::CalculateNextDepth(panelGo));
  hl->SetRawPivot(Pivot::TopLeft);
  hl->SetColor(highlightColor);
  mHighlight = hl;
  const UISpriteData* hlsp = hl->GetAtlasSprite();
  if (hlsp == nullptr) return;

  // A selected text that is no longer listed is forgotten, and the loop below then highlights the
  // first row.
  if (std::find(items.begin(), items.end(), mSelectedItem) == items.end()) mSelectedItem.clear();

  const float fontScale = activeFontScale();
  const float h = activeFontSize() * fontScale;
  float y = -padding.y;
  const int n = static_cast<int>(items.size());
  // The labels do not hang under this object and may outlive it, so the listeners hold a Ref and
  // check it before each call.
  Ref<MOSK_UIPopupList> self(this);
  for (int i = 0; i < n; ++i) {
    const bool selectable = ItemSelectable(i);
    UILabel* label = AddItemLabel(child, i, items[i], bx + padding.x, y, selectable ? textColor : textColorNonSelectable);
    UIEventListener* listener = UIEventListener::Get(label->gameObject());
    listener->parameter = items[i];
    listener->acceptsSelection = false;  // the selection stays with the list
    listener->onHover = [self](GameObject* go, bool over) {
      if (MOSK_UIPopupList* p = self.get()) p->OnItemHover(go, over);
    };
    listener->onPress = [self](GameObject* go, bool pressed) {
      if (MOSK_UIPopupList* p = self.get()) p->OnItemPress(go, pressed);
    };
    // The press has already selected the row; the click that completes it only closes the list.
    listener->onClick = [self](GameObject*) {
      if (MOSK_UIPopupList* p = self.get()) p->Close();
    };
    mLabelList.emplace_back(label);
    if (items[i] == mSelectedItem || (i == 0 && mSelectedItem.empty())) Highlight(label, true);
    y -= h + padding.y;
  }

  const float anchorWidth = anchorMax.x - anchorMin.x;
  // Starts from the anchor width less the insets on both sides, then widens to the longest text.
  // With anchor 200, font scale 1, bx 4 and padding.x 6 this is 180; a label 210 wide raises it to
  // 210.
  float W = anchorWidth * fontScale - 2.0f * (bx + padding.x);
  for (const Ref<UILabel>& l : mLabelList) W = std::max(W, l->printedSize().x);
  for (const Ref<UILabel>& l : mLabelList) {
    UILabel* label = l.get();
    ostrel::BoxCollider* box = label->gameObject()->AddComponent<ostrel::BoxCollider>();
    // The label's origin is its top left corner, so the centre lies half a width right and half a
    // height down. The box is as high as the row pitch, which leaves no dead gap between rows.
    box->SetCenter(Vector3(W * 0.5f, -h * 0.5f, 0.0f));
    box->SetSize(Vector3(W, h + padding.y, 1.0f));
    if (auto* flat = label->GetComponent<ostrel::BoxCollider2D>()) {
      flat->SetOffset(Vector2(W * 0.5f, -h * 0.5f));
      flat->SetSize(Vector2(W, h + padding.y));
    }
    // Changed only after every printedSize was read, so shrinking cannot influence W.
    label->SetOverflowMethod(UILabel::Overflow::ShrinkContent);
    label->SetWidth(Mathf::RoundToInt(W));
  }

  const float px = atlas->pixelSize;
  const float bgWidth = W + 2.0f * (bx + padding.x);
  // With by 4, padding.y 2, h 20 and 3 rows this is 8 + 2 + 66 = 76, reaching from 4 above the
  // child's origin to 72 below it.
  const float bgHeight = 2.0f * by + padding.y + n * (h + padding.y);
  bg->SetDimensions(Mathf::RoundToInt(bgWidth), Mathf::RoundToInt(bgHeight));
  // Adds the sprite's border on both sides, so the highlight's inner area matches the row.
  hl->SetDimensions(Mathf::RoundToInt(W + 2.0f * px * hlsp->borderLeft),
                    Mathf::RoundToInt(h + 2.0f * px * hlsp->borderTop));

  const Vector3 anchorWorld = parent ? parent->TransformPoint(anchorMin) : anchorMin;
  const bool above = OpensAbove(selection_.get(), anchorWorld);
  if (isAnimated) AnimateOpen(above, 0.0f, -bgHeight, h);
  if (above) {
    Vector3 p = ct->localPosition();
    // Lifts the list by its content height so that the content ends at the anchor's top. With the
    // numbers above and anchorMax.y 15 the origin goes to 83, and 83 - 68 is 15 again.
    p.y = anchorMax.y + padding.y + n * (h + padding.y);
    ct->SetLocalPosition(p);
  }

  // Keep the list inside the panel.
  const Vector3 p0 = ct->localPosition();
  // The opposite corner: the background extends right and down from its top left pivot, hence the
  // negative height.
  const Vector3 p1 = p0 + Vector3(static_cast<float>(bg->width()), -static_cast<float>(bg->height()), 0.0f);
  Transform* panelT = mPanel->transform();
  const Vector3 w0 = parent ? parent->TransformPoint(p0) : p0;
  const Vector3 w1 = parent ? parent->TransformPoint(p1) : p1;
  const Vector3 l0 = panelT->InverseTransformPoint(w0), l1 = panelT->InverseTransformPoint(w1);
  // The corners are sorted again because y runs downwards from p0 to p1 and the transforms may
  // flip an axis.
  const Vector3 offset = mPanel->CalculateConstrainOffset(Vector2(std::min(l0.x, l1.x), std::min(l0.y, l1.y)),
                                                          Vector2(std::max(l0.x, l1.x), std::max(l0.y, l1.y)));
  // The offset is a displacement, so it is converted as a vector, without the translation a point
  // would get.
  Vector3 move = panelT->TransformVector(offset);
  if (parent) move = parent->InverseTransformVector(move);
  Vector3 placed = p0 + move;
  placed.x = Mathf::Round(placed.x);
  placed.y = Mathf::Round(placed.y);
  ct->SetLocalPosition(placed);
}

void MOSK_UIPopupList::OnHighlightTweenStarted() {
  // One follower at a time is enough, because it reads the highlighted label afresh every frame.
  if (mTweening || !isActiveAndEnabled()) return;
  mTweening = true;
  follow_highlight_ = StartCoroutine(UpdateTweenPosition());
}

// Re-aims the running tween each frame and ends once the highlight, the label or the enabled tween
// is gone. Clearing mTweening at the end lets the next tween start a new follower.
ostrel::Routine MOSK_UIPopupList::UpdateTweenPosition() {
  for (;;) {
    UISprite* hl = mHighlight.get();
    UILabel* label = mHighlightedLabel.get();
    if (hl == nullptr || label == nullptr) break;
    TweenPosition* tp = hl->GetComponent<TweenPosition>();
    if (tp == nullptr || !tp->enabled()) break;
    // The bar follows a label that is still sliding in.
    tp->to = HighlightTarget(label);
    co_await ostrel::NextFrame{};
  }
  mTweening = false;
}

void MOSK_UIPopupList::OnItemHover(GameObject* go, bool isOver) {
  // Leaving a row is ignored, so the last one hovered keeps the highlight.
  if (!isOver || go == nullptr) return;
  UILabel* label = go->GetComponent<UILabel>();
  const int index = IndexOf(label);
  if (index >= 0 && ItemSelectable(index)) Highlight(label, false);
}

void MOSK_UIPopupList::OnItemPress(GameObject* go, bool pressed) {
  if (!pressed || go == nullptr) return;
  Select(go->GetComponent<UILabel>(), true);
}

void MOSK_UIPopupList::Select(UILabel* label, bool instant) {
  const int index = IndexOf(label);
  if (index < 0 || !ItemSelectable(index)) return;
  // The lists may have been edited while open.
  if (static_cast<size_t>(index) >= items.size()) return;
  Highlight(label, instant);
  // This is only the fallback: the text stored on the row when it was built wins, so the user gets
  // what was displayed even if items changed meanwhile.
  std::string item = items[index];
  if (UIEventListener* l = label->GetComponent<UIEventListener>())
    if (const std::string* s = std::any_cast<std::string>(&l->parameter)) item = *s;
  SetValue(item);
  PlayClickSounds();
}

ostrel::Routine MOSK_UIPopupList::CloseIfUnselected() {
  for (;;) {
    co_await ostrel::NextFrame{};
    if (UICamera::selectedObject() != selection_.get()) {
      Close();
      co_return;
    }
  }
}

// May be called with no list open: the coroutines and the remembered selection are reset first,
// and the rest runs only when mChild is set.
void MOSK_UIPopupList::Close() {
  if (close_if_unselected_) {
    if (!close_if_unselected_.isDone() && isActiveAndEnabled()) StopCoroutine(close_if_unselected_);
    close_if_unselected_ = ostrel::Coroutine();
  }
  if (follow_highlight_) {
    if (!follow_highlight_.isDone() && isActiveAndEnabled()) StopCoroutine(follow_highlight_);
    follow_highlight_ = ostrel::Coroutine();
  }
  // A stopped follower does not reach its own reset, and with the flag left set no later tween
  // would be followed.
  mTweening = false;
  selection_.Reset();
  if (!mChild) return;
  mLabelList.clear();
  SetHandleEvents(false);
  // Runs while the widget references are still set; they are dropped afterwards, and clearing
  // mChild lets Show open a new list.
  DismissDropDown();
  mBackground.Reset();
  mHighlight.Reset();
  mChild.Reset();
}

}  // namespace MOSK::Common
