/*
 * Checks banner ids, bonuses, healing, filters and defeat of enemy groups against an Adventure
 * that GameSceneFixture builds. The defeat tests put groups in EnemiesInPlay, act on them, run
 * frames so that graphs and removals can finish, then compare the id pools, the list and the
 * recorded calls. Normal and elite ids come from two separate pools kept by the adventure, so the
 * numbers late in a test depend on the ids taken or returned before.
 */
#include "scenario/enemy_group.h"

#include <gtest/gtest.h>

#include "platform/graphs/fsm_testing.h"
#include "platform/widgets/localization.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN {
namespace {

using testing::GameSceneFixture;
using testing::TakeTrace;

// gtest builds this anew for each test, so the id pools start full and changes to the shared orc
// kind do not leak into the next test.
class EnemyGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    adventure = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
    orc = f.MakeEnemy("Orc", 3);
  }
  // MakeGroup alone does not put the group in the adventure's list. The push_back makes it count
  // as another group of its kind for GetUniqueId, and gives defeat something to remove.
  EnemyGroup* InPlay(EnemyModel* model, int units, const std::string& name) {
    EnemyGroup* g = f.MakeGroup(model, units, name);
    adventure->EnemiesInPlay.push_back(g);
    return g;
  }
  GameSceneFixture f;
  Adventure* adventure = nullptr;
  EnemyModel* orc = nullptr;
};

TEST_F(EnemyGroupTest, NormalBannersGoToSecondGroupsOfAKind) {
  EXPECT_EQ(adventure->GetUniqueId(orc, false), -1);  // a lone normal group needs no banner
  EnemyGroup* first = InPlay(orc, 2, "A");
  EXPECT_EQ(first->BannerSpriteName(), std::nullopt);
  EnemyGroup* second = InPlay(orc, 2, "B");
  // Two orc groups are in play by now, so a banner is needed and the lowest free normal id, 1, is
  // handed out. Id 1 shows as Banner02.
  second->SetUniqueTokenId(adventure->GetUniqueId(orc, false));
  EXPECT_EQ(second->UniqueTokenId(), 1);
  EXPECT_EQ(second->BannerSpriteName(), "Banner02");
  EXPECT_EQ(adventure->GetUniqueId(orc, false), 4);
  // The call above took 4 out of the pool although no group was given it; asking for an id is what
  // reserves it.
  EXPECT_EQ(adventure->FreeNormalIds(), (std::vector<int>{5, 8, 10, 11}));
}

TEST_F(EnemyGroupTest, ReturnedEliteIdIsHandedOutFirstAndErrorsLeavePoolsAlone) {
  // Elite ids are handed out even with no group in play, unlike normal ones.
  EXPECT_EQ(adventure->GetUniqueId(orc, true), 0);
  EXPECT_EQ(adventure->GetUniqueId(orc, true), 2);
  adventure->ReturnUniqueId(0, true);
  // Id 0 goes back to its sorted place ahead of 3, which is why the next request gets it again.
  EXPECT_EQ(adventure->FreeEliteIds(), (std::vector<int>{0, 3, 6, 7, 9}));
  EXPECT_EQ(adventure->GetUniqueId(orc, true), 0);

  // Copies of both pools, to show that the three bad calls below change neither. The -1 adds no
  // second return error.
  const std::vector<int> elite = adventure->FreeEliteIds();
  const std::vector<int> normal = adventure->FreeNormalIds();
  adventure->ReturnUniqueId(3, true);     // already free
  adventure->ReserveUniqueId(2, true);    // in use
  adventure->ReturnUniqueId(-1, false);   // none
  EXPECT_EQ(f.Logged("Trying to return existing id!"), 1);
  EXPECT_EQ(f.Logged("Trying to reserve an id that is already in use!"), 1);
  EXPECT_EQ(adventure->FreeEliteIds(), elite);
  EXPECT_EQ(adventure->FreeNormalIds(), normal);
  // Four elite ids are left, 3, 6, 7 and 9. The loop uses them up, so the next request gets -1.
  for (int i = 0; i < 4; ++i) adventure->GetUniqueId(orc, true);
  EXPECT_EQ(adventure->GetUniqueId(orc, true), -1);
  EXPECT_EQ(f.Logged("Insufficient unique ids remaining!"), 1);
}

