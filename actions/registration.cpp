#include "actions/registration.h"

#include "actions/enemy_group_actions.h"
#include "actions/message_actions.h"
#include "actions/mission_actions.h"
#include "actions/spawn_actions.h"
#include "platform/graphs/action_registry.h"
#include "scenario/enemy_group.h"

namespace MOSK::VARN::Actions {

using ostrel::graphs::ActionMeta;
using ostrel::graphs::FsmActionRegistry;

namespace {

ActionMeta Varn() { return ActionMeta::In(kCategoryVarn); }

constexpr const char* kGameNode = "MOSK.VARN.GameNode";
constexpr const char* kTile = "MOSK.VARN.Tile";
constexpr const char* kEnemyGroup = "MOSK.VARN.EnemyGroup";
constexpr const char* kEnemyLogic = "MOSK.VARN.EnemyLogic";

// The marks every action on one enemy group carries.
ActionMeta OnGroup() { return Varn().MustCarry({{"Group", kEnemyGroup}, {"Logic", kEnemyLogic}}); }

}  // namespace

void RegisterActions() {
  RegisterScenarioComponents();

  // Messages.
  FsmActionRegistry::Register<DisplayMessage>(Varn().Required({"Message"}));
  FsmActionRegistry::Register<DisplayMessageAndReveal>(
      Varn().Required({"Message", "MessageSource"}).MustCarry({{"MessageSource", kGameNode}}));
  FsmActionRegistry::Register<DisplayMessageCancelConfirm>(Varn().Required({"Message"}));
  FsmActionRegistry::Register<DisplayMessageChallenge>(Varn().Required({"Message", "ResultPairs"}));
  FsmActionRegistry::Register<DisplayMessageMultipleChoice>(Varn().Required({"Message", "Choices", "CancelChoice"}));
  FsmActionRegistry::Register<DisplayTutorialMessage>(Varn().Required({"Message"}));
  FsmActionRegistry::Register<DisplayMessagePlayerChoice>(Varn().Required({"Message"}).VariableOnly({"PlayerIndex"}));
  FsmActionRegistry::Register<DisplayMessageSelectHighlight>(
      Varn().Required({"Message", "HighlightIndex"}).VariableOnly({"HighlightIndex"}));

  // Spawning.
  FsmActionRegistry::Register<SpawnRandomEnemyGroups>(Varn());
  FsmActionRegistry::Register<VARN::SpawnEnemyGroupsFromSpawnPoints>(Varn().Required({"SpawnPoints"}));
  FsmActionRegistry::Register<SpawnEnemyGroup>(
      Varn().Required({"GroupToSpawn", "Succeeded", "Failed"}).MustCarry({{"Logic", kEnemyLogic}}));

  // Enemy groups.
  FsmActionRegistry::Register<EnemyGroupActivate>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupAddToTracker>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupDefeat>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupExhaust>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupHeal>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupRefresh>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupRemove>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupResetStats>(OnGroup());
  FsmActionRegistry::Register<SetNamedEnemy>(OnGroup().Required({"EnemyName", "ExtraHealth"}));
  FsmActionRegistry::Register<GetEnemyReadyState>(OnGroup());
  FsmActionRegistry::Register<SetEnemyActivationOverride>(OnGroup());
  FsmActionRegistry::Register<EnemyGroupCheck>(Varn().Required({"EnemyOnTracker", "EnemyNotOnTracker"}));
  FsmActionRegistry::Register<EnemyGroupHealAll>(Varn());
  FsmActionRegistry::Register<EnemyGroupRemoveAll>(Varn());
  FsmActionRegistry::Register<IsEnemyTrackerEmpty>(Varn().Required({"IsEmpty", "NotEmpty"}));
  FsmActionRegistry::Register<IsEnemyTypeOnTracker>(Varn().Required({"OnTracker", "NotOnTracker"}));
  FsmActionRegistry::Register<EnemyBannerRemoveFromReserve>(Varn());
  FsmActionRegistry::Register<EnemyGroupRemoveFromReserve>(Varn());
  FsmActionRegistry::Register<SetAllowEnemyDamageDuringMessages>(Varn());

  // Mission variables, conditions and waits.
  auto missionGet = [&] {
    return Varn().Required({"variableName", "storeValue"}).VariableOnly({"storeValue"});
  };
  FsmActionRegistry::Register<GetMissionFsmBool>(missionGet());
  FsmActionRegistry::Register<GetMissionFsmInt>(missionGet());
  FsmActionRegistry::Register<SetMissionFsmBool>(Varn().Required({"variableName", "value"}));
  FsmActionRegistry::Register<SetMissionFsmInt>(Varn().Required({"variableName", "value"}));
  FsmActionRegistry::Register<CheckCondition>(
      Varn().Required({"LeftSide", "RightSide", "TrueEvent", "FalseEvent"}).VariableOnly({"LeftSide"}));
  FsmActionRegistry::Register<WaitFor>(Varn().Required({"LeftSide", "RightSide", "ContinueEvent"}).VariableOnly({"LeftSide"}));
  FsmActionRegistry::Register<WaitForUI>(Varn());
}

namespace {
[[maybe_unused]] const bool g_registered = (RegisterActions(), true);
}  // namespace

}  // namespace MOSK::VARN::Actions
