/*
 * Fills a shelf of items with products, opens one of them in a detail view and lets the player
 * toggle its ownership. CoroutineShow loads the shelf and opens the first product; a clicked item
 * sends its own product to the view. A toggle changes the collection in UserCollectionManager,
 * saves it, tells the account when online, then refreshes button, label and glows from the new
 * ownership. Items and view hold plain product pointers and are matched by address, so the
 * products must outlive their use here. CoroutineHide clears the view last, ready for the next
 * show.
 */
#include "frontend/collection_manager.h"

#include <mutex>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/cloud_save_access.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "online/account_settings.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using MOSK::Common::WidgetExtensions;
using ostrel::ui::Localization;

namespace {

// Gives null for a null product, an image without a path or a sprite that does not load, and
// callers pass that null on to the widget. The cast is not checked at run time, so the sprite's
// texture must really be an ostrel::Texture.
std::shared_ptr<ostrel::Texture> ImageOf(ProductModel* product) {
  if (product == nullptr || !product->Image.HasPath()) return nullptr;
  std::shared_ptr<ostrel::Sprite> s = product->Image.Asset();
  return s ? std::static_pointer_cast<ostrel::Texture>(s->texture()) : nullptr;
}

}  // namespace

std::shared_ptr<FrontEndSettings> FrontEndSettings::Load() {
  static std::once_flag once;
  std::call_once(once, [] { ostrel::DataAssetRegistry::Register<FrontEndSettings>(); });
  return ostrel::Resources::Load<FrontEndSettings>(kResourcePath);
}

// --- Rules ------------------------------------------------------------------------------------

bool CollectionManager::CanToggle(const ProductModel* product) {
  return product != nullptr && product->Id() >= 1 && !product->IsLocked;
}

std::string CollectionManager::GlowSprite(const ProductModel* product) {
  if (product == nullptr) return "box_glow";
  switch (product->Type) {
    case ProductModel::ExpansionType::BoxExpansion:
      return "expansion_box_glow";
    case ProductModel::ExpansionType::FigurePack:
      return "small_box_glow";
    default:
      return "box_glow";
  }
}

ostrel::Color CollectionManager::GlowColour(const ProductModel* product) {
  // Locked is tested before owned, so a locked product glows white even when it is in the
  // collection.
  if (product != nullptr && product->IsLocked) return WhiteHighlight;
  return UserCollectionManager::IsOwned(product) ? GreenHighlight : RedHighlight;
}

