/*
 * Runs the controller's end of round, per-frame checks and defeat rules in a scripted game scene,
 * then compares recorded UI calls, graph callbacks and game values with exact expectations. A
 * typical test makes an adventure, sets threat or hero values, queues dialog answers, and steps
 * frames until a condition holds. The answers are taken in order, so a queue that runs short holds
 * the round at the next dialog, which some tests use to stop midway. Reading the UI calls or the
 * graph log also empties it, so tests read both just before the step they measure.
 */
#include "scenario/game_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/graphs/yieldable.h"
#include "map/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/graphs/fsm_testing.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN {
namespace {

using testing::GameSceneFixture;

// Compares the whole recorded line, arguments included, so the same call with another argument
// does not count as found.
bool Has(const std::vector<std::string>& calls, const std::string& line) {
  return std::find(calls.begin(), calls.end(), line) != calls.end();
}
int CountOf(const std::vector<std::string>& calls, const std::string& line) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}

// Shares one scene with two heroes between the helpers and the tests. Threat events made here
// belong to the fixture, which destroys those still alive at the end.
class GameControllerTest : public ::testing::Test {
 protected:
  // Two heroes make the base threat increase 2 x 2 = 4 per round. Expected values such as 2 to 6,
  // 5 to 9 and 3 to 7 depend on this number.
  GameControllerTest() : f(2) {}
  // The adventure with a graph using the round and end events.
  Adventure* MakeRunning(AdventureTypes type = AdventureTypes::Normal, int limit = 20) {
    Adventure* a = f.MakeAdventure(f.MakeAdventureModel(type, limit),
                                   GameSceneFixture::MakeGraph("adv", {"ROUND_END", "ROUND_START", "ADVENTURE_END_FAILURE",
                                                                       "ADVENTURE_END_VICTORY"}));
    // Sets the limit on the adventure itself as well as in its model, since this is the running
    // limit that the defeat check compares threat with.
    a->ThreatMax = limit;
    f.Frames(1);
    return a;
  }
  // A threat event whose graph runs `script` on THREAT_EVENT_START ("finishGraph" ends it).
  ThreatEvent* MakeThreatEvent(Adventure* a, int threshold, const std::string& label, const std::string& script) {
    ostrel::GameObject* go = ostrel::GameObject::Create("ThreatEvent_" + label);
    auto fsm = std::make_unique<ostrel::graphs::Fsm>();
    // The graph rests in an empty start state, so the script cannot run before the controller
    // sends THREAT_EVENT_START.
    fsm->AddState("Idle");
    fsm->SetStartState("Idle");
    ostrel::graphs::FsmState* run = fsm->AddState("Run");
    // Update callbacks stay out of the log because an event may hold for many frames, and the
    // tests look only at entries.
    ostrel::graphs::testing::AddRecorder(run, label, script)->logUpdates = false;
    fsm->DeclareEvent("THREAT_EVENT_START", true);
    // A global transition does not depend on the active state, so the event reaches Run from Idle.
    fsm->AddGlobalTransition("THREAT_EVENT_START", "Run");
    auto* component = go->AddComponent<ostrel::graphs::FsmComponent>();
    component->SetFsm(std::move(fsm));
    auto* event = go->AddComponent<ThreatEvent>();
    event->Threshold = threshold;
    // Events are listed in the order the test makes them, not by threshold, so any sorting seen in
    // the results comes from the code under test.
    a->ActiveThreatEvents.push_back(event);
    events.emplace_back(go);
    return event;
  }
  // Starts EndRound and steps until the round has ended (or the limit).
  // Runs the end of round to its end; false when it did not end within the limit.
  bool EndRoundAndRun(int limit = 400) {
    // The flag is shared with the coroutine because the routine may still be running when the
    // frame limit is reached and this function returns. A plain local would then be written after
    // its lifetime.
    auto done = std::make_shared<bool>(false);
    // The lambda takes its values as parameters and captures nothing. Parameters are copied into
    // the coroutine's frame, while captures would live in the temporary lambda, which is gone by
    // the time the coroutine resumes.
    f.controller->StartCoroutine([](GameController* gc, std::shared_ptr<bool> d) -> ostrel::Routine {
      ostrel::Routine r = gc->CoroutineEndRound();
      co_await std::move(r);
      *d = true;
    }(f.controller, done));
    f.RunUntil([&] { return *done; }, limit);
    // True means that the routine finished, not that a new round began: a cancelled question and
    // an end in defeat also return true.
    return *done;
  }
  // The body runs before the members are destroyed, so the scene still exists while the events go.
  // Events already destroyed during a round test false and are skipped.
  ~GameControllerTest() override {
    for (auto& e : events)
      if (e) ostrel::Object::DestroyImmediate(e.get());
  }
  GameSceneFixture f;
  std::vector<ostrel::Ref<ostrel::GameObject>> events;
};

