/*
 * Runs the settings store through its static facade, with one table of operations applied to both
 * the preference-backed and the in-memory store. The fixture fixes the platform to Android, so a
 * key such as "DisplayMode" is looked for in the engine's preferences as "AndroidDisplayMode". The
 * installed store is process-wide state, so a test that needs one installs it itself and the
 * fixture resets it afterwards. The usage-record tests depend on order: the debug switch has to be
 * in place before the store is first used.
 */
#include "sdk/core/key_value_store.h"

#include <gtest/gtest.h>

#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "sdk/core/kelv_logger.h"
#include "platform/engine/core/engine.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Foundation {
namespace {

using ValueType = KeyValueStore::ValueType;

class KeyValueStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::SetPlatform(ostrel::RuntimePlatform::Android);
    // A failed ASSERT leaves SetUp at once, so DeleteAll is not reached unless the temporary
    // preferences are in place, and gtest then skips the test body.
    ASSERT_TRUE(prefs_.ok());
    ostrel::PlayerPrefs::DeleteAll();
  }
  // A store left installed would leak into the next test; the test without a store relies on there
  // being none.
  void TearDown() override { KeyValueStore::ResetInstance(); }

  // gtest builds a new fixture object per test and destroys it after TearDown, so these
  // preferences outlive the store that writes to them.
  ostrel::testing::TemporaryPlayerPrefs prefs_;
};

TEST_F(KeyValueStoreTest, WithoutAStoreEverythingIsNeutral) {
  // The missing-store report has Trace severity, so the level is lowered before the first facade
  // call.
  Utils::KelvLogger::SetGlobalLogLevel(Utils::KelvLogger::Severity::Trace);
  ostrel::LogCapture capture;
  EXPECT_EQ(KeyValueStore::GetString("CurrentLanguage", ""), "");
  EXPECT_EQ(KeyValueStore::GetInt("a", 7), 7);
  EXPECT_EQ(KeyValueStore::GetFloat("a", 1.5f), 1.5f);
  EXPECT_FALSE(KeyValueStore::HasKey("a"));
  KeyValueStore::SetString("a", "x");
  KeyValueStore::DeleteKey("a");
  KeyValueStore::DeleteAll();
  KeyValueStore::Save();
  // "Androida" is the key "a" with its prefix: the SetString above must not have reached the
  // engine's preferences.
  EXPECT_FALSE(ostrel::PlayerPrefs::HasKey("Androida"));
  EXPECT_TRUE(capture.Contains("[Trace][KeyValueStore] KeyValueStore is not set"));
  Utils::KelvLogger::SetGlobalLogLevel(std::nullopt);
}

