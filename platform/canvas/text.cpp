/*
 * Turns a UTF-8 string with optional rich-text tags into positioned lines of styled runs, used
 * both for drawing and for finding links under a point. Parse strips the tags into glyphs, Layout
 * measures and breaks them, and Ensure adds best fit, truncation and alignment for the current
 * rect. Results are cached behind flags that the setters clear, so a query rebuilds only what is
 * stale. Preferred sizes go through the same Layout, but at the set font size and without best fit
 * or truncation.
 */
#include "platform/canvas/text.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/utf.h"
#include "platform/widgets/ui_label.h"

namespace ostrel::canvas {

namespace {

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool ParseColor(std::u32string_view hex, Color& out) {
  // Takes six digits, or eight with alpha, which otherwise is 255. "ff8000" gives 255, 128, 0 and
  // so about (1, 0.502, 0, 1). On failure out is left untouched.
  if (hex.size() != 6 && hex.size() != 8) return false;
  int v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    v[i / 2] = hi * 16 + lo;
  }
  out = Color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
  return true;
}

// A link id: link="id", link='id' or link=id.
bool ParseLink(std::u32string_view body, std::string& id) {
  if (body.substr(0, 5) != U"link=") return false;
  std::u32string_view v = body.substr(5);
  // The length test keeps a lone quote from counting as both ends of a pair. Quotes that do not
  // match stay part of the id.
  if (v.size() >= 2 && (v.front() == U'"' || v.front() == U'\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  // An empty id is refused, so the caller shows the whole tag as plain text.
  if (v.empty()) return false;
  id = Utf32ToUtf8(v);
  return true;
}

// Slack for rounding in summed advances, so text still fits a rect of exactly its measured size.
constexpr float kEpsilon = 1e-3f;

}  // namespace

// For changes that can alter glyphs or measurements. It drops each cached stage and asks for a new
// layout.
void Text::Changed() {
  parsed_ = false;
  laid_ = false;
  pref_width_valid_ = pref_height_valid_ = false;
  SetLayoutDirty();
}

void Text::SetText(std::string text) {
  // Setting the same text again keeps the caches and triggers no layout.
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}
void Text::SetFont(std::string name) {
  font_ = std::move(name);
  Changed();
}
void Text::SetFontSize(int size) {
  font_size_ = std::clamp(size, 1, 1000);
  Changed();
}
void Text::SetFontStyle(ui::FontStyle style) {
  font_style_ = style;
  Changed();
}
void Text::SetAlignment(TextAnchor a) {
  alignment_ = a;
  // Alignment only shifts finished lines, so the glyphs and preferred sizes stay valid and no new
  // layout is requested.
  laid_ = false;
}
void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
  h_wrap_ = m;
  Changed();
}
void Text::SetVerticalOverflow(VerticalWrapMode m) {
  v_wrap_ = m;
  Changed();
}
void Text::SetLineSpacing(float s) {
  line_spacing_ = s;
  Changed();
}
void Text::SetSupportRichText(bool v) {
  rich_ = v;
  Changed();
}
void Text::SetResizeTextForBestFit(bool v) {
  best_fit_ = v;
  Changed();
}
void Text::SetResizeTextMinSize(int v) {
  best_min_ = std::clamp(v, 1, 1000);
  Changed();
}
void Text::SetResizeTextMaxSize(int v) {
  best_max_ = std::clamp(v, 1, 1000);
  Changed();
}

void Text::OnRectTransformDimensionsChange() {
  laid_ = false;
  // Wrapped text is as high as its width makes it.
  if (h_wrap_ == HorizontalWrapMode::Wrap) SetLayoutDirty();
}

void Text::Parse() const {
  if (parsed_) return;
  parsed_ = true;
  glyphs_.clear();
  links_.clear();
  const std::u32string s = Utf8ToUtf32(text_);
  glyphs_.reserve(s.size());
  // Counters rather than flags, so nested tags work: after two opening b tags, one closing tag
  // still leaves the text bold.
  int bold = 0, italic = 0;
  std::vector<Color> colors;
  std::vector<int> links;
  const Color base = Color::white;
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t ch = s[i];
    if (rich_ && ch == U'<') {
      const size_t close = s.find(U'>', i + 1);
      // A '<' that is never closed, like an unknown tag, falls through and appears as ordinary
      // text.
      if (close != std::u32string::npos) {
        const std::u32string_view body(s.data() + i + 1, close - i - 1);
        bool known = true;
        Color c;
        std::string id;
        if (body == U"b") {
          ++bold;
        } else if (body == U"/b") {
          // Stops at zero, so a stray closing tag does not cancel a later opening one.
          bold = std::max(0, bold - 1);
        } else if (body == U"i") {
          ++italic;
        } else if (body == U"/i") {
          italic = std::max(0, italic - 1);
        } else if (body.substr(0, 7) == U"color=#" && ParseColor(body.substr(7), c)) {
          colors.push_back(c);
        } else if (body == U"/color") {
          if (!colors.empty()) colors.pop_back();
        } else if (ParseLink(body, id)) {
          // The size before the append is the new id's index, so the first link gets 0. Glyphs
          // carry this index instead of the string.
          links.push_back(static_cast<int>(links_.size()));
          links_.push_back(std::move(id));
        } else if (body == U"/link") {
          if (!links.empty()) links.pop_back();
        } else {
          known = false;
        }
        if (known) {
          // Moves to the '>', and the loop's own increment then steps past it.
          i = close;
          continue;
        }
      }
    }
    // The innermost open color and link apply. A tag left open holds to the end of the text, and
    // -1 means no link.
    glyphs_.push_back({ch, bold > 0, italic > 0, colors.empty() ? base : colors.back(), links.empty() ? -1 : links.back()});
  }
}

