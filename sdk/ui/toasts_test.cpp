/*
 * Checks the toasts through the public calls of ToasterController: where they start and stack, how
 * dismissal and fading change the stack, how they resize, and what happens when the skin or a
 * template is missing. The fixture supplies a canvas and a shell with a skin, and the tests move
 * time on by Frame for the whole scene or by Step for the controller alone. Since the controller
 * appears with the first toast, Controller() is null until one has been shown.
 */
#include "sdk/ui/toasts.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/kelv_tester.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/ui/alert.h"
#include "sdk/ui/interface_palette.h"
#include "sdk/ui/interface_testing.h"

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Vector2;

class ToastsTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  // Shows the close button and leaves adapting off, so the toast has the fixed size of the display
  // mode whatever the message is.
  Toaster* Toast(Anchor anchor, const std::string& message = "Hello") {
    return ToasterController::InstantiateToaster("Title", message, true, false, anchor);
  }
  Vector2 Position(Toaster* t) const { return t->rectTransform()->anchoredPosition(); }
  ToasterController* Controller() const { return ToasterController::Instance(); }

  Testing::InterfaceShell shell_;
};

TEST_F(ToastsTest, EachAnchorStartsOutsideItsEdgeAndStacksInward) {
  const Vector2 size = Palette::kToastRegularSize;  // the desktop's mode is Regular
  struct Case {
    Anchor anchor;
    Vector2 point;
    Vector2 start;
    Vector2 olderTarget;  // the first toast once a second one is pushed
  };
  // Top stacks grow towards negative y and bottom stacks towards positive y; the two middle
  // anchors stack sideways by the toast's width.
  const Case cases[] = {
      {Anchor::TopLeft, {0, 1}, {0, size.y}, {0, -size.y}},
      {Anchor::TopCenter, {0.5f, 1}, {0, size.y}, {0, -size.y}},
      {Anchor::TopRight, {1, 1}, {0, size.y}, {0, -size.y}},
      {Anchor::MiddleLeft, {0, 0.5f}, {-size.x, 0}, {size.x, 0}},
      {Anchor::MiddleRight, {1, 0.5f}, {size.x, 0}, {-size.x, 0}},
      {Anchor::BottomLeft, {0, 0}, {0, -size.y}, {0, size.y}},
      {Anchor::BottomCenter, {0.5f, 0}, {0, -size.y}, {0, size.y}},
      {Anchor::BottomRight, {1, 0}, {0, -size.y}, {0, size.y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    Toaster* first = Toast(c.anchor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rectTransform()->anchorMin(), c.point);
    EXPECT_EQ(first->rectTransform()->pivot(), c.point);
    // Read before any Step, so the toast still stands where PushToaster put it.
    EXPECT_EQ(Position(first), c.start);
    Toaster* second = Toast(c.anchor);
    // A step of zero seconds runs the pending layout but moves nothing, which is enough to read
    // the targets.
    Controller()->Step(0.0f);
    EXPECT_EQ(Controller()->TargetPositionOf(second), Vector2::zero);
    EXPECT_EQ(Controller()->TargetPositionOf(first), c.olderTarget);
  }
}

TEST_F(ToastsTest, DismissingTheMiddleOfThreeLetsTheOldestCloseTheGap) {
  Toaster* oldest = Toast(Anchor::TopCenter, "one");
  Toaster* middle = Toast(Anchor::TopCenter, "two");
  Toaster* newest = Toast(Anchor::TopCenter, "three");
  // Three seconds in small frames, time for the eased movement to come within the half-unit
  // tolerance used below.
  for (int i = 0; i < 60; ++i) Frame(0.05f);
  const float h = Palette::kToastRegularSize.y;
  EXPECT_NEAR(Position(newest).y, 0.0f, 0.5f);
  EXPECT_NEAR(Position(middle).y, -h, 0.5f);
  EXPECT_NEAR(Position(oldest).y, -2 * h, 0.5f);
  // This reference does not keep the toast alive; it turns false on destruction, which the last
  // check uses.
  ostrel::Ref<Toaster> gone(middle);
  middle->Dismiss();
  middle->Dismiss();  // a second dismissal during the fade is ignored
  // The toast leaves the stack on dismissal but is counted as fading until its completion runs.
  EXPECT_EQ(Controller()->AllToasters().size(), 2u);
  EXPECT_EQ(Controller()->fadingCount(), 1u);
  for (int i = 0; i < 60; ++i) Frame(0.05f);
  // The oldest has moved up one place, from -2h to -h.
  EXPECT_NEAR(Position(oldest).y, -h, 0.5f);
  EXPECT_EQ(Controller()->fadingCount(), 0u);
  EXPECT_FALSE(gone);
}

TEST_F(ToastsTest, TwoAnchorsMarkedInOneFrameAreBothLaidOut) {
  Toast(Anchor::TopLeft);
  Toast(Anchor::BottomRight);
  // Neither push has been laid out yet: the marks stand until the controller's next update, which
  // must handle both and not stop after the first.
  EXPECT_TRUE(Controller()->anchorNeedsLayout(Anchor::TopLeft));
  EXPECT_TRUE(Controller()->anchorNeedsLayout(Anchor::BottomRight));
  Frame();
  EXPECT_FALSE(Controller()->anchorNeedsLayout(Anchor::TopLeft));
  EXPECT_FALSE(Controller()->anchorNeedsLayout(Anchor::BottomRight));
}

TEST_F(ToastsTest, TheLastFadeDestroysTheControllerAndTheNextToastMakesANewOne) {
  Toaster* t = Toast(Anchor::TopRight);
  // Held to tell the old controller's destruction apart from the mere emptying of the slot that
  // Instance() reads.
  ostrel::Ref<ToasterController> first(Controller());
  int removed = 0;
  t->OnToasterWillBeRemoved.Add([&](Toaster*) { ++removed; });
  ToasterController::DismissAllToasters();
  for (int i = 0; i < 20; ++i) Frame(0.05f);
  EXPECT_FALSE(first);
  // The event comes from the toast's destruction, so a count of one shows that the toast went, and
  // went once.
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(ToasterController::Instance(), nullptr);
  ASSERT_NE(Toast(Anchor::TopRight), nullptr);
  EXPECT_NE(ToasterController::Instance(), nullptr);
}

TEST_F(ToastsTest, TheSpeedsMagnitudeMovesToasts) {
  struct Case {
    float speed;
    float travelled;  // of the start offset after one frame of 0.1 s
  };
  // The share is the speed's magnitude times 0.1 s: 2 and -2 both give 0.2, and 50 gives 5, which
  // is limited to 1.
  for (const Case c : {Case{0.0f, 0.0f}, Case{-2.0f, 0.2f}, Case{2.0f, 0.2f}, Case{50.0f, 1.0f}}) {
    SCOPED_TRACE(c.speed);
    Toaster* t = Toast(Anchor::TopCenter);
    Controller()->animationSpeed = c.speed;
    const float start = Position(t).y;
    Controller()->Step(0.1f);
    // The target is zero after the layout in Step, so what is left is the start offset times the
    // part not travelled: a start of 100 at 0.2 leaves 80.
    EXPECT_NEAR(Position(t).y, start * (1.0f - c.travelled), 1e-3f);
    // Removes the controller and its speed, so the next case starts with a new one; the frame
    // after it lets the destruction take place.
    ToasterController::DestroyInstance();
    Frame();
  }
}

TEST_F(ToastsTest, AdaptedMessagesAndGrowingCustomContentResize) {
  Toaster* shortOne = ToasterController::InstantiateToaster("T", "short", true, true, Anchor::TopLeft);
  Toaster* longOne = ToasterController::InstantiateToaster(
      "T", "a much longer message that needs several lines of the toast's width to be shown in full", true, true,
      Anchor::TopLeft);
  // Adapting changes the height only, so the width stays that of the mode while the longer text
  // makes the toast taller.
  EXPECT_EQ(shortOne->ComputePreferredSize().x, Palette::kToastRegularSize.x);
  EXPECT_GT(longOne->ComputePreferredSize().y, shortOne->ComputePreferredSize().y);

  ostrel::canvas::RectTransform* content =
      ostrel::canvas::testing::AddRect(static_cast<ostrel::GameObject*>(nullptr), "Status", Vector2(300, 50));
  Toaster* custom = ToasterController::InstantiateToaster(content, false, Anchor::BottomCenter);
  // Twice the padding, because the container is inset on both sides of either axis.
  const float pad = 2 * Palette::kToastPadding;
  EXPECT_EQ(custom->ComputePreferredSize(), Vector2(300 + pad, 50 + pad));
  // Clears the mark left by the push, so that the one checked below can come only from the growth.
  Frame();
  content->SetSizeDelta(Vector2(300, 120));
  Frame();  // the toast sees the growth and marks its anchor
  // Still marked after the frame, which shows that the size change was noticed after the
  // controller's own update; the new size is applied one frame later.
  EXPECT_TRUE(Controller()->anchorNeedsLayout(Anchor::BottomCenter));
  Frame();
  EXPECT_EQ(custom->rectTransform()->sizeDelta(), Vector2(300 + pad, 120 + pad));
}

TEST_F(ToastsTest, TheCloseButtonDismissesAndTheContentButtonReports) {
  Toaster* t = Toast(Anchor::TopLeft);
  int clicked = 0;
  t->OnToasterClicked.Add([&](Toaster*) { ++clicked; });
  t->_contentButton->onClick.Invoke();
  EXPECT_EQ(clicked, 1);
  t->_closeButton->onClick.Invoke();
  // Holds without a frame in between, since the list is emptied on dismissal and not at the end of
  // the fade.
  EXPECT_TRUE(Controller()->AllToasters().empty());
}

// Does not use the fixture, whose shell comes with a skin; the canvas and a shell without one are
// set up by hand.
TEST(ToastsWithoutSkinTest, NoSkinMeansOneWarningAndNoToast) {
  ostrel::canvas::testing::CanvasTestBase canvas;
  Testing::InterfaceShell shell(/*skin=*/false);
  Foundation::Testing::LogRecorder log;
  EXPECT_EQ(ToasterController::InstantiateToaster("T", "M", true, true, Anchor::TopLeft), nullptr);
  const auto lines = log.Module("ToasterController");
  // Creation stops at the first check, so there is one line and no controller.
  ASSERT_EQ(lines.size(), 1u);
  // A search limited to position 0 is a test for the prefix.
  EXPECT_EQ(lines[0].rfind("Warning ", 0), 0u);
  EXPECT_EQ(ToasterController::Instance(), nullptr);
}

TEST_F(ToastsTest, AnUnknownOrEmptyTemplatePathIsAnIncompleteTemplate) {
  struct Case {
    const char* path;
    const char* debug;
  };
  // The unknown path fails on loading and leaves a Debug line as well as the warning. The empty
  // one is caught by the earlier skin check, so it has no Debug text to look for.
  for (const Case c : {Case{"KelvConnect/NoSuchToast", "template incomplete: \"KelvConnect/NoSuchToast\" is missing"},
                       Case{"", ""}}) {
    SCOPED_TRACE(c.path);
    Foundation::Testing::LogRecorder log;
    shell_.shell->InterfaceSkin->toasterPrefab = c.path;
    EXPECT_EQ(Toast(Anchor::TopLeft), nullptr);
    EXPECT_EQ(ToasterController::Instance(), nullptr);
    const auto lines = log.Module("ToasterController");
    ASSERT_FALSE(lines.empty());
    // Only the last line is tested, because the Debug line about the template may come before the
    // warning.
    EXPECT_EQ(lines.back().rfind("Warning ", 0), 0u);
    if (*c.debug != '\0') {
      EXPECT_TRUE(log.Contains(c.debug));
    }
  }
  // The alert reads its own path the same way.
  shell_.shell->InterfaceSkin->alertControllerPrefab = "KelvConnect/NoSuchAlert";
  Foundation::Testing::LogRecorder log;
  EXPECT_EQ(AlertController::InstantiateAlertController("T", "M"), nullptr);
  EXPECT_TRUE(log.Contains("template incomplete: \"KelvConnect/NoSuchAlert\" is missing"));
}

TEST_F(ToastsTest, ATesterErrorInADebugBuildGivesOneToastAtTheTopLeft) {
  // The flag is global to the logger, so it is saved and put back to leave other tests as they
  // were.
  const bool wasDebug = Utils::KelvLogger::IsDebugBuild();
  Utils::KelvLogger::SetIsDebugBuild(true);
  Utils::KelvTester::ReportError("Module", "Something broke");
  Utils::KelvLogger::SetIsDebugBuild(wasDebug);
  Frame();  // off the main thread's marker the toast waits for the shell's event queue
  ASSERT_NE(Controller(), nullptr);
  const auto& list = Controller()->ToastersAt(Anchor::TopLeft);
  // Exactly one toast at this anchor, and the total checked last rules out a further one
  // elsewhere.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->message(), "Something broke");
  EXPECT_EQ(Controller()->AllToasters().size(), 1u);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