TEST_F(EnemyGroupTest, TryDefeatSurvivorKeepsItsBannerAndAnEliteReturnsToItsOwnPool) {
  // A survivor: the graph takes TRY_DEFEAT and does not let it die.
  EnemyGroup* boss = InPlay(orc, 1, "Boss");
  EnemyBonusModel* tough = f.MakeBonus(1, static_cast<int32_t>(EnemyBonusTraits::Health), {{1, 2}}, 1);
  boss->Add(tough, true);
  boss->SetUniqueTokenId(adventure->GetUniqueId(orc, true));
  f.GiveLogic(boss, GameSceneFixture::MakeGraph("boss", {"TRY_DEFEAT"}));
  // One frame lets the graph start before the defeat reaches it.
  f.Frames(1);
  boss->SetUnitHealth(0, 0);
  boss->DefeatGroup(false);
  f.Frames(3);
  EXPECT_EQ(adventure->EnemiesInPlay.size(), 1u);
  // Id 0 is absent because the surviving boss still holds it.
  EXPECT_EQ(adventure->FreeEliteIds(), (std::vector<int>{2, 3, 6, 7, 9}));

  // An elite that loses its last bonus and dies: its id goes back to the elite pool.
  EnemyGroup* brute = InPlay(orc, 1, "Brute");
  brute->Add(tough, true);
  brute->SetUniqueTokenId(adventure->GetUniqueId(orc, true));
  ASSERT_EQ(brute->UniqueTokenId(), 2);
  brute->SetUnitHealth(0, 1);  // no more than the bonus gives
  // Losing the bonus takes its health away and kills the unit. The group is no longer elite by
  // then, so id 2 must go back to the pool it came from, not to the one that fits the group now.
  brute->Remove(tough);
  EXPECT_FALSE(brute->IsElite());
  f.Frames(1);
  EXPECT_EQ(adventure->FreeEliteIds(), (std::vector<int>{2, 3, 6, 7, 9}));
  EXPECT_EQ(adventure->FreeNormalIds(), (std::vector<int>{1, 4, 5, 8, 10, 11}));
  EXPECT_EQ(adventure->EnemiesInPlay.size(), 1u);
  // A second defeat of a kept group does not return the id again.
  boss->DefeatGroup(true);
  boss->DefeatGroup(true);
  f.Frames(3);
  EXPECT_EQ(adventure->FreeEliteIds(), (std::vector<int>{0, 2, 3, 6, 7, 9}));
  EXPECT_EQ(f.Logged("Trying to return existing id!"), 0);
}

TEST_F(EnemyGroupTest, HealingSpreadsOnePointAtATimeOverLivingUnits) {
  EnemyGroup* g = f.MakeGroup(orc, 3, "G");
  g->SetUnitHealth(0, 1);
  g->SetUnitHealth(1, 3);
  g->SetUnitHealth(2, 0);
  // The living units lack 2 points in all, both in unit 0, so 2 of the 5 points land and the rest
  // are lost. Unit 2 is at 0 and is not revived.
  g->HealGroup(5);
  EXPECT_EQ((std::vector<int>{g->GetUnitHealth(0), g->GetUnitHealth(1), g->GetUnitHealth(2)}),
            (std::vector<int>{3, 3, 0}));
  // A negative amount must not work as damage: the total stays 3 + 3 + 0.
  g->HealGroup(-2);
  EXPECT_EQ(g->CurrentHealth(), 6);
}

