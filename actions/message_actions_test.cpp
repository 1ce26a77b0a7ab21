/*
 * Runs message actions inside small JSON state graphs and checks the state a graph ends in, the
 * calls the popups recorded and the lines added to the message log. A typical test sets the scene
 * and queues scripted answers on a popup, sends the graph into "Ask", lets the fixture run some
 * frames and then reads the active state. The state name stands for the event the action sent. The
 * tables run several rows against one fixture, so counters are compared with a value taken before
 * the row. A few checks call ErrorCheck or PickEvent directly, with no graph at all.
 */
#include "actions/message_actions.h"

#include <gtest/gtest.h>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/texture.h"
#include "map/services.h"
#include "map/services_testing.h"
#include "scenario/game_scene_testing.h"
#include "scenario/map_adventure_testing.h"
#include "scenario/level_loader.h"
#include "scenario/master_message_cache.h"

namespace MOSK::VARN::Actions {
namespace {

using Common::UI_Element;
using ostrel::graphs::Fsm;
using ostrel::graphs::FsmComponent;
using VARN::testing::GameSceneFixture;

// A graph whose state "Ask" runs `action` (data form); FINISHED, CONFIRM,
// CANCEL, A and B lead to states of those names, LEAVE to "Left".
std::string Graph(const std::string& action, const std::string& variables = "[]") {
  // Both strings are pasted in as they are, so `action` has to be one complete JSON object and
  // `variables` a complete array. "Done", "CONFIRM", "CANCEL", "A", "B" and "SKIP" have no way
  // out, so the graph stays in the first one it reaches and a later event cannot hide it.
  return R"({"name": "FSM", "variables": )" + variables + R"(,
    "events": [{"name": "LEAVE"}],
    "startState": "Wait",
    "states": [
      {"name": "Wait", "transitions": [{"event": "GO", "to": "Ask"}]},
      {"name": "Ask", "actions": [)" + action + R"(],
       "transitions": [{"event": "FINISHED", "to": "Done"}, {"event": "CONFIRM", "to": "CONFIRM"},
                       {"event": "CANCEL", "to": "CANCEL"}, {"event": "A", "to": "A"}, {"event": "B", "to": "B"},
                       {"event": "SKIP", "to": "SKIP"}, {"event": "LEAVE", "to": "Left"}]},
      {"name": "Done"}, {"name": "CONFIRM"}, {"name": "CANCEL"}, {"name": "A"}, {"name": "B"}, {"name": "SKIP"},
      {"name": "Left", "transitions": [{"event": "GO", "to": "Ask"}]}]})";
}

// `type` is the bare class name and `fields` a JSON object. Action("DisplayMessage", "{}") gives
// {"type": "MOSK.VARN.Actions.DisplayMessage", "fields": {}}.
std::string Action(const std::string& type, const std::string& fields) {
  return R"({"type": "MOSK.VARN.Actions.)" + type + R"(", "fields": )" + fields + "}";
}

// Member order matters here: `f` is built first and destroyed last, so the scene and the action
// services still exist while the destructor body tears down the graph objects.
class MessageActionsTest : public ::testing::Test {
 protected:
  // The graphs name their actions by string, so the types are registered before a test body loads
  // its first graph.
  MessageActionsTest() : f(3) { RegisterActions(); }
  ~MessageActionsTest() override {
    // The references are weak: an object that is already gone tests as false and is skipped.
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // Starts the graph and enters "Ask".
  Fsm* Start(const std::string& json, const std::string& name = "Graph") {
    // GO is a transition of "Wait", so one frame runs first to let the graph get there. Entering
    // "Ask" happens inside Event: tests that expect an immediate result read the state straight
    // after Start without another frame. The object is kept in `objects` so that the destructor
    // removes it.
    FsmComponent* c = testing::RunGraph(name, testing::GraphFromJson(json));
    objects.push_back(c->gameObject());
    f.Frames(1);
    c->fsm()->Event("GO");
    return c->fsm();
  }
  // Counts lines waiting in the message cache. The similar f.Logged(text) counts reported errors
  // with that text instead.
  size_t Logged() const { return f.data->GetCurrentMessageCache()->pendingLines().size(); }
  // Picks the popup calls out of the fixture's record, in the order they happened. Answers and
  // refusals carry the same prefix, so "message.answer continue" is listed beside "message.normal
  // FIRST".
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    // rfind with position 0 can match at the start of the line alone, which makes it a prefix
    // test.
    for (const std::string& line : f.Calls())
      if (line.rfind("message.", 0) == 0) out.push_back(line);
    return out;
  }

