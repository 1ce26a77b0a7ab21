/*
 * Finds, opens and caches SDL_ttf fonts, and measures text with them. Open must succeed before Get
 * returns a font; until then the metrics answer with the headless values. Get resolves a label's
 * font name to a file and keeps one open font per file, size and style, while GetFor decides per
 * character between that face and the fallback face. TtfTextMetrics measures through the same
 * choice, so widths belong to the face that provides each glyph. Fonts stay open until the library
 * is destroyed, so returned pointers must not be used after that.
 */
#include "platform/render/fonts.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/core/debug.h"

namespace ostrel::render {

namespace {

constexpr const char* kPackageFolder = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Only s is lowercased, so part has to be given in lower case.
bool Contains(const std::string& s, const char* part) {
  std::string lower = s;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(part) != std::string::npos;
}

}  // namespace

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary() {
  // open_ and fallback_open_ own the fonts. by_name_ only repeats pointers from open_, sometimes
  // the same one under several names, so closing through it would close a font twice.
  for (auto& [key, font] : open_)
    if (font != nullptr) TTF_CloseFont(font);
  open_.clear();
  for (auto& [key, font] : fallback_open_)
    if (font != nullptr) TTF_CloseFont(font);
  fallback_open_.clear();
  by_name_.clear();
  // Comes last, because fonts have to be closed before SDL_ttf shuts down.
  if (ttf_started_) TTF_Quit();
}

bool FontLibrary::Open(const std::string& folder) {
  std::vector<std::string> candidates;
  if (!folder.empty()) candidates.push_back(folder);
  if (const char* env = std::getenv("VARN_FONT_DIR"); env != nullptr && *env != '\0') candidates.emplace_back(env);
  candidates.emplace_back(kPackageFolder);
  // The first folder holding the regular face wins. The error_code overload makes an unreadable or
  // absent folder count as a miss without throwing.
  for (const std::string& dir : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "DejaVuSans.ttf", ec)) {
      folder_ = dir;
      regular_ = (std::filesystem::path(dir) / "DejaVuSans.ttf").string();
      break;
    }
  }
  if (regular_.empty()) {
    Debug::LogError("No font found (DejaVuSans.ttf in " + std::string(kPackageFolder) +
                    "); labels keep the fixed headless metrics");
    return false;
  }
  if (!ttf_started_) {
    if (TTF_Init() != 0) {
      Debug::LogError(std::string("SDL_ttf cannot start: ") + TTF_GetError());
      // available() looks only at regular_, so clearing it keeps Get from trying to open fonts
      // without SDL_ttf.
      regular_.clear();
      return false;
    }
    ttf_started_ = true;
  }
  return true;
}

std::string FontLibrary::FileFor(const std::string& name, ui::FontStyle style, bool* synthesise) const {
  std::string family = "DejaVuSans";
  // Mono is tested first, so a name with both "Sans" and "Mono" gets the monospaced family. "Sans
  // Serif" contains "serif" too, which is why the next test excludes names with "sans".
  if (Contains(name, "mono"))
    family = "DejaVuSansMono";
  else if (Contains(name, "serif") && !Contains(name, "sans"))
    family = "DejaVuSerif";
  const bool bold = style == ui::FontStyle::Bold || style == ui::FontStyle::BoldAndItalic;
  const std::filesystem::path dir(folder_);
  std::error_code ec;
  const std::string boldFile = (dir / (family + "-Bold.ttf")).string();
  // A real bold file is preferred. Without one, the plain file is returned with synthesise set,
  // and Get lets SDL_ttf thicken the glyphs.
  if (bold && std::filesystem::is_regular_file(boldFile, ec)) {
    *synthesise = false;
    return boldFile;
  }
  *synthesise = bold;
  const std::string plain = (dir / (family + ".ttf")).string();
  // A family missing from the folder falls back to the regular face, whose presence Open has
  // checked.
  return std::filesystem::is_regular_file(plain, ec) ? plain : regular_;
}

TTF_Font* FontLibrary::Get(const ui::FontInfo& font) {
  if (!available()) return nullptr;
  const int size = std::clamp(font.size, 1, 512);
  // Asked for every character measured: answer from the cache first.
  const auto byName = std::make_tuple(font.name, size, static_cast<int>(font.style));
  // A stored null counts as a hit too, so a font that failed to open is not retried or logged
  // again for every character.
  if (auto it = by_name_.find(byName); it != by_name_.end()) return it->second;
  bool synthBold = false;
  const std::string file = FileFor(font.name, font.style, &synthBold);
  // The second cache goes by file, so different label names that resolve to the same file, size
  // and style share one open font.
  const auto key = std::make_tuple(file, size, static_cast<int>(font.style));
  TTF_Font* f = nullptr;
  if (auto it = open_.find(key); it != open_.end()) {
    f = it->second;
  } else {
    f = TTF_OpenFont(file.c_str(), size);
    if (f == nullptr) {
      Debug::LogError("Cannot open font " + file + ": " + TTF_GetError());
    } else {
      int style = TTF_STYLE_NORMAL;
      if (synthBold) style |= TTF_STYLE_BOLD;
      // Italic is slanted by SDL_ttf in each case, since FileFor looks only for bold files.
      if (font.style == ui::FontStyle::Italic || font.style == ui::FontStyle::BoldAndItalic) style |= TTF_STYLE_ITALIC;
      TTF_SetFontStyle(f, style);
      TTF_SetFontKerning(f, 1);
    }
    open_[key] = f;
  }
  by_name_[byName] = f;
  return f;
}

