/*
 * These tests run the bridge against the real global store and the authored variables file,
 * checking the handles, the defaults, the resets and the lookups. The store and the table of
 * defaults outlive each test, so a test that removes a variable puts it back, and expected
 * defaults are read at run time instead of being written as numbers. Errors are checked through
 * LogCapture objects, created before the calls whose messages they should hold.
 */
#include "scenario/game_fsm_variables.h"

#include <gtest/gtest.h>

#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/stock_actions.h"

namespace MOSK::VARN {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;
using ostrel::graphs::FsmVariables;

// The authored globals are loaded once for the whole program, as at start-up.
class GlobalVariablesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The actions are registered here because the
  // graph in a later test names its actions by type string.
  static void SetUpTestSuite() {
    ostrel::graphs::RegisterStockActions();
    ASSERT_TRUE(GameFsmVariables::LoadAuthoredGlobals());
  }
  FsmVariables& globals = FsmVariables::GlobalVariables();
};

TEST_F(GlobalVariablesTest, AuthoredFileHoldsTheTenBridgedVariables) {
  // Has to exist before the bridge, since missing variables are logged during construction. Zero
  // errors then means that all ten handles were found.
  LogCapture log;
  GameFsmVariables bridge;
  EXPECT_EQ(log.Count(LogType::Error), 0u);
  // Typed lookups, so a variable authored with the wrong type fails here as well as a missing one.
  for (const char* name : {"PlayerCount", "Round", "EnemyPoints", "Threat", "Campaign/Lore"})
    EXPECT_NE(globals.FindInt(name), nullptr) << name;
  for (const char* name : {"IsTutorial", "IsDarkness", "CorruptionPresence"})
    EXPECT_NE(globals.FindBool(name), nullptr) << name;
  for (const char* name : {"PartyName", "DarknessMessageOverride"}) EXPECT_NE(globals.FindString(name), nullptr) << name;
}

TEST_F(GlobalVariablesTest, BridgeAndGraphSeeTheSameVariables) {
  ostrel::Engine engine;
  GameFsmVariables bridge;
  // The graph writes Round 7 on start; it waits in "Light" until IsDarkness is true.
  auto fsm = ostrel::graphs::LoadFsmText(R"({
    "name": "Watcher", "startState": "SetRound",
    "events": [{"name": "DARK"}],
    "states": [
      {"name": "SetRound", "actions": [{"type": "ostrel.graphs.RandomInt", "fields": {
          "min": {"value": 7}, "max": {"value": 7}, "inclusiveMax": true,
          "storeResult": {"global": "Round"}}}],
       "transitions": [{"event": "FINISHED", "to": "Light"}]},
      {"name": "Light", "actions": [{"type": "ostrel.graphs.BoolTest", "fields": {
          "boolVariable": {"global": "IsDarkness"}, "isTrue": "DARK", "everyFrame": true}}],
       "transitions": [{"event": "DARK", "to": "Dark"}]},
      {"name": "Dark"}]})");
  auto* go = ostrel::GameObject::Create("Watcher");
  auto* component = go->AddComponent<ostrel::graphs::FsmComponent>();
  component->SetFsm(std::move(fsm));
  // Set before the first tick: a true left in the store would let the graph leave "Light" before
  // the check below.
  bridge.SetIsDarkness(false);
  engine.TickFrames(2, 0.02f);
  // With min and max both 7 the random action has one possible result, so this shows that a
  // graph's write reaches the bridge's handle.
  EXPECT_EQ(bridge.Round(), 7);
  EXPECT_EQ(component->fsm()->ActiveStateName(), "Light");
  // The opposite direction: the graph tests the variable every frame, sees the bridge's write and
  // follows DARK.
  bridge.SetIsDarkness(true);
  engine.TickFrames(2, 0.02f);
  EXPECT_EQ(component->fsm()->ActiveStateName(), "Dark");
  bridge.SetIsDarkness(false);
  ostrel::Object::DestroyImmediate(go);
}