  GameSceneFixture f;
  testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

// Starting B runs a frame of its own, so A has already asked when B wants the same popup. B has to
// wait for its turn instead of replacing the text or giving up.
TEST_F(MessageActionsTest, TwoMessagesOnOnePopupShowInTurn) {
  f.ui->main()->answers = {"continue@1", "continue@1"};
  Fsm* a = Start(Graph(Action("DisplayMessage", R"({"Message": {"Key": "FIRST"}})")), "A");
  Fsm* b = Start(Graph(Action("DisplayMessage", R"({"Message": {"Key": "SECOND"}})")), "B");
  f.Frames(6);
  // The whole list is compared, which checks the order and also rules out a message shown twice.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"message.normal FIRST", "message.answer continue",
                                               "message.normal SECOND", "message.answer continue"}));
  EXPECT_EQ(a->ActiveStateName(), "Done");
  EXPECT_EQ(b->ActiveStateName(), "Done");
}

// PickEvent is called on a bare action, so the choice of pair is tested apart from the counter
// that produces the sum.
TEST_F(MessageActionsTest, ChallengePicksTheFirstPairAtOrAboveTheSum) {
  DisplayMessageChallenge challenge;
  challenge.ResultPairs = {{2, "A"}, {5, "B"}};
  struct Row {
    int sum;
    std::string event;
  };
  // With pairs 2 and 5, a sum of 2 still fits the first pair, while 3 is past it and takes the
  // second. A sum of 6 is above both and falls back to the last pair, "B".
  for (const Row& r : {Row{0, "A"}, Row{1, "A"}, Row{2, "A"}, Row{3, "B"}, Row{5, "B"}, Row{6, "B"}})
    EXPECT_EQ(challenge.PickEvent(r.sum).name(), r.event) << r.sum;
  // Without pairs there is no event to fall back to, so PickEvent returns none and the authoring
  // check reports the empty list.
  challenge.ResultPairs.clear();
  EXPECT_TRUE(challenge.PickEvent(3).IsNone());
  EXPECT_EQ(challenge.ErrorCheck(), "At least 1 Result Pair is required.");
}

TEST_F(MessageActionsTest, ChallengeCounterStaysWithin0And99) {
  struct Row {
    int start;
    std::vector<std::string> presses;
    int sum;
    const char* state;
  };
  // The first row tells clamping at each press from clamping at the end: 0 stays 0 after -1, then
  // three presses give 3, which picks "B". An unclamped count would end at 2 and pick "A". The
  // last row stays at 99, above both pairs, and takes the last one.
  for (const Row& r : {Row{0, {"delta:-1", "delta:1", "delta:1", "delta:1"}, 3, "B"},
                       Row{0, {"delta:-1", "delta:-1"}, 0, "A"},
                       Row{99, {"delta:1", "delta:1"}, 99, "B"}}) {
    // assign replaces the whole queue, so answers left from the row before cannot leak into this
    // one. The confirm comes last because it ends the count.
    f.ui->main()->answers.assign(r.presses.begin(), r.presses.end());
    f.ui->main()->answers.push_back("confirm");
    Fsm* fsm = Start(Graph(Action("DisplayMessageChallenge",
                                  R"({"Message": {"Key": "COUNT"}, "Sum": {"var": "Sum"},
                                      "ResultPairs": [{"Sum": {"value": 2}, "Event": "A"}, {"Sum": {"value": 5}, "Event": "B"}]})"),
                           R"([{"name": "Sum", "type": "int", "value": )" + std::to_string(r.start) + "}]"));
    // The number of frames grows with the script: four presses in the first row give 7 frames.
    f.Frames(static_cast<int>(r.presses.size()) + 3);
    EXPECT_EQ(fsm->variables().Find<int>("Sum")->Value(), r.sum) << r.start;
    EXPECT_EQ(fsm->ActiveStateName(), r.state) << r.start;
  }
}

