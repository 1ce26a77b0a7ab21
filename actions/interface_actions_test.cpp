/*
 * Builds small graphs from JSON text, enters their "Run" state by event and checks which elements
 * can be clicked, which arrow and menu calls were recorded, and that each action finished at
 * entry. The rows of a table share one fixture, so a lock or forced element set by one row is
 * still there for the next, and their order matters.
 */
#include "actions/interface_actions.h"

#include <gtest/gtest.h>

#include "actions/registration.h"
#include "actions/services_testing.h"
#include "platform/engine/core/game_object.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN::Actions {
namespace {

using Common::UI_Element;
using ostrel::graphs::Fsm;
using VARN::testing::GameSceneFixture;

// Runs the actions (data form, in order) in state "Run" once; the graph.
std::string Graph(const std::string& actions) {
  // The graph rests in "Wait" until the global event GO leads it into "Run", and goes on to "Done"
  // when all actions there have finished. The variables Yes, No and Two are what the tests bind to
  // action fields.
  return R"({"name": "FSM",
    "variables": [{"name": "Yes", "type": "bool", "value": true}, {"name": "No", "type": "bool", "value": false},
                  {"name": "Two", "type": "int", "value": 2}],
    "events": [{"name": "GO", "global": true}], "globalTransitions": [{"event": "GO", "to": "Run"}],
    "startState": "Wait",
    "states": [{"name": "Wait"}, {"name": "Run", "actions": [)" + actions + R"(],
                "transitions": [{"event": "FINISHED", "to": "Done"}]}, {"name": "Done"}]})";
}

// Without fields the action keeps its defaults, which is how the tests get an unset flag or index.
std::string Action(const std::string& type, const std::string& fields = "{}") {
  return R"({"type": "MOSK.VARN.Actions.)" + type + R"(", "fields": )" + fields + "}";
}

