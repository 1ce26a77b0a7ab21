/*
 * Shows the chosen option on the control and, when opened, builds a temporary list of toggles for
 * picking another. Show creates two objects under the root canvas, a full-size blocker and then
 * the list, copying sizes and looks from the hidden template. A picked toggle goes through
 * OnSelectItem, which sets the value, notifies listeners and closes the list; a click on the
 * blocker closes it without a change. Since both objects live outside the dropdown's own
 * hierarchy, the dropdown must destroy them itself when it hides or is disabled.
 */
#include "platform/canvas/dropdown.h"

#include <algorithm>

#include "platform/canvas/canvas.h"
#include "platform/canvas/scroll_rect.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {

namespace {

// `parent` must not be null. The new object takes its parent's layer.
RectTransform* NewRect(const std::string& name, Transform* parent) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  go->SetLayer(parent->gameObject()->layer());
  return RectTransform::Of(go);
}

void Stretch(RectTransform* rt) {
  rt->SetAnchors(Vector2::zero, Vector2::one);
  rt->SetPivot(Vector2(0.5f, 0.5f));
  rt->SetSizeDelta(Vector2::zero);
  rt->SetAnchoredPosition(Vector2::zero);
}

// Keeps the kind of label as well as its look, so mark-up still works in the items. A null `look`
// gives a plain text with default settings. The copy ignores raycasts so that clicks reach the
// item behind it.
Text* CopyText(const Text* look, GameObject* go) {
  Text* t = dynamic_cast<const RichTextLabel*>(look) != nullptr ? go->AddComponent<RichTextLabel>()
                                                                  : go->AddComponent<Text>();
  if (look != nullptr) {
    t->SetFont(look->font());
    t->SetFontSize(look->fontSize());
    t->SetFontStyle(look->fontStyle());
    t->SetAlignment(look->alignment());
    t->SetColor(look->color());
    t->SetHorizontalOverflow(look->horizontalOverflow());
    t->SetVerticalOverflow(look->verticalOverflow());
  }
  t->raycastTarget = false;
  return t;
}

}  // namespace

// A value beyond the new options is pulled back without notifying: value 4 with two options
// becomes 1.
void Dropdown::SetOptions(std::vector<OptionData> options) {
  options_ = std::move(options);
  Set(value_, false);
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) options_.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

// Clamps to the valid indices, or to 0 when there are no options. Setting the current value
// refreshes the display but does not notify, even when `notify` is true. Otherwise the caption is
// updated before the listeners run, so they see the new state.
void Dropdown::Set(int v, bool notify) {
  const int clamped = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
  if (clamped == value_) {
    RefreshShownValue();
    return;
  }
  value_ = clamped;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

// With no options the caption is emptied, and an option without an image disables the caption
// image instead of leaving the previous one on show.
void Dropdown::RefreshShownValue() {
  const OptionData* o = value_ >= 0 && value_ < static_cast<int>(options_.size()) ? &options_[static_cast<size_t>(value_)] : nullptr;
  if (Text* t = captionText.get()) t->SetText(o ? o->text : std::string());
  if (Image* img = captionImage.get()) {
    img->SetSprite(o ? o->image : nullptr);
    img->SetEnabled(o != nullptr && o->image != nullptr);
  }
}

// Skips toggles that have been destroyed, so an index here matches an option index just as long as
// all items exist.
std::vector<Toggle*> Dropdown::items() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& t : items_)
    if (t) out.push_back(t.get());
  return out;
}

