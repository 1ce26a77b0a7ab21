/*
 * Turns a label's text into measured, placed lines. Setters store a value and run ProcessText,
 * which strips the mark-up, has Measure break the text into lines, applies the overflow method and
 * then aligns each line in the rectangle. Measure changes no label state, so it can be repeated at
 * smaller sizes. VisibleColors and VisibleStyles walk the same mark-up as StripSymbols, which
 * keeps their entries in step with the visible code points. The text metrics are shared by all
 * labels.
 */
#include "platform/widgets/ui_label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/math/mathf.h"
#include "platform/engine/text/utf.h"

namespace ostrel::ui {

namespace {

// Starting with the headless metrics means there is something to measure with before a backend
// installs its own.
std::shared_ptr<ITextMetrics>& Metrics() {
  static std::shared_ptr<ITextMetrics> metrics = std::make_shared<HeadlessTextMetrics>();
  return metrics;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of the mark-up symbol starting at text[pos] ('['), or 0 when it is not one.
size_t SymbolLength(std::string_view text, size_t pos) {
  // The length includes both brackets, so "[b]" gives 3. Without a closing bracket the '[' is
  // ordinary text.
  const size_t close = text.find(']', pos + 1);
  if (close == std::string_view::npos) return 0;
  const std::string_view body = text.substr(pos + 1, close - pos - 1);
  static constexpr std::string_view kFixed[] = {"b", "/b", "i", "/i", "u", "/u", "s", "/s", "sub", "/sub",
                                                "sup", "/sup", "c", "/c", "-", "/url", "/t"};
  for (std::string_view f : kFixed)
    if (body == f) return close - pos + 1;
  // Six or eight hex digits form a colour, the last two of eight being alpha. A bracketed word
  // made only of such letters, like "[facade]", therefore counts as mark-up too.
  if (body.size() == 6 || body.size() == 8) {
    if (std::all_of(body.begin(), body.end(), IsHex)) return close - pos + 1;
  }
  if (body.size() > 4 && body.substr(0, 4) == "url=") return close - pos + 1;
  return 0;
}

}  // namespace

std::string UILabel::StripSymbols(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      const size_t n = SymbolLength(text, i);
      if (n > 0) {
        i += n;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// Keeps a stack of colours with the label's own at the bottom, and emits the top one for each
// visible code point.
std::vector<Color> UILabel::VisibleColors(std::string_view text, const Color& base, bool supportEncoding) {
  std::vector<Color> out;
  std::vector<Color> stack{base};
  auto hex = [](std::string_view two) {
    return static_cast<float>(std::stoi(std::string(two), nullptr, 16)) / 255.0f;
  };
  for (size_t i = 0; i < text.size();) {
    if (supportEncoding && text[i] == '[') {
      const size_t n = SymbolLength(text, i);
      if (n > 0) {
        const std::string_view body = text.substr(i + 1, n - 2);
        if (body == "-") {
          // The base colour stays on the stack, so a surplus "[-]" does nothing and stack.back()
          // remains valid.
          if (stack.size() > 1) stack.pop_back();
        } else if ((body.size() == 6 || body.size() == 8) && std::all_of(body.begin(), body.end(), IsHex)) {
          // Tinted by the label's colour, as the label draws it.
          Color c(hex(body.substr(0, 2)), hex(body.substr(2, 2)), hex(body.substr(4, 2)),
                  body.size() == 8 ? hex(body.substr(6, 2)) : 1.0f);
          // The tint comes from the base, not from the enclosing colour, so nested colours replace
          // each other instead of multiplying.
          stack.push_back(Color(c.r * base.r, c.g * base.g, c.b * base.b, c.a * base.a));
        }
        i += n;
        continue;
      }
    }
    // One entry per code point: skip UTF-8 continuation bytes.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(stack.back());
    ++i;
  }
  return out;
}

void UILabel::SetTextMetrics(std::shared_ptr<ITextMetrics> metrics) {
  // Null restores the headless metrics. Labels already laid out keep their lines until their text
  // is processed again.
  Metrics() = metrics ? std::move(metrics) : std::make_shared<HeadlessTextMetrics>();
}

const ITextMetrics& UILabel::textMetrics() { return *Metrics(); }

std::vector<FontStyle> UILabel::VisibleStyles(std::string_view text, FontStyle base, bool supportEncoding) {
  std::vector<FontStyle> out;
  // Counters rather than flags let marks nest: in "[b][b]x[/b]y" the y is still bold. Surplus
  // closing marks stop at zero.
  int bold = 0, italic = 0;
  for (size_t i = 0; i < text.size();) {
    if (supportEncoding && text[i] == '[') {
      const size_t n = SymbolLength(text, i);
      if (n > 0) {
        const std::string_view body = text.substr(i + 1, n - 2);
        if (body == "b") ++bold;
        else if (body == "/b") bold = std::max(0, bold - 1);
        else if (body == "i") ++italic;
        else if (body == "/i") italic = std::max(0, italic - 1);
        i += n;
        continue;
      }
    }
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      int style = static_cast<int>(base);
      // Bold is 1 and italic 2, so the two combine as bits into BoldAndItalic, 3.
      if (bold > 0) style |= static_cast<int>(FontStyle::Bold);
      if (italic > 0) style |= static_cast<int>(FontStyle::Italic);
      out.push_back(static_cast<FontStyle>(style));
    }
    ++i;
  }
  return out;
}

UILabel::Layout UILabel::Measure(std::u32string_view visible, const FontInfo& font, int spacingX,
                                 int spacingY, float regionWidth, int maxLines) {
  return Measure(visible, {}, font, spacingX, spacingY, regionWidth, maxLines);
}

// Breaks each paragraph greedily: characters are added until one passes the region width, then the
// line ends at its last space, or inside the word when it has none. At size 16 the headless
// advance is 8, so "hello world" in a width of 40 becomes "hello" and "world".
UILabel::Layout UILabel::Measure(std::u32string_view visible, std::span<const FontStyle> styles,
                                 const FontInfo& font, int spacingX, int spacingY, float regionWidth, int maxLines) {
  Layout layout;
  const ITextMetrics& m = textMetrics();
  const float sx = static_cast<float>(spacingX);
  const float lh = m.LineHeight(font);
  FontInfo faces[4];
  for (int s = 0; s < 4; ++s) {
    faces[s] = font;
    faces[s].style = static_cast<FontStyle>(s);
  }
  // The face of the code point at index k of visible.
  auto faceAt = [&](size_t k) -> const FontInfo& {
    // Code points beyond the end of styles use the font's own style, which is how the overload
    // without styles works.
    return k < styles.size() ? faces[static_cast<int>(styles[k]) & 3] : font;
  };
  // A symbol of the font is its sprite scaled to the line height.
  auto advance = [&](size_t k) {
    const UIFontSymbol* symbol = UIFont::SymbolFor(font.name, visible[k]);
    return symbol != nullptr ? symbol->Advance(lh) : m.Advance(faceAt(k), visible[k]);
  };
  // Reads the preceding character, so k must be at least 1.
  auto gap = [&](size_t k) { return sx + m.Kerning(faceAt(k), visible[k - 1], visible[k]); };
  // Characters [from, to) of visible as one line.
  auto push = [&](size_t from, size_t to) {
    while (to > from && visible[to - 1] == U' ') --to;
    // Trailing spaces are cut off first, so they add nothing to the width that alignment uses.
    PrintedLine line;
    line.text = Utf32ToUtf8(visible.substr(from, to - from));
    for (size_t k = from; k < to; ++k) line.width += advance(k) + (k > from ? gap(k) : 0.0f);
    layout.lines.push_back(std::move(line));
  };
  // The small tolerance keeps rounding errors from wrapping a line that fits exactly.
  const float limit = regionWidth + 0.001f;
  size_t paraStart = 0;
  // Equality is allowed so that a final newline still gives an empty last line: "a\n" has two
  // lines.
  while (paraStart <= visible.size()) {
    size_t paraEnd = visible.find(U'\n', paraStart);
    if (paraEnd == std::u32string_view::npos) paraEnd = visible.size();
    size_t end = paraEnd;
    if (end > paraStart && visible[end - 1] == U'\r') --end;
    if (end == paraStart) {
      push(paraStart, paraStart);
    } else {
      size_t start = paraStart;
      while (start < end) {
        float w = 0.0f;
        size_t lastSpace = std::u32string_view::npos;
        size_t i = start;
        for (; i < end; ++i) {
          const float add = advance(i) + (i > start ? gap(i) : 0.0f);
          // The first character is accepted even when it is too wide, so each pass makes progress.
          // Spaces may run over the limit because they are trimmed at the line's end.
          if (i > start && w + add > limit && visible[i] != U' ') break;
          w += add;
          if (visible[i] == U' ') lastSpace = i;
        }
        if (i >= end) {
          push(start, end);
          break;
        }
        if (lastSpace != std::u32string_view::npos && lastSpace > start) {
          push(start, lastSpace);
          start = lastSpace + 1;
        } else {
          push(start, i);
          // Tells ShrinkContent that a word was split and a smaller size should be tried.
          layout.wordBroken = true;
          start = i;
        }
        while (start < end && visible[start] == U' ') ++start;
      }
    }
    if (paraEnd >= visible.size()) break;
    paraStart = paraEnd + 1;
  }
  // The loop adds one empty line even for empty text; removing it makes the measured size zero.
  if (visible.empty()) layout.lines.clear();
  // Cutting before the widths are compared keeps dropped lines out of the measured size.
  if (maxLines > 0 && static_cast<int>(layout.lines.size()) > maxLines) layout.lines.resize(maxLines);
  float maxW = 0.0f;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    layout.lines[i].y = -static_cast<float>(i) * (lh + static_cast<float>(spacingY));
    maxW = std::max(maxW, layout.lines[i].width);
  }
  const size_t n = layout.lines.size();
  // Spacing lies only between lines: three lines of 16 with spacing 2 are 3 * 16 + 2 * 2 = 52
  // high.
  layout.size = Vector2(maxW, n == 0 ? 0.0f : n * lh + (n - 1) * static_cast<float>(spacingY));
  return layout;
}

FontInfo UILabel::FontAt(int size) const {
  FontInfo f;
  f.name = fontName();
  f.size = size;
  f.style = font_style_;
  return f;
}

std::string UILabel::fontName() const {
  // A true-type font comes first, then a bitmap font, which gives the name of the dynamic font it
  // stands for if it has one, and last the plain name.
  if (true_type_font_) return true_type_font_->name();
  if (bitmap_font_) return bitmap_font_->isDynamic() ? bitmap_font_->dynamicFont->name() : bitmap_font_->name();
  return font_name_;
}

float UILabel::lineHeight() const { return textMetrics().LineHeight(FontAt(final_font_size_)); }

void UILabel::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  ProcessText();
}

void UILabel::SetBitmapFont(std::shared_ptr<UIFont> font) {
  bitmap_font_ = std::move(font);
  // Setting one kind of font drops the other, but passing null clears only this kind.
  if (bitmap_font_) true_type_font_.reset();
  ProcessText();
}

void UILabel::SetTrueTypeFont(std::shared_ptr<TrueTypeFont> font) {
  true_type_font_ = std::move(font);
  if (true_type_font_) bitmap_font_.reset();
  ProcessText();
}

void UILabel::SetFontName(std::string name) {
  font_name_ = std::move(name);
  ProcessText();
}

void UILabel::SetFontSize(int size) {
  // Zero is allowed and makes ProcessText use the bitmap font's default size, or 16 without a
  // bitmap font.
  size = Mathf::Clamp(size, 0, 256);
  if (size == font_size_) return;
  font_size_ = size;
  ProcessText();
}

void UILabel::SetFontStyle(FontStyle style) {
  font_style_ = style;
  ProcessText();
}

void UILabel::SetAlignment(Alignment a) {
  alignment_ = a;
  ProcessText();
}

void UILabel::SetOverflowMethod(Overflow o) {
  overflow_ = o;
  ProcessText();
}

void UILabel::SetSpacingX(int s) {
  spacing_x_ = s;
  ProcessText();
}

void UILabel::SetSpacingY(int s) {
  spacing_y_ = s;
  ProcessText();
}

void UILabel::SetMaxLineCount(int n) {
  max_line_count_ = std::max(0, n);
  ProcessText();
}

void UILabel::SetSupportEncoding(bool v) {
  support_encoding_ = v;
  ProcessText();
}

void UILabel::OnResize() {
  // A resize raised during the layout must not start it again.
  if (!processing_) ProcessText();
}

void UILabel::ProcessText() {
  if (processing_) return;
  processing_ = true;
  const std::u32string visible = Utf8ToUtf32(support_encoding_ ? StripSymbols(text_) : text_);
  // Built from the raw text because the marks carry the styles; the entries match the code points
  // of visible by index.
  const std::vector<FontStyle> styles = VisibleStyles(text_, font_style_, support_encoding_);
  int size = font_size_ > 0 ? font_size_ : (bitmap_font_ ? bitmap_font_->defaultSize : 16);
  const float inf = std::numeric_limits<float>::infinity();
  // With an infinite width the wrap test cannot succeed, so only newlines split the text.
  const float regionW = overflow_ == Overflow::ResizeFreely ? inf : static_cast<float>(width_);
  const float regionH = (overflow_ == Overflow::ResizeFreely || overflow_ == Overflow::ResizeHeight)
                            ? inf
                            : static_cast<float>(height_);
  Layout layout;
  if (overflow_ == Overflow::ShrinkContent) {
    // Tries each smaller size until no word is split and both line count and height fit, stopping
    // at 1. Ten characters at half the size each, in a width of 64, need 65 at size 13 and 60 at
    // 12, so 12 is taken if the height allows. No line limit is passed, as cutting lines would
    // hide that the text does not fit.
    for (;; --size) {
      layout = Measure(visible, styles, FontAt(size), spacing_x_, spacing_y_, regionW, 0);
      const bool linesFit = max_line_count_ <= 0 || static_cast<int>(layout.lines.size()) <= max_line_count_;
      if (size <= 1 || (!layout.wordBroken && linesFit && layout.size.y <= regionH + 0.001f)) break;
    }
    // Even size 1 can leave too many lines; measuring again with the limit drops them and corrects
    // the size.
    if (max_line_count_ > 0 && static_cast<int>(layout.lines.size()) > max_line_count_)
      layout = Measure(visible, styles, FontAt(size), spacing_x_, spacing_y_, regionW, max_line_count_);
  } else {
    layout = Measure(visible, styles, FontAt(size), spacing_x_, spacing_y_, regionW, max_line_count_);
    if (overflow_ == Overflow::ClampContent) {
      const float lh = textMetrics().LineHeight(FontAt(size));
      // Counts the whole lines that fit: with height 40, line height 16 and spacing 2, two lines
      // need 34 and three need 52, so two stay.
      size_t fit = 0;
      while (fit < layout.lines.size() &&
             (fit + 1) * lh + fit * static_cast<float>(spacing_y_) <= regionH + 0.001f)
        ++fit;
      if (fit < layout.lines.size()) {
        layout.lines.resize(fit);
        // The widest line may be among those removed, so the width is taken again from the rest.
        float maxW = 0.0f;
        for (const PrintedLine& l : layout.lines) maxW = std::max(maxW, l.width);
        layout.size = Vector2(maxW, fit == 0 ? 0.0f : fit * lh + (fit - 1) * static_cast<float>(spacing_y_));
      }
    }
  }
  final_font_size_ = size;
  printed_size_ = layout.size;
  lines_ = std::move(layout.lines);

  if (overflow_ == Overflow::ResizeFreely) {
    // Rounds up to whole units, with a small allowance so that 80.0005 gives 80 and not 81.
    width_ = std::max(minWidth(), Mathf::CeilToInt(printed_size_.x - 0.001f));
    height_ = std::max(minHeight(), Mathf::CeilToInt(printed_size_.y - 0.001f));
  } else if (overflow_ == Overflow::ResizeHeight) {
    height_ = std::max(minHeight(), Mathf::CeilToInt(printed_size_.y - 0.001f));
  }

  // Horizontal placement of each line inside the rectangle.
  Alignment a = alignment_;
  if (a == Alignment::Automatic) {
    // Automatic alignment follows the pivot: left below 0.25, right above 0.75, otherwise centred.
    const float px = pivotOffset().x;
    a = px < 0.25f ? Alignment::Left : (px > 0.75f ? Alignment::Right : Alignment::Center);
  }
  processed_text_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    PrintedLine& l = lines_[i];
    // Uses the width after any resizing above, so this step has to come after it.
    const float room = static_cast<float>(width_) - l.width;
    l.x = a == Alignment::Center ? room * 0.5f : (a == Alignment::Right ? room : 0.0f);
    if (i > 0) processed_text_.push_back('\n');
    processed_text_ += l.text;
  }
  processing_ = false;
  MarkAsChanged();
}

void UILabel::MakePixelPerfect() {
  UIWidget::MakePixelPerfect();
  const Overflow saved = overflow_;
  // The first pass sizes the rectangle to the unwrapped text; the second lays the text out in that
  // rectangle with the label's own overflow method.
  overflow_ = Overflow::ResizeFreely;
  ProcessText();
  overflow_ = saved;
  ProcessText();
}

}  // namespace ostrel::ui
