/*
 * Runs enemy activations, attacks and spawning on a real Adventure with scripted dialog answers.
 * Most tests start a routine, feed answers to the enemy or main dialog, step frames until the
 * routine ends, and then compare the logged interface calls and the group's state. Answers have to
 * be queued before the frames that use them, and the call log is emptied before the part under
 * test. Tests that interrupt an activation start it without waiting, so that a second routine can
 * run while the card is open. The spawn tests call the adventure directly and need no frames.
 */
#include <gtest/gtest.h>

#include "platform/engine/math/random.h"
#include "platform/graphs/fsm_testing.h"
#include "scenario/adventure.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN {
namespace {

using testing::GameSceneFixture;
using Dmg = EnemyActivationModel::DamageBySize;

class EnemyActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    adventure = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
    orc = f.MakeEnemy("Orc", 2);
  }
  // Puts the group straight into the list of enemies in play, without going through spawning or
  // its dialogs.
  EnemyGroup* InPlay(EnemyModel* model, int units, const std::string& name) {
    EnemyGroup* g = f.MakeGroup(model, units, name);
    adventure->EnemiesInPlay.push_back(g);
    return g;
  }
  // Runs a routine on the adventure to its end; the frames it took.
  int Run(ostrel::Routine routine, int limit = 400) {
    bool done = false;
    // The wrapper takes parameters instead of captures on purpose. A coroutine copies its
    // parameters into its own frame, while captures live in the lambda object, which is gone after
    // this statement although the routine still has frames to run.
    adventure->StartCoroutine([](ostrel::Routine r, bool* d) -> ostrel::Routine {
      co_await std::move(r);
      *d = true;
    }(std::move(routine), &done));
    return f.RunUntil([&] { return done; }, limit);
  }
  GameSceneFixture f;
  Adventure* adventure = nullptr;
  EnemyModel* orc = nullptr;
};

TEST_F(EnemyActivationTest, AttackReduction) {
  struct Row {
    int physical, fear, reduction;
    int total, reductionAfter;
  };
  // The total falls by the reduction but not below 1, and the reduction then grows by one. In the
  // first row 3 + 1 - 2 leaves 2 and the reduction becomes 3; in the second 1 + 1 - 5 would be
  // negative, so 1 remains. The last row shows that it grows even when nothing was taken off.
  for (const Row& r : {Row{3, 1, 2, 2, 3}, Row{1, 1, 5, 1, 6}, Row{0, 3, 1, 2, 2}, Row{2, 0, 0, 2, 1}}) {
    // Which of the two kinds loses a point depends on chance, so several seeds are tried and only
    // the sum and the lower bounds are checked.
    for (int seed = 0; seed < 4; ++seed) {
      ostrel::Random::InitState(seed);
      EnemyGroup* g = f.MakeGroup(orc, 2);
      g->SetAttackReduction(r.reduction);
      int physical = r.physical, fear = r.fear;
      Adventure::ReduceAttack(g, physical, fear);
      EXPECT_EQ(physical + fear, r.total) << r.physical << "," << r.fear << " by " << r.reduction;
      EXPECT_GE(physical, 0);
      EXPECT_GE(fear, 0);
      EXPECT_EQ(g->AttackReduction(), r.reductionAfter);
    }
  }
}