float Text::Advance(const Glyph& g, int size) const {
  int style = static_cast<int>(font_style_);
  // Adds the tags' style to the component's, with 1 as the bold bit and 2 as the italic bit, so an
  // italic font with a bold tag is measured as both.
  if (g.bold) style |= 1;
  if (g.italic) style |= 2;
  return ui::UILabel::textMetrics().Advance(ui::FontInfo{font_, size, static_cast<ui::FontStyle>(style)}, g.ch);
}

float Text::LineHeightAt(int size) const {
  return ui::UILabel::textMetrics().LineHeight(ui::FontInfo{font_, size, font_style_}) * line_spacing_;
}

// Touches no cached state, so best fit and the preferred sizes can call it with trial values.
Text::Laid Text::Layout(const std::vector<Glyph>& glyphs, int size, float width, bool wrap) const {
  struct Range {
    size_t begin, end;
    float width;
  };
  std::vector<float> adv(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) adv[i] = glyphs[i].ch == U'\n' ? 0.0f : Advance(glyphs[i], size);
  std::vector<Range> ranges;
  size_t begin = 0, lastSpace = std::string::npos;
  float lineWidth = 0.0f, widthAtSpace = 0.0f;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const char32_t ch = glyphs[i].ch;
    if (ch == U'\n') {
      ranges.push_back({begin, i, lineWidth});
      begin = i + 1;
      lineWidth = 0.0f;
      lastSpace = std::string::npos;
      continue;
    }
    // Repeats because what is carried to the new line may still be too wide. Requiring i > begin
    // leaves at least one glyph on each broken line, so a very narrow width cannot loop forever.
    while (wrap && i > begin && lineWidth + adv[i] > width + kEpsilon) {
      // Breaks at the last space and drops that space. With advances of 10 and a width of 50, "abc
      // defg" overflows at "e": "abc" is stored with width 30, and the new line restarts at "d"
      // with 10 before "e" is added.
      if (lastSpace != std::string::npos && lastSpace >= begin && ch != U' ') {
        ranges.push_back({begin, lastSpace, widthAtSpace});
        begin = lastSpace + 1;
        lastSpace = std::string::npos;
        lineWidth = 0.0f;
        for (size_t k = begin; k < i; ++k) lineWidth += adv[k];
      } else if (ch == U' ') {
        // A space at the end of a full line is where it breaks.
        ranges.push_back({begin, i, lineWidth});
        begin = i + 1;
        lineWidth = 0.0f;
        lastSpace = std::string::npos;
        break;
      } else {
        // A word with no space before it on this line is split just before the glyph that does not
        // fit.
        ranges.push_back({begin, i, lineWidth});
        begin = i;
        lineWidth = 0.0f;
        lastSpace = std::string::npos;
      }
    }
    if (begin > i) continue;  // the space that broke the line
    if (ch == U' ') {
      lastSpace = i;
      // Taken before the space is added, so a line that breaks here does not count its trailing
      // space.
      widthAtSpace = lineWidth;
    }
    lineWidth += adv[i];
  }
  // Added unconditionally, so empty text still makes one line and a final newline makes an empty
  // last one.
  ranges.push_back({begin, glyphs.size(), lineWidth});

  Laid laid;
  const float lh = LineHeightAt(size);
  float y = 0.0f;
  for (const Range& r : ranges) {
    Line line;
    line.y = y;
    line.width = r.width;
    float x = 0.0f;
    for (size_t k = r.begin; k < r.end; ++k) {
      const Glyph& g = glyphs[k];
      // Neighbouring glyphs that look alike and share a link merge into one run, and any
      // difference starts a new run at the current x.
      if (line.runs.empty() || line.runs.back().bold != g.bold || line.runs.back().italic != g.italic ||
          line.runs.back().color != g.color || line.runs.back().link != g.link) {
        Run run;
        run.x = x;
        run.bold = g.bold;
        run.italic = g.italic;
        run.color = g.color;
        run.link = g.link;
        line.runs.push_back(std::move(run));
      }
      AppendUtf8(line.runs.back().text, g.ch);
      line.runs.back().width += adv[k];
      x += adv[k];
    }
    laid.size.x = std::max(laid.size.x, r.width);
    laid.lines.push_back(std::move(line));
    y += lh;
  }
  laid.size.y = y;
  return laid;
}

