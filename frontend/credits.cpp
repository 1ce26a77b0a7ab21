/*
 * Runs and builds the credits page of the title screen, together with its product tiles and their
 * info dialog. The builder creates one root object that carries both the scrolling credits and the
 * product list, and wires the widgets into them. Product data goes from the settings text through
 * ParseLinks into Links, and from there to one tile per entry. A clicked tile passes itself to
 * OpenInfoDialog, which remembers its id in _curID; the dialog's button later uses that id to find
 * the address to open. Both components animate through coroutines, and the product dialog falls
 * back to an instant change when its object is not active.
 */
#include "frontend/credits.h"

#include <nlohmann/json.hpp>

#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_ui.h"
#include "frontend/widget_building.h"
#include "game_ui/interface_art.h"
#include "game_ui/sliding_element.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/resources.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_localize.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKDebug;

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::Localization;
namespace B = MOSK::VARN::Build;

// --- Credits ------------------------------------------------------------------------------

ostrel::Routine Credits::CoroutineShow() {
  if (ostrel::ui::UIPanel* clip = PanelClip.get()) {
    // The text is made transparent before the first wait and stays so until the fade at the end,
    // so the jump back to the start is not seen.
    clip->SetAlpha(0.0f);
    _scrollTransform = ostrel::Ref<ostrel::Transform>(clip->transform());
  }
  if (ostrel::ui::UIScrollView* view = ScrollView.get()) {
    view->ResetPosition();
    // The range from the text's height, measured from where the reset put it (the
    // text is laid out with the window's own fonts by now).
    if (ostrel::ui::UILabel* text = LabelCredits.get(); text && PanelClip) {
      const float top = PanelClip->clipOffset().y;
      // The 10 unit margin keeps the starting offset inside the range; otherwise Update could
      // reset the view straight away. With an offset of 0 and a text 2000 units high, the range
      // runs from 10 down to -2000, which takes about 50 seconds at 40 units per second.
      ScrollBegin = top + 10.0f;
      ScrollEnd = top - static_cast<float>(text->height());
    }
  }
  co_await ostrel::WaitForEndOfFrame();
  // The button's slide is started but not awaited, so it runs alongside the title's. Only the
  // title holds back the fade of the text.
  if (SlidingElement* back = ButtonBack.get()) StartCoroutine(back->SlideButtonFromLeft(true, false));
  if (SlidingElement* title = SpriteTitle.get()) {
    ostrel::Routine slide = title->SlideTitleFromTop(true);
    co_await std::move(slide);
  }
  if (ostrel::ui::UIPanel* clip = PanelClip.get()) {
    ostrel::Routine fade = MOSK::Common::WidgetExtensions::FadeIn(clip, kFadeTime);
    co_await std::move(fade);
  }
}

ostrel::Routine Credits::CoroutineHide() {
  if (ostrel::ui::UIPanel* clip = PanelClip.get()) {
    // Hiding runs the show in reverse: the text fades first, then the title and button slide out.
    // A missing widget skips its own step but not the deactivation at the end.
    ostrel::Routine fade = MOSK::Common::WidgetExtensions::FadeOut(clip, kFadeTime, true);
    co_await std::move(fade);
  }
  if (SlidingElement* back = ButtonBack.get()) StartCoroutine(back->SlideButtonFromLeft(false, false));
  if (SlidingElement* title = SpriteTitle.get()) {
    ostrel::Routine slide = title->SlideTitleFromTop(false);
    co_await std::move(slide);
  }
  // This comes last because the root carries all the widgets being animated; switching it off
  // earlier would cut the slides short.
  gameObject()->SetActive(false);
}

void Credits::Update() {
  ostrel::ui::UIPanel* clip = PanelClip.get();
  ostrel::ui::UIScrollView* view = ScrollView.get();
  // During a drag the scroll view controls the position, so moving it here as well would work
  // against the player. The range check is skipped too and takes effect once the drag ends.
  if (clip == nullptr || view == nullptr || view->isDragging()) return;
  // Unscaled: the credits keep their pace whatever the game's time scale.
  _scrollAmt = ostrel::Time::unscaledDeltaTime() * ScrollSpeed;
  ostrel::Transform* t = clip->transform();
  _newScrollPos = t->localPosition();
  // The panel moves up while its clip offset moves down by the same amount, so the visible window
  // stays in place and only the text travels. At 40 units per second, a frame of 0.02 seconds
  // shifts both by 0.8. Changing one without the other would make the window drift.
  _newScrollPos.y += _scrollAmt;
  t->SetLocalPosition(_newScrollPos);
  _clipOffset = clip->clipOffset();
  _clipOffset.y -= _scrollAmt;
  clip->SetClipOffset(_clipOffset);
  // Both ends lead back to the start: the lower limit when the text has run out, the upper one
  // when a drag has pulled it too far the other way.
  if (_clipOffset.y < ScrollEnd || _clipOffset.y > ScrollBegin) view->ResetPosition();
}