TEST_F(MessageActionsTest, MultipleChoiceSendsTheChosenEventOrTheCancelEvent) {
  // This fragment sits between the message and the optional cancel choice, which is why the cancel
  // text in the table starts with its own comma.
  const std::string choices = R"("Choices": [{"Localization": {"Key": "GO_LEFT"}, "Event": "A"},
                                            {"Localization": {"Key": "GO_RIGHT"}, "Event": "B"}])";
  struct Row {
    const char* what;
    std::string cancel;
    const char* answer;
    const char* state;
    int errors;
  };
  // Choices count from 0, so "choice:1" is the second one and sends B. A cancel with no cancel
  // choice must not leave the graph stuck: the action logs one error and finishes, which leads to
  // "Done".
  for (const Row& r : {Row{"second choice", "", "choice:1", "B", 0},
                       Row{"cancel with a cancel choice", R"(, "CancelChoice": {"Localization": {"Key": "NO"}, "Event": "CANCEL"})", "cancel", "CANCEL", 0},
                       Row{"cancel without one", "", "cancel", "Done", 1}}) {
    // The error count runs on over the rows, so the difference is what this row added.
    const int before = f.Logged("No cancel choice event to fire!");
    f.ui->main()->answers = {r.answer};
    Fsm* fsm = Start(Graph(Action("DisplayMessageMultipleChoice", R"({"Message": {"Key": "WHERE"}, )" + choices + r.cancel + "}")));
    f.Frames(3);
    EXPECT_EQ(fsm->ActiveStateName(), r.state) << r.what;
    EXPECT_EQ(f.Logged("No cancel choice event to fire!") - before, r.errors) << r.what;
  }
}

TEST_F(MessageActionsTest, WhatIsWrittenToTheMessageLog) {
  struct Row {
    const char* what;
    std::string action;
    const char* answer;
    Scene scene;
    size_t lines;
  };
  // A confirmed question and a picked choice log two lines, the message and the label of the
  // answer, while a cancelled question logs none. The rest scene row expects no line even though
  // its message is an ordinary one without IgnoreLog.
  const std::vector<Row> rows = {
      {"message", Action("DisplayMessage", R"({"Message": {"Key": "M"}})"), "continue", Scene::Game, 1},
      {"ignored", Action("DisplayMessage", R"({"Message": {"Key": "M"}, "IgnoreLog": {"value": true}})"), "continue",
       Scene::Game, 0},
      {"other scene", Action("DisplayMessage", R"({"Message": {"Key": "M"}, "OverridePopupDialog": true, "PopupOverride": 4})"),
       "continue", Scene::Rest, 0},
      {"confirmed: message and label", Action("DisplayMessageCancelConfirm", R"({"Message": {"Key": "M"}})"), "confirm",
       Scene::Game, 2},
      {"cancelled", Action("DisplayMessageCancelConfirm", R"({"Message": {"Key": "M"}})"), "cancel", Scene::Game, 0},
      {"choice: message and label",
       Action("DisplayMessageMultipleChoice", R"({"Message": {"Key": "M"}, "Choices": [{"Localization": {"Key": "L"}, "Event": "A"}]})"),
       "choice:0", Scene::Game, 2},
      {"tutorial, logged at exit", Action("DisplayTutorialMessage", R"({"Message": {"Key": "M"}})"), "continue",
       Scene::Game, 1},
  };
  for (const Row& r : rows) {
    // The scene carries over between rows, so it is set again before the graph starts.
    LevelLoaderScenes::SetCurrent(r.scene);
    // Rows differ in the popup they use, so the main and the tutorial popup get the same answer.
    // Assigning also drops an answer the previous row left unused.
    f.ui->main()->answers = {r.answer};
    f.ui->tutorial()->answers = {r.answer};
    const size_t before = Logged();
    Start(Graph(r.action));
    f.Frames(3);
    EXPECT_EQ(Logged() - before, r.lines) << r.what;
  }
}

