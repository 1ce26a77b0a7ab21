/*
 * Checks the screen, quality, system information and language code through its public static
 * calls. These classes hold process-wide state, so the fixture resets it around each of its tests,
 * and a test can rely on the built-in defaults until it changes something. Most tests make a
 * request and then read the getters back; the mode handler test plays the backend's part,
 * receiving a request and reporting the real outcome. Refused input is checked by counting the
 * errors caught by a scoped LogCapture and by seeing that the earlier value survived.
 */
#include "platform/engine/world/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"

namespace ostrel {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::ResetForTests();
    QualitySettings::ResetForTests();
    SystemInfo::ResetForTests();
    SystemInfoLanguage::ClearOverride();
  }
  // The same resets run after a test, so sizes, levels and overrides set here do not leak into
  // tests that don't use this fixture.
  void TearDown() override { SetUp(); }
};

TEST_F(ScreenTest, HeadlessDefaults) {
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
  EXPECT_FLOAT_EQ(Screen::dpi(), 96.0f);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1920, 1080));
  EXPECT_FALSE(Screen::fullScreen());
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::Windowed);
  EXPECT_EQ(Screen::currentResolution().ToString(), "1920 x 1080 @ 60Hz");
  const auto modes = Screen::resolutions();
  // The ordering loop below would pass on an empty list without checking anything, so an empty
  // list stops the test here.
  ASSERT_FALSE(modes.empty());
  for (size_t i = 1; i < modes.size(); ++i) EXPECT_LE(modes[i - 1].width, modes[i].width);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
}

TEST_F(ScreenTest, SetResolutionAppliesAtOnceAndIsRecorded) {
  // The starting number is not assumed; only the step of one per size change matters.
  const int version = Screen::sizeVersion();
  Screen::SetResolution(1280, 720, FullScreenMode::Windowed);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1280, 720));  // follows the window
  EXPECT_EQ(Screen::sizeVersion(), version + 1);

  Screen::SetResolution(1024, 768, FullScreenMode::ExclusiveFullScreen, 75);
  EXPECT_TRUE(Screen::fullScreen());
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::ExclusiveFullScreen);
  EXPECT_EQ(Screen::currentResolution().width, 1024);
  EXPECT_EQ(Screen::currentResolution().refreshRate(), 75);

  Screen::SetResolution(800, 600, false);
  EXPECT_FALSE(Screen::fullScreen());
  // In a window, currentResolution() reports the desktop's 1920 and not the window's 800, while
  // width() follows the window. In exclusive full screen above, both gave the requested 1024.
  EXPECT_EQ(Screen::currentResolution().width, 1920);  // the desktop mode while windowed
  // Switching to full screen this way picks FullScreenWindow and keeps the requested size of 800.
  Screen::SetFullScreen(true);
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::FullScreenWindow);
  EXPECT_EQ(Screen::width(), 800);

  {
    LogCapture log;
    // One zero and one negative dimension, through both overloads. Each must log one error and
    // leave the size at 800.
    Screen::SetResolution(0, 600, FullScreenMode::Windowed);
    Screen::SetResolution(640, -1, true);
    EXPECT_EQ(log.Count(LogType::Error), 2u);
  }
  EXPECT_EQ(Screen::width(), 800);

  const auto changes = Screen::changeLog();
  // The four entries are the three accepted SetResolution calls and the SetFullScreen call, in
  // that order, so index 1 is the 1024 x 768 request and index 3 the switch to full screen. A
  // wrong count stops the test before the indexing below.
  ASSERT_EQ(changes.size(), 4u);  // refused requests are not recorded
  EXPECT_EQ(changes[1].mode, FullScreenMode::ExclusiveFullScreen);
  EXPECT_EQ(changes[1].refreshRate, 75);
  EXPECT_EQ(changes[3].mode, FullScreenMode::FullScreenWindow);
}

