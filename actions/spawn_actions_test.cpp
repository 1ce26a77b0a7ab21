/*
 * Checks the three spawning actions against a map built for each test: budgets, board limits,
 * placement, spawn points, authoring errors. A test either runs an action inside a small graph for
 * some frames, which takes its groups through to EnemiesInPlay, or calls SelectGroups or Spawn
 * directly and reads the groups from PendingEnemiesToAdd. Both lists, the game's enemy points and
 * the enemy models are shared state, so tests that loop empty the lists between rounds. Most tests
 * first flatten the enemy costs, which makes the expected sums independent of what the random draw
 * picks.
 */
#include "actions/spawn_actions.h"

#include <gtest/gtest.h>

#include <set>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "map/section.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/random.h"
#include "scenario/adventure.h"
#include "scenario/game_scene_testing.h"
#include "scenario/map_adventure_testing.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmComponent;
using VARN::testing::GameSceneFixture;
using VARN::testing::MapAdventure;

// Costs of one to three figures: `figure` each, so every pass spends the same.
std::vector<CostPerNumber> FlatCosts(int figure) { return {{1, figure}, {2, 2 * figure}, {3, 3 * figure}}; }

// The destructor body runs before the members go, so the tracked objects are destroyed while the
// scene and the map still exist. Groups a test creates by calling an action directly have to be
// added to `objects` by the test itself.
class SpawnTest : public ::testing::Test {
 protected:
  // `f` must be declared before `map`, because the map is built from it, and members are
  // initialised in declaration order whatever this list says.
  explicit SpawnTest(int players = 2) : f(players), map(f, 8, players) {
    RegisterActions();
    adventure = map.adventure;
    // Collected in database order as plain pointers; the products keep ownership. Tests take
    // enemies[0] as their subject, and any change made through these pointers changes the content
    // models that the actions read.
    for (const auto& product : map.content->database()->Products)
      if (product)
        for (const auto& e : product->Enemies)
          if (e) enemies.push_back(e.get());
    // Every tile of the first section visible and explored: the spaces to spawn on.
    Map* m = map.GameMap();
    // A map that failed to build is passed over quietly here, since a constructor cannot use a
    // fatal assertion. Each test that needs the map therefore starts with
    // ASSERT_TRUE(map.Built()).
    if (m != nullptr && !m->Sections.empty())
      for (const auto& tile : m->Sections[0]->Tiles) {
        tile->SetVisibility(true, false);
        tile->SetExploreState(true, false);
      }
  }
  ~SpawnTest() override {
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // Every enemy kind costs `figure` per figure, takes no bonus and has room on the board.
  void FlatEnemies(int figure, int inPlay = 30) {
    // All kinds are changed, because the draw may pick any of them. With `figure` 2 the costs are
    // 2, 4 and 6, so a new group and an extra figure both take 2 points. MaxUnitCount is 3 to
    // match the three rows of the cost table, and without bonuses nothing else can be bought.
    for (EnemyModel* e : enemies) {
      e->Costs = FlatCosts(figure);
      e->MaxUnitCount = 3;
      e->MaxUnitsInPlay = inPlay;
      e->Bonuses.clear();
      e->LinkedEnemyId = -1;
    }
  }
  template <class T, class Configure>
  Fsm* Run(Configure configure, int frames = 1) {
    // The graph has one working state and one end state per outcome, so the name of the active
    // state tells a test how the action ended. The returned pointer stays usable for the rest of
    // the test, because the graph's object is only destroyed with the fixture.
    auto fsm = std::make_unique<Fsm>();
    auto* run = fsm->AddState("Run");
    T* action = run->AddAction<T>();
    // Reset comes before `configure`; the other way round it would wipe the values the test has
    // just set.
    action->Reset();
    configure(*action);
    // FINISHED is the default event for both success and failure of SpawnEnemyGroup, so its tests
    // set OK and FAIL to tell them apart. LEAVE is sent by a test to force an exit while the
    // action is still waiting.
    run->AddTransition("FINISHED", "Done");
    run->AddTransition("OK", "OK");
    run->AddTransition("FAIL", "FAIL");
    run->AddTransition("LEAVE", "Left");
    fsm->AddState("Done");
    fsm->AddState("OK");
    fsm->AddState("FAIL");
    fsm->AddState("Left");
    fsm->SetStartState("Run");
    FsmComponent* c = testing::RunGraph("Graph", std::move(fsm));
    objects.push_back(c->gameObject());
    f.Frames(frames);
    return c->fsm();
  }
  int EnemyPoints() const { return f.vars->EnemyPoints(); }
  EnemySpawnPoint* MakeSpawnPoint(const std::string& name, const ostrel::Vector3& at) {
    ostrel::GameObject* go = ostrel::GameObject::Create(name);
    go->transform()->SetPosition(at);
    objects.push_back(go);
    return go->AddComponent<EnemySpawnPoint>();
  }
  // Sets the flag as well as the reference, because ErrorCheck goes by `authored` alone and would
  // report an entry without it as null.
  static AuthoredRef<EnemySpawnPoint> Point(EnemySpawnPoint* p) {
    AuthoredRef<EnemySpawnPoint> r;
    r.ref = p;
    r.authored = true;
    return r;
  }
  // Answers every message at once.
  void AnswerAll() { f.ui->main()->answers.assign(200, "continue"); }

  GameSceneFixture f;
  MapAdventure map;
  testing::ScopedActionServices services;
  Adventure* adventure = nullptr;
  std::vector<EnemyModel*> enemies;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

// An empty optional in a row stands for a field left unset (None), which is a different case from
// 0 or false.
TEST_F(SpawnTest, TheBudgetAndWhatIsWrittenBack) {
  ASSERT_TRUE(map.Built());
  ASSERT_FALSE(enemies.empty());
  FlatEnemies(3);
  AnswerAll();
  struct Row {
    const char* what;
    std::optional<int> points;
    std::optional<bool> exclude;
    int global;
    int globalAfter;
  };
  // Figures cost 3 each. In the second row the budget is the game's 4 points: one figure is
  // bought, the remaining 1 buys nothing and is written back. In the third row the exclusion is
  // unset, which IncludesGlobalPoints treats like true, so the game's 2 points are neither spent
  // nor overwritten.
  for (const Row& r : {Row{"own points only", 5, true, 7, 7}, Row{"the game's points, 1 left", std::nullopt, false, 4, 1},
                       Row{"unset exclusion keeps the game's points", 6, std::nullopt, 2, 2}}) {
    f.vars->SetEnemyPoints(r.global);
    Fsm* fsm = Run<SpawnRandomEnemyGroups>([&](SpawnRandomEnemyGroups& a) {
      a.Points = r.points ? ostrel::graphs::FsmInt(*r.points) : ostrel::graphs::FsmInt::None();
      a.ExcludeGameEnemyPts = r.exclude ? ostrel::graphs::FsmBool(*r.exclude) : ostrel::graphs::FsmBool::None();
    }, 30);
    EXPECT_EQ(fsm->ActiveStateName(), "Done") << r.what;
    EXPECT_EQ(EnemyPoints(), r.globalAfter) << r.what;
    // The next row must start with an empty board, or figures already in play would count against
    // the limits.
    adventure->EnemiesInPlay.clear();
  }

  // Left before the intro was answered: the game's points stay as they were.
  f.ui->main()->answers.clear();
  // With no answer queued the intro stays open, so LEAVE exits before the spawning step. A
  // write-back at that moment would replace the 4 with a remainder that was never worked out;
  // `_reachedSpawning` prevents it.
  f.vars->SetEnemyPoints(4);
  Fsm* fsm = Run<SpawnRandomEnemyGroups>([](SpawnRandomEnemyGroups& a) {
    a.Message = IA_LocalizationPacket("INTRO");
    a.ExcludeGameEnemyPts = false;
  }, 2);
  fsm->Event("LEAVE");
  EXPECT_EQ(EnemyPoints(), 4);
  EXPECT_TRUE(adventure->EnemiesInPlay.empty());
}

// The adventure's threat against its limit decides whether the draw may stop early or has to use
// up the budget.
TEST_F(SpawnTest, TheThreatDecidesHowMuchOfTheBudgetIsSpent) {
  ASSERT_TRUE(map.Built());
  FlatEnemies(1);
  AnswerAll();
  auto* model = const_cast<AdventureModel*>(adventure->Model.get());
  model->ThreatLimit = 12;
  // Without this the limit would grow with the two players, and a threat of 12 would no longer be
  // exactly at it.
  model->ThreatLimitScaledPerPlayer = false;
  struct Row {
    // `left` is what remains of 10 points. With no threat, 7 spent is exactly 70 % and the draw
    // still goes on; the eighth point passes the mark and leaves 2.
    const char* what;
    int threat, limit;
    int left;
  };
  // Each pass spends one point: at 70 % the draw stops once 8 of 10 are spent.
  for (const Row& r : {Row{"no threat", 0, 12, 2}, Row{"at the limit", 12, 12, 0}, Row{"above it", 20, 12, 0},
                       Row{"a limit of 0 counts as at the limit", 3, 0, 0}}) {
    model->ThreatLimit = r.limit;
    f.vars->SetAdventureThreat(r.threat);
    SpawnRandomEnemyGroups spawn;
    spawn.Points = 10;
    // The seed makes a failure repeatable. The expected remainder does not hang on it, since a new
    // group and an extra figure both cost 1.
    ostrel::Random::InitState(3);
    adventure->EnemiesInPlay.clear();
    ASSERT_TRUE(spawn.SelectGroups()) << r.what;
    EXPECT_EQ(spawn.RemainingPoints(), r.left) << r.what;
    // SelectGroups is called without a graph, so no reveal follows and the groups stay pending.
    // Their objects are noted for clean-up before the list is emptied for the next row.
    for (const auto& g : adventure->PendingEnemiesToAdd)
      if (g) objects.push_back(g->gameObject());
    adventure->PendingEnemiesToAdd.clear();
  }
}

// Uses the content's own costs and bonuses instead of flat ones, so that groups, figures and
// bonuses compete for the points.
TEST_F(SpawnTest, ManySeedsKeepEveryLimit) {
  ASSERT_TRUE(map.Built());
  for (EnemyModel* e : enemies) {
    // Brings the content into a usable range: a MaxUnitCount of 0 becomes 1 and one of 5 becomes
    // 3. Enemies with no room on the board get room for 4 figures.
    e->MaxUnitCount = std::min(std::max(e->MaxUnitCount, 1), 3);
    if (e->MaxUnitsInPlay < 1) e->MaxUnitsInPlay = 4;
  }
  for (int seed = 0; seed < 200; ++seed) {
    ostrel::Random::InitState(seed);
    adventure->EnemiesInPlay.clear();
    SpawnRandomEnemyGroups spawn;
    // Budgets run from 12 to 31 and then repeat: seed 19 gives 31, seed 20 gives 12 again.
    spawn.Points = 12 + seed % 20;
    const int budget = 12 + seed % 20;
    spawn.SelectGroups();
    std::map<const EnemyModel*, int> figures;
    int elites = 0;
    int spent = 0;
    for (const auto& ref : adventure->PendingEnemiesToAdd) {
      EnemyGroup* g = ref.get();
      ASSERT_NE(g, nullptr);
      objects.push_back(g->gameObject());
      EXPECT_LE(g->UnitStartCount(), g->Model->MaxUnitCount) << "seed " << seed;
      EXPECT_LE(g->BonusCount(), 3) << "seed " << seed;
      // Summed per kind over all groups, because MaxUnitsInPlay limits the figures of a kind and
      // not those of one group.
      figures[g->Model.get()] += g->UnitStartCount();
      if (g->IsElite()) ++elites;
      // The price is worked out afresh from the final group. Bonus costs also depend on the figure
      // count, so a figure added to a group that already has a bonus must have been charged for
      // both.
      spent += g->Model->GetCost(g->UnitStartCount());
      if (const auto* bonuses = g->ActiveBonuses())
        for (const auto& b : *bonuses) spent += b->GetCost(g->UnitStartCount());
    }
    for (const auto& [model, n] : figures) EXPECT_LE(n, model->MaxUnitsInPlay) << "seed " << seed;
    EXPECT_LE(elites, adventure->MaxNumberOfElitesInPlay()) << "seed " << seed;
    EXPECT_LE(spent, budget) << "seed " << seed;
    // Stricter than the check above: it also fails when the action takes more points than the
    // groups are worth.
    EXPECT_EQ(budget - spent, spawn.RemainingPoints()) << "seed " << seed;
    adventure->PendingEnemiesToAdd.clear();
    for (const auto& g : adventure->EnemiesInPlay)
      if (g) g->SetUniqueTokenId(-1);
  }
}

TEST_F(SpawnTest, RevealedGroupsNeverShareOrTouchSpacesWhileEdgeSpacesRemain) {
  ASSERT_TRUE(map.Built());
  FlatEnemies(2);
  AnswerAll();
  for (int seed = 0; seed < 20; ++seed) {
    ostrel::Random::InitState(seed);
    adventure->EnemiesInPlay.clear();
    // At most two groups; the explored part has two edge spaces apart.
    Fsm* fsm = Run<SpawnRandomEnemyGroups>([](SpawnRandomEnemyGroups& a) { a.Points = 4; }, 40);
    // Worked out again for each seed after the run, using the same TouchesUnexplored test as the
    // action.
    std::vector<TileSpace*> edge;
    if (Map* m = map.GameMap())
      for (const auto& tile : m->Sections[0]->Tiles)
        for (const auto& space : tile->Spaces)
          if (SpawnRandomEnemyGroups::TouchesUnexplored(space.get())) edge.push_back(space.get());
    // Looks for one pair of edge spaces that are neither the same nor connected. Without such a
    // pair two groups could not be kept apart, and a failure further down would say nothing about
    // the choice of spaces.
    bool apart = false;
    for (TileSpace* a : edge)
      for (TileSpace* b : edge) {
        bool touching = a == b;
        for (const auto& c : a->ConnectedSpaces) touching = touching || c.get() == b;
        apart = apart || !touching;
      }
    ASSERT_TRUE(apart) << "the test needs two edge spaces apart";
    ASSERT_EQ(fsm->ActiveStateName(), "Done") << seed;
    std::vector<TileSpace*> used;
    for (const auto& g : adventure->EnemiesInPlay)
      if (g) used.push_back(g->SpaceStart());
    for (size_t i = 0; i < used.size(); ++i) {
      ASSERT_NE(used[i], nullptr);
      EXPECT_TRUE(SpawnRandomEnemyGroups::TouchesUnexplored(used[i])) << "seed " << seed;
      // Each group is compared only with those before it, which covers each pair once.
      for (size_t j = 0; j < i; ++j) {
        EXPECT_NE(used[i], used[j]) << "seed " << seed;
        for (const auto& c : used[i]->ConnectedSpaces) EXPECT_NE(c.get(), used[j]) << "seed " << seed;
      }
    }
    for (const auto& g : adventure->EnemiesInPlay)
      if (g) objects.push_back(g->gameObject());
  }
}

// The budget alone cannot end this draw: free figures never lower the points, and room for 100000
// figures never runs out. Only the pass limit is left to stop it.
TEST_F(SpawnTest, FreeEnemiesCannotKeepTheDrawGoingForEver) {
  ASSERT_TRUE(map.Built());
  FlatEnemies(0, 100000);  // bad content: nothing costs anything, nothing runs out
  f.vars->SetAdventureThreat(1000);
  SpawnRandomEnemyGroups spawn;
  spawn.Points = 5;
  ostrel::Random::InitState(2);
  spawn.SelectGroups();
  // The 200 is SpawnDraw::kMaxPasses; changing that constant means changing both expected
  // messages. The error must be logged once, not once per pass.
  EXPECT_EQ(f.Logged("SpawnRandomEnemyGroups: stopped after 200 passes"), 1);
  EXPECT_LE(adventure->PendingEnemiesToAdd.size(), 201u);
  for (const auto& g : adventure->PendingEnemiesToAdd)
    if (g) objects.push_back(g->gameObject());
  adventure->PendingEnemiesToAdd.clear();
  adventure->EnemiesInPlay.clear();

  // The spawn point action has its own loop and its own message, so its limit is checked
  // separately, after both lists have been emptied.
  VARN::SpawnEnemyGroupsFromSpawnPoints points;
  points.SpawnPoints = {Point(MakeSpawnPoint("Free", {}))};
  points.SpawnPointsEnemyPoints = {5};
  points.Spawn();
  EXPECT_EQ(f.Logged("SpawnEnemyGroupsFromSpawnPoints: stopped after 200 passes"), 1);
  for (const auto& g : adventure->PendingEnemiesToAdd)
    if (g) objects.push_back(g->gameObject());
  adventure->PendingEnemiesToAdd.clear();
  adventure->EnemiesInPlay.clear();
}

TEST_F(SpawnTest, BannersGoInTheOrderOfThePendingList) {
  ASSERT_TRUE(map.Built());
  FlatEnemies(1);
  EnemyModel* only = enemies[0];
  // Leaves a single kind that can spawn. With one figure per group no group can grow, so each pass
  // has to open a new one, and 3 points at 1 each give exactly three groups.
  for (EnemyModel* e : enemies)
    if (e != only) e->MaxUnitsInPlay = 0;
  only->MaxUnitCount = 1;
  SpawnRandomEnemyGroups spawn;
  spawn.Points = 3;
  f.vars->SetAdventureThreat(1000);
  ostrel::Random::InitState(1);
  ASSERT_TRUE(spawn.SelectGroups());
  std::vector<int> banners;
  for (const auto& g : adventure->PendingEnemiesToAdd) {
    banners.push_back(g->UniqueTokenId());
    objects.push_back(g->gameObject());
  }
  ASSERT_EQ(banners.size(), 3u);
  // A token id of -1 means no banner. The later groups need different banners so that players can
  // tell them apart from the first and from each other.
  EXPECT_EQ(banners[0], -1) << "the first group of a kind not yet in play shows no banner";
  EXPECT_GE(banners[1], 0);
  EXPECT_GE(banners[2], 0);
  EXPECT_NE(banners[1], banners[2]);
}

// ---------------------------------------------------------------- spawn points

TEST_F(SpawnTest, SpawnPointsGetTheirPointsAndTheExtraDealtInTurn) {
  ASSERT_TRUE(map.Built());
  struct Row {
    std::vector<int> own;
    int extra;
    std::vector<int> dealt;
  };
  // Extra points are dealt one at a time from the first spawn point on. For {2, 0, 0} and 4 extra
  // they go to points 0, 1, 2 and 0 again, giving {4, 1, 1}. The last row lists a value for one
  // point only; the other two count as 0.
  for (const Row& r : {Row{{2, 0, 0}, 4, {4, 1, 1}}, Row{{0, 0, 0}, 7, {3, 2, 2}}, Row{{5}, 0, {5, 0, 0}}}) {
    SpawnEnemyGroupsFromSpawnPoints spawn;
    for (int i = 0; i < 3; ++i) {
      EnemySpawnPoint* p = MakeSpawnPoint("Point" + std::to_string(i), {});
      p->Filter.ExcludeIfAny = -1;  // nothing may spawn: the points stay as dealt
      spawn.SpawnPoints.push_back(Point(p));
    }
    for (int v : r.own) spawn.SpawnPointsEnemyPoints.push_back(v);
    // With no extra the field stays unset, so the last row also covers an action that has no
    // EnemyPoints value.
    if (r.extra > 0) spawn.EnemyPoints = r.extra;
    EXPECT_FALSE(spawn.Spawn());
    EXPECT_EQ(spawn.PointsRemaining(), r.dealt);
  }
}

TEST_F(SpawnTest, ASpawnPointThatAffordsNothingFinishesAlone) {
  ASSERT_TRUE(map.Built());
  FlatEnemies(2);
  AnswerAll();
  // Three cases side by side: points but no enemy allowed, no points at all, and 6 points at 2 per
  // figure. The first two must not hold up the third or keep the action from finishing.
  EnemySpawnPoint* barren = MakeSpawnPoint("Barren", {0, 0, 0});
  barren->Filter.ExcludeIfAny = -1;
  EnemySpawnPoint* empty = MakeSpawnPoint("Empty", {1, 0, 0});
  EnemySpawnPoint* rich = MakeSpawnPoint("Rich", {2, 0, 0});
  Fsm* fsm = Run<VARN::SpawnEnemyGroupsFromSpawnPoints>([&](VARN::SpawnEnemyGroupsFromSpawnPoints& a) {
    a.SpawnPoints = {Point(barren), Point(empty), Point(rich)};
    a.SpawnPointsEnemyPoints = {6, 0, 6};
  }, 40);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  // Run puts exactly one action into the state, so index 0 is the one under test. Its results can
  // still be read after the state has been left.
  auto* action = static_cast<VARN::SpawnEnemyGroupsFromSpawnPoints*>(fsm->FindState("Run")->actions()[0].get());
  EXPECT_EQ(action->PointsRemaining()[0], 6) << "nothing spent where nothing fits";
  // The groups are keyed by the index of the spawn point. A point that spawned nothing but had
  // points to spend still has an entry, with an empty list.
  ASSERT_EQ(action->PendingGroups().count(0), 1u);
  EXPECT_TRUE(action->PendingGroups().at(0).empty());
  ASSERT_EQ(action->PendingGroups().count(2), 1u);
  EXPECT_FALSE(action->PendingGroups().at(2).empty()) << "the other spawn point spends";
  int shown = 0;
  for (const std::string& line : f.Calls())
    if (line.rfind("message.normal", 0) == 0) ++shown;
  EXPECT_EQ(shown, static_cast<int>(action->PendingGroups().at(2).size())) << "one deployment message per group";
  EXPECT_EQ(adventure->EnemiesInPlay.size(), action->PendingGroups().at(2).size());
}

// ---------------------------------------------------------------- one group

class SpawnGroupTest : public SpawnTest {
 protected:
  // Three players, because the cap on the game's points checked below is 5 per player.
  SpawnGroupTest() : SpawnTest(3) {}
};

TEST_F(SpawnGroupTest, PointsBonusesAndTheGamesPoints) {
  ASSERT_TRUE(map.Built());
  FlatEnemies(4);
  EnemyModel* model = enemies[0];
  // 3 players: 10 + 12 points, a group costing 4, nothing else: 18 left, capped at 5 x 3.
  f.vars->SetEnemyPoints(10);
  Fsm* fsm = Run<SpawnEnemyGroup>([&](SpawnEnemyGroup& a) {
    a.GroupToSpawn = ModelReference<EnemyModel>(model->Id());
    a.AdditionalPoints = 12;
    a.Succeeded = "OK";
    a.Failed = "FAIL";
  });
  EXPECT_EQ(fsm->ActiveStateName(), "OK") << "no message: success at once";
  EXPECT_EQ(EnemyPoints(), 15);

  // Costs ignored: eligible as if with 1000 points, the game's points kept.
  f.vars->SetEnemyPoints(0);
  // The group from the first run is still in play, so the kind needs room for three more figures.
  model->MaxUnitsInPlay = 100;
  fsm = Run<SpawnEnemyGroup>([&](SpawnEnemyGroup& a) {
    a.GroupToSpawn = ModelReference<EnemyModel>(model->Id());
    a.IgnoreCost = true;
    a.SpecifySize = true;
    a.GroupSize = 3;
    a.Succeeded = "OK";
    a.Failed = "FAIL";
  });
  EXPECT_EQ(fsm->ActiveStateName(), "OK");
  EXPECT_EQ(EnemyPoints(), 0);
  ASSERT_FALSE(adventure->EnemiesInPlay.empty());
  EXPECT_EQ(adventure->EnemiesInPlay.back()->UnitStartCount(), 3);

  // Not eligible with what the game has: failure, no group.
  const size_t groups = adventure->EnemiesInPlay.size();
  // The game has 0 points and none are added, so a group costing 4 cannot be paid for. Failure
  // must leave the board as it was.
  fsm = Run<SpawnEnemyGroup>([&](SpawnEnemyGroup& a) {
    a.GroupToSpawn = ModelReference<EnemyModel>(model->Id());
    a.Succeeded = "OK";
    a.Failed = "FAIL";
  });
  EXPECT_EQ(fsm->ActiveStateName(), "FAIL");
  EXPECT_EQ(adventure->EnemiesInPlay.size(), groups);
}

TEST_F(SpawnGroupTest, ALinkedLogicFailsAndAMessageWaitsForAFreePopup) {
  ASSERT_TRUE(map.Built());
  FlatEnemies(1);
  EnemyModel* model = enemies[0];
  f.vars->SetEnemyPoints(10);
  ostrel::GameObject* logicObject = ostrel::GameObject::Create("Logic");
  objects.push_back(logicObject);
  auto* logic = logicObject->AddComponent<EnemyLogic>();
  // Created before the groups are counted, so that it cannot be mistaken for one the action
  // spawned.
  EnemyGroup* other = f.MakeGroup(model, 1, "Other");
  logic->Enemy = other;
  const size_t groups = adventure->EnemiesInPlay.size();
  Fsm* fsm = Run<SpawnEnemyGroup>([&](SpawnEnemyGroup& a) {
    a.GroupToSpawn = ModelReference<EnemyModel>(model->Id());
    a.Logic = ostrel::graphs::FsmGameObject(ostrel::Ref<ostrel::GameObject>(logicObject));
    a.Succeeded = "OK";
    a.Failed = "FAIL";
  });
  EXPECT_EQ(fsm->ActiveStateName(), "FAIL");
  EXPECT_EQ(adventure->EnemiesInPlay.size(), groups);
  EXPECT_EQ(f.Logged("Trying to link an enemy to an EnemyLogic that is already linked to another enemy"), 1);

  // A busy popup: the message shows once it has closed; success after continue.
  f.ui->main()->ShowNormalMessage("BUSY", PopupOptions{}, true, nullptr);
  f.Calls();
  fsm = Run<SpawnEnemyGroup>([&](SpawnEnemyGroup& a) {
    a.GroupToSpawn = ModelReference<EnemyModel>(model->Id());
    a.Message = IA_LocalizationPacket("ARRIVE");
    a.Succeeded = "OK";
    a.Failed = "FAIL";
  }, 2);
  // Two frames have passed and the action is still in its state: it has to wait for the open popup
  // instead of replacing its message.
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  f.ui->main()->Close(false, nullptr);
  // Queued only after the busy popup has closed, so the answer is there for the ARRIVE message.
  f.ui->main()->answers = {"continue@1"};
  f.Frames(4);
  EXPECT_EQ(fsm->ActiveStateName(), "OK");
  const auto calls = f.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "message.normal ARRIVE"), calls.end());
}

