#pragma once
// A text widget. The text is measured with the installed ITextMetrics and
// laid out by the overflow method: shrunk to fit, clamped to the rectangle,
// or the rectangle resized to the text (freely or only in height). Mark-up
// ("[b]", "[i]", "[u]", "[s]", "[sub]", "[sup]", "[c]", "[-]", "[RRGGBB]",
// "[RRGGBBAA]", "[url=...]" and their closing forms) is not measured; the
// text inside "[b]...[/b]" and "[i]...[/i]" is measured (and drawn) in the
// bold and italic faces.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_font.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

class UILabel : public UIWidget {
 public:
  enum class Overflow { ShrinkContent = 0, ClampContent = 1, ResizeFreely = 2, ResizeHeight = 3 };
  enum class Alignment { Automatic = 0, Left = 1, Center = 2, Right = 3, Justified = 4 };
  enum class Crispness { Never = 0, OnDesktop = 1, Always = 2 };
  enum class Effect { None = 0, Shadow = 1, Outline = 2, Outline8 = 3 };

  struct PrintedLine {
    std::string text;  // visible characters of the line
    float x = 0.0f;    // left edge relative to the rectangle's left
    float y = 0.0f;    // top edge relative to the rectangle's top (0, then negative)
    float width = 0.0f;
  };

  const std::string& text() const { return text_; }
  void SetText(std::string text);

  std::shared_ptr<UIFont> bitmapFont() const { return bitmap_font_; }
  void SetBitmapFont(std::shared_ptr<UIFont> font);
  std::shared_ptr<TrueTypeFont> trueTypeFont() const { return true_type_font_; }
  void SetTrueTypeFont(std::shared_ptr<TrueTypeFont> font);
  // The name of the font in use (true-type first).
  std::string fontName() const;
  // A label without a font asset still measures by name.
  void SetFontName(std::string name);

  int fontSize() const { return font_size_; }
  void SetFontSize(int size);
  FontStyle fontStyle() const { return font_style_; }
  void SetFontStyle(FontStyle style);
  // The size after shrinking.
  int finalFontSize() const { return final_font_size_; }

  Alignment alignment() const { return alignment_; }
  void SetAlignment(Alignment a);
  Overflow overflowMethod() const { return overflow_; }
  void SetOverflowMethod(Overflow o);
  int spacingX() const { return spacing_x_; }
  void SetSpacingX(int s);
  int spacingY() const { return spacing_y_; }
  void SetSpacingY(int s);
  // 0 means no limit.
  int maxLineCount() const { return max_line_count_; }
  void SetMaxLineCount(int n);
  bool supportEncoding() const { return support_encoding_; }
  void SetSupportEncoding(bool v);

  Crispness keepCrispWhenShrunk = Crispness::OnDesktop;
  Effect effectStyle = Effect::None;
  Color effectColor = Color::black;
  Vector2 effectDistance = Vector2(1.0f, 1.0f);

  // Size of the laid-out text at the final font size.
  Vector2 printedSize() const { return printed_size_; }
  // The visible text as laid out, lines joined by "\n".
  const std::string& processedText() const { return processed_text_; }
  const std::vector<PrintedLine>& printedLines() const { return lines_; }
  float lineHeight() const;

  // Lays the text out again now (it also happens on every change).
  void ProcessText();
  // Sets the rectangle to the text's size.
  void MakePixelPerfect() override;

  // The text without mark-up.
  static std::string StripSymbols(std::string_view text);
  // The colour of each visible code point of text (in StripSymbols order):
  // base, or a "[RRGGBB]" / "[RRGGBBAA]" colour times base until its "[-]".
  static std::vector<Color> VisibleColors(std::string_view text, const Color& base, bool supportEncoding = true);
  // The face of each visible code point (in StripSymbols order): base, made
  // bold inside "[b]...[/b]" and italic inside "[i]...[/i]" (they nest).
  static std::vector<FontStyle> VisibleStyles(std::string_view text, FontStyle base, bool supportEncoding = true);

  // Measures text in a region as a label would; lines beyond maxLines (0 no
  // limit) are dropped. Returns the printed size.
  struct Layout {
    std::vector<PrintedLine> lines;
    Vector2 size;
    bool wordBroken = false;  // a word had to be split to fit the width
  };
  static Layout Measure(std::u32string_view visible, const FontInfo& font, int spacingX, int spacingY,
                        float regionWidth, int maxLines);
  // The same with a face per visible code point (font.style where styles is short).
  static Layout Measure(std::u32string_view visible, std::span<const FontStyle> styles, const FontInfo& font,
                        int spacingX, int spacingY, float regionWidth, int maxLines);

  static void SetTextMetrics(std::shared_ptr<ITextMetrics> metrics);
  static const ITextMetrics& textMetrics();

 protected:
  void OnResize() override;
  void OnStart() override { ProcessText(); }

 private:
  FontInfo FontAt(int size) const;

  std::string text_;
  std::shared_ptr<UIFont> bitmap_font_;
  std::shared_ptr<TrueTypeFont> true_type_font_;
  std::string font_name_;
  int font_size_ = 16;
  FontStyle font_style_ = FontStyle::Normal;
  int final_font_size_ = 16;
  Alignment alignment_ = Alignment::Automatic;
  Overflow overflow_ = Overflow::ShrinkContent;
  int spacing_x_ = 0;
  int spacing_y_ = 0;
  int max_line_count_ = 0;
  bool support_encoding_ = true;
  Vector2 printed_size_ = Vector2::zero;
  std::string processed_text_;
  std::vector<PrintedLine> lines_;
  bool processing_ = false;
};

}  // namespace ostrel::ui