TEST_F(ScreenTest, ABackendHandlerDecidesAndReports) {
  std::vector<ScreenModeRequest> seen;
  // With a handler installed, the request alone does not set the size: the getters show what the
  // handler reports through the Backend calls. The lambda holds a reference to the local vector,
  // so no mode request may reach it after this test body returns.
  Screen::SetModeHandler([&seen](const ScreenModeRequest& r) {
    seen.push_back(r);
    // This window manager caps the height.
    Screen::BackendSetWindowSize(r.width, std::min(r.height, 1000));
    Screen::BackendSetFullScreenMode(r.mode);
  });
  // 1440 is above the handler's cap, so the reported height is min(1440, 1000) = 1000 while the
  // width passes through unchanged.
  Screen::SetResolution(2560, 1440, FullScreenMode::MaximizedWindow);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(Screen::width(), 2560);
  EXPECT_EQ(Screen::height(), 1000);
  EXPECT_EQ(Screen::fullScreenMode(), FullScreenMode::MaximizedWindow);

  Screen::BackendSetSafeArea(Rect(0, 40, 2560, 920));
  Screen::BackendSetDpi(326.0f);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 40, 2560, 920));
  EXPECT_FLOAT_EQ(Screen::dpi(), 326.0f);
  // An empty optional drops the reported area, and the safe area is the full window again, at the
  // capped height of 1000.
  Screen::BackendSetSafeArea(std::nullopt);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 2560, 1000));
  // The larger mode is passed first, yet the smaller one must come out in front, so the list is
  // sorted on the way in or out. Its rate of 60000/1001 is about 59.94 and has to read as 60,
  // which shows rounding and not truncation.
  Screen::BackendSetResolutions({{3840, 2160, {60, 1}}, {1280, 720, {60000, 1001}}});
  EXPECT_EQ(Screen::resolutions().front().width, 1280);
  EXPECT_EQ(Screen::resolutions().front().refreshRate(), 60);
}

TEST_F(ScreenTest, QualityLevels) {
  const std::vector<std::string> names = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  EXPECT_EQ(QualitySettings::names(), names);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);

  QualitySettings::SetQualityLevel(0, true);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(QualitySettings::vSyncCount(), 0);  // the level's own settings
  EXPECT_EQ(QualitySettings::masterTextureLimit(), 1);
  EXPECT_TRUE(QualitySettings::lastChangeWasExpensive());
  QualitySettings::IncreaseLevel();
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  QualitySettings::DecreaseLevel();
  QualitySettings::DecreaseLevel();  // stays at the bottom
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);

  {
    LogCapture log;
    // With six levels the valid indexes are 0 to 5, so 6 is the first one past the end. Unlike
    // DecreaseLevel at the bottom, a bad index is an error and not a silent stop.
    QualitySettings::SetQualityLevel(6);
    QualitySettings::SetQualityLevel(-1);
    EXPECT_EQ(log.Count(LogType::Error), 2u);
  }
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);

  struct Case {
    int in, vsync, aa;
  };
  // One input feeds both setters. The vSync count is clamped to 0..4, so -3 gives 0 and 9 gives 4.
  // Anti-aliasing drops to the nearest of 0, 2, 4 and 8 that is not above the input: 1 gives 0, 3
  // gives 2, 7 gives 4 and 9 gives 8.
  const Case cases[] = {{-3, 0, 0}, {1, 1, 0}, {3, 3, 2}, {9, 4, 8}, {5, 4, 4}, {7, 4, 4}};
  for (const auto& c : cases) {
    QualitySettings::SetVSyncCount(c.in);
    QualitySettings::SetAntiAliasing(c.in);
    EXPECT_EQ(QualitySettings::vSyncCount(), c.vsync) << c.in;
    EXPECT_EQ(QualitySettings::antiAliasing(), c.aa) << c.in;
  }
  QualitySettings::SetMasterTextureLimit(9);
  EXPECT_EQ(QualitySettings::masterTextureLimit(), 3);

  // The second argument selects the current level, here index 1, so the getters must return the 2
  // and 8 given for "Fancy" and none of the values set by hand above.
  QualitySettings::SetLevels({{"Fast", 0, 0, 0, 0, 1.0f}, {"Fancy", 2, 8, 0, 2, 2.0f}}, 1);
  EXPECT_EQ(QualitySettings::names(), (std::vector<std::string>{"Fast", "Fancy"}));
  EXPECT_EQ(QualitySettings::vSyncCount(), 2);
  EXPECT_EQ(QualitySettings::antiAliasing(), 8);
}

TEST_F(ScreenTest, SystemInfo) {
  EXPECT_EQ(SystemInfo::deviceType(), DeviceType::Desktop);
  EXPECT_EQ(static_cast<int>(DeviceType::Handheld), 1);
  EXPECT_GE(SystemInfo::processorCount(), 1);
  EXPECT_GT(SystemInfo::systemMemorySize(), 0);
  EXPECT_FALSE(SystemInfo::deviceName().empty());
  EXPECT_FALSE(SystemInfo::deviceModel().empty());
  EXPECT_NE(SystemInfo::operatingSystem().find("Linux"), std::string::npos);
  const std::string id = SystemInfo::deviceUniqueIdentifier();
  EXPECT_EQ(id, SystemInfo::deviceUniqueIdentifier());  // stable
  // The identifier is either the literal "n/a" or 40 lowercase hex digits; a machine that can't
  // supply one still passes.
  if (id != "n/a") {
    EXPECT_EQ(id.size(), 40u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  SystemInfo::SetDeviceType(DeviceType::Handheld);
  SystemInfo::SetDeviceUniqueIdentifier("fixed");
  EXPECT_EQ(SystemInfo::deviceType(), DeviceType::Handheld);
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), "fixed");
}

