/*
 * Checks that the action registry, once RegisterActions() has run, offers the graph actions under
 * the names, field orders and categories that graph data relies on. Table() holds the expected
 * catalogue, and the first test walks it, looks up each name and sends a new instance through JSON
 * and back. The other tests pin single defaults, the error for a misspelled field, the component
 * types that must be known, and the marks and constraints on chosen fields. Expected values are
 * written out by hand instead of being read from the action classes, so renaming or reordering a
 * field there fails here until the table is changed too.
 */
#include "actions/registration.h"

#include <gtest/gtest.h>

#include "platform/engine/io/component_registry.h"
#include "platform/graphs/action_registry.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::FsmActionRegistry;

// One expected action. It is a plain aggregate, so the rows of Table() can be written as brace
// lists in the order of these members.
struct Entry {
  const char* name;
  // Position counts: the test compares this list with the registered one element by element. An
  // empty list states that the action has no authored fields, as for HideThisNode or SaveGame.
  std::vector<std::string> fields;
  // Must stay the last member: a row that gives just a name and a field list then falls back to
  // "VARN", and only rows of another category spell it out.
  const char* category = "VARN";
};

// The names graph data uses and the authored fields in their order.
const std::vector<Entry>& Table() {
  // Fields that open the list of the DisplayMessage family and DisplayTutorialMessage.
  // MessageSource is left to the rows because DisplayMessagePlayerChoice and
  // DisplayMessageSelectHighlight go on with other fields at that place.
  static const std::vector<std::string> message = {"Message", "IgnoreLog", "MessageLocation", "OverridePopupDialog",
                                                   "PopupOverride"};
  // Builds a row's list from a shared beginning and the action's own fields. Both vectors come in
  // by value, so appending changes a copy and the shared list stays as it is for the next row. For
  // example, with(tile, {"TrueEvent", "FalseEvent"}) gives SpecifyGameObject, TileId, Tile,
  // TrueEvent, FalseEvent.
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  // Shared by the actions that begin with exactly these two fields. EnemyGroupCheck writes its
  // list out because its first field is spelled enemyGroup and no Logic follows.
  static const std::vector<std::string> group = {"Group", "Logic"};
  // Beginning of the four Get/SetMissionFsm rows. The lower-case first letters are part of the
  // field names, and the comparison is case-sensitive, so they must not be brought in line with
  // the capitalised names elsewhere.
  static const std::vector<std::string> mission = {"gameObject", "fsmName", "variableName"};
  // Only for actions that take all three fields in this order. SetTileState and SetTileSepiaValue
  // start at Tile, and ExploreTile starts at TileId, so those rows are written in full.
  static const std::vector<std::string> tile = {"SpecifyGameObject", "TileId", "Tile"};
  // A new action needs a row here, since the test walks this table and not the registry. Neither
  // part of a name can be derived: SpawnEnemyGroupsFromSpawnPoints and SendRandomEventGrabbag have
  // no ".Actions." in theirs, and CheckAllTrue, CheckAnyTrue, CheckBool and SetBool carry the
  // "VARN" category although their names start with MOSK.Common.
  static const std::vector<Entry> table = {
      {"MOSK.VARN.Actions.DisplayMessage", with(message, {"MessageSource"})},
      {"MOSK.VARN.Actions.DisplayMessageAndReveal", with(message, {"MessageSource"})},
      {"MOSK.VARN.Actions.DisplayMessageCancelConfirm", with(message, {"MessageSource", "ConfirmLabel", "CancelLabel"})},
      {"MOSK.VARN.Actions.DisplayMessageChallenge", with(message, {"MessageSource", "Sum", "ResultPairs"})},
      {"MOSK.VARN.Actions.DisplayMessageMultipleChoice", with(message, {"MessageSource", "Choices", "CancelChoice"})},
      {"MOSK.VARN.Actions.DisplayTutorialMessage",
       with(message, {"MessageSource", "WaitForUI", "UIToWaitFor", "ClearArrowsOnExit"})},
      {"MOSK.VARN.Actions.DisplayMessagePlayerChoice", with(message, {"CanSkip", "PlayerIndex", "SkipEvent"})},
      {"MOSK.VARN.Actions.DisplayMessageSelectHighlight", with(message, {"Positions", "HighlightIndex"})},
      {"MOSK.VARN.Actions.SpawnRandomEnemyGroups",
       {"Message", "MessageLocation", "Filter", "Points", "ExcludeGameEnemyPts", "RestrictToSections", "ForcedSectionIds"}},
      {"MOSK.VARN.SpawnEnemyGroupsFromSpawnPoints", {"SpawnPoints", "SpawnPointsEnemyPoints", "EnemyPoints"}},
      {"MOSK.VARN.Actions.SpawnEnemyGroup",
       {"Message", "GroupToSpawn", "SpecifySize", "GroupSize", "IgnoreCost", "AdditionalPoints", "RandomBonuses",
        "Bonuses", "Logic", "SpawnPosition", "FocusCamera", "Succeeded", "Failed"}},
      {"MOSK.VARN.Actions.EnemyGroupActivate", group},
      {"MOSK.VARN.Actions.EnemyGroupAddToTracker", group},
      {"MOSK.VARN.Actions.EnemyGroupDefeat", with(group, {"ForceDelete"})},
      {"MOSK.VARN.Actions.EnemyGroupExhaust", group},
      {"MOSK.VARN.Actions.EnemyGroupHeal", with(group, {"HealingAmount"})},
      {"MOSK.VARN.Actions.EnemyGroupRefresh", group},
      {"MOSK.VARN.Actions.EnemyGroupRemove", group},
      {"MOSK.VARN.Actions.EnemyGroupResetStats", with(group, {"IncludeBonuses"})},
      {"MOSK.VARN.Actions.SetNamedEnemy", with(group, {"EnemyName", "ExtraHealth", "MultiplyByPlayerCount", "Undefeatable"})},
      {"MOSK.VARN.Actions.GetEnemyReadyState", with(group, {"storeValue"})},
      {"MOSK.VARN.Actions.SetEnemyActivationOverride", with(group, {"Override"})},
      {"MOSK.VARN.Actions.EnemyGroupCheck", {"enemyGroup", "EnemyOnTracker", "EnemyNotOnTracker"}},
      {"MOSK.VARN.Actions.EnemyGroupHealAll", {"HealingAmount"}},
      {"MOSK.VARN.Actions.EnemyGroupRemoveAll", {}},
      {"MOSK.VARN.Actions.IsEnemyTrackerEmpty", {"IsEmpty", "NotEmpty"}},
      {"MOSK.VARN.Actions.IsEnemyTypeOnTracker", {"EnemyType", "OnTracker", "NotOnTracker"}},
      {"MOSK.VARN.Actions.EnemyBannerRemoveFromReserve", {"Quantity"}},
      {"MOSK.VARN.Actions.EnemyGroupRemoveFromReserve", {"Enemy", "Quantity"}},
      {"MOSK.VARN.Actions.SetAllowEnemyDamageDuringMessages", {"Value"}},
      {"MOSK.VARN.Actions.GetMissionFsmBool", with(mission, {"storeValue"})},
      {"MOSK.VARN.Actions.GetMissionFsmInt", with(mission, {"storeValue"})},
      {"MOSK.VARN.Actions.SetMissionFsmBool", with(mission, {"value"})},
      {"MOSK.VARN.Actions.SetMissionFsmInt", with(mission, {"operation", "value"})},
      {"MOSK.VARN.Actions.CheckCondition", {"LeftSide", "Operator", "RightSide", "TrueEvent", "FalseEvent"}},
      {"MOSK.VARN.Actions.WaitFor", {"LeftSide", "Operator", "RightSide", "ContinueEvent"}},
      {"MOSK.VARN.Actions.WaitForUI", {"UIToWaitFor"}},
      // Nodes and tiles.
      {"MOSK.VARN.Actions.HideNode", {"Node", "PerformPreHideAnim"}},
      {"MOSK.VARN.Actions.IsNodeVisible", {"Node", "TrueEvent", "FalseEvent"}},
      {"MOSK.VARN.Actions.MoveNode", {"Node", "Position", "Tween"}},
      {"MOSK.VARN.Actions.RevealNode", {"Node", "Highlight", "Animate"}},
      {"MOSK.VARN.Actions.SetNodeTransparency", {"Node", "IsTransparent"}},
      {"MOSK.VARN.Actions.SetGameNodeType", {"Node", "Type"}},
      {"MOSK.VARN.Actions.SetTerrainIsUnique", {"Node", "IsUnique"}},
      {"MOSK.VARN.Actions.SetTokenType", {"Node", "Type"}},
      {"MOSK.VARN.Actions.HideTile", tile},
      {"MOSK.VARN.Actions.HighlightTileSpace", with(tile, {"FocusCamera", "SpecifyIndex", "IndexSpace"})},
      {"MOSK.VARN.Actions.IsTileExplored", with(tile, {"TrueEvent", "FalseEvent"})},
      {"MOSK.VARN.Actions.IsTileRevealed", with(tile, {"TrueEvent", "FalseEvent"})},
      {"MOSK.VARN.Actions.CheckSpaceTrait", {"TraitToCheck", "HasTrait", "LacksTrait"}},
      {"MOSK.VARN.Actions.HideThisNode", {}},
      {"MOSK.VARN.Actions.GetStartTileId", {"storeValue"}},
      {"MOSK.VARN.Actions.GetTerrainNodeType", {"gameObject", "storeValue"}},
      {"MOSK.VARN.Actions.GetTileId", {"Self", "Node", "storeValue"}},
      {"MOSK.VARN.Actions.GetTileSpaceIndex", {"Self", "Node", "storeValue"}},
      {"MOSK.VARN.Actions.LockUnlockEncounter", {"Encounter", "Unlock"}},
      {"MOSK.VARN.Actions.SetTileSepiaValue", {"Tile", "IsSepia"}},
      {"MOSK.VARN.Actions.SetTileState", {"Tile", "IsVisible", "IsExplored"}},
      // Exploration, reveal and sections.
      {"MOSK.VARN.Actions.RevealTile", with(tile, {"FocusCamera"})},
      {"MOSK.VARN.Actions.ExploreTile",
       {"TileId", "OverrideDefaultIntro", "MessageOverride", "SkipIntro", "SkipAdjacentSectionEvent", "NoInspiration",
        "SkipOutro"}},
      {"MOSK.VARN.Actions.SetSectionVisibility", {"SectionId", "IsVisible", "TileIdsToIgnore"}},
      {"MOSK.VARN.Actions.SyncSectionVisuals", {"SectionId"}},
      {"MOSK.VARN.Actions.RevealTerrainNodes", {"TerrainNodes"}},
      {"MOSK.VARN.Actions.RevealRandomEncounters", {"Positions"}},
      {"MOSK.VARN.Actions.MoveGameObjectToRandomSpace",
       {"GameObject", "Animate", "FocusCamera", "RestrictToSections", "ForcedSectionIds"}},
      // The party and its heroes.
      {"MOSK.VARN.Actions.AddItemToInventory", {"Item"}},
      {"MOSK.VARN.Actions.SpawnItem", {"Model", "Message", "SpawnPoint"}},
      {"MOSK.VARN.Actions.RemoveItemFromInventory", {"Item", "ItemId"}},
      {"MOSK.VARN.Actions.IsItemInInventory", {"Item", "InInventory", "NotInInventory"}},
      {"MOSK.VARN.Actions.AddQuestReward", {"Rewards"}},
      {"MOSK.VARN.Actions.AddLore", {"Lore"}},
      {"MOSK.VARN.Actions.AwardXP", {"XP"}},
      {"MOSK.VARN.Actions.AddSkill", {"Skill", "PlayerIndex"}},
      {"MOSK.VARN.Actions.AwardTitle", {"Title", "PlayerIndex"}},
      {"MOSK.VARN.Actions.IsTitleEarned", {"Title", "AlreadyEarned", "NotEarned"}},
      {"MOSK.VARN.Actions.AwardClassSkill", {"XpAwarded"}},
      {"MOSK.VARN.Actions.ModifyCorruption", {"PlayerIndex", "Corruption"}},
      {"MOSK.VARN.Actions.DefeatHero", {"AllHeroes", "HeroIndex"}},
      {"MOSK.VARN.Actions.HealHero", {"AllHeroes", "HeroIndex"}},
      {"MOSK.VARN.Actions.CheckHero", {"hero", "ResultIndex", "HeroInPlayEvent", "HeroNotInPlayEvent"}},
      {"MOSK.VARN.Actions.StoreRandomHero", {"PlayerIndexVariable"}},
      // General actions.
      {"MOSK.Common.SendRandomEventGrabbag", {"Events", "Memory"}, "MOSK Common"},
      {"MOSK.Common.Actions.Delay", {"Seconds"}, "MOSK Common"},
      {"MOSK.Common.Actions.ExecuteEvent", {"Target", "EventName"}, "MOSK Common"},
      {"MOSK.Common.Actions.GetFlag", {"boolVariable", "isTrue", "isFalse"}, "MOSK Common"},
      {"MOSK.Common.Actions.SetFlag", {"boolVariable", "boolValue"}, "MOSK Common"},
      {"MOSK.Common.Actions.WaitForFlag", {"boolVariable", "Value", "EventToFire"}, "MOSK Common"},
      {"MOSK.Common.Actions.FocusCameraOnObjects", {"Duration", "ZoomPercentage", "OverrideDefaults", "GameObjects"},
       "MOSK Common"},
      {"MOSK.Common.Actions.FocusCameraOnWorldPositions", {"Duration", "ZoomPercentage", "OverrideDefaults", "Positions"},
       "MOSK Common"},
      {"MOSK.Common.Actions.HighlightLocations", {"Positions", "ClearOnExit"}, "MOSK Common"},
      {"MOSK.Common.Actions.ClearLocationHighlights", {}, "MOSK Common"},
      {"MOSK.Common.Actions.PlaySoundFX", {"SoundGroup", "Delay", "Volume"}, "MOSK Common"},
      {"MOSK.Common.Actions.SetCameraInputEnabled", {"IsEnabled"}, "MOSK Common"},
      {"MOSK.Common.Actions.StoreKey", {"Key", "StoreResult"}, "MOSK Common"},
      {"MOSK.Common.Actions.RunFSM", {"fsmTemplateControl", "storeID", "finishEvent"}, "MOSK Common"},
      {"MOSK.Common.Actions.BoolAllTrue", {"boolVariables", "sendEvent", "storeResult", "everyFrame"}, "MOSK Common"},
      {"MOSK.Common.Actions.CheckAllTrue", {"boolVariables", "sendEvent", "storeResult", "everyFrame"}},
      {"MOSK.Common.Actions.CheckAnyTrue", {"boolVariables", "sendEvent", "storeResult", "everyFrame"}},
      {"MOSK.Common.Actions.CheckBool", {"boolVariable", "isTrue", "isFalse", "everyFrame"}},
      {"MOSK.Common.Actions.SetBool", {"gameObject", "fsmName", "variableName", "setValue", "everyFrame"}},
      {"MOSK.Common.Actions.FinishFSM", {}, "MOSK Common"},
      {"MOSK.Common.Actions.RandomEvent", {"delay", "noRepeat"}, "MOSK Common"},
      {"MOSK.Common.Actions.RandomInt", {"min", "max", "storeResult", "inclusiveMax", "noRepeat"}, "MOSK Common"},
      {"MOSK.Common.Actions.SendRandomEvent", {"events", "weights", "delay"}, "MOSK Common"},
      // Interface control.
      {"MOSK.VARN.Actions.ClearForcedUI", {"ForcedElement"}},
      {"MOSK.VARN.Actions.SetForcedUI", {"ForcedElement", "IsForced"}},
      {"MOSK.VARN.Actions.SetLockedUI", {"SetAll", "Element", "IsLocked"}},
      {"MOSK.VARN.Actions.ShowTutorialArrow", {"Element", "Orientation", "ClearCurrentArrows"}},
      {"MOSK.VARN.Actions.HideTutorialArrows", {}},
      {"MOSK.VARN.Actions.SetHeroHighlights", {"SelectionStorage"}},
      {"MOSK.VARN.Actions.ClearHeroHighlights", {}},
      {"MOSK.VARN.Actions.SelectMenuIndex", {"Menu", "Index"}},
      {"MOSK.VARN.Actions.UnselectMenuItem", {"Menu"}},
      // Adventure, campaign and rules.
      {"MOSK.VARN.Actions.EndGame", {"Success"}},
      {"MOSK.VARN.Actions.ProceedToNextGame", {}},
      {"MOSK.VARN.Actions.EndCampaign", {"Victory"}},
      {"MOSK.VARN.Actions.SaveGame", {}},
      {"MOSK.VARN.Actions.SetNextAdventure", {"Adventure"}},
      {"MOSK.VARN.Actions.AddAlternativeAdventure", {"Adventure"}},
      {"MOSK.VARN.Actions.SetNextCutsceneId", {"CutsceneId"}},
      {"MOSK.VARN.Actions.DifficultySwitch", {"Normal", "Hard", "Adventure"}},
      {"MOSK.VARN.Actions.SetObjective", {"Message"}},
      {"MOSK.VARN.Actions.SetRestEpilogue", {"Message"}},
      {"MOSK.VARN.Actions.AddAdventureRule", {"AdventureRule"}},
      {"MOSK.VARN.Actions.RemoveAdventureRule", {"RuleToRemoveKey"}},
      {"MOSK.VARN.Actions.AddThreatEvent", {"ThreatEvent", "OverrideDefaultThreat", "ThreatValue"}},
      {"MOSK.VARN.Actions.RemoveThreatEvent", {"ThreatEvent"}},
      {"MOSK.VARN.Actions.SetMaxThreat", {"MaxThreat"}},
      {"MOSK.VARN.Actions.SetDarknessMessageOverride", {"Message"}},
      {"MOSK.VARN.Actions.SetBoardVisibility", {"BoardIndex", "Visible"}},
      {"MOSK.VARN.Actions.SetWeatherEffect", {"Effect", "ApplyOnBoard1", "ApplyOnBoard2"}},
      {"MOSK.VARN.Actions.SetPageVisibility", {"Page", "IsVisible"}},
      {"MOSK.VARN.Actions.EditStoryBackground", {"Effect", "Image"}},
  };
  // The table is a function-local static, built on the first call and alive until the program
  // ends, so callers may keep references to its rows.
  return table;
}

