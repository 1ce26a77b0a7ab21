#pragma once
// The party and hero actions: the shared inventory (awards with their popup,
// upgrades paid for by the party's lore without spending it, the title offered
// to a party rich in items), quest rewards, lore, experience, skills, titles,
// corruption, defeated and healed heroes, and the questions whether a hero is
// in play or an item or title is owned.
//
// Actions with a popup wait until the main message popup is free, show once
// per visit, and finish when their popup has closed; answers that arrive after
// the visit is over change nothing.

#include <functional>
#include <string>
#include <vector>

#include "actions/action_bases.h"
#include "content/localization_packet.h"
#include "content/model_reference.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"
#include "scenario/services.h"

namespace MOSK::VARN::Actions {

// The skill whose holders earn lore for every item of type Item the party gets.
inline constexpr int kLoreCollectorSkillId = 229;
inline constexpr int kLoreCollectorBonus = 2;

// An action that shows one message on the main popup once it is free.
class PartyPopupAction : public ostrel::graphs::FsmStateAction {
 public:
  void OnUpdate() override;
  void OnExit() override;

 protected:
  // The popup of this visit (the neutral one without a display).
  IMessagePopup* Popup();
  // Tries `show` now and then each frame until the popup takes it.
  void ShowWhenFree(std::function<bool(IMessagePopup*)> show);
  // Closes with a tween; `then` runs once closed, in this visit only.
  void CloseThen(std::function<void()> then);
  // Wraps a popup callback so that it runs only while this visit lasts.
  template <class F>
  auto Guard(F f) {
    const ostrel::graphs::FsmVisitToken visit = VisitToken();
    return [visit, f = std::move(f)](auto&&... args) {
      if (visit.IsCurrent()) f(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  void TryShow();
  std::function<bool(IMessagePopup*)> _pendingShow;
};

class AddItemToInventory : public PartyPopupAction {
 public:
  static constexpr int kThistleBrandTitleId = 20;

  ModelReference<ItemModel> Item;

  void Reset() override;
  void OnEnter() override;

  // The item an award of `item` gives with `lore`: upgrades are taken at
  // random while the lore covers their cost. No lore is spent.
  static ItemModel* ChooseUpgrade(ItemModel* item, int lore);
  // The hero index picked in the title popup (-1: none).
  int ChosenHeroIndex() const { return _chosenHeroIndex; }

 private:
  void OfferTitle();

  int _chosenHeroIndex = -1;
};

class SpawnItem : public PartyPopupAction {
 public:
  ModelReference<ItemModel> Model;
  IA_LocalizationPacket Message;
  ostrel::graphs::FsmGameObject SpawnPoint;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class RemoveItemFromInventory : public ostrel::graphs::FsmStateAction {
 public:
  ModelReference<ItemModel> Item;
  ostrel::graphs::FsmInt ItemId;

  void Reset() override;
  void OnEnter() override;
};

class IsItemInInventory : public ostrel::graphs::FsmStateAction {
 public:
  ModelReference<ItemModel> Item;
  ostrel::graphs::FsmEvent InInventory;
  ostrel::graphs::FsmEvent NotInInventory;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class AddQuestReward : public ostrel::graphs::FsmStateAction {
 public:
  std::vector<ModelReference<ItemModel>> Rewards;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class AddLore : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt Lore;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  void FinishWhenStill();
};

class AwardXP : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt XP;

  void Reset() override;
  void OnEnter() override;
};

class AddSkill : public ostrel::graphs::FsmStateAction {
 public:
  ModelReference<SkillModel> Skill;
  ostrel::graphs::FsmInt PlayerIndex;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class AwardTitle : public PartyPopupAction {
 public:
  ModelReference<TitleModel> Title;
  ostrel::graphs::FsmInt PlayerIndex = -1;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;

 private:
  IA_LocalizationPacket _message;
};

class IsTitleEarned : public ostrel::graphs::FsmStateAction {
 public:
  ModelReference<TitleModel> Title;
  ostrel::graphs::FsmEvent AlreadyEarned;
  ostrel::graphs::FsmEvent NotEarned;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class AwardClassSkill : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt XpAwarded;

  void Reset() override;
  void OnEnter() override { Finish(); }
  std::string ErrorCheck() override;
};

class ModifyCorruption : public ostrel::graphs::FsmStateAction {
 public:
  static constexpr float kPollSeconds = 0.25f;
  // Corruption above this starts a hero's last stand.
  static constexpr int kLastStandCorruption = 3;

  ostrel::graphs::FsmInt PlayerIndex = -1;
  ostrel::graphs::FsmInt Corruption;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class DefeatHero : public PerformOnPlayerBase {
 protected:
  void PerformAction(Hero* hero) override;
  // Signals the defeat (once) when the adventure is lost; the end events then leave the state.
  bool AutoFinish() override;
};

class HealHero : public PerformOnPlayerBase {
 protected:
  void PerformAction(Hero* hero) override;
};

class CheckHero : public ostrel::graphs::FsmStateAction {
 public:
  ModelReference<HeroModel> hero;
  ostrel::graphs::FsmInt ResultIndex = -1;
  ostrel::graphs::FsmEvent HeroInPlayEvent;
  ostrel::graphs::FsmEvent HeroNotInPlayEvent;

  void Reset() override;
  void OnEnter() override;
};

class StoreRandomHero : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt PlayerIndexVariable;

  void Reset() override;
  void OnEnter() override;
};

OSTREL_FIELDS(AddItemToInventory, Item)
OSTREL_FIELDS(SpawnItem, Model, Message, SpawnPoint)
OSTREL_FIELDS(RemoveItemFromInventory, Item, ItemId)
OSTREL_FIELDS(IsItemInInventory, Item, InInventory, NotInInventory)
OSTREL_FIELDS(AddQuestReward, Rewards)
OSTREL_FIELDS(AddLore, Lore)
OSTREL_FIELDS(AwardXP, XP)
OSTREL_FIELDS(AddSkill, Skill, PlayerIndex)
OSTREL_FIELDS(AwardTitle, Title, PlayerIndex)
OSTREL_FIELDS(IsTitleEarned, Title, AlreadyEarned, NotEarned)
OSTREL_FIELDS(AwardClassSkill, XpAwarded)
OSTREL_FIELDS(ModifyCorruption, PlayerIndex, Corruption)
VARN_ACTION_FIELDS_INHERITED(DefeatHero, PerformOnPlayerBase)
VARN_ACTION_FIELDS_INHERITED(HealHero, PerformOnPlayerBase)
OSTREL_FIELDS(CheckHero, hero, ResultIndex, HeroInPlayEvent, HeroNotInPlayEvent)
OSTREL_FIELDS(StoreRandomHero, PlayerIndexVariable)

}  // namespace MOSK::VARN::Actions
