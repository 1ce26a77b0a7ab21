// The graphics settings against the headless screen: the labels, the setters
// and what they apply, and the dialog's controls following them.
#include <gtest/gtest.h>

#include "foundation/moskplayerprefs.h"
#include "frontend/graphic_settings.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"

namespace MOSK::VARN {
namespace {

using MOSK::Common::MOSKPlayerPrefs;
using ostrel::FullScreenMode;
using ostrel::Resolution;
using ostrel::Screen;

Resolution Mode(int w, int h, uint32_t hz) { return Resolution{w, h, ostrel::RefreshRate{hz, 1}}; }

// The screen and the quality settings are shared static state, so they are reset both before and
// after a test. TearDown runs before the members are destroyed, while the engine and the temporary
// preferences still exist.
class GraphicSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::ResetForTests();
    ostrel::QualitySettings::ResetForTests();
    // Three modes give two labels, since the last two differ in refresh rate alone. The indices
    // the tests expect follow from this: 0 for 1280 x 720 and 1 for 1920 x 1080.
    Screen::BackendSetResolutions({Mode(1280, 720, 60), Mode(1920, 1080, 60), Mode(1920, 1080, 144)});
    Screen::BackendSetDesktopResolution(Mode(1920, 1080, 60));
    ostrel::ui::Localization::Reset();
    // Just two quality names get a text, so a test can see both a translated label and a bare key.
    ostrel::ui::Localization::LoadCSV(std::string("KEY,English\nUI_VERY HIGH,Very high\nUI_ULTRA,Ultra\n"));
  }
  void TearDown() override {
    Screen::ResetForTests();
    ostrel::QualitySettings::ResetForTests();
    ostrel::ui::Localization::Reset();
  }
  // Adding the component also runs its initialization, so screen sizes and preferences that should
  // be taken into account must be set before this call.
  GraphicSettings* Make() {
    ostrel::GameObject* go = ostrel::GameObject::Create("Interface");
    return go->AddComponent<GraphicSettings>();
  }
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
};

// Formatting and parsing are static, so no fixture, engine or preferences are needed here.
TEST(GraphicSettingsTextTest, ResolutionTextsAndTheirParse) {
  EXPECT_EQ(GraphicSettings::FormattedResolution(1920, 1080), "1920 x 1080");
  EXPECT_EQ(GraphicSettings::FormattedResolution(Mode(1280, 720, 60)), "1280 x 720");
  EXPECT_EQ(GraphicSettings::FormattedResolution(Mode(1280, 720, 144)), "1280 x 720");
  struct Case {
    const char* text;
    int width, height;  // 0: refused
  } cases[] = {{"1920 x 1080", 1920, 1080}, {"800x600", 800, 600},   {" 1024  x  768 ", 1024, 768},
               {"0 x 600", 0, 0},            {"-5 x 3", 0, 0},        {"axb", 0, 0},
               {"1920 x", 0, 0},             {"1920", 0, 0},          {"99999999999 x 1", 0, 0},
               {"12 x 3 x 4", 0, 0},         {"", 0, 0}};
  // The refused rows cover a zero, a negative number, letters, missing numbers, a number too large
  // for int, and extra text after the height.
  for (const Case& c : cases) {
    auto parsed = GraphicSettings::ParseResolution(c.text);
    if (c.width == 0) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
    } else {
      ASSERT_TRUE(parsed.has_value()) << c.text;
      EXPECT_EQ(*parsed, std::make_pair(c.width, c.height)) << c.text;
    }
  }
}

// The screen is a 1280 x 720 window and nothing is stored, so the size falls back to the screen's
// while full screen falls back to true; the two disagree until a setter runs.
TEST_F(GraphicSettingsTest, FirstRegistrationListsEachSizeOnceAndAppliesNothing) {
  Screen::SetResolution(1280, 720, FullScreenMode::Windowed);
  // An unchanged count of requests at the end proves that creating the settings asked nothing of
  // the screen.
  const size_t requests = Screen::changeLog().size();
  GraphicSettings* s = Make();
  EXPECT_EQ(s->ResolutionLabels(), (std::vector<std::string>{"1280 x 720", "1920 x 1080"}));
  EXPECT_EQ(Screen::changeLog().size(), requests);
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::Windowed);
  EXPECT_EQ(Screen::width(), 1280);
  // The defaults: the highest quality, vertical sync and full screen on.
  EXPECT_EQ(s->Quality(), GraphicSettings::QualityCount() - 1);
  EXPECT_TRUE(s->VSync());
  EXPECT_TRUE(s->Fullscreen());
  EXPECT_EQ(s->Resolution(), "1280 x 720");
  EXPECT_EQ(s->ResolutionIndex(), 0);
}

// 640 x 480 matches no label, so initialization overwrites it with the desktop's size, found at
// index 1.
TEST_F(GraphicSettingsTest, AStoredSizeTheScreenLacksGivesWayToTheScreensOwn) {
  MOSKPlayerPrefs::SetInt(GraphicSettings::PREFERENCE_RESOLUTION_WIDTH, 640);
  MOSKPlayerPrefs::SetInt(GraphicSettings::PREFERENCE_RESOLUTION_HEIGHT, 480);
  GraphicSettings* s = Make();
  EXPECT_EQ(s->Resolution(), "1920 x 1080");
  EXPECT_EQ(s->ResolutionIndex(), 1);
}