void Text::Ensure() const {
  Parse();
  const Rect r = rectTransform()->rect();
  // The layout depends on the rect's size, so a resize is caught here even if no setter ran.
  if (laid_ && laid_for_ == r.size()) return;
  laid_ = true;
  laid_for_ = r.size();
  const bool wrap = h_wrap_ == HorizontalWrapMode::Wrap;
  int size = font_size_;
  Laid laid;
  if (best_fit_) {
    // The largest whole size that fits; the minimum when none does.
    int lo = std::min(best_min_, best_max_), hi = std::max(best_min_, best_max_);
    int best = lo;
    // A binary search that takes any size above a failing one to fail too. For 10 to 40 it tries
    // 25 first, then 33 if that fits or 17 if it does not.
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      const Laid t = Layout(glyphs_, mid, r.width, wrap);
      // Width is not tested when wrapping, because Layout has already broken the lines to it.
      const bool fits = t.size.y <= r.height + kEpsilon && (wrap || t.size.x <= r.width + kEpsilon);
      if (fits) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = best;
  }
  laid = Layout(glyphs_, size, r.width, wrap);
  final_size_ = size;
  const float lh = LineHeightAt(size);
  if (v_wrap_ == VerticalWrapMode::Truncate) {
    size_t keep = 0;
    while (keep < laid.lines.size() && (keep + 1) * lh <= r.height + kEpsilon) ++keep;
    laid.lines.resize(keep);
    laid.size.y = keep * lh;
  }
  const int a = static_cast<int>(alignment_);
  // The anchor counts across each row of three, then down. A value of 5 gives ax = 1 and ay = 0.5,
  // the right edge at middle height.
  const float ax = (a % 3) * 0.5f, ay = (a / 3) * 0.5f;
  // Negative when the text is taller than the rect, so middle-aligned text spills equally above
  // and below.
  block_offset_ = (r.height - laid.size.y) * ay;
  for (Line& line : laid.lines) {
    line.y += block_offset_;
    const float dx = (r.width - line.width) * ax;
    for (Run& run : line.runs) run.x += dx;
  }
  lines_ = std::move(laid.lines);
}

const std::vector<Text::Line>& Text::lines() const {
  // The returned reference is to the cache, whose contents are replaced by the next rebuild.
  Ensure();
  return lines_;
}

int Text::finalFontSize() const {
  Ensure();
  return final_size_;
}

float Text::lineHeight() const { return LineHeightAt(finalFontSize()); }

std::string Text::visibleText() const {
  // Needs only the parsed glyphs, so it works without a layout and includes lines that truncation
  // would hide.
  Parse();
  std::string out;
  for (const Glyph& g : glyphs_) AppendUtf8(out, g.ch);
  return out;
}

const std::vector<std::string>& Text::linkIds() const {
  Parse();
  return links_;
}

void Text::ForceMeshUpdate() {
  // Clearing both flags forces a fresh parse and measurement even when the text and rect are
  // unchanged.
  parsed_ = false;
  laid_ = false;
  Ensure();
}

Vector2 Text::GetPreferredValues(float width) const {
  Parse();
  // A width of zero or less means no limit, so the text breaks only at newlines.
  const bool wrap = h_wrap_ == HorizontalWrapMode::Wrap && width > 0.0f;
  return Layout(glyphs_, font_size_, width, wrap).size;
}

