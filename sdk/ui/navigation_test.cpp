/*
 * Drives the navigation manager of a test shell through real canvas objects and simulated input,
 * then checks where the focus, the edit mode and the interaction switch end up. A typical test
 * builds layers and controls with the fixture's helpers, runs a frame so the manager can rebuild
 * its list of candidates, and then calls the manager directly or queues keys and stick values for
 * the next frame. Controls are identified by the names of their game objects, so names must differ
 * within a test. Flags and links are set before the first frame, because the manager and the
 * components read them from then on.
 */
#include "sdk/ui/navigation.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/scene_transition_manager.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/ui/interface_testing.h"

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// The canvas base is constructed before the shell member and destroyed after it, so the shell
// lives entirely inside a working canvas environment. GoogleTest makes a new fixture for each
// test, so no focus or request count carries over.
class NavigationTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  // A layer on its own overlay canvas.
  FocusableLayer* Layer(const std::string& name, bool modal = true) {
    // A canvas per layer makes creation order matter: tests create the layer meant to be on top
    // last.
    ostrel::canvas::Canvas* canvas = MakeCanvas(name);
    auto* layer = canvas->gameObject()->AddComponent<FocusableLayer>();
    layer->modal = modal;
    return layer;
  }
  // A button with a focusable at a point relative to the screen's centre.
  Focusable* Button(FocusableLayer* layer, const std::string& name, Vector2 at, bool first = false) {
    // Positions are the only thing the geometric search can tell these buttons apart by, since
    // they all have the same 80 by 40 size.
    RectTransform* rect = ostrel::canvas::testing::AddRect(layer->gameObject(), name, Vector2(80, 40));
    rect->SetAnchoredPosition(at);
    auto* image = rect->gameObject()->AddComponent<ostrel::canvas::Image>();
    auto* button = rect->gameObject()->AddComponent<ostrel::canvas::Button>();
    button->targetGraphic = image;
    // The focusable goes on after the button, so the selectable is already there whenever the
    // focusable looks for it.
    auto* f = rect->gameObject()->AddComponent<Focusable>();
    f->firstFocusable = first;
    return f;
  }
  // Unlike a button, this control has an edit mode: a focused field can be closed or open, which
  // the form tests tell apart. The text sits on a child object, while the focusable shares the
  // field's own object so that its InputField() finds it.
  Focusable* Field(FocusableLayer* layer, const std::string& name, Vector2 at) {
    RectTransform* rect = ostrel::canvas::testing::AddRect(layer->gameObject(), name, Vector2(200, 40));
    rect->SetAnchoredPosition(at);
    rect->gameObject()->AddComponent<ostrel::canvas::Image>();
    auto* field = rect->gameObject()->AddComponent<ostrel::canvas::InputField>();
    RectTransform* text = ostrel::canvas::testing::AddRect(rect, "Text", Vector2(200, 40));
    field->textComponent = text->gameObject()->AddComponent<ostrel::canvas::Text>();
    return rect->gameObject()->AddComponent<Focusable>();
  }
  // An empty result means that nothing has the focus, so comparing with "" is the check for a lost
  // focus.
  std::string FocusName() const {
    Focusable* f = shell_.manager->CurrentFocusable();
    return f != nullptr ? f->gameObject()->name() : "";
  }

  Testing::InterfaceShell shell_;
};

// The recorder is created after the shell, so the log check covers the frame and not the shell's
// construction. That frame is also what switches the dispatcher's own arrow-key navigation off, so
// the last check must follow it.
TEST_F(NavigationTest, TheShellHasTheManagerWithItsInputAndARootLayer) {
  ASSERT_NE(shell_.manager, nullptr);
  EXPECT_NE(dynamic_cast<DefaultUINavigationInput*>(shell_.manager->navigationInput.get()), nullptr);
  EXPECT_NE(shell_.shell->GetComponent<FocusableLayer>(), nullptr);
  Foundation::Testing::LogRecorder log;
  Frame();
  EXPECT_TRUE(log.Module("UINavigationManager").empty());
  EXPECT_FALSE(shell_.events->sendNavigationEvents);
}

