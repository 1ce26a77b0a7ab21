/*
 * Checks the formatter, number text, rounding helpers and parsers against tables of inputs and
 * expected results. A typical test walks a local array of rows, calls the function under test and
 * compares the outcome, streaming the row's input so that a failure names its row. Error rows call
 * inside a try block and compare the exception's message with one of the message constants,
 * because a wrong kind of error counts as a failure too. The tests share no mutable state, so rows
 * and tests can be added or reordered freely.
 */
#include "platform/engine/text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

// The inner braces of a row build the vector through FormatArg's implicit constructors, so one row
// can mix types and an empty pair of braces means no arguments.
struct ItemCase {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

TEST(Format, Items) {
  // Doubled braces pair up from the left: "{{{0}}}" with 1 is a literal brace, the item and a
  // literal brace, giving "{1}". The accented letter takes two bytes in UTF-8 but one UTF-16 unit,
  // so width 4 adds three spaces, not two.
  const ItemCase cases[] = {
      {"{0}", {5}, "5"},
      {"{0} {1} {0}", {"a", "b"}, "a b a"},
      {"{0,3}|", {7}, "  7|"},
      {"{0,-3}|", {7}, "7  |"},
      {"{0,5}|", {-12}, "  -12|"},
      {"{0,-5}|", {-12}, "-12  |"},
      {"{0,2}|", {12345}, "12345|"},
      {"{0 , 4 }|", {1}, "   1|"},
      {"{0 :D2}", {3}, "03"},
      {"{0,8:F2}|", {3.14159}, "    3.14|"},
      {"{0,-8:N0}|", {1234}, "1,234   |"},
      {"{0:D2}", {-5}, "-05"},
      {"{0:D2}", {5}, "05"},
      {"{0}/{1}_{2:D4}.png", {"shots", "16x9", 7}, "shots/16x9_0007.png"},
      {"Banner{0:D2}", {12}, "Banner12"},
      {"{{0}}", {1}, "{0}"},
      {"{{{0}}}", {1}, "{1}"},
      {"a}}b{{c", {}, "a}b{c"},
      {"no items", {}, "no items"},
      {"", {}, ""},
      {"[{0}]", {nullptr}, "[]"},
      {"[{0,3}]", {FormatArg()}, "[   ]"},
      {"{0} {1}", {true, false}, "True False"},
      {"{0:D2}", {"text"}, "text"},
      {"{0}{1}", {'x', u'\u00E9'}, "x\u00E9"},
      {"{0,4}|", {"\u00E9"}, "   \u00E9|"},      // width in UTF-16 units
      {"{0,3}|", {"\U0001F600"}, " \U0001F600|"},  // a pair counts two
      {"{0}", {std::optional<int>()}, ""},
      {"{0}", {std::optional<int>(4)}, "4"},
      {"{0}", {std::string_view("view")}, "view"},
      {"{0:}", {12}, "12"},
      {"{0:}}}", {1}, "1}"},  // the format ends at the first brace
      {"{10}", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten"}, "ten"},
  };
  // The arguments are already a vector, so the non-template overload is the better match than the
  // variadic one, which would try to wrap the vector as a single argument.
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
  }
}

TEST(Format, VariadicAndCustomFormatter) {
  // Rounding carries through the decimal point: 59.996 to two places becomes 60.00.
  EXPECT_EQ(Format("FPS - {0:f2}", 59.996), "FPS - 60.00");
  EXPECT_EQ(Format("{0}-{1}-{2}", 1, 2.5, "x"), "1-2.5-x");
  // The angle brackets make the received format string visible in the result: the first item
  // passes "MMM dd" with its inner space, the second passes nothing and leaves the brackets empty.
  const CustomFormatter date = [](std::string_view f) { return "<" + std::string(f) + ">"; };
  EXPECT_EQ(Format("Scheduled for {0:MMM dd}, {0}", date), "Scheduled for <MMM dd>, <>");
}

TEST(Format, MalformedItemsThrow) {
  // "{0}}" and "{{}" fail on the single closing brace left after a complete item or a literal
  // brace. "{10000000}" is expected to be malformed, while the shorter "{1000000}" in
  // IndexBeyondArgumentsThrows is an index error, so keep both rows when touching the digit limit.
  const char* bad[] = {"{",     "}",     "a}b",    "{0",     "{0:",   "{a}",    "{ 0}",
                       "{-1}",  "{0,}",  "{0,-}",  "{0,x}",  "{0:{}", "{0:D2", "{0 x}",
                       "{0,3",  "x{",    "{0}}",   "{{}",    "{10000000}"};
  for (const char* f : bad) {
    try {
      // A braced list cannot deduce the variadic overload's types, so this call selects the
      // overload that takes a vector.
      Format(f, {1});
      ADD_FAILURE() << "no error for " << f;
    } catch (const FormatError& e) {
      // Compares the characters; EXPECT_EQ on two const char pointers would compare addresses.
      EXPECT_STREQ(e.what(), kFormatBadInput) << f;
    }
    EXPECT_FALSE(TryFormat(f, {1}).has_value()) << f;
  }
}

TEST(Format, PrecisionAndWidthAreBounded) {
  struct Case {
    const char* format;
    FormatArg value;
    size_t size;          // of the result; 0: a format error
    const char* message;  // of the error
  };
  // The accepted sizes are exact: F999 of 1.5 is one digit, the point and 999 decimals, so 1001;
  // E999 adds the five characters of "E+000" to that, so 1006. The largest precision and width are
  // both 999, but a larger precision is a bad specifier while a larger width is bad input. Leading
  // zeros in a width do not count towards the limit.
  const Case cases[] = {
      {"{0:F999}", 1.5, 1001, nullptr},
      {"{0:F1000}", 1.5, 0, kFormatBadSpecifier},
      {"{0:F999999999}", 1.5, 0, kFormatBadSpecifier},
      {"{0:D999}", 7, 999, nullptr},
      {"{0:D1000}", 7, 0, kFormatBadSpecifier},
      {"{0:X99999999999999999999}", 7, 0, kFormatBadSpecifier},
      {"{0:E999}", 2.0, 1006, nullptr},
      {"{0,999}", "x", 999, nullptr},
      {"{0,-999}", "x", 999, nullptr},
      {"{0,1000}", "x", 0, kFormatBadInput},
      {"{0,-9999999}", "x", 0, kFormatBadInput},
      {"{0,0000000000000000999}", "x", 999, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Zero can mark the error rows because no successful row here has an empty result.
    if (c.size > 0) {
      EXPECT_EQ(Format(c.format, {c.value}).size(), c.size);
      continue;
    }
    try {
      Format(c.format, {c.value});
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Format, IndexBeyondArgumentsThrows) {
  // These items are well formed, so the message must be the index one. "{0}{2}" shows that a valid
  // first item does not save the call.
  for (const char* f : {"{2}", "{0}{2}", "{99,3:D2}", "{1000000}"}) {
    try {
      Format(f, {1, 2});
      ADD_FAILURE() << "no error for " << f;
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), kFormatBadIndex) << f;
    }
  }
  EXPECT_THROW(Format("{0}", std::vector<FormatArg>{}), FormatError);
  // The last index inside the list is accepted. The optional compares equal to the text only when
  // it holds a value.
  EXPECT_EQ(TryFormat("{0}{1}", {1, 2}), "12");
}

// The C++ type written for the value matters, because FormatArg records the width of signed
// integers: int8_t{-1} gives "FF" in hexadecimal, a plain -1 gives "FFFFFFFF".
struct ValueCase {
  FormatArg value;
  const char* format;
  const char* expected;
};

TEST(Format, IntegerFormats) {
  // The smallest int64_t is written as a subtraction because its magnitude does not fit the type
  // as a literal. Precision for D counts digits, not the sign. In "#,,", the two trailing commas
  // divide by a million, so 1234567890 becomes 1234.56789 and rounds to 1235. A negative section
  // replaces the automatic sign: -5 under "(0)" gives "(5)", not "-(5)".
  const ValueCase cases[] = {
      {1234567, "N0", "1,234,567"},
      {1234567, "N", "1,234,567.00"},
      {-1234, "n2", "-1,234.00"},
      {123, "D4", "0123"},
      {-7, "D", "-7"},
      {int64_t{-9223372036854775807 - 1}, "D", "-9223372036854775808"},
      {int64_t{-9223372036854775807 - 1}, "N0", "-9,223,372,036,854,775,808"},
      {std::numeric_limits<uint64_t>::max(), "", "18446744073709551615"},
      {255, "X4", "00FF"},
      {255, "x", "ff"},
      {-1, "X", "FFFFFFFF"},
      {int64_t{-1}, "X", "FFFFFFFFFFFFFFFF"},
      {int8_t{-1}, "X2", "FF"},
      {int16_t{-2}, "X", "FFFE"},
      {uint8_t{200}, "D", "200"},
      {5, "B8", "00000101"},
      {12345, "E2", "1.23E+004"},
      {12350, "E2", "1.24E+004"},  // exact half, away from zero
      {12345, "E", "1.234500E+004"},
      {12345, "e1", "1.2e+004"},
      {12345, "G3", "1.23E+04"},
      {12345, "G", "12345"},
      {12345, "G10", "12345"},
      {3, "F1", "3.0"},
      {1, "P1", "100.0 %"},
      {-5, "P0", "-500 %"},
      {5, "C", "\u00A45.00"},
      {-5, "C", "(\u00A45.00)"},
      {1234, "C0", "\u00A41,234"},
      // Custom patterns.
      {5, "0", "5"},
      {5, "00", "05"},
      {-5, "00", "-05"},
      {0, "#", ""},
      {0, "0", "0"},
      {1234567, "#,##0", "1,234,567"},
      {-1234, "#,##0.00", "-1,234.00"},
      {5, "0.00", "5.00"},
      {5, "0%", "500%"},
      {1234567890, "#,,", "1235"},
      {-5, "0;(0);zero", "(5)"},
      {0, "0;(0);zero", "zero"},
      {5, "0;(0);zero", "5"},
      {5, "'#'0", "#5"},
      {5, "\\#0", "#5"},
      {12345, "0.0E+00", "1.2E+04"},
      {123456, "000-000", "123-456"},
      {7, "Item 0", "Item 7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValue(c.value, c.format), c.expected) << c.format;
  }
  // The explicit types choose the ToString overload. 4000000000 is above the int32_t maximum, so
  // treating it as signed would show up as a wrong value.
  EXPECT_EQ(ToString(int32_t{-1}, "X"), "FFFFFFFF");
  EXPECT_EQ(ToString(int64_t{42}), "42");
  EXPECT_EQ(ToString(uint32_t{4000000000u}, "N0"), "4,000,000,000");
}

TEST(Format, DoubleDefaultTextIsShortestRoundTrip) {
  // The rows sit on both sides of the notation limits: 1.2345678901234568e17 has 18 integer
  // digits, one more than the 17 allowed, and 0.0001 stays plain while 0.00001 turns into "1E-05".
  // A float widened to double shows the extra digits of its stored value.
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0.1, "0.1"},
      {1.5, "1.5"},
      {100.0, "100"},
      {-60.0, "-60"},
      {0.0, "0"},
      {-0.0, "-0"},
      {1e20, "1E+20"},
      {1.2345678901234568e17, "1.2345678901234568E+17"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {double(0.1f), "0.10000000149011612"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {std::numeric_limits<double>::denorm_min(), "5E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    // The default text, "R" and a plain item must agree, so the three are checked against one
    // expected string.
    EXPECT_EQ(ToString(c.value), c.expected);
    EXPECT_EQ(ToString(c.value, "R"), c.expected);
    EXPECT_EQ(Format("{0}", c.value), c.expected);
  }
  // The case of the specifier carries over to the exponent letter.
  EXPECT_EQ(ToString(1e20, "r"), "1e+20");
  EXPECT_EQ(ToString(std::numeric_limits<double>::quiet_NaN(), "F2"), "NaN");
}

TEST(Format, FloatDefaultTextIsShortestAsFloat) {
  // The plain notation limit is lower than for double: 16777216 has eight integer digits and stays
  // plain, 1e10f has eleven and takes an exponent.
  const struct {
    float value;
    const char* expected;
  } cases[] = {
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {16777216.0f, "16777216"},
      {1e10f, "1E+10"},
      {-2.5f, "-2.5"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToString(c.value), c.expected);
    // Guards against widening the argument on its way through FormatArg; 0.1f handled as a double
    // would print "0.10000000149011612".
    EXPECT_EQ(Format("{0}", c.value), c.expected);
  }
}

TEST(Format, FloatingStandardFormatsRoundTheExactValue) {
  // The 1.005 rows show the two rounding paths: F2 sees the stored value just below the half and
  // gives "1.00", while the pattern "0.00" first takes 15 digits, 1.00500000000000, and gives
  // "1.01".
  const ValueCase cases[] = {
      // 2.345 is stored as 2.34500000000000019..., 1.005 as 1.00499999999999989...
      {2.345, "F2", "2.35"},
      {1.005, "F2", "1.00"},
      {2.675, "F2", "2.67"},
      {9.995, "F2", "9.99"},
      {0.125, "F2", "0.13"},  // an exact half goes away from zero
      {-0.125, "F2", "-0.13"},
      {2.5, "F0", "3"},
      {0.5, "F0", "1"},
      {-1.5, "F0", "-2"},
      {123.456, "F1", "123.5"},
      {59.996, "f2", "60.00"},
      {1.0, "F", "1.00"},
      {0.0, "F2", "0.00"},
      {-0.001, "F2", "-0.00"},  // the sign of a value that rounds to zero stays
      {0.0001, "F2", "0.00"},
      {0.006, "F2", "0.01"},
      {1e20, "F0", "100000000000000000000"},
      {1e23, "F0", "99999999999999991611392"},
      {0.1, "F20", "0.10000000000000000555"},
      {double(2.345f), "F2", "2.35"},
      {1234567.891, "N2", "1,234,567.89"},
      {-0.4, "N0", "-0"},
      {999.999, "N2", "1,000.00"},
      {0.125, "P1", "12.5 %"},
      {0.125, "P", "12.50 %"},
      {0.005, "P0", "1 %"},
      {-0.5, "P1", "-50.0 %"},
      {1234.5, "C", "\u00A41,234.50"},
      {-1.5, "C", "(\u00A41.50)"},
      {1234.5678, "E2", "1.23E+003"},
      {0.000123456, "e3", "1.235e-004"},
      {0.0, "E", "0.000000E+000"},
      {-0.0, "E2", "-0.00E+000"},
      {1234.5678, "G3", "1.23E+03"},
      {0.5, "G3", "0.5"},
      {0.0001234, "G2", "0.00012"},
      {0.00001234, "G2", "1.2E-05"},
      {123.456, "G4", "123.5"},
      {0.1, "G17", "0.10000000000000001"},
      // Custom patterns start from 15 significant digits.
      {2.345, "0.00", "2.35"},
      {1.005, "0.00", "1.01"},
      {0.05, "0.0", "0.1"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {2.5, "0", "3"},
      {-0.4, "0", "-0"},
      {1.5, "0.###", "1.5"},
      {2.0, "0.###", "2"},
      {1.5, "00.00", "01.50"},
      {0.25, "0%", "25%"},
      {0.0125, "0.0\u2030", "12.5\u2030"},
      {-2.5, "0.0;minus 0.0", "minus 2.5"},
      {12345.678, "0.00E+0", "1.23E+4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValue(c.value, c.format), c.expected) << c.format;
  }
  EXPECT_EQ(ToString(2.345f, "F2"), "2.35");
  // 0.125 is exact in a float as well, so this is a true half and goes away from zero.
  EXPECT_EQ(ToString(0.125f, "F2"), "0.13");
  EXPECT_EQ(ToString(1.0f / 3.0f, "0.00"), "0.33");
}

TEST(Format, BadSpecifiersThrow) {
  // X and D are refused for a floating-point value and R for an integer, while Q and Z3 are
  // unknown. A lone letter with optional digits counts as a standard format, unlike "Item 0"
  // above, which is a pattern.
  const ValueCase cases[] = {
      {1.5, "X", ""}, {1.5, "D2", ""}, {1, "R", ""}, {1, "Q", ""}, {1.5, "Z3", ""},
  };
  for (const auto& c : cases) {
    try {
      FormatValue(c.value, c.format);
      ADD_FAILURE() << c.format;
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), kFormatBadSpecifier) << c.format;
    }
  }
  EXPECT_FALSE(TryFormat("{0:X}", 1.5).has_value());
}

TEST(Rounding, HalfToEvenAndAwayFromZero) {
  // 4503599627370497 is 2^52 + 1, where doubles are 1 apart. Rounding by adding 0.5 and taking the
  // floor would move it to the next even number, so this row pins whole numbers of that size as
  // unchanged.
  const struct {
    double value;
    double even;
    double away;
  } cases[] = {
      {0.5, 0.0, 1.0},   {1.5, 2.0, 2.0},   {2.5, 2.0, 3.0},     {-0.5, -0.0, -1.0},
      {-1.5, -2.0, -2.0}, {-2.5, -2.0, -3.0}, {2.4, 2.0, 2.0},     {2.6, 3.0, 3.0},
      {-2.6, -3.0, -3.0}, {1e300, 1e300, 1e300}, {4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfToEven(c.value), c.even) << c.value;
    EXPECT_EQ(RoundAwayFromZero(c.value), c.away) << c.value;
  }
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the table cannot check the sign of a zero result;
  // this line does.
  EXPECT_TRUE(std::signbit(RoundHalfToEven(-0.4)));
  EXPECT_TRUE(std::isnan(RoundHalfToEven(std::nan(""))));
}

TEST(Rounding, WithDigitsScalesLikeThePlatform) {
  const struct {
    double value;
    int digits;
    double even;
    double away;
  } cases[] = {
      {0.125, 2, 0.12, 0.13},    // 12.5 after scaling
      {1.125, 2, 1.12, 1.13},
      {2.345, 2, 2.35, 2.35},    // 234.50000000000003 after scaling
      {2.675, 2, 2.68, 2.68},    // 267.5 after scaling
      {1.005, 2, 1.0, 1.0},      // 100.49999999999999 after scaling
      {-0.125, 2, -0.12, -0.13},
      {16.0 / 9.0, 2, 1.78, 1.78},
      {1.5, 0, 2.0, 2.0},
      {2.5, 0, 2.0, 3.0},
      {1e17 + 0.5, 3, 1e17 + 0.5, 1e17 + 0.5},  // beyond the scaling limit: unchanged
  };
  // The comparison is exact, with no tolerance: the scaled-back result must be the same double as
  // the literal in the row.
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfToEven(c.value, c.digits), c.even) << c.value << " " << c.digits;
    EXPECT_EQ(RoundAwayFromZero(c.value, c.digits), c.away) << c.value << " " << c.digits;
  }
  EXPECT_THROW(RoundHalfToEven(1.0, 16), std::out_of_range);
  EXPECT_THROW(RoundAwayFromZero(1.0, -1), std::out_of_range);
}

TEST(Parse, Integers) {
  // White space is accepted around the number but not between sign and digits, and group
  // separators fail here although TryParseDouble takes them.
  const struct {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"42", true, 42},           {" -7 ", true, -7},          {"+3", true, 3},
      {"\t12\n", true, 12},       {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},   {"", false, 0},              {" ", false, 0},
      {"12a", false, 0},          {"1.0", false, 0},           {"- 1", false, 0},
      {"0x10", false, 0},         {"1,000", false, 0},         {"-", false, 0},
  };
  for (const auto& c : cases) {
    // No row expects -99, so finding it after a failed parse proves that the result was not
    // written.
    int v = -99;
    EXPECT_EQ(TryParseInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, -99) << "left unchanged: " << c.text;
    }
  }
  int64_t big = 0;
  // These pairs take the last value that fits and the first that does not.
  EXPECT_TRUE(TryParseInt64("-9223372036854775808", big));
  EXPECT_EQ(big, std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(TryParseInt64("9223372036854775808", big));
  uint64_t u = 0;
  EXPECT_TRUE(TryParseUInt64("18446744073709551615", u));
  EXPECT_EQ(u, std::numeric_limits<uint64_t>::max());
  EXPECT_FALSE(TryParseUInt64("18446744073709551616", u));
  // A negative number must fail rather than wrap round to a large unsigned value.
  EXPECT_FALSE(TryParseUInt64("-1", u));
}

TEST(Parse, FloatingPoint) {
  const double inf = std::numeric_limits<double>::infinity();
  // Out-of-range input still succeeds: "1e400" becomes infinity and "1e-400" becomes zero. A
  // separator needs a digit before it, so ",5" fails although ".5" is fine.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},        {" -2.5e3 ", true, -2500.0}, {"1,234.5", true, 1234.5},
      {".5", true, 0.5},         {"5.", true, 5.0},           {"1E-2", true, 0.01},
      {"-Infinity", true, -inf}, {"infinity", true, inf},     {"\xE2\x88\x9E", true, inf},
      {"1e400", true, inf},      {"-1e400", true, -inf},      {"1e-400", true, 0.0},
      {"0.1", true, 0.1},        {"abc", false, 0},           {"1.2.3", false, 0},
      {"", false, 0},            {"e5", false, 0},            {"1e", false, 0},
      {",5", false, 0},          {"1 2", false, 0},           {".", false, 0},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TryParseDouble(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
  }
  // NaN is not equal to itself, so it cannot be a table row.
  double nan = 0;
  EXPECT_TRUE(TryParseDouble("NaN", nan));
  EXPECT_TRUE(std::isnan(nan));
  float f = 0;
  EXPECT_TRUE(TryParseFloat("0.1", f));
  EXPECT_EQ(f, 0.1f);
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the target type decides the
  // overflow.
  EXPECT_TRUE(TryParseFloat("1e39", f));
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());
  // Text written by the formatter reads back to the same value.
  for (double d : {0.1, 1.0 / 3.0, 1e20, -5e-324, 123456.789}) {
    double back = 0;
    // ASSERT rather than EXPECT, since comparing the value makes no sense after a failed parse.
    ASSERT_TRUE(TryParseDouble(ToString(d), back));
    EXPECT_EQ(back, d);
  }
}

}  // namespace
}  // namespace ostrel
