#pragma once
// Real fonts for the window backend: the DejaVu families from Debian's
// fonts-dejavu-core, opened through SDL2_ttf per family, style and pixel
// size. Every font name the game uses maps to a family: names with "Mono"
// to DejaVu Sans Mono, with "Serif" to DejaVu Serif, the rest to DejaVu Sans.
// TtfTextMetrics gives the widget toolkit the advances, kerning and line
// heights of the fonts the backend draws with.
//
// Han and Hangul come from a fallback face (WenQuanYi Micro Hei of Debian's
// fonts-wqy-microhei), opened at the first glyph the chosen face lacks so that
// a start without such text never pays for it. Text is measured and drawn
// glyph by glyph with the face that provides each glyph; with
// ui::FontFallback::forced() the fallback face is asked first.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "platform/widgets/ui_font.h"

typedef struct _TTF_Font TTF_Font;

namespace ostrel::render {

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Looks for the fonts in folder, else in $VARN_FONT_DIR, else in the
  // package's folder. False, with a logged error, when no regular face is found.
  bool Open(const std::string& folder = "");
  bool available() const { return !regular_.empty(); }
  const std::string& folder() const { return folder_; }

  // The face for a label's font at its size in pixels (1..512); null when
  // no font is available.
  TTF_Font* Get(const ui::FontInfo& font);
  // The face that draws ch: the chosen face when it has the glyph, else the
  // fallback face when that has it, else the chosen face (drawn as nothing).
  TTF_Font* GetFor(const ui::FontInfo& font, char32_t ch);
  // The fallback face at the font's size; null (one logged error) without the file.
  TTF_Font* Fallback(const ui::FontInfo& font);
  // Whether the fallback file has been looked for and opened (tests, benchmarks).
  bool fallbackOpened() const { return !fallback_file_.empty(); }
  // Where the fallback face is looked for: $VARN_FALLBACK_FONT, else the package's file.
  static std::string FallbackPath();

 private:
  std::string FileFor(const std::string& name, ui::FontStyle style, bool* synthesise) const;

  std::string folder_;
  std::string regular_;
  std::map<std::tuple<std::string, int, int>, TTF_Font*> open_;     // by file, size and style
  std::map<std::tuple<std::string, int, int>, TTF_Font*> by_name_;  // by the label's font name
  bool ttf_started_ = false;
  bool fallback_tried_ = false;
  std::string fallback_file_;
  std::map<std::pair<int, int>, TTF_Font*> fallback_open_;  // by size and style
};

class TtfTextMetrics : public ui::ITextMetrics {
 public:
  explicit TtfTextMetrics(FontLibrary& fonts) : fonts_(fonts) {}
  float Advance(const ui::FontInfo& font, char32_t ch) const override;
  float LineHeight(const ui::FontInfo& font) const override;
  float Kerning(const ui::FontInfo& font, char32_t previous, char32_t next) const override;

 private:
  FontLibrary& fonts_;
  mutable std::map<std::pair<const void*, char32_t>, float> advances_;
  ui::HeadlessTextMetrics fallback_;
};

}  // namespace ostrel::render