// --- Other products -----------------------------------------------------------------------

std::vector<StoreLink> StoreLinks::ParseLinks(const std::string& settingsJson) {
  std::vector<StoreLink> out;
  // The last argument turns exceptions off, so malformed text gives a discarded value that the
  // next test catches instead of a throw.
  const nlohmann::json doc = nlohmann::json::parse(settingsJson, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    MOSKDebug::LogError("StoreLinks: the front-end settings are not a JSON object");
    return out;
  }
  // The list may sit inside a "fields" object or directly at the top level. The contains test has
  // to come first, because operator[] on a const JSON object must not be used with a missing key.
  const nlohmann::json* fields = doc.contains("fields") && doc["fields"].is_object() ? &doc["fields"] : &doc;
  if (!fields->contains("StoreLinks") || !(*fields)["StoreLinks"].is_array()) {
    MOSKDebug::LogError("StoreLinks: the front-end settings have no StoreLinks list");
    return out;
  }
  for (const nlohmann::json& entry : (*fields)["StoreLinks"]) {
    // The limit counts accepted entries, so rejected ones do not use up a place.
    if (static_cast<int>(out.size()) >= kProductCount) {
      MOSKDebug::LogError("StoreLinks: more than 8 products; the rest are left out");
      break;
    }
    if (!entry.is_object() || !entry.contains("Id") || !entry["Id"].is_number_integer()) {
      MOSKDebug::LogError("StoreLinks: an entry without an integer Id is left out");
      continue;
    }
    StoreLink link;
    // The id is read as a 64-bit value and narrowed only after the range check. Cast first, an id
    // such as 4294967297 would typically turn into 1 and pass.
    const long long id = entry["Id"].get<long long>();
    // A missing key and a value of the wrong type both become an empty string, so the later tests
    // for empty text cover both.
    auto text = [&entry](const char* key) {
      return entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>() : std::string();
    };
    link.NameKey = text("NameKey");
    link.Picture = text("Picture");
    link.Url = text("Url");
    if (id < 1 || id > kProductCount) {
      MOSKDebug::LogError("StoreLinks: product id " + std::to_string(id) + " is outside 1 to 8; left out");
      continue;
    }
    link.Id = static_cast<int>(id);
    bool duplicate = false;
    // Only accepted entries are compared. If the first entry with an id was rejected, for example
    // for its address, a later valid one with that id still gets in.
    for (const StoreLink& other : out) duplicate = duplicate || other.Id == link.Id;
    if (duplicate) {
      MOSKDebug::LogError("StoreLinks: product " + std::to_string(link.Id) + " is listed twice; the second is left out");
      continue;
    }
    if (link.NameKey.empty() || link.Picture.empty()) {
      MOSKDebug::LogError("StoreLinks: product " + std::to_string(link.Id) + " lacks its name or picture; left out");
      continue;
    }
    // Only secure addresses open; the address itself is not logged.
    if (link.Url.rfind("https://", 0) != 0 || link.Url.size() <= 8) {
      MOSKDebug::LogError("StoreLinks: product " + std::to_string(link.Id) + " has no https address; left out");
      continue;
    }
    out.push_back(std::move(link));
  }
  return out;
}

// A missing resource gives an empty list, just as unusable settings do, and the builder then
// simply makes no tiles.
std::vector<StoreLink> StoreLinks::LoadLinks() {
  auto asset = ostrel::Resources::Load<ostrel::TextAsset>(kSettingsResource);
  if (!asset) {
    MOSKDebug::LogError(std::string("StoreLinks: unable to load ") + kSettingsResource);
    return {};
  }
  return ParseLinks(asset->text());
}