void Dropdown::Show() {
  // Refusing while expanded keeps a second click or submit from building another list over the
  // first.
  if (!isActiveAndEnabled() || !IsInteractable() || IsExpanded()) return;
  RectTransform* tmpl = templateRect.get();
  Canvas* canvas = Canvas::Nearest(gameObject());
  if (tmpl == nullptr || canvas == nullptr) {
    Debug::LogError("The dropdown template is not assigned, or the dropdown is not on a canvas.", this);
    return;
  }
  Canvas* root = canvas->rootCanvas();
  Transform* rootT = root->transform();
  // The item: the toggle that holds the item label, else the template's first child.
  RectTransform* itemLook = nullptr;
  if (Text* it = itemText.get())
    if (Toggle* tg = it->GetComponentInParent<Toggle>(true)) itemLook = tg->GetComponent<RectTransform>();
  if (itemLook == nullptr && tmpl->transform()->childCount() > 0)
    itemLook = tmpl->transform()->GetChild(0)->gameObject()->GetComponent<RectTransform>();
  // At least 1, so items cannot collapse onto each other when the template item has no height; 20
  // stands in when no template item is found.
  const float itemHeight = itemLook ? std::max(1.0f, itemLook->rect().height) : 20.0f;

  // The blocker covers the whole canvas under the list.
  RectTransform* blocker = NewRect("Blocker", rootT);
  Stretch(blocker);
  auto* blockerImage = blocker->gameObject()->AddComponent<Image>();
  // With zero alpha the draw list leaves the image out, yet it still receives the clicks meant for
  // the button.
  blockerImage->SetColor(Color(0, 0, 0, 0));
  auto* blockerButton = blocker->gameObject()->AddComponent<Button>();
  blockerButton->transition = Selectable::Transition::None;
  // Keeps the arrow keys from moving the selection to the blocker.
  blockerButton->navigation.mode = Navigation::Mode::None;
  // The callbacks hold a Ref and not a bare pointer, because the list and blocker are not children
  // of the dropdown and could still be there after it is destroyed.
  Ref<Dropdown> self(this);
  blockerButton->onClick.Add([self] {
    if (Dropdown* d = self.get()) d->Hide();
  });
  blocker_ = blocker->gameObject();

  // The list takes the template's place on the screen.
  RectTransform* list = NewRect("Dropdown List", rootT);
  const auto corners = tmpl->GetWorldCorners();
  // The root's transform has to match its rect before world corners are converted into its local
  // space.
  rootT->gameObject()->GetComponent<RectTransform>()->SyncTransform();
  const Vector3 bl = rootT->InverseTransformPoint(corners[0]), tr = rootT->InverseTransformPoint(corners[2]);
  const Rect rootRect = rootT->gameObject()->GetComponent<RectTransform>()->rect();
  const float wantHeight = itemHeight * static_cast<float>(options_.size());
  // The list shrinks to fit few options and never grows beyond the template. Three items of 30
  // under a template of 150 give 90; ten items need 300 and get 150, with the rest reached by
  // scrolling.
  const float height = std::min(tr.y - bl.y, wantHeight);
  list->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
  list->SetPivot(Vector2(0.5f, 1.0f));
  list->SetSizeDelta(Vector2(tr.x - bl.x, height));
  // The list is anchored at the root's centre and pivoted at its own top middle, so the position
  // is the middle of the template's top edge measured from that centre.
  list->SetAnchoredPosition(Vector2((bl.x + tr.x) / 2 - rootRect.center().x, tr.y - rootRect.center().y));
  if (const Image* look = tmpl->GetComponent<Image>()) {
    auto* bg = list->gameObject()->AddComponent<Image>();
    bg->SetSprite(look->sprite());
    bg->SetColor(look->color());
  } else {
    list->gameObject()->AddComponent<Image>()->SetColor(Color(1, 1, 1, 1));
  }
  // Cuts off the part of the content that extends beyond the list's height.
  list->gameObject()->AddComponent<Mask>();
  RectTransform* content = NewRect("Content", list->transform());
  content->SetAnchors(Vector2(0, 1), Vector2(1, 1));
  content->SetPivot(Vector2(0.5f, 1));
  // The content has the full height of all items, even where the list is shorter; the difference
  // is the scroll range.
  content->SetSizeDelta(Vector2(0, wantHeight));
  content->SetAnchoredPosition(Vector2::zero);
  auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
  scroll->content = content;
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  list_ = list->gameObject();

  items_.clear();
  const Image* itemBgLook = itemLook ? itemLook->GetComponent<Image>() : nullptr;
  for (size_t i = 0; i < options_.size(); ++i) {
    const OptionData& o = options_[i];
    RectTransform* item = NewRect("Item " + std::to_string(i) + ": " + o.text, content->transform());
    item->SetAnchors(Vector2(0, 1), Vector2(1, 1));
    item->SetPivot(Vector2(0.5f, 1));
    item->SetSizeDelta(Vector2(0, itemHeight));
    // Items are stacked downwards from the content's top: with a height of 30 their top edges are
    // at 0, -30 and -60.
    item->SetAnchoredPosition(Vector2(0, -itemHeight * static_cast<float>(i)));
    auto* bg = item->gameObject()->AddComponent<Image>();
    if (itemBgLook) {
      bg->SetSprite(itemBgLook->sprite());
      bg->SetColor(itemBgLook->color());
    }
    RectTransform* label = NewRect("Item Label", item->transform());
    Stretch(label);
    CopyText(itemText.get(), label->gameObject())->SetText(o.text);
    if (itemImage && o.image) {
      RectTransform* pic = NewRect("Item Image", item->transform());
      const RectTransform* lookRt = itemImage->GetComponent<RectTransform>();
      pic->SetAnchors(lookRt->anchorMin(), lookRt->anchorMax());
      pic->SetPivot(lookRt->pivot());
      pic->SetSizeDelta(lookRt->sizeDelta());
      pic->SetAnchoredPosition(lookRt->anchoredPosition());
      auto* img = pic->gameObject()->AddComponent<Image>();
      img->SetSprite(o.image);
      img->raycastTarget = false;
    }
    auto* toggle = item->gameObject()->AddComponent<Toggle>();
    toggle->targetGraphic = bg;
    // Marks the current option silently and before the handler is added, since a reported change
    // would count as a pick and close the list at once.
    toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
    auto* part = item->gameObject()->AddComponent<DropdownItem>();
    part->dropdown = this;
    part->index = static_cast<int>(i);
    const int index = static_cast<int>(i);
    // The new state is ignored on purpose: clicking the item that is already on turns it off, and
    // that too must count as picking it.
    toggle->onValueChanged.Add([self, index](bool) {
      if (Dropdown* d = self.get()) d->OnSelectItem(index);
    });
    items_.emplace_back(toggle);
  }
  // The keys walk the items in order.
  for (size_t i = 0; i < items_.size(); ++i) {
    Navigation nav;
    nav.mode = Navigation::Mode::Explicit;
    // The ends have no neighbour set, so the selection stops there and does not wrap round.
    if (i > 0) nav.selectOnUp = items_[i - 1];
    if (i + 1 < items_.size()) nav.selectOnDown = items_[i + 1];
    items_[i]->navigation = nav;
  }
  if (!items_.empty()) {
    const size_t current = static_cast<size_t>(std::clamp(value_, 0, static_cast<int>(items_.size()) - 1));
    // Position 1 is the top and 0 the bottom: the middle one of three items gives 1 - 1 / 2 = 0.5.
    // A single item is handled apart to avoid dividing by zero.
    scroll->SetVerticalNormalizedPosition(items_.size() > 1 ? 1.0f - static_cast<float>(current) / (items_.size() - 1) : 1.0f);
    // Selecting the current item lets the keys work at once; it is skipped while another selection
    // change is in progress.
    if (EventSystem* es = EventSystem::current(); es && !es->alreadySelecting())
      es->SetSelectedGameObject(items_[current]->gameObject());
  }
}

