// Localization packets, their compressed lines, log entries and the packet label.
#include "content/localization_packet.h"

#include <gtest/gtest.h>

#include "content/content_testing.h"
#include "content/log_entry.h"
#include "content/message_line.h"
#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/graphs/fsm_variables.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"

namespace MOSK::VARN {
namespace {

using Common::LogEntry;
using ostrel::ui::Localization;
using Filter = LocalizationFilterType;

// BROKEN has one countable placeholder, so it passes the count check and fails only in formatting.
// FIVE asks for {5}, one past the last of the five slots. Most French cells are empty because only
// GOLD, PLAIN and WORD need a translation here.
constexpr const char* kTable =
    "KEY,English,French\n"
    "GOLD,You find {0} gold.,Vous trouvez {0} or.\n"
    "PLAIN,Nothing here.,Rien.\n"
    "SIX,{0}{1}{2}{3}{4}{5},\n"
    "ONLY3,Only [{3}] here,\n"
    "TWO,{0} meets {1},\n"
    "ONE,Just {0} and [{1}],\n"
    "FIVE,Bad {5},\n"
    "BROKEN,Broken {0} {,\n"
    "HERO_1,Elena,\n"
    "ROLE_1,Guardian,\n"
    "WORD,trap,piege\n";

// The string tables and global graph variables outlive a single test, so they are reset both
// before and after each one. Without that, a player count or a language left by one test would
// change the texts expected by the next.
class LocalizationPacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Localization::Reset();
    Localization::LoadCSV(kTable);
    Localization::SetLanguage("English");
    ostrel::graphs::FsmVariables::GlobalVariables().Remove("PlayerCount");
    // The missing player count is logged only once; resetting the warnings makes it appear again
    // in the test that counts it.
    ContentServices::ResetWarnings();
  }
  void TearDown() override {
    ostrel::graphs::FsmVariables::GlobalVariables().Remove("PlayerCount");
    Localization::Reset();
  }
  // GoogleTest builds a new fixture for each test, so counts never include entries from another
  // test.
  ostrel::LogCapture log;
};

TEST_F(LocalizationPacketTest, GoldIsMultipliedByThePlayerCount) {
  ostrel::graphs::FsmVariables::GlobalVariables().Add<int>("PlayerCount", 3);
  IA_LocalizationPacket packet("GOLD", Filter::GoldAmount);
  // The count is ready before ResolveArguments because the constructor already read the text.
  EXPECT_EQ(packet.UniqueArgCount(), 1);
  packet.GetInsert(0).GoldAmount = 2;
  packet.GetInsert(0).MultiplyByPlayerCount = true;
  packet.ResolveArguments();
  EXPECT_EQ(packet.LocalizedValue, "You find 6 gold.");
  // After the two indices and the key come the insert count 1, then the insert's four fields: type
  // 6, number 6, an empty string and extra 0. The number is the multiplied amount, 2 * 3.
  EXPECT_EQ(packet.CompressedValue, "[-1|-1|GOLD|1|6|6||0]\n");

  // Without the variable the amount is not multiplied (logged once).
  ostrel::graphs::FsmVariables::GlobalVariables().Remove("PlayerCount");
  packet.ResolveArguments();
  // Resolves twice on purpose: the amount stays 2 and the second run adds no error.
  packet.ResolveArguments();
  EXPECT_EQ(packet.LocalizedValue, "You find 2 gold.");
  EXPECT_EQ(log.Count(ostrel::LogType::Error), 1u);
}

