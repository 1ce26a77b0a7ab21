/*
 * Runs two pages of the game setup: one where the player swaps the heroes' starting equipment, and
 * one where the party gets its name. On the first, hero columns show the default items, a click on
 * a card opens a window of substitutes, and the chosen item goes back into the column. The cards
 * themselves hold the current choice, and the copies in use are counted from them. Continue writes
 * a page's outcome to the setup controller's data model before it raises the result. The page
 * transitions and the substitute window are coroutines that hold input while they run.
 */
#include <algorithm>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/mosktools.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/game_setup_controller.h"
#include "frontend/wizard_pages.h"
#include "game_ui/item_mini_view.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/input.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/save_records.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKTools;
using MOSK::Common::WidgetExtensions;
using ostrel::ui::Localization;

namespace {

// Looks for the grid on the object itself, not on its children. A null object or one without a
// grid is left alone.
void RepositionUnder(ostrel::GameObject* go) {
  if (go == nullptr) return;
  if (auto* grid = go->GetComponent<ostrel::ui::UIGrid>()) grid->Reposition();
}

// Counts the UTF-8 bytes that are not continuation bytes (10xxxxxx). An "é" is stored as C3 A9: C3
// counts, A9 masks to 80 and does not, so the result is 1 and not 2.
int CodePoints(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool IsBurrowkin(const HeroModel* hero) {
  return hero != nullptr && hero->HasAny(StartingItemController::kBurrowkin);
}

}  // namespace

// --- A hero column --------------------------------------------------------------------------

void ItemSelectionSlot::ResetDisplay() {
  // The cards must be emptied and not just hidden, because IsItemAvailable counts the models on
  // them. Leftover models would use up copies when the page is filled again.
  for (auto& card : ItemSelections)
    if (card) card->SetModel(nullptr);
  gameObject()->SetActive(false);
  if (WidgetItems) WidgetItems->gameObject()->SetActive(false);
}

void ItemSelectionSlot::DisplayHero(HeroModel* hero) {
  if (hero == nullptr) {
    gameObject()->SetActive(false);
    if (WidgetItems) WidgetItems->gameObject()->SetActive(false);
    return;
  }
  gameObject()->SetActive(true);
  if (WidgetItems) WidgetItems->gameObject()->SetActive(true);
  if (HeroImage && hero->Portrait.HasPath())
    HeroImage->SetMainTexture(std::static_pointer_cast<ostrel::Texture>(hero->Portrait.Asset()));
  if (HeroName) HeroName->SetText(Localization::Get(hero->NameKey));
  _model = hero;
  // Filling needs the armour, weapon and second-weapon cards in this order, and the page for its
  // availability count. LoadPage therefore sets OverviewController before it calls DisplayHero.
  if (ItemSelections.size() < 3 || !OverviewController) return;
  StartingItemController* page = OverviewController.get();
  ItemMiniView* armour = ItemSelections[0].get();
  ItemMiniView* weapon = ItemSelections[1].get();
  ItemMiniView* second = ItemSelections[2].get();
  // Chooses between an item, an empty frame and a hidden card. With one copy of a sword and two
  // heroes who start with it, the first column sees 0 < 1 and shows it; the second sees 1 < 1 fail
  // and gets the empty frame. A missing item counts as unavailable, so it gets the frame too,
  // unless hideWhenNone is set.
  auto fill = [page](ItemMiniView* card, ItemModel* item, bool isArmor, bool hideWhenNone) {
    if (card == nullptr) return;
    if (item == nullptr && hideWhenNone) card->SetModel(nullptr);
    else if (page->IsItemAvailable(item)) card->SetModel(item);
    else card->DisplayEmpty(isArmor);
  };
  fill(armour, hero->DefaultArmor.get(), true, false);
  fill(weapon, hero->DefaultWeapon.get(), false, false);
  fill(second, hero->DefaultSecondWeapon.get(), false, true);
  // DisplayHero runs again whenever the page is loaded, and the handlers stay on the cards.
  // Without the flag, one click would open the window several times.
  if (!_subscribed) {
    ostrel::Ref<ItemSelectionSlot> self(this);
    if (armour) armour->ViewClicked.Add([self](MiniViewBase<void>* v) {
      if (self) self->OnArmorClicked(static_cast<ItemMiniView*>(v));
    });
    for (ItemMiniView* w : {weapon, second})
      if (w) w->ViewClicked.Add([self](MiniViewBase<void>* v) {
        if (self) self->OnWeaponClicked(static_cast<ItemMiniView*>(v));
      });
    _subscribed = true;
  }
}

void ItemSelectionSlot::OnArmorClicked(ItemMiniView* card) {
  if (OverviewController) OverviewController->OpenReplacementWindow(card, this);
}

void ItemSelectionSlot::OnWeaponClicked(ItemMiniView* card) {
  if (OverviewController) OverviewController->OpenReplacementWindow(card, this);
}

// --- The starting-items page -----------------------------------------------------------------

void StartingItemController::OnEnable() {
  // Keeps the page invisible after it is enabled; CoroutineShow sets the alpha to 1 when the
  // entrance begins.
  if (PagePanel) PagePanel->SetAlpha(0.0f);
  LoadPage();
}

void StartingItemController::Show() {
  gameObject()->SetActive(true);
  StartCoroutine(CoroutineShow());
}

void StartingItemController::Hide() {
  // Stopping the coroutines can cut off a replacement window in the middle of its fade. Its own
  // clean-up would then not run, so the window is closed and the selection cleared here.
  StopAllCoroutines();
  if (PanelItemReplacement) PanelItemReplacement->gameObject()->SetActive(false);
  _curSelectedHero = nullptr;
  _curSelectedItem = nullptr;
  gameObject()->SetActive(false);
}

void StartingItemController::LoadPage() {
  // The columns are emptied before the first one is filled, so the availability count starts from
  // zero. Filling then follows party order, which gives earlier heroes the first claim on scarce
  // items.
  for (auto& column : OverviewItems)
    if (column) column->ResetDisplay();
  const std::vector<SerializedHero>* party =
      SetupController && SetupController->DataModel ? &SetupController->DataModel->HeroInfo : nullptr;
  if (party != nullptr) {
    ostrel::Ref<StartingItemController> self(this);
    for (size_t i = 0; i < party->size() && i < OverviewItems.size(); ++i) {
      if (!OverviewItems[i]) continue;
      OverviewItems[i]->OverviewController = self;
      OverviewItems[i]->DisplayHero(UserCollectionManager::GetHero((*party)[i].Id, false));
    }
  }
  if (!OverviewItems.empty() && OverviewItems[0] && OverviewItems[0]->transform()->parent())
    RepositionUnder(OverviewItems[0]->transform()->parent()->gameObject());
}

// Counts the cards that show the item now, over the columns, and compares with the copies in the
// collection. With a maximum of 2 and two cards showing it, 2 < 2 fails and no further copy can be
// placed. The comparison is by pointer, so the models must come from the same catalogue.
bool StartingItemController::IsItemAvailable(const ItemModel* item) const {
  if (item == nullptr) return false;
  int inUse = 0;
  for (const auto& column : OverviewItems) {
    if (!column) continue;
    for (const auto& card : column->ItemSelections)
      if (card && card->Model() == item) ++inUse;
  }
  return inUse < UserCollectionManager::GetItemMaxCount(item->Id());
}

void StartingItemController::OpenReplacementWindow(ItemMiniView* card, ItemSelectionSlot* column) {
  StartCoroutine(CoroutineShowReplacementWindow(ostrel::Ref<ItemMiniView>(card), ostrel::Ref<ItemSelectionSlot>(column)));
  VARN_AudioExtension::PlayItemEquipUnequip(FrontEndAudio(), false);
}

ostrel::Routine StartingItemController::CoroutineShowReplacementWindow(ostrel::Ref<ItemMiniView> card,
                                                                       ostrel::Ref<ItemSelectionSlot> column) {
  ostrel::Ref<StartingItemController> self(this);
  // A local of the coroutine, so input stays held through the fade and the loading of the
  // substitutes, and is released on an early return too.
  InputHold hold = ScenarioServices::HoldInput();
  // Remembers which card and column were clicked; OnReplacementSelected reads them when a
  // substitute is picked.
  _curSelectedItem = card.get();
  _curSelectedHero = column.get();
  if (LabelInstructions && card) {
    if (ItemModel* item = card->Model())
      LabelInstructions->SetText(Localization::Format("UI_REPLACE_ITEM_FORMAT", Localization::Get(item->NameKey)));
    else
      LabelInstructions->SetText(Localization::Get(card->IsArmor() ? "UI_REPLACE_ARMOR" : "UI_REPLACE_ITEM"));
  }
  if (PanelItemReplacement) {
    PanelItemReplacement->gameObject()->SetActive(true);
    ostrel::Routine r = WidgetExtensions::FadeIn(PanelItemReplacement.get(), kFadeTime);
    co_await std::move(r);
  }
  // The page may have been destroyed during the fade, so the reference is tested before members
  // are touched again.
  if (!self) co_return;
  LoadItemSubstitutes(card.get(), column ? column->Model() : nullptr);
}

void StartingItemController::LoadItemSubstitutes(ItemMiniView* card, HeroModel* hero) {
  if (card == nullptr) {
    ostrel::Debug::LogError("Trying to load item substitutes for NULL item");
    return;
  }
  // An empty card has no item to match, so the search falls back to the card's own kind at
  // Level_I. A filled card asks for the same type and level as the item it holds.
  ItemType type = card->IsArmor() ? ItemType::Armor : ItemType::Weapon;
  ItemLevel level = ItemLevel::Level_I;
  const ItemModel* excluded = card->Model();
  if (excluded != nullptr) {
    type = excluded->Type;
    level = excluded->Level;
  }
  _filteredItems.clear();
  _filteredItems.reserve(16);
  for (const auto& it : UserCollectionManager::GetItems(true)) {
    ItemModel* item = it.get();
    if (item == nullptr || item == excluded || item->Type != type || item->Level != level) continue;
    // A hero with the burrowkin trait is not offered two-handed weapons. OnReplacementSelected
    // relies on the same rule when it leaves such a hero's second card closed.
    if (item->Is2Handed && IsBurrowkin(hero)) continue;
    // Copies shown on other heroes' cards count as used, so an item owned once and already placed
    // is not offered.
    if (!IsItemAvailable(item)) continue;
    _filteredItems.push_back(item);
  }
  ostrel::Ref<StartingItemController> self(this);
  for (size_t i = 0; i < ItemReplacements.size(); ++i) {
    ItemMiniView* candidate = ItemReplacements[i].get();
    if (candidate == nullptr) continue;
    // The same cards serve each opening of the window, so the old handlers are dropped first;
    // otherwise a click would run the selection more than once.
    candidate->ViewClicked.Clear();
    candidate->SetShouldFade(true);
    if (i < _filteredItems.size()) {
      candidate->SetModel(_filteredItems[i]);
      candidate->ViewClicked.Add([self](MiniViewBase<void>* v) {
        if (self) self->OnReplacementSelected(static_cast<ItemMiniView*>(v));
      });
    } else {
      candidate->SetModel(nullptr);
    }
  }
  if (!ItemReplacements.empty() && ItemReplacements[0] && ItemReplacements[0]->transform()->parent())
    RepositionUnder(ItemReplacements[0]->transform()->parent()->gameObject());
}

void StartingItemController::OnReplacementSelected(ItemMiniView* candidate) {
  ItemModel* chosen = candidate != nullptr ? candidate->Model() : nullptr;
  ItemMiniView* card = _curSelectedItem;
  ItemSelectionSlot* column = _curSelectedHero;
  // The selection is null once the window has closed, so a late click on a candidate ends here and
  // changes nothing.
  if (chosen == nullptr || card == nullptr || column == nullptr || column->ItemSelections.size() < 3) return;
  ItemMiniView* weapon = column->ItemSelections[1].get();
  ItemMiniView* second = column->ItemSelections[2].get();
  HeroModel* hero = column->Model();
  if (!chosen->IsWeapon()) {
    card->SetModel(chosen);
  } else if (chosen->Is2Handed) {
    // A two-handed weapon goes to the weapon card even when the second card was clicked, and the
    // second card is emptied, so its former item is free again for other heroes.
    if (weapon) weapon->SetModel(chosen);
    if (second) {
      // The hero with this name key keeps an open, empty second slot beside a two-handed weapon.
      // For other heroes the second card is left without a model or frame.
      if (hero != nullptr && hero->NameKey == kDualWieldHero) {
        second->SetModel(nullptr);
        second->DisplayEmpty(false);
      } else {
        second->SetModel(nullptr);
      }
    }
  } else {
    card->SetModel(chosen);
    // Going back to a one-handed weapon reopens a second slot that a two-handed one had closed, so
    // it can be clicked and filled. If the choice went into the second card itself, its model is
    // set and it stays as it is.
    if (second && second->Model() == nullptr && !IsBurrowkin(hero)) second->DisplayEmpty(false);
  }
  StartCoroutine(CoroutineHideReplacementWindow());
  VARN_AudioExtension::PlayItemEquipUnequip(FrontEndAudio(), true);
  if (!OverviewItems.empty() && OverviewItems[0] && OverviewItems[0]->transform()->parent())
    RepositionUnder(OverviewItems[0]->transform()->parent()->gameObject());
}

void StartingItemController::HideReplacementWindow() { StartCoroutine(CoroutineHideReplacementWindow()); }

ostrel::Routine StartingItemController::CoroutineHideReplacementWindow() {
  ostrel::Ref<StartingItemController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  // A window that is already closed skips the fade, but the clean-up below still runs.
  if (PanelItemReplacement && PanelItemReplacement->gameObject()->activeSelf()) {
    ostrel::Routine r = WidgetExtensions::FadeOut(PanelItemReplacement.get(), kFadeTime, false);
    co_await std::move(r);
  }
  if (!self) co_return;
  // The candidates are emptied after the fade, so they stay visible while the window disappears.
  // Fading is switched off first and turned on again by LoadItemSubstitutes.
  for (auto& candidate : ItemReplacements)
    if (candidate) {
      candidate->SetShouldFade(false);
      candidate->SetModel(nullptr);
    }
  _curSelectedItem = nullptr;
  _curSelectedHero = nullptr;
}

void StartingItemController::OnButtonContinue() {
  if (SetupController && SetupController->DataModel) {
    std::vector<SerializedHero>& party = SetupController->DataModel->HeroInfo;
    // Lists from an earlier visit are cleared, or going back and pressing Continue again would add
    // the items twice. Heroes without a visible column end up with an empty list.
    for (SerializedHero& hero : party) hero.HeroItemIds.clear();
    // Column i belongs to party member i, the same pairing that LoadPage uses.
    for (size_t i = 0; i < OverviewItems.size() && i < party.size(); ++i) {
      ItemSelectionSlot* column = OverviewItems[i].get();
      if (column == nullptr || !column->gameObject()->activeInHierarchy()) continue;
      for (auto& card : column->ItemSelections)
        if (card && card->gameObject()->activeSelf() && card->Model() != nullptr)
          party[i].HeroItemIds.push_back(card->Model()->Id());
    }
  }
  Raise(true);
}

ostrel::Routine StartingItemController::CoroutineShow() {
  ostrel::Ref<StartingItemController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  gameObject()->SetActive(true);
  if (PagePanel) PagePanel->SetAlpha(1.0f);
  for (auto& column : OverviewItems) {
    if (!column || !column->gameObject()->activeInHierarchy()) continue;
    // The column fades are started without waiting, so they run beside the slide. The slide is
    // what is awaited, and the input hold ends with it.
    if (column->WidgetItems) StartCoroutine(WidgetExtensions::FadeIn(column->WidgetItems.get(), kFadeTime));
    if (column->SpriteDarkener) {
      column->SpriteDarkener->gameObject()->SetActive(true);
      StartCoroutine(WidgetExtensions::FadeIn(column->SpriteDarkener.get(), kFadeTime));
    }
  }
  ostrel::Routine r = SlideIn();
  co_await std::move(r);
}

ostrel::Routine StartingItemController::CoroutineHide() {
  ostrel::Ref<StartingItemController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  StartCoroutine(SlideOut());
  for (auto& column : OverviewItems) {
    if (!column || !column->gameObject()->activeInHierarchy()) continue;
    if (column->WidgetItems) StartCoroutine(WidgetExtensions::FadeOut(column->WidgetItems.get(), kFadeTime, true));
    if (column->SpriteDarkener) StartCoroutine(WidgetExtensions::FadeOut(column->SpriteDarkener.get(), kFadeTime, false));
  }
  // Neither the slide nor the fades are awaited; input is released after kFadeTime whatever their
  // state.
  co_await ostrel::WaitForSeconds(kFadeTime);
}

// --- The party-name page ----------------------------------------------------------------------

std::string PartyNameController::AcceptedName(const std::string& text) {
  // An empty result means the name is refused. For "  Ash  " the first kept character is at 2 and
  // the last at 4, so the length is 4 - 2 + 1 = 3 and "Ash" remains.
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  std::string trimmed = text.substr(first, last - first + 1);
  // The prefilled caption does not count as a name. It is compared after trimming, so spaces
  // around it do not get it accepted.
  if (trimmed == Localization::Get("UI_PARTY_NAME_DEFAULT")) return {};
  return trimmed;
}

void PartyNameController::Show() {
  gameObject()->SetActive(true);
  StartCoroutine(CoroutineShow());
}

void PartyNameController::Hide() {
  StopAllCoroutines();
  // A stopped warning coroutine cannot clear this flag itself. Left set, it would make
  // DisplayWarning and HideWarning return at once on the next visit.
  _isAnimating = false;
  if (NameWarningDialogue) NameWarningDialogue->gameObject()->SetActive(false);
  gameObject()->SetActive(false);
}

void PartyNameController::LoadPage() {
  if (PartyName) PartyName->SetValue(Localization::Get("UI_PARTY_NAME_DEFAULT"), false);
  // Starts from the length of the prefilled text, so the first edit is compared with what the
  // field really held.
  _lastLength = PartyName ? PartyName->value().size() : 0;
}

bool PartyNameController::WarningShown() const {
  return NameWarningDialogue && NameWarningDialogue->gameObject()->activeSelf();
}

void PartyNameController::OnButtonContinue() {
  const std::string name = AcceptedName(PartyName ? PartyName->value() : std::string());
  if (name.empty()) {
    DisplayWarning();
    return;
  }
  // Without a listener for the result there is nowhere to go, so the name is not stored either.
  if (MenuNavResult.empty()) return;
  if (SetupController && SetupController->DataModel) SetupController->DataModel->PartyName = name;
  Raise(true);
}

void PartyNameController::OnInputChanged() {
  if (!PartyName) return;
  // Lengths in bytes are good enough to see that the text shrank. The limit check below needs
  // characters, hence CodePoints. Holding Backspace counts as erasing even when the length did not
  // change.
  const size_t length = PartyName->value().size();
  const bool erased = length < _lastLength || ostrel::Input::GetKey(ostrel::KeyCode::Backspace);
  _lastLength = length;
  if (WarningShown()) HideWarning();
  // At the limit the keys do nothing, so nothing sounds.
  if (PartyName->characterLimit > 0 && CodePoints(PartyName->value()) >= PartyName->characterLimit && !erased)
    return;
  VARN_AudioExtension::PlayInputEnteredSound(FrontEndAudio(), erased);
}

void PartyNameController::DisplayWarning() {
  if (_isAnimating || WarningShown()) return;
  StartCoroutine(CoroutineDisplayWarning());
}

void PartyNameController::HideWarning() {
  if (_isAnimating || !WarningShown()) return;
  StartCoroutine(CoroutineHideWarning());
}

ostrel::Routine PartyNameController::CoroutineDisplayWarning() {
  ostrel::Ref<PartyNameController> self(this);
  _isAnimating = true;
  if (NameWarningDialogue) {
    NameWarningDialogue->gameObject()->SetActive(true);
    ostrel::Routine r = MOSKTools::CoroutinePlayForward(NameWarningDialogue.get(), true);
    co_await std::move(r);
  }
  if (self) _isAnimating = false;
}

ostrel::Routine PartyNameController::CoroutineHideWarning() {
  ostrel::Ref<PartyNameController> self(this);
  _isAnimating = true;
  if (NameWarningDialogue) {
    ostrel::Routine r = MOSKTools::CoroutinePlayReverse(NameWarningDialogue.get());
    co_await std::move(r);
    // Deactivated after the reverse animation, since WarningShown reads the active state: the
    // warning counts as shown until it has fully closed.
    if (self && NameWarningDialogue) NameWarningDialogue->gameObject()->SetActive(false);
  }
  if (self) _isAnimating = false;
}

ostrel::Routine PartyNameController::CoroutineShow() {
  ostrel::Ref<PartyNameController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  // Loading on each show puts the default caption back, so a name typed on an earlier visit is not
  // kept in the field.
  LoadPage();
  gameObject()->SetActive(true);
  if (PagePanel) {
    PagePanel->SetAlpha(0.0f);
    ostrel::Routine r = WidgetExtensions::FadeIn(PagePanel.get(), kFadeTime);
    co_await std::move(r);
  }
  if (!self) co_return;
  ostrel::Routine r = SlideIn();
  co_await std::move(r);
}

ostrel::Routine PartyNameController::CoroutineHide() {
  ostrel::Ref<PartyNameController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  // Runs beside the slide and the fade. If the warning is already animating, a second coroutine
  // would work on the same widget, so none is started.
  if (!_isAnimating) StartCoroutine(CoroutineHideWarning());
  StartCoroutine(SlideOut());
  if (PagePanel) {
    ostrel::Routine r = WidgetExtensions::FadeOut(PagePanel.get(), kHideTime, true);
    co_await std::move(r);
  }
  if (!self) co_return;
  // The warning's coroutine was not awaited and may not have finished, so the flag is cleared here
  // for the next visit.
  _isAnimating = false;
  gameObject()->SetActive(false);
}

}  // namespace MOSK::VARN