// The returned pointer refers into Links, so it is valid only until that vector is changed.
// Callers use it at once and do not store it.
const StoreLink* StoreLinks::Find(int id) const {
  for (const StoreLink& link : Links)
    if (link.Id == id) return &link;
  return nullptr;
}

void StoreLinks::OpenInfoDialog(StoreItem* tile) {
  if (tile == nullptr) return;
  _curID = tile->MyID;
  if (InfoTexture) InfoTexture->SetSpriteName(tile->LargeTexture);
  if (InfoName) {
    const StoreLink* link = Find(_curID);
    // An id without an entry clears the label, so the name of the product shown before does not
    // remain.
    InfoName->SetText(link ? Localization::Get(link->NameKey) : std::string());
  }
  Show(true);
}

void StoreLinks::Show(bool tween) {
  ostrel::ui::TweenAlpha* t = MenuTween.get();
  if (t == nullptr) return;
  // The dialog has to be active before its tween can be seen to play, so this comes before either
  // branch.
  t->gameObject()->SetActive(true);
  if (tween && gameObject()->activeInHierarchy()) {
    StartCoroutine(CoroutineShow());
  } else {
    t->SetEnabled(false);
    // Without animation the tween is stopped and set to its end, factor 1, which is full opacity.
    // Otherwise the dialog could appear at whatever alpha an earlier fade had left.
    t->Sample(1.0f, true);
  }
}

void StoreLinks::Hide(bool tween) {
  ostrel::ui::TweenAlpha* t = MenuTween.get();
  if (t == nullptr) return;
  // The fade needs an active component to run the coroutine and a dialog that is switched on. If
  // either is lacking, the dialog is simply turned off.
  if (tween && gameObject()->activeInHierarchy() && t->gameObject()->activeSelf()) {
    StartCoroutine(CoroutineHide());
    return;
  }
  t->gameObject()->SetActive(false);
}

ostrel::Routine StoreLinks::CoroutineShow() {
  // The blocker covers the dialog while it fades in, so a click cannot start a second action
  // halfway through.
  if (InputBlocker) InputBlocker->SetActive(true);
  ostrel::Routine play = MOSK::Common::MOSKTools::CoroutinePlayForward(MenuTween.get(), true);
  co_await std::move(play);
  if (InputBlocker) InputBlocker->SetActive(false);
}

ostrel::Routine StoreLinks::CoroutineHide() {
  if (InputBlocker) InputBlocker->SetActive(true);
  ostrel::Routine play = MOSK::Common::MOSKTools::CoroutinePlayReverse(MenuTween.get(), false);
  co_await std::move(play);
  // The tween is tested again because the object may have gone during the wait.
  if (MenuTween) MenuTween->gameObject()->SetActive(false);
  // The blocker is a child of the dialog but keeps its own active flag. Left set, it would still
  // cover the buttons after a later Show(false), which does not touch it.
  if (InputBlocker) InputBlocker->SetActive(false);
}

void StoreLinks::OnMoreInfoClicked() { OpenProduct(_curID); }

void StoreLinks::OpenProduct(int id) {
  // _curID is 0 until a tile has been opened, so a call made before that ends here.
  if (id < 1 || id > kProductCount) return;
  if (const StoreLink* link = Find(id)) ostrel::Application::OpenURL(link->Url);
}

void StoreItem::Awake() { gameObject()->SetActive(true); }

void StoreItem::Clicked() {
  if (StoreLinks* links = MyStoreLinks.get()) links->OpenInfoDialog(this);
}

// --- The tree -----------------------------------------------------------------------------

namespace {

// The clip region, the text background and the drag area all take their size from these two
// values, so they change together.
constexpr int kClipWidth = 760;
constexpr int kClipHeight = 360;

// The label's text follows a language change.
void Localize(ostrel::ui::UILabel* label, const std::string& key) {
  if (label) label->gameObject()->AddComponent<ostrel::ui::UILocalize>()->key = key;
}

// The caption is found by its child name, "Label". If a button has no such child, nothing is
// attached and its text stays as built.
void LocalizeCaption(ostrel::ui::UIButton* button, const std::string& key) {
  if (ostrel::Transform* caption = button->gameObject()->transform()->Find("Label"))
    Localize(caption->gameObject()->GetComponent<ostrel::ui::UILabel>(), key);
}

SlidingElement* Sliding(GameObject* go) {
  auto* s = go->AddComponent<SlidingElement>();
  s->RecordPlace();
  return s;
}

}  // namespace