TEST_F(GameControllerTest, WholeEndOfRoundTrace) {
  Adventure* a = MakeRunning();
  EnemyModel* orc = f.MakeEnemy("Orc", 2);
  orc->Activations.emplace_back(f.MakeActivation(1, 1, 3, {{2, 2, 1}}));
  EnemyGroup* g = f.MakeGroup(orc, 2, "Orcs");
  a->EnemiesInPlay.push_back(g);
  // Starting in round 3 lets the test tell the two log pages apart: lines before the round
  // advances go to page 3, the hero phase title to page 4.
  f.vars->SetRound(3);
  f.vars->SetAdventureThreat(2);
  // Lets the per-frame threat display catch up with the value 2 before the log is emptied;
  // otherwise that update could appear in the trace.
  f.Frames(1);
  // The main dialog's answers go to the end round question, the threat message and the rally
  // message, in that order. The enemy dialog has its own queue for the choice and the attack card.
  f.ui->main()->answers = {"confirm", "continue", "continue"};
  f.ui->enemy()->answers = {"choice:0", "continue"};
  f.data->MessageCache->AddFirstPage(7);
  f.Calls();
  ostrel::graphs::testing::TakeCallLog();
  EndRoundAndRun();
  for (int r : {3, 4})
    if (auto* m = f.data->MessageCache->GetMessages(7, 0, r))
      for (const auto& line : *m) std::cout << "L" << r << " \"" << line << "\",\n";
  // The order is the rule being kept: the enemies act, threat rises from 2 to 6, the group becomes
  // ready in the rally, and the autosave comes last, once the hero phase title has been hidden.
  EXPECT_EQ(f.Calls(), (std::vector<std::string>{
                           "message.confirm UI_CONFIRM_END_ROUND", "message.answer confirm",
                           "round.title UI_PHASE_SHADOW", "round.show true", "round.hide true",
                           "menu.highlight Orcs", "enemyMessage.choice ACT1", "enemyMessage.answer choice:0",
                           "menu.highlight Orcs", "enemyMessage.info ACT1_ATTACK 2/1", "enemyMessage.answer continue",
                           "menu.status Orcs exhausted", "menu.unhighlight Orcs", "menu.unselect",
                           "menu.status Orcs exhausted", "message.normal UI_THREAT_INCREASE", "message.answer continue",
                           "threat.set 6 false", "menu.status Orcs ready", "round.title UI_RALLY_PHASE",
                           "round.show true", "round.hide true", "message.normal UI_RALLY_PHASE_INSTRUCTIONS",
                           "message.answer continue", "round.title UI_PHASE_HERO", "round.show true", "round.hide true",
                           "ui.autosave true", "ui.autosave false"}));
  // The adventure's graph leaves ROUND_END before it enters ROUND_START, and no exit follows
  // because it is still in that state.
  EXPECT_EQ(ostrel::graphs::testing::TakeCallLog(),
            (std::vector<std::string>{"adv.ROUND_END.OnEnter", "adv.ROUND_END.OnExit", "adv.ROUND_START.OnEnter"}));
  // Phase titles, the attack and the messages are logged, but neither the end round question nor
  // the enemy choice is.
  EXPECT_EQ(*f.data->MessageCache->GetMessages(7, 0, 3),
            (std::vector<std::string>{"UI_PHASE_SHADOW", "ACT1_ATTACK", "UI_DAMAGE_LOG_FORMATTED", "UI_THREAT_INCREASE",
                                      "UI_RALLY_PHASE", "UI_RALLY_PHASE_INSTRUCTIONS"}));
  EXPECT_EQ(*f.data->MessageCache->GetMessages(7, 0, 4), (std::vector<std::string>{"UI_PHASE_HERO"}));
  EXPECT_EQ(f.vars->Round(), 4);
  EXPECT_EQ(f.vars->AdventureThreat(), 6);
  EXPECT_FALSE(f.controller->IsEndingRound());
  EXPECT_FALSE(f.controller->IsEnemyBarLocked());
  EXPECT_EQ(f.controller->CurrentPhase(), GamePhases::HeroPhase);
  // The group was exhausted by its activation in the trace above, so being ready here shows that
  // the rally refreshed it.
  EXPECT_FALSE(g->IsExhausted());
  EXPECT_EQ(g->AttackReduction(), 0);
  EXPECT_TRUE(std::filesystem::exists(SaveLoadUtility::GetFilePath(0, false)));
}