// Checks the search by itself, with an explicit origin and without moving any focus.
TEST_F(NavigationTest, GeometryPicksTheClosestOnTheSideWithEqualKeysInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Vector2>> others;  // registered in this order after "O" at the centre
    Direction direction;
    std::string expected;  // "" for none
  };
  // The "left" case shows that plain distance does not decide: G at (-100, -150) is about 180
  // units away and C at (-300, 0) is 300, yet C wins because it lies straight along the direction.
  // In the equal-key cases P and Q are both about 316 units away and equally slanted, so only
  // registration order can separate them. The value 9 is legal to hold, as a scoped enum is backed
  // by an int, and must yield no result.
  const Case cases[] = {
      {"right: straight beats slanted", {{"F", {290, 100}}, {"B", {300, 0}}}, Direction::Right, "B"},
      {"up: the slanted one far off-axis loses", {{"F", {290, 100}}, {"D", {0, 200}}}, Direction::Up, "D"},
      {"level candidates are not up", {{"B", {300, 0}}, {"C", {-300, 0}}}, Direction::Up, ""},
      {"level candidates are not next", {{"B", {300, 0.5f}}}, Direction::Next, ""},
      {"next goes down", {{"D", {0, 200}}, {"E", {0, -200}}}, Direction::Next, "E"},
      {"previous goes up", {{"D", {0, 200}}, {"E", {0, -200}}}, Direction::Previous, "D"},
      {"left", {{"B", {300, 0}}, {"C", {-300, 0}}, {"G", {-100, -150}}}, Direction::Left, "C"},
      {"equal keys: the earlier one", {{"P", {300, 100}}, {"Q", {300, -100}}}, Direction::Right, "P"},
      {"equal keys, other order", {{"Q", {300, -100}}, {"P", {300, 100}}}, Direction::Right, "Q"},
      {"a direction out of range", {{"B", {300, 0}}}, static_cast<Direction>(9), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusableLayer* layer = Layer("Geometry");
    Focusable* origin = Button(layer, "O", {0, 0});
    for (const auto& [name, at] : c.others) Button(layer, name, at);
    // The frame takes the new buttons into the active list before the search runs.
    Frame();
    Focusable* found = shell_.manager->FindClosest(origin, c.direction);
    EXPECT_EQ(found != nullptr ? found->gameObject()->name() : "", c.expected);
    // Immediate destruction keeps this case's buttons from being candidates in the next one.
    ostrel::Object::DestroyImmediate(layer->gameObject());
  }
}

// Follows one focus through a dialog opening and closing. The lower layer is non-modal and the
// dialog takes the helper's default of modal, which is what hides A1 and A2.
TEST_F(NavigationTest, AModalLayerHidesTheOnesBelowAndAClosedLayerGivesTheFocusBack) {
  FocusableLayer* below = Layer("Below", /*modal=*/false);
  Button(below, "A1", {-200, 0});
  Button(below, "A2", {200, 0}, /*first=*/true);
  Frame();
  shell_.manager->MoveFocus(Direction::Next);
  EXPECT_EQ(FocusName(), "A2");  // the first focusable wins without a focus

  FocusableLayer* dialog = Layer("Dialog");
  Button(dialog, "B1", {0, 100});
  Frame();
  EXPECT_EQ(FocusName(), "B1");  // the focus left the hidden layer for the new list's first
  // One entry proves that both lower buttons left the candidate list, and not merely that the
  // focus moved away from them.
  EXPECT_EQ(shell_.manager->ActiveFocusables().size(), 1u);
  EXPECT_EQ(shell_.events->currentSelectedGameObject()->name(), "B1");

  // Deactivating the dialog is enough to close it; it need not be destroyed. A1 was registered
  // before A2, so A2 getting the focus shows that list order alone does not decide.
  dialog->gameObject()->SetActive(false);
  Frame();
  EXPECT_EQ(FocusName(), "A2");
  EXPECT_EQ(shell_.manager->ActiveFocusables().size(), 2u);
}

