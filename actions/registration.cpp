/*
 * Enters the graph actions into the action registry, each with a category and marks that describe
 * its fields: which are required, which are meant to hold a variable, and which objects should
 * carry a given component. Small helpers build the marks that several actions share, and the field
 * names in them are plain text. The function runs once while the program starts, through a
 * constant at the end, and can be called again, as the test fixture does for every test, so a
 * repeated registration has to stay harmless.
 */
#include "actions/registration.h"

#include "actions/board_actions.h"
#include "actions/campaign_actions.h"
#include "actions/common_actions.h"
#include "actions/enemy_group_actions.h"
#include "actions/exploration_actions.h"
#include "actions/interface_actions.h"
#include "actions/message_actions.h"
#include "actions/mission_actions.h"
#include "actions/party_actions.h"
#include "actions/spawn_actions.h"
#include "platform/graphs/action_registry.h"
#include "scenario/enemy_group.h"

namespace MOSK::VARN::Actions {

using ostrel::graphs::ActionMeta;
using ostrel::graphs::FsmActionRegistry;

namespace {

// Returns a new value on every call, so marks chained onto one action never reach another.
ActionMeta Varn() { return ActionMeta::In(kCategoryVarn); }

// Component type names as text. A misspelt one would still compile, so the marks share these
// constants instead of repeating the words.
constexpr const char* kGameNode = "MOSK.VARN.GameNode";
constexpr const char* kTile = "MOSK.VARN.Tile";
constexpr const char* kEnemyGroup = "MOSK.VARN.EnemyGroup";
constexpr const char* kEnemyLogic = "MOSK.VARN.EnemyLogic";

// The marks every action on one enemy group carries.
ActionMeta OnGroup() { return Varn().MustCarry({{"Group", kEnemyGroup}, {"Logic", kEnemyLogic}}); }

}  // namespace

// The strings in the marks name fields of the registered class, spelt as in its field list: "Lore"
// for AddLore, and "hero" with a small letter for CheckHero. Renaming a field means changing its
// string here too, which the compiler can't point out. A new action needs its own entry here and
// its header among the includes.
void RegisterActions() {
  RegisterScenarioComponents();

  // Messages.
  FsmActionRegistry::Register<DisplayMessage>(Varn().Required({"Message"}));
  // The two marks on MessageSource say different things: one that the field is to be filled, the
  // other which component its object should have.
  FsmActionRegistry::Register<DisplayMessageAndReveal>(
      Varn().Required({"Message", "MessageSource"}).MustCarry({{"MessageSource", kGameNode}}));
  FsmActionRegistry::Register<DisplayMessageCancelConfirm>(Varn().Required({"Message"}));
  FsmActionRegistry::Register<DisplayMessageChallenge>(Varn().Required({"Message", "ResultPairs"}));
  FsmActionRegistry::Register<DisplayMessageMultipleChoice>(Varn().Required({"Message", "Choices", "CancelChoice"}));
  FsmActionRegistry::Register<DisplayTutorialMessage>(Varn().Required({"Message"}));
  // The two choice messages differ: PlayerIndex is marked as a variable but may stay unset, while
  // HighlightIndex in the next one is required as well.
  FsmActionRegistry::Register<DisplayMessagePlayerChoice>(Varn().Required({"Message"}).VariableOnly({"PlayerIndex"}));
  FsmActionRegistry::Register<DisplayMessageSelectHighlight>(
      Varn().Required({"Message", "HighlightIndex"}).VariableOnly({"HighlightIndex"}));

  // Spawning.
  FsmActionRegistry::Register<SpawnRandomEnemyGroups>(Varn());
  // The qualifier makes the lookup go to MOSK::VARN itself and not to the Actions namespace around
  // this function.
  FsmActionRegistry::Register<VARN::SpawnEnemyGroupsFromSpawnPoints>(Varn().Required({"SpawnPoints"}));
  // OnGroup is not used here: the group is named by GroupToSpawn, and of the shared pair just the
  // Logic mark applies.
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
  // Starts from the shared group marks and names the two extra fields as required. Group and Logic
  // keep their component marks but are not listed as required.
  FsmActionRegistry::Register<SetNamedEnemy>(OnGroup().Required({"EnemyName", "ExtraHealth"}));
  FsmActionRegistry::Register<GetEnemyReadyState>(OnGroup());
  FsmActionRegistry::Register<SetEnemyActivationOverride>(OnGroup());
  // Takes no group object, so it has no component marks; what it needs are the two events for its
  // answer.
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
    // The result field has both marks: it must be filled, and with a variable, since a fixed value
    // could not take the result.
    return Varn().Required({"variableName", "storeValue"}).VariableOnly({"storeValue"});
  };
  FsmActionRegistry::Register<GetMissionFsmBool>(missionGet());
  FsmActionRegistry::Register<GetMissionFsmInt>(missionGet());
  FsmActionRegistry::Register<SetMissionFsmBool>(Varn().Required({"variableName", "value"}));
  FsmActionRegistry::Register<SetMissionFsmInt>(Varn().Required({"variableName", "value"}));
  // Just the left side is marked as a variable. The right side is required but may be a fixed
  // value, as in a comparison of a variable with a number.
  FsmActionRegistry::Register<CheckCondition>(
      Varn().Required({"LeftSide", "RightSide", "TrueEvent", "FalseEvent"}).VariableOnly({"LeftSide"}));
  FsmActionRegistry::Register<WaitFor>(Varn().Required({"LeftSide", "RightSide", "ContinueEvent"}).VariableOnly({"LeftSide"}));
  FsmActionRegistry::Register<WaitForUI>(Varn());