class InterfaceActionsTest : public ::testing::Test {
 protected:
  InterfaceActionsTest() : f(2) { RegisterActions(); }
  ~InterfaceActionsTest() override {
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // Runs the actions once; true when the state finished in that entry.
  bool Run(const std::string& actions) {
    auto* c = testing::RunGraph("Graph", testing::GraphFromJson(Graph(actions)));
    objects.push_back(c->gameObject());
    // This frame lets the graph start and settle in "Wait" before the event comes.
    f.Frames(1);
    c->fsm()->Event("GO");
    // No frame passes after GO, so "Done" proves that the actions finished on entry.
    return c->fsm()->ActiveStateName() == "Done";
  }
  // Asks the display about five elements in a fixed order. kAll lists them in the same order, so
  // the two can be compared directly.
  std::vector<UI_Element> Clickable() const {
    std::vector<UI_Element> out;
    for (UI_Element e : {UI_Element::Objective, UI_Element::OptionsButton, UI_Element::EndRoundButton,
                         UI_Element::EnemyBar, UI_Element::MapButton})
      if (f.ui->CanClickElement(e)) out.push_back(e);
    return out;
  }
  // Reads and so empties the call list; lines with another prefix are lost to later checks.
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : f.Calls())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  GameSceneFixture f;
  testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

const std::vector<UI_Element> kAll = {UI_Element::Objective, UI_Element::OptionsButton, UI_Element::EndRoundButton,
                                      UI_Element::EnemyBar, UI_Element::MapButton};

TEST_F(InterfaceActionsTest, ForcedElementIsTheOnlyClickableOneUntilCleared) {
  // In the data an element is given by number: 5 is the EndRoundButton, as the first row's result
  // shows.
  const std::string forceEndRound = Action("SetForcedUI", R"({"ForcedElement": 5, "IsForced": {"var": "Yes"}})");
  struct Row {
    std::string actions;
    std::vector<UI_Element> clickable;
  };
  // The second row names element 1 although 5 is forced, and still frees everything, because
  // ClearForcedUI does not read the field. Force is then set again so that the row with "No" has
  // something to remove.
  const std::vector<Row> rows = {
      {forceEndRound, {UI_Element::EndRoundButton}},
      {Action("ClearForcedUI", R"({"ForcedElement": 1})"), kAll},
      {forceEndRound, {UI_Element::EndRoundButton}},
      {Action("SetForcedUI", R"({"ForcedElement": 5, "IsForced": {"var": "No"}})"), kAll},
      // Unset: removes as false does.
      {forceEndRound + ", " + Action("SetForcedUI", R"({"ForcedElement": 5})"), kAll},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(Run(r.actions)) << r.actions;
    EXPECT_EQ(Clickable(), r.clickable) << r.actions;
  }
}

TEST_F(InterfaceActionsTest, LockAllLeavesTheLockedListAsItWas) {
  struct Row {
    std::string actions;
    std::vector<UI_Element> clickable;
    bool locked;
  };
  // Element 6 is the EnemyBar. Row one locks it, row two locks the whole display, and row three
  // lifts that lock but leaves the EnemyBar locked. Row four, with IsLocked unset, takes it off
  // the list.
  const std::vector<Row> rows = {
      {Action("SetLockedUI", R"({"Element": 6, "IsLocked": {"var": "Yes"}})"),
       {UI_Element::Objective, UI_Element::OptionsButton, UI_Element::EndRoundButton, UI_Element::MapButton}, false},
      {Action("SetLockedUI", R"({"SetAll": true, "Element": 6, "IsLocked": {"var": "Yes"}})"), {}, true},
      {Action("SetLockedUI", R"({"SetAll": true, "IsLocked": {"var": "No"}})"),
       {UI_Element::Objective, UI_Element::OptionsButton, UI_Element::EndRoundButton, UI_Element::MapButton}, false},
      {Action("SetLockedUI", R"({"Element": 6})"), kAll, false},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(Run(r.actions)) << r.actions;
    EXPECT_EQ(Clickable(), r.clickable) << r.actions;
    EXPECT_EQ(f.ui->IsLocked(), r.locked) << r.actions;
  }
}

TEST_F(InterfaceActionsTest, ArrowsAddedOrReplacedInWhite) {
  // Drops calls made during setup.
  f.Calls();
  EXPECT_TRUE(Run(Action("ShowTutorialArrow", R"({"Element": 5, "Orientation": 2})") + ", " +
                  Action("ShowTutorialArrow", R"({"Element": 6, "Orientation": 7, "ClearCurrentArrows": false})") +
                  ", " + Action("HideTutorialArrows")));
  // The recorded values are element, orientation and whether earlier arrows are cleared. The first
  // action leaves that flag out and gets its default, true.
  EXPECT_EQ(Lines("arrows."), (std::vector<std::string>{"arrows.show 5 2 true", "arrows.show 6 7 false", "arrows.clear"}));
  EXPECT_EQ(services.arrows.lastColour, ostrel::Color(1, 1, 1, 1));
}

TEST_F(InterfaceActionsTest, MenuSelectionAndTheNoOps) {
  f.Calls();
  EXPECT_TRUE(Run(Action("SelectMenuIndex", R"({"Index": {"var": "Two"}})")));
  EXPECT_TRUE(Run(Action("SelectMenuIndex", R"({})")));  // unset Index: nothing
  EXPECT_TRUE(Run(Action("SetHeroHighlights", R"({"SelectionStorage": {"var": "Two"}})") + ", " +
                  Action("ClearHeroHighlights") + ", " + Action("UnselectMenuItem")));
  const std::vector<std::string> calls = f.Calls();
  std::vector<std::string> acted;
  // Filtering for both prefixes shows that the selection was the one call: the unset index and the
  // three actions after it touched neither menu nor display.
  for (const std::string& line : calls)
    if (line.rfind("menu.", 0) == 0 || line.rfind("ui.", 0) == 0) acted.push_back(line);
  EXPECT_EQ(acted, (std::vector<std::string>{"menu.select 2"}));

  // Without a display the gating and the selection do nothing and finish.
  ScenarioServices::SetUIGame(nullptr);
  // The first of the three actions would lock the whole display if it reached it.
  EXPECT_TRUE(Run(Action("SetLockedUI", R"({"SetAll": true, "IsLocked": {"var": "Yes"}})") + ", " +
                  Action("SelectMenuIndex", R"({"Index": {"var": "Two"}})") + ", " + Action("ClearForcedUI")));
  // The display object still exists and is just not registered, so its state can be read directly.
  EXPECT_FALSE(f.ui->IsLocked());
  // The earlier read emptied the list, so the first "menu.select 2" cannot show up here.
  EXPECT_TRUE(Lines("menu.").empty());
  // Three actions asked for the display, yet the warning is logged once.
  EXPECT_EQ(f.Logged("UI_Game is not registered"), 1);
  // Registered again before the fixture is torn down.
  ScenarioServices::SetUIGame(f.ui);
}

}  // namespace
}  // namespace MOSK::VARN::Actions
