/*
 * Runs the campaign actions in a small state graph over a test game scene and checks what they
 * leave in the saved record, the UI and the log. The fixture's Run builds that graph, enters the
 * action's state by an event and returns the graph, so the state it stands in shows how the action
 * left: "Done" after finishing, or N, H or A after a difficulty event. UI calls are collected by
 * the scene and taken out by reading them, so several tests read them once beforehand to drop
 * earlier entries.
 */
#include "actions/campaign_actions.h"

#include <gtest/gtest.h>

#include <functional>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/localization.h"
#include "scenario/battleboard_testing.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/master_message_cache.h"
#include "scenario/threat_event.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmBool;
using ostrel::graphs::FsmComponent;
using ostrel::graphs::FsmInt;
using VARN::testing::GameSceneFixture;

// Actions are registered and the texts loaded before any graph is built. The scene, the services
// and the created objects last for one test.
class CampaignActionsTest : public ::testing::Test {
 protected:
  CampaignActionsTest() : f(2) {
    RegisterActions();
    ostrel::ui::Localization::Reset();
    // RULE_1 is a prefix of RULE_10, which lets the removal test tell a whole-key match from a
    // partial one. RULE_10 has no placeholder, so an insert given to it does not show.
    ostrel::ui::Localization::LoadCSV(
        "KEY,English\nGOAL,Reach {0}.\nRULE_1,Rule one {0}.\nRULE_10,Rule ten.\nREST,Rest at {0}.\n");
    ostrel::ui::Localization::SetLanguage("English");
  }
  ~CampaignActionsTest() override {
    // Destroyed in the destructor's body, while the scene member f still exists.
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
    ostrel::ui::Localization::Reset();
    // The current scene is shared by all tests in the process, and some of them change it, so it
    // is set back to Game.
    LevelLoaderScenes::SetCurrent(Scene::Game);
  }
  // Runs one T, configured, in state "Run" (FINISHED to "Done", N, H and A
  // to states of those names); the graph after the entry.
  template <class T>
  Fsm* Run(std::function<void(T&)> configure = {}) {
    auto fsm = std::make_unique<Fsm>("Caller");
    auto* run = fsm->AddState("Run");
    T* action = run->AddAction<T>();
    // Tests start from the values Reset gives, so a call without configure also checks those
    // defaults.
    action->Reset();
    if (configure) configure(*action);
    run->AddTransition("FINISHED", "Done");
    for (const char* e : {"N", "H", "A"}) {
      run->AddTransition(e, e);
      fsm->AddState(e);
    }
    fsm->AddState("Done");
    // The graph waits here first, so that the action's state is entered by an event and is not the
    // start state.
    fsm->SetStartState("Wait");
    fsm->AddState("Wait")->AddTransition("GO", "Run");
    // Ownership of the graph moves to the component; from here on it is reached through c->fsm().
    FsmComponent* c = testing::RunGraph("Caller", std::move(fsm));
    objects.push_back(c->gameObject());
    // Lets the component start and settle in "Wait" before the event is sent.
    f.Frames(1);
    // The event is handled within this call, so callers can check the active state without another
    // frame.
    c->fsm()->Event("GO");
    return c->fsm();
  }
  static IA_LocalizationPacket Packet(const std::string& key, const std::string& insert = {}) {
    IA_LocalizationPacket packet(key, LocalizationFilterType::RawText);
    // Without an insert the slot stays unused. With one, the raw text is what resolving puts in
    // place of {0}.
    if (!insert.empty()) {
      packet.GetInsert(0).IsUsed = true;
      packet.GetInsert(0).RawText = insert;
    }
    return packet;
  }
  void AddRule(const std::string& key, const std::string& insert = "x") {
    Run<AddAdventureRule>([&](AddAdventureRule& a) { a.AdventureRule = Packet(key, insert); });
  }
  // Keys of the saved rules in list order. Each rule must decode, since the result is used without
  // a check.
  std::vector<std::string> RuleKeys() const {
    std::vector<std::string> keys;
    for (const std::string& rule : f.record->CurrentAdventureRules)
      keys.push_back(MasterMessageCache::DecompressMessage(rule)->MessageKey);
    return keys;
  }
  // Picks the calls that begin with prefix. It takes the whole log, so calls with other prefixes
  // are gone afterwards too.
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : f.Calls())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // The object is kept for the destructor; the pointer returned is not owned by the caller.
  ThreatEvent* MakeThreatEvent(int threshold) {
    ostrel::GameObject* go = ostrel::GameObject::Create("Threat");
    objects.push_back(go);
    auto* event = go->AddComponent<ThreatEvent>();
    event->Threshold = threshold;
    return event;
  }

  GameSceneFixture f;
  testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

