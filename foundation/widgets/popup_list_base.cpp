/*
 * Keeps the value of a drop-down list, tells listeners about it, and supplies the labels,
 * highlight and animations that a derived list opens and closes with. Values go through SetValue
 * to TriggerCallbacks, which a language change also calls directly. Enabling converts old settings
 * and subscribes to language changes; Start then links the text label and announces the first
 * value. Labels must be in their final places before AnimateOpen, which reads those places as the
 * ends of its tweens.
 */
#include "foundation/widgets/popup_list_base.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::Common {

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Ref;
using ostrel::Vector3;
using namespace ostrel::ui;

// An empty value is stored silently. Setting the same value again still runs the callbacks, as
// there is no comparison with the old one.
void PopupListBase::SetValue(const std::string& v) {
  mSelectedItem = v;
  if (!mSelectedItem.empty()) TriggerCallbacks();
}

// While this list is the current one, a callback that writes its value only stores it and does not
// start another round. The previous list is put back at the end, so a callback of one list may set
// another list's value.
void PopupListBase::TriggerCallbacks() {
  Ref<PopupListBase>& current = CurrentSlot();
  if (current.get() == this) return;
  Ref<PopupListBase> previous = current;
  current = this;
  // A callback may destroy this list; the Ref shows that, and the members below are then left
  // alone.
  Ref<PopupListBase> self(this);
  if (mLegacyEvent) mLegacyEvent(mSelectedItem);
  if (self) {
    // The message to eventReceiver is a fallback, sent only when onChange has no valid subscriber.
    if (EventDelegate::IsValid(onChange)) {
      EventDelegate::Execute(onChange);
    } else if (GameObject* receiver = eventReceiver.get()) {
      if (!functionName.empty()) receiver->SendMessage(functionName, mSelectedItem);
    }
  }
  CurrentSlot() = previous;
}

std::shared_ptr<ostrel::Object> PopupListBase::ambigiousFont() const {
  if (trueTypeFont) return trueTypeFont;
  if (bitmapFont) return bitmapFont;
  return font;
}

// Storing one kind of font clears the others, so a single source stays in force. Null or an object
// of another type changes nothing.
void PopupListBase::SetAmbigiousFont(const std::shared_ptr<ostrel::Object>& f) {
  if (auto ttf = std::dynamic_pointer_cast<TrueTypeFont>(f)) {
    trueTypeFont = ttf;
    bitmapFont.reset();
    font.reset();
  } else if (auto bmp = std::dynamic_pointer_cast<UIFont>(f)) {
    bitmapFont = bmp;
    trueTypeFont.reset();
    font.reset();
  }
}

bool PopupListBase::handleEvents() const {
  const UIKeyNavigation* nav = GetComponent<UIKeyNavigation>();
  return nav == nullptr || !nav->enabled();
}

// Key navigation and the list's own handling exclude each other. Without the navigation component
// this has no effect and handleEvents() stays true.
void PopupListBase::SetHandleEvents(bool v) {
  if (UIKeyNavigation* nav = GetComponent<UIKeyNavigation>()) nav->SetEnabled(!v);
}

int PopupListBase::activeFontSize() const {
  if (trueTypeFont || !bitmapFont) return fontSize;
  return bitmapFont->defaultSize;
}

// A bitmap font of size 20 with fontSize 30 gives 1.5. Other fonts are rendered at the wanted size
// and need no scaling, and a default size of zero or less also gives 1, which avoids the division.
float PopupListBase::activeFontScale() const {
  if (trueTypeFont || !bitmapFont || bitmapFont->defaultSize <= 0) return 1.0f;
  return static_cast<float>(fontSize) / static_cast<float>(bitmapFont->defaultSize);
}

// Runs on every enable and again in Start, so each old field is emptied once it has been converted
// and a repeat finds nothing to do.
void PopupListBase::UpgradeLegacySettings() {
  if (EventDelegate::IsValid(onChange)) {
    eventReceiver.Reset();
    functionName.clear();
  }
  // A static font is taken over only when no bitmapFont is set, but the old field is dropped
  // either way.
  if (font) {
    if (font->isDynamic()) {
      trueTypeFont = font->dynamicFont;
      fontStyle = font->dynamicFontStyle;
      mUseDynamicFont = true;
    } else if (!bitmapFont) {
      bitmapFont = font;
      mUseDynamicFont = false;
    }
    font.reset();
  }
  // Has to stand between the two font steps: it needs the bitmapFont that may just have been
  // filled in, and the step below may clear it, which would turn 20 * 1.25 = 25 into the plain 16.
  if (textScale != 0.0f) {
    fontSize = bitmapFont ? ostrel::Mathf::RoundToInt(bitmapFont->defaultSize * textScale) : 16;
    textScale = 0.0f;
  }
  if (!trueTypeFont && bitmapFont && bitmapFont->isDynamic()) {
    trueTypeFont = bitmapFont->dynamicFont;
    bitmapFont.reset();
  }
}