TEST_F(LocalizationPacketTest, ArgumentCounts) {
  struct Row {
    const char* key;
    int count;
    const char* value;
  };
  const Row rows[] = {
      {"PLAIN", 0, "Nothing here."},
      {"MISSING_KEY", 0, "MISSING_KEY"},  // the tables give the key itself
      {"ONLY3", 1, "Only [] here"},       // insert 0 is resolved, {3} shows empty text
  };
  for (const Row& row : rows) {
    IA_LocalizationPacket packet(row.key, Filter::RawText);
    // Set for every row, but shown by none: the first two texts have no placeholder, and ONLY3
    // reads slot 3 while "x" goes to slot 0.
    packet.GetInsert(0).RawText = "x";
    packet.ResolveArguments();
    EXPECT_EQ(packet.UniqueArgCount(), row.count) << row.key;
    EXPECT_EQ(packet.LocalizedValue, row.value) << row.key;
  }
  IA_LocalizationPacket plain("PLAIN");
  plain.ResolveArguments();
  // With no inserts the line ends right after the count 0.
  EXPECT_EQ(plain.CompressedValue, "[-1|-1|PLAIN|0]\n");

  IA_LocalizationPacket six("SIX");
  six.LocalizedValue = "before";
  six.ResolveArguments();
  // Six placeholders stop the resolution before anything is written, so the earlier value stays.
  EXPECT_EQ(six.LocalizedValue, "before");
  std::string message;
  // The count check comes first and ignores allowNull, so passing true doesn't help.
  EXPECT_FALSE(six.IsValid(true, message));
  EXPECT_EQ(message, "Cannot have more than 5 unique arguments!");

  IA_LocalizationPacket broken("BROKEN", Filter::RawText);
  broken.LocalizedValue = "kept";
  // The count is 1, so this gets as far as the formatter, which rejects the unclosed brace. The
  // failure is logged, not thrown, and the sum below accepts either log type.
  broken.ResolveArguments();
  EXPECT_EQ(broken.LocalizedValue, "kept");
  EXPECT_EQ(log.Count(ostrel::LogType::Exception) + log.Count(ostrel::LogType::Error), 1u);
}