// Waiting for an element forces it: while the message is up, other elements refuse clicks. The
// checks below cover both ways out, the awaited click and leaving the state early, and both have
// to undo the forcing.
TEST_F(MessageActionsTest, TutorialWaitsForItsElement) {
  Fsm* fsm = Start(Graph(Action("DisplayTutorialMessage",
                                R"({"Message": {"Key": "TAP_END"}, "WaitForUI": true, "UIToWaitFor": 5})")));
  f.Frames(2);
  EXPECT_TRUE(f.ui->tutorial()->IsShowingMessage());
  EXPECT_FALSE(f.ui->CanClickElement(UI_Element::OptionsButton)) << "only the element waited for may be clicked";
  EXPECT_TRUE(f.ui->CanClickElement(UI_Element::EndRoundButton));
  // The click is reported even though CanClickElement has just refused it. The graph must still be
  // in "Ask" afterwards, so a click on another element does not count as the awaited one.
  f.ui->OnElementClicked(UI_Element::OptionsButton);
  f.Frames(2);
  EXPECT_EQ(fsm->ActiveStateName(), "Ask");
  f.ui->OnElementClicked(UI_Element::EndRoundButton);
  f.Frames(2);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_FALSE(f.ui->tutorial()->IsShowingMessage());
  EXPECT_TRUE(f.ui->CanClickElement(UI_Element::OptionsButton)) << "the forced element is released";

  // Left early: the element is released and the message closed.
  fsm = Start(Graph(Action("DisplayTutorialMessage",
                           R"({"Message": {"Key": "TAP_END"}, "WaitForUI": true, "UIToWaitFor": 5})")));
  f.Frames(1);
  EXPECT_FALSE(f.ui->CanClickElement(UI_Element::OptionsButton));
  EXPECT_TRUE(f.ui->tutorial()->IsShowingMessage());
  // No frame runs between LEAVE and the checks, so the release and the closing have to happen
  // during the exit itself. They cannot rely on the click, which never comes here.
  fsm->Event("LEAVE");
  EXPECT_TRUE(f.ui->CanClickElement(UI_Element::OptionsButton));
  EXPECT_FALSE(f.ui->tutorial()->IsShowingMessage());
}

// The action locks the interface while its message is up and puts back the value it found. Both
// starting values are needed: an exit that always unlocks would fail for true, and one that never
// restores would fail for false.
TEST_F(MessageActionsTest, TutorialRestoresTheLockItFound) {
  for (bool lockedBefore : {false, true}) {
    f.ui->SetIsLocked(lockedBefore);
    Fsm* fsm = Start(Graph(Action("DisplayTutorialMessage", R"({"Message": {"Key": "READ"}})")));
    f.Frames(1);
    EXPECT_TRUE(f.ui->IsLocked());
    fsm->Event("LEAVE");
    EXPECT_EQ(f.ui->IsLocked(), lockedBefore);
  }
}

TEST_F(MessageActionsTest, TutorialExitSparesAnotherMessage) {
  // The tutorial popup is busy with another message; the tutorial waits, then its state is left.
  f.ui->tutorial()->ShowNormalMessage("OTHER", PopupOptions{}, true, nullptr);
  // The count is taken while OTHER is up, so a line written at the exit of MINE would show as a
  // difference. Closing and logging at exit both depend on the action having shown its own
  // message.
  const size_t before = Logged();
  Fsm* fsm = Start(Graph(Action("DisplayTutorialMessage", R"({"Message": {"Key": "MINE"}})")));
  f.Frames(2);
  fsm->Event("LEAVE");
  EXPECT_TRUE(f.ui->tutorial()->IsShowingMessage()) << "the other message stays";
  EXPECT_EQ(Logged(), before) << "a message never shown is not logged";
}

TEST_F(MessageActionsTest, HeroChoiceHandsThePortraitsAndWaitsForAPick) {
  // Heroes of the data folder's catalogue, whose portraits load.
  VARN::testing::MapAdventure map(f);
  // Takes the first three hero ids of the catalogue, passing over empty products and heroes. Their
  // icon path is pointed at one texture that loads, so the portrait slots can be filled.
  std::vector<int> ids;
  for (const auto& product : map.content->database()->Products)
    if (product)
      for (const auto& hero : product->Heroes)
        if (hero && ids.size() < 3) {
          ids.push_back(hero->Id());
          hero->Icon.Path = "Textures_Runtime/Backgrounds/Background_Tile_Overlay";
        }
  // The loop below reads ids[0] to ids[2], so the test has to stop here when the catalogue yields
  // fewer.
  ASSERT_EQ(ids.size(), 3u);
  ostrel::RegisterTextureResourceLoader();
  // The ids go into the record before GameData is initialized with it, and the graph that asks for
  // heroes starts after that.
  for (size_t i = 0; i < 3; ++i) f.record->HeroInfo[i].Id = ids[i];
  GameData::Initialize(f.record);
  // The first confirm comes before a pick and has to be refused. Then the third hero is picked,
  // counting from 0, and the second confirm goes through.
  f.ui->main()->answers = {"confirm", "pick:2", "confirm"};
  // Starting at -5, a value no pick gives, shows that the final 2 was written by the action. It is
  // the index of the pick and not a hero id.
  Fsm* fsm = Start(Graph(Action("DisplayMessagePlayerChoice", R"({"Message": {"Key": "WHO"}, "PlayerIndex": {"var": "Hero"}})"),
                         R"([{"name": "Hero", "type": "int", "value": -5}])"));
  f.Frames(1);
  // The popup has five slots, and three heroes fill the first three.
  EXPECT_EQ(f.ui->main()->textureSlots, (std::vector<bool>{true, true, true, false, false}));
  f.Frames(4);
  const auto calls = Shown();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "message.notReady confirm"), calls.end()) << "continue is off until a pick";
  EXPECT_EQ(fsm->variables().Find<int>("Hero")->Value(), 2);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
}

