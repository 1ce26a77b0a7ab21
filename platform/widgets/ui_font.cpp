/*
 * Keeps the icon symbols of fonts and finds them by font name and code point. A font holds its own
 * symbol list, and a process-wide map, read and changed under one mutex, leads from the name to
 * the font.
 */
#include "platform/widgets/ui_font.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/widgets/ui_atlas.h"

namespace ostrel::ui {

namespace {

struct SymbolFonts {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<UIFont>, std::less<>> fonts;
};

SymbolFonts& Registry() {
  static SymbolFonts registry;
  return registry;
}

}  // namespace

const UISpriteData* UIFontSymbol::Sprite() const { return atlas ? atlas->GetSprite(spriteName) : nullptr; }

float UIFontSymbol::Advance(float lineHeight) const {
  const UISpriteData* d = Sprite();
  // A missing sprite takes a square of the line height, which also avoids dividing by zero.
  // Otherwise the proportions are kept: a 32 by 16 sprite on a line of 20 advances 40.
  if (d == nullptr || d->height <= 0) return lineHeight;
  return lineHeight * static_cast<float>(d->width) / static_cast<float>(d->height);
}

void UIFont::AddSymbol(char32_t codePoint, std::shared_ptr<UIAtlas> atlas, std::string spriteName) {
  // Replacing an existing entry keeps one symbol per code point.
  auto it = std::find_if(symbols.begin(), symbols.end(), [codePoint](const UIFontSymbol& s) { return s.codePoint == codePoint; });
  UIFontSymbol symbol{codePoint, std::move(atlas), std::move(spriteName)};
  if (it != symbols.end())
    *it = std::move(symbol);
  else
    symbols.push_back(std::move(symbol));
}

const UIFontSymbol* UIFont::FindSymbol(char32_t codePoint) const {
  for (const UIFontSymbol& s : symbols)
    if (s.codePoint == codePoint) return &s;
  return nullptr;
}

void UIFont::RegisterSymbolFont(std::shared_ptr<UIFont> font) {
  if (!font) return;
  std::lock_guard<std::mutex> lock(Registry().mutex);
  // The key is read before the assignment empties the pointer; a font already registered under
  // that name is replaced.
  Registry().fonts[font->name()] = std::move(font);
}

void UIFont::UnregisterSymbolFont(std::string_view name) {
  std::lock_guard<std::mutex> lock(Registry().mutex);
  auto it = Registry().fonts.find(name);
  if (it != Registry().fonts.end()) Registry().fonts.erase(it);
}

const UIFontSymbol* UIFont::SymbolFor(std::string_view fontName, char32_t codePoint) {
  std::lock_guard<std::mutex> lock(Registry().mutex);
  auto it = Registry().fonts.find(fontName);
  return it != Registry().fonts.end() ? it->second->FindSymbol(codePoint) : nullptr;
}

}  // namespace ostrel::ui