TEST_F(EnemyActivationTest, AttackShowsDamageLogsAndExhaustsUnlessProvoked) {
  EnemyActivationModel* act = f.MakeActivation(1, 1, 3, {{2, 3, 1}});
  orc->Activations.emplace_back(act);
  EnemyGroup* g = InPlay(orc, 2, "Orcs");
  g->SetAttackReduction(2);
  f.ui->enemy()->answers = {"continue"};
  // Discards what was logged during setup, so that calls[0] below is the first call of the attack
  // itself.
  f.Calls();
  Run(adventure->CoroutinePerformEnemyAttack(g, act, false, true));
  std::vector<std::string> calls = f.Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "menu.highlight Orcs");
  // Two units deal 3 physical and 1 fear. Less the reduction of 2 this leaves 2 in total, and the
  // test accepts any split of it.
  EXPECT_TRUE(calls[1] == "enemyMessage.info ACT1_ATTACK 2/0" || calls[1] == "enemyMessage.info ACT1_ATTACK 1/1" ||
              calls[1] == "enemyMessage.info ACT1_ATTACK 0/2")
      << calls[1];
  EXPECT_TRUE(g->IsExhausted());
  EXPECT_EQ(g->AttackReduction(), 3);

  // Provoked: no reduction, not exhausted, no increment; provoke mode ends.
  EnemyGroup* h = InPlay(orc, 2, "Provoked");
  h->SetAttackReduction(2);
  adventure->IsProvokeMode = true;
  f.ui->enemy()->answers = {"continue"};
  // No activation is passed here, so the adventure has to pick one; the orc has a single one,
  // which is why the same attack text appears, now with the full 3/1.
  Run(adventure->CoroutinePerformEnemyAttack(h, false, false));
  calls = f.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "enemyMessage.info ACT1_ATTACK 3/1"), calls.end());
  EXPECT_FALSE(h->IsExhausted());
  EXPECT_EQ(h->AttackReduction(), 2);
  EXPECT_FALSE(adventure->IsProvokeMode);
  // A leftover activating enemy would make later hero attacks count as interrupting an activation.
  EXPECT_EQ(adventure->ActivatingEnemy(), nullptr);
}

TEST_F(EnemyActivationTest, DrawByUnitsLeftAndOverrideFallback) {
  // The second and third arguments are the smallest and largest number of living units the card is
  // meant for: one fits a single unit, many fits two or three.
  EnemyActivationModel* one = f.MakeActivation(1, 1, 1, {});
  EnemyActivationModel* many = f.MakeActivation(2, 2, 3, {});
  EnemyActivationModel* special = f.MakeActivation(9, 1, 3, {});
  orc->Activations = {ContentRef<EnemyActivationModel>(one), ContentRef<EnemyActivationModel>(many)};
  orc->SpecialActivations = {ContentRef<EnemyActivationModel>(special)};
  EnemyGroup* g = InPlay(orc, 3, "Orcs");
  // Drawn five times because the choice is random: with three units left only one of the two cards
  // may ever come up.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(adventure->GetRandomEnemyActivation(g), many);
  // With two of the three units dead the same group now falls into the other card's range.
  g->SetUnitHealth(1, 0);
  g->SetUnitHealth(2, 0);
  EXPECT_EQ(adventure->GetRandomEnemyActivation(g), one);

  // The override names a special activation; a missing one falls back to a draw.
  g->ActivationOverrideId = 9;
  // The first answer picks the alternative on the choice card, which leads to the _ALT text, and
  // the second closes that text.
  f.ui->enemy()->answers = {"choice:1", "continue"};
  f.Calls();
  Run(adventure->CoroutinePerformEnemyActivation(g));
  std::vector<std::string> calls = f.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "enemyMessage.choice ACT9"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "enemyMessage.normal ACT9_ALT"), calls.end());
  // No special activation has this id, so a normal draw follows; one unit is left, so it must give
  // ACT1.
  g->ActivationOverrideId = 5;
  // Clears the mark left by the first activation before the same group acts again.
  g->SetActivated(false);
  f.ui->enemy()->answers = {"choice:1", "continue"};
  Run(adventure->CoroutinePerformEnemyActivation(g));
  calls = f.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "enemyMessage.choice ACT1"), calls.end());
  EXPECT_TRUE(g->IsExhausted());
}

