// The shipped content must exercise every graph action the demo relies on:
// each action named below appears in at least one graph under data/ (mission
// graphs, node and threat-event graphs inside object templates, and graph
// files). A missing one is named in the failure, so that a content change
// that drops the last use of an action is caught here rather than in play.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actions/registration.h"
#include "foundation/graphs/graph_actions.h"
#include "platform/engine/io/reflection.h"
#include "platform/graphs/action_registry.h"
#include "varn/source_root.h"

namespace MOSK::VARN::Actions {
namespace {

namespace fs = std::filesystem;

// Joined directly to the short names in Families(), so the trailing dot is part of the prefix. The
// results must match the "type" strings in the JSON character for character.
constexpr const char* V = "MOSK.VARN.Actions.";
constexpr const char* C = "MOSK.Common.Actions.";

// The actions the demo content must use, by family.
struct Family {
  // Label only: it is printed ahead of the action in a failure line and plays no part in the
  // search.
  const char* name;
  std::vector<std::string> actions;
};

// Builds a fresh table on each call, with short names expanded to full type names by the two
// lambdas. The order of the families matters, because two entries are added by position after the
// table is built.
std::vector<Family> Families() {
  auto v = [](std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(std::string(V) + n);
    return out;
  };
  auto c = [](std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(std::string(C) + n);
    return out;
  };
  std::vector<Family> families = {
      {"messages", v({"DisplayTutorialMessage", "DisplayMessage", "DisplayMessageCancelConfirm", "DisplayMessageAndReveal",
                      "DisplayMessageMultipleChoice", "DisplayMessageChallenge", "DisplayMessagePlayerChoice",
                      "DisplayMessageSelectHighlight"})},
      {"random spawning", v({"SpawnRandomEnemyGroups"})},
      {"placed spawning", v({"SpawnEnemyGroup"})},
      {"enemy groups",
       v({"EnemyGroupActivate", "EnemyGroupAddToTracker", "EnemyGroupDefeat", "EnemyGroupExhaust", "EnemyGroupHeal",
          "EnemyGroupRefresh", "EnemyGroupRemove", "EnemyGroupResetStats", "SetNamedEnemy", "GetEnemyReadyState",
          "SetEnemyActivationOverride", "EnemyGroupCheck", "EnemyGroupHealAll", "EnemyGroupRemoveAll",
          "IsEnemyTrackerEmpty", "IsEnemyTypeOnTracker", "EnemyBannerRemoveFromReserve", "EnemyGroupRemoveFromReserve",
          "SetAllowEnemyDamageDuringMessages"})},
      {"interface", v({"ClearForcedUI", "SetForcedUI", "SetLockedUI", "ShowTutorialArrow", "HideTutorialArrows",
                       "SetHeroHighlights", "ClearHeroHighlights", "SelectMenuIndex", "UnselectMenuItem"})},
      {"nodes and tiles",
       v({"HideNode", "IsNodeVisible", "MoveNode", "RevealNode", "SetGameNodeType", "SetNodeTransparency",
          "SetTerrainIsUnique", "SetTokenType", "HideTile", "HighlightTileSpace", "IsTileExplored", "IsTileRevealed",
          "CheckSpaceTrait", "HideThisNode", "GetStartTileId", "GetTerrainNodeType", "GetTileId", "GetTileSpaceIndex",
          "LockUnlockEncounter", "SetTileSepiaValue", "SetTileState"})},
      {"exploration", v({"ExploreTile", "RevealTile", "SetSectionVisibility", "RevealRandomEncounters",
                         "SyncSectionVisuals", "MoveGameObjectToRandomSpace", "RevealTerrainNodes"})},
      {"party", v({"AddItemToInventory", "SpawnItem", "RemoveItemFromInventory", "IsItemInInventory", "AddQuestReward",
                   "AddLore", "AwardXP", "AddSkill", "AwardTitle", "IsTitleEarned", "AwardClassSkill",
                   "ModifyCorruption", "DefeatHero", "HealHero", "CheckHero", "StoreRandomHero"})},
      // SetPageVisibility and EditStoryBackground have no place in these adventures.
      {"adventure and campaign",
       v({"SetObjective", "EndGame", "SaveGame", "DifficultySwitch", "AddAdventureRule", "RemoveAdventureRule",
          "AddThreatEvent", "RemoveThreatEvent", "SetMaxThreat", "SetDarknessMessageOverride", "SetRestEpilogue",
          "SetNextAdventure", "ProceedToNextGame", "AddAlternativeAdventure", "SetNextCutsceneId", "EndCampaign",
          "SetBoardVisibility", "SetWeatherEffect"})},
      {"conditions and mission variables", v({"WaitForUI", "CheckCondition", "GetMissionFsmBool", "GetMissionFsmInt",
                                              "SetMissionFsmBool", "SetMissionFsmInt", "WaitFor"})},
      {"general",
       c({"FinishProcessingEvent", "Delay", "SetCameraInputEnabled", "FocusCameraOnObjects", "HighlightLocations",
          "ClearLocationHighlights", "SetFlag", "WaitForFlag", "RunFSM", "PlaySoundFX", "StoreKey", "ExecuteEvent",
          "WaitForFSM", "GetFlag", "FocusCameraOnWorldPositions", "BoolAllTrue", "CheckAllTrue", "CheckAnyTrue",
          "CheckBool", "SetBool", "FinishFSM", "RandomEvent", "RandomInt", "SendRandomEvent"})},
  };
  // These two types have no "Actions." segment, so v() and c() cannot produce them. Index 2 is
  // "placed spawning" and back() is "general"; a family inserted earlier or appended last would
  // put them under the wrong label.
  families[2].actions.push_back("MOSK.VARN.SpawnEnemyGroupsFromSpawnPoints");
  families.back().actions.push_back("MOSK.Common.SendRandomEventGrabbag");
  return families;
}

// Every action type named in an "actions" list anywhere in the JSON value.
void CollectActionTypes(const ostrel::Json& json, std::set<std::string>& out) {
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end(); ++it) {
      // Only a "type" inside an array under the key "actions" counts. A component's own "type"
      // sits under another key and is passed over.
      if (it.key() == "actions" && it.value().is_array()) {
        // The checks run from left to right, so "type" is read only once it is known to exist and
        // to be a string. Other elements are skipped without failing the file.
        for (const auto& action : it.value())
          if (action.is_object() && action.contains("type") && action["type"].is_string())
            out.insert(action["type"].get<std::string>());
      }
      // Descends into every value, including the "actions" array just read, so an action list
      // nested in another action's fields is found too. The walk needs no knowledge of the layout:
      // fsm, states and actions can lie at any depth.
      CollectActionTypes(it.value(), out);
    }
  } else if (json.is_array()) {
    // Numbers, strings, booleans and nulls match neither branch, which is where the recursion
    // ends.
    for (const auto& element : json) CollectActionTypes(element, out);
  }
}