std::vector<std::string> ProductView::ContentLines(const std::string& text) {
  std::string collapsed = text;
  // The search resumes at the same position because the newline just written can form a new pair
  // with the next one: four newlines in a row become three, then two, then one.
  for (size_t at = collapsed.find("\n\n"); at != std::string::npos; at = collapsed.find("\n\n", at))
    collapsed.replace(at, 2, "\n");
  std::vector<std::string> lines;
  size_t start = 0;
  // A text ending in a newline yields a final empty line, and an empty text yields one empty line,
  // so the result is never empty.
  for (;;) {
    const size_t end = collapsed.find('\n', start);
    lines.push_back(collapsed.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string ProductView::ProductUrl(const ProductModel* product, const std::string& fallback) {
  if (product == nullptr) return fallback;
  const std::string key = product->UrlKey;
  const std::string url = key.empty() ? std::string() : Localization::Get(key);
  // A string equal to its key counts as a missing entry, so the key itself is not returned as an
  // address.
  if (url.empty() || url == key) return fallback;
  return url;
}

// --- A shelf item ----------------------------------------------------------------------------

void CollectionItem::LoadProductModel(ProductModel* product) {
  // FillCollection may have switched this slot off earlier, so it is activated before its fade
  // coroutine starts.
  gameObject()->SetActive(true);
  if (SpriteHighlight) SpriteHighlight->SetSpriteName(CollectionManager::GlowSprite(product));
  StartCoroutine(CoroutineFadeInItem());
  _model = product;
  // Named by its product, so that scripts and tests find the product's item.
  if (product != nullptr) gameObject()->SetName("Item_" + std::to_string(product->Id()));
  if (ProductImage) ProductImage->SetMainTexture(ImageOf(product));
  SetHighlight(product);
}

void CollectionItem::SetHighlight(const ProductModel* product) {
  ToggleHighlight(UserCollectionManager::IsOwned(product));
  if (product != nullptr && product->IsLocked && SpriteHighlight) SpriteHighlight->SetColor(CollectionManager::WhiteHighlight);
}

void CollectionItem::ToggleHighlight(bool turnON) {
  if (!SpriteHighlight) return;
  // The highlight constants have alpha 1. Carrying the current alpha over keeps this recolouring
  // from making a half-faded glow jump to full strength.
  const float alpha = SpriteHighlight->alpha();
  ostrel::Color c = turnON ? CollectionManager::GreenHighlight : CollectionManager::RedHighlight;
  c.a = alpha;
  SpriteHighlight->SetColor(c);
}

void CollectionItem::ProductClicked() {
  CollectionManager* screen = CollectionManager::IsInitialized() ? CollectionManager::Instance() : nullptr;
  if (screen != nullptr && screen->DetailedProductView) screen->DetailedProductView->UpdateProductView(_model, false);
}

ostrel::Routine CollectionItem::CoroutineFadeInItem() {
  // The item may be destroyed during a fade, so self is tested before members are used again. The
  // glow waits for the image: 0.35 s plus 0.175 s, 0.525 s in all when both widgets exist.
  ostrel::Ref<CollectionItem> self(this);
  if (SpriteHighlight) SpriteHighlight->SetAlpha(0.0f);
  if (ProductImage) {
    ostrel::Routine r = WidgetExtensions::FadeIn(ProductImage.get(), kImageFadeTime);
    co_await std::move(r);
  }
  if (!self) co_return;
  if (SpriteHighlight) {
    ostrel::Routine r = WidgetExtensions::FadeIn(SpriteHighlight.get(), kGlowFadeTime);
    co_await std::move(r);
  }
}

ostrel::Routine CollectionItem::CoroutineFadeOutItem() {
  ostrel::Ref<CollectionItem> self(this);
  // Only an item enlarged by selection is scaled back. The shrink is not awaited and runs beside
  // the fades, which reverse the order of the fade-in: glow first, then image.
  if (transform()->localScale().x > 1.02f && TweenScaleItem) TweenScaleItem->PlayReverse();
  if (SpriteHighlight) {
    ostrel::Routine r = WidgetExtensions::FadeOut(SpriteHighlight.get(), kGlowFadeTime, false);
    co_await std::move(r);
  }
  if (!self) co_return;
  if (ProductImage) {
    ostrel::Routine r = WidgetExtensions::FadeOut(ProductImage.get(), kImageFadeTime, false);
    co_await std::move(r);
  }
}

// --- The detail view --------------------------------------------------------------------------

void ProductView::UpdateProductView(ProductModel* product, bool onShow) {
  // The product already shown is skipped. ClearViewData must therefore reset _model when the
  // screen closes: CoroutineShow sets the content's alpha to 0, and this return would leave it
  // there.
  if (product == nullptr || product == _model) return;
  HideViewContent(false);
  if (SpriteImage) SpriteImage->SetMainTexture(ImageOf(product));
  SetHighlight(product);
  if (LabelTitle) LabelTitle->SetText(Localization::Get(product->NameKey));
  if (LabelDescription) LabelDescription->SetText(Localization::Get(product->DescriptionKey));
  const std::vector<std::string> lines =
      product->ContentsKey.empty() ? std::vector<std::string>{} : ContentLines(Localization::Get(product->ContentsKey));
  // Surplus labels are blanked so that no text of the previous product remains: 3 lines in 5
  // labels leave the last two empty. Lines beyond the last label are not shown.
  for (size_t i = 0; i < LabelContents.size(); ++i)
    if (LabelContents[i]) LabelContents[i]->SetText(i < lines.size() ? lines[i] : std::string());
  CollectionManager* screen = CollectionManager::IsInitialized() ? CollectionManager::Instance() : nullptr;
  // Has to run before _model is replaced, as it still names the product being left. On the first
  // product after a show it is null, so nothing shrinks and no sound plays.
  if (_model != nullptr && screen != nullptr) {
    if (CollectionItem* previous = screen->GetCollectionItemFromModel(_model))
      if (previous->TweenScaleItem) previous->TweenScaleItem->PlayReverse();
    VARN_AudioExtension::PlaySelectProduct(FrontEndAudio());
  }
  _model = product;
  SetProductEnabled(product);
  if (screen != nullptr)
    if (CollectionItem* item = screen->GetCollectionItemFromModel(product))
      if (item->TweenScaleItem) item->TweenScaleItem->PlayForward();
  if (!WidgetContent) return;
  WidgetContent->gameObject()->SetActive(true);
  if (onShow) StartCoroutine(WidgetExtensions::FadeIn(WidgetContent.get(), kFadeTime));
  else WidgetContent->SetAlpha(1.0f);
}

void ProductView::SetHighlight(const ProductModel* product) {
  if (!SpriteHighlight) return;
  SpriteHighlight->SetSpriteName(CollectionManager::GlowSprite(product));
  SpriteHighlight->SetColor(CollectionManager::GlowColour(product));
}

void ProductView::SetProductEnabled(const ProductModel* product) {
  const bool canToggle = CollectionManager::CanToggle(product);
  const bool owned = UserCollectionManager::IsOwned(product);
  if (ButtonEnableProduct) ButtonEnableProduct->SetIsEnabled(canToggle);
  if (LabelEnableProduct) {
    LabelEnableProduct->SetText(Localization::Get(owned ? "UI_COLLECTION_DISABLE" : "UI_COLLECTION_ENABLE"));
    // The colour stands for what a click does, not for the current state: an owned product has a
    // green glow but a red label. Grey overrides both, while the text still follows ownership.
    LabelEnableProduct->SetColor(!canToggle ? CollectionManager::GreyLabel
                                 : owned    ? CollectionManager::RedHighlight
                                            : CollectionManager::GreenHighlight);
  }
}

void ProductView::EnableClicked() {
  ProductModel* product = _model;
  // Repeats the test behind the button's enabled state, so a direct call cannot change a locked
  // product either. A view without a product also stops here.
  if (!CollectionManager::CanToggle(product)) return;
  // Read before the collection changes, because it also picks the account call below, when IsOwned
  // already gives the new answer.
  const bool wasOwned = UserCollectionManager::IsOwned(product);
  if (wasOwned) UserCollectionManager::RemoveFromUserCollection(product);
  else UserCollectionManager::AddToUserCollection(product);
  // Stored at once: leaving the application from this screen keeps the choice.
  UserCollectionManager::SaveUserCollection();
  if (FrontEndIsOnline()) {
    using CloudSave::VarnKelvConnectOnlineFeatures;
    if (wasOwned) VarnKelvConnectOnlineFeatures::RemoveProductFromAccount(product->Id());
    else VarnKelvConnectOnlineFeatures::AddProductToAccount(product->Id());
  }
  // Both read ownership again, so they must follow the change. The shelf item has a glow of its
  // own and is refreshed separately.
  SetProductEnabled(product);
  SetHighlight(product);
  CollectionManager* screen = CollectionManager::IsInitialized() ? CollectionManager::Instance() : nullptr;
  if (screen != nullptr)
    if (CollectionItem* item = screen->GetCollectionItemFromModel(product)) item->SetHighlight(product);
  VARN_AudioExtension::PlayToggleProduct(FrontEndAudio());
}

std::string ProductView::WebstoreClicked() {
  std::shared_ptr<FrontEndSettings> settings = FrontEndSettings::Load();
  const std::string url = ProductUrl(_model, settings ? settings->ProductPageUrl : std::string());
  // The address comes from downloadable string tables or settings: only a secure web address opens.
  if (url.rfind("https://", 0) != 0 || url.size() <= 8) {
    ostrel::Debug::LogError("Collection: the product page is not an https address; nothing opens: \"" + url + "\"");
    return {};
  }
  ostrel::Application::OpenURL(url);
  return url;
}

void ProductView::HideViewContent(bool tween) {
  if (WidgetContent) {
    if (tween && WidgetContent->gameObject()->activeInHierarchy())
      StartCoroutine(WidgetExtensions::FadeOut(WidgetContent.get(), kFadeTime, false));
    else
      WidgetContent->SetAlpha(0.0f);
  }
}

void ProductView::ClearViewData() {
  _model = nullptr;
  if (SpriteImage) SpriteImage->SetMainTexture(nullptr);
  if (LabelTitle) LabelTitle->SetText("");
  if (LabelDescription) LabelDescription->SetText("");
  for (auto& l : LabelContents)
    if (l) l->SetText("");
}

// --- The screen --------------------------------------------------------------------------------

CollectionItem* CollectionManager::GetCollectionItemFromModel(const ProductModel* product) const {
  // Compares addresses, not ids, so the product must be the very instance the shelf was filled
  // with. Null means that no item shows it, and callers have to test for that.
  if (product == nullptr) return nullptr;
  for (const auto& item : CollectionItems)
    if (item && item->Model() == product) return item.get();
  return nullptr;
}

void CollectionManager::FillCollection() {
  const auto products = UserCollectionManager::GetProducts(false, false);
  // Slot i takes product i. Slots without a product are switched off but keep their old _model,
  // and products beyond the last slot get no item.
  for (size_t i = 0; i < CollectionItems.size(); ++i) {
    if (!CollectionItems[i]) continue;
    if (i < products.size() && products[i]) CollectionItems[i]->LoadProductModel(products[i].get());
    else CollectionItems[i]->gameObject()->SetActive(false);
  }
}

void CollectionManager::HideProducts() {
  for (auto& item : CollectionItems)
    if (item && item->gameObject()->activeInHierarchy()) item->StartCoroutine(item->CoroutineFadeOutItem());
}

ostrel::Routine CollectionManager::CoroutineShow() {
  ostrel::Ref<CollectionManager> self(this);
  // Lives in the coroutine's frame, so input stays held across the waits and is released on an
  // early co_return as well.
  InputHold hold = ScenarioServices::HoldInput();
  gameObject()->SetActive(true);
  if (DetailedProductView) DetailedProductView->HideViewContent(false);
  FillCollection();
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  if (ButtonBack) ButtonBack->gameObject()->SetActive(false);
  if (SpriteTitle) SpriteTitle->gameObject()->SetActive(false);
  if (ScreenPanel) {
    ostrel::Routine r = WidgetExtensions::FadeIn(ScreenPanel.get(), kPanelFadeTime);
    co_await std::move(r);
  }
  if (!self) co_return;
  // Not awaited, so the button slides in together with the title; only the title's slide delays
  // the steps below.
  if (ButtonBack) StartCoroutine(ButtonBack->SlideButtonFromLeft(true, false));
  if (SpriteTitle) {
    SpriteTitle->gameObject()->SetActive(true);
    ostrel::Routine r = SpriteTitle->SlideTitleFromTop(true);
    co_await std::move(r);
  }
  if (!self) co_return;
  // If the first slot has no product, the detail content stays at alpha 0.
  if (DetailedProductView && !CollectionItems.empty() && CollectionItems[0] && CollectionItems[0]->Model())
    DetailedProductView->UpdateProductView(CollectionItems[0]->Model(), true);
  if (WarningDialogue) {
    WarningDialogue->gameObject()->SetActive(true);
    WarningDialogue->ResetToBeginning();
    WarningDialogue->PlayForward();
  }
}

ostrel::Routine CollectionManager::CoroutineHide() {
  ostrel::Ref<CollectionManager> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  HideProducts();
  if (DetailedProductView) DetailedProductView->HideViewContent(true);
  if (ButtonBack && ButtonBack->gameObject()->activeSelf()) StartCoroutine(ButtonBack->SlideButtonFromLeft(false, false));
  if (SpriteTitle && SpriteTitle->gameObject()->activeSelf()) {
    ostrel::Routine r = SpriteTitle->SlideTitleFromTop(false);
    co_await std::move(r);
  }
  if (!self) co_return;
  if (ScreenPanel) {
    ostrel::Routine r = WidgetExtensions::FadeOut(ScreenPanel.get(), kPanelFadeTime, true);
    co_await std::move(r);
  }
  if (!self) co_return;
  // Cleared only after the panel's fade, so that texts and image do not vanish while they can
  // still be seen.
  if (DetailedProductView) DetailedProductView->ClearViewData();
  gameObject()->SetActive(false);
}

}  // namespace MOSK::VARN
