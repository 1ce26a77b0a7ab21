/*
 * Drives a real MessagePopup inside a small running engine and checks where it is placed, when it
 * becomes visible, what it answers and which controls it offers. A test builds a PopupRig, shows
 * one message, ticks frames to get past the fades, the camera move or the input delay, then
 * presses buttons by their path in the popup's object tree. Answers come back through callbacks
 * that append to local lists, so both their order and their number are compared. Time moves only
 * when a test ticks it, so frame counts must match the durations being tested. The top-popup judge
 * is static and outlives a popup, so a test that installs one has to remove it.
 */
#include "game_ui/message_popup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_ui/game_view_button.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/interface_testing.h"
#include "game_ui/message_button_controller.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_controller.h"
#include "scenario/services_testing.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {
namespace {

using testing::PopupRig;
using Strings = std::vector<std::string>;

constexpr const char* kShort = "Short";

// The sentence with its trailing space is 40 characters, so the loop stops after 15 copies, at 600
// characters. That is meant to wrap onto enough lines to pass LabelMinimumHeight; the placement
// test checks that it does.
std::string LongText() {
  std::string text;
  while (text.size() < 600) text += "The wind howls across the broken tower. ";
  return text;
}

// rfind with start position 0 can match only at the very beginning, so this is a prefix test.
// "PlaySound" therefore counts all cues, "PlaySound Text_01" just the text cue.
size_t Count(const Strings& calls, const std::string& prefix) {
  size_t n = 0;
  for (const auto& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// The fade is read from the panel on the popup's own object. IsShowingMessage does not tell it: a
// popup can count as showing while its alpha is still 0.
float Alpha(MessagePopup* popup) { return popup->GetComponent<ostrel::ui::UIPanel>()->alpha(); }

class MessagePopupTest : public ::testing::Test {
 protected:
  // At the default step ten frames make one second; the waits in the tests are worked out from
  // that.
  void Frames(int n, float dt = 0.1f) { engine.TickFrames(n, dt); }
  // Google Test builds a new fixture for each test, so no engine state carries over. As a fixture
  // member the engine also outlives the rigs, which are locals of the test body and destroy their
  // objects while it still exists.
  ostrel::Engine engine;
};

// --- Placement --------------------------------------------------------------------------------------------

TEST_F(MessagePopupTest, ThePivotAndTheTextsLengthPlaceTheLabelAndThePopup) {
  struct Case {
    const char* name;
    PopupCenterOn pivot;
    bool longText;
    int width;
    // Expected label position. The y stays at its starting 20 except for a long text at the top,
    // where the label hangs from its upper edge at y 0.
    float x, y;
    ostrel::ui::Pivot labelPivot;
    // Long text pushes the popup 60 outward from its anchor: at the top 270 + 60 = 330, at the
    // bottom -150 - 60 = -210. Centred placements and the porthole stay at the origin whatever the
    // length.
    ostrel::Vector3 popupAt;
  };
  // The label starts centred at y 20; the minimum height is 120.
  const std::vector<Case> cases = {
      {"porthole short", PopupCenterOn::Porthole, false, 392, 60, 20, ostrel::ui::Pivot::Center, {0, 0, 0}},
      {"porthole long", PopupCenterOn::Porthole, true, 392, 60, 20, ostrel::ui::Pivot::Center, {0, 0, 0}},
      {"top short", PopupCenterOn::Top, false, 750, 0, 20, ostrel::ui::Pivot::Center, {0, 270, 0}},
      {"top long", PopupCenterOn::Top, true, 750, 0, 0, ostrel::ui::Pivot::Top, {0, 330, 0}},
      {"bottom long", PopupCenterOn::Bottom, true, 750, 0, 20, ostrel::ui::Pivot::Bottom, {0, -210, 0}},
      {"center long", PopupCenterOn::Center, true, 750, 0, 20, ostrel::ui::Pivot::Center, {0, 0, 0}},
      {"outside icon long", PopupCenterOn::OutsideIcon, true, 750, 0, 20, ostrel::ui::Pivot::Center, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, because the popup would refuse a second message while the first
    // shows, and the label must start again from y 20.
    PopupRig rig;
    PopupOptions placement;
    placement.Pivot = c.pivot;
    ASSERT_TRUE(rig.popup->ShowNormalMessage(c.longText ? LongText() : kShort, placement, true, nullptr));
    ostrel::ui::UILabel* label = rig.popup->_textLabel.get();
    if (c.longText) {
      // Guards the case itself: were the text to fit in the minimum height, the long-text rows
      // would be testing the short layout.
      EXPECT_GT(label->height(), rig.popup->LabelMinimumHeight);
    }
    EXPECT_EQ(label->width(), c.width);
    EXPECT_FLOAT_EQ(label->transform()->localPosition().x, c.x);
    EXPECT_FLOAT_EQ(label->transform()->localPosition().y, c.y);
    EXPECT_EQ(label->pivot(), c.labelPivot);
    EXPECT_EQ(label->alignment(), ostrel::ui::UILabel::Alignment::Center);
    EXPECT_EQ(rig.popup->transform()->localPosition(), c.popupAt);
  }
}

TEST_F(MessagePopupTest, TheExtraSpriteIdNamesTheBanner) {
  struct Case {
    int id;
    bool shown;
    const char* sprite;
  };
  // The id is padded to two digits, so 7 gives Banner07 and 12 gives Banner12. Zero and negative
  // ids mean no banner, and the sprite's object is switched off.
  for (const Case& c : std::vector<Case>{{7, true, "Banner07"}, {12, true, "Banner12"}, {0, false, ""}, {-1, false, ""}}) {
    SCOPED_TRACE(c.id);
    PopupRig rig;
    PopupOptions placement;
    placement.ExtraSpriteId = c.id;
    ASSERT_TRUE(rig.popup->ShowNormalMessage(kShort, placement, true, nullptr));
    EXPECT_EQ(rig.popup->_spriteExtraIcon->gameObject()->activeSelf(), c.shown);
    EXPECT_EQ(rig.popup->_spriteExtraIcon->spriteName(), c.sprite);
  }
}

// --- Lifecycle --------------------------------------------------------------------------------------------

struct CameraRig {
  CameraRig() {
    controller = ostrel::GameObject::Create("GameController")->AddComponent<GameController>();
    camera = ostrel::GameObject::Create("Camera")->AddComponent<testing::FakeCamera>();
    camera->moveFrames = 10;  // one second at 0.1 s a frame
    controller->CameraWorld = camera;
    world.UseWorldPosition = true;
    world.WorldPosition = ostrel::Vector3(3, 4, 0);
  }
  // The objects were created by hand, so they are removed by hand. Tests declare this rig after
  // the PopupRig, so it is destroyed first, while the popup still exists.
  ~CameraRig() {
    ostrel::Object::DestroyImmediate(controller->gameObject());
    ostrel::Object::DestroyImmediate(camera->gameObject());
  }
  GameController* controller;
  testing::FakeCamera* camera;
  PopupOptions world;
};

TEST_F(MessagePopupTest, AWorldPlacementShowsOnceTheCameraHasArrived) {
  PopupRig rig;
  CameraRig cam;
  // Taking the sounds also empties the record, so cues from building the rig cannot be counted
  // below.
  rig.TakeSounds();
  ASSERT_TRUE(rig.popup->ShowNormalMessage(kShort, cam.world, true, nullptr));
  // The popup counts as showing from the moment the request is accepted, not from when it can be
  // seen.
  EXPECT_TRUE(rig.popup->IsShowingMessage());
  EXPECT_FLOAT_EQ(cam.camera->lastDuration, 1.0f);
  EXPECT_FLOAT_EQ(cam.camera->ZoomPercentage(), 0.5f);
  EXPECT_EQ(cam.camera->FocalPoint(), cam.world.WorldPosition);
  // Nine frames are 0.9 s of the one-second move, the last moment at which the popup must still be
  // invisible and silent.
  Frames(9);
  EXPECT_TRUE(rig.popup->IsShowingMessage());
  EXPECT_FLOAT_EQ(Alpha(rig.popup), 0.0f);
  EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound Text_01"), 0u);
  Frames(1);  // arrived: the fade and the text cue start
  EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound Text_01"), 1u);
  EXPECT_TRUE(rig.popup->_tweenAlpha->enabled());
  // The fade-in starts on arrival, not at the request, and is over within these 0.4 s.
  Frames(4);
  EXPECT_FLOAT_EQ(Alpha(rig.popup), 1.0f);
}

TEST_F(MessagePopupTest, APopupClosedWhileTheCameraTravelsStaysClosed) {
  PopupRig rig;
  CameraRig cam;
  ASSERT_TRUE(rig.popup->ShowNormalMessage(kShort, cam.world, true, nullptr));
  Frames(3);
  rig.popup->Close(false, nullptr);
  rig.TakeSounds();
  // With the 3 frames before the close this makes 15, well past the camera's arrival at frame 10.
  // The arrival callback has to notice that its show is over and neither play the cue nor reveal
  // anything.
  Frames(12);
  EXPECT_FALSE(rig.popup->IsShowingMessage());
  EXPECT_EQ(Count(rig.TakeSounds(), "PlaySound Text_01"), 0u);
  // Shown again before the old move ends: the old arrival does not reveal the new one early.
  ASSERT_TRUE(rig.popup->ShowNormalMessage("First", cam.world, true, nullptr));
  Frames(5);
  rig.popup->Close(false, nullptr);
  // The second message has no world placement and does not wait for the camera. The first
  // message's move is half done here, so its arrival falls 5 frames into this show and must leave
  // it alone.
  ASSERT_TRUE(rig.popup->ShowNormalMessage("Second", PopupOptions{}, true, nullptr));
  Frames(10);
  EXPECT_TRUE(rig.popup->IsShowingMessage());
  EXPECT_FLOAT_EQ(Alpha(rig.popup), 1.0f);
}

TEST_F(MessagePopupTest, AQuestionDuringTheFadeOutIsRefused) {
  PopupRig rig;
  ostrel::LogCapture log;
  ASSERT_TRUE(rig.popup->ShowNormalMessage("One", PopupOptions{}, true, nullptr));
  // Lets the fade-in finish, so that the close below starts from a fully visible popup.
  Frames(4);
  rig.popup->Close();
  // One frame into the fade-out: closing has begun, but the popup still counts as showing, which
  // is why the next question is refused.
  Frames(1);
  EXPECT_TRUE(rig.popup->IsShowingMessage());
  bool answered = false;
  EXPECT_FALSE(rig.popup->ShowConfirmCancelMessage("Two", "Yes", "No", PopupOptions{}, [&](bool) { answered = true; }));
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, kPopupAlreadyOpen));
  // A refusal must come before anything is touched: the old text stays on screen while it fades.
  EXPECT_EQ(rig.popup->_textLabel->text(), "One");
  Frames(4);
  EXPECT_FALSE(rig.popup->IsShowingMessage());
  EXPECT_TRUE(rig.popup->ShowNormalMessage("Three", PopupOptions{}, true, nullptr));
  // The refused question's callback is dropped, not queued. It does not run at the refusal, at the
  // end of the fade or when a later message shows.
  EXPECT_FALSE(answered);
}

TEST_F(MessagePopupTest, ClosingRunsOnlyTheLastCallbackOrRunsItAtOnce) {
  PopupRig rig;
  Strings ran;
  ASSERT_TRUE(rig.popup->ShowNormalMessage("One", PopupOptions{}, true, nullptr));
  Frames(4);
  rig.popup->Close(true, [&] { ran.push_back("a"); });
  Frames(1);
  // A second close during the fade replaces the finished callback instead of adding to it, so "a"
  // is lost and "b" runs once when the fade ends.
  rig.popup->Close(true, [&] { ran.push_back("b"); });
  EXPECT_TRUE(ran.empty());
  Frames(5);
  EXPECT_EQ(ran, Strings{"b"});
  EXPECT_FALSE(rig.popup->IsShowingMessage());

  ran.clear();
  ASSERT_TRUE(rig.popup->ShowNormalMessage("Two", PopupOptions{}, true, nullptr));
  Frames(4);
  // Without a tween the callback runs inside Close itself. The popup already reports hidden at
  // that point, which the callback records by asking it.
  rig.popup->Close(false, [&] { ran.push_back(rig.popup->IsShowingMessage() ? "a shown" : "a hidden"); });
  EXPECT_EQ(ran, Strings{"a hidden"});
  EXPECT_FALSE(rig.Shown("Buttons/ButtonNext"));
}

// --- Answers ----------------------------------------------------------------------------------------------

MessageChoiceItem Item(const std::string& key, const std::string& event, bool met = true) {
  MessageChoiceItem item;
  item.Localization.Key = key;
  item.Event = event;
  item.HasDependencies = !met;  // no requirement variable: not met
  return item;
}

// One question and its full transcript: ask shows the message and lets its callbacks write to the
// list, presses are button paths in order, and answers is all that may have been written at the
// end.
struct AnswerCase {
  const char* name;
  std::function<void(MessagePopup*, Strings&)> ask;
  Strings presses;
  Strings answers;
};

TEST_F(MessagePopupTest, PressesGiveTheAnswersTheAskersExpect) {
  const std::vector<AnswerCase> cases = {
      {"numbered 2..5, third button",
       [](MessagePopup* p, Strings& got) {
         // The answer is min plus the button's index, not the index: the third button is Choice_2,
         // so 2 + 2 = 4.
         p->ShowNumberedChoiceMessage("N", {}, 2, 5, [&got](int n) { got.push_back("number " + std::to_string(n)); });
       },
       {"Buttons/GridMultipleChoice/Choice_2"},
       {"number 4"}},
      {"multiple choice cancel answers none",
       [](MessagePopup* p, Strings& got) {
         // Cancelling does not hand back the cancel item. The callback gets an item without an
         // event, so the asker sees "choice []" and not EC.
         p->ShowMultipleChoiceMessage("M", {}, {Item("A", "EA"), Item("B", "EB")}, Item("C", "EC"),
                                      [&got](const MessageChoiceItem& i) { got.push_back("choice [" + i.Event + "]"); },
                                      nullptr);
       },
       {"Buttons/GridMultipleChoice/ButtonCancelMultipleChoice"},
       {"choice []"}},
      {"multiple choice second item",
       [](MessagePopup* p, Strings& got) {
         p->ShowMultipleChoiceMessage("M", {}, {Item("A", "EA"), Item("B", "EB")}, std::nullopt,
                                      [&got](const MessageChoiceItem& i) { got.push_back("choice [" + i.Event + "]"); },
                                      nullptr);
       },
       {"Buttons/GridMultipleChoice/Choice_1"},
       {"choice [EB]"}},
      {"challenge + + + + - confirm",
       [](MessagePopup* p, Strings& got) {
         // The asker gets one step per press and finally a yes or no, never the total. Here the
         // steps add up to 4 - 1 = 3, and an asker that needs the value has to keep the sum
         // itself.
         p->ShowChallengeMessage(
             "C", {}, true, [&got](bool ok) { got.push_back(ok ? "challenge true" : "challenge false"); },
             [&got](int d) { got.push_back("delta " + std::to_string(d)); });
       },
       {"Buttons/ButtonIncrease", "Buttons/ButtonIncrease", "Buttons/ButtonIncrease", "Buttons/ButtonIncrease",
        "Buttons/ButtonDecrease", "Buttons/CounterFrame/ButtonConfirmChallenge"},
       {"delta 1", "delta 1", "delta 1", "delta 1", "delta -1", "challenge true"}},
      {"challenge - at 0 still reports, cancel",
       [](MessagePopup* p, Strings& got) {
         // The counter cannot go below 0, yet the press is still reported as -1. An asker that
         // adds up the steps must apply the same limits to agree with the display.
         p->ShowChallengeMessage(
             "C", {}, true, [&got](bool ok) { got.push_back(ok ? "challenge true" : "challenge false"); },
             [&got](int d) { got.push_back("delta " + std::to_string(d)); });
       },
       {"Buttons/ButtonDecrease", "Buttons/CounterFrame/GridConfirmCancelChallenge/ButtonCancelChallenge"},
       {"delta -1", "challenge false"}},
      {"a press after the answer does nothing",
       [](MessagePopup* p, Strings& got) {
         // The first answer uses up the callback, so the second confirm and the later cancel add
         // nothing to the list.
         p->ShowConfirmCancelMessage("Q", "Yes", "No", {}, [&got](bool ok) { got.push_back(ok ? "yes" : "no"); });
       },
       {"Buttons/ButtonConfirm", "Buttons/ButtonConfirm", "Buttons/ButtonCancel"},
       {"yes"}},
      {"cancel answers false",
       [](MessagePopup* p, Strings& got) {
         p->ShowConfirmCancelMessage("Q", "Yes", "No", {}, [&got](bool ok) { got.push_back(ok ? "yes" : "no"); });
       },
       {"Buttons/ButtonCancel"},
       {"no"}},
      {"continue once",
       [](MessagePopup* p, Strings& got) {
         p->ShowNormalMessage("Go on", {}, true, [&got] { got.push_back("continued"); });
       },
       {"Buttons/ButtonNext", "Buttons/ButtonNext"},
       {"continued"}},
      {"hero skip",
       [](MessagePopup* p, Strings& got) {
         // The textures just have to exist, since a missing one hides its portrait. Choosing
         // portrait 1 reports its index at once, and skipping afterwards still ends with
         // "skipped": an earlier pick does not turn it into a choice.
         auto t = std::make_shared<ostrel::Texture2D>(4, 4);
         p->ShowPlayerSelectMessage("H", {}, {t, t}, nullptr, [&got](bool s) { got.push_back(s ? "skipped" : "picked"); },
                                    [&got](int i) { got.push_back("hero " + std::to_string(i)); }, true);
       },
       {"Buttons/PlayerChoice/GridPlayerChoice/Portrait_1",
        "Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonSkipPlayerChoice"},
       {"hero 1", "skipped"}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    PopupRig rig;
    Strings got;
    c.ask(rig.popup, got);
    ASSERT_TRUE(rig.popup->IsShowingMessage());
    Frames(6);  // past the layout's input delay
    // Press must return true even for presses made after the answer, so its result does not mean
    // that an answer was given. The list comparison below decides that.
    for (const auto& press : c.presses) EXPECT_TRUE(rig.Press(press)) << press;
    EXPECT_EQ(got, c.answers);
  }
}

TEST_F(MessagePopupTest, TheChallengeCounterStaysWithin0And99AndStillReportsEveryPress) {
  PopupRig rig;
  std::vector<int> deltas;
  ASSERT_TRUE(rig.popup->ShowChallengeMessage("C", {}, false, nullptr, [&](int d) { deltas.push_back(d); }));
  Frames(6);
  // The counter's value lives in the button controller's label; the popup itself only passes the
  // steps on.
  ostrel::ui::UILabel* counter = rig.popup->_buttonController->_labelChallengeValue.get();
  EXPECT_EQ(counter->text(), "0");
  rig.Press("Buttons/ButtonDecrease");
  EXPECT_EQ(counter->text(), "0");
  // The counter reaches 99 after 99 presses, and the last two leave it there.
  for (int i = 0; i < 101; ++i) rig.Press("Buttons/ButtonIncrease");
  EXPECT_EQ(counter->text(), "99");
  rig.Press("Buttons/ButtonDecrease");
  EXPECT_EQ(counter->text(), "98");
  // One decrease, 101 increases and one decrease make 103 reports. Index 0 is the decrease at 0,
  // indexes 1 to 101 are the increases, so index 101 is the last increase, pressed when the
  // counter already stood at 99.
  ASSERT_EQ(deltas.size(), 103u);
  EXPECT_EQ(deltas.front(), -1);
  EXPECT_EQ(deltas[101], 1);  // + at 99
  EXPECT_FALSE(rig.Shown("Buttons/CounterFrame/GridConfirmCancelChallenge/ButtonCancelChallenge"));
  EXPECT_TRUE(rig.Shown("Buttons/CounterFrame/ButtonConfirmChallenge"));
}

TEST_F(MessagePopupTest, PressesWaitForTheInputDelayAndForTheTop) {
  PopupRig rig;
  int yes = 0;
  ASSERT_TRUE(rig.popup->ShowConfirmCancelMessage("Q", "Yes", "No", {}, [&](bool) { ++yes; }));
  EXPECT_FLOAT_EQ(rig.persistent->InputDelay(), 0.5f);
  Frames(3);  // 0.3 s
  rig.Press("Buttons/ButtonConfirm");
  EXPECT_EQ(yes, 0);
  // 0.3 s + 0.25 s = 0.55 s, so the delay is over and only the judge can block the next presses.
  Frames(1, 0.25f);  // past 0.5 s
  MessagePopup::SetTopJudge([](const MessagePopup*) { return false; });  // an interrupt covers it
  rig.Press("Buttons/ButtonConfirm");
  rig.Press("Buttons/ButtonCancel");
  EXPECT_EQ(yes, 0);
  // Without this reset the judge would stay installed for later tests, whose presses would all be
  // refused. A null judge means that any popup counts as on top.
  MessagePopup::SetTopJudge(nullptr);
  rig.Press("Buttons/ButtonConfirm");
  EXPECT_EQ(yes, 1);
}

// --- What each layout shows --------------------------------------------------------------------------------

TEST_F(MessagePopupTest, EachLayoutShowsItsOwnControls) {
  MessagePopupShape five;
  five.choiceButtons = 5;
  {
    SCOPED_TRACE("three items on five buttons, item 1 unmet");
    PopupRig rig(five);
    std::string picked;
    // An unmet item is hidden but keeps its place: the items are not moved up, so Choice_2 still
    // stands for the third item and answers E2. Buttons 3 and 4 have no item and stay hidden.
    rig.popup->ShowMultipleChoiceMessage("M", {}, {Item("A", "E0"), Item("B", "E1", false), Item("C", "E2")},
                                         std::nullopt, [&](const MessageChoiceItem& i) { picked = i.Event; }, nullptr);
    const std::vector<bool> shown = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(rig.Shown("Buttons/GridMultipleChoice/Choice_" + std::to_string(i)), shown[static_cast<size_t>(i)]) << i;
    EXPECT_FALSE(rig.Shown("Buttons/GridMultipleChoice/ButtonCancelMultipleChoice"));
    EXPECT_FALSE(rig.Shown("Buttons/ButtonConfirm"));
    Frames(6);
    rig.Press("Buttons/GridMultipleChoice/Choice_2");
    EXPECT_EQ(picked, "E2");
  }
  // A cancel item without an event is treated like no cancel item at all, so the button stays
  // hidden in both runs.
  for (const bool withCancelItem : {false, true}) {
    SCOPED_TRACE(withCancelItem ? "a cancel without an event" : "no cancel");
    PopupRig rig;
    std::optional<MessageChoiceItem> cancel;
    if (withCancelItem) cancel = Item("C", "");
    rig.popup->ShowMultipleChoiceMessage("M", {}, {Item("A", "E0")}, cancel, [](const MessageChoiceItem&) {}, nullptr);
    EXPECT_FALSE(rig.Shown("Buttons/GridMultipleChoice/ButtonCancelMultipleChoice"));
  }
  {
    SCOPED_TRACE("numbered 1..10 on six buttons");
    PopupRig rig;
    ostrel::LogCapture log;
    // 1 to 10 needs ten buttons and the popup has six. The question is still shown, with the
    // numbers 1 to 6, and the shortfall is logged as an error.
    rig.popup->ShowNumberedChoiceMessage("N", {}, 1, 10, [](int) {});
    for (int i = 0; i < 6; ++i) {
      const std::string path = "Buttons/GridMultipleChoice/Choice_" + std::to_string(i);
      EXPECT_TRUE(rig.Shown(path));
      EXPECT_EQ(rig.Button(path)->Label()->text(), std::to_string(i + 1));
    }
    EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "needs 10 buttons but the popup has 6"));
  }
  {
    SCOPED_TRACE("additional information 0, 3, no extra line");
    PopupRig rig;
    // A zero hides its own label and leaves the other alone, so of 0 and 3 just the 3 appears.
    rig.popup->ShowAdditionalInformationMessage("Hit", {}, MessageAdditionalInfo{0, 3, ""}, nullptr);
    MessageButtonController* c = rig.popup->_buttonController.get();
    EXPECT_FALSE(c->_labelsAdditionalInfo[0]->gameObject()->activeInHierarchy());
    EXPECT_TRUE(c->_labelsAdditionalInfo[1]->gameObject()->activeInHierarchy());
    EXPECT_EQ(c->_labelsAdditionalInfo[1]->text(), "3");
    EXPECT_FALSE(c->_labelAdditionalInfoEffect->gameObject()->activeSelf());
    EXPECT_TRUE(rig.Shown("Buttons/ButtonConfirmAdditionalInfo"));
    // This layout sizes the background from the bottom anchor: the distance without its sign, cut
    // to a whole number, plus 37. An anchor at -200.6 would give 200 + 37 = 237.
    const float anchorY = c->_widgetBottomAnchor->transform()->localPosition().y;
    EXPECT_EQ(rig.popup->_background->height(), static_cast<int>(std::fabs(anchorY)) + 37);
    EXPECT_GT(Count(rig.TakeSounds(), "PlaySound"), 0u);
  }
  {
    SCOPED_TRACE("three heroes of five, confirm waits for the asker");
    PopupRig rig;
    auto t = std::make_shared<ostrel::Texture2D>(4, 4);
    int picked = -1;
    // Starts as true because the expected answer is false: a value that is still true proves that
    // no answer has arrived.
    bool skipped = true;
    rig.popup->ShowPlayerSelectMessage(
        "H", {}, {t, t, t, nullptr, nullptr}, [&] { return picked >= 0; }, [&](bool s) { skipped = s; },
        [&](int i) { picked = i; }, false);
    const std::string grid = "Buttons/PlayerChoice/GridPlayerChoice/Portrait_";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.Shown(grid + std::to_string(i)), i < 3) << i;
    const std::string confirm = "Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonConfirmPlayerChoice";
    EXPECT_FALSE(rig.Shown("Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonSkipPlayerChoice"));
    EXPECT_FALSE(rig.Button(confirm)->IsEnabled());
    Frames(6);
    rig.Press(confirm);
    EXPECT_TRUE(skipped);  // not answered
    rig.Press(grid + "2");
    EXPECT_EQ(picked, 2);
    // Shows the order inside the press: the choice is reported first and the can-proceed callback
    // asked afterwards. The other way round it would still see -1 and confirm would stay disabled.
    EXPECT_TRUE(rig.Button(confirm)->IsEnabled());
    EXPECT_TRUE(rig.Shown("Buttons/PlayerChoice/HighlightPlayerChoice"));
    rig.Press(confirm);
    EXPECT_FALSE(skipped);
  }
}