  // Nodes and tiles.
  auto onNode = [&] { return Varn().Required({"Node"}).MustCarry({{"Node", kGameNode}}); };
  // Unlike onNode, this does not make its object required. Actions built on it have a component
  // mark for Tile and list their other required fields themselves.
  auto onTile = [&] { return Varn().MustCarry({{"Tile", kTile}}); };
  // Takes the marks by value and returns the changed copy. It appends to the lists directly, so
  // what the caller has set stays: GetTerrainNodeType keeps gameObject as required and gains
  // storeValue.
  auto store = [&](ActionMeta meta) {
    meta.required.push_back("storeValue");
    meta.variableOnly.push_back("storeValue");
    return meta;
  };
  FsmActionRegistry::Register<HideNode>(onNode());
  // Node is named again beside the new fields, so it stays in the list whether Required adds to
  // the earlier names or replaces them. Do the same when extending another onNode entry.
  FsmActionRegistry::Register<IsNodeVisible>(onNode().Required({"Node", "TrueEvent", "FalseEvent"}));
  FsmActionRegistry::Register<MoveNode>(onNode().Required({"Node", "Position"}));
  FsmActionRegistry::Register<RevealNode>(onNode());
  FsmActionRegistry::Register<SetGameNodeType>(onNode());
  FsmActionRegistry::Register<SetNodeTransparency>(onNode().Required({"Node", "IsTransparent"}));
  FsmActionRegistry::Register<SetTerrainIsUnique>(onNode());
  FsmActionRegistry::Register<SetTokenType>(onNode());
  FsmActionRegistry::Register<HideTile>(onTile());
  FsmActionRegistry::Register<HighlightTileSpace>(onTile());
  FsmActionRegistry::Register<IsTileExplored>(onTile().Required({"TrueEvent", "FalseEvent"}));
  FsmActionRegistry::Register<IsTileRevealed>(onTile().Required({"TrueEvent", "FalseEvent"}));
  FsmActionRegistry::Register<CheckSpaceTrait>(Varn().Required({"TraitToCheck", "HasTrait", "LacksTrait"}));
  FsmActionRegistry::Register<HideThisNode>(Varn());
  FsmActionRegistry::Register<GetStartTileId>(store(Varn()));
  // The object field is called gameObject here and Node in the two entries that follow, so
  // onNode's marks would not fit.
  FsmActionRegistry::Register<GetTerrainNodeType>(
      store(Varn().Required({"gameObject"}).MustCarry({{"gameObject", kGameNode}})));
  FsmActionRegistry::Register<GetTileId>(store(Varn().MustCarry({{"Node", kGameNode}})));
  FsmActionRegistry::Register<GetTileSpaceIndex>(store(Varn().MustCarry({{"Node", kGameNode}})));
  FsmActionRegistry::Register<LockUnlockEncounter>(Varn());
  FsmActionRegistry::Register<SetTileSepiaValue>(Varn().MustCarry({{"Tile", kTile}}));
  FsmActionRegistry::Register<SetTileState>(Varn().MustCarry({{"Tile", kTile}}));

  // Exploration, reveal and sections.
  FsmActionRegistry::Register<RevealTile>(onTile());
  // The tile is given by its id in a variable, not by an object, so there is no component to ask
  // for.
  FsmActionRegistry::Register<ExploreTile>(Varn().Required({"TileId"}).VariableOnly({"TileId"}));
  FsmActionRegistry::Register<SetSectionVisibility>(Varn().Required({"SectionId", "IsVisible"}));
  FsmActionRegistry::Register<SyncSectionVisuals>(Varn().Required({"SectionId"}));
  FsmActionRegistry::Register<RevealTerrainNodes>(Varn());
  FsmActionRegistry::Register<RevealRandomEncounters>(Varn());
  FsmActionRegistry::Register<MoveGameObjectToRandomSpace>(Varn().Required({"GameObject"}));

