/*
 * Lets graphs bring enemy groups into play, change, heal or remove them, and branch on which
 * enemies are present. The first actions work on the group in _group, the later ones mostly on the
 * current adventure as a whole. They share the adventure's EnemiesInPlay list, its two reserve
 * lists and the enemy menu, which have to be kept in step. A missing group or adventure does not
 * stall the graph, as the action still finishes. Only EnemyGroupActivate spans frames; the query
 * actions send their event before finishing.
 */
#include "actions/enemy_group_actions.h"

#include <algorithm>
#include <memory>

#include "foundation/moskdebug.h"
#include "platform/widgets/localization.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/game_services.h"
#include "scenario/services.h"

namespace MOSK::VARN::Actions {

using Common::MOSKDebug;

namespace {

// Null when there is no controller or it has no adventure, so callers test the result before using
// it.
Adventure* CurrentAdventure() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->CurrentAdventure() : nullptr;
}

// Gives 0 when the global variables are absent, which turns a health bonus multiplied by it into
// 0.
int PlayerCount() {
  GameFsmVariables* vars = GameData::GlobalVariables();
  return vars != nullptr ? vars->PlayerCount() : 0;
}

// Sets the flag only after the wrapped routine has run to its end. The flag is shared because this
// routine and the one polling it can be destroyed in either order.
ostrel::Routine RunAndFlag(ostrel::Routine routine, std::shared_ptr<bool> done) {
  co_await std::move(routine);
  *done = true;
}

// The owner's routine: waits for the adventure's activation of the group, and
// gives up when the group or the adventure goes.
ostrel::Routine WaitForActivation(ostrel::Ref<EnemyGroup> group, ostrel::Ref<Adventure> adventure,
                                  ostrel::graphs::FsmVisitToken visit, EnemyGroupActivate* self) {
  auto done = std::make_shared<bool>(false);
  // The activation runs as the adventure's coroutine while this routine only polls the flag. If
  // either reference is empty nothing starts, and the loop below ends at once.
  if (adventure && group) adventure->StartCoroutine(RunAndFlag(adventure->CoroutinePerformEnemyActivation(group.get()), done));
  while (!*done && group && adventure) co_await ostrel::NextFrame();
  // The graph may have left the state during the wait. The token keeps a late result from
  // finishing a newer visit, and self is touched only while the visit is current.
  if (visit.IsCurrent()) self->Finish(visit);
}

}  // namespace

void EnemyGroupActivate::PerformAction() {
  Adventure* adventure = CurrentAdventure();
  if (!_group || adventure == nullptr) {
    Finish();
    return;
  }
  // The adventure is passed as a Ref, not a raw pointer, so the wait can notice that it has gone.
  // The token is taken now, while this visit is the current one.
  StartCoroutineOnOwner(WaitForActivation(_group, ostrel::Ref<Adventure>(adventure), VisitToken(), this));
}

void EnemyGroupAddToTracker::PerformAction() {
  EnemyGroup* group = _group.get();
  Adventure* adventure = CurrentAdventure();
  if (group != nullptr && adventure != nullptr) {
    // A reference, so the push_back below changes the adventure's own list.
    auto& inPlay = adventure->EnemiesInPlay;
    if (std::find(inPlay.begin(), inPlay.end(), ostrel::Ref<EnemyGroup>(group)) != inPlay.end()) {
      // A second add would apply the bonuses twice and take a second banner.
      MOSKDebug::LogWarning("EnemyGroupAddToTracker: " + group->gameObject()->name() + " is already in play");
    } else {
      // Bonuses are applied only to elite groups, and ActiveBonuses() may return null.
      if (group->IsElite())
        if (const auto* bonuses = group->ActiveBonuses())
          for (const auto& bonus : *bonuses) group->ApplyBonus(bonus.get());
      group->SetUniqueTokenId(adventure->GetUniqueId(group->Model.get(), group->IsElite()));
      // The group already has its token id and is in the list by the time AddToTracker runs.
      inPlay.push_back(group);
      group->AddToTracker(false, false);
    }
  }
  Finish();
}

// An unset ForceDelete counts as false.
void EnemyGroupDefeat::PerformAction() {
  if (EnemyGroup* group = _group.get()) group->DefeatGroup(!ForceDelete.IsNone() && ForceDelete.Value());
  Finish();
}

// Either Group or Logic is enough; only when both are unset is the message returned. Otherwise the
// base class check decides.
std::string EnemyGroupDefeat::ErrorCheck() {
  auto holds = [](const ostrel::graphs::FsmGameObject& f) { return !f.IsNone(); };
  if (!holds(Group) && !holds(Logic)) return "A valid EnemyGroup or SpawnPoint is required.";
  return EnemyGroupBaseAction::ErrorCheck();
}

