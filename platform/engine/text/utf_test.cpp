/*
 * Checks the encoding conversions and string helpers against literal byte and unit sequences. Most
 * tests walk a table of inputs with expected results, and several also cross-check functions
 * against each other, such as a computed UTF-16 length against the converted text, or a conversion
 * against its inverse. Malformed input is covered as closely as valid input, because the number of
 * replacement characters is part of the contract. The tests share no state and can run in any
 * order.
 */
#include "platform/engine/text/utf.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

struct DecodeCase {
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf, Utf8ToUtf16ReplacesEachMaximalIllFormedSubpart) {
  // The count of U+FFFD shows where each subpart ends. E0 allows only A0..BF next, so in E0 80 AF
  // the lead ends alone and both continuation bytes are stray: three replacements. In E2 82 the
  // second byte was acceptable, so the truncated pair gives one.
  const DecodeCase cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xEF\xBF\xBD", u"\uFFFD"},
      {"\x80", u"\uFFFD"},
      {"\xFF", u"\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong lead, then a stray continuation
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                // truncated: one replacement
      {"\xE2\x82" "A", u"\uFFFDA"},
      {"\xF0\x9F\x98" "A", u"\uFFFDA"},
      {"a\xC3", u"a\uFFFD"},
      // The Unicode Standard's example for U+FFFD substitution.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size());
    // Only valid input can make the return trip; replaced bytes are lost.
    if (IsValidUtf8(c.utf8)) {
      EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
  }
}

TEST(Utf, Utf16ToUtf8ReplacesLoneSurrogates) {
  const struct {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDC00), u'a'}, "\xEF\xBF\xBD" "a"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::u16string{u'x', char16_t(0xD83D)}, "x\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
}