TEST_F(EnemyGroupTest, EligibleBonuses) {
  const int32_t fearTrait = static_cast<int32_t>(EnemyBonusTraits::Fear);
  // The pairs give a unit count and its cost: {2, 1} means 1 point for a group of two.
  EnemyBonusModel* fear = f.MakeBonus(1, fearTrait, {{2, 1}});
  EnemyBonusModel* fearToo = f.MakeBonus(2, fearTrait | static_cast<int32_t>(EnemyBonusTraits::Armor), {{2, 1}});
  EnemyBonusModel* noCost = f.MakeBonus(3, static_cast<int32_t>(EnemyBonusTraits::Stun), {{3, 1}});
  EnemyBonusModel* german = f.MakeBonus(4, static_cast<int32_t>(EnemyBonusTraits::Pierce), {{2, 1}});
  german->UnsupportedLanguage.German = true;
  EnemyBonusModel* pricey = f.MakeBonus(5, static_cast<int32_t>(EnemyBonusTraits::Lethal), {{2, 4}});
  for (auto* b : {fear, fearToo, noCost, german, pricey}) orc->Bonuses.emplace_back(b);
  EnemyGroup* g = f.MakeGroup(orc, 2, "G");

  std::vector<EnemyBonusModel*> list;
  g->GetEligibleBonuses(3, list);
  EXPECT_EQ(list, (std::vector<EnemyBonusModel*>{fear, fearToo, german}));
  g->Add(fear, false);
  // The same list is passed again and ends up without the first call's entries, so the call
  // replaces its content.
  g->GetEligibleBonuses(4, list);
  EXPECT_EQ(list, (std::vector<EnemyBonusModel*>{german, pricey}));  // shares Fear; no cost for 2 units
  // The language is global, so it is put back afterwards; otherwise later tests would run in
  // German.
  const std::string before = ostrel::ui::Localization::language();
  ostrel::ui::Localization::SetLanguage("German");
  EXPECT_EQ(g->GetEligibleBonusesCount(4), 1);
  ostrel::ui::Localization::SetLanguage(before);
  g->Add(german, false);
  g->Add(pricey, false);
  EXPECT_EQ(g->GetEligibleBonusesCount(100), 0);  // three held
}

TEST_F(EnemyGroupTest, FilterTruthTable) {
  const int32_t O = static_cast<int32_t>(EnemyTraitsSet::Orc), B = static_cast<int32_t>(EnemyTraitsSet::Beast),
                F = static_cast<int32_t>(EnemyTraitsSet::Fast);
  orc->Traits = O | F;
  struct Row {
    int32_t any, all, exclude;
    bool passes;
  };
  // A zero mask sets no condition. One shared bit satisfies any, all needs every bit, and a single
  // excluded bit rejects even when the rest matches: {O, O, F} fails because this orc is also
  // Fast.
  for (const Row& r : {Row{0, 0, 0, true}, Row{B, 0, 0, false}, Row{O | B, 0, 0, true}, Row{0, O | F, 0, true},
                       Row{0, O | B, 0, false}, Row{0, 0, F, false}, Row{0, 0, B, true}, Row{O, O, B, true},
                       Row{O, O, F, false}}) {
    EnemyGroupFilter filter{r.any, r.all, r.exclude};
    EXPECT_EQ(filter.MeetsCriteria(orc), r.passes) << r.any << "/" << r.all << "/" << r.exclude;
  }
}

TEST_F(EnemyGroupTest, DefeatWithAndWithoutTryDefeat) {
  EnemyGroup* kept = InPlay(orc, 1, "Kept");
  f.GiveLogic(kept, GameSceneFixture::MakeGraph("kept", {"TRY_DEFEAT", "DEFEATED"}));
  EnemyGroup* plain = InPlay(orc, 1, "Plain");
  f.GiveLogic(plain, GameSceneFixture::MakeGraph("plain", {"DEFEATED"}));
  f.Frames(1);
  // Both logs are emptied here so that set-up and graph starts do not count in the comparisons
  // below.
  f.Calls();
  ostrel::graphs::testing::TakeCallLog();
  kept->DefeatGroup(false);
  plain->DefeatGroup(false);
  f.Frames(3);
  auto calls = ostrel::graphs::testing::TakeCallLog();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "kept.TRY_DEFEAT.OnEnter"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "kept.DEFEATED.OnEnter"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "plain.DEFEATED.OnEnter"), calls.end());
  EXPECT_EQ(adventure->EnemiesInPlay.size(), 1u);
  EXPECT_EQ(adventure->EnemiesInPlay[0].get(), kept);
  EXPECT_EQ(f.Calls(), (std::vector<std::string>{"menu.remove Plain"}));

  // A generated group without a graph leaves at once and is gone by the next frame.
  EnemyGroup* lone = InPlay(orc, 1, "Lone");
  // The Ref turns empty when the group is destroyed, which the raw pointer could not show.
  ostrel::Ref<EnemyGroup> ref(lone);
  lone->DefeatGroup(false);
  EXPECT_EQ(adventure->EnemiesInPlay.size(), 1u);
  f.Frames(1);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace MOSK::VARN
