/*
 * Exercises typed settings that keep their values in a key-value store and take their names and
 * defaults from code or from a JSON asset. One fixture installs a new non-persistent store; a
 * derived one also points the data path at a temporary folder, where a test writes JSON before
 * loading it. The cases go from single settings (read, write, clear, change events) to the list of
 * six core settings, then to loading and refusing assets. The last test does its own setup and
 * loads the asset in the project's data folder.
 */
#include "sdk/core/application_settings.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/resources.h"

namespace KelvaneNet::Foundation {
namespace {

// The platform and the store are process-wide state, so each test gets its own store and removes
// it at the end; values written by one test do not reach the next.
class ApplicationSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::SetPlatform(ostrel::RuntimePlatform::Android);
    KeyValueStore::SetInstance(std::make_unique<NonPersistentKeyValueStore>());
  }
  void TearDown() override { KeyValueStore::ResetInstance(); }
};

TEST_F(ApplicationSettingsTest, FloatSettingReadWriteAndEvent) {
  FloatSetting music("Core.Music", 0.5f);
  std::vector<std::pair<float, float>> events;
  // Events are kept as (old, new) pairs, so the checks see their content and order as well as
  // their number.
  music.OnValueChanged.Add([&](float a, float b) { events.emplace_back(a, b); });
  EXPECT_EQ(music.Value(), 0.5f);
  music.SetValue(0.8f);
  // The stored key is the setting's name with "Settings." in front. The fallback 0 differs from
  // 0.8, so a missing key would fail here.
  EXPECT_EQ(KeyValueStore::GetFloat("Settings.Core.Music", 0), 0.8f);
  EXPECT_EQ(events, (std::vector<std::pair<float, float>>{{0.5f, 0.8f}}));
  // Writing the value already held is no change, so the count stays at one.
  music.SetValue(0.8f);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(music.ToString(), "Core.Music=0.8 (default:0.5)");

  // Clearing removes the key instead of storing the default. The effective value still moves from
  // 0.8 to 0.5, so this does raise an event.
  music.Clear();
  EXPECT_FALSE(KeyValueStore::HasKey("Settings.Core.Music"));
  EXPECT_EQ(events.back(), std::make_pair(0.8f, 0.5f));
  EXPECT_EQ(music.Value(), 0.5f);
}

TEST_F(ApplicationSettingsTest, ClearWithoutChangeRaisesNothing) {
  IntSetting level("Core.AnimationLevel", 2);
  int events = 0;
  level.OnValueChanged.Add([&](int, int) { ++events; });
  // Written straight to the store, with the same number as the default. The key must go, yet the
  // setting reads 2 before and after, so no event is due.
  KeyValueStore::SetInt("Settings.Core.AnimationLevel", 2);
  level.Clear();
  EXPECT_FALSE(KeyValueStore::HasKey("Settings.Core.AnimationLevel"));
  EXPECT_EQ(events, 0);
}

TEST_F(ApplicationSettingsTest, BoolSettingStoredAsInt) {
  BoolSetting full("Core.FullScreen");
  // Only stored numbers above zero read as true; the negative cases rule out a plain non-zero
  // test.
  const std::pair<int, bool> cases[] = {{2, true}, {1, true}, {0, false}, {-1, false}, {-5, false}};
  for (auto [stored, expected] : cases) {
    KeyValueStore::SetInt("Settings.Core.FullScreen", stored);
    EXPECT_EQ(full.Value(), expected) << stored;
  }
  full.SetValue(true);
  // The fallback 9 is neither 0 nor 1, so a result of 1 proves that true was written as 1.
  EXPECT_EQ(KeyValueStore::GetInt("Settings.Core.FullScreen", 9), 1);
  EXPECT_EQ(full.ToString(), "Core.FullScreen=True (default:False)");
  BoolSetting on("On", true);
  EXPECT_TRUE(on.Value());  // nothing stored: the default
}

TEST_F(ApplicationSettingsTest, WithoutAStoreTheEventStillFires) {
  // Removes the store that SetUp installed. The event still carries the requested value, although
  // reading back gives the default.
  KeyValueStore::ResetInstance();
  StringSetting name("Player", "anon");
  std::vector<std::string> seen;
  name.OnValueChanged.Add([&](const std::string& a, const std::string& b) { seen.push_back(a + ">" + b); });
  name.SetValue("bob");
  EXPECT_EQ(name.Value(), "anon");  // nothing was written
  EXPECT_EQ(seen, std::vector<std::string>{"anon>bob"});
}

