/*
 * Checks pop-up layout, fading and label sizing on real canvas objects, with the display mode set
 * through a test shell. Make builds a pop-up whose root has a fixed size, so the expected numbers
 * can be worked out by hand. Frame advances the engine by a given time, which drives both the
 * postponed layout and the fade steps. Log recorders confirm the errors reported for missing
 * parts.
 */
#include "sdk/ui/responsive_popup.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/ui/interface_testing.h"

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// Gives each test its own shell and canvas environment. The shell owns the preferences that
// SetMode writes and that the pop-ups and labels listen to.
class ResponsivePopUpTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  struct Built {
    ResponsivePopUp* popUp = nullptr;
    RectTransform* root = nullptr;
    RectTransform* container = nullptr;
    ostrel::canvas::CanvasGroup* group = nullptr;
  };
  // A pop-up root (canvas, scaler, group unless `withGroup` is off) with a container.
  Built Make(const std::function<void(ResponsivePopUp&)>& configure = {}, bool withGroup = true,
             Vector2 rootSize = Vector2(1000, 500)) {
    Built b;
    ostrel::GameObject* go = ostrel::GameObject::Create("PopUp");
    // The object stays inactive while it is assembled, so Awake and OnEnable find the container
    // and the configured settings already in place.
    go->SetActive(false);
    b.root = RectTransform::Of(go);
    go->AddComponent<ostrel::canvas::Canvas>();
    auto* scaler = go->AddComponent<ostrel::canvas::CanvasScaler>();
    scaler->SetReferenceResolution(Vector2(1920, 1080));
    if (withGroup) b.group = go->AddComponent<ostrel::canvas::CanvasGroup>();
    b.container = ostrel::canvas::testing::AddRect(go, "Container", Vector2(10, 10));
    b.popUp = go->AddComponent<ResponsivePopUp>();
    b.popUp->container = b.container;
    if (configure) configure(*b.popUp);
    go->SetActive(true);
    // The canvas drives the root's rect from the screen; the sizing reads a fixed one here.
    b.root->GetComponent<ostrel::canvas::Canvas>()->SetEnabled(false);
    b.root->SetSizeDelta(rootSize);
    // Enabling has already laid the pop-up out against the canvas-driven root, so a second pass is
    // needed for the fixed size to count.
    b.popUp->UpdateLayout();
    return b;
  }
  void SetMode(DisplayMode mode) { shell_.shell->Preferences()->SetInterfaceDisplayMode(mode); }

  Testing::InterfaceShell shell_;
};

