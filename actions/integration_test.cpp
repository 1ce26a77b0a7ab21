// A scenario graph with a message, a random spawning and an enemy-group
// action, run on the fixture map.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "map/section.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/random.h"
#include "scenario/adventure.h"
#include "scenario/game_scene_testing.h"
#include "scenario/map_adventure_testing.h"

namespace MOSK::VARN::Actions {
namespace {

// Reads the whole file into a string. A path that cannot be opened gives an empty string and no
// error here. Relative paths start at the working directory.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs one graph from start to end and compares everything it showed with a pinned list, then
// checks the enemy groups it left in play.
TEST(ActionsIntegrationTest, SpawnAndHealOnTheFixtureMap) {
  RegisterActions();
  VARN::testing::GameSceneFixture f(2);
  VARN::testing::MapAdventure map(f, 8, 2);
  ASSERT_TRUE(map.Built());
  testing::ScopedActionServices services;
  Map* m = map.GameMap();
  // The tiles of the first section are made visible and explored before the graph starts, so the
  // spawning finds spaces in play.
  for (const auto& tile : m->Sections[0]->Tiles) {
    tile->SetVisibility(true, false);
    tile->SetExploreState(true, false);
  }
  f.Calls();
  // The pinned kinds and figure counts depend on this seed. An additional random draw on the way
  // to the spawning can change them.
  ostrel::Random::InitState(7);
  // More than the five answers in the pinned list, so the graph does not stall on a message.
  f.ui->main()->answers.assign(20, "continue");
  ostrel::graphs::FsmComponent* graph =
      testing::RunGraph("Quest", testing::GraphFromJson(ReadFile("testdata/spawn_and_heal.json")));
  // Waits for either end state, so a run that takes the "Empty" branch also stops here and is told
  // apart by the check on "Busy" below.
  f.RunUntil([&] { return graph->fsm()->ActiveStateName() == "Busy" || graph->fsm()->ActiveStateName() == "Empty"; },
             200);
  std::vector<std::string> trace;
  // Other recorded calls, such as audio, are left out, which keeps the pinned list to messages and
  // menus.
  for (const std::string& line : f.Calls())
    if (line.rfind("message.", 0) == 0 || line.rfind("menu.", 0) == 0) trace.push_back(line);
  // Group lines are added after all calls, in the order of EnemiesInPlay.
  for (const auto& g : map.adventure->EnemiesInPlay)
    if (g)
      trace.push_back("group " + g->gameObject()->name() + " figures " + std::to_string(g->UnitStartCount()) +
                      " banner " + std::to_string(g->UniqueTokenId()) + " bonuses " + std::to_string(g->BonusCount()));
  const std::vector<std::string> pinned = {
      "message.normal UI_JOURNEY_CONTINUES", "message.answer continue",  // the message
      "message.normal UI_JOURNEY_CONTINUES", "message.answer continue",  // the spawning's intro
      "menu.create SpawnedGroup_Enemy_OrcRaider",       "message.normal UI_SPAWN_GROUP_FORMAT", "message.answer continue",
      "menu.create SpawnedGroup_Enemy_ReedlingSkulker", "message.normal UI_SPAWN_GROUP_FORMAT", "message.answer continue",
      "menu.create SpawnedGroup_Enemy_OrcRaider",       "message.normal UI_SPAWN_GROUP_FORMAT", "message.answer continue",
      // In the order they entered play: an elite takes an elite banner; a plain group of a kind
      // without another plain group in play shows none.
      "group SpawnedGroup_Enemy_OrcRaider figures 1 banner 0 bonuses 1",
      "group SpawnedGroup_Enemy_ReedlingSkulker figures 2 banner -1 bonuses 0",
      "group SpawnedGroup_Enemy_OrcRaider figures 2 banner -1 bonuses 0",
  };

  EXPECT_EQ(trace, pinned);
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "Busy");
  for (const auto& g : map.adventure->EnemiesInPlay) {
    ASSERT_TRUE(g);
    // Full health is figures left times health per figure, so a group of two has to stand at twice
    // the single value.
    EXPECT_EQ(g->CurrentHealth(), g->UnitsRemaining() * g->GetMaxUnitHealth(true)) << "healed to full";
    EXPECT_NE(g->SpaceStart(), nullptr);
  }
  ostrel::Object::DestroyImmediate(graph->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN::Actions