  // The party and its heroes.
  FsmActionRegistry::Register<AddItemToInventory>(Varn());
  FsmActionRegistry::Register<SpawnItem>(Varn());
  // Either Item or ItemId is enough to name what goes, so neither can be marked as required.
  FsmActionRegistry::Register<RemoveItemFromInventory>(Varn());
  FsmActionRegistry::Register<IsItemInInventory>(Varn().Required({"Item", "InInventory", "NotInInventory"}));
  FsmActionRegistry::Register<AddQuestReward>(Varn());
  // The mark does not replace handling in the action: AddLore still runs and finishes when Lore is
  // unset, as its test shows.
  FsmActionRegistry::Register<AddLore>(Varn().Required({"Lore"}));
  FsmActionRegistry::Register<AwardXP>(Varn().Required({"XP"}));
  // The skill itself is checked by the action's ErrorCheck. The variable mark does not stop a
  // fixed index at run time: the tests run AddSkill and AwardTitle with plain numbers.
  FsmActionRegistry::Register<AddSkill>(Varn().Required({"PlayerIndex"}).VariableOnly({"PlayerIndex"}));
  FsmActionRegistry::Register<AwardTitle>(Varn().Required({"PlayerIndex"}).VariableOnly({"PlayerIndex"}));
  FsmActionRegistry::Register<IsTitleEarned>(Varn().Required({"Title", "AlreadyEarned", "NotEarned"}));
  // The mark covers a field left unset; the range from 1 to 4 is checked by the action's
  // ErrorCheck.
  FsmActionRegistry::Register<AwardClassSkill>(Varn().Required({"XpAwarded"}));
  FsmActionRegistry::Register<ModifyCorruption>(Varn().Required({"PlayerIndex"}).VariableOnly({"PlayerIndex"}));
  // HeroIndex is not required, because with AllHeroes set the action runs without one.
  FsmActionRegistry::Register<DefeatHero>(Varn().VariableOnly({"HeroIndex"}));
  FsmActionRegistry::Register<HealHero>(Varn().VariableOnly({"HeroIndex"}));
  // ResultIndex has no mark, so a graph that needs just the yes or no can leave it alone.
  FsmActionRegistry::Register<CheckHero>(Varn().Required({"hero", "HeroInPlayEvent", "HeroNotInPlayEvent"}));
  FsmActionRegistry::Register<StoreRandomHero>(Varn().Required({"PlayerIndexVariable"}));
  // General actions.
  {
    namespace C = MOSK::Common::Actions;
    // A second category for actions of general use. The block keeps this helper and the short
    // namespace name C away from the rest of the function.
    auto common = [] { return ActionMeta::In(C::kCategoryCommon); };
    // This class sits in MOSK::Common, one level above the namespace that C stands for, so its
    // name is written out.
    FsmActionRegistry::Register<MOSK::Common::SendRandomEventGrabbag>(common().Required({"Memory"}));
    FsmActionRegistry::Register<C::Delay>(common());
    FsmActionRegistry::Register<C::ExecuteEvent>(common().Required({"Target", "EventName"}));
    FsmActionRegistry::Register<C::GetFlag>(common().Required({"boolVariable"}).VariableOnly({"boolVariable"}));
    FsmActionRegistry::Register<C::SetFlag>(
        common().Required({"boolVariable", "boolValue"}).VariableOnly({"boolVariable"}));
    FsmActionRegistry::Register<C::WaitForFlag>(
        common().Required({"boolVariable", "EventToFire"}).VariableOnly({"boolVariable"}));
    FsmActionRegistry::Register<C::FocusCameraOnObjects>(common().UnitSliders({"ZoomPercentage"}));
    FsmActionRegistry::Register<C::FocusCameraOnWorldPositions>(common().UnitSliders({"ZoomPercentage"}));
    FsmActionRegistry::Register<C::HighlightLocations>(common());
    FsmActionRegistry::Register<C::ClearLocationHighlights>(common());
    FsmActionRegistry::Register<C::PlaySoundFX>(common().Required({"SoundGroup"}).UnitSliders({"Volume"}));
    FsmActionRegistry::Register<C::SetCameraInputEnabled>(common());
    FsmActionRegistry::Register<C::StoreKey>(common().Required({"StoreResult"}).VariableOnly({"StoreResult"}));
    FsmActionRegistry::Register<C::RunFSM>(common().VariableOnly({"storeID"}));
    // The runtime's actions under the names graph data uses; their marks are the runtime's.
    FsmActionRegistry::Register<C::BoolAllTrue>(common().Required({"boolVariables"}));
    // The three checks and SetBool are filed under the Varn category although their classes come
    // from the common namespace; BoolAllTrue and the others around them stay under the common one.
    FsmActionRegistry::Register<C::CheckAllTrue>(Varn().Required({"boolVariables"}));
    FsmActionRegistry::Register<C::CheckAnyTrue>(Varn().Required({"boolVariables"}));
    FsmActionRegistry::Register<C::CheckBool>(Varn().Required({"boolVariable"}));
    FsmActionRegistry::Register<C::SetBool>(Varn().Required({"variableName"}));
    FsmActionRegistry::Register<C::FinishFSM>(common());
    FsmActionRegistry::Register<C::RandomEvent>(common());
    FsmActionRegistry::Register<C::RandomInt>(common().Required({"storeResult"}).VariableOnly({"storeResult"}));
    FsmActionRegistry::Register<C::SendRandomEvent>(common().Required({"events"}));
  }

