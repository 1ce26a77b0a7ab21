/*
 * Exercises the real TrueType font library and the text metrics built on it, then checks that
 * labels lay out with those metrics once they are installed. The fixture opens a new library for
 * each test and skips when that fails, so a machine without the fonts reports no failures. Label
 * metrics, the forced fallback switch and the fallback path variable are process-wide, so whatever
 * changes them has to put them back.
 */
#include "platform/render/fonts.h"

#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/core/log_capture.h"

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/ui_label.h"

namespace ostrel::render {
namespace {

class FontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies can use the library
    // without checking it.
    if (!fonts.Open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  // The setter is static, so metrics installed by one test would otherwise still be in force for
  // labels in the next one.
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
  // Twice the size gives about twice the advance; the tolerance of two pixels leaves room for
  // rounding.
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
  // The headless metrics are fixed-width: 11 characters at 10 units each, half the font size, with
  // no kerning.
  EXPECT_FLOAT_EQ(fixedSize.x, 11 * 10.0f);

  auto metrics = std::make_shared<TtfTextMetrics>(fonts);
  ui::UILabel::SetTextMetrics(metrics);
  // The text itself has not changed, so the layout is run again by hand to pick up the new
  // metrics.
  label->ProcessText();
  const ui::FontInfo font{label->fontName(), 20, ui::FontStyle::Normal};
  float expected = 0;
  const std::u32string text = U"AVAVAV iiii";
  // Kerning belongs to a pair, so the first character adds its advance alone.
  for (size_t i = 0; i < text.size(); ++i)
    expected += metrics->Advance(font, text[i]) + (i > 0 ? metrics->Kerning(font, text[i - 1], text[i]) : 0.0f);
  EXPECT_FLOAT_EQ(label->printedSize().x, expected);
  EXPECT_NE(label->printedSize().x, fixedSize.x);
  EXPECT_FLOAT_EQ(label->printedSize().y, metrics->LineHeight(font));
}

// The fallback face draws what DejaVu lacks, and opens only when a glyph needs it.
TEST_F(FontsTest, HanAndHangulComeFromTheFallbackFaceOpenedAtFirstNeed) {
  if (!std::filesystem::exists(FontLibrary::FallbackPath())) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
  const ui::FontInfo font{"DejaVuSans", 24, ui::FontStyle::Normal};
  TtfTextMetrics metrics(fonts);
  // Accented Latin and Cyrillic are in the primary face, so measuring them must not open the
  // fallback.
  for (char32_t ch : std::u32string(U"Hello, Français čeština русский")) metrics.Advance(font, ch);
  EXPECT_FALSE(fonts.fallbackOpened());
  TTF_Font* primary = fonts.Get(font);
  for (char32_t ch : std::u32string(U"中文한국어")) {
    TTF_Font* face = fonts.GetFor(font, ch);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(TTF_GlyphIsProvided32(primary, ch));
    EXPECT_TRUE(TTF_GlyphIsProvided32(face, ch)) << static_cast<uint32_t>(ch);
    EXPECT_GT(metrics.Advance(font, ch), 10.0f);
  }
  EXPECT_TRUE(fonts.fallbackOpened());
  // An open fallback does not take over glyphs that the primary face has.
  EXPECT_EQ(fonts.GetFor(font, U'é'), primary);
  // Forced, the fallback face draws everything it has.
  ui::FontFallback::SetForced(true);
  EXPECT_EQ(fonts.GetFor(font, U'é'), fonts.Fallback(font));
  EXPECT_EQ(fonts.GetFor(font, U'中'), fonts.Fallback(font));
  ui::FontFallback::SetForced(false);
}

TEST_F(FontsTest, AMissingFallbackIsOneErrorAndLabelsKeepTheirFace) {
  const char* before = std::getenv("VARN_FALLBACK_FONT");
  // The value is copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  setenv("VARN_FALLBACK_FONT", "/nonexistent/fallback.ttc", 1);
  LogCapture log;
  const ui::FontInfo font{"DejaVuSans", 20, ui::FontStyle::Normal};
  TTF_Font* primary = fonts.Get(font);
  EXPECT_EQ(fonts.GetFor(font, U'中'), primary);
  EXPECT_EQ(fonts.GetFor(font, U'한'), primary);
  // Two different characters needed the fallback, so a count of one shows that the failure is not
  // reported per glyph.
  EXPECT_EQ(log.Count(LogType::Error), 1u);
  EXPECT_TRUE(log.Contains("fonts-wqy-microhei"));
  if (before) setenv("VARN_FALLBACK_FONT", saved.c_str(), 1); else unsetenv("VARN_FALLBACK_FONT");
}

}  // namespace
}  // namespace ostrel::render
