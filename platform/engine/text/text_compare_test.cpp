#include "platform/engine/text/text_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel {
namespace {

TEST(TextCompare, Culture) {
  const struct {
    const char* a;
    const char* b;
    const char* locale;
    bool ignoreCase;
    int expected;
  } cases[] = {
      {"a", "B", "en", false, -1},  // ordinal would put "B" first
      {"abc", "ABC", "en", false, -1},  // lower case first at equal letters
      {"ABC", "abc", "en", true, 0},
      {"r\xC3\xA9sum\xC3\xA9", "resume", "en", false, 1},
      {"r\xC3\xA9sum\xC3\xA9", "resume", "en", true, 1},  // accents still count
      {"\xC3\xB6", "z", "sv", false, 1},   // Swedish: ö after z
      {"\xC3\xB6", "z", "de-DE", false, -1},
      {"\xC3\xB6", "z", "sv_SE", false, 1},
      {"item2", "item10", "en", false, 1},
      {"same", "same", "en", false, 0},
      {"", "a", "", false, -1},
      {"b", "a", "xx-YY", false, 1},  // unknown locale: root order
      {"\xFF", "a", "en", false, 1},  // malformed bytes compare as U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareCulture(c.a, c.b, c.locale, c.ignoreCase), c.expected)
        << c.a << " vs " << c.b << " in " << c.locale;
  }
  std::vector<std::string> words = {"zebra", "Apple", "apple", "\xC3\x84pfel", "banana"};
  std::sort(words.begin(), words.end(), CultureLess{"de"});
  // Accents are secondary: "Äpfel" sorts by "apfel", before "apple".
  EXPECT_EQ(words, (std::vector<std::string>{"\xC3\x84pfel", "apple", "Apple", "banana", "zebra"}));
}

TEST(TextCompare, OrdinalUsesUtf16Order) {
  EXPECT_EQ(CompareOrdinal("a", "B"), 1);
  EXPECT_EQ(CompareOrdinal("abc", "abd"), -1);
  EXPECT_EQ(CompareOrdinal("ab", "abc"), -1);
  EXPECT_EQ(CompareOrdinal("abc", "abc"), 0);
  EXPECT_EQ(CompareOrdinal("", ""), 0);
  // U+FF5E is one unit 0xFF5E; U+1F600 starts with 0xD83D, so it sorts first
  // in UTF-16 although its UTF-8 bytes are larger.
  EXPECT_EQ(CompareOrdinal("\xEF\xBD\x9E", "\xF0\x9F\x98\x80"), 1);
  EXPECT_EQ(CompareOrdinal("x\xF0\x9F\x98\x80", "x\xEF\xBD\x9E"), -1);
  EXPECT_EQ(CompareOrdinal("\xC3\xA9", "\xC3\xA8"), 1);
  EXPECT_TRUE(EqualsOrdinal("a", "a"));
  EXPECT_FALSE(EqualsOrdinal("a", "A"));
}

TEST(TextCompare, IgnoreCaseUsesFullFolding) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Hello", "hELLO", true},
      {"Stra\xC3\x9F" "e", "STRASSE", true},
      {"\xE2\x84\xAA", "k", true},         // Kelvin sign
      {"\xC7\x85", "\xC7\x86", true},      // titlecase dž
      {"\xCE\xA3", "\xCF\x82", true},      // Σ and final ς
      {"a", "b", false},
      {"abc", "abcd", false},
      {"\xC3\xA9", "e", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    if (c.equal) {
      EXPECT_EQ(OrdinalIgnoreCaseHash(c.a), OrdinalIgnoreCaseHash(c.b)) << c.a;
      EXPECT_EQ(CompareOrdinalIgnoreCase(c.a, c.b), 0) << c.a;
    }
  }
  EXPECT_EQ(CompareOrdinalIgnoreCase("apple", "BANANA"), -1);
  EXPECT_EQ(FoldCase("Stra\xC3\x9F" "e"), "strasse");

  std::unordered_map<std::string, int, IgnoreCaseHash, IgnoreCaseEqual> map;
  map["Hero_01"] = 1;
  EXPECT_EQ(map.count("HERO_01"), 1u);
  EXPECT_EQ(map.count("Hero_02"), 0u);
}

TEST(TextCompare, OrdinalHashIsFnv1a) {
  EXPECT_EQ(OrdinalHash(""), 2166136261u);
  EXPECT_EQ(OrdinalHash("a"), 0xE40C292Cu);
  EXPECT_EQ(OrdinalHash("foobar"), 0xBF9CF968u);
  EXPECT_NE(OrdinalHash("ab"), OrdinalHash("ba"));
}

}  // namespace
}  // namespace ostrel