void Dropdown::OnSelectItem(int index) {
  if (!IsExpanded()) return;
  // Listeners run while the list is still open. If one of them calls Hide, the call below finds
  // nothing left to close and returns.
  Set(index, true);
  Hide();
}

// Safe to call with either object gone already. Resetting the references marks the list as closed
// at once, even when the destruction itself is deferred.
void Dropdown::DestroyList(bool immediate) {
  items_.clear();
  for (Ref<GameObject>* r : {&list_, &blocker_}) {
    if (GameObject* go = r->get()) {
      // A deferred destroy leaves the object in place for a while, so it is deactivated first to
      // stop it from being drawn.
      go->SetActive(false);
      if (immediate)
        Object::DestroyImmediate(go);
      else
        Object::Destroy(go);
    }
    r->Reset();
  }
}

void Dropdown::Hide() {
  // Without this check a cancel on a closed dropdown would still go on to select it.
  if (!IsExpanded() && !blocker_) return;
  // Deferred, because Hide is called from callbacks of the toggles and the button that are being
  // removed.
  DestroyList(false);
  // The selection was on an item that is now going away, so it returns to the dropdown unless that
  // is disabled.
  if (isActiveAndEnabled()) Select();
}

void Dropdown::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  Show();
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }
void Dropdown::OnCancel(BaseEventData&) { Hide(); }

void Dropdown::OnEnable() {
  Selectable::OnEnable();
  if (RectTransform* t = templateRect.get()) t->gameObject()->SetActive(false);
  RefreshShownValue();
}

void Dropdown::OnDisable() {
  // Calls DestroyList and not Hide, so a dropdown that is being disabled does not select itself.
  if (IsExpanded()) DestroyList(false);
  Selectable::OnDisable();
}

}  // namespace ostrel::canvas