// For each row, compares the registered category and field list with the expected ones, then
// checks that a new instance written to JSON and read into a second instance gives the same JSON
// again.
TEST(RegistrationTest, EveryActionResolvesWithItsFieldsInOrder) {
  // Every test makes this call itself, so a single test picked out by a filter still finds the
  // registry filled, whatever the order of the tests.
  RegisterActions();
  for (const Entry& e : Table()) {
    const ostrel::graphs::ActionTypeInfo* info = FsmActionRegistry::Find(e.name);
    // ASSERT leaves the whole test, because the lines below dereference info; rows after the first
    // missing name are then not looked at. The EXPECT checks let the loop go on, so one run can
    // report several differing rows.
    ASSERT_NE(info, nullptr) << e.name;
    EXPECT_EQ(info->category, e.category) << e.name;
    std::vector<std::string> names;
    // The names are copied into strings so that both sides of the comparison are the same vector
    // type and a failure prints the two lists side by side.
    for (const auto& field : info->fields->fields()) names.push_back(std::string(field.name()));
    // Vectors are equal only with the same length and the same names at the same places.
    // IsNodeVisible with FalseEvent before TrueEvent would fail, just as a missing or an extra
    // field would.
    EXPECT_EQ(names, e.fields) << e.name;

    // The defaults survive the data form.
    auto made = FsmActionRegistry::Create(e.name);
    ASSERT_NE(made, nullptr) << e.name;
    // The state of an untouched instance, so this is the action's set of defaults in the form in
    // which graph data holds them.
    const ostrel::Json data = FsmActionRegistry::FieldsToJson(*made);
    auto again = FsmActionRegistry::Create(e.name);
    // The last argument is the path that a read error puts in front of the field name. Passing the
    // action's name makes such an error say which row caused it; the exception is not caught here
    // and so fails the test.
    FsmActionRegistry::FieldsFromJson(*again, data, e.name);
    // The comparison is between two JSON forms, not two action objects, so the action classes need
    // no equality operator of their own.
    EXPECT_EQ(FsmActionRegistry::FieldsToJson(*again), data) << e.name;
  }
}