Credits* BuildCredits(GameObject* title, std::function<void()> back) {
  GameObject* root = B::Object(title, "Credits");
  B::Panel(root, FrontEndUI::kPageDepth);
  auto* credits = root->AddComponent<Credits>();

  auto* titleBar = B::Sprite(root, "Title", "Panel", 520, 60, 2, B::kPanel, Vector3(0, 318, 0));
  Localize(B::Label(titleBar->gameObject(), "LabelTitle", Localization::Get("UI_CREDITS"), 28, 480, 44, 3, B::kFrame),
           "UI_CREDITS");
  credits->SpriteTitle = Sliding(titleBar->gameObject());
  auto* backButton = B::Button(root, "ButtonBack", Localization::Get("UI_BACK"), 200, 52, 3, Vector3(-520, -320, 0),
                               std::move(back));
  LocalizeCaption(backButton, "UI_BACK");
  credits->ButtonBack = Sliding(backButton->gameObject());

  // The text column: a clipped panel over a tall label that the scroll view moves.
  B::Sprite(root, "TextBackground", "Panel", kClipWidth + 16, kClipHeight + 16, 1, B::kPanel, Vector3(0, 80, 0));
  GameObject* clipGo = B::Object(root, "CreditsText", Vector3(0, 80, 0));
  auto* clip = B::Panel(clipGo, FrontEndUI::kPageDepth + 1);
  clip->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  // The region is centred on the panel and as large as the window. The background behind it is 16
  // units larger each way, which leaves a margin of 8 on every side.
  clip->SetBaseClipRegion(ostrel::Vector4(0, 0, kClipWidth, kClipHeight));
  clip->clipSoftness = ostrel::Vector2(4, 12);
  auto* view = clipGo->AddComponent<ostrel::ui::UIScrollView>();
  view->movement = ostrel::ui::UIScrollView::Movement::Vertical;
  view->contentPivot = ostrel::ui::Pivot::Top;
  auto* text = B::Label(clipGo, "LabelCredits", Localization::Get("UI_CREDITS_TEXT"), 20, kClipWidth - 40, 100, 2,
                        B::kInk, Vector3(0, kClipHeight / 2.0f - 10.0f, 0));
  text->SetPivot(ostrel::ui::Pivot::Top);
  // The label's height now follows its text, and the 100 passed above is only a starting value.
  // The scroll range depends on this, since ScrollEnd is computed from the height.
  text->SetOverflowMethod(ostrel::ui::UILabel::Overflow::ResizeHeight);
  text->SetMaxLineCount(0);
  text->gameObject()->AddComponent<ostrel::ui::UILocalize>()->key = "UI_CREDITS_TEXT";
  credits->LabelCredits = text;
  // The whole text is draggable through one collider the size of the window.
  auto* drag = ostrel::ui::UITools::AddWidget<ostrel::ui::UIWidget>(root, 3, "DragArea");
  drag->SetDimensions(kClipWidth + 16, kClipHeight + 16);
  drag->transform()->SetLocalPosition(Vector3(0, 80, 0));
  ostrel::ui::UITools::AddWidgetCollider(drag->gameObject());
  drag->gameObject()->AddComponent<ostrel::ui::UIDragScrollView>()->scrollView = view;
  credits->PanelClip = clip;
  credits->ScrollView = view;
  credits->ScrollSpeed = 40.0f;
  // The range from the text's height, measured from where a reset puts the text.
  view->ResetPosition();
  const float top = clip->clipOffset().y;
  // CoroutineShow computes the range again with the same formula each time the page opens, so a
  // change to one belongs in the other too.
  credits->ScrollBegin = top + 10.0f;
  credits->ScrollEnd = top - static_cast<float>(text->height());

  // The other products: a row of eight tiles and their info dialog.
  auto* links = root->AddComponent<StoreLinks>();
  links->Links = StoreLinks::LoadLinks();
  ostrel::Ref<StoreLinks> l(links);
  for (size_t i = 0; i < links->Links.size(); ++i) {
    const StoreLink& link = links->Links[i];
    // The place comes from the id and not from the list index, so a product that was left out
    // leaves a gap and the others do not shift. Id 1 stands at -455 and id 8 at -455 + 910 = 455;
    // tiles 120 wide and 130 apart leave 10 units between them.
    const float x = -455.0f + 130.0f * static_cast<float>(link.Id - 1);
    auto* tile = B::Sprite(root, "Store_" + std::to_string(link.Id), link.Picture, 120, 80, 4, Color::white,
                           Vector3(x, -190, 0));
    tile->SetAtlas(InterfaceArt::Atlas());  // the pictures are sprites of the interface art
    ostrel::ui::UITools::AddWidgetCollider(tile->gameObject());
    auto* item = tile->gameObject()->AddComponent<StoreItem>();
    item->MyStoreLinks = l;
    item->MyID = link.Id;
    // The dialog reuses the tile's sprite name and draws it larger, at 480 by 300 instead of 120
    // by 80.
    item->LargeTexture = link.Picture;
    auto* button = tile->gameObject()->AddComponent<ostrel::ui::UIButton>();
    button->hover = Color(0.9f, 0.9f, 0.9f, 1.0f);
    ostrel::Ref<StoreItem> it(item);
    ostrel::ui::EventDelegate::Add(button->onClick, [it] { if (it) it->Clicked(); });
    Localize(B::Label(tile->gameObject(), "LabelName", Localization::Get(link.NameKey), 14, 116, 20, 5, B::kDarkInk,
                      Vector3(0, -28, 0)),
             link.NameKey);
  }

  GameObject* info = B::Object(root, "StoreInfo");
  B::Panel(info, FrontEndUI::kDialogDepth + 5);
  auto* shade = B::Sprite(info, "Shade", "White", 1400, 800, 0, Color(0, 0, 0, 0.6f));
  // The shade's collider is larger than the dialog and takes the clicks beside it, which would
  // otherwise reach the tiles below.
  ostrel::ui::UITools::AddWidgetCollider(shade->gameObject());
  B::Sprite(info, "Background", "Panel", 620, 480, 1, B::kPanel);
  B::Sprite(info, "Border", "Frame", 628, 488, 2, B::kFrame);
  links->InfoTexture = B::Sprite(info, "Picture", "Panel", 480, 300, 3, Color::white, Vector3(0, 40, 0));
  links->InfoTexture->SetAtlas(InterfaceArt::Atlas());
  links->InfoTexture->SetType(ostrel::ui::UIBasicSprite::Type::Simple);
  // The picture takes the clicks around the buttons, so none reaches the tiles beneath.
  ostrel::ui::UITools::AddWidgetCollider(links->InfoTexture->gameObject());
  // The product's name on its picture, as on a box cover.
  links->InfoName = B::Label(links->InfoTexture->gameObject(), "LabelName", "", 28, 440, 40, 4, B::kDarkInk,
                             Vector3(0, -115, 0));
  LocalizeCaption(B::Button(info, "ButtonMore", Localization::Get("UI_STORE_MORE_INFO"), 220, 52, 4,
                            Vector3(-130, -180, 0), [l] { if (l) l->OnMoreInfoClicked(); }),
                  "UI_STORE_MORE_INFO");
  LocalizeCaption(B::Button(info, "ButtonClose", Localization::Get("UI_CLOSE"), 220, 52, 4, Vector3(130, -180, 0),
                            [l] { if (l) l->OnButtonCloseClicked(); }),
                  "UI_CLOSE");
  // The tween sits on the dialog's root, so the object that Show and Hide switch through MenuTween
  // is the whole dialog.
  links->MenuTween = B::AlphaTween(info, 0.0f, 1.0f);
  GameObject* blocker = B::Object(info, "InputBlocker");
  // Depth 50 puts the blocker above the dialog's buttons at depth 4, so while it is active its
  // collider takes their clicks.
  auto* blockerWidget = ostrel::ui::UITools::AddWidget<ostrel::ui::UIWidget>(blocker, 50, "Blocker");
  blockerWidget->SetDimensions(1400, 800);
  ostrel::ui::UITools::AddWidgetCollider(blockerWidget->gameObject());
  blocker->SetActive(false);
  links->InputBlocker = blocker;
  // The dialog has its own inactive flag, so showing the credits page does not open it.
  info->SetActive(false);

  root->SetActive(false);
  return credits;
}

}  // namespace MOSK::VARN