// A group that is already exhausted is left alone, so SetActivated is not called for it again.
void EnemyGroupExhaust::PerformAction() {
  if (EnemyGroup* group = _group.get())
    if (!group->IsExhausted()) group->SetActivated(true);
  Finish();
}

void EnemyGroupHeal::PerformAction() {
  if (EnemyGroup* group = _group.get()) group->HealGroup(HealingAmount.IsNone() ? 0 : HealingAmount.Value());
  Finish();
}

void EnemyGroupRefresh::PerformAction() {
  if (EnemyGroup* group = _group.get()) group->Refresh();
  Finish();
}

// Takes the group out of play without calling DefeatGroup: its banner goes back, then its list
// entry and its menu view are removed. A group that is not in the list is no error, because
// std::erase then removes nothing.
void EnemyGroupRemove::PerformAction() {
  if (EnemyGroup* group = _group.get()) {
    group->ReturnBanner();
    if (Adventure* adventure = CurrentAdventure()) std::erase(adventure->EnemiesInPlay, ostrel::Ref<EnemyGroup>(group));
    if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->RemoveEnemyView(group);
  }
  Finish();
}

void EnemyGroupResetStats::PerformAction() {
  if (EnemyGroup* group = _group.get()) {
    // One flag governs health, armor and sorcery alike; unset means the reset leaves bonuses out.
    const bool withBonuses = !IncludeBonuses.IsNone() && IncludeBonuses.Value();
    group->ResetHealth(withBonuses);
    group->ResetArmor(withBonuses);
    group->ResetSorcery(withBonuses);
  }
  Finish();
}

void SetNamedEnemy::Reset() {
  EnemyGroupBaseAction::Reset();
  EnemyName = ::LocalizationPacket();
  // None rather than 0: PerformAction then skips SetExtraHealth and leaves the group's value as it
  // is.
  ExtraHealth = ostrel::graphs::FsmInt::None();
  MultiplyByPlayerCount = true;
  Undefeatable = false;
}

void SetNamedEnemy::PerformAction() {
  if (EnemyGroup* group = _group.get()) {
    group->SetUniqueNameKey(EnemyName.Key);
    if (!ExtraHealth.IsNone()) {
      const bool multiply = !MultiplyByPlayerCount.IsNone() && MultiplyByPlayerCount.Value();
      // With ExtraHealth 3 and four players the group gets 12 when multiplying, and 3 when not.
      group->SetExtraHealth(ExtraHealth.Value() * (multiply ? PlayerCount() : 1));
    }
    if (!Undefeatable.IsNone()) group->SetIsUndefeatable(Undefeatable.Value());
    // Refreshed last, so the views are redrawn after the name, health and undefeatable flag have
    // changed.
    if (ScenarioServices::UIGame() != nullptr)
      if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->RefreshViews();
  }
  Finish();
}

// The empty key is tested first so that it gets its own message instead of being reported as
// unknown.
std::string SetNamedEnemy::ErrorCheck() {
  if (EnemyName.Key.empty()) return "Enemy Name is required.";
  if (!ostrel::ui::Localization::Exists(EnemyName.Key)) return "Unknown key detected";
  return EnemyGroupBaseAction::ErrorCheck();
}

// Stores the opposite of IsExhausted(). Without a group the variable keeps its earlier value.
void GetEnemyReadyState::PerformAction() {
  if (EnemyGroup* group = _group.get())
    if (!storeValue.IsNone()) storeValue.SetValue(!group->IsExhausted());
  Finish();
}

void SetEnemyActivationOverride::PerformAction() {
  if (EnemyGroup* group = _group.get()) {
    const EnemyActivationModel* activation = Override.Get();
    // An Override that yields no model writes -1, replacing any id set before.
    group->ActivationOverrideId = activation != nullptr ? activation->Id() : -1;
  }
  Finish();
}

// ---------------------------------------------------------------- the others

void EnemyGroupCheck::OnEnter() {
  // Groups are compared by Model, so another group of the same kind in play also counts. A missing
  // adventure, group or model leads to EnemyNotOnTracker.
  bool found = false;
  Adventure* adventure = CurrentAdventure();
  const EnemyGroup* wanted = enemyGroup.get();
  if (adventure != nullptr && wanted != nullptr && wanted->Model) {
    for (const auto& g : adventure->EnemiesInPlay)
      if (g && g->Model.get() == wanted->Model.get()) found = true;
  }
  const ostrel::graphs::FsmEvent& event = found ? EnemyOnTracker : EnemyNotOnTracker;
  if (!event.IsNone()) SendEvent(event);
  Finish();
}