TEST_F(MessageActionsTest, HighlightChoiceKeepsTheIndicesOfUnsetPositions) {
  // The service keeps a plain pointer to this local object, so the last line of the test clears it
  // again.
  VARN::testing::FakeHighlights highlights;
  MapServices::SetHighlights(&highlights);
  ostrel::GameObject* p0 = ostrel::GameObject::Create("P0");
  ostrel::GameObject* p2 = ostrel::GameObject::Create("P2");
  objects.push_back(p0);
  objects.push_back(p2);
  // The graph is put together by hand because Start enters "Ask" at once. The object variables
  // must have their values before then, since the action reads the positions on entry.
  auto fsm = testing::GraphFromJson(Graph(Action("DisplayMessageSelectHighlight",
      R"({"Message": {"Key": "WHERE"}, "Positions": [{"var": "P0"}, {"none": true}, {"var": "P2"}], "HighlightIndex": {"var": "Index"}})"),
      R"([{"name": "P0", "type": "gameObject"}, {"name": "P2", "type": "gameObject"}, {"name": "Index", "type": "int", "value": -1}])"));
  fsm->variables().Find<ostrel::Ref<ostrel::GameObject>>("P0")->SetValue(p0);
  fsm->variables().Find<ostrel::Ref<ostrel::GameObject>>("P2")->SetValue(p2);
  FsmComponent* c = testing::RunGraph("Graph", std::move(fsm));
  objects.push_back(c->gameObject());
  f.Frames(1);
  // The 2 counts positions, not highlights. Of P0, none and P2, a list without the gap would put
  // P2 at 1, and the graph would get an index that does not match its Positions.
  f.ui->main()->answers = {"pick:2", "confirm"};
  c->fsm()->Event("GO");
  // The cast holds because Graph puts exactly one action into "Ask", of the type named above. The
  // state keeps ownership of it.
  auto* action = static_cast<DisplayMessageSelectHighlight*>(c->fsm()->FindState("Ask")->actions()[0].get());
  // The list has as many entries as Positions, with an empty one for the unset position. Two of
  // the three are selectable.
  ASSERT_EQ(action->Highlights().size(), 3u);
  EXPECT_TRUE(action->Highlights()[0]);
  EXPECT_FALSE(action->Highlights()[1]);
  EXPECT_TRUE(action->Highlights()[2]);
  EXPECT_EQ(services.selection.selectable.size(), 2u);
  f.Frames(4);
  EXPECT_EQ(c->fsm()->variables().Find<int>("Index")->Value(), 2);
  EXPECT_EQ(c->fsm()->ActiveStateName(), "Done");
  EXPECT_TRUE(services.selection.selectable.empty()) << "the highlights go back at exit";
  EXPECT_EQ(highlights.PoolLocationHighlights()->Count(), 0) << "and to their pool";
  MapServices::SetHighlights(nullptr);
}

// The answer is queued after LEAVE, so the question has been asked by an active action and its
// answer can arrive only when that action is gone.
TEST_F(MessageActionsTest, ALateAnswerSendsNothing) {
  Fsm* fsm = Start(Graph(Action("DisplayMessageCancelConfirm", R"({"Message": {"Key": "SURE"}})")));
  f.Frames(1);
  fsm->Event("LEAVE");
  f.ui->main()->answers = {"confirm"};
  f.Frames(2);
  EXPECT_EQ(fsm->ActiveStateName(), "Left");
}

