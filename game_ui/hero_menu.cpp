/*
 * Drives the hero menu: a status page of portraits, a chronicle of past messages and an inventory,
 * along with the last-stand dialogue, and builds the whole widget tree in code. Page data is read
 * from the current game whenever a page loads, and heroes are kept as indices rather than
 * pointers. A last stand is a chain of popup questions joined by coroutines, each of which waits
 * for the popup to close before going on. The pending hero index, the pending type and the stored
 * message carry its state, and a pending index of -1 means that no stand is running.
 */
#include "game_ui/hero_menu.h"

#include <algorithm>
#include <utility>

#include "content/globals.h"
#include "content/localization_packet.h"
#include "content/models.h"
#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "game_ui/audio_controller.h"
#include "game_ui/infinite_list.h"
#include "game_ui/interface_art.h"
#include "game_ui/interface_scene.h"
#include "game_ui/item_mini_view.h"
#include "game_ui/message_popup.h"
#include "game_ui/ui_game.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_tools.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/game_fsm_variables.h"
#include "scenario/master_message_cache.h"
#include "scenario/save_records.h"

namespace MOSK::VARN {

namespace {

using Common::MOSKDebug;
using Common::MOSKTools;
using ostrel::GameObject;
using ostrel::Vector3;
namespace ui = ostrel::ui;

Common::AudioController* Audio() {
  return Common::AudioController::IsInitialized() ? Common::AudioController::Instance() : nullptr;
}
// Silent when there is no audio controller, so the handlers below need no check of their own.
void ButtonSound() {
  if (Common::AudioController* audio = Audio()) VARN_AudioExtension::PlayDefaultButtonSound(audio, true);
}
void ClickSound() {
  if (Common::AudioController* audio = Audio()) VARN_AudioExtension::PlayDefaultClickSound(audio);
}

void SetOn(const ostrel::Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Looks the hero up afresh on each call, so callers can hold an index across frames and loads.
// Null when no game is running.
Hero* HeroAt(int index) {
  GameData* data = GameData::Current();
  return data != nullptr ? data->GetHero(index) : nullptr;
}

// Prefers the text with its inserts already resolved; a packet that has none falls back to the
// plain translation of its key.
std::string Localized(const IA_LocalizationPacket& packet) {
  return packet.LocalizedValue.empty() ? ui::Localization::Get(packet.Key) : packet.LocalizedValue;
}

}  // namespace

// --- Portrait ------------------------------------------------------------------------------------------

Hero* UIHeroPortrait::Model() const { return _heroIndex >= 0 ? HeroAt(_heroIndex) : nullptr; }

// Binds the portrait to a hero by index; null unbinds and hides it. A hero without a model leaves
// the previous picture and name in place. UpdateVisuals comes last because it finds the hero
// through the new index.
void UIHeroPortrait::Load(Hero* hero) {
  _heroIndex = hero != nullptr ? hero->Index() : -1;
  if (hero != nullptr && hero->Model() != nullptr) {
    HeroModel* model = hero->Model();
    if (TextureHero) {
      auto texture = model->Portrait.HasPath() ? std::static_pointer_cast<ostrel::Texture>(model->Portrait.Asset()) : nullptr;
      TextureHero->SetMainTexture(texture);
      // Without a picture the portrait shows its dark back, not an empty texture.
      TextureHero->gameObject()->SetActive(texture != nullptr);
    }
    if (LabelName) LabelName->UpdateLocalization(model->NameKey);
  }
  gameObject()->SetActive(hero != nullptr);
  UpdateVisuals();
}

// Forgets the hero and drops the texture reference, but does not hide the object; Load decides on
// visibility.
void UIHeroPortrait::Unload() {
  _heroIndex = -1;
  if (TextureHero) TextureHero->SetMainTexture(nullptr);
}

// Refreshes the parts that change during play. With no hero it puts the tint and both badges back
// to neutral, so nothing of the previous hero shows through.
void UIHeroPortrait::UpdateVisuals() {
  Hero* hero = Model();
  if (hero == nullptr) {
    SetOn(LastStandDisplay, false);
    SetOn(CorruptionDisplay, false);
    if (TextureHero) TextureHero->SetColor(ostrel::Color::white);
    return;
  }
  if (TextureHero) TextureHero->SetColor(hero->Status() == HeroStatus::Defeated ? kDefeatedTint : ostrel::Color::white);
  const int difficulty = hero->LastStandDifficulty();
  if (LabelDifficulty) LabelDifficulty->SetText(std::to_string(difficulty));
  // Difficulty rises by one with each stand passed, so the badge appears from 2 upwards and a hero
  // still at 1 shows none.
  SetOn(LastStandDisplay, difficulty > 1);
  const int corruption = hero->Corruption();
  if (LabelCorruption) LabelCorruption->SetText(std::to_string(corruption));
  SetOn(CorruptionDisplay, corruption > 0);
}

void UIHeroPortrait::OnButtonPortraitClicked() {
  // Fetched at the tap, so a defeat suffered since the portrait was loaded already counts here.
  Hero* hero = Model();
  // A defeated hero makes no last stand.
  if (hero == nullptr || hero->Status() != HeroStatus::Normal || !Dialog) return;
  // One last stand at a time: a second tap would take over the pending one.
  if (Dialog->IsLastStandPending() || (Dialog->PopupLastStand && Dialog->PopupLastStand->IsShowingMessage())) return;
  Dialog->PerformLastStandHeroConfirmation(hero);
  ButtonSound();
}

// --- Lore card -----------------------------------------------------------------------------------------

Hero* UIHeroLore::Model() const { return _heroIndex >= 0 ? HeroAt(_heroIndex) : nullptr; }

// Stores the index and renews the name. A null hero sets the index to -1 and leaves the old text
// on the label.
void UIHeroLore::Load(Hero* hero, bool) {
  _heroIndex = hero != nullptr ? hero->Index() : -1;
  if (hero != nullptr && hero->Model() != nullptr && LabelName) LabelName->UpdateLocalization(hero->Model()->NameKey);
}

void UIHeroLore::Unload() { _heroIndex = -1; }

void UIHeroLore::OnHoverOver() {
  if (auto* tween = GetComponent<ui::TweenScale>()) tween->PlayForward();
}

void UIHeroLore::OnHoverOut() {
  if (auto* tween = GetComponent<ui::TweenScale>()) tween->PlayReverse();
}

// --- Dialog --------------------------------------------------------------------------------------------

UIHeroMenuDialog::UIHeroMenuDialog() = default;
// Defined here, where the message packets are complete types, because destroying a unique_ptr
// needs the full type.
UIHeroMenuDialog::~UIHeroMenuDialog() = default;

// Out-of-range indices are pulled to the nearest end: -3 gives the first key and 9 the last.
std::string UIHeroMenuDialog::GetVirtueKey(int index) {
  static const char* const kKeys[] = {"GLYPH_MIGHT", "GLYPH_FOCUS", "GLYPH_SPIRIT", "GLYPH_WISDOM", "GLYPH_WIT"};
  return kKeys[std::clamp(index, 0, 4)];
}

// Empty until a stand has drawn its test; after that it keeps the latest test's text, since
// finishing a stand does not reset the message.
std::string UIHeroMenuDialog::LastStandTestText() const { return _messageLastStand ? Localized(*_messageLastStand) : ""; }

bool UIHeroMenuDialog::PopupShowing() const { return PopupLastStand && PopupLastStand->IsShowingMessage(); }

// Null for an index outside the list, including the -1 of no pending hero, so callers have to
// check the result.
UIHeroPortrait* UIHeroMenuDialog::PortraitOf(int heroIndex) const {
  if (heroIndex < 0 || heroIndex >= static_cast<int>(HeroPortraits.size())) return nullptr;
  return HeroPortraits[static_cast<size_t>(heroIndex)].get();
}

void UIHeroMenuDialog::Load() {
  GameData* data = GameData::Current();
  GameFsmVariables* vars = GameData::GlobalVariables();
  if (LabelLore) LabelLore->SetText(MOSKTools::GetNumeralString(vars != nullptr ? vars->Lore() : 0));
  const int players = data != nullptr ? data->PlayerCount() : 0;
  // Seats beyond the player count are loaded with null, which hides them. With three players,
  // portraits 0 to 2 get heroes and the rest go dark.
  for (size_t i = 0; i < HeroPortraits.size(); ++i)
    if (HeroPortraits[i]) HeroPortraits[i]->Load(static_cast<int>(i) < players ? data->GetHero(static_cast<int>(i)) : nullptr);
  // After the loads, because they switch portraits on and off and the grid leaves inactive cells
  // out of its layout.
  if (GridHeroes) GridHeroes->Reposition();

  // -1 stands for the running adventure; 0 and up index the completed ones, oldest position first.
  // Opening the menu thus starts the chronicle at the present adventure and round.
  _curChronicleAdvIndex = -1;
  _curChronicleRound = vars != nullptr ? vars->Round() : 1;

  // All icons go off first, so a seat that the loop below skips, for want of a hero or a model,
  // does not keep an earlier icon.
  for (const auto& icon : HeroIcons)
    if (icon) icon->gameObject()->SetActive(false);
  for (int i = 0; i < players && i < static_cast<int>(HeroIcons.size()); ++i) {
    const auto& icon = HeroIcons[static_cast<size_t>(i)];
    Hero* hero = data->GetHero(i);
    if (!icon || hero == nullptr || hero->Model() == nullptr) continue;
    icon->gameObject()->SetActive(true);
    HeroModel* model = hero->Model();
    icon->SetMainTexture(model->Icon.HasPath() ? std::static_pointer_cast<ostrel::Texture>(model->Icon.Asset()) : nullptr);
  }
  HideAllPages();
  SetPageIndexEnabled(0);
}

// SetPageIndexEnabled switches a page on but does not switch the others off, so this has to run
// before it. The index stays at -1 until the next page is set.
void UIHeroMenuDialog::HideAllPages() {
  SetOn(ParentHeroStatus, false);
  SetOn(ParentChronicle, false);
  SetOn(ParentInventory, false);
  _pageIndex = -1;
}

void UIHeroMenuDialog::SetPageIndexEnabled(int index) {
  // All three captions return to the plain colour first; mark then gilds just the active one.
  for (const auto& label : {LabelStatus, LabelChronicle, LabelInventory})
    if (label) label->SetColor(kCaptionColor);
  // Moves the single highlight over a tab by world position, which works although marker and tab
  // are different children of the dialog.
  const auto mark = [&](const ostrel::Ref<ostrel::Transform>& tab, const ostrel::Ref<ui::UILabel>& label) {
    if (TabHighlight && tab) TabHighlight->SetPosition(tab->position());
    if (label) label->SetColor(Globals::GoldenHighlight);
  };
  switch (index) {
    case 1:
      mark(TabChronicle, LabelChronicle);
      SetOn(ParentChronicle, true);
      break;
    case 2:
      mark(TabInventory, LabelInventory);
      SetOn(ParentInventory, true);
      SetOn(Content_HeroInventory, true);
      SetOn(Content_GroupInventory, false);
      break;
    // Page 0 and any unknown index share the status page. An index of 5, for example, shows that
    // page and is stored as 0, but the marker does not move and no caption turns gold.
    case 0:
      mark(TabStatus, LabelStatus);
      [[fallthrough]];
    default:
      SetOn(ParentHeroStatus, true);
      index = 0;
      break;
  }
  _pageIndex = index;
}

void UIHeroMenuDialog::OnStatusButtonClicked() {
  HideAllPages();
  SetPageIndexEnabled(0);
  ButtonSound();
}

void UIHeroMenuDialog::OnChronicleButtonClicked() {
  HideAllPages();
  // The page is shown before its lists load: their rows start only under an active object.
  SetPageIndexEnabled(1);
  LoadChroniclePage();
  ButtonSound();
}

void UIHeroMenuDialog::OnInventoryButtonClicked() {
  HideAllPages();
  SetPageIndexEnabled(2);
  LoadHeroInventory();
  // Each visit to the page starts on the hero view, whichever view was open before, and the marker
  // has to follow.
  MarkInventoryButton(true);
  ButtonSound();
}

void UIHeroMenuDialog::OnCloseButtonClicked() {
  // The handler is taken off while the menu is closed; loading the chronicle page adds a new one.
  // An id of 0 means none is attached.
  if (RoundScrollList && _roundHandler != 0) RoundScrollList->RoundClicked.Remove(_roundHandler);
  _roundHandler = 0;
  Hide(true);
}

// Lets go of the heroes and item models so that the closed menu holds none of them; the next Load
// fills the portraits again, and the inventory views fill their own slots.
void UIHeroMenuDialog::UnloadAll() {
  for (const auto& portrait : HeroPortraits)
    if (portrait) portrait->Unload();
  for (const auto* slots : {&Items_HeroInventory, &Items_GroupInventory})
    for (const auto& slot : *slots)
      if (slot) slot->SetModel(nullptr);
}

void UIHeroMenuDialog::HidePopup() {
  if (PopupLastStand) PopupLastStand->Close();
}

// --- Chronicle

int UIHeroMenuDialog::ChronicleAdventureId() const {
  // A negative index asks the controller for the running adventure. The returned -1 has another
  // meaning: no adventure id could be found.
  if (_curChronicleAdvIndex < 0) {
    GameController* controller = GameController::Current();
    Adventure* adventure = controller != nullptr ? controller->CurrentAdventure() : nullptr;
    return adventure != nullptr ? adventure->ModelId() : -1;
  }
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  // The index is checked against the record each time, since the list belongs to the game data and
  // not to the menu.
  if (record == nullptr || _curChronicleAdvIndex >= static_cast<int>(record->CompletedAdventureIds.size())) return -1;
  return record->CompletedAdventureIds[static_cast<size_t>(_curChronicleAdvIndex)];
}

// Rebuilds the page from the chosen adventure and round, so both must be set before the call.
void UIHeroMenuDialog::LoadChroniclePage() {
  const int adventureId = ChronicleAdventureId();
  // If the adventure is not found, the label keeps its previous name.
  if (LabelAdventureName)
    if (AdventureModel* adventure = UserCollectionManager::GetAdventure(adventureId, false))
      LabelAdventureName->UpdateLocalization(adventure->NameKey);
  GameData* data = GameData::Current();
  MasterMessageCache* cache = data != nullptr ? data->GetCurrentMessageCache() : nullptr;
  const int pages = cache != nullptr ? cache->PageCount() : 0;
  // Left leads to older adventures and right back to the present one. The left arrow goes at index
  // 0, the oldest, or when there is a single page; the right arrow goes on the running adventure.
  SetOn(ButtonAdventureLeft, _curChronicleAdvIndex != 0 && pages > 1);
  SetOn(ButtonAdventureRight, _curChronicleAdvIndex != -1);
  LoadMessagesForRound(adventureId, _curChronicleRound);

  const int rounds = cache != nullptr ? cache->GetPageRoundCount(_curChronicleAdvIndex) : 0;
  if (RoundScrollList) {
    // The page reloads with each arrow press. Without removing the old handler first, one tap on a
    // round would run once for each load.
    if (_roundHandler != 0) RoundScrollList->RoundClicked.Remove(_roundHandler);
    _roundHandler = 0;
    // Switched on before the rounds are loaded, because rows start only under an active object.
    RoundScrollList->gameObject()->SetActive(rounds > 0);
    if (rounds > 0) {
      RoundScrollList->LoadRoundIndices(rounds, _curChronicleRound);
      // A reference that can be tested, not a bare pointer: the list's event may outlive the
      // dialog, and the handler then does nothing.
      ostrel::Ref<UIHeroMenuDialog> self(this);
      _roundHandler = RoundScrollList->RoundClicked.Add([self](int round) {
        if (self) self->OnChronicleRoundButtonClicked(round);
      });
    }
  }
}

// Fills the message list for one round, or shows the notice in its place. It reads the current
// adventure index as well as the id passed in, so the index must already match. The current round
// is left for the caller to store.
void UIHeroMenuDialog::LoadMessagesForRound(int adventureId, int round) {
  GameData* data = GameData::Current();
  MasterMessageCache* cache = data != nullptr ? data->GetCurrentMessageCache() : nullptr;
  const std::vector<std::string>* messages =
      cache != nullptr ? cache->GetMessages(adventureId, _curChronicleAdvIndex, round) : nullptr;
  // No cache, an unknown round and an empty round all end the same way, with the notice shown and
  // the list hidden.
  const bool any = messages != nullptr && !messages->empty();
  if (MessageScrollList) {
    MessageScrollList->gameObject()->SetActive(any);
    if (any) MessageScrollList->LoadMessages(messages);
  }
  SetOn(ParentNoMessages, !any);
}

// Steps towards older adventures. With three completed, presses go from -1 to 2, then 1, then 0,
// where the method returns at once.
void UIHeroMenuDialog::OnAdventureLeftButtonClicked() {
  if (_curChronicleAdvIndex == 0) return;
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  const int completed = record != nullptr ? static_cast<int>(record->CompletedAdventureIds.size()) : 0;
  if (_curChronicleAdvIndex < 0) {
    if (completed == 0) return;
    _curChronicleAdvIndex = completed - 1;
  } else {
    --_curChronicleAdvIndex;
    ClickSound();
  }
  // The round chosen before may not exist in the other adventure, so a change of page starts again
  // at round 1.
  _curChronicleRound = 1;
  LoadChroniclePage();
}

// Steps back towards the present. With three completed, presses go from 0 to 1, then 2, then -1,
// the running adventure, where further presses are ignored.
void UIHeroMenuDialog::OnAdventureRightButtonClicked() {
  if (_curChronicleAdvIndex < 0) return;
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  const int completed = record != nullptr ? static_cast<int>(record->CompletedAdventureIds.size()) : 0;
  if (_curChronicleAdvIndex < completed - 1) {
    ++_curChronicleAdvIndex;
    ClickSound();
  } else {
    _curChronicleAdvIndex = -1;
  }
  _curChronicleRound = 1;
  LoadChroniclePage();
}

void UIHeroMenuDialog::OnChronicleRoundButtonClicked(int round) {
  // A tap on the round already shown neither reloads the list nor makes a sound.
  if (round == _curChronicleRound) return;
  // Reloads the messages alone; rebuilding the whole page would also reload the round list that is
  // just now reporting the tap.
  LoadMessagesForRound(ChronicleAdventureId(), round);
  _curChronicleRound = round;
  ClickSound();
}

// --- Inventory

void UIHeroMenuDialog::LoadHeroInventory() {
  SetOn(Content_HeroInventory, true);
  SetOn(Content_GroupInventory, false);
  // Emptied before the game is even looked up, so items given away since the last visit vanish,
  // and without a game the view stays blank.
  for (const auto& slot : Items_HeroInventory)
    if (slot) slot->SetModel(nullptr);
  GameData* data = GameData::Current();
  if (data == nullptr) return;
  for (int h = 0; h < data->PlayerCount(); ++h) {
    const std::vector<int>* items = data->GetHeroItems(h);
    if (items == nullptr) continue;
    for (int k = 0; k < kSlotsPerHero && k < static_cast<int>(items->size()); ++k) {
      // Slots lie hero by hero, in the order the builder creates them. Were kSlotsPerHero 3, the
      // second item of hero 1 would go to slot 3 * 1 + 1 = 4. Items beyond a hero's slots are not
      // shown, so they cannot spill into the next hero's row.
      const size_t slot = static_cast<size_t>(kSlotsPerHero * h + k);
      if (slot < Items_HeroInventory.size() && Items_HeroInventory[slot])
        Items_HeroInventory[slot]->SetModel(UserCollectionManager::GetItem((*items)[static_cast<size_t>(k)], false));
    }
  }
}

void UIHeroMenuDialog::LoadGroupInventory() {
  SetOn(Content_GroupInventory, true);
  SetOn(Content_HeroInventory, false);
  for (const auto& slot : Items_GroupInventory)
    if (slot) slot->SetModel(nullptr);
  GameData* data = GameData::Current();
  const std::vector<int>* items = data != nullptr ? data->GroupItemIds() : nullptr;
  // A missing list counts as an empty one, and both bring up the notice.
  const bool none = items == nullptr || items->empty();
  SetOn(GONoItems, none);
  if (!none)
    for (size_t i = 0; i < Items_GroupInventory.size() && i < items->size(); ++i)
      if (Items_GroupInventory[i]) Items_GroupInventory[i]->SetModel(UserCollectionManager::GetItem((*items)[i], false));
  // Last, because a card shows or hides itself with its item and the grid has to close the gaps.
  if (GridEquipment) GridEquipment->Reposition();
}

// Moves the marker and recolours the captions but loads nothing; callers pair it with the matching
// load.
void UIHeroMenuDialog::MarkInventoryButton(bool heroView) {
  const ostrel::Ref<ostrel::Transform>& button = heroView ? ButtonHeroInventory : ButtonGroupInventory;
  if (InventoryTabHighlight && button) InventoryTabHighlight->SetPosition(button->position());
  if (LabelHeroInventory) LabelHeroInventory->SetColor(heroView ? Globals::GoldenHighlight : kCaptionColor);
  if (LabelGroupInventory) LabelGroupInventory->SetColor(heroView ? kCaptionColor : Globals::GoldenHighlight);
}

void UIHeroMenuDialog::OnHeroInventoryClicked() {
  // Asked before the load, which switches this view on: afterwards the test would find it active
  // and the sound would never play. A tap on the open view therefore refreshes it silently.
  if (!(Content_HeroInventory && Content_HeroInventory->activeSelf())) ButtonSound();
  LoadHeroInventory();
  MarkInventoryButton(true);
}

void UIHeroMenuDialog::OnGroupInventoryClicked() {
  // The same order as for the hero view: test first, then load.
  if (!(Content_GroupInventory && Content_GroupInventory->activeSelf())) ButtonSound();
  LoadGroupInventory();
  MarkInventoryButton(false);
}

// --- Last stands

void UIHeroMenuDialog::PerformLastStandHeroConfirmation(Hero* hero) {
  if (hero == nullptr || !PopupLastStand) return;
  // Set before the question appears, so that the hero is already known when the answer arrives
  // through the callback.
  _pendingLastStandHeroIndex = hero->Index();
  // Made once and reused; insert 0 is filled again for each hero whose model is known.
  if (!_messageLastStandHeroConfirmation)
    _messageLastStandHeroConfirmation = std::make_unique<IA_LocalizationPacket>("UI_LAST_STAND_HERO_CONFIRMATION");
  if (hero->Model() != nullptr)
    _messageLastStandHeroConfirmation->GetInsert(0).LocalizationKey = ::LocalizationPacket(hero->Model()->NameKey);
  // Has to follow the insert, or the question would be built from the previous hero's name.
  _messageLastStandHeroConfirmation->ResolveArguments();
  ostrel::Ref<UIHeroMenuDialog> self(this);
  const bool asked = PopupLastStand->ShowConfirmCancelMessage(
      Localized(*_messageLastStandHeroConfirmation), ui::Localization::Get(::LocalizationPacket::ConfirmPacket.Key),
      ui::Localization::Get(::LocalizationPacket::CancelPacket.Key), PopupOptions{}, [self](bool confirmed) {
        if (self) self->OnLastStandHeroConfirmation(confirmed);
      });
  // The popup can refuse a question. No answer will come then, so the pending mark is taken back
  // at once; otherwise the portraits would stay blocked.
  if (!asked) _pendingLastStandHeroIndex = -1;
}

void UIHeroMenuDialog::OnLastStandHeroConfirmation(bool confirmed) {
  HidePopup();
  if (!confirmed) {
    // Nothing runs: the next tap may start a stand again.
    _pendingLastStandHeroIndex = -1;
    return;
  }
  // The popup has only just been told to close, so the next question is left to a coroutine that
  // waits until it is free.
  StartCoroutine(CoroutineAskKind());
}

// Asks which kind of stand it is. The dialog may be destroyed while the coroutine sleeps, so self
// is tested in the loop and again before any member is used.
ostrel::Routine UIHeroMenuDialog::CoroutineAskKind() {
  ostrel::Ref<UIHeroMenuDialog> self(this);
  while (self && PopupShowing()) co_await ostrel::NextFrame{};
  if (!self || !PopupLastStand) co_return;
  // Both buttons are real choices here: confirm answers true for physical and cancel answers false
  // for fear. This question offers no way to call the stand off.
  const bool asked = PopupLastStand->ShowConfirmCancelMessage(
      ui::Localization::Get("UI_CHOOSE_LAST_STAND"), ui::Localization::Get("UI_PHYSICAL"),
      ui::Localization::Get("UI_FEAR"), PopupOptions{}, [self](bool physical) {
        if (self) self->OnLastStandDamageTypeChosen(physical);
      });
  if (!asked) _pendingLastStandHeroIndex = -1;
}

void UIHeroMenuDialog::OnLastStandDamageTypeChosen(bool physical) {
  HidePopup();
  StartCoroutine(CoroutineStartTest(physical ? DamageType::Physical : DamageType::Fear));
}

ostrel::Routine UIHeroMenuDialog::CoroutineStartTest(DamageType type) {
  ostrel::Ref<UIHeroMenuDialog> self(this);
  while (self && PopupShowing()) co_await ostrel::NextFrame{};
  if (!self) co_return;
  // The hero is looked up by the pending index after the wait, not carried across frames as a
  // pointer.
  PerformLastStand(HeroAt(_pendingLastStandHeroIndex), type);
}

// The number is cast without a check; one that matches no stand type ends in the error branch of
// the overload below.
void UIHeroMenuDialog::PerformLastStand(Hero* hero, int testType) { PerformLastStand(hero, static_cast<DamageType>(testType)); }

void UIHeroMenuDialog::PerformLastStand(Hero* hero, DamageType type) {
  if (hero == nullptr) return;
  // Type and hero are stored here too, so the method also works when called directly, without the
  // two questions before it.
  _pendingLastStandType = type;
  _pendingLastStandHeroIndex = hero->Index();
  const LastStandModel* model = nullptr;
  // The first stand of the wanted type wins; later ones of the same type are not considered.
  for (const auto& stand : UserCollectionManager::GetLastStands(true))
    if (stand && stand->Type == type) {
      model = stand.get();
      break;
    }
  if (model == nullptr || model->MessageKeys.empty()) {
    MOSKDebug::LogError(kNoLastStandTest);
    // Nothing runs: no stand stays pending, and the game may start its next corruption stand.
    _pendingLastStandHeroIndex = -1;
    if (type == DamageType::Corruption)
      if (GameController* controller = GameController::Current()) controller->LastStandDone();
    return;
  }
  // Each stand offers several wordings of its test, and one is drawn at random.
  const std::string key = MOSKTools::GetRandomElement(model->MessageKeys);
  GameData* data = GameData::Current();
  const int difficulty = data != nullptr ? data->GetLastStandDifficulty(hero->Index()) : 1;
  // Raw text, because the insert is a number already turned into a string and not a key to
  // translate. Without game data the difficulty counts as 1.
  _messageLastStand = std::make_unique<IA_LocalizationPacket>(key, LocalizationFilterType::RawText);
  _messageLastStand->GetInsert(0).RawText = MOSKTools::GetNumeralString(difficulty);
  _messageLastStand->ResolveArguments();
  AskLastStandTest();
}

void UIHeroMenuDialog::AskLastStandTest() { StartCoroutine(CoroutineAskTest()); }

ostrel::Routine UIHeroMenuDialog::CoroutineAskTest() {
  // A popup busy with another question would refuse this one, and the stand
  // would stay pending for good: the test waits for its turn instead.
  ostrel::Ref<UIHeroMenuDialog> self(this);
  while (self && PopupShowing()) co_await ostrel::NextFrame{};
  if (!self || !PopupLastStand || !_messageLastStand) co_return;
  // The menu rolls nothing itself: the players carry out the test and report pass or fail with the
  // two buttons.
  PopupLastStand->ShowConfirmCancelMessage(Localized(*_messageLastStand),
                                           ui::Localization::Get(::LocalizationPacket::PassPacket.Key),
                                           ui::Localization::Get(::LocalizationPacket::FailPacket.Key), PopupOptions{},
                                           [self](bool passed) {
                                             if (self) self->OnLastStandTestFinished(passed);
                                           });
}

void UIHeroMenuDialog::OnLastStandTestFinished(bool passed) {
  HidePopup();
  // The result is also told in the popup, so it too waits in a coroutine for the question to
  // close.
  StartCoroutine(CoroutineLastStandResult(passed));
}

// Writes one entry to the chronicle under the running adventure and round, whatever page the
// chronicle shows. An empty key means the stored last-stand message with its inserts; any other
// key is logged as it is. Adventure -1 and round 1 stand in when either is unknown.
void UIHeroMenuDialog::AddLog(const std::string& key) const {
  GameData* data = GameData::Current();
  if (data == nullptr || !data->MessageCache) return;
  GameController* controller = GameController::Current();
  Adventure* adventure = controller != nullptr ? controller->CurrentAdventure() : nullptr;
  GameFsmVariables* vars = GameData::GlobalVariables();
  const int adventureId = adventure != nullptr ? adventure->ModelId() : -1;
  const int round = vars != nullptr ? vars->Round() : 1;
  if (key.empty() && _messageLastStand)
    data->MessageCache->AddMessage(_messageLastStand.get(), adventureId, round, 0);
  else if (!key.empty())
    data->MessageCache->AddMessage(key, adventureId, round, 0);
}

ostrel::Routine UIHeroMenuDialog::CoroutineLastStandResult(bool succeeded) {
  ostrel::Ref<UIHeroMenuDialog> self(this);
  while (self && PopupShowing()) co_await ostrel::NextFrame{};
  if (!self) co_return;
  // Copied to locals because the coroutine sleeps several times below, and the whole result must
  // go to the hero and type it began with.
  const DamageType type = _pendingLastStandType;
  const int heroIndex = _pendingLastStandHeroIndex;
  std::string resultKey = "UI_LAST_STAND_FAILED";
  if (succeeded)
    resultKey = type == DamageType::Corruption ? "UI_LAST_STAND_PASSED_CORRUPTION"
                : type == DamageType::Physical ? "UI_LAST_STAND_PASSED_PHYSICAL"
                                               : "UI_LAST_STAND_PASSED_FEAR";
  GameData* data = GameData::Current();
  // The value before the change; the title check further down needs it after the stored difficulty
  // has gone up.
  const int before = data != nullptr ? data->GetLastStandDifficulty(heroIndex) : 1;
  if (data != nullptr) {
    if (succeeded) {
      // A pass makes the hero's next stand harder, from 1 to 2 for example. A failure defeats the
      // hero and adds to the game's failure count.
      data->SetLastStandDifficulty(heroIndex, before + 1);
    } else {
      data->SetHeroStatus(heroIndex, HeroStatus::Defeated);
      data->SetLastStandFailureCount(data->GetLastStandFailureCount() + 1);
    }
    // One corruption is removed whether the stand was passed or failed.
    if (type == DamageType::Corruption) data->ModifyCorruption(heroIndex, -1);
  }
  // The entries keep the order of play: the test, the answer and, once the popup has closed, the
  // outcome.
  AddLog({});
  AddLog(succeeded ? ::LocalizationPacket::PassPacket.Key : ::LocalizationPacket::FailPacket.Key);
  if (PopupLastStand)
    PopupLastStand->ShowNormalMessage(ui::Localization::Get(resultKey), PopupOptions{}, true, [self] {
      if (self) self->HidePopup();
    });
  while (self && PopupShowing()) co_await ostrel::NextFrame{};
  if (!self) co_return;
  AddLog(resultKey);
  // Refreshed after the message is closed, so the portrait changes its tint and badge when the
  // players look back at it.
  if (UIHeroPortrait* portrait = PortraitOf(heroIndex)) portrait->UpdateVisuals();

  GameController* controller = GameController::Current();
  if (succeeded && controller != nullptr && data != nullptr) {
    // True when no other hero has normal status. With heroes 0 and 2 defeated, hero 1 qualifies;
    // in a game with one hero the loop finds no other, so that hero qualifies too.
    bool lastStanding = true;
    for (int i = 0; i < data->PlayerCount(); ++i)
      if (i != heroIndex && data->GetHeroStatus(i) == HeroStatus::Normal) lastStanding = false;
    const auto hide = [self] {
      if (self) self->HidePopup();
    };
    // Titles are shown in the same popup, so each award is awaited before the next begins.
    if (lastStanding) co_await controller->CoroutineAwardTitle(kTitleLastHeroStanding, heroIndex, PopupLastStand.get(), hide);
    if (!self) co_return;
    // Uses the earlier difficulty: a stand passed at 3 earns the title, while one passed at 2 does
    // not, although the stored value is 3 by now.
    if (before >= 3) co_await controller->CoroutineAwardTitle(kTitleSeasoned, heroIndex, PopupLastStand.get(), hide);
    if (!self) co_return;
  }
  // Cleared at the very end, so no portrait can start another stand during the messages and
  // titles. It also comes before LastStandDone, which may lead to a new stand whose pending index
  // must not be wiped.
  _pendingLastStandHeroIndex = -1;
  // Fetched again, because the controller may have gone or been replaced during the waits.
  controller = GameController::Current();
  if (controller == nullptr) co_return;
  if (type == DamageType::Corruption) controller->LastStandDone();
  if (controller->IsAdventureOver()) {
    // The menu starts closing before the end of the game is signalled, so it does not linger over
    // what follows.
    Hide(true);
    controller->SignalEndGame(false, true);
  }
}

// --- The dialog's widgets ------------------------------------------------------------------------------

namespace {

const ostrel::Color kInk(0.96f, 0.93f, 0.86f, 1.0f);

GameObject* Child(GameObject* parent, const std::string& name, const Vector3& at = Vector3(0, 0, 0)) {
  GameObject* go = ui::UITools::AddChild(parent, name);
  go->transform()->SetLocalPosition(at);
  return go;
}

// Adds an atlas sprite to an existing object. Depth decides what is drawn over what, so the
// numbers passed below have to be read together within one panel.
ui::UISprite* Sprite(GameObject* go, const std::string& spriteName, int depth, int w, int h,
                     const ostrel::Color& tint = ostrel::Color::white) {
  auto* sprite = go->AddComponent<ui::UISprite>();
  sprite->SetAtlas(InterfaceArt::Atlas());
  sprite->SetSpriteName(spriteName);
  sprite->SetDepth(depth);
  sprite->SetDimensions(w, h);
  sprite->SetColor(tint);
  return sprite;
}

ui::UILabel* Label(GameObject* parent, const std::string& name, int depth, int w, int h, int fontSize,
                   const Vector3& at = Vector3(0, 0, 0)) {
  auto* label = ui::UITools::AddWidget<ui::UILabel>(parent, depth, name);
  label->transform()->SetLocalPosition(at);
  label->SetFontName("DejaVu Sans");
  label->SetFontSize(fontSize);
  // The text shrinks to fit the given box, so a longer translation does not run over its
  // neighbours.
  label->SetOverflowMethod(ui::UILabel::Overflow::ShrinkContent);
  label->SetAlignment(ui::UILabel::Alignment::Center);
  label->SetDimensions(w, h);
  label->SetColor(kInk);
  return label;
}

// An empty key adds the component without any text, for labels whose key comes later, such as the
// hero and adventure names.
UILocalizationPacket* Localize(ui::UILabel* label, const std::string& key) {
  auto* packet = label->gameObject()->AddComponent<UILocalizationPacket>();
  if (!key.empty()) packet->UpdateLocalization(key);
  return packet;
}

ui::UITexture* Texture(GameObject* parent, const std::string& name, int depth, int w, int h,
                       const Vector3& at = Vector3(0, 0, 0)) {
  auto* texture = ui::UITools::AddWidget<ui::UITexture>(parent, depth, name);
  texture->transform()->SetLocalPosition(at);
  texture->SetDimensions(w, h);
  return texture;
}

// A sprite with a collider and the toolkit button running `onClick`.
GameObject* ClickArea(GameObject* parent, const std::string& name, const Vector3& at, int depth, int w, int h,
                      std::function<void()> onClick, const std::string& spriteName = "Button") {
  GameObject* go = Child(parent, name, at);
  Sprite(go, spriteName, depth, w, h);
  // Added after the sprite, whose dimensions are set by then, so that the area to click matches
  // the picture.
  ui::UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<ui::UIButton>();
  button->hover = ostrel::Color::white;
  button->pressed = ostrel::Color(0.85f, 0.85f, 0.85f, 1.0f);
  // No fade between button colours: the change under the finger shows at once.
  button->duration = 0.0f;
  ui::EventDelegate::Add(button->onClick, std::move(onClick));
  return go;
}

// Turns a dialog method into a click handler. The reference is tested at each click, so a button
// that outlives the dialog does nothing.
template <class F>
std::function<void()> On(UIHeroMenuDialog* dialog, F member) {
  ostrel::Ref<UIHeroMenuDialog> ref(dialog);
  return [ref, member] {
    if (ref) (ref.get()->*member)();
  };
}

// A clipped, vertically dragged list of rows of a width and height, rows from a template.
InfiniteListPopulator* ScrollList(GameObject* parent, const std::string& name, const Vector3& at, int w, int h,
                                  int rowHeight, bool roundRows, int depth) {
  // The list's ground, outside the scrolled panel: it stays put and drags the list.
  GameObject* back = Child(parent, name + "Back", at);
  Sprite(back, "Black", 2, w, h);
  // Gives the ground something to hit, so a drag that starts between or below the rows still moves
  // the list through the drag component added further down.
  ui::UITools::AddWidgetCollider(back);
  GameObject* root = Child(parent, name, at);
  // The list gets a panel of its own because clipping works per panel; rows outside the w by h
  // region are cut off with a soft edge.
  auto* panel = root->AddComponent<ui::UIPanel>();
  panel->SetDepth(depth);
  panel->clipping = ui::UIPanel::Clipping::SoftClip;
  panel->SetBaseClipRegion(ostrel::Vector4(0, 0, static_cast<float>(w), static_cast<float>(h)));
  auto* scroll = root->AddComponent<ui::UIScrollView>();
  scroll->movement = ui::UIScrollView::Movement::Vertical;
  scroll->dragEffect = ui::UIScrollView::DragEffect::MomentumAndSpring;
  back->AddComponent<ui::UIDragScrollView>()->scrollView = ostrel::Ref<ui::UIScrollView>(scroll);
  // Rows hang from their top-left corner: the list steps a moved row by its full height.
  GameObject* tableGo = Child(root, "Table", Vector3(4.0f - static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f - 4.0f, 0));
  // The table's origin lies 4 units in from the top-left corner of the region: a 140 by 420 list
  // puts it at x = 4 - 70 = -66 and y = 210 - 4 = 206.
  auto* table = tableGo->AddComponent<ui::UITable>();
  table->columns = 1;
  auto* list = root->AddComponent<InfiniteListPopulator>();
  list->table = table;
  list->draggablePanel = scroll;
  // The pool counts row objects, not entries. At 48 units a row, 420 units show 420 / 48 = 8.75
  // rounds, so twelve rows cover the view with some to spare.
  list->poolSize = roundRows ? 12 : 10;
  ostrel::Ref<ui::UIScrollView> scrollRef(scroll);
  // The builder runs after this function has returned, so it captures values and a reference
  // object, never the locals themselves.
  list->itemPrefab = ostrel::ObjectTemplate::FromBuilder(name + "Row", [w, rowHeight, roundRows, depth, scrollRef](GameObject& go) {
    auto* item = go.AddComponent<InfiniteItemBehavior>();
    auto* back = go.AddComponent<ui::UISprite>();
    back->SetAtlas(InterfaceArt::Atlas());
    back->SetSpriteName("Frame");
    // The background sits at depth + 1 and the text at depth + 3; the gap at depth + 2 is for the
    // marker, which must show between them.
    back->SetDepth(depth + 1);
    back->SetPivot(ui::Pivot::TopLeft);
    // Four units less than the row height, so neighbouring rows stay visibly apart: a 48-unit row
    // has a 44-unit background.
    back->SetDimensions(w - 8, rowHeight - 4);
    back->SetColor(ostrel::Color(0.6f, 0.6f, 0.6f, 1.0f));
    auto* label = ui::UITools::AddWidget<ui::UILabel>(&go, depth + 3, "Label");
    label->SetFontName("DejaVu Sans");
    label->SetFontSize(roundRows ? 24 : 18);
    label->SetOverflowMethod(ui::UILabel::Overflow::ShrinkContent);
    label->SetAlignment(roundRows ? ui::UILabel::Alignment::Center : ui::UILabel::Alignment::Left);
    label->SetPivot(ui::Pivot::TopLeft);
    label->transform()->SetLocalPosition(Vector3(8, -2, 0));
    label->SetDimensions(w - 24, rowHeight - 8);
    label->SetColor(kInk);
    item->label = label;
    item->backgroundSprite = back;
    ui::UITools::AddWidgetCollider(&go);
    // The row's collider covers the ground behind it, so the row has to pass drags on to the
    // scroll view itself.
    go.AddComponent<ui::UIDragScrollView>()->scrollView = scrollRef;
    // Rounds can be chosen, messages can only be read; message rows therefore take drags but no
    // clicks.
    if (roundRows) {
      auto* button = go.AddComponent<ui::UIButton>();
      button->duration = 0.0f;
      ostrel::Ref<InfiniteItemBehavior> ref(item);
      ui::EventDelegate::Add(button->onClick, [ref] {
        if (ref) ref->OnRoundButtonClicked();
      });
    }
  });
  GameObject* marker = Child(root, "Highlight", Vector3(10000, 0, 0));
  // It starts far off at x = 10000, outside the clipped region, so nothing is marked before the
  // list places it. The pivot is the same top-left corner as the rows', which lets it take a row's
  // position unchanged.
  Sprite(marker, "Highlight", depth + 2, w - 8, rowHeight - 4, Globals::GoldenHighlight)->SetPivot(ui::Pivot::TopLeft);
  list->itemHighlight = marker->transform();
  return list;
}

// An item card of the inventory (the card hides itself while it holds no item).
ItemMiniView* ItemSlot(GameObject* parent, const std::string& name, const Vector3& at, int depth) {
  GameObject* cardGo = Child(parent, name, at);
  auto* card = cardGo->AddComponent<ItemMiniView>();
  // Layers rise from the frame through the dark inset and the type circle to the picture and text.
  // The inset is 4 units smaller each way, which leaves a 2-unit rim of the frame.
  Sprite(cardGo, "Frame", depth, 174, 88);
  card->Widget = ostrel::Ref<ui::UIWidget>(Sprite(cardGo, "Black", depth + 1, 170, 84));
  card->SpriteBackgroundIcon = ostrel::Ref<ui::UISprite>(Sprite(Child(cardGo, "TypeIcon", Vector3(-52, 4, 0)), "Circle", depth + 2,
                                                               56, 56, ostrel::Color(0.45f, 0.35f, 0.25f, 1)));
  card->Image = ostrel::Ref<GameObject>(Texture(cardGo, "Image", depth + 3, 48, 48, Vector3(-52, 4, 0))->gameObject());
  ui::UILabel* itemName = Label(cardGo, "LabelName", depth + 3, 100, 48, 15, Vector3(30, 10, 0));
  itemName->SetMaxLineCount(2);
  card->ItemName = ostrel::Ref<ui::UILabel>(itemName);
  GameObject* level = Child(cardGo, "Level", Vector3(30, -26, 0));
  card->LabelItemLevel = ostrel::Ref<ui::UILabel>(Label(level, "LabelLevel", depth + 3, 60, 22, 16));
  // A new card holds no item, so it starts hidden.
  cardGo->SetActive(false);
  return card;
}

// Builds one seat's portrait and wires its click. The name, picture and badge numbers stay blank
// until Load gives it a hero.
UIHeroPortrait* Portrait(GameObject* parent, int index, UIHeroMenuDialog* dialog) {
  GameObject* go = Child(parent, "Portrait_" + std::to_string(index));
  auto* portrait = go->AddComponent<UIHeroPortrait>();
  Sprite(go, "Frame", 3, 186, 246);
  Sprite(Child(go, "Back", Vector3(0, 18, 0)), "Black", 4, 170, 200);
  portrait->TextureHero = ostrel::Ref<ui::UITexture>(Texture(go, "TextureHero", 5, 170, 200, Vector3(0, 18, 0)));
  portrait->LabelName = ostrel::Ref<UILocalizationPacket>(Localize(Label(go, "LabelName", 6, 176, 30, 20, Vector3(0, -104, 0)), ""));
  // The two badges sit in opposite upper corners, 66 units either side of the middle, so both can
  // show at once.
  GameObject* stand = Child(go, "LastStandDisplay", Vector3(-66, 96, 0));
  Sprite(stand, "Circle", 7, 44, 44, ostrel::Color(0.55f, 0.10f, 0.10f, 1));
  portrait->LabelDifficulty = ostrel::Ref<ui::UILabel>(Label(stand, "LabelDifficulty", 8, 40, 36, 22));
  portrait->LastStandDisplay = ostrel::Ref<GameObject>(stand);
  GameObject* corruption = Child(go, "CorruptionDisplay", Vector3(66, 96, 0));
  Sprite(corruption, "Circle", 7, 44, 44, ostrel::Color(0.35f, 0.15f, 0.50f, 1));
  portrait->LabelCorruption = ostrel::Ref<ui::UILabel>(Label(corruption, "LabelCorruption", 8, 40, 36, 22));
  portrait->CorruptionDisplay = ostrel::Ref<GameObject>(corruption);
  portrait->Dialog = ostrel::Ref<UIHeroMenuDialog>(dialog);
  ui::UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<ui::UIButton>();
  button->duration = 0.0f;
  ostrel::Ref<UIHeroPortrait> ref(portrait);
  ui::EventDelegate::Add(button->onClick, [ref] {
    if (ref) ref->OnButtonPortraitClicked();
  });
  // Hidden until a hero is loaded, so empty seats take no room in the grid.
  go->SetActive(false);
  return portrait;
}

}  // namespace

UIHeroMenuDialog* BuildHeroMenuDialog(GameObject* parent, UI_Game* hud) {
  if (parent == nullptr) return nullptr;
  // Covers the whole build: components wake after the references between them are set. The dialog
  // is switched off before the scope ends, so it also starts closed.
  ostrel::DeferredAwakeScope defer;
  GameObject* go = Child(parent, "HeroMenuDialog");
  go->AddComponent<ui::UIPanel>()->SetDepth(30);
  auto* fade = go->AddComponent<ui::TweenAlpha>();
  fade->from = 0.0f;
  fade->to = 1.0f;
  fade->duration = 0.2f;
  // Kept from running by itself; the dialog receives it as its Tweener and decides when to fade.
  fade->SetEnabled(false);
  auto* d = go->AddComponent<UIHeroMenuDialog>();
  d->Tweener = fade;
  // The frame is a rim behind the panel.
  Sprite(Child(go, "Border"), "Frame", 0, 1168, 658);
  GameObject* bg = Child(go, "Background");
  // Darker than the popups, so that the last-stand questions stand out over it.
  Sprite(bg, "Panel", 1, 1160, 650, ostrel::Color(0.7f, 0.7f, 0.7f, 1));
  // Covers the full background, so a click that misses the buttons lands on the menu and not on
  // what lies behind it.
  ui::UITools::AddWidgetCollider(bg);

  // Tabs along the top, the marker behind the active one.
  GameObject* marker = Child(go, "TabHighlight", Vector3(-300, 272, 0));
  // Twelve units larger each way than the 260 by 50 tabs and one depth below them, so it shows as
  // a 6-unit border around the active tab.
  Sprite(marker, "Highlight", 2, 272, 62, Globals::GoldenHighlight);
  d->TabHighlight = marker->transform();
  // Builds one tab and stores its transform and caption through the two references;
  // SetPageIndexEnabled needs both to mark the page.
  const auto tab = [&](const char* name, float x, const char* key, void (UIHeroMenuDialog::*member)(),
                       ostrel::Ref<ostrel::Transform>& tabRef, ostrel::Ref<ui::UILabel>& labelRef) {
    GameObject* t = ClickArea(go, name, Vector3(x, 272, 0), 3, 260, 50, On(d, member));
    ui::UILabel* caption = Label(t, "Caption", 4, 240, 40, 24);
    Localize(caption, key);
    tabRef = t->transform();
    labelRef = caption;
  };
  tab("TabStatus", -300, "UI_STATUS", &UIHeroMenuDialog::OnStatusButtonClicked, d->TabStatus, d->LabelStatus);
  tab("TabChronicle", 0, "UI_CHRONICLE", &UIHeroMenuDialog::OnChronicleButtonClicked, d->TabChronicle, d->LabelChronicle);
  tab("TabInventory", 300, "UI_INVENTORY", &UIHeroMenuDialog::OnInventoryButtonClicked, d->TabInventory, d->LabelInventory);
  GameObject* close = ClickArea(go, "ButtonClose", Vector3(530, 272, 0), 3, 60, 50, On(d, &UIHeroMenuDialog::OnCloseButtonClicked));
  Label(close, "Caption", 4, 50, 40, 26)->SetText("X");

  // Status: the portraits in a row, the lore under them.
  GameObject* status = Child(go, "ParentHeroStatus");
  d->ParentHeroStatus = status;
  GameObject* gridGo = Child(status, "GridHeroes", Vector3(0, 80, 0));
  auto* grid = gridGo->AddComponent<ui::UIGrid>();
  grid->arrangement = ui::UIGrid::Arrangement::Horizontal;
  grid->pivot = ui::Pivot::Center;
  // A 186-unit portrait in a 210-unit cell leaves 24 units between neighbours. With the centre
  // pivot and hidden cells left out, a smaller party stays in the middle.
  grid->cellWidth = 210;
  grid->cellHeight = 260;
  grid->hideInactive = true;
  d->GridHeroes = grid;
  // The position in the list is the hero index, which PortraitOf and Load rely on, so the order of
  // creation must not change.
  for (int i = 0; i < IMessagePopup::kPlayerTextureCount; ++i) d->HeroPortraits.emplace_back(Portrait(gridGo, i, d));
  Localize(Label(status, "CaptionLore", 3, 200, 36, 24, Vector3(-60, -150, 0)), "UI_LORE");
  d->LabelLore = Label(status, "LabelLore", 3, 100, 36, 28, Vector3(60, -150, 0));
  d->LabelLore->SetColor(Globals::GoldenHighlight);
  Localize(Label(status, "Hint", 3, 900, 60, 20, Vector3(0, -220, 0)), "UI_LAST_STAND_HINT");
  // Pages are built switched off; Load opens the first one.
  status->SetActive(false);

  // Chronicle: the adventure's name with the arrows, the rounds on the left, the messages on the right.
  GameObject* chronicle = Child(go, "ParentChronicle");
  d->ParentChronicle = chronicle;
  d->LabelAdventureName = Localize(Label(chronicle, "LabelAdventureName", 3, 700, 40, 26, Vector3(0, 200, 0)), "");
  d->ButtonAdventureLeft = ClickArea(chronicle, "ButtonAdventureLeft", Vector3(-420, 200, 0), 3, 56, 48,
                                     On(d, &UIHeroMenuDialog::OnAdventureLeftButtonClicked));
  Label(d->ButtonAdventureLeft.get(), "Caption", 4, 40, 40, 28)->SetText("<");
  d->ButtonAdventureRight = ClickArea(chronicle, "ButtonAdventureRight", Vector3(420, 200, 0), 3, 56, 48,
                                      On(d, &UIHeroMenuDialog::OnAdventureRightButtonClicked));
  Label(d->ButtonAdventureRight.get(), "Caption", 4, 40, 40, 28)->SetText(">");
  // The lists' panels, at depths 32 and 36, lie above the dialog's own panel at 30, so their rows
  // are drawn over its background.
  d->RoundScrollList = ScrollList(chronicle, "RoundScrollList", Vector3(-460, -50, 0), 140, 420, 48, true, 32);
  d->MessageScrollList = ScrollList(chronicle, "MessageScrollList", Vector3(90, -50, 0), 900, 420, 44, false, 36);
  // Shares its place with the message list; LoadMessagesForRound shows one of the two and hides
  // the other.
  GameObject* none = Child(chronicle, "ParentNoMessages", Vector3(90, -50, 0));
  Localize(Label(none, "Label", 3, 800, 40, 22), "UI_NO_MESSAGES");
  d->ParentNoMessages = none;
  chronicle->SetActive(false);

  // Inventory: the two views and their buttons.
  GameObject* inventory = Child(go, "ParentInventory");
  d->ParentInventory = inventory;
  GameObject* viewMarker = Child(inventory, "InventoryTabHighlight", Vector3(-150, 200, 0));
  Sprite(viewMarker, "Highlight", 2, 252, 54, Globals::GoldenHighlight);
  d->InventoryTabHighlight = viewMarker->transform();
  GameObject* heroButton = ClickArea(inventory, "ButtonHeroInventory", Vector3(-150, 200, 0), 3, 240, 44,
                                     On(d, &UIHeroMenuDialog::OnHeroInventoryClicked));
  d->ButtonHeroInventory = heroButton->transform();
  d->LabelHeroInventory = Label(heroButton, "Caption", 4, 220, 36, 20);
  Localize(d->LabelHeroInventory.get(), "UI_HERO_INVENTORY");
  GameObject* groupButton = ClickArea(inventory, "ButtonGroupInventory", Vector3(150, 200, 0), 3, 240, 44,
                                      On(d, &UIHeroMenuDialog::OnGroupInventoryClicked));
  d->ButtonGroupInventory = groupButton->transform();
  d->LabelGroupInventory = Label(groupButton, "Caption", 4, 220, 36, 20);
  Localize(d->LabelGroupInventory.get(), "UI_GROUP_INVENTORY");

  GameObject* heroView = Child(inventory, "Content_HeroInventory");
  d->Content_HeroInventory = heroView;
  // One row for each seat, 88 units apart: y is 125 for seat 0, 37 for seat 1 and -51 for seat 2.
  // That equals the card height, so a taller card would overlap the row below.
  for (int h = 0; h < IMessagePopup::kPlayerTextureCount; ++h) {
    const float y = 125.0f - 88.0f * static_cast<float>(h);
    ui::UITexture* icon = Texture(heroView, "HeroIcon_" + std::to_string(h), 4, 64, 64, Vector3(-330, y, 0));
    // The rim goes with its icon: a seat without a hero shows nothing.
    Sprite(Child(icon->gameObject(), "Rim"), "Frame", 3, 70, 70);
    // Off until Load finds a hero with a model for the seat.
    icon->gameObject()->SetActive(false);
    d->HeroIcons.emplace_back(icon);
    // Cards are appended seat by seat, which gives the slot numbering that LoadHeroInventory
    // computes. They start at x = -190 and step by 185, so the 174-unit cards have 11 units
    // between them.
    for (int k = 0; k < UIHeroMenuDialog::kSlotsPerHero; ++k)
      d->Items_HeroInventory.emplace_back(
          ItemSlot(heroView, "Item_" + std::to_string(h) + "_" + std::to_string(k), Vector3(-190.0f + 185.0f * k, y, 0), 5));
  }
  GameObject* groupView = Child(inventory, "Content_GroupInventory");
  d->Content_GroupInventory = groupView;
  GameObject* equipment = Child(groupView, "GridEquipment", Vector3(0, 125, 0));
  auto* equipmentGrid = equipment->AddComponent<ui::UIGrid>();
  equipmentGrid->arrangement = ui::UIGrid::Arrangement::Horizontal;
  equipmentGrid->pivot = ui::Pivot::Top;
  equipmentGrid->cellWidth = 185;
  equipmentGrid->cellHeight = 92;
  // Five cards to a line make four lines of the twenty slots below. Empty cards are inactive and
  // skipped, so the items in use close up from the top.
  equipmentGrid->maxPerLine = 5;
  equipmentGrid->hideInactive = true;
  d->GridEquipment = equipmentGrid;
  // No position is given because the grid places the cards. Group items beyond the twentieth have
  // no slot and are not shown.
  for (int i = 0; i < 20; ++i) d->Items_GroupInventory.emplace_back(ItemSlot(equipment, "Item_" + std::to_string(i), Vector3(), 5));
  GameObject* noItems = Child(groupView, "GONoItems", Vector3(0, 0, 0));
  Localize(Label(noItems, "Label", 3, 800, 40, 22), "UI_NO_ITEMS");
  d->GONoItems = noItems;
  // The hero view is the one left on, matching the view that opens with the page.
  groupView->SetActive(false);
  inventory->SetActive(false);

  // Depth 45 puts the questions above the dialog and both list panels; a new panel in this menu
  // has to stay below that.
  d->PopupLastStand = BuildMessagePopup(go, "PopupLastStand", 45);
  go->SetActive(false);
  // The HUD is optional; without one the caller has to keep the returned pointer itself.
  if (hud != nullptr) hud->HeroMenu = d;
  return d;
}

}  // namespace MOSK::VARN