TEST_F(LocalizationPacketTest, InsertFallbacksAndDecompression) {
  IA_LocalizationPacket::PacketInsert insert;
  insert.IsUsed = true;
  struct Row {
    Filter filter;
    const char* text;
  };
  // Nothing registered, nothing set: every source falls back.
  for (const Row& row : {Row{Filter::RandomHero, "(Random Hero)"}, Row{Filter::EnemyGroup, "(Enemy Group)"},
                         Row{Filter::GoldAmount, "0"}, Row{Filter::LocalizationKey, "(Localization Key)"},
                         Row{Filter::CurrentObjective, "(Current Objective)"}, Row{Filter::TileCode, "(Unknown Tile)"},
                         Row{Filter::Variable_EnemyGroup, "(Variable Enemy Group)"},
                         Row{Filter::PlayerIndex, "(Hero HeroName)"}, Row{Filter::Variable_String, "(String Variable)"},
                         Row{Filter::Variable_Bool, "false"}}) {
    // A new insert for each row, since compressed data left by one source could otherwise hide the
    // next one's fallback.
    IA_LocalizationPacket::PacketInsert fresh;
    fresh.IsUsed = true;
    fresh.Filter = row.filter;
    EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(fresh), row.text) << static_cast<int>(row.filter);
  }
  insert.Filter = Filter::TileCode;
  // This returns before the tile lookup, so no tile needs to exist.
  insert.VariableInt = -1;
  EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(insert), "(Unknown Tile)");

  // An unset int variable stores 0, not what an earlier message left.
  insert.Filter = Filter::Variable_Int;
  insert.VariableInt = 4;
  // Added to the variable: 4 + 1 gives 5. For the unset variable below Delta isn't added, so the
  // result is 0 and not 1.
  insert.Delta = 1;
  EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(insert), "5");
  insert.VariableInt = ostrel::graphs::FsmInt();
  EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(insert), "0");
  EXPECT_EQ(insert.CompressedIntData, 0);
  // An unused insert gives empty text before its filter is even looked at.
  insert.IsUsed = false;
  EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(insert), "");

  // Created only after the fallback rows above, which need a game with no party.
  testing::FakeGameData party;
  auto elena = ostrel::ScriptableObject::CreateInstance<HeroModel>();
  elena->NameKey = "HERO_1";
  auto guardian = ostrel::ScriptableObject::CreateInstance<RoleModel>();
  guardian->NameKey = "ROLE_1";
  // Four heroes but one role: index 0 has both, while index 1 has a hero and no known role. That
  // makes "(Hero Class)" reachable inside the party, and index 9 lies outside it.
  party.party = {elena.get(), elena.get(), elena.get(), elena.get()};
  party.roles = {guardian.get()};
  struct DRow {
    int type, intData;
    const char* text;
    int extra;
    const char* display;
  };
  // Types are written as numbers, as they stand in a stored line. For type 5 the extra value picks
  // the field: 0 the name, 1 the class. Type 3 with an index outside the party gives empty text,
  // where type 5 gives a placeholder.
  const DRow rows[] = {
      {0, 1, "", 0, "true"},           {0, 2, "", 0, "false"},          {1, -7, "", 0, "-7"},
      {6, 12, "", 0, "12"},            {2, 0, "WORD", 0, "trap"},       {8, 0, "NOPE", 0, "NOPE"},
      {3, 0, "", 0, "Elena"},          {3, 9, "", 0, ""},               {5, 0, "", 0, "Elena"},
      {5, 0, "", 1, "Guardian"},       {5, 1, "", 1, "(Hero Class)"},   {5, 9, "", 0, "(Hero HeroName)"},
      {4, 0, "Orcs", 0, "Orcs"},       {10, 0, "raw|text", 0, "raw|text"}, {7, 1, "x", 0, ""},
  };
  for (const DRow& r : rows)
    EXPECT_EQ(IA_LocalizationPacket::DecompressInsert(r.type, r.intData, r.text, r.extra), r.display)
        << r.type << "/" << r.intData << "/" << r.extra;

  party.randomIndex = 0;
  IA_LocalizationPacket::PacketInsert random;
  random.IsUsed = true;
  random.Filter = Filter::RandomHero;
  EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(random), "Elena");
  // Checks that the random pick was asked for with its argument set to true.
  EXPECT_EQ(party.calls.back(), "GetRandomPlayerIndex:healthy");
}

TEST_F(LocalizationPacketTest, EnemyGroupsAndTiles) {
  testing::FakeEnemyGroups groups;
  ostrel::GameObject* go = ostrel::GameObject::Create("Group");
  // Plain labels will do for both the group and the spawn point, because the packet code handles
  // them only as Component pointers and leaves the names to the fake.
  auto* group = go->AddComponent<ostrel::ui::UILabel>();
  auto* spawn = go->AddComponent<ostrel::ui::UILabel>();
  groups.singular[group] = "Orc";
  groups.plural[group] = "Orcs";
  groups.spawnPointGroups[spawn] = group;

  IA_LocalizationPacket::PacketInsert insert;
  insert.IsUsed = true;
  insert.Filter = Filter::EnemyGroup;
  insert.EnemySpawnPoint = spawn;
  // Only the spawn point is set, so the group is found through it; an unset plural flag means the
  // singular name.
  EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(insert), "Orc");
  insert.EnemyGroup = group;
  insert.IsEnemyPlural = true;
  insert.ShowColor = false;
  EXPECT_EQ(IA_LocalizationPacket::ResolveInsert(insert), "Orcs");
  EXPECT_EQ(groups.calls.back(), "GetEnemyName:plural:plain");
  // The name itself is stored, so the message can be rebuilt after the group is gone.
  EXPECT_EQ(insert.CompressedStringData, "Orcs");
  // No engine runs in this test, so the object is destroyed at once and by hand.
  ostrel::Object::DestroyImmediate(go);
}