TEST_F(GameControllerTest, NoSaveDuringTheSetupTheEndOfARoundOrACameraMove) {
  // The setup of an adventure without a graph: its banner pauses keep it running for a while.
  Adventure* setup = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
  // An adventure that merely exists does not block saving; only its running setup does, as the
  // next steps show.
  EXPECT_TRUE(f.data->CanSave());
  setup->StartCoroutine(setup->CoroutineRunSetup());
  f.Frames(2);
  ASSERT_TRUE(setup->IsRunningSetup());
  EXPECT_FALSE(f.data->CanSave());
  // Waits for the save as well as the setup, because a save in progress would keep the final check
  // from testing the setup alone.
  f.RunUntil([&] { return !setup->IsRunningSetup() && !f.data->IsSaving(); });
  f.Frames(8);
  EXPECT_TRUE(f.data->CanSave());

  MakeRunning();
  // With just this answer queued, the round starts to end but cannot get past its next message.
  f.ui->main()->answers = {"confirm"};
  f.controller->EndRound();
  f.Frames(3);
  ASSERT_TRUE(f.controller->IsEndingRound());
  // With no message open, the refusal to save below must come from the running end of round and
  // not from a dialog.
  ASSERT_FALSE(ScenarioServices::IsShowingMessage());
  EXPECT_FALSE(f.data->CanSave());
  f.ui->main()->answers = {"continue", "continue"};
  f.RunUntil([&] { return !f.controller->IsEndingRound() && !f.data->IsSaving(); });
  f.Frames(8);
  EXPECT_TRUE(f.data->CanSave());

  f.world->MoveCameraTo({1, 0, 0}, 1.0f, std::nullopt);
  EXPECT_FALSE(f.data->CanSave());
  // Steps exactly as many frames as the scripted camera move takes, after which saving is allowed
  // again.
  f.Frames(f.world->moveFrames);
  EXPECT_TRUE(f.data->CanSave());
}

TEST_F(GameControllerTest, CancelChangesNothingAndASecondEndRoundIsIgnored) {
  Adventure* a = MakeRunning();
  (void)a;
  f.vars->SetRound(2);
  f.vars->SetAdventureThreat(5);
  f.ui->main()->answers = {"cancel"};
  // Cancelling lets the routine finish normally, so the unchanged round, threat and phase below
  // are what prove that nothing happened.
  EXPECT_TRUE(EndRoundAndRun());
  EXPECT_EQ(f.vars->Round(), 2);
  EXPECT_EQ(f.vars->AdventureThreat(), 5);
  EXPECT_FALSE(f.controller->IsEndingRound());
  EXPECT_EQ(f.controller->CurrentPhase(), GamePhases::HeroPhase);

  f.ui->main()->answers = {"confirm"};
  f.controller->EndRound();
  f.Frames(3);
  ASSERT_TRUE(f.controller->IsEndingRound());
  // Drops the first question from the log, so a question found after the second press could only
  // come from that press.
  f.Calls();
  f.controller->EndRound();  // pressed again during the running end of round
  f.Frames(1);
  EXPECT_FALSE(Has(f.Calls(), "message.confirm UI_CONFIRM_END_ROUND"));
  f.ui->main()->answers = {"continue", "continue"};
  f.RunUntil([&] { return !f.controller->IsEndingRound(); });
  EXPECT_EQ(f.vars->Round(), 3);
  // One increase gives 5 + 4 = 9. A second end of round running beside the first would have added
  // 4 more.
  EXPECT_EQ(f.vars->AdventureThreat(), 9);
}