TEST_F(EnemyActivationTest, NothingFitsLogsAndLeavesTheGroupToTheRound) {
  // The card needs exactly three units and the group has one, so the draw comes back empty. The
  // routine must then end at once, without a dialog and without exhausting the group.
  orc->Activations.emplace_back(f.MakeActivation(1, 3, 3, {}));
  EnemyGroup* g = InPlay(orc, 1, "Orc");
  const int frames = Run(adventure->CoroutinePerformEnemyActivation(g));
  EXPECT_EQ(f.Logged("Unable to select enemy activation!"), 1);
  EXPECT_LE(frames, 1);
  EXPECT_FALSE(g->IsExhausted());
  EXPECT_EQ(adventure->ActivatingEnemy(), nullptr);
}

TEST_F(EnemyActivationTest, HeroAttackKillingTheActivatingGroup) {
  EnemyActivationModel* act = f.MakeActivation(1, 1, 3, {{2, 1, 1}});
  orc->Activations.emplace_back(act);
  EnemyGroup* g = InPlay(orc, 2, "Orcs");
  f.GiveLogic(g, GameSceneFixture::MakeGraph("orcs", {"DEFEATED"}));
  f.Frames(1);
  bool cardDone = false;
  // Same wrapper as in Run, but not waited for, since the test has to act while the card is still
  // open.
  adventure->StartCoroutine([](Adventure* a, EnemyGroup* group, bool* d) -> ostrel::Routine {
    ostrel::Routine r = a->CoroutinePerformEnemyActivation(group);
    co_await std::move(r);
    *d = true;
  }(adventure, g, &cardDone));
  f.Frames(2);
  // No answer has been queued for the enemy dialog, so the card stays open until something else
  // ends it.
  ASSERT_TRUE(f.ui->enemy()->IsShowingMessage());
  f.Calls();
  ostrel::graphs::testing::TakeCallLog();
  // The heroes kill both units while the card waits.
  g->SetUnitHealth(0, 0);
  g->SetUnitHealth(1, 0);
  // This goes to the main dialog, which shows the removal reminder; the enemy card itself never
  // gets an answer.
  f.ui->main()->answers = {"continue"};
  adventure->StartCoroutine(adventure->CoroutinePerformPlayerAttackFinish(g, 2, true));
  // The waiting activation has to notice that its group is gone and finish by itself; otherwise it
  // would wait for an answer forever.
  f.RunUntil([&] { return cardDone; }, 50);
  EXPECT_TRUE(cardDone);
  const std::vector<std::string> calls = f.Calls();
  ASSERT_GE(calls.size(), 2u);
  // The order matters: the card is hidden before the reminder appears in the other dialog.
  EXPECT_EQ(calls[0], "enemyMessage.visible false");
  EXPECT_EQ(calls[1].rfind("message.normal UI_ENEMY_REMOVAL_REMINDER_FORMATTED", 0), 0u) << calls[1];
  EXPECT_NE(std::find(calls.begin(), calls.end(), "menu.remove Orcs"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "enemyMessage.close"), calls.end());
  // No counter-attack during an activation.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "message.confirm UI_PROMPT_CAN_ATTACK"), calls.end());
  EXPECT_TRUE(adventure->EnemiesInPlay.empty());
  const auto graphCalls = ostrel::graphs::testing::TakeCallLog();
  // The group's logic graph has to enter its DEFEATED state even though the group dies in the
  // middle of its own activation.
  EXPECT_NE(std::find(graphCalls.begin(), graphCalls.end(), "orcs.DEFEATED.OnEnter"), graphCalls.end());
}