TEST_F(LocalizationPacketTest, PacketValueSemanticsAndValidity) {
  LocalizationPacket a("WORD");
  LocalizationPacket b("WORD");
  LocalizationPacket c("PLAIN");
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_FALSE(a.Equals(&c));
  EXPECT_FALSE(a.Equals(nullptr));
  EXPECT_EQ(a.ToString(), "[LocalizationPacket]: Key: WORD");
  EXPECT_GT(a.CompareTo(&c), 0);  // "trap" after "Nothing here."
  EXPECT_EQ(LocalizationPacket::ConfirmPacket.Key, "UI_CONFIRM");

  // Starts with old text to show that a successful check clears it as well.
  std::string message = "stale";
  LocalizationPacket empty;
  EXPECT_TRUE(empty.IsValid(true, message));
  EXPECT_EQ(message, "");
  EXPECT_FALSE(empty.IsValid(false, message));
  EXPECT_EQ(message, "Empty Key detected!");
  LocalizationPacket unknown("NOT_THERE");
  // allowNull is true here, yet the key isn't empty but unknown, so it still fails.
  EXPECT_FALSE(unknown.IsValid(true, message));
  EXPECT_EQ(message, "Unknown Key detected!");

  IA_LocalizationPacket two("TWO");
  // TWO itself is a known key. The failure comes from its two inserts, whose default filter asks
  // for a localization key.
  EXPECT_FALSE(two.IsValid(false, message));  // its inserts' keys are empty
  EXPECT_EQ(message, "Empty Key detected!");
  two.GetInsert(0).LocalizationKey.Key = "WORD";
  two.GetInsert(1).LocalizationKey.Key = "PLAIN";
  EXPECT_TRUE(two.IsValid(false, message));
  two.ResolveArguments();
  // Each insert's key is looked up first and its text then placed in the sentence: WORD gives
  // "trap", PLAIN gives "Nothing here."
  EXPECT_EQ(two.LocalizedValue, "trap meets Nothing here.");
}