TEST_F(MessagePopupTest, TheBoardsHighlightsAreTheChoicesOfAHighlightSelection) {
  PopupRig rig;
  std::vector<ostrel::GameObject*> board;
  for (int i = 0; i < 3; ++i) board.push_back(ostrel::Instantiate(GameViewHighlight::Template()));
  // Placed last, so skipping it does not shift the indexes of the three real highlights.
  board.push_back(ostrel::GameObject::Create("NotAHighlight"));  // no highlight on it: skipped
  std::vector<int> picks;
  std::vector<std::string> ends;
  ASSERT_TRUE(rig.popup->ShowHighlightSelectMessage(
      "Where?", {}, {board.begin(), board.end()}, [&] { return !picks.empty() && picks.back() >= 0; },
      [&](bool skipped) { ends.push_back(skipped ? "skipped" : "picked"); }, [&](int i) { picks.push_back(i); }, true));
  const std::string confirm = "Buttons/HighlightChoice/ButtonConfirmHighlightChoice";
  EXPECT_TRUE(rig.Shown("Buttons/HighlightChoice/ButtonSkipHighlightChoice"));
  EXPECT_FALSE(rig.Button(confirm)->IsEnabled());
  Frames(6);
  auto* second = board[1]->GetComponent<GameViewHighlight>();
  // The choices are objects on the board, not buttons of the popup, so the tap goes to the
  // highlight directly. The popup translates it into index 1, its place in the list.
  second->OnHighlightClicked();  // what the board's tap runs
  EXPECT_EQ(picks, std::vector<int>{1});
  auto colour = [&](int i) { return board[static_cast<size_t>(i)]->GetComponent<GameViewHighlight>()->Circle->GetComponent<ostrel::SpriteRenderer>()->color(); };
  // The chosen highlight turns green, and the others keep or regain the amber colour.
  EXPECT_EQ(colour(0), ostrel::Color(1.0f, 0.7227f, 0.1328f, 1.0f));
  EXPECT_EQ(colour(1), ostrel::Color(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_EQ(colour(2), ostrel::Color(1.0f, 0.7227f, 0.1328f, 1.0f));
  EXPECT_TRUE(rig.Button(confirm)->IsEnabled());
  rig.Press(confirm);
  EXPECT_EQ(ends, std::vector<std::string>{"picked"});
  // Answered: further taps report nothing.
  second->OnHighlightClicked();
  EXPECT_EQ(picks.size(), 1u);
  // The highlights belong to the board, not to the popup, so the test removes them itself.
  for (ostrel::GameObject* go : board) ostrel::Object::DestroyImmediate(go);
}

// --- Mends -------------------------------------------------------------------------------------------------

TEST_F(MessagePopupTest, AMultipleChoiceWithoutItemsOffersContinueAndAnswersNone) {
  PopupRig rig;
  ostrel::LogCapture log;
  Strings got;
  // Shows and closes another layout first, so that a confirm button left over from it would be
  // caught below.
  ASSERT_TRUE(rig.popup->ShowConfirmCancelMessage("Before", "Y", "N", {}, [](bool) {}));
  rig.popup->Close(false, nullptr);
  // An empty list is not refused: the popup logs an error and falls back to the continue control,
  // so the player is not stuck. Pressing it answers with an item without an event, the same answer
  // as a cancel.
  ASSERT_TRUE(rig.popup->ShowMultipleChoiceMessage("Nothing to choose", {}, {}, std::nullopt,
                                                   [&](const MessageChoiceItem& i) { got.push_back("[" + i.Event + "]"); },
                                                   nullptr));
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "0 items, 6 buttons"));
  EXPECT_FALSE(rig.Shown("Buttons/ButtonConfirm"));
  EXPECT_TRUE(rig.Shown("Buttons/ButtonNext"));
  Frames(6);
  rig.Press("Buttons/ButtonNext");
  EXPECT_EQ(got, Strings{"[]"});
}