Vector2 Text::GetPreferredValues(std::string_view text, float width) const {
  // Measures with a temporary Text that borrows this one's settings, leaving its own glyphs and
  // lines alone. The fields are written directly, so the probe requests no layout.
  Text probe;
  probe.text_ = std::string(text);
  probe.font_ = font_;
  probe.font_size_ = font_size_;
  probe.font_style_ = font_style_;
  probe.h_wrap_ = h_wrap_;
  probe.line_spacing_ = line_spacing_;
  probe.rich_ = rich_;
  return probe.GetPreferredValues(width);
}

float Text::preferredWidth() const {
  if (!pref_width_valid_) {
    Parse();
    pref_width_ = Layout(glyphs_, font_size_, 0.0f, false).size.x;
    pref_width_valid_ = true;
  }
  return pref_width_;
}

float Text::preferredHeight() const {
  const float width = rectTransform()->rect().width;
  // Keyed to the width as well as the flag, because wrapped text changes height with it.
  if (!pref_height_valid_ || pref_height_for_ != width) {
    pref_height_ = GetPreferredValues(width).y;
    pref_height_for_ = width;
    pref_height_valid_ = true;
  }
  return pref_height_;
}

int Text::FindIntersectingLink(const Vector2& screenPoint, const Camera* camera) const {
  const RectTransform* rt = rectTransform();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, camera, local)) return -1;
  const Rect r = rt->rect();
  const float lh = lineHeight();
  for (const Line& line : lines()) {
    // Line offsets grow downwards from the top while local y grows upwards. With yMax 50, an
    // offset of 20 and a height of 20, the line covers 30 down to 10.
    const float top = r.yMax() - line.y, bottom = top - lh;
    if (local.y > top || local.y < bottom) continue;
    for (const Run& run : line.runs) {
      if (run.link < 0) continue;
      // Run positions are relative to the rect's left edge, so xMin brings them into local space.
      const float x0 = r.xMin() + run.x;
      if (local.x >= x0 && local.x <= x0 + run.width) return run.link;
    }
  }
  return -1;
}

std::string Text::LinkAt(const Vector2& screenPoint, const Camera* camera) const {
  const int i = FindIntersectingLink(screenPoint, camera);
  // The range check turns a miss, which is -1, into an empty string.
  return i >= 0 && i < static_cast<int>(links_.size()) ? links_[static_cast<size_t>(i)] : std::string();
}

void Text::Populate(DrawItem& item) const {
  const Rect r = rectTransform()->rect();
  // The item's corners already place the rect in the world; runs follow them.
  const Vector3 origin = item.corners[0];
  // World-space step for one local unit along the rect's bottom edge, and likewise for up along
  // its left edge. A rect without width or height gives a zero step instead of a division by zero.
  const Vector3 across = r.width != 0.0f ? (item.corners[3] - item.corners[0]) * (1.0f / r.width) : Vector3::zero;
  const Vector3 up = r.height != 0.0f ? (item.corners[1] - item.corners[0]) * (1.0f / r.height) : Vector3::zero;
  // Falls back to the transform's scale when the rect has no width to measure it by.
  const float scale = across.magnitude() > 0.0f ? across.magnitude() : transform()->lossyScale().x;
  const float lh = lineHeight();
  const int size = finalFontSize();
  for (const Line& line : lines()) {
    for (const Run& run : line.runs) {
      TextRun out;
      out.text = run.text;
      // Line offsets run down from the top but corner 0 is at the bottom, so the offset is
      // subtracted: at height 100, a line at 20 starts 80 units up.
      out.origin = origin + across * run.x + up * (r.height - line.y);
      out.width = run.width;
      out.lineHeight = lh;
      out.scale = scale;
      out.font = font_;
      out.fontSize = size;
      // The tag's style and the component's are joined again here, since runs record only what the
      // tags asked for.
      out.bold = run.bold || font_style_ == ui::FontStyle::Bold || font_style_ == ui::FontStyle::BoldAndItalic;
      out.italic = run.italic || font_style_ == ui::FontStyle::Italic || font_style_ == ui::FontStyle::BoldAndItalic;
      out.color = run.color * item.color;
      if (run.link >= 0) out.link = links_[static_cast<size_t>(run.link)];
      item.textRuns.push_back(std::move(out));
    }
  }
}

}  // namespace ostrel::canvas
