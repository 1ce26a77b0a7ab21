/*
 * Checks colour conversion, arithmetic and HTML text against fixed expected values. Floats in 0..1
 * become bytes by clamping and rounding half to even, while byte colours become floats by division
 * by 255, and both paths run through implicit conversions between the two colour types. HSV values
 * are written into three locals and fed straight back to prove the round trip. The string tests
 * cover writing and parsing separately, and the parser is also held to leaving its output alone
 * when it rejects the text. No state passes from one test to another.
 */
#include "platform/engine/math/color.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

struct ToByteCase {
  float value;
  uint8_t expected;
};

TEST(ColorTest, Color32FromColorClampsAndRounds) {
  const ToByteCase cases[] = {
      {0.0f, 0}, {1.0f, 255}, {1.5f, 255}, {-0.2f, 0}, {0.2f, 51},
      {0.5f, 128},  // 127.5 rounds to the even 128
      {0.498f, 127}, {100.0f / 255.0f, 100},
  };
  for (const ToByteCase& c : cases) {
    const Color32 c32 = Color(c.value, c.value, c.value, c.value);
    EXPECT_EQ(c32.r, c.expected) << c.value;
    EXPECT_EQ(c32.a, c.expected) << c.value;
  }
  // Every exact half rounds to the even neighbour.
  int halves = 0;
  for (int k = 0; k < 255; ++k) {
    const float c = (k + 0.5f) / 255.0f;
    // The division and multiplication by 255 can miss the exact half by a rounding step, and such
    // a value has no tie to break, so it is skipped.
    if (Mathf::Clamp01(c) * 255.0f != k + 0.5f) continue;
    ++halves;
    // For k = 126 the half is 126.5 and goes down to 126; for k = 127 it is 127.5 and goes up to
    // 128.
    const int expected = k % 2 == 0 ? k : k + 1;
    EXPECT_EQ(Color32(Color(c, 0, 0, 0)).r, expected) << k;
  }
  // Without this the loop could skip every k and still pass.
  EXPECT_GT(halves, 0);
  // NaN fails every comparison, so an ordinary clamp lets it through; the conversion must still
  // give a defined byte.
  EXPECT_EQ(Color32(Color(NAN, 0, 0, 1)).r, 0);
}

TEST(ColorTest, Color32ToColorAndLerp) {
  const Color c = Color32(255, 51, 0, 128);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.2f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
  // Byte lerp truncates.
  EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 10, 3, 1), 0.5f), Color32(127, 5, 1, 0));
  // A factor of 2 is clamped to 1, so the end colour comes back exactly.
  EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 10, 3, 1), 2.0f), Color32(255, 10, 3, 1));
}

TEST(ColorTest, OperatorsAndDerivedValues) {
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 4.0f), Color::white);
  EXPECT_EQ(Color::LerpUnclamped(Color::clear, Color(1, 1, 1, 1), 2.0f), Color(2, 2, 2, 2));
  EXPECT_EQ(Color::red * Color(0.5f, 1, 1, 0.5f), Color(0.5f, 0, 0, 0.5f));
  EXPECT_EQ(Color::white * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
  // Alpha is added like the other channels and nothing clamps the sum, hence 2.
  EXPECT_EQ(Color::red + Color::blue, Color(1, 0, 1, 2));
  EXPECT_FLOAT_EQ(Color::white.grayscale(), 1.0f);
  EXPECT_NEAR(Color::red.grayscale(), 0.299f, 1e-6f);
  EXPECT_NEAR(Color::gray.linear().r, 0.21404114f, 1e-6f);
  // Alpha is coverage, not light, so the transfer curve must leave it alone.
  EXPECT_EQ(Color::gray.linear().a, 1.0f);
  EXPECT_NEAR(Color(0.21404114f, 0, 1, 0.3f).gamma().r, 0.5f, 1e-5f);
  EXPECT_EQ(Color::yellow, Color(1, 0.92156863f, 0.015686275f, 1));

  float h, s, v;
  Color::RGBToHSV(Color(1, 0.5f, 0), h, s, v);
  // Hue is a fraction of a full turn: orange sits at 30 degrees, so 30/360.
  EXPECT_NEAR(h, 30.0f / 360.0f, 1e-6f);
  EXPECT_FLOAT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_EQ(Color::HSVToRGB(h, s, v), Color(1, 0.5f, 0, 1));
  EXPECT_EQ(Color::HSVToRGB(2.0f / 3.0f, 1, 1), Color::blue);
}

TEST(ColorUtilityTest, WritesHtmlStrings) {
  EXPECT_EQ(ColorUtility::ToHtmlStringRGB(Color(1, 0.5f, 0, 0.2f)), "FF8000");
  // 0.5 becomes byte 128, which is 80 in hex, and alpha 0.2 becomes 51, which is 33.
  EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(1, 0.5f, 0, 0.2f)), "FF800033");
  EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color::clear), "00000000");
  // 2 and -1 clamp to FF and 00; the last channel gives byte 10 and needs its leading zero.
  EXPECT_EQ(ColorUtility::ToHtmlStringRGB(Color(2, -1, 0.0392157f)), "FF000A");
}

struct ParseCase {
  const char* text;
  bool ok;
  // Read only when ok is true.
  Color32 expected;
};

TEST(ColorUtilityTest, ParsesHtmlStrings) {
  const ParseCase cases[] = {
      {"#FF8000", true, {255, 128, 0, 255}},
      {"#ff800080", true, {255, 128, 0, 128}},
      {"#F80", true, {255, 136, 0, 255}},
      {"#F808", true, {255, 136, 0, 136}},
      {"#000000", true, {0, 0, 0, 255}},
      {"red", true, {255, 0, 0, 255}},
      {"Cyan", true, {0, 255, 255, 255}},
      {"darkblue", true, {0, 0, 160, 255}},
      {"lightblue", true, {173, 216, 230, 255}},
      {"grey", true, {128, 128, 128, 255}},
      {"orange", true, {255, 165, 0, 255}},
      {"brown", true, {165, 42, 42, 255}},
      {"green", true, {0, 128, 0, 255}},
      {"lime", true, {0, 255, 0, 255}},
      {"magenta", true, {255, 0, 255, 255}},
      {"navy", true, {0, 0, 128, 255}},
      {"FF0000", false, {}},
      {"#GG0000", false, {}},
      {"#12345", false, {}},
      {"#", false, {}},
      {"", false, {}},
      {"chartreuse", false, {}},
      {"#FF0000 ", false, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from a recognisable colour so that a write by a failed parse shows up.
    Color out(0.1f, 0.2f, 0.3f, 0.4f);
    ASSERT_EQ(ColorUtility::TryParseHtmlString(c.text, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(Color32(out), c.expected);
    } else {
      EXPECT_EQ(out, Color(0.1f, 0.2f, 0.3f, 0.4f));  // untouched on failure
    }
  }
}

}  // namespace
}  // namespace ostrel