TEST_F(CampaignActionsTest, EndGameTellsTheAdventureGraphHowItEnded) {
  Adventure* adventure = f.MakeAdventure(
      f.MakeAdventureModel(), GameSceneFixture::MakeGraph("adventure", {"ADVENTURE_END_VICTORY", "ADVENTURE_END_FAILURE"}));
  Fsm* graph = adventure->gameObject()->GetComponent<FsmComponent>()->fsm();
  f.Frames(1);
  // Success is true by default, so it has to be unset explicitly to test the case that ends
  // nothing.
  Fsm* caller = Run<EndGame>([](EndGame& a) { a.Success = FsmBool::None(); });
  EXPECT_EQ(caller->ActiveStateName(), "Done");
  f.Frames(2);
  EXPECT_EQ(graph->ActiveStateName(), "Idle") << "no variable: nothing ends";

  // The stored form that Compress produces: no adventure, no round, the key and no inserts. It is
  // there to show that ending the adventure clears the rules.
  f.record->CurrentAdventureRules.push_back("[-1|-1|RULE_10|0]");
  caller = Run<EndGame>([](EndGame& a) { a.Success = false; });
  EXPECT_EQ(caller->ActiveStateName(), "Done");
  // The caller is done at once, but the adventure's own graph gets two frames to take the event.
  f.Frames(2);
  EXPECT_EQ(graph->ActiveStateName(), "ADVENTURE_END_FAILURE");
  EXPECT_TRUE(f.record->CurrentAdventureRules.empty());
}

TEST_F(CampaignActionsTest, EndCampaignActsInTheGameSceneOnly) {
  LevelLoaderScenes::SetCurrent(Scene::Rest);
  EXPECT_EQ(Run<EndCampaign>([](EndCampaign& a) { a.Victory = true; })->ActiveStateName(), "Done");
  // The scene has no loader, so this log line serves as the trace that the controller was asked to
  // end the campaign. A count of 0 means the action stopped before that.
  EXPECT_EQ(f.Logged("EndCampaign: no scene loader"), 0);
  LevelLoaderScenes::SetCurrent(Scene::Game);
  // The scene is right this time, so the unset Victory alone has to stop it.
  Run<EndCampaign>();  // no variable
  EXPECT_EQ(f.Logged("EndCampaign: no scene loader"), 0);
  Run<EndCampaign>([](EndCampaign& a) { a.Victory = true; });
  EXPECT_EQ(f.Logged("EndCampaign: no scene loader"), 1) << "it asked for the title screen";
}

TEST_F(CampaignActionsTest, DifficultyPicksItsEvent) {
  // One stored difficulty, the events that are wired, the state expected afterwards and the error
  // expected, or null where none is checked.
  struct Row {
    int difficulty;
    bool normal, hard, adventure;
    const char* state;
    const char* logged;
  };
  // The first three rows map 0, 1 and 2 to their own events, and 7 falls to Normal. In the last
  // two the chosen event is missing: once Normal steps in, and once only Hard is wired for
  // difficulty 2, so the action finishes.
  const std::vector<Row> rows = {
      {0, true, true, true, "N", nullptr},
      {1, true, true, true, "H", nullptr},
      {2, true, true, true, "A", nullptr},
      {7, true, true, true, "N", nullptr},
      {1, true, false, false, "N", "Unknown difficulty detected, raising Normal difficulty"},
      {2, false, true, false, "Done", "Unable to raise event based on difficulty"},
  };
  for (const Row& r : rows) {
    f.record->CampaignDifficulty = r.difficulty;
    // The log builds up over the rows, so each row compares with the count just before it.
    const int before = r.logged ? f.Logged(r.logged) : 0;
    Fsm* fsm = Run<DifficultySwitch>([&](DifficultySwitch& a) {
      if (r.normal) a.Normal = "N";
      if (r.hard) a.Hard = "H";
      if (r.adventure) a.Adventure = "A";
    });
    EXPECT_EQ(fsm->ActiveStateName(), r.state) << r.difficulty;
    if (r.logged) {
      EXPECT_EQ(f.Logged(r.logged), before + 1) << r.logged;
    }
  }
}

