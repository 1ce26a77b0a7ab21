#pragma once
// Font assets of the widget toolkit. A bitmap font has glyphs of one size and
// may stand for a dynamic font; a true-type font is a dynamic font by name.
// Text measurement goes through ITextMetrics: the headless metrics give every
// character an advance of half the font size and every line the font size,
// so that layouts are exact in tests; a drawing backend installs real ones.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/object.h"

namespace ostrel::ui {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class UIAtlas;
struct UISpriteData;

// A code point a font draws as an atlas sprite (an icon among the text).
struct UIFontSymbol {
  char32_t codePoint = 0;
  std::shared_ptr<UIAtlas> atlas;
  std::string spriteName;
  // The sprite, or null when the atlas lacks it.
  const UISpriteData* Sprite() const;
  // Its advance on a line of that height: the sprite scaled to the line height.
  float Advance(float lineHeight) const;
};

class TrueTypeFont : public Object {
 public:
  explicit TrueTypeFont(std::string name) : Object(std::move(name)) {}
  int defaultSize = 16;
};

class UIFont : public Object {
 public:
  explicit UIFont(std::string name, int size = 16) : Object(std::move(name)), defaultSize(size) {}
  int defaultSize = 16;
  float pixelSize = 1.0f;
  // A bitmap font that stands for a dynamic font.
  std::shared_ptr<TrueTypeFont> dynamicFont;
  FontStyle dynamicFontStyle = FontStyle::Normal;
  bool isDynamic() const { return dynamicFont != nullptr; }

  std::vector<UIFontSymbol> symbols;
  void AddSymbol(char32_t codePoint, std::shared_ptr<UIAtlas> atlas, std::string spriteName);
  const UIFontSymbol* FindSymbol(char32_t codePoint) const;

  // Fonts with symbols, found by name by the labels that use them (measuring and drawing).
  static void RegisterSymbolFont(std::shared_ptr<UIFont> font);
  static void UnregisterSymbolFont(std::string_view name);
  // The symbol of the named font for the code point; null when there is none.
  static const UIFontSymbol* SymbolFor(std::string_view fontName, char32_t codePoint);
};

// Whether text lays out and draws with the fallback face first (the scripts
// the game's own face lacks, such as Han and Hangul). A language change sets it.
class FontFallback {
 public:
  static bool forced() { return forced_; }
  static void SetForced(bool on) { forced_ = on; }

 private:
  static inline bool forced_ = false;
};

// What a label measures with.
struct FontInfo {
  std::string name;
  int size = 16;
  FontStyle style = FontStyle::Normal;
};

class ITextMetrics {
 public:
  virtual ~ITextMetrics() = default;
  // Advance of one visible character, before letter spacing.
  virtual float Advance(const FontInfo& font, char32_t ch) const = 0;
  virtual float LineHeight(const FontInfo& font) const = 0;
  // Adjustment between two neighbouring characters (0 without kerning).
  virtual float Kerning(const FontInfo&, char32_t /*previous*/, char32_t /*next*/) const { return 0.0f; }
};

class HeadlessTextMetrics : public ITextMetrics {
 public:
  float Advance(const FontInfo& font, char32_t) const override { return font.size * 0.5f; }
  float LineHeight(const FontInfo& font) const override { return static_cast<float>(font.size); }
};

}  // namespace ostrel::ui