TEST_F(GameControllerTest, ThreatIncrease) {
  testing::MapFixture map;
  ostrel::GameObject* mapObject = ostrel::GameObject::Create("Map");
  Map* board = mapObject->AddComponent<Map>();
  Section* section = ostrel::GameObject::Create("Section")->AddComponent<Section>();
  section->transform()->SetParent(mapObject->transform(), false);
  for (int i = 0; i < 5; ++i) {
    Tile* t = map.MakeTile("tile T" + std::to_string(i) + "\nhex 0,0 A\nspace A Hall\n", 20 + i, section->transform());
    section->Add(t);
    // Tiles 0 to 3 are visible and tile 4 is not. Tile 0 gets no explore node, so the visible
    // unexplored tiles are 1, 2 and 3.
    t->SetVisibility(i < 4, false);  // four visible, one hidden
    if (i > 0) {                     // unexplored: its explore node shows
      ostrel::GameObject* n = ostrel::GameObject::Create("Explore");
      n->transform()->SetParent(t->transform(), false);
      t->ExploreNode = n->AddComponent<GameNode>();
      t->ExploreNode->NodeType = GameNodeTypes::Explore;
      t->ExploreNode->Reveal(false, 0.0f);
    }
  }
  board->Add(section);
  f.controller->GameMap = board;
  GameSceneFixture::MakeGraph("x", {});
  for (int i = 0; i < 2; ++i) f.record->HeroInfo.push_back(SerializedHero(10 + i));
  // The game data is initialized again after the record grew from two heroes to four, and the
  // player count is checked before any sum relies on it.
  GameData::Initialize(f.record);  // four heroes
  ASSERT_EQ(f.data->PlayerCount(), 4);
  Adventure* a = MakeRunning(AdventureTypes::Normal);
  // Four heroes give 8 and the three visible unexplored tiles give 3, so 11. The hidden tile 4
  // adds nothing although its node is revealed.
  EXPECT_EQ(f.controller->ThreatIncrease(), 11);
  f.record->CampaignDifficulty = static_cast<int>(GameDifficulty::Adventure);
  // On this difficulty the three tiles no longer count, which leaves the 8 from the heroes. The
  // change in the record takes effect without another initialization.
  EXPECT_EQ(f.controller->ThreatIncrease(), 8);
  f.record->CampaignDifficulty = static_cast<int>(GameDifficulty::Normal);
  ostrel::GameObject* nodeObject = ostrel::GameObject::Create("ThreatNode");
  GameNode* node = nodeObject->AddComponent<GameNode>();
  node->NodeType = GameNodeTypes::Threat;
  a->ActiveEncounters.push_back(node);
  // Back on normal difficulty, the sum is 8 + 3 + 1 = 12: the active threat node adds one.
  EXPECT_EQ(f.controller->ThreatIncrease(), 12);
  Adventure* bb = MakeRunning(AdventureTypes::Battleboard);
  (void)bb;
  // The battleboard adventure has no threat node of its own, and the tiles still on the board are
  // not counted, so only the heroes' 8 remains.
  EXPECT_EQ(f.controller->ThreatIncrease(), 8);
  ostrel::Object::DestroyImmediate(nodeObject);
  ostrel::Object::DestroyImmediate(mapObject);
}

TEST_F(GameControllerTest, ThreatEventsRunInOrderAndShareTheirMarker) {
  Adventure* a = MakeRunning();
  // Two heroes add 4: threat 3 becomes 7.
  MakeThreatEvent(a, 9, "e9", "finishGraph");
  // Thresholds are added as 9, 7, 5, 7 so that list order and threshold order differ. At threat 7
  // the events at 5 and 7 are due, since reaching a threshold is enough, and 9 is not.
  MakeThreatEvent(a, 7, "e7a", "finishGraph");
  MakeThreatEvent(a, 5, "e5", "finishGraph");
  MakeThreatEvent(a, 7, "e7b", "finishGraph");
  f.vars->SetAdventureThreat(3);
  f.Frames(1);
  f.ui->main()->answers = {"confirm", "continue", "continue"};
  f.Calls();
  ostrel::graphs::testing::TakeCallLog();
  ASSERT_TRUE(EndRoundAndRun());
  std::vector<std::string> meter;
  for (const auto& c : f.Calls())
    if (c.rfind("threat.", 0) == 0 || c == "audio.threatThreshold") meter.push_back(c);
  // The marker at 7 belongs to two events, so it goes only after the second of them. After the
  // first, just the highlight is reset.
  EXPECT_EQ(meter, (std::vector<std::string>{"threat.set 7 false", "threat.highlight 5 true", "audio.threatThreshold",
                                             "threat.removeMarker 5 true", "threat.resetHighlight",
                                             "threat.highlight 7 true", "audio.threatThreshold", "threat.resetHighlight",
                                             "threat.highlight 7 true", "audio.threatThreshold",
                                             "threat.removeMarker 7 true", "threat.resetHighlight"}));
  std::vector<std::string> ran;
  for (const auto& c : ostrel::graphs::testing::TakeCallLog())
    if (c.find(".OnEnter") != std::string::npos && c.rfind("adv.", 0) != 0) ran.push_back(c);
  // The lower threshold runs first, and events with the same threshold keep the order in which
  // they were added.
  EXPECT_EQ(ran, (std::vector<std::string>{"e5.OnEnter", "e7a.OnEnter", "e7b.OnEnter"}));
  // Events that ran are taken off the active list, so they cannot run again in a later round.
  ASSERT_EQ(a->ActiveThreatEvents.size(), 1u);
  EXPECT_EQ(a->ActiveThreatEvents[0]->Threshold, 9);
}

