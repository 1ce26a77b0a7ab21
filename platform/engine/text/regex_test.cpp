/*
 * Checks Regex by pattern, input and expected outcome: Unicode classes, look-around and
 * conditionals, the calls that walk over all matches, and two kinds of failure. Failures are
 * compared as return values and statuses, because a bad pattern or a stopped match does not throw.
 * The two failure tests create a LogCapture before the first Regex, so that messages logged along
 * the way can be looked up afterwards.
 */
#include "platform/engine/text/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/log_capture.h"

namespace ostrel {
namespace {

TEST(RegexTest, UnicodeWordCharactersOfEveryScript) {
  const Regex word("^\\w+$");
  ASSERT_TRUE(word.ok()) << word.error();
  for (const char* text : {"hello", "été", "Straße", "привет", "안녕하세요", "你好", "ελληνικά", "x_9"}) {
    EXPECT_TRUE(word.IsMatch(text)) << text;
  }
  // The anchors make one non-word character enough to fail: a blank, a hyphen, or the ideographic
  // full stop after 日本. The empty text fails because + needs at least one character.
  for (const char* text : {"two words", "a-b", "", "日本。"}) EXPECT_FALSE(word.IsMatch(text)) << text;
  EXPECT_TRUE(Regex("^ПРИВЕТ$", RegexOptions::IgnoreCase).IsMatch("привет"));
  EXPECT_TRUE(Regex("\\bмир\\b").IsMatch("привет мир!"));
  // Bytes that are not UTF-8 do not stop the matcher.
  EXPECT_TRUE(Regex("ok").IsMatch(std::string("\xff\xfe ok")));
}

TEST(RegexTest, LookAroundConditionalsAndGroups) {
  const Regex behind("(?<=@)[\\w.]+");
  const RegexMatch domain = behind.Match("name@example.org");
  ASSERT_TRUE(domain.success);
  EXPECT_EQ(domain.value, "example.org");
  EXPECT_EQ(domain.index, 5u);
  // Each run of three digits in 12345 touches a fourth: 123 has 4 after it, 234 has 1 before it,
  // 345 has 2 before it.
  EXPECT_FALSE(Regex("(?<!\\d)\\d{3}(?!\\d)").IsMatch("12345"));
  EXPECT_TRUE(Regex("(?<!\\d)\\d{3}(?!\\d)").IsMatch("ab 123 cd"));

  // A group conditional: the closing bracket only if the opening one was there.
  const Regex bracketed("^(<)?\\w+(?(1)>)$");
  for (const char* good : {"<name>", "name"}) EXPECT_TRUE(bracketed.IsMatch(good)) << good;
  for (const char* bad : {"<name", "name>"}) EXPECT_FALSE(bracketed.IsMatch(bad)) << bad;

  // An expression conditional written the platform's way, as e-mail rules use it.
  const Regex local("^(?(\")(\".+?(?<!\\\\)\")|([\\w.]+))@\\w+$");
  ASSERT_TRUE(local.ok()) << local.error();
  for (const char* good : {"\"a b\"@host", "first.last@host", "имя@хост"}) EXPECT_TRUE(local.IsMatch(good)) << good;
  // The opening quote selects the quoted branch, which then finds no closing quote; the other
  // branch is not tried as a fallback. In the second text the blank is outside [\w.].
  for (const char* bad : {"\"open@host", "a b@host"}) EXPECT_FALSE(local.IsMatch(bad)) << bad;
  // A named group in a condition stays a group test.
  EXPECT_TRUE(Regex("^(?<q>\")?x(?(q)\")$").IsMatch("\"x\""));
  EXPECT_FALSE(Regex("^(?<q>\")?x(?(q)\")$").IsMatch("\"x"));
  // Brackets inside a class are not a conditional.
  EXPECT_TRUE(Regex("[(?(]x").IsMatch("(x"));

  const Regex dated("(?<year>\\d{4})-(?<month>\\d\\d)(-(\\d\\d))?");
  // Named and unnamed groups share one numbering, by opening bracket: year 1, month 2, the
  // optional day part 3 and the digits inside it 4. The groups vector has 5 entries because the
  // whole match comes first.
  EXPECT_EQ(dated.GroupCount(), 4);
  const RegexMatch m = dated.Match("on 2024-03 and", 0);
  ASSERT_TRUE(m.success);
  ASSERT_EQ(m.groups.size(), 5u);
  EXPECT_EQ(m.Group("year")->value, "2024");
  EXPECT_EQ(m.Group("month")->value, "03");
  EXPECT_EQ(m.Group("nothing"), nullptr);
  // The optional day part took no part in the match, yet it keeps its entry, so group numbers stay
  // valid as indexes.
  EXPECT_FALSE(m.groups[3].success);
  EXPECT_EQ(m.index, 3u);
  EXPECT_EQ(m.length, 7u);
  // From offset 4 only "024-03" is left, one digit short of a year. A start beyond the end of the
  // text, as in the next check, is simply no match.
  EXPECT_FALSE(dated.Match("on 2024-03 and", 4).success);
  EXPECT_FALSE(dated.Match("x", 10).success);
}

TEST(RegexTest, MatchesReplaceAndSplit) {
  const Regex digits("\\d+");
  const auto all = digits.Matches("a1 b22 c333");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].value, "333");
  // The four matches lie at offsets 0, 1, 2 and 3, the last one at the end of the text.
  EXPECT_EQ(Regex("x*").Matches("axb").size(), 4u);  // "", "x", "", "" like the platform
  EXPECT_EQ(Regex("").Matches("日本").size(), 3u);   // empty matches step whole characters

