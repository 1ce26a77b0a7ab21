/*
 * Checks the preference wrapper against a temporary engine store: empty keys, round trips,
 * defaults, the integer form of booleans and a reload from the file. The fixture must hold a
 * working store before a test body runs. The bodies write through MOSKPlayerPrefs and mostly read
 * back through it, going to ostrel::PlayerPrefs for the key list and the reload.
 */
#include "foundation/moskplayerprefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/player_prefs_testing.h"

namespace MOSK::Common {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;

// GoogleTest builds a new fixture object for each test, so prefs_ is constructed and destroyed
// around every body.
class MOSKPlayerPrefsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running without a usable store.
  void SetUp() override { ASSERT_TRUE(prefs_.ok()); }
  ostrel::testing::TemporaryPlayerPrefs prefs_;
};

TEST_F(MOSKPlayerPrefsTest, EmptyKeyTable) {
  struct Case {
    const char* name;
    std::function<void()> call;  // checks its own result
    bool logs;
  };
  // The getters are given defaults that differ from the neutral result (7, 2.5, "dflt", true), so
  // returning the default would fail.
  const Case cases[] = {
      {"SetInt", [] { EXPECT_FALSE(MOSKPlayerPrefs::SetInt("", 5)); }, true},
      {"GetInt", [] { EXPECT_EQ(MOSKPlayerPrefs::GetInt("", 7), 0); }, true},
      {"SetFloat", [] { EXPECT_FALSE(MOSKPlayerPrefs::SetFloat("", 1.5f)); }, true},
      {"GetFloat", [] { EXPECT_EQ(MOSKPlayerPrefs::GetFloat("", 2.5f), 0.0f); }, true},
      {"SetString", [] { EXPECT_FALSE(MOSKPlayerPrefs::SetString("", "x")); }, true},
      {"GetString", [] { EXPECT_EQ(MOSKPlayerPrefs::GetString("", "dflt"), ""); }, true},
      {"SetBool", [] { EXPECT_FALSE(MOSKPlayerPrefs::SetBool("", true)); }, true},
      {"GetBool", [] { EXPECT_FALSE(MOSKPlayerPrefs::GetBool("", true)); }, true},
      {"HasKey", [] { EXPECT_FALSE(MOSKPlayerPrefs::HasKey("")); }, false},
      {"DeleteKey", [] { MOSKPlayerPrefs::DeleteKey(""); }, false},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the counts belong to that one call.
    LogCapture log;
    c.call();
    if (c.logs) {
      EXPECT_EQ(log.Count(LogType::Error), 1u) << c.name;
      // The text is spelled out instead of using kErrorNullKey, so a changed message fails here.
      EXPECT_TRUE(log.Contains(LogType::Error, "Key cannot be null/empty")) << c.name;
    } else {
      EXPECT_EQ(log.size(), 0u) << c.name;
    }
  }
  EXPECT_TRUE(ostrel::PlayerPrefs::Keys().empty()) << "nothing was stored";
}

TEST_F(MOSKPlayerPrefsTest, ValuesRoundTripAndDefaults) {
  EXPECT_TRUE(MOSKPlayerPrefs::SetInt("PREF_A", 12));
  // 0.25 is exact in binary, so the float can be compared with EXPECT_EQ.
  EXPECT_TRUE(MOSKPlayerPrefs::SetFloat("PREF_B", 0.25f));
  EXPECT_TRUE(MOSKPlayerPrefs::SetString("PREF_C", "en"));
  EXPECT_EQ(MOSKPlayerPrefs::GetInt("PREF_A", 0), 12);
  EXPECT_EQ(MOSKPlayerPrefs::GetFloat("PREF_B", 0.0f), 0.25f);
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_C", ""), "en");
  LogCapture log;
  EXPECT_EQ(MOSKPlayerPrefs::GetInt("PREF_MISSING", 7), 7);
  EXPECT_EQ(MOSKPlayerPrefs::GetString("PREF_MISSING", "Default"), "Default");
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool("PREF_MISSING", true));
  EXPECT_EQ(log.size(), 0u) << "a missing key is not an error";
  EXPECT_TRUE(MOSKPlayerPrefs::HasKey("PREF_A"));
  MOSKPlayerPrefs::DeleteKey("PREF_A");
  EXPECT_FALSE(MOSKPlayerPrefs::HasKey("PREF_A"));
}

TEST_F(MOSKPlayerPrefsTest, BooleansAreTrueOnlyForOne) {
  MOSKPlayerPrefs::SetBool("PREF_ON", true);
  EXPECT_EQ(MOSKPlayerPrefs::GetInt("PREF_ON", 0), 1);
  MOSKPlayerPrefs::SetBool("PREF_OFF", false);
  // The default 9 shows that a 0 was really stored and the key is not just missing.
  EXPECT_EQ(MOSKPlayerPrefs::GetInt("PREF_OFF", 9), 0);
  struct Case {
    int stored;
    bool read;
  };
  for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    MOSKPlayerPrefs::SetInt("PREF_FLAG", c.stored);
    // With true as the default, a false result must come from the stored number.
    EXPECT_EQ(MOSKPlayerPrefs::GetBool("PREF_FLAG", true), c.read) << c.stored;
  }
}

TEST_F(MOSKPlayerPrefsTest, ValuesSurviveAReload) {
  MOSKPlayerPrefs::SetBool("0_Core Set", true);
  ostrel::PlayerPrefs::SetFile(prefs_.file());  // reloads from the file
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool("0_Core Set", false));
}

}  // namespace
}  // namespace MOSK::Common