TEST_F(GameControllerTest, AThreatEventRaisingThreatRunsTheNextOnes) {
  Adventure* a = MakeRunning();
  ThreatEvent* raiser = MakeThreatEvent(a, 5, "raiser", "");  // holds until the test finishes it
  MakeThreatEvent(a, 8, "e8", "finishGraph");
  MakeThreatEvent(a, 12, "e12", "finishGraph");
  ThreatEvent* noGraph = MakeThreatEvent(a, 6, "none", "");
  // Removes the graph and also clears the event's own reference to it, so the controller meets an
  // event that has nothing to run.
  ostrel::Object::DestroyImmediate(noGraph->GetComponent<ostrel::graphs::FsmComponent>());
  noGraph->FSM = nullptr;
  f.vars->SetAdventureThreat(1);
  f.Frames(1);
  f.ui->main()->answers = {"confirm", "continue", "continue"};
  ostrel::graphs::testing::TakeCallLog();
  // Starts the round without stepping it to its end, because the test has to act while the first
  // event is still running.
  f.controller->EndRound();
  f.RunUntil([&] { return raiser->FSM->fsm()->activeState() != nullptr &&
                          raiser->FSM->fsm()->ActiveStateName() == "Run"; }, 200);
  // The increase brought threat from 1 to 5, which reaches only the raiser. Adding 3 makes it 8,
  // so the events at 6 and 8 become due while 12 stays out of reach.
  f.vars->SetAdventureThreat(f.vars->AdventureThreat() + 3);  // the event's graph raises threat to 8
  raiser->FSM->fsm()->Finish();
  f.RunUntil([&] { return !f.controller->IsEndingRound(); });
  // An event without a graph is reported once and then removed like the others, so it neither
  // stalls the round nor blocks the event at 8.
  EXPECT_EQ(f.Logged("No FSM found on ThreatEvent"), 1);
  ASSERT_EQ(a->ActiveThreatEvents.size(), 1u);
  EXPECT_EQ(a->ActiveThreatEvents[0]->Threshold, 12);
}

TEST_F(GameControllerTest, LastStandsFromCorruption) {
  MakeRunning();
  struct Row {
    int corruption;
    int status;
    bool starts;
  };
  // Corruption 3 is too low, and at 4 a hero with status 1 is passed over. The starting row has to
  // come last, because a started last stand blocks further ones until it is reported done.
  for (const Row& r : {Row{3, 0, false}, Row{4, 1, false}, Row{4, 0, true}}) {
    f.record->HeroInfo[1].Corruption = r.corruption;
    f.record->HeroInfo[1].Status = r.status;
    f.Calls();
    f.Frames(2);
    const auto calls = f.Calls();
    EXPECT_EQ(CountOf(calls, "heroMenu.lastStand 30"), r.starts ? 1 : 0) << r.corruption << "/" << r.status;
  }
  f.Frames(3);
  EXPECT_FALSE(Has(f.Calls(), "heroMenu.lastStand 30"));  // once, until done
  // The hero still has corruption 4, so clearing the flag is enough for the next frame to start
  // another last stand.
  f.controller->LastStandDone();
  f.Frames(1);
  EXPECT_EQ(f.Calls(), (std::vector<std::string>{"heroMenu.load", "heroMenu.show tween", "heroMenu.lastStand 30"}));
}