// The action types used by the graphs of every JSON file under the folder;
// files that do not parse are listed in `unreadable`.
std::set<std::string> UsedActionTypes(const fs::path& folder, std::vector<std::string>* unreadable) {
  // A set, since one use is enough: an action found in twenty graphs is stored once.
  std::set<std::string> used;
  std::error_code ec;
  // With the error_code overloads a missing folder ends the loop instead of throwing. The set is
  // then empty and every listed action is reported as missing.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // The extension is compared exactly, so "a.JSON" is skipped, as is a directory whose name ends
    // in ".json".
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The false argument turns parse exceptions off, so bad text comes back as a discarded value
    // and the scan goes on to the next file. A file that cannot be opened gives empty text and
    // ends up here as well.
    ostrel::Json json = ostrel::Json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) {
      // The list is optional, but a file that does not parse is skipped either way.
      if (unreadable != nullptr) unreadable->push_back(it->path().string());
      continue;
    }
    CollectActionTypes(json, used);
  }
  return used;
}

// "family: action" for each listed action that no graph uses.
std::vector<std::string> MissingActions(const fs::path& folder, std::vector<std::string>* unreadable = nullptr) {
  const std::set<std::string> used = UsedActionTypes(folder, unreadable);
  std::vector<std::string> missing;
  // Results follow the order of the table, which keeps failure output stable between runs. An
  // action listed in two families would be reported once for each.
  for (const Family& family : Families())
    for (const std::string& action : family.actions)
      if (used.count(action) == 0) missing.push_back(std::string(family.name) + ": " + action);
  return missing;
}