TEST_F(SpawnGroupTest, RandomBonusesStayWithinThreeAndThePoints) {
  ASSERT_TRUE(map.Built());
  EnemyModel* model = nullptr;
  // Keeps the last enemy that has at least two bonuses. The test depends on the content and is
  // skipped when there is none.
  for (EnemyModel* e : enemies)
    if (e->Bonuses.size() >= 2) model = e;
  if (model == nullptr) GTEST_SKIP() << "no enemy of the data folder has two bonuses";
  model->MaxUnitsInPlay = 1000;
  for (int seed = 0; seed < 40; ++seed) {
    ostrel::Random::InitState(seed);
    // Budgets of 5 to 44 points cover groups with nothing to spare as well as ones that could pay
    // for more than three bonuses' worth of points.
    f.vars->SetEnemyPoints(5 + seed);
    Run<SpawnEnemyGroup>([&](SpawnEnemyGroup& a) {
      a.GroupToSpawn = ModelReference<EnemyModel>(model->Id());
      a.RandomBonuses = true;
      a.AdditionalPoints = 0;
    });
    EnemyGroup* g = adventure->EnemiesInPlay.back().get();
    int spent = model->GetCost(g->UnitStartCount());
    if (const auto* bonuses = g->ActiveBonuses())
      for (const auto& b : *bonuses) spent += b->GetCost(g->UnitStartCount());
    EXPECT_LE(g->BonusCount(), 3) << seed;
    EXPECT_LE(spent, 5 + seed) << seed;
    adventure->EnemiesInPlay.clear();
    objects.push_back(g->gameObject());
  }
}

