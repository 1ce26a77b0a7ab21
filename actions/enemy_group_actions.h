/*
 * Declares the graph actions for enemy groups, in two families. Those derived from
 * EnemyGroupBaseAction override PerformAction and act on the one group that the base's fields
 * name. Those derived straight from FsmStateAction override OnEnter and deal with the play list,
 * the reserves or a setting. Public Fsm and model fields carry the authored input, and the field
 * lists at the end repeat them per class.
 */
#pragma once
// The enemy-group actions: put a group into play or take it out, activate,
// exhaust, refresh, heal, defeat, reset or name it, override its activation,
// test what is in play, trim the reserves. Each does its one thing on the
// running adventure, sends its event (when it has one) and then finishes.

#include <string>

#include "actions/action_bases.h"
#include "content/localization_packet.h"
#include "content/model_reference.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"

namespace MOSK::VARN::Actions {

// Unlike the quick actions, this one keeps its state active until the activation ends or the group
// is destroyed. Without a group it finishes without effect.
class EnemyGroupActivate : public EnemyGroupBaseAction {
 protected:
  void PerformAction() override;
};

// Safe to repeat on one group: a second add leaves health, banner and play list as they were.
class EnemyGroupAddToTracker : public EnemyGroupBaseAction {
 protected:
  void PerformAction() override;
};

class EnemyGroupDefeat : public EnemyGroupBaseAction {
 public:
  ostrel::graphs::FsmBool ForceDelete;
  // Returns the problem as text. An action fresh from Reset, with neither group nor spawn point,
  // is reported.
  std::string ErrorCheck() override;

 protected:
  void PerformAction() override;
};

class EnemyGroupExhaust : public EnemyGroupBaseAction {
 protected:
  void PerformAction() override;
};

class EnemyGroupHeal : public EnemyGroupBaseAction {
 public:
  ostrel::graphs::FsmInt HealingAmount;

 protected:
  void PerformAction() override;
};

class EnemyGroupRefresh : public EnemyGroupBaseAction {
 protected:
  void PerformAction() override;
};

// Hands a group's banner back to the free ids once, even when the removal is repeated; a group
// without a banner gives none back.
class EnemyGroupRemove : public EnemyGroupBaseAction {
 protected:
  void PerformAction() override;
};

class EnemyGroupResetStats : public EnemyGroupBaseAction {
 public:
  ostrel::graphs::FsmBool IncludeBonuses = true;

 protected:
  void PerformAction() override;
};

class SetNamedEnemy : public EnemyGroupBaseAction {
 public:
  ::LocalizationPacket EnemyName;
  // Counted per player while MultiplyByPlayerCount is true: 2 with four players gives the group 8.
  ostrel::graphs::FsmInt ExtraHealth;
  ostrel::graphs::FsmBool MultiplyByPlayerCount = true;
  ostrel::graphs::FsmBool Undefeatable = false;

  void Reset() override;
  std::string ErrorCheck() override;

 protected:
  void PerformAction() override;
};

class GetEnemyReadyState : public EnemyGroupBaseAction {
 public:
  // An output: false is written here when the group is exhausted.
  ostrel::graphs::FsmBool storeValue;

 protected:
  void PerformAction() override;
};

class SetEnemyActivationOverride : public EnemyGroupBaseAction {
 public:
  // Left unset, it clears the group's override, setting its id to -1.
  ModelReference<EnemyActivationModel> Override;

 protected:
  void PerformAction() override;
};

class EnemyGroupCheck : public ostrel::graphs::FsmStateAction {
 public:
  // Compared by kind, so a group that is not itself in play still counts when another of the same
  // model is.
  ostrel::Ref<EnemyGroup> enemyGroup;
  ostrel::graphs::FsmEvent EnemyOnTracker;
  ostrel::graphs::FsmEvent EnemyNotOnTracker;
  void OnEnter() override;
};

class EnemyGroupHealAll : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt HealingAmount;
  void OnEnter() override;
};

class EnemyGroupRemoveAll : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override;
};

class IsEnemyTrackerEmpty : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmEvent IsEmpty;
  ostrel::graphs::FsmEvent NotEmpty;
  void OnEnter() override;
};

class IsEnemyTypeOnTracker : public ostrel::graphs::FsmStateAction {
 public:
  // A group whose model is linked to this one through LinkedEnemyId also counts as on the tracker.
  ModelReference<EnemyModel> EnemyType;
  ostrel::graphs::FsmEvent OnTracker;
  ostrel::graphs::FsmEvent NotOnTracker;
  void OnEnter() override;
};

class EnemyBannerRemoveFromReserve : public ostrel::graphs::FsmStateAction {
 public:
  // May exceed the reserve: asking for 3 with 2 held releases both and logs an error.
  ostrel::graphs::FsmInt Quantity = 1;
  void Reset() override;
  void OnEnter() override;
};

class EnemyGroupRemoveFromReserve : public ostrel::graphs::FsmStateAction {
 public:
  ModelReference<EnemyModel> Enemy;
  // An upper limit: 5 with two of the kind in reserve removes those two and leaves other kinds
  // alone.
  ostrel::graphs::FsmInt Quantity = 1;
  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class SetAllowEnemyDamageDuringMessages : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmBool Value;
  void OnEnter() override;
};

VARN_ACTION_FIELDS_INHERITED(EnemyGroupActivate, EnemyGroupBaseAction)
VARN_ACTION_FIELDS_INHERITED(EnemyGroupAddToTracker, EnemyGroupBaseAction)
OSTREL_FIELDS_DERIVED(EnemyGroupDefeat, EnemyGroupBaseAction, ForceDelete)
VARN_ACTION_FIELDS_INHERITED(EnemyGroupExhaust, EnemyGroupBaseAction)
OSTREL_FIELDS_DERIVED(EnemyGroupHeal, EnemyGroupBaseAction, HealingAmount)
VARN_ACTION_FIELDS_INHERITED(EnemyGroupRefresh, EnemyGroupBaseAction)
VARN_ACTION_FIELDS_INHERITED(EnemyGroupRemove, EnemyGroupBaseAction)
OSTREL_FIELDS_DERIVED(EnemyGroupResetStats, EnemyGroupBaseAction, IncludeBonuses)
OSTREL_FIELDS_DERIVED(SetNamedEnemy, EnemyGroupBaseAction, EnemyName, ExtraHealth, MultiplyByPlayerCount, Undefeatable)
OSTREL_FIELDS_DERIVED(GetEnemyReadyState, EnemyGroupBaseAction, storeValue)
OSTREL_FIELDS_DERIVED(SetEnemyActivationOverride, EnemyGroupBaseAction, Override)
OSTREL_FIELDS(EnemyGroupCheck, enemyGroup, EnemyOnTracker, EnemyNotOnTracker)
OSTREL_FIELDS(EnemyGroupHealAll, HealingAmount)
OSTREL_FIELDS(IsEnemyTrackerEmpty, IsEmpty, NotEmpty)
OSTREL_FIELDS(IsEnemyTypeOnTracker, EnemyType, OnTracker, NotOnTracker)
OSTREL_FIELDS(EnemyBannerRemoveFromReserve, Quantity)
OSTREL_FIELDS(EnemyGroupRemoveFromReserve, Enemy, Quantity)
OSTREL_FIELDS(SetAllowEnemyDamageDuringMessages, Value)

}  // namespace MOSK::VARN::Actions