std::string FontLibrary::FallbackPath() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VARN_FALLBACK_FONT"); env != nullptr && *env != '\0') return env;
  return kFallbackFile;
}

TTF_Font* FontLibrary::Fallback(const ui::FontInfo& font) {
  if (!available()) return nullptr;
  if (!fallback_tried_) {
    // Set before the search, so a missing file is looked for and logged only once.
    fallback_tried_ = true;
    const std::string path = FallbackPath();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
      fallback_file_ = path;
    else
      Debug::LogError("No fallback font at " + path + " (fonts-wqy-microhei); Han and Hangul are not drawn");
  }
  if (fallback_file_.empty()) return nullptr;
  const int size = std::clamp(font.size, 1, 512);
  // The font name is not part of the key, because one fallback file serves all names.
  const auto key = std::make_pair(size, static_cast<int>(font.style));
  if (auto it = fallback_open_.find(key); it != fallback_open_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(fallback_file_.c_str(), size);
  if (f == nullptr) {
    Debug::LogError("Cannot open font " + fallback_file_ + ": " + TTF_GetError());
  } else {
    int style = TTF_STYLE_NORMAL;
    // No separate bold file is looked for here, so bold is synthesised as well.
    if (font.style == ui::FontStyle::Bold || font.style == ui::FontStyle::BoldAndItalic) style |= TTF_STYLE_BOLD;
    if (font.style == ui::FontStyle::Italic || font.style == ui::FontStyle::BoldAndItalic) style |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(f, style);
    TTF_SetFontKerning(f, 1);
  }
  fallback_open_[key] = f;
  return f;
}

TTF_Font* FontLibrary::GetFor(const ui::FontInfo& font, char32_t ch) {
  TTF_Font* primary = Get(font);
  if (primary == nullptr) return nullptr;
  // Line breaks and blanks take the chosen face: they set no glyph of their own.
  if (ch < 0x80) return primary;
  // Forced mode reverses the order: the fallback face is asked first, and the chosen face serves
  // only what it lacks.
  if (ui::FontFallback::forced()) {
    TTF_Font* fallback = Fallback(font);
    if (fallback != nullptr && TTF_GlyphIsProvided32(fallback, ch)) return fallback;
    return primary;
  }
  if (TTF_GlyphIsProvided32(primary, ch)) return primary;
  TTF_Font* fallback = Fallback(font);
  if (fallback != nullptr && TTF_GlyphIsProvided32(fallback, ch)) return fallback;
  return primary;
}

float TtfTextMetrics::Advance(const ui::FontInfo& font, char32_t ch) const {
  TTF_Font* f = fonts_.GetFor(font, ch);
  if (f == nullptr) return fallback_.Advance(font, ch);
  // The pointer alone stands for file, size and style, as each combination has its own open font.
  // This holds because the library keeps its fonts open, so it has to outlive these metrics.
  const auto key = std::make_pair(static_cast<const void*>(f), ch);
  if (auto it = advances_.find(key); it != advances_.end()) return it->second;
  int minx, maxx, miny, maxy, advance = 0;
  // A glyph without metrics takes no width, and that zero is cached like other results.
  if (TTF_GlyphMetrics32(f, ch, &minx, &maxx, &miny, &maxy, &advance) != 0) advance = 0;
  advances_[key] = static_cast<float>(advance);
  return static_cast<float>(advance);
}

float TtfTextMetrics::LineHeight(const ui::FontInfo& font) const {
  // Uses the label's chosen face even when some glyphs come from the fallback, so line spacing
  // does not depend on the text.
  TTF_Font* f = fonts_.Get(font);
  return f == nullptr ? fallback_.LineHeight(font) : static_cast<float>(TTF_FontLineSkip(f));
}

float TtfTextMetrics::Kerning(const ui::FontInfo& font, char32_t previous, char32_t next) const {
  TTF_Font* f = fonts_.GetFor(font, previous);
  // Kerning only between glyphs of one face.
  if (f == nullptr || f != fonts_.GetFor(font, next)) return 0.0f;
  return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, previous, next));
}

}  // namespace ostrel::render
