/*
 * Checks the enemy-group actions by running each scenario in a small real graph and reading the
 * state it ends in, along with the changes to groups, adventure and menu. The fixture builds a
 * four-player scene with one enemy model and two bonuses, and its Run helper wraps a single action
 * in a graph, lets frames pass and returns the active state's name. Tests that look models up by
 * id use the data folder's content instead, because a model made by the fixture is not in that
 * catalogue.
 */
#include "actions/enemy_group_actions.h"

#include <gtest/gtest.h>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "scenario/adventure.h"
#include "scenario/game_scene_testing.h"
#include "scenario/map_adventure_testing.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmComponent;
using ostrel::graphs::FsmGameObject;
using VARN::testing::GameSceneFixture;

// Holds the scene, the action services and the graph objects a test creates. Member order matters:
// services is declared after f, so it is torn down before the scene.
class EnemyGroupActionsTest : public ::testing::Test {
 protected:
  // The four players matter to SetNamedEnemy, whose extra health is multiplied by their number.
  EnemyGroupActionsTest() : f(4) {
    RegisterActions();
    adventure = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
    orc = f.MakeEnemy("Orc", 2);
    // bonusA is worth 1 health and 1 armour, bonusB 2 health and 1 sorcery, so the totals show
    // whether each was applied.
    bonusA = f.MakeBonus(1, 0, {{1, 2}}, 1);
    bonusA->Armor = 1;
    bonusB = f.MakeBonus(2, 0, {{1, 3}}, 2);
    bonusB->Sorcery = 1;
  }
  // The graph objects are destroyed here, while the services and the scene still exist, because
  // members go after this body has run. An object that a test has already destroyed leaves an
  // empty Ref, which is skipped.
  ~EnemyGroupActionsTest() override {
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // Runs the action in state "Run" (events YES and NO lead to states of those
  // names, FINISHED to "Done"); the state the graph ends in.
  template <class T, class Configure>
  std::string Run(Configure configure, int frames = 1, std::function<void(Fsm&)> variables = nullptr) {
    auto fsm = std::make_unique<Fsm>();
    // Variables come first, so they are in the graph before configure binds a field to one by
    // name.
    if (variables) variables(*fsm);
    auto* run = fsm->AddState("Run");
    T* action = run->AddAction<T>();
    // Reset has to precede configure, or it would wipe the values the test sets.
    action->Reset();
    configure(*action);
    run->AddTransition("FINISHED", "Done");
    run->AddTransition("YES", "YES");
    run->AddTransition("NO", "NO");
    fsm->AddState("Done");
    fsm->AddState("YES");
    fsm->AddState("NO");
    fsm->SetStartState("Run");
    // The component takes over the graph, so from here on it is reached through c->fsm().
    FsmComponent* c = testing::RunGraph("Graph", std::move(fsm));
    objects.push_back(c->gameObject());
    // One frame is enough for actions that finish at once; longer ones pass a higher count.
    f.Frames(frames);
    return c->fsm()->ActiveStateName();
  }
  // A null group yields a field holding an empty reference, so callers need no check of their own.
  static FsmGameObject Of(EnemyGroup* g) {
    return FsmGameObject(ostrel::Ref<ostrel::GameObject>(g != nullptr ? g->gameObject() : nullptr));
  }
  // Puts a group straight on the play list, bypassing EnemyGroupAddToTracker: it gets no banner
  // and no menu view unless the test adds them.
  EnemyGroup* InPlay(EnemyModel* model, int units, const std::string& name) {
    EnemyGroup* g = f.MakeGroup(model, units, name);
    adventure->EnemiesInPlay.push_back(g);
    return g;
  }

  GameSceneFixture f;
  testing::ScopedActionServices services;
  Adventure* adventure = nullptr;
  EnemyModel* orc = nullptr;
  EnemyBonusModel* bonusA = nullptr;
  EnemyBonusModel* bonusB = nullptr;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

TEST_F(EnemyGroupActionsTest, AddToTrackerAppliesAnEliteGroupsBonusesAndTakesAnEliteBanner) {
  EnemyGroup* g = f.MakeGroup(orc, 2, "Elite");
  g->Add(bonusA, false);
  g->Add(bonusB, false);
  EXPECT_EQ(Run<EnemyGroupAddToTracker>([&](auto& a) { a.Group = Of(g); }), "Done");
  for (int u = 0; u < 2; ++u) {
    // Base 2 plus 1 from bonusA and 2 from bonusB makes 5, on each of the two units.
    EXPECT_EQ(g->GetUnitHealth(u), 2 + 1 + 2);
    EXPECT_EQ(g->GetUnitArmor(u), 1);
    EXPECT_EQ(g->GetUnitSorcery(u), 1);
  }
  EXPECT_TRUE(Adventure::IsEliteBannerId(g->UniqueTokenId()));
  ASSERT_EQ(adventure->EnemiesInPlay.size(), 1u);
  EXPECT_EQ(f.scene.menu.views.size(), 1u);

  // A second add changes nothing.
  const int banner = g->UniqueTokenId();
  EXPECT_EQ(Run<EnemyGroupAddToTracker>([&](auto& a) { a.Group = Of(g); }), "Done");
  // Applying the bonuses again would have raised this from 5 to 8.
  EXPECT_EQ(g->GetUnitHealth(0), 5);
  EXPECT_EQ(g->UniqueTokenId(), banner);
  EXPECT_EQ(adventure->EnemiesInPlay.size(), 1u);
}

TEST_F(EnemyGroupActionsTest, TheFirstPlainGroupOfAKindHasNoBannerTheSecondHasOne) {
  EnemyGroup* first = f.MakeGroup(orc, 1, "First");
  EnemyGroup* second = f.MakeGroup(orc, 1, "Second");
  Run<EnemyGroupAddToTracker>([&](auto& a) { a.Group = Of(first); });
  Run<EnemyGroupAddToTracker>([&](auto& a) { a.Logic = FsmGameObject(); a.Group = Of(second); });
  // -1 stands for no banner. The second group draws one because a group of its kind is already in
  // play, and with no bonuses it comes from the normal ids, not the elite ones.
  EXPECT_EQ(first->UniqueTokenId(), -1);
  EXPECT_GE(second->UniqueTokenId(), 0);
  EXPECT_FALSE(Adventure::IsEliteBannerId(second->UniqueTokenId()));
}

TEST_F(EnemyGroupActionsTest, RemoveTakesTheGroupOutAndGivesItsBannerBackOnce) {
  EnemyGroup* plain = InPlay(orc, 1, "Plain");
  EnemyGroup* bannered = InPlay(orc, 1, "Bannered");
  // Draws the id from the pool before freeBefore is read, so giving it back shows as exactly one
  // more.
  bannered->SetUniqueTokenId(adventure->GetUniqueId(orc, false));
  const size_t freeBefore = adventure->FreeNormalIds().size();
  Run<EnemyGroupRemove>([&](auto& a) { a.Group = Of(plain); });
  EXPECT_EQ(adventure->FreeNormalIds().size(), freeBefore) << "a group without a banner gives none back";
  Run<EnemyGroupRemove>([&](auto& a) { a.Group = Of(bannered); });
  // The group is already off the list here, so this run must not return the id a second time; the
  // log check below would reveal it.
  Run<EnemyGroupRemove>([&](auto& a) { a.Group = Of(bannered); });
  EXPECT_EQ(adventure->FreeNormalIds().size(), freeBefore + 1);
  EXPECT_TRUE(adventure->EnemiesInPlay.empty());
  EXPECT_EQ(f.Logged("Trying to return existing id!"), 0);
}

TEST_F(EnemyGroupActionsTest, TheWalksOverThePlayListSkipEmptyEntriesAndMissNoGroup) {
  EnemyGroup* a = InPlay(orc, 2, "A");
  // The empty entry sits between the two groups, so a walk that stopped at it would miss B.
  adventure->EnemiesInPlay.push_back(nullptr);
  EnemyGroup* b = InPlay(orc, 2, "B");
  b->SetUniqueTokenId(adventure->GetUniqueId(orc, false));
  // One unit in each group is down to 1 of its 2 health, so healing by 1 must bring both to 2.
  a->SetUnitHealth(0, 1);
  b->SetUnitHealth(1, 1);
  // InPlay makes no views, so they are created by hand to let the removal below prove that it
  // clears them.
  f.scene.menu.CreateEnemyView(a, false);
  f.scene.menu.CreateEnemyView(b, false);
  Run<EnemyGroupHealAll>([&](auto& x) { x.HealingAmount = 1; });
  EXPECT_EQ(a->GetUnitHealth(0), 2);
  EXPECT_EQ(b->GetUnitHealth(1), 2) << "the group after the empty entry is healed too";

  // The probe is never put in play. The check still answers YES because A and B share its model.
  EnemyGroup* probe = f.MakeGroup(orc, 1, "Probe");
  EXPECT_EQ(Run<EnemyGroupCheck>([&](auto& x) {
              x.enemyGroup = probe;
              x.EnemyOnTracker = "YES";
              x.EnemyNotOnTracker = "NO";
            }),
            "YES");

  // B holds a banner and A does not, so removing both frees one id.
  const size_t freeBefore = adventure->FreeNormalIds().size();
  Run<EnemyGroupRemoveAll>([](auto&) {});
  EXPECT_TRUE(adventure->EnemiesInPlay.empty());
  EXPECT_TRUE(f.scene.menu.views.empty());
  EXPECT_EQ(adventure->FreeNormalIds().size(), freeBefore + 1);
}

TEST_F(EnemyGroupActionsTest, SmallGroupActions) {
  EnemyGroup* g = InPlay(orc, 2, "G");
  g->SetActivated(true);
  EXPECT_EQ(Run<EnemyGroupExhaust>([&](auto& a) { a.Group = Of(g); }), "Done");
  EXPECT_TRUE(g->IsExhausted());

  EXPECT_EQ(Run<EnemyGroupRefresh>([&](auto& a) { a.Group = Of(g); }), "Done") << "finishes at once";

  EXPECT_EQ(Run<SetNamedEnemy>([&](auto& a) {
              a.Group = Of(g);
              a.EnemyName = ::LocalizationPacket("NAMED_ORC");
              a.ExtraHealth = 2;
            }),
            "Done");
  EXPECT_EQ(g->ExtraHealth(), 8) << "2 times 4 players";
  EXPECT_EQ(g->UniqueNameKey(), "NAMED_ORC");
  EXPECT_FALSE(g->IsUndefeatable());

  // Starts from a set override, so the -1 below has to come from the action, which is run with
  // Override left unset.
  g->ActivationOverrideId = 12;
  Run<SetEnemyActivationOverride>([&](auto& a) { a.Group = Of(g); });
  EXPECT_EQ(g->ActivationOverrideId, -1);

  EnemyGroup* tired = InPlay(orc, 1, "Tired");
  tired->SetActivated(true);
  // Keeps a handle on the graph's variable so the result can be read after Run returns. It starts
  // as true, so the false has to be written by the action.
  std::shared_ptr<ostrel::graphs::FsmVariable<bool>> ready;
  Run<GetEnemyReadyState>(
      [&](auto& a) {
        a.Group = Of(tired);
        a.storeValue = ostrel::graphs::FsmBool::Var("Ready");
      },
      1, [&](Fsm& fsm) { ready = fsm.variables().Add<bool>("Ready", true); });
  EXPECT_FALSE(ready->Value()) << "an exhausted group is not ready";

  // Without a group: no effect, still finished.
  EXPECT_EQ(Run<EnemyGroupHeal>([&](auto& a) { a.HealingAmount = 5; }), "Done");
  EXPECT_EQ(Run<EnemyGroupActivate>([&](auto&) {}), "Done");
}

TEST_F(EnemyGroupActionsTest, ActivateFinishesWhenTheActivationEndsOrItsGroupGoes) {
  // Without an activation to choose the activation ends at once.
  EnemyGroup* plain = InPlay(orc, 1, "Plain");
  // Given three frames, since the activation runs as a routine and need not end within the first.
  EXPECT_EQ(Run<EnemyGroupActivate>([&](auto& a) { a.Group = Of(plain); }, 3), "Done");
  EXPECT_EQ(f.Logged("Unable to select enemy activation!"), 1);

  // With one, the activation waits on its dialog; the group goes meanwhile.
  orc->Activations.emplace_back(f.MakeActivation(1, 1, 3, {{1, 1, 0}}));
  EnemyGroup* g = InPlay(orc, 1, "Doomed");
  // Built by hand because Run returns just a state name, while this test must destroy the group
  // halfway through and then go on with the same graph.
  auto fsm = std::make_unique<Fsm>();
  auto* run = fsm->AddState("Run");
  auto* action = run->AddAction<EnemyGroupActivate>();
  action->Reset();
  action->Group = Of(g);
  run->AddTransition("FINISHED", "Done");
  fsm->AddState("Done");
  fsm->SetStartState("Run");
  FsmComponent* c = testing::RunGraph("Graph", std::move(fsm));
  objects.push_back(c->gameObject());
  f.Frames(4);
  ASSERT_EQ(c->fsm()->ActiveStateName(), "Run") << "the activation is still being shown";
  // With its group gone the dialog cannot complete the activation, so the action has to notice the
  // loss itself; otherwise the graph would stay in Run.
  ostrel::Object::DestroyImmediate(g->gameObject());
  f.Frames(2);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "Done");
}

TEST_F(EnemyGroupActionsTest, Reserves) {
  adventure->CurrentReservedEliteBannerIdList = {Adventure::EliteBannerIds()[0], Adventure::EliteBannerIds()[1]};
  // Reserving takes the ids out of the free pool, as for a real reserve, before eliteFree is read.
  for (int id : adventure->CurrentReservedEliteBannerIdList) adventure->ReserveUniqueId(id, true);
  const size_t eliteFree = adventure->FreeEliteIds().size();
  // Three are asked for and two are held: both return to the free ids, the third try logs one
  // error, and the action still finishes.
  EXPECT_EQ(Run<EnemyBannerRemoveFromReserve>([](auto& a) { a.Quantity = 3; }), "Done");
  EXPECT_TRUE(adventure->CurrentReservedEliteBannerIdList.empty());
  EXPECT_EQ(adventure->FreeEliteIds().size(), eliteFree + 2);
  EXPECT_EQ(f.Logged("Cannot remove reserved banner, the reserve list is empty!"), 1);

}

TEST_F(EnemyGroupActionsTest, TrackerTests) {
  EXPECT_EQ(Run<IsEnemyTrackerEmpty>([](auto& a) {
              a.IsEmpty = "YES";
              a.NotEmpty = "NO";
            }),
            "YES");
  // The same question is put again with one group in play, so the other event must fire.
  InPlay(orc, 1, "G");
  EXPECT_EQ(Run<IsEnemyTrackerEmpty>([](auto& a) {
              a.IsEmpty = "YES";
              a.NotEmpty = "NO";
            }),
            "NO");
}

// ErrorCheck needs no running graph, so these actions are plain objects that are reset and asked
// directly.
TEST_F(EnemyGroupActionsTest, AuthoringChecks) {
  EnemyGroupDefeat defeat;
  defeat.Reset();
  EXPECT_EQ(defeat.ErrorCheck(), "A valid EnemyGroup or SpawnPoint is required.");
  SetNamedEnemy named;
  named.Reset();
  EXPECT_EQ(named.ErrorCheck(), "Enemy Name is required.");
  // The key is no longer empty but has no text, which gives a different message from a missing
  // name.
  named.EnemyName = ::LocalizationPacket("NO_SUCH_KEY_ANYWHERE");
  EXPECT_EQ(named.ErrorCheck(), "Unknown key detected");
  EnemyGroupRemoveFromReserve reserve;
  reserve.Reset();
  EXPECT_EQ(reserve.ErrorCheck(), "Enemy cannot be null");
}

// Models named by graph data come from the catalogue: these run on the data folder's content.
TEST(EnemyGroupCatalogueTest, ReserveAndLinkedKinds) {
  RegisterActions();
  GameSceneFixture f(2);
  VARN::testing::MapAdventure map(f);
  ASSERT_TRUE(map.content) << "the data folder's content loads";
  std::vector<EnemyModel*> enemies;
  // Gathers the enemies of all products, skipping empty entries; two distinct models are needed
  // below.
  for (const auto& product : map.content->database()->Products)
    if (product)
      for (const auto& e : product->Enemies)
        if (e) enemies.push_back(e.get());
  ASSERT_GE(enemies.size(), 2u);
  EnemyModel* first = enemies[0];
  EnemyModel* other = enemies[1];
  Adventure* adventure = map.adventure;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
  // Takes a finished action instead of configuring one, so unlike the fixture's Run it makes no
  // Reset call and the fields keep what the caller set.
  auto run = [&](auto action) {
    auto fsm = std::make_unique<Fsm>();
    auto* s = fsm->AddState("Run");
    s->AddAction(std::move(action));
    s->AddTransition("FINISHED", "Done");
    s->AddTransition("YES", "YES");
    s->AddTransition("NO", "NO");
    fsm->AddState("Done");
    fsm->AddState("YES");
    fsm->AddState("NO");
    fsm->SetStartState("Run");
    FsmComponent* c = testing::RunGraph("Graph", std::move(fsm));
    objects.push_back(c->gameObject());
    f.Frames(1);
    return c->fsm()->ActiveStateName();
  };

  // The wanted kind stands on both sides of the other one, so removal has to go on past an entry
  // that does not match.
  adventure->CurrentEnemyReserveList = {first, other, first};
  auto remove = std::make_unique<EnemyGroupRemoveFromReserve>();
  remove->Enemy = ModelReference<EnemyModel>(first->Id());
  remove->Quantity = 5;
  EXPECT_EQ(run(std::move(remove)), "Done");
  ASSERT_EQ(adventure->CurrentEnemyReserveList.size(), 1u) << "both of the kind go, the other stays";
  EXPECT_EQ(adventure->CurrentEnemyReserveList[0].get(), other);

  // A group of a kind linked to the one asked for counts as on the tracker.
  const int savedLink = other->LinkedEnemyId;
  other->LinkedEnemyId = first->Id();
  EnemyGroup* g = adventure->SpawnGroup(other, 1);
  // Handed to the clean-up list, because this test has no fixture destructor to destroy what it
  // spawns.
  objects.push_back(g->gameObject());
  adventure->EnemiesInPlay.push_back(g);
  auto onTracker = [&] {
    auto test = std::make_unique<IsEnemyTypeOnTracker>();
    test->EnemyType = ModelReference<EnemyModel>(first->Id());
    test->OnTracker = "YES";
    test->NotOnTracker = "NO";
    return run(std::move(test));
  };
  EXPECT_EQ(onTracker(), "YES");
  other->LinkedEnemyId = savedLink;
  adventure->EnemiesInPlay.clear();
  EXPECT_EQ(onTracker(), "NO");
  for (auto& go : objects)
    if (go) ostrel::Object::DestroyImmediate(go.get());
}

}  // namespace
}  // namespace MOSK::VARN::Actions