// Leaves one font when both are set: bitmapFont wins if mUseDynamicFont is set, otherwise
// trueTypeFont does. A bitmapFont that wraps a dynamic font is then replaced by the inner font,
// with its style and size.
void PopupListBase::OnValidate() {
  if (bitmapFont && mUseDynamicFont) {
    trueTypeFont.reset();
  } else if (trueTypeFont) {
    bitmapFont.reset();
  }
  if (bitmapFont && bitmapFont->isDynamic()) {
    trueTypeFont = bitmapFont->dynamicFont;
    fontStyle = bitmapFont->dynamicFontStyle;
    fontSize = bitmapFont->defaultSize;
    bitmapFont.reset();
  }
}

void PopupListBase::OnEnable() {
  UpgradeLegacySettings();
  // The listener holds a Ref instead of the bare pointer, so a call after this list is gone does
  // nothing.
  Ref<PopupListBase> self(this);
  localize_listener_ = Localization::onLocalize().Add([self]() {
    if (PopupListBase* p = self.get())
      if (p->isLocalized && !p->mSelectedItem.empty()) p->TriggerCallbacks();
  });
}

void PopupListBase::OnDisable() {
  if (localize_listener_ != 0) Localization::onLocalize().Remove(localize_listener_);
  // Zero means not subscribed, so a second disable removes nothing.
  localize_listener_ = 0;
  Close();
}

void PopupListBase::Start() {
  // Subscribed before the first value is announced below, so the label shows that value too.
  if (UILabel* label = textLabel.get()) {
    Ref<UILabel> target(label);
    Ref<PopupListBase> self(this);
    EventDelegate::Add(onChange, this, [target, self]() {
      if (UILabel* l = target.get())
        if (PopupListBase* p = self.get()) l->SetText(p->ItemText(p->value()));
    });
    textLabel.Reset();
  }
  UpgradeLegacySettings();
  // The callbacks run at start even for a value set beforehand; with no value, the first item is
  // taken.
  if (mSelectedItem.empty()) {
    if (!items.empty()) SetValue(items[0]);
  } else {
    // The copy keeps the argument apart from mSelectedItem, which SetValue assigns to.
    const std::string v = mSelectedItem;
    SetValue(v);
  }
}

std::string PopupListBase::ItemText(const std::string& item) const {
  return isLocalized ? Localization::Get(item) : item;
}

UILabel* PopupListBase::AddItemLabel(GameObject* parent, int index, const std::string& item, float x, float y,
                                     const Color& color) {
  // An index without an entry in itemNames gives the bare number, such as "1" for the second item.
  const std::string name = index >= 0 && index < static_cast<int>(itemNames.size()) ? "Item_" + itemNames[index]
                                                                                     : std::to_string(index);
  UILabel* label = UITools::AddWidget<UILabel>(parent, UITools::CalculateNextDepth(mPanel ? mPanel->gameObject() : parent),
                                               name);
  label->SetPivot(Pivot::TopLeft);
  label->SetRawPivot(Pivot::TopLeft);
  if (trueTypeFont)
    label->SetTrueTypeFont(trueTypeFont);
  else if (bitmapFont)
    label->SetBitmapFont(bitmapFont);
  // A bitmap font keeps its own size here; a dynamic one is rendered at fontSize.
  label->SetFontSize(bitmapFont && !trueTypeFont ? bitmapFont->defaultSize : fontSize);
  label->SetFontStyle(fontStyle);
  // The label takes the natural width of its text, which lets the widest item be measured.
  label->SetOverflowMethod(UILabel::Overflow::ResizeFreely);
  label->SetAlignment(alignment);
  label->keepCrispWhenShrunk = UILabel::Crispness::Always;
  label->SetText(ItemText(item));
  label->SetColor(color);
  // One unit in front of the list's plane, which leaves z 0 for the highlight behind the text.
  label->transform()->SetLocalPosition(Vector3(x, y, -1.0f));
  return label;
}

// Gives -1 for a label that is not in the open list, so callers must check before using it as an
// index.
int PopupListBase::IndexOf(const UILabel* label) const {
  for (size_t i = 0; i < mLabelList.size(); ++i)
    if (mLabelList[i].get() == label) return static_cast<int>(i);
  return -1;
}