TEST_F(KeyValueStoreTest, KeysCarryThePlatformPrefix) {
  EXPECT_EQ(KeyValueStore::NormalizeKey("RefreshToken"), "AndroidRefreshToken");
  // The platform changes between two calls, so the second result shows that the prefix is worked
  // out per call and not remembered.
  ostrel::Application::SetPlatform(ostrel::RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(KeyValueStore::NormalizeKey("key"), "LinuxPlayerkey");
}

// The same table of operations against both stores.
void RunStoreTable(bool persistent) {
  // Both stores fail on the same source lines; the trace tells which run it was.
  SCOPED_TRACE(persistent ? "persistent" : "in memory");
  if (persistent) {
    KeyValueStore::SetInstance(std::make_unique<PlayerPrefsKeyValueStore>());
  } else {
    KeyValueStore::SetInstance(std::make_unique<NonPersistentKeyValueStore>());
  }
  KeyValueStore::SetString("DisplayMode", "Big");
  KeyValueStore::SetInt("Settings.Core.AnimationLevel", 3);
  KeyValueStore::SetFloat("Settings.Core.Music", 0.25f);
  EXPECT_TRUE(KeyValueStore::HasKey("DisplayMode"));
  EXPECT_EQ(KeyValueStore::GetString("DisplayMode", "none"), "Big");
  EXPECT_EQ(KeyValueStore::GetInt("Settings.Core.AnimationLevel", 0), 3);
  EXPECT_EQ(KeyValueStore::GetFloat("Settings.Core.Music", 0), 0.25f);
  EXPECT_EQ(KeyValueStore::GetString("missing", "dflt"), "dflt");
  // Checked from both sides: the persistent store must write under the prefixed key, and the
  // in-memory store must leave the engine's preferences alone.
  EXPECT_EQ(ostrel::PlayerPrefs::HasKey("AndroidDisplayMode"), persistent);

  // Lone surrogates (WTF-8) and other non-ASCII text come back byte for byte.
  const std::string lone = "a\xED\xA0\x80z\xED\xBF\xBF\xC3\xA9\xED\x95\x9C";
  KeyValueStore::SetString("key", lone);
  EXPECT_EQ(KeyValueStore::GetString("key", ""), lone);

  // One value of one type per key: the text replaces the int.
  KeyValueStore::SetInt("k", 1);
  KeyValueStore::SetString("k", "x");
  // The default 7 differs from the earlier value 1, so getting 7 proves that the int is gone and
  // not merely hidden.
  EXPECT_EQ(KeyValueStore::GetInt("k", 7), 7);
  EXPECT_EQ(KeyValueStore::GetString("k", ""), "x");

  KeyValueStore::DeleteKey("DisplayMode");
  EXPECT_FALSE(KeyValueStore::HasKey("DisplayMode"));
  EXPECT_EQ(KeyValueStore::GetString("DisplayMode", "none"), "none");
  KeyValueStore::Save();
  KeyValueStore::DeleteAll();
  // One text and one float are checked, because the in-memory store keeps a separate map per type
  // and has to empty each of them.
  EXPECT_FALSE(KeyValueStore::HasKey("key"));
  EXPECT_FALSE(KeyValueStore::HasKey("Settings.Core.Music"));
}

TEST_F(KeyValueStoreTest, InMemoryStoreTable) { RunStoreTable(false); }
TEST_F(KeyValueStoreTest, PersistentStoreTable) { RunStoreTable(true); }

TEST_F(KeyValueStoreTest, PersistentStoreSurvivesAReloadAndDeleteAllTakesGamePrefs) {
  KeyValueStore::SetInstance(std::make_unique<PlayerPrefsKeyValueStore>());
  const std::string lone = "\xED\xB0\x80seed";
  KeyValueStore::SetString("key", lone);
  // Setters do not save, so the value has to be written here to be found after the reload.
  KeyValueStore::Save();
  ostrel::PlayerPrefs::SetInt("PREF_MUSIC", 1);
  ostrel::PlayerPrefs::SetFile(prefs_.file());  // reload from disk
  EXPECT_EQ(KeyValueStore::GetString("key", ""), lone);
  EXPECT_EQ(ostrel::PlayerPrefs::GetString("Androidkey", ""), lone);
  KeyValueStore::DeleteAll();
  EXPECT_FALSE(ostrel::PlayerPrefs::HasKey("PREF_MUSIC"));
}

TEST_F(KeyValueStoreTest, UsageRecordWhenTracking) {
  // The switch comes from the shell's debug parameters.
  ostrel::Engine engine;
  Testing::FakeSdk sdk;
  auto parameters = ostrel::ScriptableObject::CreateInstance<DebugToolsParameters>();
  parameters->trackKeyValueStoreUsage = true;
  CoreApplicationOptions options = sdk.Options();
  options.debugToolsParameters = parameters;
  BuildCoreApplication(options);
  // Installed once the switch is on: the store takes its decision on first use and would otherwise
  // keep the wrong one.
  KeyValueStore::SetInstance(std::make_unique<NonPersistentKeyValueStore>());
  // The facade owns the store, so this reference holds only until another store is installed or
  // the instance is reset.
  KeyValueStore& store = *KeyValueStore::Instance();
  EXPECT_TRUE(store.TrackKeyValueStoreUsage());
  KeyValueStore::SetString("DisplayMode", "Big");
  KeyValueStore::GetInt("Count", 0);  // a read records too
  // A mere existence check is not recorded, which is why this key is missing from the expected
  // map.
  KeyValueStore::HasKey("Unrecorded");
  std::map<std::string, ValueType, std::less<>> expected = {{"Count", ValueType::Int},
                                                            {"DisplayMode", ValueType::String}};
  EXPECT_EQ(store.Keys(), expected);
  // The stored value is still a text; only the recorded type moves from String to Float.
  KeyValueStore::GetFloat("DisplayMode", 0);  // the last type wins
  EXPECT_EQ(store.Keys().at("DisplayMode"), ValueType::Float);
  KeyValueStore::DeleteKey("Count");
  EXPECT_EQ(store.Keys().count("Count"), 0u);
  KeyValueStore::DeleteAll();
  EXPECT_TRUE(store.Keys().empty());

  // The decision is kept for the store's life.
  parameters->trackKeyValueStoreUsage = false;
  KeyValueStore::SetInt("Later", 1);
  EXPECT_EQ(store.Keys().count("Later"), 1u);
}

TEST_F(KeyValueStoreTest, NoUsageRecordWhenNotTracking) {
  KeyValueStore::SetInstance(std::make_unique<NonPersistentKeyValueStore>());
  KeyValueStore::SetString("DisplayMode", "Big");
  KeyValueStore::GetInt("Count", 0);
  // No debug parameters are supplied in this test, and tracking is then expected to be off.
  EXPECT_FALSE(KeyValueStore::Instance()->TrackKeyValueStoreUsage());
  EXPECT_TRUE(KeyValueStore::Instance()->Keys().empty());
}

}  // namespace
}  // namespace KelvaneNet::Foundation

namespace KelvaneNet::Foundation {
namespace {

// The seed's key matches only as a whole and in this exact case, so "Key" and "keyboard" are not
// secret. The other words match anywhere in the key and in any case, as in "AccessTOKEN".
TEST(KeyValueStoreSecretsTest, SecretKeysAreTheTokensTheSeedAndWhatNamesASecret) {
  struct Case {
    const char* key;
    bool secret;
  };
  const std::vector<Case> cases = {
      {"RefreshToken", true},      {"key", true},           {"AccessTOKEN", true},  {"client_secret", true},
      {"UserPassword", true},      {"AwsCredentials", true}, {"Key", false},        {"keyboard", false},
      {"LOGIN_ACKNOWLEDGED", false}, {"DisplayMode", false},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyValueStore::IsSecretKey(c.key), c.secret) << c.key;
}

}  // namespace
}  // namespace KelvaneNet::Foundation
