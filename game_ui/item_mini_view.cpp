/*
 * Fills the item card from its model and runs its icon load and fades as coroutines. LoadModel
 * either hides the card or fills in the texts and background, activates the card and starts the
 * coroutines. DisplayEmpty bypasses the model and sets up the empty choice directly. Both
 * coroutines check after their wait that the card is still alive and what its model is before they
 * touch it.
 */
#include "game_ui/item_mini_view.h"

#include "content/models.h"
#include "foundation/widgets/widget_extensions.h"
#include "game_ui/ui_game.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"

namespace MOSK::VARN {

using MOSK::Common::WidgetExtensions;

// Is2Handed counts for weapons alone. Types without a case of their own get the trinket icon, and
// a null item gives an empty name.
std::string ItemMiniView::BackgroundFor(const ItemModel* item) {
  if (item == nullptr) return {};
  switch (item->Type) {
    case ItemType::Weapon:
      return item->Is2Handed ? IconWeapon2H : IconWeapon1H;
    case ItemType::Armor:
      return IconArmor;
    case ItemType::Mount:
      return IconMount;
    default:
      return IconItem;
  }
}

ostrel::ui::UITexture* ItemMiniView::ImageTexture() const {
  return Image ? Image->GetComponent<ostrel::ui::UITexture>() : nullptr;
}

void ItemMiniView::LoadModel() {
  ++_loads;
  ItemModel* item = Model();
  // Every load ends the empty-choice state, even one without an item; only DisplayEmpty sets it
  // again.
  _emptyChoice = false;
  if (item == nullptr) {
    // The fade is used only when the card is visible and has a face to fade. Otherwise the card is
    // switched off at once, since the fade coroutine returns early without a Widget and would
    // never hide it.
    if (gameObject()->activeInHierarchy() && _shouldFade && Widget)
      StartCoroutine(CoroutineFadeMiniView(false));
    else
      gameObject()->SetActive(false);
    return;
  }
  if (LabelNoneSelected) LabelNoneSelected->gameObject()->SetActive(false);
  if (ItemName) {
    ItemName->gameObject()->SetActive(true);
    ItemName->SetText(ostrel::ui::Localization::Get(item->NameKey));
  }
  if (Image) Image->SetActive(true);
  if (LabelItemLevel) {
    // The label's parent is switched too, so whatever surrounds the numeral disappears with it for
    // a mount.
    if (ostrel::Transform* parent = LabelItemLevel->transform()->parent())
      parent->gameObject()->SetActive(!item->IsMount());
    LabelItemLevel->gameObject()->SetActive(!item->IsMount());
    LabelItemLevel->SetText(ItemModel::GetLevelRomanNumeral(static_cast<int>(item->Level)));
  }
  if (SpriteBackgroundIcon) {
    SpriteBackgroundIcon->gameObject()->SetActive(true);
    SpriteBackgroundIcon->SetSpriteName(BackgroundFor(item));
  }
  const bool wasInactive = !gameObject()->activeSelf();
  // Must come before the hierarchy check: with the card's own flag still off, that check would
  // fail and neither the icon load nor the fade would start.
  if (wasInactive) gameObject()->SetActive(true);
  // The icon arrives in the background; the card shows its name meanwhile.
  if (gameObject()->activeInHierarchy()) {
    // Run on UI_Game when it exists, the load belongs to that object and may outlast the card,
    // which is why CoroutineLoadImage holds a Ref to the card and tests it after the wait.
    if (UI_Game::IsInitialized())
      UI_Game::Instance()->StartCoroutine(CoroutineLoadImage());
    else
      StartCoroutine(CoroutineLoadImage());
    if (_shouldFade) StartCoroutine(CoroutineFadeMiniView(true));
    else if (Widget) Widget->SetAlpha(1.0f);
  }
}

void ItemMiniView::DisplayEmpty(bool isArmor) {
  _isArmor = isArmor;
  _emptyChoice = true;
  gameObject()->SetActive(true);
  if (LabelNoneSelected) LabelNoneSelected->gameObject()->SetActive(true);
  // Dropping the texture keeps the previous item's icon from showing when LoadModel switches Image
  // back on before the new icon has arrived.
  if (ostrel::ui::UITexture* tex = ImageTexture()) tex->SetMainTexture(nullptr);
  if (Image) Image->SetActive(false);
  if (SpriteBackgroundIcon) SpriteBackgroundIcon->gameObject()->SetActive(false);
  if (LabelItemLevel) LabelItemLevel->SetText("");
  if (ItemName) ItemName->gameObject()->SetActive(false);
  if (Widget) Widget->SetAlpha(1.0f);
}

ostrel::Routine ItemMiniView::CoroutineLoadImage() {
  // Taken before the wait, because afterwards the card may be destroyed and members are reached
  // only through this Ref.
  ostrel::Ref<ItemMiniView> self(this);
  ItemModel* item = Model();
  if (item == nullptr) co_return;
  {
    ostrel::Routine load = item->Icon.LoadAsync();
    co_await std::move(load);
  }
  // The card may show another item (or none) by now.
  if (!self || self->Model() != item) co_return;
  ostrel::ui::UITexture* tex = self->ImageTexture();
  if (tex == nullptr) co_return;
  std::shared_ptr<ostrel::Sprite> sprite = item->Icon.IsLoaded() ? item->Icon.Asset() : nullptr;
  // A failed load clears the texture, so the card shows no picture instead of the last item's.
  tex->SetMainTexture(sprite ? sprite->texture() : nullptr);
}

ostrel::Routine ItemMiniView::CoroutineFadeMiniView(bool show) {
  ostrel::Ref<ItemMiniView> self(this);
  if (!Widget) co_return;
  // The face may be a child: the whole card goes at the end of a fade-out.
  ostrel::Routine fade = show ? WidgetExtensions::FadeIn(Widget.get(), kFadeTime)
                              : WidgetExtensions::FadeOut(Widget.get(), kFadeTime, true);
  co_await std::move(fade);
  // The model is read again after the fade: if an item was set while the card was fading out, the
  // card must stay active.
  if (self && !show && self->Model() == nullptr) self->gameObject()->SetActive(false);
}

}  // namespace MOSK::VARN
