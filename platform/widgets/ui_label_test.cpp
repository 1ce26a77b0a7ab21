/*
 * Runs labels through their text layout and compares sizes, lines and rectangles with values
 * worked out by hand from the headless metrics. A test sets the overflow method, font size and
 * rectangle it needs, gives the label its text and reads the result straight back, since a change
 * lays the text out at once and no engine tick is needed. The metrics are static and shared by the
 * labels, so a test that replaces them has to undo that before it ends.
 */
#include "platform/widgets/ui_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"

namespace ostrel::ui {
namespace {

using Overflow = UILabel::Overflow;

class UILabelTest : public ::testing::Test {
 protected:
  UILabel* MakeLabel() { return GameObject::Create("label")->AddComponent<UILabel>(); }
  // gtest builds a new fixture for each test, so no test sees the engine of another.
  Engine engine;
};

// The rows below fill this struct by position. A field that is moved or inserted shifts the values
// after it, and neighbouring ints that change places still compile.
struct LabelCase {
  const char* name;
  std::string text;
  int fontSize;
  Overflow overflow;
  int width, height;
  int spacingX, spacingY, maxLines;
  // expected
  float printedW, printedH;
  int finalSize;
  std::string processed;
  int widgetW, widgetH;
};

// Worked rows: "abc" at size 10 with spacing 2 is 3 * 5 + 2 * 2 = 19, as no spacing follows the
// last character. In a width of 22, four characters take 20 and a fifth would need 25, so "abcdef"
// splits after "abcd". Ten characters fit a width of 60 at 6 each, so size 20 shrinks to 12. Empty
// text prints as 0 by 0, yet its rectangle stops at 2 by 2.
TEST_F(UILabelTest, PrintedSizesFollowTheHeadlessMetrics) {
  // Every character advances half the font size; a line is the font size high.
  const std::vector<LabelCase> cases = {
      {"free single line", "Hello", 20, Overflow::ResizeFreely, 100, 100, 0, 0, 0, 50, 20, 20, "Hello", 50, 20},
      {"free keeps line breaks", "ab\ncdef", 10, Overflow::ResizeFreely, 100, 100, 0, 0, 0, 20, 20, 10, "ab\ncdef", 20, 20},
      {"mark-up is not measured", "[b]Bold[/b] [ff0000]red[-]", 10, Overflow::ResizeFreely, 10, 10, 0, 0, 0, 40, 10, 10,
       "Bold red", 40, 10},
      {"letter spacing between characters", "abc", 10, Overflow::ResizeFreely, 10, 10, 2, 0, 0, 19, 10, 10, "abc", 19, 10},
      {"line spacing between lines", "a\nb", 10, Overflow::ResizeFreely, 10, 10, 0, 4, 0, 5, 24, 10, "a\nb", 5, 24},
      {"wrap at words", "Hello World", 20, Overflow::ResizeHeight, 60, 10, 0, 0, 0, 50, 40, 20, "Hello\nWorld", 60, 40},
      {"long word is split", "abcdef", 10, Overflow::ResizeHeight, 22, 10, 0, 0, 0, 20, 20, 10, "abcd\nef", 22, 20},
      {"line limit", "aa bb cc", 10, Overflow::ResizeHeight, 12, 10, 0, 0, 1, 10, 10, 10, "aa", 12, 10},
      {"clamp drops lines that do not fit", "aa bb cc", 10, Overflow::ClampContent, 12, 25, 0, 0, 0, 10, 20, 10,
       "aa\nbb", 12, 25},
      {"shrink until it fits", "abcdefghij", 20, Overflow::ShrinkContent, 60, 20, 0, 0, 0, 60, 12, 12, "abcdefghij",
       60, 20},
      {"shrink keeps a fitting size", "abc", 20, Overflow::ShrinkContent, 60, 20, 0, 0, 0, 30, 20, 20, "abc", 60, 20},
      {"code points, not bytes", "\xC4\x80\xC4\x80", 10, Overflow::ResizeFreely, 10, 10, 0, 0, 0, 10, 10, 10,
       "\xC4\x80\xC4\x80", 10, 10},
      {"empty text", "", 10, Overflow::ResizeFreely, 50, 50, 0, 0, 0, 0, 0, 10, "", 2, 2},
      {"unknown brackets stay", "[x]", 10, Overflow::ResizeFreely, 10, 10, 0, 0, 0, 15, 10, 10, "[x]", 15, 10},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    UILabel* label = MakeLabel();
    // A new label uses the shrink method, which leaves the rectangle alone, so these dimensions
    // hold until the case's own method is chosen.
    label->SetDimensions(c.width, c.height);
    label->SetFontSize(c.fontSize);
    label->SetSpacingX(c.spacingX);
    label->SetSpacingY(c.spacingY);
    label->SetMaxLineCount(c.maxLines);
    label->SetOverflowMethod(c.overflow);
    label->SetText(c.text);
    EXPECT_FLOAT_EQ(label->printedSize().x, c.printedW);
    EXPECT_FLOAT_EQ(label->printedSize().y, c.printedH);
    EXPECT_EQ(label->finalFontSize(), c.finalSize);
    EXPECT_EQ(label->processedText(), c.processed);
    EXPECT_EQ(label->width(), c.widgetW);
    EXPECT_EQ(label->height(), c.widgetH);
  }
}

// At 5 a character the whole text is 65 wide and fits 200. At 30 even "one two" (35) is too wide,
// so each word gets its own line. Changing the width is enough to trigger the new layout.
TEST_F(UILabelTest, ResizingTheWidgetWrapsAgain) {
  UILabel* label = MakeLabel();
  label->SetOverflowMethod(Overflow::ResizeHeight);
  label->SetFontSize(10);
  label->SetWidth(200);
  label->SetText("one two three");
  EXPECT_EQ(label->height(), 10);
  label->SetWidth(30);
  EXPECT_EQ(label->processedText(), "one\ntwo\nthree");
  EXPECT_EQ(label->height(), 30);
}

// The lines are 10 and 20 wide in a rectangle of 100: right alignment leaves 90 and 80 before
// them, centring leaves (100 - 10) / 2 = 45.
TEST_F(UILabelTest, LinesAreAlignedInsideTheRectangle) {
  UILabel* label = MakeLabel();
  label->SetOverflowMethod(Overflow::ClampContent);
  label->SetDimensions(100, 40);
  label->SetFontSize(10);
  label->SetText("ab\nabcd");
  label->SetAlignment(UILabel::Alignment::Right);
  ASSERT_EQ(label->printedLines().size(), 2u);
  EXPECT_FLOAT_EQ(label->printedLines()[0].x, 90.0f);
  EXPECT_FLOAT_EQ(label->printedLines()[1].x, 80.0f);
  EXPECT_FLOAT_EQ(label->printedLines()[1].y, -10.0f);
  label->SetAlignment(UILabel::Alignment::Automatic);  // centre pivot: centred
  EXPECT_FLOAT_EQ(label->printedLines()[0].x, 45.0f);
  label->SetPivot(Pivot::Left);
  // Called by hand so that the check does not depend on a pivot change laying the text out.
  label->ProcessText();
  EXPECT_FLOAT_EQ(label->printedLines()[0].x, 0.0f);
}

TEST_F(UILabelTest, StripSymbolsRemovesOnlyKnownMarkup) {
  EXPECT_EQ(UILabel::StripSymbols("[b]a[/b][i]b[/i][u]c[/u][s]d[/s][sub]e[/sub][sup]f[/sup]"), "abcdef");
  EXPECT_EQ(UILabel::StripSymbols("[FFCC00AA]gold[-] [url=http://x]link[/url] [c]t[/c]"), "gold link t");
  // These stay as text: five hex digits are neither a six nor an eight digit colour, "zz" is no
  // known tag, and "[b" has no closing bracket.
  EXPECT_EQ(UILabel::StripSymbols("[ffcc0]short [zz] [b"), "[ffcc0]short [zz] [b");
}

// Bold text is measured with the bold face's advances, so a label sized to
// its text holds the wider word.
TEST_F(UILabelTest, BoldMarkUpIsMeasuredWithTheBoldFace) {
  // Only the exact Bold style is doubled; any other style keeps the headless advance.
  struct WideBold : HeadlessTextMetrics {
    float Advance(const FontInfo& font, char32_t ch) const override {
      return HeadlessTextMetrics::Advance(font, ch) * (font.style == FontStyle::Bold ? 2.0f : 1.0f);
    }
  };
  UILabel::SetTextMetrics(std::make_shared<WideBold>());
  // In the second case three regular characters and two bold ones give 15 + 20 = 35. An unclosed
  // "[b]" runs to the end of the text and covers the space too, hence 50. With two lines the wider
  // one counts: 20 for the bold line against 10.
  struct Case {
    const char* text;
    float width;  // font size 10: 5 a regular character, 10 a bold one
  } cases[] = {{"ab cd", 25}, {"ab [b]cd[/b]", 35}, {"[b]ab cd", 50}, {"[b]ab[/b]\ncd", 20}};
  UILabel* label = MakeLabel();
  label->SetOverflowMethod(Overflow::ResizeFreely);
  label->SetFontSize(10);
  for (const Case& c : cases) {
    label->SetText(c.text);
    EXPECT_FLOAT_EQ(label->printedSize().x, c.width) << c.text;
  }
  // Wrapping at a fixed width counts the bold advances too.
  label->SetOverflowMethod(Overflow::ResizeHeight);
  // The bold text needs 35 and wraps at 30; the same characters in the regular face need 25 and
  // stay on one line.
  label->SetDimensions(30, 10);
  label->SetText("ab [b]cd[/b]");
  EXPECT_EQ(label->printedLines().size(), 2u);
  label->SetText("ab cd");
  EXPECT_EQ(label->printedLines().size(), 1u);
  // A failed EXPECT does not leave the test, so this line is still reached. An ASSERT above it
  // could return early and leave the doubled widths to later tests.
  UILabel::SetTextMetrics(nullptr);
}

// Without encoding the brackets count as text: four characters of 5 make 20, where mark-up would
// leave only the "x".
TEST_F(UILabelTest, EncodingCanBeSwitchedOff) {
  UILabel* label = MakeLabel();
  label->SetOverflowMethod(Overflow::ResizeFreely);
  label->SetFontSize(10);
  label->SetSupportEncoding(false);
  label->SetText("[b]x");
  EXPECT_FLOAT_EQ(label->printedSize().x, 20.0f);
}

}  // namespace
}  // namespace ostrel::ui