TEST_F(MessageActionsTest, AMessageClosedWithoutItsCallbackIsNotShownAgain) {
  Fsm* fsm = Start(Graph(Action("DisplayMessage", R"({"Message": {"Key": "ONCE"}})")));
  f.Frames(1);
  // This closes the popup without an answer, so the action is not called back. The popup is free
  // again after that, and the three frames give an action that waits for a free popup the chance
  // to show its message a second time.
  f.ui->CloseAllMessageDialogs();
  f.Frames(3);
  int shows = 0;
  for (const auto& line : Shown())
    if (line == "message.normal ONCE") ++shows;
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(fsm->ActiveStateName(), "Ask") << "it waits for an event to leave";
}

// The state is read with no frame after Start, so the action has to finish while it is being
// entered. The graph goes on instead of waiting for a popup that cannot appear.
TEST_F(MessageActionsTest, OutsideTheGameSceneAMessageFinishesWithAnError) {
  LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
  Fsm* fsm = Start(Graph(Action("DisplayMessage", R"({"Message": {"Key": "NOWHERE"}})")));
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_EQ(f.Logged("MOSK.VARN.Actions.DisplayMessage: no message popup in this scene"), 1);
}

TEST_F(MessageActionsTest, AuthoringChecks) {
  DisplayMessage message;
  message.Message.Key = "";
  EXPECT_EQ(message.ErrorCheck(), "Empty Key detected!");
  message.Message.Key = "NO_SUCH_KEY_ANYWHERE";
  EXPECT_EQ(message.ErrorCheck(), "Unknown Key detected!");
  // The key is still the unknown one from above, yet the placement error is returned, so the
  // placement is checked before the key is looked up.
  message.MessageLocation = PopupCenterOn::Porthole;
  EXPECT_EQ(message.ErrorCheck(), "Message with no MessageSource cannot be Porthole or OutsideIcon");

  // Each of these actions has at most one option changed from its defaults, and the check has to
  // name the field that option needs.
  DisplayTutorialMessage tutorial;
  tutorial.WaitForUI = true;
  EXPECT_EQ(tutorial.ErrorCheck(), "A valid UI Element must be selected.");
  DisplayMessagePlayerChoice hero;
  hero.CanSkip = true;
  EXPECT_EQ(hero.ErrorCheck(), "SkipEvent is required if this action can be skipped.");
  DisplayMessageSelectHighlight highlight;
  EXPECT_EQ(highlight.ErrorCheck(), "HighlightIndex is required, it is the result index returned.");
}

}  // namespace
}  // namespace MOSK::VARN::Actions

namespace MOSK::VARN::Actions {
namespace {

TEST_F(MessageActionsTest, WithoutAnInterfaceQuestionsAnswerThemselves) {
  // Warnings are given once until they are reset. Resetting them here makes the count at the end
  // depend on this test alone.
  ScenarioServices::SetUIGame(nullptr);
  ScenarioServices::ResetWarnings();
  ActionServices::ResetWarnings();
  struct Row {
    const char* what;
    std::string action;
    const char* state;
  };
  // The challenge keeps 5, which is past the pair at 2 and within the pair at 9, so it sends B.
  // The highlight pick names no skip event and therefore just finishes.
  const std::vector<Row> rows = {
      {"a message counts as read", Action("DisplayMessage", R"({"Message": {"Key": "M"}})"), "Done"},
      {"a question as cancelled", Action("DisplayMessageCancelConfirm", R"({"Message": {"Key": "M"}})"), "CANCEL"},
      {"a challenge as accepted with its sum unchanged",
       Action("DisplayMessageChallenge", R"({"Message": {"Key": "M"}, "Sum": {"var": "Sum"},
              "ResultPairs": [{"Sum": {"value": 2}, "Event": "A"}, {"Sum": {"value": 9}, "Event": "B"}]})"),
       "B"},
      {"a hero pick as skipped",
       Action("DisplayMessagePlayerChoice", R"({"Message": {"Key": "M"}, "CanSkip": {"value": true}, "SkipEvent": "SKIP"})"),
       "SKIP"},
      {"a highlight pick as skipped", Action("DisplayMessageSelectHighlight", R"({"Message": {"Key": "M"}, "HighlightIndex": {"var": "Sum"}})"),
       "Done"},
  };
  // No answers are queued and no frames run after Start: the actions must settle the question
  // while being entered.
  for (const Row& r : rows) {
    Fsm* fsm = Start(Graph(r.action, R"([{"name": "Sum", "type": "int", "value": 5}])"));
    EXPECT_EQ(fsm->ActiveStateName(), r.state) << r.what;
    // The challenge row is recognised by the word in its description, so rewording that text would
    // drop this check.
    if (std::string(r.what).find("challenge") != std::string::npos) {
      EXPECT_EQ(fsm->variables().Find<int>("Sum")->Value(), 5) << r.what;
    }
  }
  EXPECT_EQ(f.Logged("MessagePopup is not registered"), 1) << "one warning for all of them";
}

TEST_F(MessageActionsTest, RevealWithoutASourceNodeStillShowsTheMessage) {
  // The error about the source node must not stop the message: it is still shown, answered and
  // followed by "Done".
  f.ui->main()->answers = {"continue"};
  Fsm* fsm = Start(Graph(Action("DisplayMessageAndReveal", R"({"Message": {"Key": "LOOK"}})")));
  f.Frames(2);
  EXPECT_EQ(f.Logged("Reveal Node With Message is missing a source node."), 1);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  const auto shown = Shown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "message.normal LOOK"), shown.end());
}

}  // namespace
}  // namespace MOSK::VARN::Actions