TEST_F(NavigationTest, ALinkRingWithDisabledMembersBouncesTheFocus) {
  FocusableLayer* layer = Layer("Ring");
  Focusable* f1 = Button(layer, "F1", {0, 100}, true);
  Focusable* f2 = Button(layer, "F2", {0, 0});
  Focusable* f3 = Button(layer, "F3", {0, -100});
  // The forward links must be in place before the first frame, because the back links are derived
  // from them when the focusables start. Only next is set here, so the Previous move below depends
  // on that step.
  f1->next = f2;
  f2->next = f3;
  f3->next = f1;
  std::vector<std::string> bounced;
  // A custom highlight replaces the scaling bounce with a record of which control was asked to
  // bounce.
  shell_.manager->highlightFocusable = [&](Focusable* f) { bounced.push_back(f->gameObject()->name()); };
  Frame();
  shell_.manager->MoveFocus(Direction::Next);
  ASSERT_EQ(FocusName(), "F1");
  shell_.manager->MoveFocus(Direction::Next);
  EXPECT_EQ(FocusName(), "F2");
  shell_.manager->MoveFocus(Direction::Previous);  // the back links made at start
  EXPECT_EQ(FocusName(), "F1");
  // With F2 and F3 unusable, following the links from F1 passes both and arrives back at F1. The
  // walk has to end there instead of circling, and the move counts as failed.
  f2->Selectable()->SetInteractable(false);
  f3->Selectable()->SetInteractable(false);
  shell_.manager->MoveFocus(Direction::Next);
  EXPECT_EQ(FocusName(), "F1");
  // A single entry also shows that the earlier successful moves did not trigger the highlight.
  EXPECT_EQ(bounced, std::vector<std::string>{"F1"});
}

// Bare is marked as the first focusable, so it would win the focus if the missing selectable did
// not rule it out.
TEST_F(NavigationTest, AFocusableWithoutASelectableIsNeverACandidate) {
  Foundation::Testing::LogRecorder log;
  FocusableLayer* layer = Layer("Layer");
  RectTransform* bare = ostrel::canvas::testing::AddRect(layer->gameObject(), "Bare");
  bare->gameObject()->AddComponent<Focusable>()->firstFocusable = true;
  Button(layer, "Real", {0, -100});
  // Two frames with exactly one expected log line show that the error is reported once and not
  // repeated per frame.
  Frame(); Frame();
  EXPECT_EQ(log.Module("Focusable"), std::vector<std::string>{"Error Missing Selectable component {\"object\":\"Bare\"}"});
  shell_.manager->MoveFocus(Direction::Next);
  EXPECT_EQ(FocusName(), "Real");
}

TEST_F(NavigationTest, AnAxisMovesOncePerPushAndDriftInsideTheDeadZoneReleasesIt) {
  FocusableLayer* layer = Layer("Row");
  Button(layer, "L", {-300, 0});
  Button(layer, "M", {0, 0}, true);
  Button(layer, "R", {300, 0});
  // The event is stamped for the coming frame, so the Frame call right after it delivers the
  // value. The value then stays until another event changes it, which is why plain frames count as
  // holding the stick.
  auto axis = [&](float value) {
    input->AtFrame(nextFrame(), ostrel::InputEvent::JoystickAxisValue(0, 0, value));
    Frame();
  };
  input->AtFrame(nextFrame(), ostrel::InputEvent::JoystickAdded(0, "Pad"));
  Frame();
  EXPECT_EQ(FocusName(), "M");  // a gamepad forces a focus
  axis(0.8f);
  EXPECT_EQ(FocusName(), "R");
  Frame(); Frame();
  EXPECT_EQ(FocusName(), "R");  // held: no second move
  // At 0.05 the axis counts as released although it never reads exactly zero, so the following
  // -0.8 is a new push and moves from R back to M.
  axis(0.05f);                  // stick drift
  axis(-0.8f);
  EXPECT_EQ(FocusName(), "M");
}

