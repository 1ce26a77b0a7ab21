#pragma once
// Text of the canvas. Measurement goes through the toolkit's ITextMetrics
// (ui::UILabel::textMetrics()), so one backend install serves both widget
// families and headless layouts are exact.
//
// With rich text on, the tags <b>, <i>, <color=#RRGGBB> / <color=#RRGGBBAA>
// and <link="id"> (each closed by its </...>) style the text; any other tag,
// and a malformed one, stays in the text as written. Text wraps at spaces (a
// word longer than the line is split), aligns by its anchor and, with best
// fit on, takes the largest whole size between the minimum and the maximum
// at which it fits the rect.

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/layout.h"
#include "platform/widgets/ui_font.h"

namespace ostrel::canvas {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

class Text : public Graphic, public ILayoutElement {
 public:
  struct Run {
    std::string text;
    float x = 0.0f;  // from the rect's left edge
    float width = 0.0f;
    bool bold = false, italic = false;
    Color color = Color::white;
    int link = -1;  // index into linkIds()
  };
  struct Line {
    float y = 0.0f;  // top of the line, down from the rect's top edge
    float width = 0.0f;
    std::vector<Run> runs;
  };

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  const std::string& font() const { return font_; }
  void SetFont(std::string name);
  int fontSize() const { return font_size_; }
  void SetFontSize(int size);
  ui::FontStyle fontStyle() const { return font_style_; }
  void SetFontStyle(ui::FontStyle style);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a);
  HorizontalWrapMode horizontalOverflow() const { return h_wrap_; }
  void SetHorizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return v_wrap_; }
  void SetVerticalOverflow(VerticalWrapMode m);
  float lineSpacing() const { return line_spacing_; }
  void SetLineSpacing(float s);
  bool supportRichText() const { return rich_; }
  void SetSupportRichText(bool v);
  bool resizeTextForBestFit() const { return best_fit_; }
  void SetResizeTextForBestFit(bool v);
  int resizeTextMinSize() const { return best_min_; }
  int resizeTextMaxSize() const { return best_max_; }
  void SetResizeTextMinSize(int v);
  void SetResizeTextMaxSize(int v);

  // The laid-out text for the current rect (laid out again when stale).
  const std::vector<Line>& lines() const;
  // The size in use after best fit.
  int finalFontSize() const;
  float lineHeight() const;
  // Visible text without tags.
  std::string visibleText() const;
  const std::vector<std::string>& linkIds() const;

  // Lays the text out now.
  void ForceMeshUpdate();
  // The size this text needs at a width (no limit when width <= 0), at the font size.
  Vector2 GetPreferredValues(float width) const;
  // The same for another text with this label's settings.
  Vector2 GetPreferredValues(std::string_view text, float width) const;

  // The link under a screen point, or -1 (camera: the canvas's event camera).
  int FindIntersectingLink(const Vector2& screenPoint, const Camera* camera) const;
  std::string LinkAt(const Vector2& screenPoint, const Camera* camera) const;

  // ILayoutElement: the unwrapped width and the height at the rect's width.
  float minWidth() const override { return 0.0f; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1.0f; }
  float minHeight() const override { return 0.0f; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1.0f; }
  int layoutPriority() const override { return 0; }

  void Populate(DrawItem& item) const override;
  void OnRectTransformDimensionsChange() override;

 protected:
  bool rich_ = false;

 private:
  struct Glyph {
    char32_t ch;
    bool bold, italic;
    Color color;
    int link;
  };
  struct Laid {
    std::vector<Line> lines;
    Vector2 size;  // widest line, total height
  };
  void Changed();
  void Parse() const;
  Laid Layout(const std::vector<Glyph>& glyphs, int size, float width, bool wrap) const;
  float Advance(const Glyph& g, int size) const;
  float LineHeightAt(int size) const;
  void Ensure() const;

  std::string text_;
  std::string font_ = "Arial";
  int font_size_ = 14;
  ui::FontStyle font_style_ = ui::FontStyle::Normal;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  HorizontalWrapMode h_wrap_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode v_wrap_ = VerticalWrapMode::Truncate;
  float line_spacing_ = 1.0f;
  bool best_fit_ = false;
  int best_min_ = 10, best_max_ = 40;

  mutable bool parsed_ = false;
  mutable std::vector<Glyph> glyphs_;
  mutable std::vector<std::string> links_;
  mutable bool laid_ = false;
  mutable Vector2 laid_for_ = Vector2(-1, -1);
  mutable std::vector<Line> lines_;
  mutable int final_size_ = 14;
  mutable float block_offset_ = 0.0f;
  mutable bool pref_width_valid_ = false;
  mutable float pref_width_ = 0.0f;
  mutable bool pref_height_valid_ = false;
  mutable float pref_height_for_ = 0.0f;
  mutable float pref_height_ = 0.0f;
};

// A text with rich tags on by default, and the calls the SDK's screens use
// (auto-size, immediate re-layout, preferred values, links).
class RichTextLabel : public Text {
 public:
  RichTextLabel() { rich_ = true; }
  bool enableAutoSizing() const { return resizeTextForBestFit(); }
  void SetEnableAutoSizing(bool v) { SetResizeTextForBestFit(v); }
  int fontSizeMin() const { return resizeTextMinSize(); }
  int fontSizeMax() const { return resizeTextMaxSize(); }
  void SetFontSizeMin(int v) { SetResizeTextMinSize(v); }
  void SetFontSizeMax(int v) { SetResizeTextMaxSize(v); }
};

}  // namespace ostrel::canvas