TEST_F(MessagePopupTest, EveryScenarioMessageOffersTheContinueControl) {
  PopupRig rig;
  int continued = 0;
  // This call takes no flag for the continue control; the service has to switch it on itself, or
  // the player could not get past the message.
  ASSERT_TRUE(ScenarioServices::ShowNormalMessage(rig.popup, "Scenario text", [&] { ++continued; }));
  EXPECT_TRUE(rig.Shown("Buttons/ButtonNext"));
  EXPECT_TRUE(rig.Shown("Buttons/ContinueFrame"));
  Frames(6);
  rig.Press("Buttons/ButtonNext");
  EXPECT_EQ(continued, 1);
}

// A message shown with neither its continue control nor a callback is the
// tutorial's "click there": nothing on the popup closes it, only its asker.
TEST_F(MessagePopupTest, AMessageWithoutContinueOrCallbackStaysUntilCodeClosesIt) {
  struct Case {
    const char* name;
    bool continueControl;
    bool callback;
    // Expected IsOpenMessage: true only when both the control and the callback are absent. Either
    // one alone is enough to make it an ordinary message.
    bool open;
  };
  const std::vector<Case> cases = {
      {"neither", false, false, true},
      {"a continue control", true, false, false},
      {"a callback", false, true, false},
      {"both", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupRig rig;
    int continued = 0;
    // The lambda is wrapped in ProgressDelegate because a conditional expression needs a common
    // type, and a bare lambda and nullptr have none.
    ASSERT_TRUE(rig.popup->ShowNormalMessage("Click the menu", {}, c.continueControl,
                                             c.callback ? IMessagePopup::ProgressDelegate([&] { ++continued; }) : nullptr));
    // A full second, long enough for the fade-in and the input delay, so a press ignored below is
    // not ignored merely for being early.
    Frames(10);
    EXPECT_EQ(rig.popup->IsOpenMessage(), c.open);
    if (c.open) {
      // Its hidden continue control takes no press; the popup stays.
      rig.Press("Buttons/ButtonNext");
      Frames(10);
      EXPECT_TRUE(rig.popup->IsShowingMessage());
      EXPECT_TRUE(rig.popup->IsOpenMessage());
    }
    // Closing from code works in all four cases and also ends the open state, which depends on the
    // popup showing.
    rig.popup->Close(false, nullptr);
    Frames(10);
    EXPECT_FALSE(rig.popup->IsShowingMessage());
    EXPECT_FALSE(rig.popup->IsOpenMessage());
    // The next message is judged afresh.
    ASSERT_TRUE(rig.popup->ShowConfirmCancelMessage("Q", "Yes", "No", {}, [](bool) {}));
    EXPECT_FALSE(rig.popup->IsOpenMessage());
    // Being closed by code is not a continue, so the progress callback must not have run even
    // where one was given.
    EXPECT_EQ(continued, 0);
  }
}

}  // namespace
}  // namespace MOSK::VARN