TEST_F(ScreenTest, SystemLanguageFromLocales) {
  EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
  EXPECT_EQ(static_cast<int>(SystemLanguage::Hugarian), 18);
  EXPECT_EQ(static_cast<int>(SystemLanguage::ChineseTraditional), 41);
  EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 42);
  EXPECT_STREQ(SystemLanguageName(SystemLanguage::Hungarian), "Hungarian");
  EXPECT_STREQ(SystemLanguageName(SystemLanguage::SerboCroatian), "SerboCroatian");
  // A number outside the enum must still give a printable name.
  EXPECT_STREQ(SystemLanguageName(static_cast<SystemLanguage>(99)), "Unknown");

  struct Case {
    const char* locale;
    SystemLanguage expected;
  };
  // The table covers both separators, '_' and '-', and suffixes after '.' and '@' that must not
  // affect the result. Chinese depends on more than the language code: CN gives Simplified, TW or
  // the Hant script gives Traditional, and a bare "zh" stays Chinese. "C" and "POSIX" count as
  // English, while an empty or unlisted code is Unknown.
  const Case cases[] = {
      {"de_DE.UTF-8", SystemLanguage::German},      {"fr_CA", SystemLanguage::French},
      {"pt-BR", SystemLanguage::Portuguese},        {"en_US.UTF-8@euro", SystemLanguage::English},
      {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified}, {"zh_TW", SystemLanguage::ChineseTraditional},
      {"zh-Hant-HK", SystemLanguage::ChineseTraditional}, {"zh", SystemLanguage::Chinese},
      {"nb_NO", SystemLanguage::Norwegian},         {"sr@latin", SystemLanguage::SerboCroatian},
      {"he_IL", SystemLanguage::Hebrew},            {"ja_JP.eucJP", SystemLanguage::Japanese},
      {"C", SystemLanguage::English},               {"POSIX", SystemLanguage::English},
      {"", SystemLanguage::Unknown},                {"xx_YY", SystemLanguage::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemInfoLanguage::FromLocale(c.locale), c.expected) << c.locale;

  // The environment: LC_ALL wins over LANG.
  const char* savedAll = std::getenv("LC_ALL");
  const char* savedLang = std::getenv("LANG");
  // The values are copied because setenv may overwrite or free the storage getenv returned. From
  // here on the two pointers only tell whether the variable was set.
  const std::string keepAll = savedAll ? savedAll : "", keepLang = savedLang ? savedLang : "";
  setenv("LC_ALL", "it_IT.UTF-8", 1);
  setenv("LANG", "pl_PL.UTF-8", 1);
  EXPECT_EQ(SystemInfoLanguage::Get(), SystemLanguage::Italian);
  unsetenv("LC_ALL");
  // LC_MESSAGES ranks between LC_ALL and LANG, so Polish can be expected only on a machine that
  // leaves it unset.
  if (std::getenv("LC_MESSAGES") == nullptr) {
    EXPECT_EQ(SystemInfoLanguage::Get(), SystemLanguage::Polish);
  }
  SystemInfoLanguage::SetOverride(SystemLanguage::Korean);
  EXPECT_EQ(SystemInfoLanguage::Get(), SystemLanguage::Korean);
  SystemInfoLanguage::ClearOverride();
  // LC_ALL was removed above, so it needs restoring only if it existed; LANG still holds the
  // test's value and must be restored or removed.
  if (savedAll) setenv("LC_ALL", keepAll.c_str(), 1);
  if (savedLang) {
    setenv("LANG", keepLang.c_str(), 1);
  } else {
    unsetenv("LANG");
  }
}

// This test runs without the fixture, so it has to clear the override itself. EXPECT_EQ lets the
// test go on after a mismatch, so the clearing still happens.
TEST(SystemInfoLanguageTest, TheApplicationReadsTheLanguageFromIt) {
  SystemInfoLanguage::SetOverride(SystemLanguage::German);
  EXPECT_EQ(Application::systemLanguage(), SystemLanguage::German);
  SystemInfoLanguage::ClearOverride();
}

}  // namespace
}  // namespace ostrel
