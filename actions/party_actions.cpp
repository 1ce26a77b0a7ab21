/*
 * Graph actions that change or query the party during a scenario: its items, lore, experience,
 * skills, titles, corruption and hero status. They look up the current game data and UI at the
 * time of use and mostly treat a missing one as nothing to do, so that the graph can go on.
 * Actions that talk to the player share a popup base: a show function waits until the dialog is
 * free, its answer closes the dialog, and the close callback starts the next step or finishes.
 * Others finish at once, leave through an event, or wait for the lore animation or for corruption
 * to settle.
 */
#include "actions/party_actions.h"

#include <algorithm>
#include <cstdint>

#include "actions/services.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/random.h"
#include "platform/widgets/localization.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/master_message_cache.h"

namespace MOSK::VARN::Actions {

using Common::MOSKDebug;
using ostrel::graphs::FsmEvent;
using ostrel::graphs::FsmGameObject;
using ostrel::graphs::FsmInt;

namespace {

GameFsmVariables* Globals() { return GameData::GlobalVariables(); }

IUIGame* UI() { return ScenarioServices::UIGame(); }

// Callers pass -1 as the fallback for an index or id and then act only on values of 0 or more, so
// an unset field means no target.
int IntOr(const FsmInt& field, int fallback) { return field.IsNone() ? fallback : field.Value(); }

// Sums as the game's integers do: wrapping, never undefined.
int WrappingAdd(int a, int b) {
  // Unsigned addition works modulo 2^32, so INT_MAX + 1 comes out as INT_MIN, where the signed sum
  // would be undefined behaviour.
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The stored lore changes at once and the animation only follows it, so the gain counts even when
// there is no UI.
void AddLoreAnimated(int amount, const std::string& reason) {
  if (GameFsmVariables* vars = Globals()) vars->SetLore(WrappingAdd(vars->Lore(), amount));
  if (IUIGame* ui = UI()) ui->AnimateLoreGain(amount, reason);
}

// An item of type Item earns lore when some hero holds the collector's skill.
void ApplyItemLoreBonus(const ItemModel* item) {
  GameData* data = GameData::Current();
  if (item == nullptr || !item->IsItem() || data == nullptr) return;
  // The party is asked as a whole, so the bonus is paid once per item however many heroes hold the
  // skill.
  if (data->CheckIfPartyHasSkill(kLoreCollectorSkillId)) AddLoreAnimated(kLoreCollectorBonus, "UI_LORE_COLLECTOR");
}

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// ---------------------------------------------------------------- popup base

IMessagePopup* PartyPopupAction::Popup() {
  // Callers use the result without a null check, so the neutral popup has to stand in both for a
  // missing UI and for a missing dialog.
  IUIGame* ui = UI();
  if (ui == nullptr) return ActionServices::NeutralPopup();
  IMessagePopup* popup = ui->MessageDialog();
  return popup != nullptr ? popup : ActionServices::NeutralPopup();
}

// Replaces any show that is still waiting and tries at once, so the popup may appear before this
// returns. The function must return whether the popup accepted it; after false it is kept and
// tried again on a later update.
void PartyPopupAction::ShowWhenFree(std::function<bool(IMessagePopup*)> show) {
  _pendingShow = std::move(show);
  TryShow();
}

void PartyPopupAction::TryShow() {
  if (!_pendingShow || !IsActive()) return;
  IMessagePopup* popup = Popup();
  if (popup->IsShowingMessage()) return;
  // Taken first: the answer may come inside the show and start the next one.
  std::function<bool(IMessagePopup*)> show = std::move(_pendingShow);
  // A moved-from std::function has an unspecified content, so it is emptied explicitly; the test
  // on the next line depends on that.
  _pendingShow = nullptr;
  // A refused show is put back only if the action is still active and nothing newer was queued
  // during the call. Without the last test the retry would overwrite the step that follows it.
  if (!show(popup) && IsActive() && !_pendingShow) _pendingShow = std::move(show);
}

void PartyPopupAction::OnUpdate() { TryShow(); }

// Drops a show that never got its turn, so it cannot appear during a later visit.
void PartyPopupAction::OnExit() { _pendingShow = nullptr; }

// The next step runs from the close callback and not right after the call, so a following message
// is not requested before the current one reports that it has closed. An empty function is
// allowed.
void PartyPopupAction::CloseThen(std::function<void()> then) {
  Popup()->Close(true, Guard([then = std::move(then)] {
                   if (then) then();
                 }));
}

// ---------------------------------------------------------------- inventory

void AddItemToInventory::Reset() { Item = {}; }

// Follows upgrades for as long as the lore covers the current item's cost, picking at random on
// each level. Lore is compared but not spent: with 5 lore and costs of 3, 5 and 6 along the chain,
// it passes the first two items and returns the third. A null item gives null.
ItemModel* AddItemToInventory::ChooseUpgrade(ItemModel* item, int lore) {
  ItemModel* current = item;
  // Bounded: authored upgrade chains may loop.
  for (int step = 0; current != nullptr && step < 64; ++step) {
    if (current->Upgrades.empty() || lore < current->UpgradeCost) break;
    ItemModel* next = Common::MOSKTools::GetRandomElement(current->Upgrades).get();
    if (next == nullptr) {
      MOSKDebug::LogError("Null upgrade detected for item: " + item->name());
      // A null upgrade falls back to the authored item, not to the last one reached.
      return item;
    }
    current = next;
  }
  return current;
}

void AddItemToInventory::OnEnter() {
  // Clears the choice left by an earlier visit, since the same action object is entered again.
  _chosenHeroIndex = -1;
  ItemModel* authored = Item.Get();
  GameData* data = GameData::Current();
  std::vector<int>* inventory = data != nullptr ? data->GroupItemIds() : nullptr;
  if (authored == nullptr || inventory == nullptr) {
    Finish();
    return;
  }
  GameFsmVariables* vars = Globals();
  // Without global variables lore counts as 0, so only upgrades that cost nothing can be taken.
  // The result is not null here, because the authored item was checked above.
  ItemModel* item = ChooseUpgrade(authored, vars != nullptr ? vars->Lore() : 0);
  // The upgraded item is what must be new, not the authored one. A duplicate ends the action with
  // no message, lore bonus or title offer.
  if (Contains(*inventory, item->Id())) {
    Finish();
    return;
  }
  inventory->push_back(item->Id());
  ApplyItemLoreBonus(item);

  // Shared ownership lets the show function keep the text after OnEnter has returned, as the popup
  // may be busy for many frames.
  auto message = std::make_shared<IA_LocalizationPacket>(item->IsMount() ? "UI_AWARD_MOUNT_FORMATTED"
                                                                          : "UI_AWARD_ITEM_FORMATTED");
  message->GetInsert(0).LocalizationKey.Key = item->NameKey;
  message->ResolveArguments();
  ShowWhenFree([this, message](IMessagePopup* popup) {
    PopupOptions options;
    return popup->ShowNormalMessage(message->LocalizedValue, options, true, Guard([this] {
                                      CloseThen([this] { OfferTitle(); });
                                    }));
  });
}

// Second step, reached once the award message has closed; from here each path leads to Finish,
// directly or through the hero selection.
void AddItemToInventory::OfferTitle() {
  _chosenHeroIndex = -1;
  GameData* data = GameData::Current();
  if (data == nullptr) {
    Finish();
    return;
  }
  const int players = data->PlayerCount();
  const std::vector<int> items = data->GroupItemNoMountsIds();
  // The title is offered only when the party has more items, mounts left out, than players: four
  // players need a fifth item. It is also withheld once it is in the unlocked list.
  if (players >= static_cast<int>(items.size()) || Contains(data->GetAllUnlockedTitles(), kThistleBrandTitleId)) {
    Finish();
    return;
  }
  IA_LocalizationPacket ask("UI_AWARD_TITLE_CHOOSE_HERO");
  ask.GetInsert(0).LocalizationKey.Key = "TITLE_THISTLEBRAND";
  ask.ResolveArguments();
  IMessagePopup::PlayerTextures portraits{};
  // Bounded by the player count and by the size of the portrait array. A slot without a hero or
  // model keeps its empty initial value.
  for (int i = 0; i < players && i < IMessagePopup::kPlayerTextureCount; ++i) {
    Hero* hero = data->GetHero(i);
    if (hero != nullptr && hero->Model() != nullptr) portraits[static_cast<size_t>(i)] = hero->Model()->Icon.Asset();
  }
  ShowWhenFree([this, text = ask.LocalizedValue, portraits](IMessagePopup* popup) {
    const ostrel::graphs::FsmVisitToken visit = VisitToken();
    // The condition passed here is evaluated by the popup later on, so it carries the visit token
    // and turns false once the visit is over. It also stays false until the index callback has
    // stored a hero.
    return popup->ShowPlayerSelectMessage(
        text, PopupOptions(), portraits, [this, visit] { return visit.IsCurrent() && _chosenHeroIndex >= 0; },
        Guard([this](bool skipped) {
          // Skipping grants nothing but still closes and finishes. The game data is looked up
          // again because the answer comes long after OfferTitle has returned.
          if (!skipped && _chosenHeroIndex >= 0)
            if (GameData* d = GameData::Current()) d->AddTitleToHero(_chosenHeroIndex, kThistleBrandTitleId);
          CloseThen([this] { Finish(); });
        }),
        Guard([this](int index) { _chosenHeroIndex = index; }), true);
  });
}

void SpawnItem::Reset() {
  Model = {};
  Message = IA_LocalizationPacket();
  SpawnPoint = FsmGameObject::None();
}

void SpawnItem::OnEnter() {
  ItemModel* item = Model.Get();
  GameData* data = GameData::Current();
  std::vector<int>* inventory = data != nullptr ? data->GroupItemIds() : nullptr;
  if (item == nullptr || inventory == nullptr) {
    Finish();
    return;
  }
  // Unlike AddItemToInventory, this takes the model as authored and adds it even if the id is
  // already held.
  inventory->push_back(item->Id());
  ApplyItemLoreBonus(item);
  PopupOptions options;
  // With no spawn point, or one whose object is gone, the default options are kept and the message
  // is not tied to a position.
  if (ostrel::GameObject* at = SpawnPoint.IsNone() ? nullptr : SpawnPoint.Value().get()) {
    options = PopupOptions(true, PopupCenterOn::Porthole, at->transform()->position(), -1);
  }
  if (!Message.Key.empty()) Message.ResolveArguments();
  // If resolving produced no text, the key is looked up directly. The text is then captured by
  // value, so a delayed show does not depend on the Message field.
  const std::string text = Message.LocalizedValue.empty() ? ostrel::ui::Localization::Get(Message.Key) : Message.LocalizedValue;
  ShowWhenFree([this, options, text](IMessagePopup* popup) {
    return popup->ShowNormalMessage(text, options, true, Guard([this] { CloseThen([this] { Finish(); }); }));
  });
}

// Checks only that a reference was authored; the lookup in OnEnter can still return null and is
// handled there.
std::string SpawnItem::ErrorCheck() { return Model.IsSet() ? std::string() : "Model cannot be null."; }

void RemoveItemFromInventory::Reset() {
  Item = {};
  ItemId = FsmInt::None();
}

void RemoveItemFromInventory::OnEnter() {
  GameData* data = GameData::Current();
  if (std::vector<int>* inventory = data != nullptr ? data->GroupItemIds() : nullptr) {
    // An authored item counts by its id, also when the catalogue lacks it.
    const int id = Item.IsSet() ? Item.id() : IntOr(ItemId, -1);
    if (id >= 0) {
      auto it = std::find(inventory->begin(), inventory->end(), id);
      // Removes the first match only: taking 4 out of 4, 7, 4 leaves 7, 4.
      if (it != inventory->end()) inventory->erase(it);
    }
  }
  Finish();
}

void IsItemInInventory::Reset() {
  Item = {};
  InInventory = FsmEvent();
  NotInInventory = FsmEvent();
}

void IsItemInInventory::OnEnter() {
  // The state is left only through the events: missing data hangs here, logged.
  ItemModel* item = Item.Get();
  if (item == nullptr) {
    MOSKDebug::LogError("Item cannot be null");
    return;
  }
  GameData* data = GameData::Current();
  // Without game data the item counts as not owned, so the graph still gets an answer.
  const bool owned = data != nullptr && data->IsItemInInventory(item, true);
  const FsmEvent& event = owned ? InInventory : NotInInventory;
  if (event.IsNone()) {
    MOSKDebug::LogError(owned ? "InInventory event is missing!" : "NotInInventory event is missing!");
    return;
  }
  SendEvent(event);
}

std::string IsItemInInventory::ErrorCheck() { return Item.IsSet() ? std::string() : "Item cannot be null"; }

void AddQuestReward::Reset() { Rewards.clear(); }

void AddQuestReward::OnEnter() {
  GameController* controller = GameController::Current();
  if (Adventure* adventure = controller != nullptr ? controller->CurrentAdventure() : nullptr) {
    for (const auto& reward : Rewards)
      if (ItemModel* item = reward.Get()) adventure->AddReward(item);
  }
  Finish();
}

// One set entry is enough to pass, since OnEnter skips the entries that yield no item.
std::string AddQuestReward::ErrorCheck() {
  for (const auto& reward : Rewards)
    if (reward.IsSet()) return {};
  return "1 or more rewards are required.";
}

// ---------------------------------------------------------------- lore and experience

void AddLore::Reset() { Lore = FsmInt::None(); }

void AddLore::OnEnter() {
  if (Lore.IsNone()) {
    Finish();
    return;
  }
  AddLoreAnimated(Lore.Value(), "");
  // Checked right away as well as on each update, so the action does not wait a frame when no
  // animation was started.
  FinishWhenStill();
}

void AddLore::OnUpdate() { FinishWhenStill(); }

void AddLore::FinishWhenStill() {
  IUIGame* ui = UI();
  // Without a UI there is no animation to wait for, and waiting would hold the state forever.
  if (ui == nullptr || !ui->IsLoreTweening()) Finish();
}

void AwardXP::Reset() { XP = FsmInt::None(); }

void AwardXP::OnEnter() {
  GameData* data = GameData::Current();
  if (data != nullptr && !XP.IsNone()) {
    const int xp = XP.Value();
    for (int i = 0; i < data->PlayerCount(); ++i) {
      const int role = data->GetHeroRoleId(i);
      const int stored = data->GetAvailableXP(i, role);
      // A negative stored amount is treated as nothing stored yet and is replaced: -1 with an
      // award of 3 gives 3, not 2, while 2 gives 5. Experience is kept per player and role, so
      // only the hero's present role gains.
      data->SetAvailableXP(i, role, stored < 0 ? xp : WrappingAdd(stored, xp));
    }
  }
  Finish();
}

void AddSkill::Reset() {
  Skill = {};
  PlayerIndex = FsmInt::None();
}

void AddSkill::OnEnter() {
  GameData* data = GameData::Current();
  SkillModel* skill = Skill.Get();
  const int index = IntOr(PlayerIndex, -1);
  if (data != nullptr && skill != nullptr && index >= 0) data->AddSkill(index, skill);
  Finish();
}

std::string AddSkill::ErrorCheck() { return Skill.IsSet() ? std::string() : "Skill is required."; }

// ---------------------------------------------------------------- titles

void AwardTitle::Reset() {
  Title = {};
  PlayerIndex = -1;
}

void AwardTitle::OnEnter() {
  TitleModel* title = Title.Get();
  GameData* data = GameData::Current();
  const int index = IntOr(PlayerIndex, -1);
  if (title == nullptr || index < 0 || data == nullptr) {
    Finish();
    return;
  }
  // A title not yet unlocked is granted silently; only a title that is already in the list leads
  // to the message below.
  if (!Contains(data->GetAllUnlockedTitles(), title->Id())) {
    data->AddTitleToHero(index, title->Id());
    Finish();
    return;
  }
  // Built in a member because the show function and the message cache use it after OnEnter has
  // returned.
  _message = IA_LocalizationPacket("TITLE_ALREADY_EARNED", LocalizationFilterType::RawText);
  _message.GetInsert(0).RawText = ostrel::ui::Localization::Get(title->NameKey);
  _message.ResolveArguments();
  ShowWhenFree([this](IMessagePopup* popup) {
    PopupOptions options(true, PopupCenterOn::Top, ostrel::Vector3(0, 0, 0), -1);
    return popup->ShowNormalMessage(_message.LocalizedValue, options, true, Guard([this] {
                                      GameData* d = GameData::Current();
                                      if (MasterMessageCache* cache = d != nullptr ? d->GetCurrentMessageCache() : nullptr) {
                                        GameController* controller = GameController::Current();
                                        Adventure* adventure = controller != nullptr ? controller->CurrentAdventure() : nullptr;
                                        GameFsmVariables* vars = Globals();
                                        cache->AddMessage(&_message, adventure != nullptr ? adventure->ModelId() : -1,
                                                          vars != nullptr ? vars->Round() : 0, 0);
                                      }
                                      CloseThen([this] {
                                        Popup()->Close(true, nullptr);
                                        Finish();
                                      });
                                    }));
  });
}

std::string AwardTitle::ErrorCheck() { return Title.IsSet() ? std::string() : "Title is required."; }

void IsTitleEarned::Reset() {
  Title = {};
  AlreadyEarned = FsmEvent();
  NotEarned = FsmEvent();
}

// A null title or a missing event is logged and the action still finishes, so the state is not
// held as it is in IsItemInInventory.
void IsTitleEarned::OnEnter() {
  TitleModel* title = Title.Get();
  GameData* data = GameData::Current();
  if (title == nullptr) {
    MOSKDebug::LogError("Title cannot be null");
  } else {
    const bool earned = data != nullptr && Contains(data->GetAllUnlockedTitles(), title->Id());
    const FsmEvent& event = earned ? AlreadyEarned : NotEarned;
    if (event.IsNone()) MOSKDebug::LogError(earned ? "AlreadyEarned event is missing!" : "NotEarned event is missing!");
    else SendEvent(event);
  }
  Finish();
}

std::string IsTitleEarned::ErrorCheck() { return Title.IsSet() ? std::string() : "Title cannot be null"; }

void AwardClassSkill::Reset() { XpAwarded = FsmInt::None(); }

std::string AwardClassSkill::ErrorCheck() {
  // The value of a variable is not known while authoring, so only a fixed number is held to the
  // range from 1 to 4.
  if (XpAwarded.IsNone() || XpAwarded.UsesVariable()) return XpAwarded.IsNone() ? "A value between 1 and 4 is required." : "";
  const int xp = XpAwarded.Value();
  return xp >= 1 && xp <= 4 ? std::string() : "A value between 1 and 4 is required.";
}

// ---------------------------------------------------------------- corruption and status

void ModifyCorruption::Reset() {
  PlayerIndex = -1;
  Corruption = FsmInt::None();
}

namespace {

// Settled means that no hero has reached the last stand threshold and that no last stand is
// running. CheckPartyCorruption signals a hit with a result of 0 or more. Missing data or a
// missing controller counts as settled, so the wait cannot hang on them.
bool CorruptionSettled() {
  GameData* data = GameData::Current();
  GameController* controller = GameController::Current();
  const bool due = data != nullptr && data->CheckPartyCorruption(ModifyCorruption::kLastStandCorruption) >= 0;
  return !due && (controller == nullptr || !controller->IsInLastStand());
}

ostrel::Routine WaitForCorruption(ostrel::graphs::FsmStateAction* action, ostrel::graphs::FsmVisitToken visit) {
  while (!CorruptionSettled()) {
    co_await ostrel::WaitForSeconds(ModifyCorruption::kPollSeconds);
    // The state may have been left or entered anew during the wait, so the token is checked before
    // the action is touched again. The old routine then ends without finishing the newer visit.
    if (!visit.IsCurrent()) co_return;
  }
  action->Finish(visit);
}

}  // namespace

void ModifyCorruption::OnEnter() {
  GameData* data = GameData::Current();
  if (data != nullptr && !Corruption.IsNone()) {
    const int index = IntOr(PlayerIndex, -1);
    if (index >= 0) data->ModifyCorruption(index, Corruption.Value());
    // Refreshed after the change so that it reflects the new values, and also when no valid player
    // index was given.
    if (GameFsmVariables* vars = Globals()) vars->SetCorruptionPresence(data->CheckPartyCorruption(0) >= 0);
  }
  const ostrel::graphs::FsmVisitToken visit = VisitToken();
  if (CorruptionSettled()) {
    Finish();
    return;
  }
  StartCoroutine(WaitForCorruption(this, visit));
}

std::string ModifyCorruption::ErrorCheck() {
  if (Corruption.IsNone()) return "A Corruption value is required.";
  // Only a fixed 0 is rejected; a variable may hold 0 and is accepted, since its value is known
  // only at run time.
  if (!Corruption.UsesVariable() && Corruption.Value() == 0) return "Cannot modify Corruption value by 0";
  return {};
}

void DefeatHero::PerformAction(Hero* hero) {
  GameData* data = GameData::Current();
  if (data != nullptr && hero != nullptr) data->SetHeroStatus(hero->Index(), HeroStatus::Defeated);
}

bool DefeatHero::AutoFinish() {
  GameController* controller = GameController::Current();
  if (controller == nullptr || !controller->IsAdventureOver()) return true;
  // Once per visit, also when several heroes fell: the end events leave the state.
  if (!controller->IsEndingGame()) controller->SignalEndGame(false, true);
  return false;
}

void HealHero::PerformAction(Hero* hero) {
  GameData* data = GameData::Current();
  if (data != nullptr && hero != nullptr) data->SetHeroStatus(hero->Index(), HeroStatus::Normal);
}

// ---------------------------------------------------------------- questions about heroes

void CheckHero::Reset() {
  hero = {};
  ResultIndex = -1;
  HeroInPlayEvent = FsmEvent();
  HeroNotInPlayEvent = FsmEvent();
}

void CheckHero::OnEnter() {
  // The state is left only through the events.
  GameData* data = GameData::Current();
  if (data == nullptr || data->PlayerCount() == 0) {
    SendEvent(HeroNotInPlayEvent);
    return;
  }
  const HeroModel* wanted = hero.Get();
  for (int i = 0; i < data->PlayerCount(); ++i) {
    Hero* h = data->GetHero(i);
    // Heroes are matched by the identity of their model object, not by id, and the lowest matching
    // index wins.
    if (wanted != nullptr && h != nullptr && h->Model() == wanted) {
      // Stored before the event is sent, because the event leaves the state and whatever follows
      // may read the index.
      ResultIndex.SetValue(i);
      SendEvent(HeroInPlayEvent);
      return;
    }
  }
  ResultIndex.SetValue(-1);
  SendEvent(HeroNotInPlayEvent);
}

void StoreRandomHero::Reset() { PlayerIndexVariable = FsmInt::None(); }

void StoreRandomHero::OnEnter() {
  if (!PlayerIndexVariable.IsNone()) {
    GameFsmVariables* vars = Globals();
    const int players = vars != nullptr ? vars->PlayerCount() : 0;
    if (players < 1) {
      // An empty range: no hero to pick.
      MOSKDebug::LogError("StoreRandomHero: no players; storing -1");
      // The same no-hero value that IntOr falls back to, so AddSkill, AwardTitle and
      // ModifyCorruption change no hero when given this index.
      PlayerIndexVariable.SetValue(-1);
    } else {
      PlayerIndexVariable.SetValue(ostrel::Random::Range(0, players));
    }
  }
  Finish();
}

}  // namespace MOSK::VARN::Actions