TEST_F(GameControllerTest, PerFrameChecksRunOnlyInTheGameScene) {
  MakeRunning(AdventureTypes::Normal, 10);
  struct Row {
    Scene scene;
    int corruption;
    bool starts;
  };
  const std::vector<Row> rows = {
      {Scene::Rest, 3, false},        {Scene::Rest, 4, false},    {Scene::MapRoom, 3, false},
      {Scene::MapRoom, 4, false},     {Scene::Titlescreen, 3, false}, {Scene::Titlescreen, 4, false},
      {Scene::Game, 3, false},        {Scene::Game, 4, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(SceneName(r.scene) + " corruption " + std::to_string(r.corruption));
    // Clears the ending and last stand flags left by the previous row; while they are set, a row
    // could not show its own result.
    f.controller->ResetGameState();
    LevelLoaderScenes::SetCurrent(r.scene);
    f.record->HeroInfo[1].Corruption = r.corruption;
    // With corruption 3 the threat is past its limit: only the game scene ends the adventure.
    f.vars->SetAdventureThreat(r.corruption == 3 ? 12 : 0);
    f.Calls();
    f.Frames(2);
    EXPECT_EQ(CountOf(f.Calls(), "heroMenu.lastStand 30"), r.starts ? 1 : 0);
    EXPECT_EQ(f.controller->IsEndingGame(), r.scene == Scene::Game && r.corruption == 3);
    f.vars->SetAdventureThreat(0);
  }
  // The current scene is set through a static call, so it is put back for whatever runs after this
  // test.
  LevelLoaderScenes::SetCurrent(Scene::Game);
}

TEST_F(GameControllerTest, ThreatMaxZeroLeavesOnlyTheRoundChecks) {
  Adventure* a = MakeRunning(AdventureTypes::Normal, 10);
  // A zero limit switches off the per-frame defeat check, so threat 15 does nothing for three
  // frames. The check at the end of the round still ends the game.
  a->ThreatMax = 0;
  f.vars->SetAdventureThreat(15);
  f.Frames(3);
  EXPECT_FALSE(f.controller->IsEndingGame());
  // No answers for later messages are needed, because the defeat ends the routine before it waits
  // for one.
  f.ui->main()->answers = {"confirm"};
  ostrel::graphs::testing::TakeCallLog();
  EXPECT_TRUE(EndRoundAndRun());
  EXPECT_TRUE(f.controller->IsEndingGame());
  EXPECT_TRUE(f.controller->IsEndingRound());  // stays set until the next adventure resets it
  f.Frames(2);
  EXPECT_EQ(CountOf(ostrel::graphs::testing::TakeCallLog(), "adv.ADVENTURE_END_FAILURE.OnEnter"), 1);
}

TEST_F(GameControllerTest, PerFrameDefeatThenEndRoundSignalsOnce) {
  Adventure* a = MakeRunning(AdventureTypes::Normal, 10);
  f.record->HeroInfo[0].EquippedSkillIds = {232};
  f.vars->SetLore(0);
  ostrel::graphs::testing::TakeCallLog();
  // Threat equal to the limit already counts as reaching it: 10 of 10 is a defeat.
  f.vars->SetAdventureThreat(10);
  f.Frames(2);
  EXPECT_TRUE(f.controller->IsEndingGame());
  f.ui->main()->answers = {"confirm"};
  // The question can still be confirmed after the defeat, and the routine finishes, but it must
  // not signal the end a second time.
  EXPECT_TRUE(EndRoundAndRun());
  f.Frames(2);
  EXPECT_EQ(CountOf(ostrel::graphs::testing::TakeCallLog(), "adv.ADVENTURE_END_FAILURE.OnEnter"), 1);
  // Lore went from 0 to 2. Together with the single failure entry, this checks that the effects of
  // the ending were applied once.
  EXPECT_EQ(f.vars->Lore(), 2);

  // The next adventure resets the controller, and its End Round runs.
  Adventure* next = f.MakeAdventure(f.MakeAdventureModel(AdventureTypes::Normal, 30),
                                    GameSceneFixture::MakeGraph("next", {"ROUND_START"}));
  next->BeginAdventure(false);
  f.RunUntil([&] { return !next->IsRunningSetup() && !f.ui->autoSaving; });
  EXPECT_FALSE(f.controller->IsEndingRound());
  EXPECT_FALSE(f.controller->IsEndingGame());
  (void)a;
  f.ui->main()->answers = {"confirm", "continue", "continue"};
  EXPECT_TRUE(EndRoundAndRun());
  // The new adventure starts in round 1, so round 2 means that exactly one end of round went
  // through after the reset.
  EXPECT_EQ(f.vars->Round(), 2);
}

TEST_F(GameControllerTest, TheQuestionWaitsForABusyDialogInsteadOfBeingDropped) {
  MakeRunning();
  // Holds the main dialog open, since no answer is queued to close it.
  ASSERT_TRUE(f.ui->main()->ShowNormalMessage("BUSY", {}, true, nullptr));
  f.controller->EndRound();
  f.Frames(3);
  auto calls = f.Calls();
  EXPECT_FALSE(Has(calls, "message.confirm UI_CONFIRM_END_ROUND"));
  // The controller waits for the dialog to be free before it asks. Asking too early would log this
  // error and lose the question.
  EXPECT_EQ(f.Logged("Trying to display message while one is already open"), 0);
  // The first answer closes the blocking message and the second goes to the question that was
  // waiting behind it.
  f.ui->main()->answers = {"continue", "cancel"};
  f.Frames(3);
  calls = f.Calls();
  EXPECT_TRUE(Has(calls, "message.confirm UI_CONFIRM_END_ROUND"));
  EXPECT_TRUE(Has(calls, "message.answer cancel"));
}

TEST_F(GameControllerTest, IsAdventureOver) {
  f.record->IsHardcore = true;
  f.record->LastStandsFailed = 2;
  EXPECT_FALSE(f.controller->IsAdventureOver());
  // In hardcore the third failed last stand ends the adventure. Without hardcore the same count is
  // ignored, and the adventure is over once all heroes are defeated.
  f.record->LastStandsFailed = 3;
  EXPECT_TRUE(f.controller->IsAdventureOver());
  f.record->IsHardcore = false;
  EXPECT_FALSE(f.controller->IsAdventureOver());
  for (auto& h : f.record->HeroInfo) h.Status = static_cast<int>(HeroStatus::Defeated);
  EXPECT_TRUE(f.controller->IsAdventureOver());
}

TEST_F(GameControllerTest, AGroupDestroyedByItsOwnActivationIsSkipped) {
  Adventure* a = MakeRunning();
  EnemyModel* orc = f.MakeEnemy("Orc", 2);
  orc->Activations.emplace_back(f.MakeActivation(1, 1, 3, {{2, 1, 0}}));
  EnemyGroup* first = f.MakeGroup(orc, 2, "First");
  EnemyGroup* second = f.MakeGroup(orc, 2, "Second");
  a->EnemiesInPlay = {first, second};
  // Unlike the raw pointer, this reference tests false after the object is destroyed, which is how
  // the test confirms that the group is gone.
  ostrel::Ref<EnemyGroup> gone(first);
  f.ui->main()->answers = {"confirm"};
  f.controller->EndRound();
  // Stops while the first group's card is open, so the group disappears in the middle of its own
  // activation.
  f.RunUntil([&] { return f.ui->enemy()->IsShowingMessage(); }, 100);
  // The activation's graph destroys its own group while the card shows.
  a->EnemiesInPlay.erase(a->EnemiesInPlay.begin());
  ostrel::Object::DestroyImmediate(first->gameObject());
  EXPECT_FALSE(gone);
  // Its activation still runs: no second one starts meanwhile.
  a->StartCoroutine(a->CoroutinePerformEnemyActivation(second));
  // The activation lock outlives the destroyed group: the attempt to activate the second group is
  // refused and logged, and that group gets its turn later in the round.
  EXPECT_EQ(f.Logged("There is already an enemy group that is activating!"), 1);
  // The card of the destroyed group is still open and takes the first answer, after which the
  // round can move on to the second group.
  f.ui->enemy()->answers = {"choice:1", "choice:1", "continue"};
  f.ui->main()->answers = {"continue", "continue"};
  f.RunUntil([&] { return !f.controller->IsEndingRound(); });
  EXPECT_FALSE(f.controller->IsEndingRound());
  EXPECT_EQ(f.vars->Round(), 2);
  EXPECT_FALSE(second->IsExhausted());  // refreshed after it activated
  EXPECT_EQ(a->EnemiesInPlay.size(), 1u);
}

}  // namespace
}  // namespace MOSK::VARN