TEST_F(EnemyActivationTest, AttackOnAnotherGroupRedrawsTheCardWithTheInterruptText) {
  EnemyActivationModel* act = f.MakeActivation(1, 1, 3, {{2, 1, 1}, {1, 1, 0}});
  orc->Activations.emplace_back(act);
  EnemyGroup* active = InPlay(orc, 2, "Active");
  EnemyGroup* other = InPlay(orc, 2, "Other");
  bool cardDone = false;
  adventure->StartCoroutine([](Adventure* a, EnemyGroup* group, bool* d) -> ostrel::Routine {
    ostrel::Routine r = a->CoroutinePerformEnemyActivation(group);
    co_await std::move(r);
    *d = true;
  }(adventure, active, &cardDone));
  f.Frames(2);
  f.Calls();
  // Only one of the two units dies, so the attacked group survives and the activation of the first
  // group has to go on.
  other->SetUnitHealth(0, 0);
  f.ui->main()->answers = {"continue"};
  adventure->StartCoroutine(adventure->CoroutinePerformPlayerAttackFinish(other, 1, true));
  f.Frames(4);
  std::vector<std::string> calls = f.Calls();
  // After the hero attack the card comes back with its interrupt text, and it still needs its
  // usual answers before the activation can finish.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "enemyMessage.choice ACT1_INTERRUPT"), calls.end());
  f.ui->enemy()->answers = {"choice:1", "continue"};
  f.RunUntil([&] { return cardDone; }, 50);
  EXPECT_TRUE(cardDone);
  EXPECT_TRUE(active->IsExhausted());
  // The attacked group keeps its own turn; only the group whose card was shown is used up.
  EXPECT_FALSE(other->IsExhausted());
}