TEST_F(CampaignActionsTest, NextAndAlternativeAdventures) {
  // Two adventures of a campaign in the catalogue.
  auto db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
  auto campaign = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
  campaign->_id = 1;
  AdventureModel* first = f.MakeAdventureModel();
  AdventureModel* second = f.MakeAdventureModel();
  // Gives the second adventure an id of its own, so the two can be told apart in the saved list.
  second->_id = 8;
  for (AdventureModel* a : {first, second}) campaign->Adventures.push_back(ContentRef<AdventureModel>(a));
  db->Campaigns.push_back(ContentRef<CampaignModel>(campaign.get()));
  UserCollectionManager::Initialize(db.get());
  // Clears the catalogue on every way out of the test. Declared after db, it is destroyed first,
  // so the catalogue never points at a database that is gone.
  struct Forget {
    ~Forget() { UserCollectionManager::Initialize(nullptr); }
  } forget;

  f.record->AlternativeAdventureIds = {first->Id()};
  Run<SetNextAdventure>();  // none set: the alternatives go all the same
  EXPECT_TRUE(f.record->AlternativeAdventureIds.empty());
  // The id keeps its starting value of -1, because no model was given.
  EXPECT_EQ(f.record->CurrentAdventureId, -1);
  Run<SetNextAdventure>([&](SetNextAdventure& a) { a.Adventure = first; });
  EXPECT_EQ(f.record->CurrentAdventureId, first->Id());
  // Added twice; the list below must still hold it once.
  for (int i = 0; i < 2; ++i) Run<AddAlternativeAdventure>([&](AddAlternativeAdventure& a) { a.Adventure = second; });
  EXPECT_EQ(f.record->AlternativeAdventureIds, std::vector<int>{second->Id()});

  // Checked on bare objects, since ErrorCheck needs no running graph.
  SetNextAdventure unset;
  EXPECT_EQ(unset.ErrorCheck(), "Adventure is required.");
  AddAlternativeAdventure alsoUnset;
  EXPECT_EQ(alsoUnset.ErrorCheck(), "Adventure is required.");

  Run<SetNextCutsceneId>([](SetNextCutsceneId& a) { a.CutsceneId = 12; });
  EXPECT_EQ(f.data->OverrideCutsceneId(), 12);
}

TEST_F(CampaignActionsTest, ObjectiveIsResolvedBeforeStoringTheEpilogueIsNot) {
  // Drops the calls made while the scene was set up, so the later check sees only the objective.
  f.Calls();
  Run<SetObjective>([&](SetObjective& a) { a.Message = Packet("GOAL", "the Keep"); });
  auto objective = MasterMessageCache::DecompressMessage(f.record->CurrentObjective);
  ASSERT_TRUE(objective.has_value());
  // The insert survives the way through the save, which shows that it was resolved before it was
  // stored.
  EXPECT_EQ(objective->ResolveLocalization(), "Reach the Keep.");
  EXPECT_EQ(Lines("ui.objective"), (std::vector<std::string>{"ui.objective Reach the Keep."}));

  Run<SetRestEpilogue>([&](SetRestEpilogue& a) { a.Message = Packet("REST", "the Inn"); });
  auto epilogue = MasterMessageCache::DecompressMessage(f.record->RestTextOverride);
  ASSERT_TRUE(epilogue.has_value());
  EXPECT_EQ(epilogue->MessageKey, "REST");
  EXPECT_EQ(epilogue->ResolveLocalization().find("the Inn"), std::string::npos) << "its inserts are not resolved";

  // Empty keys store nothing.
  Run<SetObjective>();
  Run<SetRestEpilogue>();
  // Still the first objective: the action with an empty key did not overwrite it.
  EXPECT_EQ(MasterMessageCache::DecompressMessage(f.record->CurrentObjective)->MessageKey, "GOAL");
  EXPECT_EQ(epilogue->MessageKey, "REST");
}