namespace MOSK::VARN::Actions {
namespace {

TEST_F(MessageActionsTest, ThePopupAndThePlacement) {
  // In the rest scene a tutorial message uses the rest scene's tutorial popup.
  LevelLoaderScenes::SetCurrent(Scene::Rest);
  Start(Graph(Action("DisplayTutorialMessage", R"({"Message": {"Key": "REST"}})")));
  // The same action type uses a different popup here because of the scene alone. The popup is
  // closed again afterwards, since a busy one would make a later message wait.
  EXPECT_TRUE(f.ui->tutorialRest()->IsShowingMessage());
  EXPECT_FALSE(f.ui->tutorial()->IsShowingMessage());
  f.ui->CloseAllMessageDialogs();

  // An override picks the popup in any scene.
  Start(Graph(Action("DisplayMessage", R"({"Message": {"Key": "OVER"}, "OverridePopupDialog": true, "PopupOverride": 8})")));
  // The scene is still the rest scene, so without the override this popup would not be the one
  // chosen.
  EXPECT_TRUE(f.ui->tutorial()->IsShowingMessage());
  f.ui->CloseAllMessageDialogs();

  // A source object places the popup in the world; without one it sits on the screen.
  LevelLoaderScenes::SetCurrent(Scene::Game);
  ostrel::GameObject* source = ostrel::GameObject::Create("Source");
  objects.push_back(source);
  source->transform()->SetPosition({3, 4, 0});
  auto fsm = testing::GraphFromJson(Graph(Action("DisplayMessage",
      R"({"Message": {"Key": "HERE"}, "MessageLocation": 3, "MessageSource": {"var": "Source"}})"),
      R"([{"name": "Source", "type": "gameObject"}])"));
  // The variable gets its object before GO, because the placement is worked out when the message
  // is shown.
  fsm->variables().Find<ostrel::Ref<ostrel::GameObject>>("Source")->SetValue(source);
  FsmComponent* c = testing::RunGraph("Graph", std::move(fsm));
  objects.push_back(c->gameObject());
  f.Frames(1);
  c->fsm()->Event("GO");
  // `world` refers to the popup's own record, which the next message overwrites, so its fields are
  // checked before the SCREEN message starts.
  const PopupOptions& world = f.ui->main()->lastPlacement;
  EXPECT_TRUE(world.UseWorldPosition);
  EXPECT_EQ(world.WorldPosition, ostrel::Vector3(3, 4, 0));
  EXPECT_EQ(world.Pivot, PopupCenterOn::Porthole);
  EXPECT_EQ(world.ExtraSpriteId, -1);
  // Frees the main popup. With HERE still up, the next message would wait and the placement below
  // would be the old one.
  f.ui->CloseAllMessageDialogs();
  Start(Graph(Action("DisplayMessage", R"({"Message": {"Key": "SCREEN"}, "MessageLocation": 1})")));
  const PopupOptions& screen = f.ui->main()->lastPlacement;
  EXPECT_FALSE(screen.UseWorldPosition);
  EXPECT_EQ(screen.Pivot, PopupCenterOn::Bottom);
  EXPECT_EQ(screen.ExtraSpriteId, -1);
}

}  // namespace
}  // namespace MOSK::VARN::Actions
