#pragma once
// Paints a DrawList with an SDL renderer: clears, textured triangles through
// SDL_RenderGeometry with scissor clipping, and glyphs from per-face glyph
// atlases. Textures upload once and again only when their Texture2D changed
// (its update count moved); copies of textures that are gone, and sepia
// variants not drawn in a frame, are released at the end of that frame.

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/fonts.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace ostrel::render {

class Painter {
 public:
  // fonts may be null (no text is drawn then).
  Painter(SDL_Renderer* renderer, FontLibrary* fonts);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void Paint(const DrawList& list);

  // For tests and diagnostics.
  size_t textureCount() const { return textures_.size(); }
  int uploadCount() const { return uploads_; }
  size_t glyphPageCount() const { return pages_.size(); }

 private:
  struct CachedTexture {
    std::weak_ptr<Texture> source;
    SDL_Texture* texture = nullptr;
    int version = -1;
    bool used = false;
  };
  struct Glyph {
    int page = -1;
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct Page {
    SDL_Texture* texture = nullptr;
    int shelfY = 0, shelfX = 0, shelfH = 0;
  };

  SDL_Texture* TextureFor(const std::shared_ptr<Texture>& texture, float sepia);
  SDL_Texture* Upload(const Texture2D& texture, float sepia);
  const Glyph* GlyphFor(TTF_Font* font, char32_t ch);
  void SetClip(const std::optional<PixelRect>& clip);
  void PaintGeometry(const GeometryCommand& cmd);
  void PaintText(const TextCommand& cmd);

  SDL_Renderer* renderer_;
  FontLibrary* fonts_;
  std::map<std::pair<int64_t, int>, CachedTexture> textures_;  // (instance id, sepia step)
  std::map<std::pair<const void*, char32_t>, Glyph> glyphs_;
  std::vector<Page> pages_;
  int uploads_ = 0;
  bool warned_unreadable_ = false;
};

}  // namespace ostrel::render