  // Interface control.
  FsmActionRegistry::Register<ClearForcedUI>(Varn());
  FsmActionRegistry::Register<SetForcedUI>(Varn().Required({"IsForced"}));
  FsmActionRegistry::Register<SetLockedUI>(Varn().Required({"IsLocked"}));
  FsmActionRegistry::Register<ShowTutorialArrow>(Varn());
  FsmActionRegistry::Register<HideTutorialArrows>(Varn());
  FsmActionRegistry::Register<SetHeroHighlights>(Varn().Required({"SelectionStorage"}));
  FsmActionRegistry::Register<ClearHeroHighlights>(Varn());
  FsmActionRegistry::Register<SelectMenuIndex>(Varn());
  FsmActionRegistry::Register<UnselectMenuItem>(Varn());

  // Adventure, campaign and rules.
  constexpr const char* kThreatEvent = "MOSK.VARN.ThreatEvent";
  FsmActionRegistry::Register<EndGame>(Varn());
  FsmActionRegistry::Register<ProceedToNextGame>(Varn());
  FsmActionRegistry::Register<EndCampaign>(Varn());
  FsmActionRegistry::Register<SaveGame>(Varn());
  FsmActionRegistry::Register<SetNextAdventure>(Varn());
  FsmActionRegistry::Register<AddAlternativeAdventure>(Varn());
  FsmActionRegistry::Register<SetNextCutsceneId>(Varn());
  // Just the Normal field is required, so the action's other fields can be left unset.
  FsmActionRegistry::Register<DifficultySwitch>(Varn().Required({"Normal"}));
  FsmActionRegistry::Register<SetObjective>(Varn());
  FsmActionRegistry::Register<SetRestEpilogue>(Varn());
  FsmActionRegistry::Register<AddAdventureRule>(Varn());
  FsmActionRegistry::Register<RemoveAdventureRule>(Varn());
  // Adding and removing carry the same marks, and the component name is local to this function
  // because these two entries are its only users.
  FsmActionRegistry::Register<AddThreatEvent>(
      Varn().Required({"ThreatEvent"}).MustCarry({{"ThreatEvent", kThreatEvent}}));
  FsmActionRegistry::Register<RemoveThreatEvent>(
      Varn().Required({"ThreatEvent"}).MustCarry({{"ThreatEvent", kThreatEvent}}));
  FsmActionRegistry::Register<SetMaxThreat>(Varn());
  FsmActionRegistry::Register<SetDarknessMessageOverride>(Varn());
  FsmActionRegistry::Register<SetBoardVisibility>(Varn());
  FsmActionRegistry::Register<SetWeatherEffect>(Varn());
  FsmActionRegistry::Register<SetPageVisibility>(Varn());
  FsmActionRegistry::Register<EditStoryBackground>(Varn().Required({"Effect", "Image"}));
}

namespace {
// The comma expression turns a call without a result into a value, so registration happens while
// the program's globals are set up. The registry must therefore be usable at that early point.
// When this code sits in a static library, a linker may leave it out unless something refers to
// it; an explicit call to RegisterActions avoids that.
[[maybe_unused]] const bool g_registered = (RegisterActions(), true);
}  // namespace

}  // namespace MOSK::VARN::Actions