// ErrorCheck returns one message at a time, so each step corrects the previous complaint before
// causing the next. The sequence therefore also fixes the order of the checks.
TEST_F(SpawnGroupTest, AuthoringChecks) {
  SpawnEnemyGroup spawn;
  EXPECT_EQ(spawn.ErrorCheck(), "GroupToSpawn is required.");
  spawn.GroupToSpawn = ModelReference<EnemyModel>(enemies[0]->Id());
  spawn.SpecifySize = true;
  spawn.GroupSize = 4;
  EXPECT_EQ(spawn.ErrorCheck(), "Invalid GroupSize");
  // Lowered to 2 so that a size of 3, which passes the general limit, is still too big for this
  // enemy.
  enemies[0]->MaxUnitCount = 2;
  spawn.GroupSize = 3;
  EXPECT_EQ(spawn.ErrorCheck(), "Invalid GroupSize for this enemy");
  spawn.GroupSize = 1;
  spawn.IgnoreCost = true;
  spawn.RandomBonuses = true;
  EXPECT_EQ(spawn.ErrorCheck(), "Cannot have both IgnoreCost and RandomBonuses enabled");
  spawn.RandomBonuses = false;
  // All four entries are empty, yet the count is reported first; the null check is reached once
  // the list is short enough.
  spawn.Bonuses.resize(4);
  EXPECT_EQ(spawn.ErrorCheck(), "Cannot have more than 3 bonuses");
  spawn.Bonuses.resize(1);
  EXPECT_EQ(spawn.ErrorCheck(), "Null bonus detected");

  VARN::SpawnEnemyGroupsFromSpawnPoints points;
  EXPECT_EQ(points.ErrorCheck(), "SpawnPoints are required.");
  points.SpawnPoints.resize(1);
  EXPECT_EQ(points.ErrorCheck(), "Null Spawn Point detected.");
  // Only the flag is set and the reference stays empty. That must pass, because an offline check
  // cannot resolve references to scene objects.
  points.SpawnPoints[0].authored = true;
  EXPECT_EQ(points.ErrorCheck(), "SpawnPoints array length must match SpawnPointEnemyPoints array");
  points.SpawnPointsEnemyPoints.resize(1);
  EXPECT_EQ(points.ErrorCheck(), "");
}

}  // namespace
}  // namespace MOSK::VARN::Actions
