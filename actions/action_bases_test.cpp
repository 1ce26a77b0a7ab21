/*
 * Small recording subclasses append a line to a shared log whenever a base calls them, and the
 * tests compare that log with the calls they expect. Most tests build a graph whose action state
 * leads on through FINISHED, run it for a frame in a game scene with a party, and also check the
 * state it ended in. The authoring checks are called directly, without running a graph. The log
 * outlives a single graph, so it has to be cleared before each case that compares it from the
 * start.
 */
#include "actions/action_bases.h"

#include <gtest/gtest.h>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/graphs/action_registry.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmComponent;
using ostrel::graphs::FsmInt;
using VARN::testing::GameSceneFixture;

// One list for the whole test program, because the actions are created inside the graph and have
// no other way to reach the test.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class RecordHeroes : public PerformOnPlayerBase {
 protected:
  // Logs the hero's own index, so the expected lists prove both which heroes were visited and in
  // what order.
  void PerformAction(Hero* hero) override { Log().push_back("hero " + std::to_string(hero->Index())); }
};

class RecordNode : public NodeActionBase {
 protected:
  void PerformAction() override { Log().push_back("node"); }
};

class RecordTile : public TileActionBase {
 protected:
  void PerformAction() override { Log().push_back("tile"); }
  // Logs first and then defers to the base, whose Finish is what lets the graph reach "Done".
  void ErrorOut() override {
    Log().push_back("errorOut");
    TileActionBase::ErrorOut();
  }
};

class RecordGroup : public EnemyGroupBaseAction {
 protected:
  void PerformAction() override {
    // Tests _group because the base calls this with a null group as well.
    Log().push_back(_group ? "group " + _group->gameObject()->name() : "no group");
    // This base doesn't finish for its subclasses; without the call the graph would stay in "Run".
    Finish();
  }
};

class RecordSave : public NonStartStateFsmStateAction {
 protected:
  void PerformAction() override {
    Log().push_back("work");
    Finish();
  }
};

// RecordSave has no line here, since its base declares no reflected fields to inherit.
VARN_ACTION_FIELDS_INHERITED(RecordHeroes, PerformOnPlayerBase)
VARN_ACTION_FIELDS_INHERITED(RecordNode, NodeActionBase)
VARN_ACTION_FIELDS_INHERITED(RecordTile, TileActionBase)
VARN_ACTION_FIELDS_INHERITED(RecordGroup, EnemyGroupBaseAction)

// One state "Run" holding the action, FINISHED to "Done".
template <class T>
T* Single(Fsm& fsm) {
  auto* run = fsm.AddState("Run");
  T* action = run->AddAction<T>();
  // Puts the fields at their authoring defaults, so a test must set its own values after Single
  // returns.
  action->Reset();
  run->AddTransition("FINISHED", "Done");
  fsm.AddState("Done");
  fsm.SetStartState("Run");
  return action;
}

