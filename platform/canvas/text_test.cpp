/*
 * Checks parsing, wrapping, best fit, alignment and link lookup of canvas text against sizes
 * worked out by hand. The fixture builds a canvas for a test, and Label hangs a text object of a
 * given size under a parent. Most expectations read the laid-out lines directly. The column test
 * instead runs frames, so that the layout group sets the label's rect first.
 */
#include "platform/canvas/text.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/canvas/layout.h"
#include "platform/engine/core/game_object.h"

namespace ostrel::canvas {
namespace {

using testing::AddRect;

// Headless metrics: every character advances half the font size, lines are the font size high.
class TextTest : public ::testing::Test, public testing::CanvasTestBase {
 protected:
  void SetUp() override { root = MakeCanvas()->GetComponent<RectTransform>(); }
  template <typename T = Text>
  T* Label(RectTransform* parent, Vector2 size, std::string text, int fontSize = 10) {
    RectTransform* rt = AddRect(parent, "label", size);
    T* t = rt->gameObject()->AddComponent<T>();
    t->SetFontSize(fontSize);
    t->SetText(std::move(text));
    return t;
  }
  RectTransform* root = nullptr;
};

TEST_F(TextTest, RichTagsStyleAndUnknownTagsStay) {
  auto* t = Label<RichTextLabel>(root, {1000, 20},
                                 "<b>bold</b> <i>it</i> <color=#FF000080>red</color> <u>x</u> <color=#GG0000>y");
  EXPECT_EQ(t->visibleText(), "bold it red <u>x</u> <color=#GG0000>y");
  // A change of style starts a new run, so the plain spaces between tags are runs 1 and 3, and
  // "red" is run 4.
  const auto& runs = t->lines().at(0).runs;
  ASSERT_GE(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, "bold");
  EXPECT_TRUE(runs[0].bold);
  EXPECT_FALSE(runs[1].bold);
  EXPECT_EQ(runs[2].text, "it");
  EXPECT_TRUE(runs[2].italic);
  EXPECT_EQ(runs[4].text, "red");
  EXPECT_NEAR(runs[4].color.r, 1.0f, 1e-3);
  EXPECT_NEAR(runs[4].color.g, 0.0f, 1e-3);
  EXPECT_NEAR(runs[4].color.a, 128 / 255.0f, 1e-3);
  EXPECT_FLOAT_EQ(runs[2].x, 25.0f);  // "bold " is five characters of 5
  // Plain text keeps every tag as written.
  auto* plain = Label(root, {1000, 20}, "<b>x</b>");
  EXPECT_EQ(plain->visibleText(), "<b>x</b>");
}

TEST_F(TextTest, LinkUnderAPoint) {
  // Centred 200 x 20 on a 1920 x 1080 canvas: left edge 860, top 550.
  auto* t = Label<RichTextLabel>(root, {200, 20}, "see <link=\"terms\">terms</link> or <link=help>help</link>");
  // "see " takes 0 to 20 and "terms" 20 to 45, so offset 30 hits the link and 5 does not. Screen y
  // grows upwards: 545 is 5 below the top edge, inside the 10 high line.
  EXPECT_EQ(t->LinkAt({860 + 30, 545}, nullptr), "terms");
  EXPECT_EQ(t->LinkAt({860 + 5, 545}, nullptr), "");
  EXPECT_EQ(t->LinkAt({860 + 85, 545}, nullptr), "help");
  EXPECT_EQ(t->LinkAt({860 + 30, 520}, nullptr), "");  // below the line
  EXPECT_EQ(t->FindIntersectingLink({860 + 30, 545}, nullptr), 0);
}

TEST_F(TextTest, AutoSizeTakesTheLargestSizeThatFits) {
  // In 100 x 20 one line allows 22 by width but 20 by height, while two lines allow 10, so 20
  // wins. In 100 x 50 two lines reach 25, more than the 22 of one line. Height 3 fits no permitted
  // size and gives the minimum; the last rect stops at the maximum.
  struct Case {
    Vector2 rect;
    int expected;
  };
  // "aaaa bbbb" is 4.5 sizes wide on one line, or two lines of 2 sizes.
  const Case cases[] = {{{100, 20}, 20}, {{100, 50}, 25}, {{1000, 3}, 5}, {{1000, 1000}, 40}};
  for (const Case& c : cases) {
    auto* t = Label<RichTextLabel>(root, c.rect, "aaaa bbbb");
    t->SetEnableAutoSizing(true);
    t->SetFontSizeMin(5);
    t->SetFontSizeMax(40);
    t->ForceMeshUpdate();
    EXPECT_EQ(t->finalFontSize(), c.expected) << c.rect;
  }
}

TEST_F(TextTest, WrappingAndPreferredSizes) {
  auto* t = Label(root, {100, 100}, "aaaa bbbb cccc dddd eeee ffff");
  // 29 characters of 5. At width 100 a line holds 20 characters, so four words (19) fit; at 50 it
  // holds 10, so two words fit.
  EXPECT_FLOAT_EQ(t->preferredWidth(), 145.0f);
  EXPECT_EQ(t->GetPreferredValues(100).y, 20.0f);
  EXPECT_EQ(t->GetPreferredValues(50).y, 30.0f);
  EXPECT_EQ(t->GetPreferredValues(0).y, 10.0f);  // no width: one line
  EXPECT_EQ(t->GetPreferredValues("aaaa bbbb", 30.0f), Vector2(20, 20));  // another text, same settings
  ASSERT_EQ(t->lines().size(), 2u);
  EXPECT_EQ(t->lines()[1].runs[0].text, "eeee ffff");
  // A word longer than the line is split.
  auto* longWord = Label(root, {20, 100}, "abcdefghij");
  ASSERT_EQ(longWord->lines().size(), 3u);
  EXPECT_EQ(longWord->lines()[0].runs[0].text, "abcd");
  // Alignment moves lines in the rect, truncation drops lines that do not fit.
  t->SetAlignment(TextAnchor::LowerRight);
  t->ForceMeshUpdate();
  // Two lines are 20 high, so bottom alignment starts them at 100 - 20 = 80. The first is 95 wide,
  // which leaves 5 on its left.
  EXPECT_FLOAT_EQ(t->lines()[0].y, 80.0f);
  EXPECT_FLOAT_EQ(t->lines()[0].runs[0].x, 5.0f);
  t->SetText("a\nb\nc");
  t->rectTransform()->SetSizeDelta({100, 25});
  // Height 25 holds two lines of 10; the third would end at 30.
  EXPECT_EQ(t->lines().size(), 2u);
}

// Height depends on width here: the group must settle the label's width before it asks for the
// preferred height. Expanding height is off, so spare column space does not hide a wrong result.
TEST_F(TextTest, WrappedLabelInAColumnIsAsHighAsItsWidthMakesIt) {
  RectTransform* column = AddRect(root, "column", {100, 300});
  auto* v = column->gameObject()->AddComponent<VerticalLayoutGroup>();
  v->SetChildControlWidth(true);
  v->SetChildControlHeight(true);
  v->SetChildForceExpandWidth(true);
  v->SetChildForceExpandHeight(false);
  auto* t = Label(column, {500, 10}, "aaaa bbbb cccc dddd eeee ffff");
  Frame();
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().width, 100.0f);
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().height, 20.0f);
  column->SetSizeDelta({50, 300});
  Frame();
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().width, 50.0f);
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().height, 30.0f);
  t->SetText("short");
  Frame();
  EXPECT_FLOAT_EQ(t->rectTransform()->rect().height, 10.0f);
}

}  // namespace
}  // namespace ostrel::canvas