TEST_F(CampaignActionsTest, RulesFollowTheSavedList) {
  AddRule("RULE_10");
  AddRule("RULE_1", "first");
  // The UI shows the rules in the order in which they were added, the same as the saved list.
  EXPECT_EQ(f.ui->rules, (std::vector<std::string>{"Rule ten.", "Rule one first."}));
  EXPECT_EQ(RuleKeys(), (std::vector<std::string>{"RULE_10", "RULE_1"}));

  // The whole key must match: removing "RULE_1" leaves "RULE_10", which comes first.
  Run<RemoveAdventureRule>([](RemoveAdventureRule& a) { a.RuleToRemoveKey = "RULE_1"; });
  EXPECT_EQ(RuleKeys(), (std::vector<std::string>{"RULE_10"}));
  EXPECT_EQ(f.ui->rules, (std::vector<std::string>{"Rule ten."}));
  Run<RemoveAdventureRule>([](RemoveAdventureRule& a) { a.RuleToRemoveKey = "RULE"; });
  EXPECT_EQ(RuleKeys(), (std::vector<std::string>{"RULE_10"})) << "a part of a key is no match";

  // Removing the first of two: the second moves up to the first label.
  AddRule("RULE_1", "a");
  Run<RemoveAdventureRule>([](RemoveAdventureRule& a) { a.RuleToRemoveKey = "RULE_10"; });
  // The insert "a" shows that the label was rebuilt from the stored rule, with its text intact.
  EXPECT_EQ(f.ui->rules, (std::vector<std::string>{"Rule one a."}));

  // Two rules of one key: only the first goes.
  AddRule("RULE_1", "b");
  Run<RemoveAdventureRule>([](RemoveAdventureRule& a) { a.RuleToRemoveKey = "RULE_1"; });
  // The rule with insert "a" was added first and is the one removed.
  EXPECT_EQ(f.ui->rules, (std::vector<std::string>{"Rule one b."}));
}

TEST_F(CampaignActionsTest, ThreatEventsAndTheLimitKeepOneMarkerPerThreshold) {
  Adventure* adventure = f.MakeAdventure(f.MakeAdventureModel(), nullptr);
  // Two events share the threshold 8, and the third starts at 3 and is moved to 12, so three
  // events should give two markers.
  ThreatEvent* eight = MakeThreatEvent(8);
  ThreatEvent* alsoEight = MakeThreatEvent(8);
  ThreatEvent* moved = MakeThreatEvent(3);
  auto add = [&](ThreatEvent* e, std::function<void(AddThreatEvent&)> more = {}) {
    Run<AddThreatEvent>([&](AddThreatEvent& a) {
      a.ThreatEvent = ostrel::Ref<ostrel::GameObject>(e->gameObject());
      if (more) more(a);
    });
  };
  add(eight);
  add(eight);  // again: nothing changes
  add(alsoEight);
  add(moved, [](AddThreatEvent& a) {
    a.OverrideDefaultThreat = true;
    a.ThreatValue = 12;
  });
  // Four additions but three entries, since the repeated event is not listed again.
  EXPECT_EQ(adventure->ActiveThreatEvents.size(), 3u);
  EXPECT_EQ(moved->Threshold, 12);
  auto* meter = &f.ui->threatMeter;
  EXPECT_EQ(meter->markers, (std::vector<int>{8, 12}));

  // Empties the call log, so that the marker calls from the additions do not mix with those of the
  // new limit.
  f.Calls();
  // A limit below the marker at 12 is accepted, and that marker is still there at the end of the
  // test.
  Run<SetMaxThreat>([](SetMaxThreat& a) { a.MaxThreat = 10; });
  EXPECT_EQ(adventure->ThreatMax, 10);
  // The order matters too: the limit is set before the markers are moved.
  EXPECT_EQ(Lines("threat."), (std::vector<std::string>{"threat.max 10", "threat.updateMarkers"}));
  // Unset, so the limit of 10 stays.
  Run<SetMaxThreat>();
  EXPECT_EQ(adventure->ThreatMax, 10);

  Run<RemoveThreatEvent>([&](RemoveThreatEvent& a) { a.ThreatEvent = ostrel::Ref<ostrel::GameObject>(eight->gameObject()); });
  // The other event at 8 is still listed, although its marker is gone.
  EXPECT_EQ(adventure->ActiveThreatEvents.size(), 2u);
  EXPECT_EQ(meter->markers, (std::vector<int>{12})) << "the shared marker goes with the first removal";
}