TEST_F(GraphicSettingsTest, ASmallerSizeLeavesFullScreenAndFullScreenTakesTheDisplaysSize) {
  Screen::SetResolution(1920, 1080, FullScreenMode::FullScreenWindow);
  GraphicSettings* s = Make();
  // The desktop is 1920 x 1080, so this size differs from it and SetResolution turns full screen
  // off before applying it.
  s->SetResolution("1280 x 720");
  EXPECT_FALSE(s->Fullscreen());
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::Windowed);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(s->Resolution(), "1280 x 720");
  EXPECT_EQ(s->ResolutionIndex(), 0);

  // Goes through SetResolution with the desktop's size, which is why size and mode change
  // together.
  s->SetFullscreen(true);
  EXPECT_TRUE(s->Fullscreen());
  EXPECT_EQ(s->Resolution(), "1920 x 1080");
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::FullScreenWindow);
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_TRUE(Screen::fullScreen());

  // A size that is not listed still applies.
  s->SetResolution("1600 x 900");
  EXPECT_EQ(s->ResolutionIndex(), -1);
  EXPECT_EQ(Screen::width(), 1600);
}

TEST_F(GraphicSettingsTest, AMalformedResolutionIsRefusedAndNothingChanges) {
  GraphicSettings* s = Make();
  s->SetResolution("1280 x 720");
  const size_t requests = Screen::changeLog().size();
  ostrel::LogCapture log;
  // This text has no 'x', and the next one has a width that is not positive. Both are refused
  // before the first write, so preferences and screen requests stay as they were.
  s->SetResolution("1280 by 720");
  s->SetResolution("0 x 720");
  EXPECT_EQ(s->Resolution(), "1280 x 720");
  EXPECT_EQ(Screen::changeLog().size(), requests);
  int refused = 0;
  // Each matching message adds 1, the comparison's bool converted to int.
  for (const auto& e : log.entries()) refused += e.message.find("is not a resolution") != std::string::npos;
  EXPECT_EQ(refused, 2);
}

TEST_F(GraphicSettingsTest, QualityNamesAndVerticalSync) {
  GraphicSettings* s = Make();
  const std::vector<std::string> labels = s->LocalizedQualityLabels();
  ASSERT_EQ(labels.size(), ostrel::QualitySettings::names().size());
  EXPECT_EQ(labels[4], "Very high");  // "Very High" looked up as "UI_VERY HIGH"
  EXPECT_EQ(labels[0], "UI_VERY LOW");  // a key without text shows as itself
  s->SetQuality(2);
  EXPECT_EQ(ostrel::QualitySettings::GetQualityLevel(), 2);
  EXPECT_EQ(s->Quality(), 2);
  // Outside the range of levels, so it is refused and level 2 stays.
  s->SetQuality(99);
  EXPECT_EQ(s->Quality(), 2);
  s->SetVSync(false);
  EXPECT_EQ(ostrel::QualitySettings::vSyncCount(), 0);
  EXPECT_FALSE(s->VSync());
  s->SetVSync(true);
  EXPECT_EQ(ostrel::QualitySettings::vSyncCount(), 1);
  EXPECT_TRUE(s->VSync());
}

TEST_F(GraphicSettingsTest, TheDialogsControlsFollowTheSettings) {
  Screen::SetResolution(1920, 1080, FullScreenMode::FullScreenWindow);
  GraphicSettings* s = Make();
  ostrel::GameObject* root = ostrel::GameObject::Create("UI Root");
  root->AddComponent<ostrel::ui::UIRoot>();
  root->AddComponent<ostrel::ui::UIPanel>();
  UIGraphicSettings* dialog = BuildGraphicSettingsDialog(root);
  dialog->Show(false);
  engine.Tick(0.02f);
  // Nothing is stored yet, so both toggles show their default and the quality label shows the last
  // level.
  EXPECT_TRUE(dialog->ToggleFullScreen->value());
  EXPECT_TRUE(dialog->ToggleVSync->value());
  EXPECT_EQ(dialog->LabelSelectedResolution->text(), "1920 x 1080");
  EXPECT_EQ(dialog->LabelSelectedQuality->text(), s->LocalizedQualityLabels().back());

  // The dialog is not filling itself now, so this counts as the player's choice. The handler runs
  // within the call, which is why no tick is needed before the checks.
  dialog->ScrollablePopupResolution->SetValue("1280 x 720");
  EXPECT_FALSE(dialog->ToggleFullScreen->value());
  EXPECT_EQ(dialog->LabelSelectedResolution->text(), "1280 x 720");
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::Windowed);

  // The second argument makes the toggle notify, which runs the dialog's handler.
  dialog->ToggleFullScreen->Set(true, true);
  EXPECT_EQ(dialog->LabelSelectedResolution->text(), "1920 x 1080");
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::FullScreenWindow);

  // The label at position 1 is turned back into level 1.
  dialog->PopupQuality->SetValue(s->LocalizedQualityLabels()[1]);
  EXPECT_EQ(s->Quality(), 1);
  dialog->ToggleVSync->Set(false, true);
  EXPECT_EQ(ostrel::QualitySettings::vSyncCount(), 0);
}

}  // namespace
}  // namespace MOSK::VARN