TEST_F(LocalizationPacketTest, LanguageSupportNamesAndCodes) {
  LanguageSupport none;
  LanguageSupport french;
  french.French = true;
  // Czech is set to tell its two codes apart: "cz" finds the flag, while "cs" is only a collation
  // locale and finds none.
  french.Czech = true;
  struct Row {
    const char* language;
    bool supportedNone, supportedFrench, unsupportedFrench;
  };
  // "fr" is both supported and unsupported in the same set, since both queries read one flag.
  // "french" fails because names are compared with their case.
  const Row rows[] = {
      {"en", true, true, false},     {"English", true, true, false}, {"fr", false, true, true},
      {"French", false, true, true}, {"cz", false, true, true},      {"cs", false, false, false},
      {"french", false, false, false}, {"", false, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(none.IsLanguageSupported(r.language), r.supportedNone) << r.language;
    EXPECT_EQ(french.IsLanguageSupported(r.language), r.supportedFrench) << r.language;
    EXPECT_EQ(french.IsLanguageUnsupported(r.language), r.unsupportedFrench) << r.language;
  }
  // Texts are ordered in the collation of the tables' language.
  for (const auto& [language, locale] : {std::pair{"English", "en"}, {"fr", "fr"}, {"Czech", "cs"}, {"cz", "cs"},
                                         {"sv-SE", "sv-SE"}})
    EXPECT_EQ(CollationLocale(language), locale) << language;
}

TEST_F(LocalizationPacketTest, MessageLinesRoundTripWithEscapes) {
  // The fields are primary index, secondary index, key and insert count, closed by a bracket and a
  // newline.
  EXPECT_EQ(MessageLine::CompressKey("UI_PHASE_HERO", 5, 2), "[5|2|UI_PHASE_HERO|0]\n");
  // An empty key gives no line at all, not an empty one.
  EXPECT_EQ(MessageLine::CompressKey("", 5, 2), std::nullopt);
  auto entry = MessageLine::DecompressMessage("[5|2|UI_PHASE_HERO|0]\n");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->PrimaryIndex, 5);
  EXPECT_EQ(entry->SecondaryIndex, 2);
  EXPECT_EQ(entry->MessageKey, "UI_PHASE_HERO");
  EXPECT_EQ(entry->InsertCount(), 0);

  // Texts with every special character survive the round trip.
  IA_LocalizationPacket packet("TWO", Filter::RawText);
  // Holds the separator, the closing bracket, the escape character and a newline, each of which
  // would break the line if written as it is.
  packet.GetInsert(0).RawText = "a|b]c\\d\ne";
  packet.GetInsert(1).RawText = "]";
  packet.ResolveArguments();
  const std::string line = packet.CompressedValue;
  // Each insert takes four fields: type 10, number 0, the text and extra 0. The separator, bracket
  // and backslash get a backslash in front, and the newline becomes a backslash and an n, so the
  // message stays on one line.
  EXPECT_EQ(line, "[-1|-1|TWO|2|10|0|a\\|b\\]c\\\\d\\ne|0|10|0|\\]|0]\n");
  auto back = MessageLine::DecompressMessage(line);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->InsertCount(), 2);
  EXPECT_EQ(back->StringInsertData[0], "a|b]c\\d\ne");
  EXPECT_EQ(back->StringInsertData[1], "]");
  EXPECT_EQ(back->InsertTypes[0], 10);

  // Old unescaped lines still read, brackets and backslashes in texts included.
  auto old = MessageLine::DecompressMessage("[12|3|KEY|2|1|4||0|10|0|C:\\path]x|255]\n");
  ASSERT_TRUE(old.has_value());
  // A backslash before an ordinary letter stays in the text, and a bracket that isn't the last one
  // doesn't end the line.
  EXPECT_EQ(old->StringInsertData[1], "C:\\path]x");
  // 255 is the highest extra value read; 256 is refused in the list below.
  EXPECT_EQ(old->ExtraData[1], 255);
  EXPECT_EQ(old->IntInsertData[0], 4);

  // Each line breaks one rule, among them: an index that isn't a number, a missing bracket at
  // either end, fewer fields than the count asks for, six inserts, a negative count, a field left
  // over, and a final bracket that is escaped and so closes nothing.
  for (const char* bad : {"", "[3|x|UI_PHASE_HERO|0]", "3|1|K|0]", "[3|1|K|0", "[3|1|K|1]", "[3|1|K|1|1|2|t]",
                          "[3|1|K|6|1|1||0|1|1||0|1|1||0|1|1||0|1|1||0|1|1||0]", "[3|1|K|-1]", "[3|1|K|1|1|2|t|256]",
                          "[3|1|K|0|extra]", "[3|1|K|0\\]"}) {
    EXPECT_FALSE(MessageLine::DecompressMessage(bad).has_value()) << bad;
  }
}