TEST_F(CampaignActionsTest, PagesOnlyInTheRestSceneAndOnlyTheCity) {
  struct Row {
    Scene scene;
    GamePage page;
    bool set;
    std::vector<std::string> calls;
  };
  // Only the first row meets all three conditions; each of the others breaks exactly one of them.
  const std::vector<Row> rows = {
      {Scene::Rest, GamePage::City, true, {"ui.cityPage true"}},
      {Scene::Rest, GamePage::Inventory, true, {}},
      {Scene::Rest, GamePage::City, false, {}},
      {Scene::Game, GamePage::City, true, {}},
  };
  for (const Row& r : rows) {
    LevelLoaderScenes::SetCurrent(r.scene);
    // Drops the calls of the row before, so that each row is judged by its own.
    f.Calls();
    Run<SetPageVisibility>([&](SetPageVisibility& a) {
      a.Page = r.page;
      if (r.set) a.IsVisible = true;
    });
    EXPECT_EQ(Lines("ui.cityPage"), r.calls) << static_cast<int>(r.page);
  }
}

TEST_F(CampaignActionsTest, BoardVisibilityAndWeatherDressTheBattleboard) {
  // Without a battleboard both finish and do nothing.
  EXPECT_EQ(Run<SetBoardVisibility>([](SetBoardVisibility& a) {
              a.BoardIndex = 1;
              a.Visible = false;
            })->ActiveStateName(),
            "Done");
  // From here on a battleboard exists, so the same action that did nothing above now takes effect.
  VARN::testing::BattleboardRig rig;
  f.Frames(1);
  Run<SetBoardVisibility>([](SetBoardVisibility& a) {
    a.BoardIndex = 1;
    a.Visible = false;
  });
  // Index 1 hides the second board and leaves the first one visible.
  EXPECT_EQ(rig.visuals->BoardsVisibility(), (std::array<bool, 2>{true, false}));
  Run<SetWeatherEffect>([](SetWeatherEffect& a) {
    a.Effect = WeatherEffect::HeavyRain;
    // The flag for the first board stays unset, so its effect must remain None.
    a.ApplyOnBoard2 = true;
  });
  EXPECT_EQ(rig.weather->GetBoard1Effect(), WeatherEffect::None);
  EXPECT_EQ(rig.weather->GetBoard2Effect(), WeatherEffect::HeavyRain);
  // A later effect replaces the heavy rain already on the second board.
  Run<SetWeatherEffect>([](SetWeatherEffect& a) {
    a.Effect = WeatherEffect::LightRain;
    a.ApplyOnBoard1 = true;
    a.ApplyOnBoard2 = true;
  });
  EXPECT_EQ(rig.weather->GetBoard1Effect(), WeatherEffect::LightRain);
  EXPECT_EQ(rig.weather->GetBoard2Effect(), WeatherEffect::LightRain);
}

TEST_F(CampaignActionsTest, DarknessOverrideAndTheStoryBackground) {
  Run<SetDarknessMessageOverride>([](SetDarknessMessageOverride& a) { a.Message = IA_LocalizationPacket("DARK_ALT"); });
  EXPECT_EQ(f.vars->DarknessMessageOverrideKey(), "DARK_ALT");
  // A default message has an empty key, and setting it clears the override again.
  Run<SetDarknessMessageOverride>();
  EXPECT_EQ(f.vars->DarknessMessageOverrideKey(), "");
  // This action does nothing but finish, so a graph that still contains it passes straight
  // through.
  EXPECT_EQ(Run<EditStoryBackground>()->ActiveStateName(), "Done");
}

}  // namespace
}  // namespace MOSK::VARN::Actions