TEST_F(ResponsivePopUpTest, SizingFollowsTheStrategyAndTheModesRatio) {
  // The last three fields are the expected results: the scaler's reference resolution, the
  // container's size and its scale.
  struct Case {
    const char* name;
    DisplayMode mode;
    ResponsiveStrategy strategy;
    Vector2 size;
    Vector2 reference;
    Vector2 container;
    float scale;
  };
  // The longer reference side is always 1920, from the 1920 x 1080 scaler. For 400 x 600 the other
  // side is 1920 * 400 / 600 = 1280. The fill row ignores its zero size and takes the proportions
  // of the 1000 x 500 root.
  const Case cases[] = {
      {"fixed tall, regular", DisplayMode::Regular, ResponsiveStrategy::FixedSize, {400, 600}, {1280, 1920}, {400, 600}, 0.6f},
      {"fixed wide, small", DisplayMode::Small, ResponsiveStrategy::FixedSize, {600, 300}, {1920, 960}, {600, 300}, 0.9f},
      {"fill, big", DisplayMode::Big, ResponsiveStrategy::FillSpace, {0, 0}, {1920, 1920}, {1920, 960}, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMode(c.mode);
    Built b = Make([&](ResponsivePopUp& p) {
      ResponsiveSettings s{c.strategy, c.size};
      // All three modes share one setting, so only the ratio can tell them apart.
      p.smallSettings = p.regularSettings = p.bigSettings = s;
    });
    auto* scaler = b.root->GetComponent<ostrel::canvas::CanvasScaler>();
    EXPECT_EQ(scaler->referenceResolution(), c.reference);
    EXPECT_EQ(scaler->screenMatchMode(), c.strategy == ResponsiveStrategy::FillSpace
                                             ? ostrel::canvas::CanvasScaler::ScreenMatchMode::Shrink
                                             : ostrel::canvas::CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_EQ(b.container->sizeDelta(), c.container);
    EXPECT_FLOAT_EQ(b.container->transform()->localScale().x, c.scale);
    EXPECT_FLOAT_EQ(b.popUp->Ratio(), c.scale);
    EXPECT_EQ(b.container->anchorMin(), Vector2(0.5f, 0.5f));
    // Removed before the next row, or this pop-up would still react to the following mode change.
    ostrel::Object::DestroyImmediate(b.root->gameObject());
  }
}

TEST_F(ResponsivePopUpTest, GlobalScopeKeepsThePerModeRatioAndLimitsScaleIt) {
  SetMode(DisplayMode::Small);
  Built b = Make([](ResponsivePopUp& p) {
    p.responsiveScope = ResponsiveScope::Global;
    // The mode is Small and its own settings keep their 400 x 300 default, so a 300 x 300
    // container can come only from the global settings.
    p.globalSettings = {ResponsiveStrategy::FixedSize, {300, 300}};
    p.regularSettings = {ResponsiveStrategy::FixedSize, {900, 100}};
    // Width limit (0.6, 0.8): |L| = 1 times 1920 > 1080 -> the height limit (0, 0.5) wins, k = 0.5.
    p._screenWidthLimits = Vector2(0.6f, 0.8f);
    p._screenHeightLimits = Vector2(0.0f, 0.5f);
  });
  EXPECT_EQ(b.container->sizeDelta(), Vector2(300, 300));
  // The small ratio 0.9 times k = 0.5 gives 0.45: the global scope replaces the size but not the
  // ratio.
  EXPECT_FLOAT_EQ(b.container->transform()->localScale().y, 0.9f * 0.5f);
}

TEST_F(ResponsivePopUpTest, AModeChangeRelaysOutOnTheNextFrameAndTellsSubscribers) {
  SetMode(DisplayMode::Regular);
  Built b = Make();
  Frame();  // the first aspect read marks it once
  int finished = 0;
  // Attached after the first marked frame, so the count starts from a settled pop-up.
  b.popUp->OnUpdateFinished.Add([&] { ++finished; });
  Frame();
  EXPECT_EQ(finished, 0);  // nothing marked
  SetMode(DisplayMode::Big);
  // The change only sets the mark. The scale moves to 0.4 in the frame that follows.
  EXPECT_TRUE(b.popUp->needsUpdate());
  Frame();
  EXPECT_EQ(finished, 1);
  EXPECT_FLOAT_EQ(b.container->transform()->localScale().x, 0.4f);
}

TEST_F(ResponsivePopUpTest, WithoutAShellTheRegularSettingsApply) {
  shell_.shell->gameObject()->SetActive(true);
  ostrel::Object::DestroyImmediate(shell_.shell->gameObject());
  Built b = Make();
  // With no shell left, the mode is neither Big nor Small, so the default regular ratio applies.
  EXPECT_FLOAT_EQ(b.popUp->Ratio(), 0.6f);
  EXPECT_FLOAT_EQ(b.container->transform()->localScale().x, 0.6f);
}

TEST_F(ResponsivePopUpTest, FadesCompleteOnceEachAndMayDestroyThePopUp) {
  Foundation::Testing::LogRecorder log;
  // Fading off: the completion runs inside the call.
  Built off = Make([](ResponsivePopUp& p) { p.fadeDisplay = false; });
  int done = 0;
  off.popUp->FadeOut([&] { ++done; });
  EXPECT_EQ(done, 1);

  // No canvas group: an Error, and the completion still runs at once.
  Built bare = Make([](ResponsivePopUp& p) { p.autoFadeOnEnable = false; }, /*withGroup=*/false);
  done = 0;
  bare.popUp->FadeOut([&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(log.Module("ResponsivePopUp").size(), 1u);

  // Two overlapping fades both run to their end, each completing once; the
  // second completion destroys the pop-up.
  Built b = Make([](ResponsivePopUp& p) { p.autoFadeOnEnable = false; });
  int in = 0, out = 0;
  // Sets the frame time to 0.1 s before the fade begins, since the first step uses it inside the
  // call.
  Frame(0.1f);
  b.popUp->FadeIn([&] { ++in; });
  EXPECT_NEAR(b.group->alpha, 0.1f / 0.3f, 1e-5f);  // the first step happens at once
  Frame(0.1f);
  ostrel::GameObject* go = b.root->gameObject();
  ostrel::Ref<ostrel::GameObject> alive(go);
  // Starts while the fade-in has made two steps and stands at about 0.667. The fade-out counts
  // down from its own 1, so neither delays the other.
  b.popUp->FadeOut([&, go] {
    ++out;
    ostrel::Object::Destroy(go);
  });
  // Thirty frames of 0.05 s make 1.5 s, well beyond the 0.3 s that a fade takes, so a completion
  // that ran twice would show up too.
  for (int i = 0; i < 30; ++i) Frame(0.05f);
  EXPECT_EQ(in, 1);
  EXPECT_EQ(out, 1);
  EXPECT_FALSE(alive);
}

TEST_F(ResponsivePopUpTest, AMissingCanvasDeactivatesThePopUp) {
  Foundation::Testing::LogRecorder log;
  ostrel::GameObject* go = ostrel::GameObject::Create("Broken");
  // The object is active, so Awake runs inside AddComponent and has already switched it off when
  // the call returns.
  go->AddComponent<ResponsivePopUp>();
  EXPECT_FALSE(go->activeSelf());
  ASSERT_EQ(log.Module("ResponsivePopUp").size(), 1u);
  // Finding the text at position 0 makes this a prefix test: the entry must be logged as an error.
  EXPECT_EQ(log.Module("ResponsivePopUp")[0].rfind("Error ", 0), 0u);
}

TEST_F(ResponsivePopUpTest, TheFontFollowsTheModeWithOneEventPerChange) {
  SetMode(DisplayMode::Big);
  ostrel::GameObject* go = ostrel::GameObject::Create("Label");
  go->SetActive(false);
  auto* label = go->AddComponent<ostrel::canvas::RichTextLabel>();
  auto* font = go->AddComponent<ResponsiveFont>();
  font->smallFontSize = 20;
  font->regularFontSize = 24;
  font->bigFontSize = 30;
  int events = 0;
  // Attached while the label is inactive, so the event raised by enabling it is counted as the
  // first.
  font->OnFontIsResized.Add([&] { ++events; });
  go->SetActive(true);
  EXPECT_EQ(label->fontSize(), 30);
  EXPECT_EQ(events, 1);
  SetMode(DisplayMode::Small);
  EXPECT_EQ(label->fontSize(), 20);
  EXPECT_EQ(events, 2);
  SetMode(DisplayMode::Regular);
  EXPECT_EQ(label->fontSize(), 24);
  EXPECT_EQ(events, 3);
  go->SetActive(false);  // unsubscribed
  // A label still subscribed would resize again and raise a fourth event.
  SetMode(DisplayMode::Big);
  EXPECT_EQ(events, 3);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