TEST_F(LocalizationPacketTest, LogEntries) {
  LogEntry two(2);
  two.MessageKey = "TWO";
  // Type 1 reads the number and type 10 the string, so the first insert shows 3 and the second
  // "Brann".
  two.InsertTypes = {1, 10};
  two.IntInsertData = {3, 0};
  two.StringInsertData = {"", "Brann"};
  EXPECT_EQ(two.ResolveLocalization(), "3 meets Brann");
  EXPECT_EQ(two.LocalizedValue, "3 meets Brann");

  // {1} past the count shows empty text, not the previous entry's insert.
  LogEntry one(1);
  one.MessageKey = "ONE";
  one.InsertTypes = {10};
  one.StringInsertData = {"x"};
  EXPECT_EQ(one.ResolveLocalization(), "Just x and []");

  LogEntry five(1);
  five.MessageKey = "FIVE";
  five.LocalizedValue = "old";
  // Drops earlier entries so that the check below sees only this failure.
  log.Clear();
  // {5} has no slot, so formatting fails: the caller gets the bare key, and LocalizedValue keeps
  // its old text.
  EXPECT_EQ(five.ResolveLocalization(), "FIVE");
  EXPECT_EQ(five.LocalizedValue, "old");
  EXPECT_GE(log.size(), 1u);

  LogEntry plain;
  plain.MessageKey = "PLAIN";
  EXPECT_EQ(plain.ResolveLocalization(), "Nothing here.");
  // Without inserts the text is returned but not stored in the entry.
  EXPECT_EQ(plain.LocalizedValue, "");

  // One above the limit of five and one below zero; both leave an entry without inserts and log
  // one error.
  for (int count : {6, -1}) {
    log.Clear();
    LogEntry refused(count);
    EXPECT_EQ(refused.InsertCount(), 0) << count;
    EXPECT_EQ(refused.StringInsertData.size(), 0u);
    EXPECT_EQ(log.Count(ostrel::LogType::Error), 1u) << count;
  }
}

TEST_F(LocalizationPacketTest, LabelFollowsTheLanguage) {
  ostrel::Engine engine;
  ostrel::GameObject* go = ostrel::GameObject::Create("Label");
  auto* label = go->AddComponent<ostrel::ui::UILabel>();
  auto* localized = go->AddComponent<UILocalizationPacket>();
  // Lets the new components start before a text is set; the next test takes the opposite order.
  engine.Tick(0.02f);
  localized->UpdateLocalization(std::string("WORD"));
  EXPECT_EQ(label->text(), "trap");
  Localization::SetLanguage("French");
  // No tick lies between the language change and this check, so the label must be updated during
  // SetLanguage itself.
  EXPECT_EQ(label->text(), "piege");

  localized->UpdateText("literal");
  Localization::SetLanguage("English");
  EXPECT_EQ(label->text(), "literal");  // a literal stays

  IA_LocalizationPacket gold("GOLD", Filter::GoldAmount);
  gold.GetInsert(0).GoldAmount = 4;
  gold.ResolveArguments();
  // Passed as a pointer to the base class, yet the label shows the filled-in amount, so the
  // derived packet has to be recognised at run time.
  localized->UpdateLocalization(static_cast<const LocalizationPacket*>(&gold));
  EXPECT_EQ(label->text(), "You find 4 gold.");
  EXPECT_EQ(localized->KeyInfo.LocalizedValue, "You find 4 gold.");

  // ResolveArguments was never called, so LocalizedValue is still empty; the label must get its
  // text all the same.
  IA_LocalizationPacket unresolved("PLAIN");
  localized->UpdateLocalization(&unresolved);
  EXPECT_EQ(label->text(), "Nothing here.");
  IA_LocalizationPacket nothing;
  localized->UpdateLocalization(&nothing);
  // A packet without a key blanks the label instead of leaving the previous text.
  EXPECT_EQ(label->text(), "");
  LocalizationPacket plain("WORD");
  localized->UpdateLocalization(&plain);
  EXPECT_EQ(label->text(), "trap");
  EXPECT_FALSE(UILocalizationPacket::IsValidLocalization(&nothing));
  EXPECT_TRUE(UILocalizationPacket::IsValidLocalization(&plain));
}

TEST_F(LocalizationPacketTest, LabelStartKeepsWhatWasShown) {
  ostrel::Engine engine;
  ostrel::GameObject* go = ostrel::GameObject::Create("Label");
  auto* label = go->AddComponent<ostrel::ui::UILabel>();
  auto* localized = go->AddComponent<UILocalizationPacket>();
  // Set before the first tick, so the component hasn't started yet; its start must not replace
  // this text with that of its empty key.
  localized->UpdateText("shown before start");
  engine.Tick(0.02f);
  EXPECT_EQ(label->text(), "shown before start");
}

}  // namespace
}  // namespace MOSK::VARN
