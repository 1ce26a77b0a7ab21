/*
 * Drives the string tables through the static Localization interface with small inline CSV texts,
 * from splitting rows up to a label that follows the language. The tables are process-wide, so the
 * fixture empties them around each test and every test loads what it needs.
 */
#include "platform/widgets/localization.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_localize.h"

namespace ostrel::ui {
namespace {

// Reset does not drop listeners, so a test that adds one to onLocalize has to remove it itself.
class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override { Localization::Reset(); }
  void TearDown() override { Localization::Reset(); }
};

// The empty line before D yields no row, hence six rows, and E shows that the last row needs no
// line break. The input mixes both line ending styles on purpose of coverage.
TEST_F(LocalizationTest, ParsesQuotedFieldsWithCommasQuotesAndLineBreaks) {
  const auto rows = Localization::ParseCSV(
      "KEY,English\r\n"
      "A,\"one, two\"\n"
      "B,\"say \"\"hi\"\"\"\n"
      "C,\"first\nsecond\"\n"
      "\n"
      "D,,x\n"
      "E,last");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"A", "one, two"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"B", "say \"hi\""}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"C", "first\nsecond"}));
  EXPECT_EQ(rows[4], (std::vector<std::string>{"D", "", "x"}));
  EXPECT_EQ(rows[5], (std::vector<std::string>{"E", "last"}));
}

TEST_F(LocalizationTest, GetsTextsOfTheCurrentLanguageWithFallbacks) {
  ASSERT_TRUE(Localization::LoadCSV(
      "\xEF\xBB\xBFKEY,English,French\n"
      "UI_OK,OK,D'accord\n"
      "UI_ONLY_EN,Only English,\n"
      "UI_BREAK,Line\\nbreak,\n"));
  EXPECT_EQ(Localization::language(), "English");
  EXPECT_EQ(Localization::knownLanguages(), (std::vector<std::string>{"English", "French"}));
  EXPECT_EQ(Localization::Get("UI_OK"), "OK");
  EXPECT_EQ(Localization::Get("UI_BREAK"), "Line\nbreak");
  Localization::SetLanguage("French");
  EXPECT_EQ(Localization::Get("UI_OK"), "D'accord");
  EXPECT_EQ(Localization::Get("UI_ONLY_EN"), "Only English");  // empty cell: first language
  EXPECT_EQ(Localization::Get("UI_MISSING"), "UI_MISSING");
  EXPECT_TRUE(Localization::Exists("UI_OK"));
  EXPECT_FALSE(Localization::Exists("UI_MISSING"));
}

TEST_F(LocalizationTest, MergingAddsKeysAndLanguagesAndKeepsOlderTexts) {
  Localization::LoadCSV("KEY,English\nA,a-en\nB,b-en\n");
  // German comes first in this header, yet English keeps index 0 because it was known before, so
  // it also remains the fallback.
  Localization::LoadCSV("KEY,German,English\nA,a-de,\nC,c-de,c-en\n", true);
  EXPECT_EQ(Localization::knownLanguages(), (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(Localization::Get("A"), "a-en");  // the merge's empty cell keeps the old text
  EXPECT_EQ(Localization::Get("C"), "c-en");
  Localization::SetLanguage("German");
  EXPECT_EQ(Localization::Get("A"), "a-de");
  // B is absent from the merged table, so its list still holds one text; German's index 1 lies
  // past its end and the English text is used.
  EXPECT_EQ(Localization::Get("B"), "b-en");
  // Without merge everything is replaced.
  Localization::LoadCSV("KEY,English\nZ,z\n");
  EXPECT_FALSE(Localization::Exists("A"));
}

TEST_F(LocalizationTest, RefusesATableWithoutLanguagesAndKeepsWhatWasLoaded) {
  Localization::LoadCSV("KEY,English\nA,a\n");
  LogCapture log;
  // One column and no rows at all fail the same header check, before the older table is touched.
  EXPECT_FALSE(Localization::LoadCSV("just one column\n"));
  EXPECT_FALSE(Localization::LoadCSV(""));
  EXPECT_EQ(Localization::Get("A"), "a");
}

TEST_F(LocalizationTest, FormatsPlaceholdersAndSurvivesABadText) {
  Localization::LoadCSV("KEY,English\nUI_LORE_GAIN,Gained {0} lore from {1}\nBAD,Broken {0\n");
  EXPECT_EQ(Localization::Format("UI_LORE_GAIN", 3, "a chest"), "Gained 3 lore from a chest");
  LogCapture log;
  EXPECT_EQ(Localization::Format("BAD", 1), "Broken {0");
  // Get returns the missing key as the text, and that text is then formatted.
  EXPECT_EQ(Localization::Format("MISSING {0}", 7), "MISSING 7");
}

TEST_F(LocalizationTest, LabelsFollowTheLanguage) {
  Engine engine;
  Localization::LoadCSV("KEY,English,French\nUI_YES,Yes,Oui\n");
  GameObject* go = GameObject::Create("label");
  go->AddComponent<UILabel>();
  auto* loc = go->AddComponent<UILocalize>();
  // Set before the first tick, because the tick starts the component and fills the label.
  loc->key = "UI_YES";
  EXPECT_FALSE(loc->isStarted());
  engine.Tick(0.01f);
  EXPECT_TRUE(loc->isStarted());
  EXPECT_EQ(go->GetComponent<UILabel>()->text(), "Yes");
  int heard = 0;
  // The callback refers to a local variable, so it must be removed before the test returns.
  const int id = Localization::onLocalize().Add([&] { ++heard; });
  Localization::SetLanguage("French");
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(go->GetComponent<UILabel>()->text(), "Oui");
  Localization::SetLanguage("French");  // no change, no notice
  EXPECT_EQ(heard, 1);
  // While inactive the label misses the change to English and keeps its French text.
  go->SetActive(false);
  Localization::SetLanguage("English");
  EXPECT_EQ(go->GetComponent<UILabel>()->text(), "Oui");
  go->SetActive(true);  // catches up when enabled again
  EXPECT_EQ(go->GetComponent<UILabel>()->text(), "Yes");
  Localization::onLocalize().Remove(id);
}

}  // namespace
}  // namespace ostrel::ui