// Pins the starting values of chosen fields, which matter because graph data that leaves a field
// out gives no other value for it. Only fields named in the rows are checked, not the full set of
// each action.
TEST(RegistrationTest, DefaultsOfTheConstructorAndTheReset) {
  RegisterActions();
  struct Row {
    const char* name;
    const char* field;
    // Held as JSON so that one table can mix numbers, booleans, strings, objects and arrays and
    // still be checked by a single comparison.
    ostrel::Json value;
  };
  // The shape is pinned along with the value. WaitForFlag's Value is a bare true, while SetFlag's
  // boolValue is an object with a "value" member, so changing a field from one kind to the other
  // fails even if the default stays true. Defaults also belong to the action and not to the field
  // name: MessageLocation starts at 0, 2 or 4 depending on the action. GameObjects expects an
  // array with one null element, which differs from an empty array.
  const std::vector<Row> rows = {
      {"MOSK.VARN.Actions.DisplayMessageAndReveal", "MessageLocation", 2},
      {"MOSK.VARN.Actions.DisplayMessage", "MessageLocation", 0},
      {"MOSK.VARN.Actions.DisplayTutorialMessage", "ClearArrowsOnExit", true},
      {"MOSK.VARN.Actions.DisplayMessageCancelConfirm", "ConfirmLabel", ostrel::Json{{"Key", "UI_CONFIRM"}}},
      {"MOSK.VARN.Actions.SpawnRandomEnemyGroups", "MessageLocation", 4},
      {"MOSK.VARN.Actions.SpawnEnemyGroup", "GroupSize", ostrel::Json{{"value", 1}}},
      {"MOSK.VARN.Actions.SpawnEnemyGroup", "FocusCamera", true},
      {"MOSK.VARN.Actions.SpawnEnemyGroup", "Succeeded", "FINISHED"},
      {"MOSK.VARN.Actions.EnemyGroupResetStats", "IncludeBonuses", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.SetNamedEnemy", "MultiplyByPlayerCount", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.SetNamedEnemy", "Undefeatable", ostrel::Json{{"value", false}}},
      {"MOSK.VARN.Actions.EnemyBannerRemoveFromReserve", "Quantity", ostrel::Json{{"value", 1}}},
      {"MOSK.VARN.Actions.GetMissionFsmInt", "fsmName", ostrel::Json{{"value", "FSM"}}},
      {"MOSK.VARN.Actions.SetMissionFsmInt", "operation", 0},
      {"MOSK.VARN.Actions.CheckCondition", "Operator", 0},
      {"MOSK.VARN.Actions.WaitForUI", "UIToWaitFor", 0},
      {"MOSK.VARN.Actions.HideNode", "PerformPreHideAnim", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.MoveNode", "Tween", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.RevealNode", "Animate", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.SetNodeTransparency", "IsTransparent", ostrel::Json{{"value", false}}},
      {"MOSK.VARN.Actions.SetGameNodeType", "Type", 0},
      {"MOSK.VARN.Actions.SetTokenType", "Type", 0},
      {"MOSK.VARN.Actions.IsTileExplored", "TrueEvent", "TRUE"},
      {"MOSK.VARN.Actions.IsTileExplored", "FalseEvent", "FALSE"},
      {"MOSK.VARN.Actions.HighlightTileSpace", "FocusCamera", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.LockUnlockEncounter", "Unlock", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.RevealTile", "FocusCamera", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.ExploreTile", "TileId", ostrel::Json{{"value", -1}}},
      {"MOSK.VARN.Actions.SetSectionVisibility", "IsVisible", ostrel::Json{{"value", true}}},
      {"MOSK.VARN.Actions.AwardTitle", "PlayerIndex", ostrel::Json{{"value", -1}}},
      {"MOSK.VARN.Actions.ModifyCorruption", "PlayerIndex", ostrel::Json{{"value", -1}}},
      {"MOSK.VARN.Actions.CheckHero", "ResultIndex", ostrel::Json{{"value", -1}}},
      {"MOSK.VARN.Actions.DefeatHero", "AllHeroes", ostrel::Json{{"value", true}}},
      {"MOSK.Common.SendRandomEventGrabbag", "Memory", ostrel::Json{{"value", -1}}},
      {"MOSK.Common.Actions.SetFlag", "boolValue", ostrel::Json{{"value", true}}},
      {"MOSK.Common.Actions.WaitForFlag", "Value", true},
      {"MOSK.Common.Actions.FocusCameraOnObjects", "Duration", 1.0},
      {"MOSK.Common.Actions.FocusCameraOnObjects", "ZoomPercentage", ostrel::Json{{"value", 0.75}}},
      {"MOSK.Common.Actions.FocusCameraOnObjects", "OverrideDefaults", ostrel::Json{{"value", false}}},
      {"MOSK.Common.Actions.FocusCameraOnObjects", "GameObjects", ostrel::Json::array({nullptr})},
      {"MOSK.Common.Actions.HighlightLocations", "ClearOnExit", ostrel::Json{{"value", true}}},
      {"MOSK.Common.Actions.PlaySoundFX", "Volume", ostrel::Json{{"value", 1.0}}},
      {"MOSK.VARN.Actions.ShowTutorialArrow", "ClearCurrentArrows", true},
      {"MOSK.VARN.Actions.ShowTutorialArrow", "Orientation", 0},
      {"MOSK.VARN.Actions.SelectMenuIndex", "Menu", 0},
      {"MOSK.VARN.Actions.EndGame", "Success", ostrel::Json{{"value", true}}},
  };
  for (const Row& r : rows) {
    // A new instance for each row, so several rows on the same action, such as the three for
    // SpawnEnemyGroup, can't influence one another.
    auto made = FsmActionRegistry::Create(r.name);
    ASSERT_NE(made, nullptr) << r.name;
    // The field name is the key in the JSON form, so it has to be spelled as in Table().
    EXPECT_EQ(FsmActionRegistry::FieldsToJson(*made)[r.field], r.value) << r.name << "." << r.field;
  }
}

// Reading must refuse a field the action does not have, and the error must say where in the graph
// data it stands. Without the refusal, a typing error in authored data would silently leave the
// field at its default.
TEST(RegistrationTest, AnUnknownFieldIsRejectedWithItsPath) {
  RegisterActions();
  auto made = FsmActionRegistry::Create("MOSK.VARN.Actions.EnemyGroupHeal");
  ASSERT_NE(made, nullptr);
  try {
    // The doubled "m" is deliberate: the real field is HealingAmount. The path argument is
    // supplied by the caller and imitates the first action of the first state in a graph.
    FsmActionRegistry::FieldsFromJson(*made, ostrel::Json{{"HealingAmmount", ostrel::Json{{"value", 2}}}},
                                      "states[0].actions[0].fields");
    // Reached only if the read above did not throw. An exception of a type other than JsonError
    // passes the handler below by, and the test framework reports it as a failure.
    FAIL() << "accepted an unknown field";
  } catch (const ostrel::JsonError& e) {
    // Looks for the path, a dot and the field name anywhere in the message, so the wording around
    // them may change freely.
    EXPECT_NE(std::string(e.what()).find("states[0].actions[0].fields.HealingAmmount"), std::string::npos) << e.what();
  }
}

// Graph actions refer to enemy components by type name, so these types must be known to the
// component registry as well once registration has run.
TEST(RegistrationTest, TheEnemyComponentsCanBeAuthored) {
  RegisterActions();
  for (const char* name : {"MOSK.VARN.EnemyGroup", "MOSK.VARN.EnemyLogic", "MOSK.VARN.EnemySpawnPoint"})
    EXPECT_TRUE(ostrel::ComponentRegistry::Contains(name)) << name;
  // One field of each component is probed to show that its authored fields are described too, not
  // just its type name. The spelling is that of the data, so the leading underscore of _unitHealth
  // belongs to the name.
  EXPECT_NE(ostrel::ComponentRegistry::Find("MOSK.VARN.EnemySpawnPoint")->fields->FindField("Filter"), nullptr);
  EXPECT_NE(ostrel::ComponentRegistry::Find("MOSK.VARN.EnemyLogic")->fields->FindField("Enemy"), nullptr);
  EXPECT_NE(ostrel::ComponentRegistry::Find("MOSK.VARN.EnemyGroup")->fields->FindField("_unitHealth"), nullptr);
}

// Checks what the registry records about fields beyond name and order: whether a field is
// required, whether it accepts only a variable, which fields are shown as unit sliders and which
// component a referenced object must carry.
TEST(RegistrationTest, MarksOfTheGeneralAndCampaignActions) {
  RegisterActions();
  struct Row {
    const char* name;
    const char* field;
    // The two marks are independent, and the rows below cover all four combinations: StoreResult
    // has both, SoundGroup is only required, storeID is only variableOnly, and Hard has neither.
    bool required, variableOnly;
  };
  const std::vector<Row> rows = {
      {"MOSK.Common.SendRandomEventGrabbag", "Memory", true, false},
      {"MOSK.Common.Actions.GetFlag", "boolVariable", true, true},
      {"MOSK.Common.Actions.SetFlag", "boolValue", true, false},
      {"MOSK.Common.Actions.WaitForFlag", "EventToFire", true, false},
      {"MOSK.Common.Actions.PlaySoundFX", "SoundGroup", true, false},
      {"MOSK.Common.Actions.StoreKey", "StoreResult", true, true},
      {"MOSK.Common.Actions.RunFSM", "storeID", false, true},
      {"MOSK.VARN.Actions.SetForcedUI", "IsForced", true, false},
      {"MOSK.VARN.Actions.DifficultySwitch", "Normal", true, false},
      {"MOSK.VARN.Actions.DifficultySwitch", "Hard", false, false},
      {"MOSK.VARN.Actions.EditStoryBackground", "Image", true, false},
  };
  for (const Row& r : rows) {
    const auto* info = FsmActionRegistry::Find(r.name);
    ASSERT_NE(info, nullptr) << r.name;
    // May be null for a field without marks. The && tests below read that as both marks being
    // false and keep the null pointer from being dereferenced. The row for Hard therefore passes
    // either with no entry or with an entry whose marks are both false.
    const auto* meta = info->FindMeta(r.field);
    EXPECT_EQ(meta != nullptr && meta->required, r.required) << r.name << "." << r.field;
    EXPECT_EQ(meta != nullptr && meta->variableOnly, r.variableOnly) << r.name << "." << r.field;
  }
  using Sliders = std::vector<std::string>;
  // Compares the whole list, so ZoomPercentage must be the only slider; marking Duration as well
  // would fail. The same holds for Volume in the next check, where Delay must stay out.
  EXPECT_EQ(FsmActionRegistry::Find("MOSK.Common.Actions.FocusCameraOnObjects")->unitSliders, Sliders{"ZoomPercentage"});
  EXPECT_EQ(FsmActionRegistry::Find("MOSK.Common.Actions.PlaySoundFX")->unitSliders, Sliders{"Volume"});
  using Carry = std::vector<std::pair<std::string, std::string>>;
  // Each pair is a field name and the component type that the object in that field must carry. The
  // expected value stands in parentheses because the comma inside its braces would otherwise split
  // it into two macro arguments.
  for (const char* name : {"MOSK.VARN.Actions.AddThreatEvent", "MOSK.VARN.Actions.RemoveThreatEvent"})
    EXPECT_EQ(FsmActionRegistry::Find(name)->mustCarry, (Carry{{"ThreatEvent", "MOSK.VARN.ThreatEvent"}})) << name;
  // Threat events are authored in adventure templates.
  const auto* threat = ostrel::ComponentRegistry::Find("MOSK.VARN.ThreatEvent");
  // Must stop the test on null, since the loop below goes through this pointer to look up the
  // three fields.
  ASSERT_NE(threat, nullptr);
  for (const char* field : {"Threshold", "FSM", "InfoKey"}) EXPECT_NE(threat->fields->FindField(field), nullptr) << field;
}

}  // namespace
}  // namespace MOSK::VARN::Actions