// Indents each entry by two spaces and ends it with a newline; an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

// Guards the table itself: a misspelled name here would otherwise look like missing content in the
// next test. Both registration calls come before the lookups because the table mixes VARN and
// Common actions.
TEST(DataCoverageTest, EveryListedActionIsARegisteredAction) {
  RegisterActions();
  Common::Actions::RegisterGraphActions();
  std::vector<std::string> unknown;
  for (const Family& family : Families())
    for (const std::string& action : family.actions)
      if (ostrel::graphs::FsmActionRegistry::Find(action) == nullptr) unknown.push_back(action);
  EXPECT_TRUE(unknown.empty()) << "not registered:\n" << Joined(unknown);
}

TEST(DataCoverageTest, TheShippedGraphsUseEveryListedAction) {
  std::vector<std::string> unreadable;
  const std::vector<std::string> missing = MissingActions(fs::path(VARN_SOURCE_ROOT) / "data", &unreadable);
  // Checked apart from the missing actions, since a file that does not parse contributes none and
  // may be the reason one is missing. Both checks are EXPECT, so a single run shows both lists.
  EXPECT_TRUE(unreadable.empty()) << "files that do not parse:\n" << Joined(unreadable);
  EXPECT_TRUE(missing.empty()) << "no graph under data/ uses:\n" << Joined(missing);
}

// The search reads actions nested in object templates and graph files alike,
// ignores "type" keys outside action lists, and names what is missing.
TEST(DataCoverageTest, ASmallFolderNamesExactlyTheActionsItLacks) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("varn_data_coverage_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same id may have left, for example after stopping at the
  // ASSERT below, before its own cleanup.
  fs::remove_all(folder);
  fs::create_directories(folder / "nodes");
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before the scan reads it.
  std::ofstream(folder / "graph.json") << R"({"states": [{"name": "A", "actions": [
      {"type": "MOSK.VARN.Actions.DisplayMessage"}, {"type": "MOSK.Common.Actions.Delay"}]}]})";
  // AwardXP stands directly under "components" and must not count. SpawnRandomEnemyGroups is
  // reached through components, fields, fsm, states and actions, and must.
  std::ofstream(folder / "nodes" / "node.json") << R"({"components": [
      {"type": "MOSK.VARN.Actions.AwardXP"},
      {"type": "ostrel.graphs.FsmComponent", "fields": {"fsm": {"states": [
        {"name": "B", "actions": [{"type": "MOSK.VARN.Actions.SpawnRandomEnemyGroups"}]}]}}}]})";
  std::ofstream(folder / "broken.json") << "{ not json";

  std::vector<std::string> unreadable;
  const std::set<std::string> used = UsedActionTypes(folder, &unreadable);
  // Comparing the whole set also proves that neither AwardXP nor the FsmComponent type was
  // collected.
  EXPECT_EQ(used, (std::set<std::string>{"MOSK.VARN.Actions.DisplayMessage", "MOSK.Common.Actions.Delay",
                                         "MOSK.VARN.Actions.SpawnRandomEnemyGroups"}));
  // ASSERT rather than EXPECT, because the next line reads element 0.
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_NE(unreadable[0].find("broken.json"), std::string::npos);

  const std::vector<std::string> missing = MissingActions(folder);
  size_t listed = 0;
  for (const Family& family : Families()) listed += family.actions.size();
  // The three used actions are DisplayMessage, Delay and SpawnRandomEnemyGroups. Subtracting 3
  // holds as long as each of them is listed exactly once in Families().
  EXPECT_EQ(missing.size(), listed - 3);
  // Matches the complete "family: action" line, so the label is tested along with the action.
  auto names = [&](const std::string& line) { return std::find(missing.begin(), missing.end(), line) != missing.end(); };
  EXPECT_TRUE(names("party: MOSK.VARN.Actions.AwardXP"));  // only a component type, not an action
  EXPECT_FALSE(names("messages: MOSK.VARN.Actions.DisplayMessage"));
  EXPECT_FALSE(names("random spawning: MOSK.VARN.Actions.SpawnRandomEnemyGroups"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace MOSK::VARN::Actions
