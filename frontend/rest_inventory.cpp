// The rest screen's inventory page: the items each hero carries and those
// the group carries, and the exchange of an item for one of its upgrades
// while the party's lore reaches the item's cost. The lore is compared, never
// spent. A marker on a card, and the indicator on the Inventory button, show
// only where the upgrade dialog would open.
#include <algorithm>
#include <cmath>

#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "frontend/frontend_audio.h"
#include "frontend/frontend_ui.h"
#include "frontend/rest_scene.h"
#include "frontend/widget_building.h"
#include "game_ui/item_mini_view.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "scenario/game_data.h"

namespace MOSK::VARN {

using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::TweenAlpha;
namespace B = MOSK::VARN::Build;

namespace {

// May be null, so the methods below test the result before they use it.
GameData* Data() { return GameData::Current(); }

// Without the global variables the lore counts as 0, so only an item whose cost is 0 or less could
// still pass CostAndUpgrades.
int Lore() {
  GameFsmVariables* vars = GameData::GlobalVariables();
  return vars != nullptr ? vars->Lore() : 0;
}

// An empty Ref is ignored here and in the helpers below, so the page's methods also run when a
// widget was not made, such as the indicator when BuildInventoryPage gets no button.
template <class C>
void SetOn(const ostrel::Ref<C>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
// A GameObject is switched directly, while the template goes through a component's object. Being
// no template, this overload is the one chosen for a Ref to a GameObject.
void SetOn(const ostrel::Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Switches nothing on: a tween under an inactive object is left as it is. Use Show for a panel
// that may be off.
void Play(const ostrel::Ref<TweenAlpha>& t, bool forward) {
  if (t && t->gameObject()->activeInHierarchy()) t->Play(forward);
}

// Shows a faded panel from wherever its fade stands (from the start when it was off).
void Show(const ostrel::Ref<TweenAlpha>& t) {
  if (!t) return;
  // Only a panel that was off is rewound. One caught halfway through its fade-out keeps that half
  // and rises from there, so it does not blink.
  if (!t->gameObject()->activeSelf()) {
    t->gameObject()->SetActive(true);
    t->SetTweenFactor(0.0f);
  }
  t->Play(true);
}

// The result may be null. The rules below accept that and treat it as an item that cannot be
// upgraded.
ItemModel* ItemById(int id) { return UserCollectionManager::GetItem(id, false); }

// The lore reaches the cost and the item has somewhere to go.
bool CostAndUpgrades(const ItemModel* item) {
  // The comparison includes equality: a cost of 6 is met by a lore of 6 but not of 5. Null is
  // tested first because the later terms read the item.
  return item != nullptr && item->IsUpgradeable() && Lore() >= item->UpgradeCost;
}

void ShowMarker(ItemMiniView* view, bool on) {
  if (view != nullptr && view->HighlightSprite) view->HighlightSprite->SetActive(on);
}

// Compares addresses, not models. The -1 has a meaning of its own: OnInventoryItemSelected takes
// it as the sign that the card belongs to the group's list.
int IndexOf(const std::vector<ostrel::Ref<ItemMiniView>>& views, const MiniViewBase<>* view) {
  for (size_t k = 0; k < views.size(); ++k)
    if (views[k].get() == view) return static_cast<int>(k);
  return -1;
}

// A hook is the id that ViewClicked.Add returned, with 0 for none. Cards are filled again and
// again, so the old handler must go before a new one is added, or one click would run it twice.
// Clearing the id keeps it from being removed a second time.
void Unhook(MiniViewBase<>* view, std::vector<int>& hooks, size_t k) {
  if (k < hooks.size() && hooks[k] != 0 && view != nullptr) view->ViewClicked.Remove(hooks[k]);
  if (k < hooks.size()) hooks[k] = 0;
}

}  // namespace

// --- Rules -------------------------------------------------------------------------------

bool UIRestScene::HeroHasLevel4ItemEquipped(const std::vector<int>* itemIds) {
  // No list counts as nothing equipped. In the loop, ids that lead to no item are passed over.
  if (itemIds == nullptr) return false;
  for (int id : *itemIds) {
    const ItemModel* item = ItemById(id);
    if (item != nullptr && item->Level == ItemLevel::Level_IV) return true;
  }
  return false;
}

// The group's rule comes first and also rejects null, so the item can be read below. Example: a
// level-III item that the group could upgrade is refused to a hero who also carries a level-IV
// one.
bool UIRestScene::CanUpgradeHeroItem(const ItemModel* item, const std::vector<int>* heroItemIds) {
  if (!CanUpgradeGroupItem(item)) return false;
  // A hero with a level-IV item keeps its level-III ones as they are.
  return !(item->Level == ItemLevel::Level_III && HeroHasLevel4ItemEquipped(heroItemIds));
}

bool UIRestScene::CanUpgradeGroupItem(const ItemModel* item) {
  return CostAndUpgrades(item) && item->IsUpgradeAvailable();
}

// Stops at the first hit. Each hero's item is judged with that hero's whole list, because the
// level rule depends on the other items. The call refills _filteredItems through GetGroupItems, so
// a reference obtained earlier shows the new contents afterwards.
bool UIRestScene::IsAnyItemUpgradable() {
  GameData* data = Data();
  if (data == nullptr) return false;
  for (int h = 0; h < data->PlayerCount(); ++h) {
    const std::vector<int>* items = data->GetHeroItems(h);
    if (items == nullptr) continue;
    for (int id : *items)
      if (CanUpgradeHeroItem(ItemById(id), items)) return true;
  }
  // Mounts of the group do not light the indicator; their own cards still show the marker.
  for (ItemModel* item : GetGroupItems())
    if (item != nullptr && !item->IsMount() && CanUpgradeGroupItem(item)) return true;
  return false;
}

// Refills the one list _filteredItems and returns a reference to it, so the result holds until the
// next call of this method or of GetAllHeroItems; copy it to keep it longer. There is one entry
// for each id, in the same order, and an entry can be null.
const std::vector<ItemModel*>& UIRestScene::GetGroupItems() {
  _filteredItems.clear();
  GameData* data = Data();
  if (const std::vector<int>* ids = data != nullptr ? data->GroupItemIds() : nullptr)
    for (int id : *ids) _filteredItems.push_back(ItemById(id));
  return _filteredItems;
}

// Overwrites the same list as GetGroupItems. The items follow hero by hero but without a mark
// where one hero ends, so the level rule for heroes cannot be judged from this list.
const std::vector<ItemModel*>& UIRestScene::GetAllHeroItems() {
  _filteredItems.clear();
  GameData* data = Data();
  for (int h = 0; data != nullptr && h < data->PlayerCount(); ++h)
    if (const std::vector<int>* ids = data->GetHeroItems(h))
      for (int id : *ids) _filteredItems.push_back(ItemById(id));
  return _filteredItems;
}

// --- The page and its tabs ---------------------------------------------------------------

bool UIRestScene::IsHeroInventoryVisible() const { return Content_HeroItems && Content_HeroItems->activeSelf(); }

// The page is shown first, because ShowInventoryPage makes the click sound when the page was
// hidden. Passing true then keeps the tab from sounding again. When the hero tab gets loaded, its
// own event goes out before TUTORIAL_INVENTORY.
void UIRestScene::OnInventoryClicked() {
  ShowInventoryPage(true);
  OnHeroInventoryClicked(true);
  SendEvent("TUTORIAL_INVENTORY");
}

void UIRestScene::ShowInventoryPage(bool visible) {
  if (visible) {
    if (InventoryTween) {
      // Fully faded counts as hidden too, since the page may still be active at that point.
      // Pressing the button while the page is visible makes no sound.
      const bool hidden = !InventoryTween->gameObject()->activeSelf() || InventoryTween->value() <= 0.0f;
      if (hidden) VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
      Show(InventoryTween);
    }
    return;
  }
  SetOn(PanelItemUpgrade, false);
  // The hero tab has to go off here. OnHeroInventoryClicked returns at once while it is on, so the
  // next opening would show the cards of this visit without loading them again.
  SetOn(Content_HeroItems, false);
  // Worked out again at each closing, because ShowItemUpgradeDialog switched the indicator off and
  // an exchange may have changed the answer.
  SetOn(InventoryHighlight, IsAnyItemUpgradable());
  Play(InventoryTween, false);
}

void UIRestScene::OnInventoryClosed() {
  ShowInventoryPage(false);
  VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
}

// A click on the tab that is already up ends here, with no reload, sound or event. noSound is for
// a caller that has made a sound already.
void UIRestScene::OnHeroInventoryClicked(bool noSound) {
  if (IsHeroInventoryVisible()) return;
  SetOn(Content_HeroItems, true);
  SetOn(Content_GroupItems, false);
  LoadHeroInventoryItems();
  SetInventoryHighlight(true);
  if (!noSound) VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  SendEvent("TUTORIAL_HERO_INVENTORY");
}

void UIRestScene::OnGroupInventoryClicked() {
  if (Content_GroupItems && Content_GroupItems->activeSelf()) return;
  SetOn(Content_HeroItems, false);
  SetOn(Content_GroupItems, true);
  LoadGroupInventoryItems(GetGroupItems());
  SetInventoryHighlight(false);
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  SendEvent("TUTORIAL_GROUP_INVENTORY");
}

void UIRestScene::SetInventoryHighlight(bool heroTab) {
  const ostrel::Color white(1, 1, 1, 1);
  if (LabelHeroInventory) LabelHeroInventory->SetColor(heroTab ? kTabHighlightColor : white);
  if (LabelGroupInventory) LabelGroupInventory->SetColor(heroTab ? white : kTabHighlightColor);
  const ostrel::Ref<ostrel::ui::UIButton>& active = heroTab ? ButtonHeroInventory : ButtonGroupInventory;
  if (TabHighlight && active) {
    TabHighlight->SetActive(true);
    // The world position is copied, so the ring lands on the button whatever parents the two have.
    TabHighlight->transform()->SetPosition(active->transform()->position());
  }
}

// Works in two passes. The first takes the handler, marker and model from the cards, and the
// second puts in what the heroes carry now. A slot that lost its item is therefore left empty and
// without a click handler.
void UIRestScene::LoadHeroInventoryItems() {
  SetOn(Content_HeroItems, true);
  SetOn(Content_GroupItems, false);
  // Both tabs share this vector: the hero cards take the first places and the group cards those
  // after them. With 15 hero cards, group card 0 uses place 15. Resizing keeps stored ids and
  // fills new places with 0, so either tab may be loaded first.
  _inventoryHooks.resize(Items_HeroInventory.size() + Items_GroupInventory.size(), 0);
  for (size_t k = 0; k < Items_HeroInventory.size(); ++k) {
    ItemMiniView* view = Items_HeroInventory[k].get();
    if (view == nullptr) continue;
    Unhook(view, _inventoryHooks, k);
    ShowMarker(view, false);
    view->SetModel(nullptr);
  }
  for (const auto& label : HeroInventoryNames) SetOn(label, false);
  GameData* data = Data();
  for (int h = 0; data != nullptr && h < data->PlayerCount(); ++h) {
    if (h < static_cast<int>(HeroInventoryNames.size()) && HeroInventoryNames[static_cast<size_t>(h)]) {
      Hero* hero = data->GetHero(h);
      const HeroModel* model = hero != nullptr ? hero->Model() : nullptr;
      ostrel::ui::UILabel* label = HeroInventoryNames[static_cast<size_t>(h)].get();
      label->gameObject()->SetActive(true);
      label->SetText(model != nullptr ? ostrel::ui::Localization::Get(model->NameKey.str()) : std::string());
    }
    const std::vector<int>* items = data->GetHeroItems(h);
    for (size_t j = 0; items != nullptr && j < items->size() && j < static_cast<size_t>(kSlotsPerHero); ++j) {
      // Card number and owner are tied by this formula: with three slots per hero, item 1 of hero
      // 2 goes on card 7. The click and confirm methods divide by the same constant to get back.
      // Items beyond a hero's slots, or beyond the last card, are not shown.
      const size_t k = static_cast<size_t>(h * kSlotsPerHero) + j;
      if (k >= Items_HeroInventory.size() || !Items_HeroInventory[k]) continue;
      ItemMiniView* view = Items_HeroInventory[k].get();
      ItemModel* item = ItemById((*items)[j]);
      _inventoryHooks[k] = view->ViewClicked.Add([this](MiniViewBase<>* v) { OnInventoryItemSelected(v); });
      view->SetModel(item);
      ShowMarker(view, CanUpgradeHeroItem(item, items));
    }
  }
}

// The items argument can be _filteredItems itself, so nothing called in here may call
// GetGroupItems, GetAllHeroItems or IsAnyItemUpgradable: that would empty the list while the loop
// still reads it.
void UIRestScene::LoadGroupInventoryItems(const std::vector<ItemModel*>& items) {
  SetOn(Content_HeroItems, false);
  SetOn(Content_GroupItems, true);
  SetOn(GONoItems, items.empty());
  if (items.size() > Items_GroupInventory.size())
    Common::MOSKDebug::LogError("The group inventory has " + std::to_string(Items_GroupInventory.size()) +
                                " cards for " + std::to_string(items.size()) + " items; the last ones are not shown");
  const size_t base = Items_HeroInventory.size();
  _inventoryHooks.resize(base + Items_GroupInventory.size(), 0);
  for (size_t k = 0; k < Items_GroupInventory.size(); ++k) {
    ItemMiniView* view = Items_GroupInventory[k].get();
    if (view == nullptr) continue;
    view->gameObject()->SetActive(false);
    Unhook(view, _inventoryHooks, base + k);
    ShowMarker(view, false);
    if (k < items.size()) {
      view->SetModel(items[k]);
      _inventoryHooks[base + k] = view->ViewClicked.Add([this](MiniViewBase<>* v) { OnInventoryItemSelected(v); });
      ShowMarker(view, CanUpgradeGroupItem(items[k]));
    } else {
      view->SetModel(nullptr);
    }
  }
  // The grid places the cards first and the scroll view is reset afterwards, so that the reset
  // works from the new layout and not from that of the previous list.
  if (Content_GroupItems)
    if (auto* grid = Content_GroupItems->GetComponentInChildren<ostrel::ui::UIGrid>(true)) grid->Reposition();
  if (GroupInventoryView) GroupInventoryView->ResetPosition();
}

// --- The upgrade dialog --------------------------------------------------------------------

void UIRestScene::OnInventoryItemSelected(MiniViewBase<>* clicked) {
  // Cards of both tabs lead here. A view of another type or an empty card gives a null item, which
  // the test below turns away.
  auto* view = dynamic_cast<ItemMiniView*>(clicked);
  ItemModel* item = view != nullptr ? view->Model() : nullptr;
  if (!CanUpgradeGroupItem(item)) return;
  const int heroSlot = IndexOf(Items_HeroInventory, view);
  if (heroSlot >= 0) {
    // The card is kept, not its item, because OnUpgradeItemConfirmed needs its position to find
    // the hero and the slot. A group card is kept as its item, since the group's list is searched
    // by id.
    _curHeroInventoryItem = ostrel::Ref<ItemMiniView>(view);
    GameData* data = Data();
    const std::vector<int>* items = data != nullptr ? data->GetHeroItems(heroSlot / kSlotsPerHero) : nullptr;
    // Together with the test at the top this equals CanUpgradeHeroItem.
    if (item->Level == ItemLevel::Level_III && HeroHasLevel4ItemEquipped(items)) return;
  }
  ShowItemUpgradeDialog();
  // The packet is made at the first use and kept; later clicks only change insert 0. That insert
  // is marked as a localization key because it receives the item's name key, not a finished text.
  if (!_messageUpgradeInstruction) {
    _messageUpgradeInstruction = std::make_unique<IA_LocalizationPacket>(kUpgradeInstruction);
    _messageUpgradeInstruction->GetInsert(0).IsUsed = true;
    _messageUpgradeInstruction->GetInsert(0).Filter = LocalizationFilterType::LocalizationKey;
  }
  if (heroSlot >= 0) {
    LoadUpgradesForItem(item);
  } else {
    _curGroupInventoryItem = item;
    LoadUpgradesForItem(item);
  }
  // The new key must be in place before the arguments are resolved, and the label is updated last.
  // In another order it could still name the item chosen before.
  _messageUpgradeInstruction->GetInsert(0).LocalizationKey = ::LocalizationPacket(item->NameKey.str());
  _messageUpgradeInstruction->ResolveArguments();
  if (LabelUpgradeConfirmation) LabelUpgradeConfirmation->UpdateLocalization(_messageUpgradeInstruction.get());
  SetOn(UpgradeHighlight, false);
  // _curUpgradeItem can still hold a choice from an earlier dialog, so confirming stays disabled
  // until OnUpgradeItemSelected stores one of the choices shown now.
  if (ButtonUpgradeConfirmation) ButtonUpgradeConfirmation->SetIsEnabled(false);
}

void UIRestScene::ShowItemUpgradeDialog() {
  SetOn(InventoryHighlight, false);
  Show(PanelItemUpgrade);
  // Plays only while the effect panel is up; the dialog itself carries the choices.
  Play(PanelReplaceFX, true);
}

// The upgrades go into a working list from which the cards take one after another. An item without
// upgrades is logged, and the loop runs all the same, so that the cards of the previous item are
// cleared.
void UIRestScene::LoadUpgradesForItem(ItemModel* item) {
  std::vector<ItemModel*> candidates;
  if (item != nullptr)
    for (const auto& upgrade : item->Upgrades) candidates.push_back(upgrade.get());
  if (candidates.empty())
    ostrel::Debug::LogWarning(std::string(kNoUpgrades) + (item != nullptr ? item->NameKey.str() : std::string()));
  GameData* data = Data();
  _upgradeHooks.resize(Items_UpgradeItems.size(), 0);
  for (size_t i = 0; i < Items_UpgradeItems.size(); ++i) {
    ItemMiniView* view = Items_UpgradeItems[i].get();
    if (view == nullptr) continue;
    Unhook(view, _upgradeHooks, i);
    view->gameObject()->SetActive(false);
    view->SetModel(nullptr);
    // Each candidate fills one card; one whose copies are all in play is left out.
    auto next = std::find_if(candidates.begin(), candidates.end(), [data](ItemModel* c) {
      return c != nullptr && data != nullptr && data->IsItemAvailable(c);
    });
    // With nothing left to offer, the card stays off and empty. Example: of the candidates A, B
    // and C no copy of B is available, so cards 0 and 1 take A and C and the rest stay off.
    if (next == candidates.end()) continue;
    view->SetModel(*next);
    _upgradeHooks[i] = view->ViewClicked.Add([this](MiniViewBase<>* v) { OnUpgradeItemSelected(v); });
    view->gameObject()->SetActive(true);
    // Without this the next card would find the same upgrade again. The iterator is invalid from
    // here on, which is why the model was set before.
    candidates.erase(next);
  }
  if (UpgradeView) {
    if (auto* grid = UpgradeView->GetComponentInChildren<ostrel::ui::UIGrid>(true)) grid->Reposition();
    UpgradeView->ResetPosition();
  }
}

void UIRestScene::OnUpgradeItemSelected(MiniViewBase<>* clicked) {
  auto* view = dynamic_cast<ItemMiniView*>(clicked);
  if (view == nullptr || view->Model() == nullptr) return;
  if (ButtonUpgradeConfirmation) ButtonUpgradeConfirmation->SetIsEnabled(true);
  _curUpgradeItem = view->Model();
  if (UpgradeHighlight) {
    UpgradeHighlight->SetActive(true);
    GameObject* anchor = view->HighlightPosition ? view->HighlightPosition.get() : view->gameObject();
    // As a child of the card's anchor the ring moves along when the choices scroll. The false
    // argument and the zero position below put it exactly on the anchor, wherever it was before.
    UpgradeHighlight->transform()->SetParent(anchor->transform(), false);
    UpgradeHighlight->transform()->SetLocalPosition(Vector3());
  }
}

// Edits the game's own item lists; the cards follow later, when the coroutine reloads them. The
// visible tab decides which list is meant. The early returns all come before an edit, so a refused
// confirmation leaves both lists as they were.
void UIRestScene::OnUpgradeItemConfirmed() {
  GameData* data = Data();
  if (data == nullptr || _curUpgradeItem == nullptr) return;
  ItemModel* from = nullptr;
  if (IsHeroInventoryVisible()) {
    const int k = IndexOf(Items_HeroInventory, _curHeroInventoryItem.get());
    std::vector<int>* items = k >= 0 ? data->GetHeroItems(k / kSlotsPerHero) : nullptr;
    // With three slots per hero, card 10 is slot 1 of hero 3. The slot is then checked against the
    // list, which can be shorter than the hero's column of cards.
    const size_t slot = static_cast<size_t>(k >= 0 ? k % kSlotsPerHero : 0);
    if (items == nullptr || slot >= items->size()) return;
    // The card has not been reloaded yet, so it still gives the old item, which the effect shows
    // first.
    from = _curHeroInventoryItem->Model();
    (*items)[slot] = _curUpgradeItem->Id();
  } else {
    std::vector<int>* items = data->GroupItemIds();
    if (items == nullptr || _curGroupInventoryItem == nullptr) return;
    // The search is by id, so of two equal items the first is replaced. The upgrade goes to the
    // end and not into the gap: ids 4, 9, 7 with 9 turned into 12 become 4, 7, 12. A hero's item
    // keeps its slot instead.
    auto at = std::find(items->begin(), items->end(), _curGroupInventoryItem->Id());
    if (at == items->end()) return;
    items->erase(at);
    items->push_back(_curUpgradeItem->Id());
    from = _curGroupInventoryItem;
  }
  if (ButtonUpgradeConfirmation) ButtonUpgradeConfirmation->SetIsEnabled(false);
  StartCoroutine(CoroutineItemUpgradeFX(from, _curUpgradeItem));
  // Cleared so that no selection is left to be exchanged a second time. The coroutine was given
  // both items as arguments and does not need these fields.
  _curHeroInventoryItem.Reset();
  _curGroupInventoryItem = nullptr;
}

ostrel::Routine UIRestScene::CoroutineItemUpgradeFX(ItemModel* from, ItemModel* to) {
  ostrel::Ref<UIRestScene> self(this);
  // Held until the last line, because the item lists have already changed while the cards on the
  // page still show the old item.
  InputHold hold = ScenarioServices::HoldInput();
  _upgradeEffectPlaying = true;
  SetOn(PanelReplaceFX, true);
  if (FXMiniview) FXMiniview->SetModel(from);
  Show(PanelReplaceFX);
  co_await ostrel::WaitForSeconds(0.75f);
  if (!self) co_return;
  if (FXParticles) {
    FXParticles->gameObject()->SetActive(true);
    FXParticles->Play();
  }
  co_await ostrel::WaitForSeconds(0.3f);
  if (!self) co_return;
  if (FXMiniview) FXMiniview->SetModel(to);
  co_await ostrel::WaitForSeconds(1.0f);
  if (!self) co_return;
  if (FXParticles) {
    FXParticles->Stop();
    FXParticles->gameObject()->SetActive(false);
  }
  // Reloaded while the effect still covers the page, so that the fade-out uncovers the new item
  // and not the old one.
  if (IsHeroInventoryVisible()) LoadHeroInventoryItems();
  else LoadGroupInventoryItems(GetGroupItems());
  Play(PanelReplaceFX, false);
  Play(PanelItemUpgrade, false);
  co_await ostrel::WaitForSeconds(0.75f);
  if (!self) co_return;
  // The panels go off after the wait; switched off earlier they would vanish without their fade.
  // The next use then starts from a known state.
  SetOn(UpgradeHighlight, false);
  SetOn(PanelReplaceFX, false);
  SetOn(PanelItemUpgrade, false);
  // An exchange can change the answer: a new level-IV item, for example, bars the level-III items
  // of the same hero.
  SetOn(InventoryHighlight, IsAnyItemUpgradable());
  _upgradeEffectPlaying = false;
  hold.Release();
}

// Cancel changes no item list. The panel is switched off by the handler from FadingPage once the
// fade has reached zero.
void UIRestScene::HideItemUpgradeDialog() { Play(PanelItemUpgrade, false); }

// --- The page's widgets ------------------------------------------------------------------

namespace {

const ostrel::Color kGold(1.0f, 0.82f, 0.35f, 1.0f);

// A collider of a fixed size: cards made under an inactive page have no drawn bounds yet.
void SizedCollider(GameObject* go, float width, float height) {
  ostrel::BoxCollider* box = ostrel::ui::UITools::AddWidgetCollider(go);
  box->SetCenter(Vector3(0, 0, 0));
  box->SetSize(Vector3(width, height, 1));
}

// Makes a panel that starts switched off and is opened with Show. Closing needs just a backward
// Play, since the handler below does the rest.
TweenAlpha* FadingPage(GameObject* go, int depth) {
  B::Panel(go, depth);
  TweenAlpha* tween = B::AlphaTween(go, 0.0f, 1.0f, B::kTweenTime);
  ostrel::Ref<GameObject> keep(go);
  ostrel::Ref<TweenAlpha> self(tween);
  // The value test picks out the end of a fade-out; a finished fade-in leaves the page on. Without
  // the switch-off an invisible page would stay active with its colliders and go on taking clicks.
  // Both Refs are tested in case the objects are gone.
  tween->AddOnFinished([keep, self] {
    if (keep && self && self->value() <= 0.001f) keep->SetActive(false);
  });
  go->SetActive(false);
  return tween;
}

// An item card with the upgrade marker in its corner.
ItemMiniView* InventoryCard(GameObject* parent, const std::string& name, Vector3 place, int depth, bool clickable) {
  GameObject* cardGo = B::Object(parent, name, place);
  auto* card = cardGo->AddComponent<ItemMiniView>();
  // Depths rise from the face at depth to the marker's arrow at depth + 5, so a card built at 4
  // takes up 4 to 9.
  auto* face = B::Sprite(cardGo, "Face", "Panel", 160, 90, depth, ostrel::Color(0.28f, 0.21f, 0.15f, 1));
  card->Widget = ostrel::Ref<ostrel::ui::UIWidget>(face);
  B::Sprite(cardGo, "Border", "Frame", 164, 94, depth + 1, B::kFrame);
  card->SpriteBackgroundIcon =
      B::Sprite(cardGo, "TypeIcon", "Circle", 56, 56, depth + 2, ostrel::Color(0.45f, 0.35f, 0.25f, 1), Vector3(-48, 6, 0));
  auto* image = ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(cardGo, depth + 3, "Image");
  image->SetDimensions(48, 48);
  image->transform()->SetLocalPosition(Vector3(-48, 6, 0));
  card->Image = ostrel::Ref<GameObject>(image->gameObject());
  auto* label = B::Label(cardGo, "LabelName", "", 15, 96, 50, depth + 3, B::kInk, Vector3(28, 10, 0));
  label->SetMaxLineCount(2);
  card->ItemName = label;
  GameObject* levelGo = B::Object(cardGo, "Level", Vector3(28, -28, 0));
  card->LabelItemLevel = B::Label(levelGo, "LabelLevel", "", 16, 60, 22, depth + 3, B::kFrame);
  // An empty object on the card's centre, to which OnUpgradeItemSelected attaches the ring.
  card->HighlightPosition = B::Object(cardGo, "HighlightPosition");
  // On the card's corner, clear of the name.
  GameObject* marker = B::Object(cardGo, "UpgradeMarker", Vector3(80, 45, 0), false);
  B::Sprite(marker, "Glow", "Circle", 28, 28, depth + 4, kGold);
  B::Label(marker, "Arrow", "+", 22, 28, 28, depth + 5, B::kDarkInk);
  card->HighlightSprite = marker;
  // A card that is only looked at, like the one in the replacement effect, gets neither collider
  // nor button.
  if (clickable) {
    SizedCollider(cardGo, 160, 90);
    ostrel::Ref<ItemMiniView> c(card);
    cardGo->AddComponent<ostrel::ui::UIButton>();
    ostrel::ui::EventDelegate::Add(cardGo->GetComponent<ostrel::ui::UIButton>()->onClick,
                                   [c] { if (c) c->OnMiniViewButtonClicked(); });
  }
  cardGo->SetActive(false);
  return card;
}

}  // namespace

// Appends to the scene's card vectors, so it must run once for a scene: after a second run the
// card numbers would no longer lead to the right hero and slot. The panels stack at 6, 7 and 8
// above kMenuDepth for the page, the upgrade dialog and the effect.
void UIRestScene::BuildInventoryPage(GameObject* root, GameObject* inventoryButton) {
  using ostrel::Color;
  using ostrel::ui::Localization;
  UIRestScene* screen = this;

  if (inventoryButton != nullptr) {
    GameObject* dot = B::Object(inventoryButton, "InventoryHighlight", Vector3(100, 22, 0), false);
    B::Sprite(dot, "Glow", "Circle", 26, 26, 6, kGold);
    B::Label(dot, "Mark", "!", 20, 26, 26, 7, B::kDarkInk);
    InventoryHighlight = dot;
  }

  GameObject* page = B::Object(root, "Inventory", Vector3(0, 10, 0));
  InventoryTween = FadingPage(page, FrontEndUI::kMenuDepth + 6);
  // Nothing outside the page takes a click while it is open: Embark, Save and
  // Quit and the hero cards lie beside its frame. It goes off with the page.
  auto* blocker = ostrel::ui::UITools::AddWidget<ostrel::ui::UIWidget>(page, 0, "MenuBlocker");
  blocker->SetDimensions(4096, 4096);
  ostrel::ui::UITools::AddWidgetCollider(blocker->gameObject());
  // An opaque backing: the hero row and the menu do not show through the page.
  B::Sprite(page, "Backing", "White", 1060, 520, 1, B::kPanel);
  ostrel::ui::UITools::AddWidgetCollider(
      B::Sprite(page, "Background", "Panel", 1060, 520, 2, Color(B::kPanel.r, B::kPanel.g, B::kPanel.b, 0.97f))
          ->gameObject());
  // Lies beneath the backing and is slightly larger, 1066 x 526 against 1060 x 520, so a rim 3
  // wide shows around the page.
  B::Sprite(page, "Border", "Frame", 1066, 526, 0, B::kFrame);
  ButtonHeroInventory = B::Button(page, "TabHero", Localization::Get("UI_HERO_INVENTORY"), 220, 44, 3,
                                  Vector3(-130, 222, 0), [screen] { screen->OnHeroInventoryClicked(false); });
  ButtonGroupInventory = B::Button(page, "TabGroup", Localization::Get("UI_GROUP_INVENTORY"), 220, 44, 3,
                                   Vector3(130, 222, 0), [screen] { screen->OnGroupInventoryClicked(); });
  LabelHeroInventory = ButtonHeroInventory->gameObject()->GetComponentInChildren<ostrel::ui::UILabel>(true);
  LabelGroupInventory = ButtonGroupInventory->gameObject()->GetComponentInChildren<ostrel::ui::UILabel>(true);
  GameObject* tabMark = B::Object(page, "TabHighlight", {}, false);
  // Larger than the 220 x 44 tab by 5 on each side and one depth beneath it, so it appears as a
  // frame around the button.
  B::Sprite(tabMark, "Ring", "Frame", 230, 54, 2, Color(1.0f, 0.9f, 0.5f, 1));
  TabHighlight = tabMark;
  B::Button(page, "ButtonClose", "X", 40, 40, 3, Vector3(495, 222, 0), [screen] { screen->OnInventoryClosed(); });

  // Hero h's column: its name, then its three slots.
  GameObject* heroItems = B::Object(page, "HeroItems", Vector3(0, -20, 0), false);
  Content_HeroItems = heroItems;
  for (int h = 0; h < 5; ++h) {
    // The five columns stand at -404, -202, 0, 202 and 404, even about the page's centre.
    const float x = -404.0f + 202.0f * static_cast<float>(h);
    HeroInventoryNames.emplace_back(
        B::Label(heroItems, "HeroName_" + std::to_string(h), "", 20, 190, 30, 3, B::kFrame, Vector3(x, 170, 0)));
    for (int j = 0; j < kSlotsPerHero; ++j) {
      // LoadHeroInventoryItems computes the same number, so the cards must be appended in this
      // order, hero by hero and slot by slot. The slots stand at y 95, -10 and -115, which leaves
      // 15 between cards 90 high.
      const int k = h * kSlotsPerHero + j;
      Items_HeroInventory.emplace_back(InventoryCard(heroItems, "HeroItem_" + std::to_string(k),
                                                     Vector3(x, 95.0f - 105.0f * static_cast<float>(j), 0), 4, true));
    }
  }

  // The group's items: five to a row in a scrolled, clipped list.
  GameObject* groupItems = B::Object(page, "GroupItems", Vector3(0, -20, 0), false);
  Content_GroupItems = groupItems;
  GONoItems = B::Label(groupItems, "LabelNoItems", Localization::Get("UI_NO_GROUP_ITEMS"), 22, 600, 40, 3, B::kInk)
                  ->gameObject();
  GameObject* clipGo = B::Object(groupItems, "GroupList");
  // The list has a panel of its own so that the clipping cuts its cards but not the page's frame
  // and tabs.
  auto* clip = B::Panel(clipGo, FrontEndUI::kMenuDepth + 6);
  clip->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  clip->SetBaseClipRegion(ostrel::Vector4(0, 0, 1020, 430));
  clip->clipSoftness = ostrel::Vector2(4, 4);
  auto* scroll = clipGo->AddComponent<ostrel::ui::UIScrollView>();
  scroll->movement = ostrel::ui::UIScrollView::Movement::Vertical;
  scroll->contentPivot = ostrel::ui::Pivot::Top;
  GroupInventoryView = scroll;
  // With cells 202 wide the five columns line up with those of the hero tab. The first row is
  // centred on 160, so its cards reach up to 205, inside the clip's upper edge at 215.
  GameObject* groupGridGo = B::Object(clipGo, "Grid", Vector3(-404, 160, 0));
  auto* groupGrid = groupGridGo->AddComponent<ostrel::ui::UIGrid>();
  groupGrid->arrangement = ostrel::ui::UIGrid::Arrangement::Horizontal;
  groupGrid->maxPerLine = 5;
  groupGrid->cellWidth = 202;
  groupGrid->cellHeight = 105;
  groupGrid->hideInactive = true;
  // As many cards as the shared list holds; a drag on any of them scrolls the list.
  for (size_t k = 0; k < kFilteredItemsCapacity; ++k) {
    ItemMiniView* card = InventoryCard(groupGridGo, "GroupItem_" + std::to_string(k), {}, 4, true);
    card->gameObject()->AddComponent<ostrel::ui::UIDragScrollView>()->scrollView = scroll;
    Items_GroupInventory.emplace_back(card);
  }

  // The upgrade dialog over the page: the instruction, the choices, the marker and confirm.
  GameObject* dialog = B::Object(page, "UpgradeDialog", Vector3(0, -10, 0));
  PanelItemUpgrade = FadingPage(dialog, FrontEndUI::kMenuDepth + 7);
  ostrel::ui::UITools::AddWidgetCollider(
      B::Sprite(dialog, "Shade", "White", 1060, 520, 0, Color(0, 0, 0, 0.55f))->gameObject());
  B::Sprite(dialog, "Background", "Panel", 800, 320, 1, B::kPanel);
  B::Sprite(dialog, "Border", "Frame", 806, 326, 0, B::kFrame);
  auto* instruction = B::Label(dialog, "LabelInstruction", "", 22, 760, 60, 3, B::kFrame, Vector3(0, 115, 0));
  instruction->SetMaxLineCount(2);
  LabelUpgradeConfirmation = instruction->gameObject()->AddComponent<UILocalizationPacket>();
  GameObject* choices = B::Object(dialog, "Upgrades", Vector3(0, 10, 0));
  UpgradeView = choices->AddComponent<ostrel::ui::UIScrollView>();
  UpgradeView->movement = ostrel::ui::UIScrollView::Movement::Horizontal;
  GameObject* choiceGridGo = B::Object(choices, "Grid");
  auto* choiceGrid = choiceGridGo->AddComponent<ostrel::ui::UIGrid>();
  choiceGrid->arrangement = ostrel::ui::UIGrid::Arrangement::Horizontal;
  choiceGrid->cellWidth = 185;
  choiceGrid->pivot = ostrel::ui::Pivot::Center;
  choiceGrid->hideInactive = true;
  // LoadUpgradesForItem can offer no more than these four. Cards 160 wide at steps of 185 span
  // 715, which fits the 800-wide dialog.
  for (int k = 0; k < 4; ++k)
    Items_UpgradeItems.emplace_back(InventoryCard(choiceGridGo, "Upgrade_" + std::to_string(k), {}, 4, true));
  // Only starts under the choices; the first selection moves it onto a card.
  GameObject* choiceMark = B::Object(choices, "UpgradeHighlight", {}, false);
  B::Sprite(choiceMark, "Ring", "Frame", 176, 106, 8, Color(1.0f, 0.9f, 0.5f, 1));
  UpgradeHighlight = choiceMark;
  ButtonUpgradeConfirmation = B::Button(dialog, "ButtonConfirm", Localization::Get("UI_CONFIRM"), 200, 48, 3,
                                        Vector3(130, -110, 0), [screen] { screen->OnUpgradeItemConfirmed(); });
  B::Button(dialog, "ButtonCancel", Localization::Get("UI_CANCEL"), 200, 48, 3, Vector3(-130, -110, 0),
            [screen] { screen->HideItemUpgradeDialog(); });

  // The replacement effect: the old card turns into the new one amid a burst of sparks.
  GameObject* fx = B::Object(page, "ReplaceFX", Vector3(0, 0, 0));
  // A sibling of the upgrade dialog and not its child, so it has its own fade and can still cover
  // the dialog, being one depth higher.
  PanelReplaceFX = FadingPage(fx, FrontEndUI::kMenuDepth + 8);
  ostrel::ui::UITools::AddWidgetCollider(
      B::Sprite(fx, "Shade", "White", 1060, 520, 0, Color(0.05f, 0.03f, 0.02f, 0.75f))->gameObject());
  B::Sprite(fx, "Halo", "Circle", 300, 300, 1, Color(0.95f, 0.72f, 0.25f, 0.85f));
  FXMiniview = InventoryCard(fx, "FXItem", {}, 4, false);
  // Cards are made switched off. This one can stay on, because the inactive panel around it hides
  // it.
  FXMiniview->gameObject()->SetActive(true);
  // Kept off until the burst: the sparks below are ordinary sprites and would otherwise show as
  // soon as the panel does.
  GameObject* sparks = B::Object(fx, "Particles", {}, false);
  auto* particles = sparks->AddComponent<ostrel::ParticleSystem>();
  particles->main().loop = false;
  particles->main().duration = 1.0f;
  particles->main().startLifetime = 0.6f;
  // Switching the object on must not start the burst; the coroutine calls Play itself.
  particles->main().playOnAwake = false;
  FXParticles = particles;
  for (int s = 0; s < 10; ++s) {
    // About a tenth of a full turn in radians, so ten sparks close the circle. The radius
    // alternates between 150 and 120, which gives a star: spark 0 lies at (150, 0) and spark 5
    // near (-120, 0).
    const float a = 0.628f * static_cast<float>(s);
    const float r = s % 2 == 0 ? 150.0f : 120.0f;
    B::Sprite(sparks, "Spark_" + std::to_string(s), "Circle", 18, 18, 6, Color(1.0f, 0.95f, 0.7f, 1),
              Vector3(r * std::cos(a), r * std::sin(a), 0));
  }
}

}  // namespace MOSK::VARN