TEST_F(EnemyActivationTest, ACardDrawnWhileTheDialogIsBusyWaitsAndShowsOnce) {
  EnemyActivationModel* act = f.MakeActivation(1, 1, 3, {{2, 1, 1}});
  orc->Activations.emplace_back(act);
  EnemyGroup* g = InPlay(orc, 2, "Orcs");
  // Occupies the enemy dialog first, so the activation finds it busy.
  ASSERT_TRUE(f.ui->enemy()->ShowNormalMessage("EARLIER", PopupOptions{}, true, nullptr));
  f.Calls();
  bool cardDone = false;
  adventure->StartCoroutine([](Adventure* a, EnemyGroup* group, bool* d) -> ostrel::Routine {
    ostrel::Routine r = a->CoroutinePerformEnemyActivation(group);
    co_await std::move(r);
    *d = true;
  }(adventure, g, &cardDone));
  f.Frames(5);
  std::vector<std::string> calls = f.Calls();
  // Counts the lines that begin with the prefix; rfind with start 0 can match only at the very
  // beginning.
  auto starts = [](const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(starts(calls, "enemyMessage.choice"), 0);
  // The first answer closes the earlier message, and the other two belong to the card that then
  // appears.
  f.ui->enemy()->answers = {"continue", "choice:1", "continue"};
  f.RunUntil([&] { return cardDone; }, 50);
  EXPECT_TRUE(cardDone);
  calls = f.Calls();
  EXPECT_EQ(starts(calls, "enemyMessage.choice"), 1);
  // The card has to wait for the dialog to become free rather than try to show itself and be
  // turned away.
  EXPECT_EQ(starts(calls, "enemyMessage.refused"), 0);
  EXPECT_TRUE(g->IsExhausted());
}

TEST_F(EnemyActivationTest, SpawnEligibilityCountsInPlayPendingReservedAndLinkedKinds) {
  EnemyModel* big = f.MakeEnemy("Big", 2, 4);
  // Each entry pairs a number of units with its cost, so one orc costs 2 and two cost 3.
  orc->Costs = {{1, 2}, {2, 3}};
  InPlay(orc, 2, "InPlay");
  adventure->PendingEnemiesToAdd.push_back(f.MakeGroup(orc, 1, "Pending"));
  EXPECT_EQ(adventure->GetUnitsInPlayCount(orc), 2);
  EXPECT_EQ(adventure->GetUnitsPendingCount(orc), 1);
  // Five points are enough, but two orcs in play and one pending already use up the room for this
  // kind. With Big linked the same count passes again, until a Big in the reserve adds one more.
  EXPECT_FALSE(adventure->IsEnemyEligibleForSpawn(orc, 5));
  orc->LinkedEnemyId = big->Id();
  // Turns the linked id into a model and gives null for any other id.
  adventure->OwnedEnemyLookup = [big](int id) { return id == big->Id() ? big : nullptr; };
  EXPECT_TRUE(adventure->IsEnemyEligibleForSpawn(orc, 5));
  EXPECT_FALSE(adventure->IsEnemyEligibleForSpawn(orc, 1));  // below the cost of one unit
  adventure->CurrentEnemyReserveList.push_back(big);          // a linked kind in the reserve counts
  EXPECT_EQ(adventure->GetUnitsReservedCount(orc), 1);
  EXPECT_FALSE(adventure->IsEnemyEligibleForSpawn(orc, 5));
  EXPECT_FALSE(adventure->IsEnemyEligibleForSpawn(nullptr, 5));
  EnemyModel* free = f.MakeEnemy("Free", 1, 1);  // no cost for one unit: passes the points test
  EXPECT_TRUE(adventure->IsEnemyEligibleForSpawn(free, 0));
}

TEST_F(EnemyActivationTest, EligibleModelsPassBothFiltersOnce) {
  const int32_t O = static_cast<int32_t>(EnemyTraitsSet::Orc), B = static_cast<int32_t>(EnemyTraitsSet::Beast),
                F = static_cast<int32_t>(EnemyTraitsSet::Fast);
  EnemyModel* wolf = f.MakeEnemy("Wolf", 1, 3);
  wolf->Traits = B | F;
  EnemyModel* boar = f.MakeEnemy("Boar", 1, 3);
  boar->Traits = B;
  EnemyModel* unique = f.MakeEnemy("Unique", 1, 3);
  unique->Traits = B | F;
  unique->IsUnique = true;
  orc->Traits = O | F;
  // The third field excludes traits, so this filter removes every orc; the second field, used in
  // the filter below, asks for a trait.
  adventure->Model->GlobalEnemyFilter = EnemyGroupFilter{0, 0, O};
  EnemyGroupFilter fast{0, F, 0};
  std::vector<EnemyModel*> list;
  EXPECT_TRUE(adventure->GetEligibleEnemyModels({orc, wolf, boar, unique, wolf}, list, 3, &fast));
  // The orc falls to the global filter, the boar is not fast, the unique enemy is left out
  // although its traits fit, and the wolf, passed in twice, appears once.
  EXPECT_EQ(list, (std::vector<EnemyModel*>{wolf}));
  EXPECT_TRUE(adventure->GetEligibleEnemyModels({orc, wolf, boar, unique}, list, 3, nullptr));
  // The list still held the wolf from the call before, so the result replaces the old content
  // instead of being added to it.
  EXPECT_EQ(list, (std::vector<EnemyModel*>{wolf, boar}));
  EnemyGroupFilter none{0, O, 0};
  EXPECT_FALSE(adventure->GetEligibleEnemyModels({orc, wolf, boar}, list, 3, &none));
  // This filter asks for orcs while the global one bars them, so nothing can pass, and the earlier
  // result must be cleared as well.
  EXPECT_TRUE(list.empty());
}

TEST_F(EnemyActivationTest, SpawnGroupClampsTheSize) {
  EnemyGroup* g = adventure->SpawnGroup(orc, 5);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->gameObject()->name(), "SpawnedGroup_Orc");
  // A request for five units is cut to the upper limit of three and logged once; start count and
  // living units both use the cut value.
  EXPECT_EQ(g->UnitStartCount(), 3);
  EXPECT_EQ(g->UnitsRemaining(), 3);
  EXPECT_TRUE(g->WasGenerated);
  EXPECT_EQ(f.Logged("outside 1..3"), 1);
  ostrel::Object::DestroyImmediate(g->gameObject());
  EXPECT_EQ(adventure->SpawnGroup(nullptr, 1), nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