TEST_F(GlobalVariablesTest, DefaultsAreTheFirstRecordedValuesAndResetsTouchTheirSets) {
  GameFsmVariables first;
  // Read after the first bridge exists, because its constructor fills the tables if no earlier
  // test has done so.
  const int roundDefault = GameFsmVariables::GetDefaultFsmIntValue("Round");
  const int loreDefault = GameFsmVariables::GetDefaultFsmIntValue("Campaign/Lore");
  const std::string partyDefault = GameFsmVariables::GetDefaultFsmStringValue("PartyName");

  // An offset from the default guarantees a different value whatever the file holds, so the reset
  // below has something to undo.
  first.SetRound(roundDefault + 5);
  first.SetAdventureThreat(9);
  first.SetEnemyPoints(4);
  first.SetIsDarkness(true);
  first.SetDarknessMessageOverrideKey("KEY_DARK");
  first.SetLore(loreDefault + 3);
  first.SetIsTutorial(true);
  first.SetPartyName("Wanderers");
  first.SetCorruptionPresence(true);

  GameFsmVariables second;  // later values are not taken as defaults
  EXPECT_EQ(GameFsmVariables::GetDefaultFsmIntValue("Round"), roundDefault);
  EXPECT_EQ(GameFsmVariables::GetDefaultFsmStringValue("PartyName"), partyDefault);

  // Called on the second bridge although the values were set through the first: both hold handles
  // to the same variables.
  second.ResetGameSceneVariables(3);
  EXPECT_EQ(second.PlayerCount(), 3);
  EXPECT_EQ(second.Round(), roundDefault);
  EXPECT_EQ(second.AdventureThreat(), GameFsmVariables::GetDefaultFsmIntValue("Threat"));
  EXPECT_EQ(second.EnemyPoints(), GameFsmVariables::GetDefaultFsmIntValue("EnemyPoints"));
  EXPECT_EQ(second.IsDarkness(), GameFsmVariables::GetDefaultFsmBoolValue("IsDarkness"));
  EXPECT_EQ(second.DarknessMessageOverrideKey(), GameFsmVariables::GetDefaultFsmStringValue("DarknessMessageOverride"));
  // Campaign-wide values are kept by the game-scene reset.
  EXPECT_EQ(second.Lore(), loreDefault + 3);
  EXPECT_TRUE(second.IsTutorial());
  EXPECT_EQ(second.PartyName(), "Wanderers");
  EXPECT_TRUE(second.CorruptionPresence());

  second.ResetAll(2);
  EXPECT_EQ(second.PlayerCount(), 2);
  EXPECT_EQ(second.Lore(), loreDefault);
  EXPECT_EQ(second.IsTutorial(), GameFsmVariables::GetDefaultFsmBoolValue("IsTutorial"));
  EXPECT_EQ(second.PartyName(), partyDefault);
  EXPECT_TRUE(second.CorruptionPresence());  // reset by neither
  // Put back by hand, as no reset covers it and the store is shared with the other tests.
  second.SetCorruptionPresence(false);

  EXPECT_EQ(GameFsmVariables::GetDefaultFsmIntValue("NeverRecorded"), 0);
  EXPECT_FALSE(GameFsmVariables::GetDefaultFsmBoolValue("NeverRecorded"));
  // "Round" is recorded in the int table; the float lookup searches its own and finds nothing.
  EXPECT_EQ(GameFsmVariables::GetDefaultFsmFloatValue("Round"), 0.0f);
}

TEST_F(GlobalVariablesTest, MissingVariableLogsAndItsPropertyIsNullSafe) {
  // This shared pointer keeps the variable alive while it is out of the store, so the same object
  // can go back at the end.
  auto saved = globals.FindShared("CorruptionPresence");
  ASSERT_TRUE(globals.Remove("CorruptionPresence"));
  {
    LogCapture log;
    GameFsmVariables bridge;
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "Global Variable CorruptionPresence does not exist in GlobalVariables list. This is required."));
    // Drops the error from construction, so that the count below covers just the reads and the
    // write.
    log.Clear();
    EXPECT_EQ(bridge.CorruptionPresence(), GameFsmVariables::GetDefaultFsmBoolValue("CorruptionPresence"));
    bridge.SetCorruptionPresence(true);  // dropped
    EXPECT_FALSE(bridge.CorruptionPresence());
    // Read, write and read again make three uses of the null handle but a single error.
    EXPECT_EQ(log.Count(LogType::Error), 1u);  // once per variable
    // One missing variable leaves the other handles working.
    EXPECT_EQ(bridge.Round(), globals.FindInt("Round")->Value());
  }
  globals.AddShared(saved);
}

TEST_F(GlobalVariablesTest, LookupsWithoutSourceOrName) {
  LogCapture log;
  auto freeInt = GameFsmVariables::FindFsmInt(nullptr, "Round");
  ASSERT_NE(freeInt, nullptr);
  EXPECT_EQ(freeInt->Value(), 0);
  EXPECT_NE(freeInt.get(), globals.FindInt("Round"));
  EXPECT_NE(GameFsmVariables::FindFsmBool(nullptr, "IsDarkness"), nullptr);
  // The name does not matter here, because the null source is handled before any search.
  EXPECT_NE(GameFsmVariables::FindFsmFloat(nullptr, "X"), nullptr);
  EXPECT_EQ(GameFsmVariables::FindFsmString(nullptr, "PartyName"), nullptr);
  // One error for each of the four null-source calls. The count is taken before the lookups below,
  // which log errors of their own.
  EXPECT_EQ(log.Count(LogType::Error), 4u);
  EXPECT_TRUE(log.Contains("Global Variables source is null."));
  EXPECT_EQ(GameFsmVariables::FindFsmInt("PartyName"), nullptr);  // a string, not an int
  // Names match exactly, case included.
  EXPECT_EQ(GameFsmVariables::FindFsmInt("round"), nullptr);
  EXPECT_NE(GameFsmVariables::FindFsmInt("Campaign/Lore"), nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
