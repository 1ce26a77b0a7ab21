#include "platform/render/fonts.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/ui_label.h"

namespace ostrel::render {
namespace {

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fonts.Open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  void TearDown() override { ui::UILabel::SetTextMetrics(nullptr); }
  FontLibrary fonts;
};

TEST_F(FontsTest, RealMetricsDifferFromTheHeadlessOnesAndAreProportional) {
  TtfTextMetrics real(fonts);
  ui::HeadlessTextMetrics fixed;
  const ui::FontInfo font{"Arial", 20, ui::FontStyle::Normal};
  EXPECT_LT(real.Advance(font, U'i'), real.Advance(font, U'W'));
  EXPECT_NE(real.Advance(font, U'W'), fixed.Advance(font, U'W'));
  EXPECT_GT(real.LineHeight(font), 20.0f);  // the font's line skip, not its size
  // Bold is wider; a larger size is wider still.
  const ui::FontInfo bold{"Arial", 20, ui::FontStyle::Bold};
  const ui::FontInfo big{"Arial", 40, ui::FontStyle::Normal};
  EXPECT_GT(real.Advance(bold, U'm'), real.Advance(font, U'm'));
  EXPECT_NEAR(real.Advance(big, U'm'), 2 * real.Advance(font, U'm'), 2.0f);
  // "AV" kerns closer in DejaVu Sans; other pairs keep their advance.
  EXPECT_LT(real.Kerning(font, U'A', U'V'), 0.0f);
  EXPECT_EQ(real.Kerning(font, U'x', U'x'), 0.0f);
  // Families by name.
  EXPECT_NE(fonts.Get({"Courier Mono", 20, ui::FontStyle::Normal}), fonts.Get(font));
  EXPECT_EQ(fonts.Get({"Something Else", 20, ui::FontStyle::Normal}), fonts.Get(font));
}

TEST_F(FontsTest, LabelsLayOutWithTheInstalledMetrics) {
  Engine engine;
  auto* label = GameObject::Create("Label")->AddComponent<ui::UILabel>();
  label->SetOverflowMethod(ui::UILabel::Overflow::ResizeFreely);
  label->SetFontSize(20);
  label->SetText("AVAVAV iiii");
  engine.Tick(0.02f);
  const Vector2 fixedSize = label->printedSize();
  EXPECT_FLOAT_EQ(fixedSize.x, 11 * 10.0f);

  auto metrics = std::make_shared<TtfTextMetrics>(fonts);
  ui::UILabel::SetTextMetrics(metrics);
  label->ProcessText();
  const ui::FontInfo font{label->fontName(), 20, ui::FontStyle::Normal};
  float expected = 0;
  const std::u32string text = U"AVAVAV iiii";
  for (size_t i = 0; i < text.size(); ++i)
    expected += metrics->Advance(font, text[i]) + (i > 0 ? metrics->Kerning(font, text[i - 1], text[i]) : 0.0f);
  EXPECT_FLOAT_EQ(label->printedSize().x, expected);
  EXPECT_NE(label->printedSize().x, fixedSize.x);
  EXPECT_FLOAT_EQ(label->printedSize().y, metrics->LineHeight(font));
}

}  // namespace
}  // namespace ostrel::render