TEST_F(NavigationTest, SubmitCancelAndTypingDriveTheEditModeOfAField) {
  FocusableLayer* layer = Layer("Form");
  Focusable* field = Field(layer, "Field", {0, 100});
  Button(layer, "Ok", {0, -100});
  Frame();
  // The manager's edit flag and the field's own focus are reported separately because the field
  // opens one upkeep after the manager enters edit mode. That is why the steps below run a frame
  // before reading the state.
  auto state = [this, field] {
    return FocusName() + (shell_.manager->IsEditingInputField() ? " editing" : "") +
           (field->InputField()->isFocused() ? " open" : "");
  };
  UINavigationManager& m = *shell_.manager;
  m.ValidateFocusable();  // no focus: the first field, in edit mode
  Frame();
  EXPECT_EQ(state(), "Field editing open");
  // A second submit ends the edit but keeps the focus, so a third can open the same field again.
  m.ValidateFocusable();
  Frame();
  EXPECT_EQ(state(), "Field");
  m.ValidateFocusable();
  Frame();
  EXPECT_EQ(state(), "Field editing open");
  m.CancelCurrentContext();
  Frame();
  EXPECT_EQ(state(), "Field");
  m.HandleInputString("x");  // typing on a focused field starts the edit
  Frame();
  EXPECT_EQ(state(), "Field editing open");
  // Cancel undoes one level per call: the first leaves the edit mode, the second drops the focus.
  m.CancelCurrentContext();
  m.CancelCurrentContext();
  Frame();
  EXPECT_EQ(state(), "");
  // In edit mode a direction without a link moves nothing.
  m.FindFocusableInputFieldAndEnterEditMode();
  Frame();
  // Ok lies straight below the field and would be the geometric choice, so staying put shows that
  // geometry is not consulted during an edit.
  m.MoveFocus(Direction::Down);
  EXPECT_EQ(state(), "Field editing open");
}

// Both layers are non-modal, so nothing but the order of the layers keeps the lower action from
// running.
TEST_F(NavigationTest, CancelWithoutAFocusRunsTheTopBackActionAndTheManagers) {
  FocusableLayer* lower = Layer("Lower", false);
  FocusableLayer* upper = Layer("Upper", false);
  std::vector<std::string> calls;
  lower->OnBackAction.Add([&] { calls.push_back("lower"); });
  upper->OnBackAction.Add([&] { calls.push_back("upper"); });
  shell_.manager->OnBackAction.Add([&] { calls.push_back("manager"); });
  Frame();
  shell_.manager->CancelCurrentContext();
  // One layer's action runs and the walk then stops; the manager's own action follows it in either
  // case.
  EXPECT_EQ(calls, (std::vector<std::string>{"upper", "manager"}));
  calls.clear();
  // No frame is needed between creating the layer and cancelling. Upper still has its action, but
  // the walk ends at the modal layer before reaching it.
  Layer("ModalTop");  // a modal layer without an action stops the walk
  shell_.manager->CancelCurrentContext();
  EXPECT_EQ(calls, std::vector<std::string>{"manager"});
}

TEST_F(NavigationTest, InteractionBlockingIsCountedAndCoversEveryEventSystem) {
  Foundation::Testing::LogRecorder log;
  // This event system is outside the shell, so blocking has to find it rather than rely on the one
  // the shell owns.
  auto* second = ostrel::GameObject::Create("SceneEvents")->AddComponent<ostrel::canvas::EventSystem>();
  UINavigationManager& m = *shell_.manager;
  // Gives one digit per event system, the shell's first: "11" is both on and "00" both off.
  auto enabled = [&] { return std::to_string(shell_.events->enabled()) + std::to_string(second->enabled()); };

  // If the count fell to -1 here, the next Begin would only bring it back to 0 and nothing would
  // be blocked.
  m.EndIgnoringInteractionEvents("Early");  // unbalanced: stays at 0
  EXPECT_EQ(m.ignoringInteractionEventsRequestCount(), 0);
  EXPECT_TRUE(log.Contains("EndIgnoringInteractionEvents without a matching Begin from Early"));
  m.BeginIgnoringInteractionEvents("A");
  EXPECT_EQ(enabled(), "00");
  // The count goes 1, 2, 1, 0 over these calls, so ending B leaves A's request in force and only
  // the last End switches the systems back on.
  m.BeginIgnoringInteractionEvents("B");
  m.EndIgnoringInteractionEvents("B");
  EXPECT_EQ(enabled(), "00");
  m.EndIgnoringInteractionEvents("A");
  EXPECT_EQ(enabled(), "11");
  EXPECT_TRUE(log.Contains("Ignore Interaction Events, request count:2 (2 eventSystems)"));
  EXPECT_TRUE(log.Contains("Allow Interaction Events (2 eventSystems)"));

  // A scene transition goes through the shell's gate.
  shell_.shell->SceneTransitionManager()->SetIsTransitioning(true);
  EXPECT_EQ(enabled(), "00");
  shell_.shell->SceneTransitionManager()->SetIsTransitioning(false);
  EXPECT_EQ(enabled(), "11");
}