void PopupListBase::Highlight(UILabel* label, bool instant) {
  UISprite* hl = mHighlight.get();
  if (hl == nullptr || label == nullptr) return;
  // Set before the sprite check, so the highlighted item is known even when the atlas has no
  // highlight sprite to move.
  mHighlightedLabel = label;
  if (hl->GetAtlasSprite() == nullptr) return;
  const Vector3 target = HighlightTarget(label);
  if (instant || !isAnimated) {
    // A tween still running would overwrite the position on its next update.
    if (TweenPosition* tp = hl->GetComponent<TweenPosition>()) tp->SetEnabled(false);
    hl->transform()->SetLocalPosition(target);
    return;
  }
  TweenPosition::Begin(hl->gameObject(), 0.1f, target)->method = UITweener::Method::EaseOut;
  OnHighlightTweenStarted();
}

// Shifts by the borders so that they surround the text: a label at (8, -4, -1) with borders of 2
// and pixel size 1 gives (6, -2, 0).
Vector3 PopupListBase::HighlightTarget(const UILabel* label) const {
  const UISpriteData* hl = atlas ? atlas->GetSprite(highlightSprite) : nullptr;
  const float px = atlas ? atlas->pixelSize : 1.0f;
  const Vector3 p = label->transform()->localPosition();
  if (hl == nullptr) return p;
  // One unit behind the label.
  return {p.x - hl->borderLeft * px, p.y + hl->borderTop * px, p.z + 1.0f};
}

bool PopupListBase::OpensAbove(GameObject* layerOf, const Vector3& anchorWorld) const {
  if (position == Position::Above) return true;
  if (position == Position::Below) return false;
  UICamera* cam = UICamera::FindCameraForLayer(layerOf ? layerOf->layer() : gameObject()->layer());
  if (cam == nullptr) return false;
  // An anchor in the lower half of the view opens the list upwards, where there is more room.
  return cam->WorldToViewport(anchorWorld).y < 0.5f;
}

void PopupListBase::AnimateColor(UIWidget* w) {
  // The colour is read before the alpha is zeroed, because it is the end of the fade.
  const Color c = w->color();
  w->SetColor(Color(c.r, c.g, c.b, 0.0f));
  TweenColor* tc = TweenColor::Begin(w->gameObject(), animSpeed, c);
  tc->method = UITweener::Method::EaseOut;
}

// Rows slide out from the edge nearest the popup: the bottom of the list when it opens above, the
// top otherwise.
void PopupListBase::AnimateOpen(bool above, float listTop, float listBottom, float lineHeight) {
  const float startY = above ? listBottom : listTop;
  auto slide = [&](UIWidget* w) {
    const Vector3 to = w->transform()->localPosition();
    w->transform()->SetLocalPosition(Vector3(to.x, startY, to.z));
    TweenPosition* tp = TweenPosition::Begin(w->gameObject(), animSpeed, to);
    tp->method = UITweener::Method::EaseOut;
    AnimateColor(w);
  };
  if (UISprite* h = mHighlight.get()) slide(h);
  for (const Ref<UILabel>& l : mLabelList)
    if (UILabel* label = l.get()) slide(label);
  if (UISprite* bg = mBackground.get()) {
    AnimateColor(bg);
    const int full = bg->height();
    // The background begins one row high, so borders of 4 and a row of 20 give 28, unless its
    // minimum height is larger. The full height has to be read before it is shrunk.
    const int start = std::max(bg->minHeight(), ostrel::Mathf::RoundToInt(mBgBorder * 2.0f + lineHeight));
    // Opening above, it grows upwards from its bottom edge.
    if (above) bg->SetPivot(Pivot::BottomLeft);
    bg->SetHeight(start);
    TweenHeight* th = TweenHeight::Begin(bg, animSpeed, full);
    th->from = start;
    th->method = UITweener::Method::EaseOut;
  }
}

void PopupListBase::DismissDropDown() {
  GameObject* child = mChild.get();
  if (child == nullptr) return;
  if (isAnimated) {
    for (UIWidget* w : child->GetComponentsInChildren<UIWidget>()) {
      const Color c = w->color();
      TweenColor* tc = TweenColor::Begin(w->gameObject(), animSpeed, Color(c.r, c.g, c.b, 0.0f));
      tc->method = UITweener::Method::EaseOut;
    }
    // The fading list must no longer catch the pointer. Its destruction is delayed by animSpeed,
    // the same time as the fade.
    for (ostrel::Collider* c : child->GetComponentsInChildren<ostrel::Collider>()) c->SetEnabled(false);
    ostrel::Object::Destroy(child, animSpeed);
  } else {
    ostrel::Object::Destroy(child);
  }
}

// Sounds bound to other triggers are skipped.
void PopupListBase::PlayClickSounds() {
  for (UIPlaySound* s : GetComponents<UIPlaySound>())
    if (s->trigger == UIPlaySound::Trigger::OnClick) s->Play(s->volume, 1.0f);
}

}  // namespace MOSK::Common