TEST(Utf, Wtf8KeepsLoneSurrogates) {
  EXPECT_EQ(Utf16ToWtf8(std::u16string(1, char16_t(0xD800))), "\xED\xA0\x80");
  EXPECT_EQ(Utf16ToWtf8(std::u16string(1, char16_t(0xDFFF))), "\xED\xBF\xBF");
  EXPECT_EQ(Utf16ToWtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");  // pairs as usual
  // Covers lone halves, a reversed pair and a lone high half directly before a real pair. The
  // genuine U+FFFD in the last text must survive as itself.
  const std::u16string texts[] = {
      u"",
      u"plain",
      std::u16string{char16_t(0xD83D)},
      std::u16string{u'a', char16_t(0xDE00), u'b'},
      std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
      std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
      u"\u00E9\U0001F600\uFFFD",
  };
  for (const auto& t : texts) {
    const std::string w = Utf16ToWtf8(t);
    EXPECT_EQ(Wtf8ToUtf16(w), t);
  }
  // Malformed bytes other than encoded surrogates still become U+FFFD.
  EXPECT_EQ(Wtf8ToUtf16("\xC0" "a"), u"\uFFFDa");
  // WTF-8 text is not valid UTF-8, and strict decoding replaces it.
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
}

TEST(Utf, Validity) {
  // F4 8F BF BF is U+10FFFF, the highest code point, and a spelled-out EF BF BD must not be taken
  // for a decoding failure.
  for (const char* ok : {"", "abc", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(IsValidUtf8(ok)) << ok;
  // EF BF is the start of a spelled-out U+FFFD but is cut short, so it must fail although the
  // decoder returns the same value for both.
  for (const char* bad : {"\xED\xA0\x80", "\xC0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xF8\x88\x80\x80\x80",
                          "a\x80", "\xEF\xBF"})
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  // The explicit length carries the embedded NUL, at which a plain const char* would end.
  EXPECT_TRUE(IsValidUtf8(std::string_view("a\0b", 3)));
}

TEST(Utf, Utf32) {
  EXPECT_EQ(Utf8ToUtf32("a\xC3\xA9\xF0\x9F\x98\x80"), U"a\u00E9\U0001F600");
  EXPECT_EQ(Utf32ToUtf8(U"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  // One value is a surrogate, the other is one past the highest code point; each becomes a single
  // replacement.
  EXPECT_EQ(Utf32ToUtf8(std::u32string{char32_t(0xD800), char32_t(0x110000)}),
            "\xEF\xBF\xBD\xEF\xBF\xBD");
  // One unit for "a", two for U+1F600 and one for U+00E9.
  EXPECT_EQ(Utf16Length("a\xF0\x9F\x98\x80\xC3\xA9"), 4u);
}

TEST(Utf, InvariantCaseIsSimpleAndKeepsLength) {
  // The Deseret letter lies above U+FFFF, so its mapping from U+10400 to U+10428 shows that casing
  // works on whole code points, not on surrogate halves.
  const struct {
    const char* text;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"Hello", "HELLO", "hello"},
      {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E", "stra\xC3\x9F" "e"},  // ß stays
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
      {"\xC4\xB1", "\xC4\xB1", "\xC4\xB1"},                          // dotless i keeps its case
      {"\xC4\xB0", "\xC4\xB0", "\xC4\xB0"},                          // dotted I keeps its case
      {"i", "I", "i"},
      {"\xCE\xA3\xCE\xBF", "\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},  // Σο
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUpperInvariant(c.text), c.upper) << c.text;
    EXPECT_EQ(ToLowerInvariant(c.text), c.lower) << c.text;
  }
}

TEST(Utf, TrimSplitReplace) {
  EXPECT_EQ(Trim("  a b \t\n"), "a b");
  EXPECT_EQ(Trim("\xC2\xA0x\xE3\x80\x80"), "x");  // no-break and ideographic spaces
  EXPECT_EQ(Trim("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero-width space is not white space
  EXPECT_EQ(Trim(""), "");
  // Nothing remains after TrimStart, so TrimEnd must cope with an empty view.
  EXPECT_EQ(Trim(" \r\n "), "");
  EXPECT_EQ(TrimStart("  x  "), "x  ");
  EXPECT_EQ(TrimEnd("  x  "), "  x");
  EXPECT_EQ(Trim("--x-y--", "-"), "x-y");
  EXPECT_TRUE(IsNullOrWhiteSpace(" \t"));
  EXPECT_FALSE(IsNullOrWhiteSpace(" x"));

  using V = std::vector<std::string>;
  EXPECT_EQ(Split("a,,b", ','), (V{"a", "", "b"}));
  EXPECT_EQ(Split("a,,b", ',', true), (V{"a", "b"}));
  // Empty text still counts as one part, which the next check shows being dropped by removeEmpty.
  EXPECT_EQ(Split("", ','), (V{""}));
  EXPECT_EQ(Split("", ',', true), V{});
  EXPECT_EQ(Split(",a,", ','), (V{"", "a", ""}));
  EXPECT_EQ(Split("a::b::", "::"), (V{"a", "b", ""}));
  EXPECT_EQ(SplitAny("a_b.c", "_."), (V{"a", "b", "c"}));
  EXPECT_EQ(Join(", ", {"a", "b", "c"}), "a, b, c");

  EXPECT_EQ(Replace("aaa", "a", "b"), "bbb");
  EXPECT_EQ(Replace("abab", "ab", ""), "");
  // Matches are taken at 0 and 2, without overlap and without searching the output again.
  EXPECT_EQ(Replace("aaaa", "aa", "a"), "aa");
  EXPECT_EQ(Replace("abc", "", "x"), "abc");
  EXPECT_TRUE(StartsWith("prefix-rest", "prefix"));
  // The text is shorter than the prefix, so substr yields all of "pre" and the comparison fails
  // without reading past the end.
  EXPECT_FALSE(StartsWith("pre", "prefix"));
  EXPECT_TRUE(EndsWith("file.json", ".json"));
  // The size test comes first in EndsWith; without it the subtraction would wrap around.
  EXPECT_FALSE(EndsWith("json", ".json"));
}

}  // namespace
}  // namespace ostrel