void EnemyGroupHealAll::OnEnter() {
  if (Adventure* adventure = CurrentAdventure()) {
    const int amount = HealingAmount.IsNone() ? 0 : HealingAmount.Value();
    // Loops over a copy, so a change to EnemiesInPlay during HealGroup cannot invalidate the
    // iteration.
    const auto groups = adventure->EnemiesInPlay;
    for (const auto& g : groups)
      if (g) g->HealGroup(amount);
  }
  Finish();
}

void EnemyGroupRemoveAll::OnEnter() {
  if (Adventure* adventure = CurrentAdventure()) {
    // The copy keeps both loops steady if a call alters the list. Banners are returned even when
    // there is no menu, and the real list is cleared last.
    const auto groups = adventure->EnemiesInPlay;
    if (IEnemyMenu* menu = GameSceneServices::EnemyMenu())
      for (const auto& g : groups)
        if (g) menu->RemoveEnemyView(g.get());
    for (const auto& g : groups)
      if (g) g->ReturnBanner();
    adventure->EnemiesInPlay.clear();
  }
  Finish();
}

void IsEnemyTrackerEmpty::OnEnter() {
  Adventure* adventure = CurrentAdventure();
  // No adventure is treated as an empty tracker, so the graph still gets an answer.
  const bool empty = adventure == nullptr || adventure->EnemiesInPlay.empty();
  const ostrel::graphs::FsmEvent& event = empty ? IsEmpty : NotEmpty;
  if (!event.IsNone()) SendEvent(event);
  Finish();
}

void IsEnemyTypeOnTracker::OnEnter() {
  Adventure* adventure = CurrentAdventure();
  const EnemyModel* model = EnemyType.Get();
  // Asks the adventure for its unit count instead of searching the list; a missing adventure or
  // model counts as not on the tracker.
  const bool on = adventure != nullptr && model != nullptr && adventure->GetUnitsInPlayCount(model) > 0;
  const ostrel::graphs::FsmEvent& event = on ? OnTracker : NotOnTracker;
  if (!event.IsNone()) SendEvent(event);
  Finish();
}

void EnemyBannerRemoveFromReserve::Reset() { Quantity = 1; }

void EnemyBannerRemoveFromReserve::OnEnter() {
  if (Adventure* adventure = CurrentAdventure()) {
    const int n = Quantity.IsNone() ? 0 : Quantity.Value();
    auto& reserved = adventure->CurrentReservedEliteBannerIdList;
    // Takes ids from the front: with reserve 4, 7, 9 and Quantity 2, ids 4 and 7 are returned and
    // 9 stays. With Quantity 5 all three go, then one error is logged and the loop stops.
    for (int i = 0; i < n; ++i) {
      if (reserved.empty()) {
        MOSKDebug::LogError("Cannot remove reserved banner, the reserve list is empty!");
        break;
      }
      // Copied before the erase, which removes the element that front() refers to.
      const int id = reserved.front();
      reserved.erase(reserved.begin());
      adventure->ReturnUniqueId(id, true);
    }
  }
  Finish();
}

void EnemyGroupRemoveFromReserve::Reset() {
  Enemy = ModelReference<EnemyModel>();
  Quantity = 1;
}

void EnemyGroupRemoveFromReserve::OnEnter() {
  Adventure* adventure = CurrentAdventure();
  const EnemyModel* model = Enemy.Get();
  if (adventure != nullptr && model != nullptr && !Quantity.IsNone()) {
    auto& reserve = adventure->CurrentEnemyReserveList;
    // Each pass removes the first entry for this model and searches again from the start, since
    // erasing invalidates the iterator. With reserve A, B, A, A and Quantity 2 for A, B and A
    // remain. Running out of matches ends the loop without a message.
    for (int i = 0; i < Quantity.Value(); ++i) {
      auto it = std::find_if(reserve.begin(), reserve.end(), [model](const auto& m) { return m.get() == model; });
      if (it == reserve.end()) break;
      reserve.erase(it);
    }
  }
  Finish();
}

std::string EnemyGroupRemoveFromReserve::ErrorCheck() {
  if (!Enemy.IsSet()) return "Enemy cannot be null";
  return {};
}

// An unset Value is passed on as false, so it disallows the damage.
void SetAllowEnemyDamageDuringMessages::OnEnter() {
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu())
    menu->SetAllowEnemyDamageDuringMessage(!Value.IsNone() && Value.Value());
  Finish();
}

}  // namespace MOSK::VARN::Actions