TEST_F(ApplicationSettingsTest, CoreSettingsPopulatedInOrder) {
  ApplicationSettings settings;
  // A setting assigned before OnEnable must be kept, while the empty slots receive the standard
  // ones. The unusual name tells the two apart.
  auto authored = std::make_shared<FloatSetting>("My.Music", 0.3f);
  settings._music = authored;
  settings.OnEnable();
  ASSERT_EQ(settings.BaseSettings().size(), 6u);
  EXPECT_EQ(&settings.Music(), authored.get());
  EXPECT_EQ(settings.Sfx().Name(), "Core.Sfx");
  EXPECT_EQ(settings.FullScreen().Name(), "Core.FullScreen");
  EXPECT_EQ(settings.ToString(),
            "[My.Music=0.3 (default:0.3)] [Core.MusicState=False (default:False)] [Core.Sfx=0 (default:0)] "
            "[Core.SfxState=False (default:False)] [Core.AnimationLevel=0 (default:0)] "
            "[Core.FullScreen=False (default:False)] ");
  // Both values differ from their defaults, so the Clear of the whole object has something to undo
  // in each.
  settings.AnimationLevel().SetValue(4);
  settings.MusicState().SetValue(true);
  settings.Clear();
  EXPECT_EQ(settings.AnimationLevel().Value(), 0);
  EXPECT_FALSE(settings.MusicState().Value());
  settings.OnEnable();  // enabling again rebuilds the list without duplicates
  EXPECT_EQ(settings.BaseSettings().size(), 6u);
}

// Adds a private data folder to the base fixture. The process id in its name keeps test processes
// running side by side out of each other's files.
class ApplicationSettingsAssetTest : public ApplicationSettingsTest {
 protected:
  void SetUp() override {
    ApplicationSettingsTest::SetUp();
    previous_ = ostrel::Application::dataPath();
    dir_ = std::filesystem::temp_directory_path() / ("app_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "settings");
    ostrel::Application::SetDataPath(dir_.string());
    // The data path has just changed, so a load should read this test's file and not an asset held
    // from another path.
    ostrel::Resources::UnloadUnusedAssets();
  }
  // Undoes SetUp in reverse: the old path is back before the folder is deleted, and the base
  // fixture finishes last.
  void TearDown() override {
    ostrel::Application::SetDataPath(previous_);
    ostrel::Resources::UnloadUnusedAssets();
    std::filesystem::remove_all(dir_);
    ApplicationSettingsTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(dir_ / "settings" / (name + ".json")) << text;
  }
  std::filesystem::path dir_;
  std::string previous_;
};

TEST_F(ApplicationSettingsAssetTest, LoadedFromDataAndEnabledOnLoad) {
  // Two settings are authored, one is explicitly null and three are left out; the list must still
  // hold six.
  Write("ApplicationSettings", R"({"type": "KelvaneNet.Foundation.ApplicationSettings", "fields": {
      "_music": {"_name": "Core.Music", "_defaultValue": 0.5},
      "_fullScreen": {"_name": "My.FullScreen", "_defaultValue": true},
      "_sfx": null}})");
  auto settings = ApplicationSettings::Load();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isEnabled());
  ASSERT_EQ(settings->BaseSettings().size(), 6u);
  EXPECT_EQ(settings->Music().Value(), 0.5f);
  EXPECT_EQ(settings->FullScreen().Name(), "My.FullScreen");
  EXPECT_TRUE(settings->FullScreen().Value());
  EXPECT_EQ(settings->Sfx().Name(), "Core.Sfx");  // not authored: the standard one
  EXPECT_EQ(settings->BaseSettings()[0].get(), &settings->Music());
  // The authored form writes back as it was read.
  const ostrel::Json json = ostrel::DataAssetRegistry::ToJson(*settings);
  EXPECT_EQ(json["fields"]["_music"], ostrel::Json::parse(R"({"_name": "Core.Music", "_defaultValue": 0.5})"));
  EXPECT_EQ(json["fields"]["_fullScreen"]["_defaultValue"], true);
}

TEST_F(ApplicationSettingsAssetTest, MalformedAssetsAreRefusedWithTheirPath) {
  // In order: a number as the name, a string as the default of a float, an unknown field, and an
  // array where an object belongs.
  const char* bad[] = {
      R"({"type": "KelvaneNet.Foundation.ApplicationSettings", "fields": {"_music": {"_name": 3}}})",
      R"({"type": "KelvaneNet.Foundation.ApplicationSettings", "fields": {"_music": {"_defaultValue": "loud"}}})",
      R"({"type": "KelvaneNet.Foundation.ApplicationSettings", "fields": {"_music": {"_value": 1}}})",
      R"({"type": "KelvaneNet.Foundation.ApplicationSettings", "fields": {"_music": [1]}})",
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i]);
    const std::string name = "Bad" + std::to_string(i);
    Write(name, bad[i]);
    // Created anew for each case, so an error logged for an earlier asset cannot satisfy this
    // check.
    ostrel::LogCapture log;
    EXPECT_EQ(ApplicationSettings::Load("settings/" + name), nullptr);
    EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "_music"));
  }
}

TEST(ApplicationSettingsDataTest, TheGamesAssetLoads) {
  const std::string previous = ostrel::Application::dataPath();
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  KeyValueStore::SetInstance(std::make_unique<NonPersistentKeyValueStore>());
  auto settings = ApplicationSettings::Load();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->BaseSettings().size(), 6u);
  EXPECT_EQ(settings->Music().Name(), "Core.Music");
  EXPECT_EQ(settings->AnimationLevel().Name(), "Core.AnimationLevel");
  KeyValueStore::ResetInstance();
  ostrel::Application::SetDataPath(previous);
}

}  // namespace
}  // namespace KelvaneNet::Foundation