class ActionBasesTest : public ::testing::Test {
 protected:
  // A party of three, which makes 0 to 2 the valid hero indices in the table below.
  ActionBasesTest() : f(3) {
    RegisterActions();
    ostrel::graphs::FsmActionRegistry::Register<RecordHeroes>();
    ostrel::graphs::FsmActionRegistry::Register<RecordNode>();
    ostrel::graphs::FsmActionRegistry::Register<RecordTile>();
    ostrel::graphs::FsmActionRegistry::Register<RecordGroup>();
    ostrel::graphs::FsmActionRegistry::Register<RecordSave>();
    Log().clear();
  }
  ~ActionBasesTest() override {
    // The destructor body runs before the members are destroyed, so the graphs' objects go while
    // the scene and the services still exist. The references are tested because an object may
    // already be gone.
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  FsmComponent* Run(std::unique_ptr<Fsm> fsm) {
    FsmComponent* c = testing::RunGraph("Graph", std::move(fsm));
    // Hands the graph's object to the fixture for clean-up; the returned component is valid until
    // then.
    objects.push_back(c->gameObject());
    f.Frames(1);
    return c;
  }
  GameSceneFixture f;
  testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

TEST_F(ActionBasesTest, PerformOnPlayerActsOnTheChosenHeroes) {
  struct Row {
    const char* what;
    bool all;
    std::optional<int> index;
    std::vector<std::string> calls;
  };
  // The last three rows do no work but must still reach "Done": a hero that can't be found may not
  // block the graph.
  const std::vector<Row> rows = {
      {"all heroes in party order", true, std::nullopt, {"hero 0", "hero 1", "hero 2"}},
      {"one hero", false, 1, {"hero 1"}},
      {"index -1 (a hero not in the party)", false, -1, {}},
      {"index equal to the party size", false, 3, {}},
      {"unset index", false, std::nullopt, {}},
  };
  for (const Row& r : rows) {
    Log().clear();
    auto fsm = std::make_unique<Fsm>();
    // For the unset row the variable still exists and holds 0, but the field doesn't refer to it.
    // An empty log then shows that an unset index isn't read as hero 0.
    fsm->variables().Add<int>("Index", r.index.value_or(0));
    auto* a = Single<RecordHeroes>(*fsm);
    a->AllHeroes = r.all;
    a->HeroIndex = r.index ? FsmInt::Var("Index") : FsmInt::None();
    FsmComponent* c = Run(std::move(fsm));
    EXPECT_EQ(Log(), r.calls) << r.what;
    EXPECT_EQ(c->fsm()->ActiveStateName(), "Done") << r.what;
  }
}

TEST_F(ActionBasesTest, NodeAndTileBasesFinishWithoutATarget) {
  // An object without a GameNode: no work, still finished.
  ostrel::GameObject* plain = ostrel::GameObject::Create("Plain");
  objects.push_back(plain);
  auto fsm = std::make_unique<Fsm>();
  auto* node = Single<RecordNode>(*fsm);
  node->Node = ostrel::graphs::FsmOwnerDefault::Specify(ostrel::graphs::FsmGameObject(ostrel::Ref<ostrel::GameObject>(plain)));
  FsmComponent* c = Run(std::move(fsm));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(c->fsm()->ActiveStateName(), "Done");

  // An unset tile id looks up -1, which no tile has: ErrorOut, then finished.
  Log().clear();
  auto tiles = std::make_unique<Fsm>();
  // SpecifyGameObject stays unset, so the base takes the path by id.
  Single<RecordTile>(*tiles);
  FsmComponent* t = Run(std::move(tiles));
  EXPECT_EQ(Log(), std::vector<std::string>{"errorOut"});
  EXPECT_EQ(t->fsm()->ActiveStateName(), "Done");
}

TEST_F(ActionBasesTest, TileCheckWantsAnObjectWhenOneIsSpecified) {
  // Checked outside any graph, as ErrorCheck reads nothing but the action's own fields.
  RecordTile tile;
  tile.SpecifyGameObject = true;
  EXPECT_EQ(tile.ErrorCheck(), "Tile is required");
  // A field bound to a variable passes although "T" is declared nowhere here; its value is only
  // known at run time.
  tile.Tile = ostrel::graphs::FsmGameObject::Var("T");
  EXPECT_EQ(tile.ErrorCheck(), "");
  // With the flag off, an empty Tile is no error because the id is used instead.
  tile.SpecifyGameObject = false;
  tile.Tile = ostrel::graphs::FsmGameObject::None();
  EXPECT_EQ(tile.ErrorCheck(), "");
}

TEST_F(ActionBasesTest, EnemyGroupIsResolvedAfreshAtEveryEntry) {
  Adventure* adventure = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
  (void)adventure;
  EnemyGroup* orcs = f.MakeGroup(f.MakeEnemy("Orc"), 2, "Orcs");
  auto fsm = std::make_unique<Fsm>();
  // The returned handle lets the test change the target between two visits.
  auto target = fsm->variables().Add<ostrel::Ref<ostrel::GameObject>>("Target", ostrel::Ref<ostrel::GameObject>(orcs->gameObject()));
  auto* run = fsm->AddState("Run");
  auto* a = run->AddAction<RecordGroup>();
  a->Reset();
  a->Group = ostrel::graphs::FsmGameObject::Var("Target");
  run->AddTransition("FINISHED", "Idle");
  // Gives the graph a way back into "Run", so one action object is entered twice.
  fsm->AddState("Idle")->AddTransition("AGAIN", "Run");
  fsm->DeclareEvent("AGAIN");
  fsm->SetStartState("Run");
  FsmComponent* c = Run(std::move(fsm));
  EXPECT_EQ(Log(), std::vector<std::string>{"group Orcs"});

  // The group has gone: the next visit finds none instead of the old one.
  target->SetValue({});
  // Event enters "Run" before it returns; the log is compared without another frame.
  c->fsm()->Event("AGAIN");
  EXPECT_EQ(Log(), (std::vector<std::string>{"group Orcs", "no group"}));
}

TEST_F(ActionBasesTest, EnemyGroupCheckWantsGroupOrLogic) {
  RecordGroup a;
  // Reset leaves both fields unset, which is the one combination the check rejects.
  a.Reset();
  EXPECT_EQ(a.ErrorCheck(), "An enemy group or EnemyLogic is required.");
  a.Logic = ostrel::graphs::FsmGameObject::Var("L");
  EXPECT_EQ(a.ErrorCheck(), "");
}

TEST_F(ActionBasesTest, NonStartStateActionSkipsOnlyAVisitThatBeganAtGraphStart) {
  struct Row {
    const char* what;
    Scene scene;
    std::vector<std::string> calls;  // at start, then after a later visit
  };
  // In the game and rest scenes the visit at start is skipped, so the single "work" comes from
  // AGAIN. The title scene doesn't skip, so both visits log.
  for (const Row& r : {Row{"game scene", Scene::Game, {"work"}}, Row{"rest scene", Scene::Rest, {"work"}},
                       Row{"title scene", Scene::Titlescreen, {"work", "work"}}}) {
    Log().clear();
    LevelLoaderScenes::SetCurrent(r.scene);
    auto fsm = std::make_unique<Fsm>();
    auto* save = fsm->AddState("Save");
    save->AddAction<RecordSave>();
    save->AddTransition("FINISHED", "Idle");
    fsm->AddState("Idle")->AddTransition("AGAIN", "Save");
    fsm->DeclareEvent("AGAIN");
    fsm->SetStartState("Save");
    FsmComponent* c = Run(std::move(fsm));
    c->fsm()->Event("AGAIN");
    EXPECT_EQ(Log(), r.calls) << r.what;
  }

  // A saved game resumes in the state: only that first visit skips.
  Log().clear();
  // The loop above ends with the title scene current, where nothing would be skipped.
  LevelLoaderScenes::SetCurrent(Scene::Game);
  auto fsm = std::make_unique<Fsm>();
  fsm->AddState("Start")->AddTransition("GO", "Save");
  auto* save = fsm->AddState("Save");
  save->AddAction<RecordSave>();
  save->AddTransition("FINISHED", "Idle");
  fsm->AddState("Idle")->AddTransition("AGAIN", "Save");
  fsm->DeclareEvent("GO");
  fsm->DeclareEvent("AGAIN");
  fsm->SetStartState("Start");
  FsmComponent* c = Run(std::move(fsm));
  // "Save" is reached by a transition here, so it works at once even in the game scene.
  c->fsm()->Event("GO");
  EXPECT_EQ(Log(), std::vector<std::string>{"work"});
  c->fsm()->Stop();
  // Restarting with "Save" as the start state imitates a resumed game: the same action that worked
  // a moment ago must now skip.
  ASSERT_TRUE(c->fsm()->SetStartState("Save"));
  c->fsm()->Start();
  EXPECT_EQ(Log(), std::vector<std::string>{"work"}) << "the resumed visit must not save again";
  c->fsm()->Event("AGAIN");
  c->fsm()->Event("AGAIN");
  // One entry from before the stop and one for each AGAIN; the resumed visit added none.
  EXPECT_EQ(Log(), (std::vector<std::string>{"work", "work", "work"}));
}

TEST_F(ActionBasesTest, NonStartStateActionChecksItsState) {
  struct Row {
    int extraActions;
    std::vector<std::string> transitions;
    std::string text;
  };
  // The first row has a valid transition, so only the extra action can fail it. The row without
  // transitions also covers the empty list, where there is no first event name to read.
  for (const Row& r : {Row{1, {"FINISHED"}, "This must be the only action on a state"},
                       Row{0, {"FINISHED", "OTHER"}, "This action requires a single Finished transition"},
                       Row{0, {"OTHER"}, "This action requires a single Finished transition"},
                       Row{0, {}, "This action requires a single Finished transition"},
                       Row{0, {"FINISHED"}, ""}}) {
    Fsm fsm;
    auto* s = fsm.AddState("Save");
    auto* save = s->AddAction<RecordSave>();
    for (int i = 0; i < r.extraActions; ++i) s->AddAction<RecordSave>();
    // Transitions lead back to "Save", which is enough because the graph is never started.
    for (const auto& e : r.transitions) s->AddTransition(e, "Save");
    fsm.Init();
    EXPECT_EQ(save->ErrorCheck(), r.text);
  }
}

}  // namespace
}  // namespace MOSK::VARN::Actions