  struct Case {
    const char* pattern;
    const char* text;
    const char* replacement;
    int count;
    const char* expected;
  };
  // In the fifth row $$ yields a plain dollar, so the 1 after it is literal, and references to
  // groups that do not exist stay as written. In the sixth, $10 reads as group 1 followed by 0,
  // since the pattern has only one group.
  const Case cases[] = {
      {"(\\w+)@(\\w+)", "ann@host bob@site", "$2 at $1", -1, "host at ann site at bob"},
      {"(?<user>\\w+)@", "ann@host", "${user}!", -1, "ann!host"},
      {"o", "foo boo", "0", 2, "f00 boo"},
      {"b", "abc", "[$`|$&|$']", -1, "a[a|b|c]c"},
      {"b", "abc", "$$1 $_ $9 ${none}", -1, "a$1 abc $9 ${none}c"},
      {"(a)", "a", "$10", -1, "a0"},
      {"x*", "ab", "-", -1, "-a-b-"},
      {"é", "café é", "e", -1, "cafe e"},
  };
  for (const Case& c : cases) {
    // Starts as a failure so that the Ok expected below must have been written by Replace.
    RegexStatus status = RegexStatus::Error;
    EXPECT_EQ(Regex(c.pattern).Replace(c.text, c.replacement, c.count, &status), c.expected) << c.pattern;
    EXPECT_EQ(status, RegexStatus::Ok);
  }

  EXPECT_EQ(Regex("\\s*,\\s*").Split("a , b,c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Regex("(-)").Split("1-2"), (std::vector<std::string>{"1", "-", "2"}));
  // A separator at either end leaves an empty piece there, and an empty text gives one empty
  // piece, not an empty list.
  EXPECT_EQ(Regex(",").Split(",a,"), (std::vector<std::string>{"", "a", ""}));
  EXPECT_EQ(Regex(",").Split(""), (std::vector<std::string>{""}));
  EXPECT_TRUE(Regex("^" + Regex::Escape("a.b*c (d) [e] $f \\g") + "$").IsMatch("a.b*c (d) [e] $f \\g"));
}

TEST(RegexTest, BadPatternsAreErrorValues) {
  LogCapture log;
  const Regex bad("(unclosed");
  EXPECT_FALSE(bad.ok());
  // The missing bracket is noticed at the end of the pattern, which is 9 characters long.
  EXPECT_NE(bad.error().find("offset 9"), std::string::npos) << bad.error();
  EXPECT_FALSE(bad.IsMatch("unclosed"));
  EXPECT_EQ(bad.Match("x").status, RegexStatus::InvalidPattern);
  RegexStatus status = RegexStatus::Ok;
  EXPECT_EQ(bad.Replace("text", "y", -1, &status), "text");
  EXPECT_EQ(status, RegexStatus::InvalidPattern);
  EXPECT_EQ(bad.Split("a b", &status), (std::vector<std::string>{"a b"}));
  EXPECT_TRUE(log.Contains(LogType::Error, "invalid pattern"));
  // In order: an unclosed class, a quantifier with nothing to repeat, a look-behind without a
  // length bound, and a lone trailing backslash.
  for (const char* pattern : {"[a-", "*x", "(?<=a+)b", "\\"}) EXPECT_FALSE(Regex(pattern).ok()) << pattern;
  // Offsets count in the pattern as written, also after an expression conditional.
  EXPECT_NE(Regex("(?(a)b|c)(").error().find("offset 10"), std::string::npos) << Regex("(?(a)b|c)(").error();
}

TEST(RegexTest, CatastrophicBacktrackingIsStopped) {
  LogCapture log;
  // The final "!" keeps $ from matching, and 40 letters can be divided among the nested repeats in
  // 2^39 ways, far beyond the default limit.
  const std::string hostile = std::string(40, 'a') + "!";
  const Regex nested("^(a+)+$");
  const RegexMatch m = nested.Match(hostile);
  EXPECT_FALSE(m.success);
  EXPECT_EQ(m.status, RegexStatus::LimitExceeded);
  EXPECT_FALSE(nested.IsMatch(hostile));
  EXPECT_TRUE(log.Contains(LogType::Warning, "match limit"));
  RegexStatus status = RegexStatus::Ok;
  EXPECT_EQ(nested.Replace(hostile, "x", -1, &status), hostile);
  EXPECT_EQ(status, RegexStatus::LimitExceeded);
  // The stopped attempt is itself the last entry, so back() is valid even though nothing matched.
  EXPECT_EQ(nested.Matches(hostile).back().status, RegexStatus::LimitExceeded);
  // The same pattern on a harmless input still works.
  EXPECT_TRUE(nested.IsMatch("aaaa"));
  // A lower limit stops sooner.
  EXPECT_EQ(Regex("^(a|aa)+$", RegexOptions::None, 1000).Match(std::string(30, 'a') + "b").status,
            RegexStatus::LimitExceeded);
}

}  // namespace
}  // namespace ostrel