// The expected text has three layers because the root layer on the application object is listed
// too, even with no focusables of its own.
TEST_F(NavigationTest, PrettyPrintListsLayersAndFocusables) {
  FocusableLayer* panel = Layer("Panel");
  panel->OnBackAction.Add([] {});
  Button(panel, "A", {0, 50}, true);
  Button(panel, "B", {0, -50});
  // Being non-modal, this layer leaves the panel's buttons as candidates, so the move below can
  // still give A the focus.
  FocusableLayer* hidden = Layer("Side", false);
  Button(hidden, "C", {300, 0});
  Frame();
  shell_.manager->MoveFocus(Direction::Next);
  EXPECT_EQ(shell_.manager->PrettyPrint(),
            "UINavigationManager  3 layers  _currentFocusable:A\n"
            "- CoreApplication  (root)  modal\n"
            "- Panel  modal  OnBackAction\n"
            "    '-- # A  firstFocusable  <==\n"
            "    '-- # B\n"
            "- Side\n"
            "    '-- # C");
}

}  // namespace
}  // namespace KelvaneNet::UserInterface

namespace KelvaneNet::UserInterface {
namespace {

// Runs the edit cycle through simulated keys instead of manager calls, so the default input's
// mapping is covered too. The two controls link to each other, which makes the target of Tab
// independent of the layout.
TEST_F(NavigationTest, KeysTabToAFieldReturnOpensItAndTypingFillsIt) {
  FocusableLayer* layer = Layer("Form");
  Focusable* ok = Button(layer, "Ok", {0, 100}, true);
  Focusable* field = Field(layer, "Field", {0, -100});
  ok->next = field;
  field->next = ok;
  Frame();
  PressKey(ostrel::KeyCode::Tab);
  EXPECT_EQ(FocusName(), "Ok");
  PressKey(ostrel::KeyCode::Tab);
  EXPECT_EQ(FocusName(), "Field");
  // Tabbing onto a field only selects it; Return is needed to open it.
  EXPECT_FALSE(field->InputField()->isFocused());
  PressKey(ostrel::KeyCode::Return);
  // The extra frame is for the delayed opening: the key press only requests the edit.
  Frame();
  EXPECT_TRUE(shell_.manager->IsEditingInputField());
  EXPECT_TRUE(field->InputField()->isFocused());
  input->Type(nextFrame(), "abc");
  Frame();
  Frame();
  EXPECT_EQ(field->InputField()->text(), "abc");
  // Escape ends the edit without reverting the text or giving up the focus.
  PressKey(ostrel::KeyCode::Escape);
  EXPECT_FALSE(shell_.manager->IsEditingInputField());
  EXPECT_EQ(FocusName(), "Field");
  EXPECT_EQ(field->InputField()->text(), "abc");
}

}  // namespace
}  // namespace KelvaneNet::UserInterface

namespace KelvaneNet::UserInterface {
namespace {

// The default highlight is left in place here, so the bounce shows as a change of the control's
// scale.
TEST_F(NavigationTest, AMoveWithNowhereToGoBouncesTheControlAndSettles) {
  FocusableLayer* layer = Layer("Single");
  Focusable* only = Button(layer, "Only", {0, 0}, true);
  Frame();
  shell_.manager->MoveFocus(Direction::Next);
  ASSERT_EQ(FocusName(), "Only");
  shell_.manager->MoveFocus(Direction::Right);  // nothing to the right
  // The scale is checked without a frame in between, so the enlargement must happen inside the
  // call itself.
  EXPECT_NEAR(only->transform()->localScale().x, 1.1f, 1e-4f);
  Frame(0.1f);
  shell_.manager->MoveFocus(Direction::Left);  // a second bounce restarts the first
  // A bounce that built on the current scale could reach 1.1 times 1.1, or 1.21; expecting 1.1
  // again shows that it restarts from the normal size.
  EXPECT_NEAR(only->transform()->localScale().x, 1.1f, 1e-4f);
  // Ten frames of 0.05 seconds give the bounce half a second to finish.
  for (int i = 0; i < 10; ++i) Frame(0.05f);
  EXPECT_NEAR(only->transform()->localScale().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
