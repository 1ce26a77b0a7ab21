/*
 * Replays a draw list on an SDL renderer, command by command, so later ones cover earlier ones.
 * Geometry fetches an uploaded copy of its texture from a cache and goes out as rectangle copies
 * where its shape allows, otherwise as batched triangles. Text copies glyph bitmaps from shared
 * pages, which fill up as characters are first needed. Each paint marks the texture copies it uses
 * and releases outdated ones at the end. The painter owns these SDL textures, so it must be
 * destroyed before the renderer they belong to.
 */
#include "platform/render/painter.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/core/debug.h"

namespace ostrel::render {

namespace {

// The side of a square glyph page in pixels; a glyph larger than this is cut to it.
constexpr int kPageSize = 1024;
// Sepia is baked into the uploaded copy, so the factor is rounded to 32 steps. A smooth tween then
// needs at most 33 copies of a texture, step 0 being the plain one.
constexpr int kSepiaSteps = 32;

SDL_Color ToSdl(const Color32& c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

// The sepia tone of a colour, blended in by factor.
Color32 Sepia(const Color32& c, float factor) {
  const float r = c.r, g = c.g, b = c.b;
  // The weights for red and green add up to more than 1, so bright colours need the limit: white
  // gives 255, 255 and about 239.
  const float sr = std::min(255.0f, r * 0.393f + g * 0.769f + b * 0.189f);
  const float sg = std::min(255.0f, r * 0.349f + g * 0.686f + b * 0.168f);
  const float sb = std::min(255.0f, r * 0.272f + g * 0.534f + b * 0.131f);
  // Moves a channel from its own value (factor 0) to the sepia value (factor 1); within that range
  // the result fits a byte.
  auto mix = [factor](float a, float s) { return static_cast<uint8_t>(std::lround(a + (s - a) * factor)); };
  return {mix(r, sr), mix(g, sg), mix(b, sb), c.a};
}

}  // namespace

// Neither pointer is owned. The font library may be null, in which case text commands draw
// nothing.
Painter::Painter(SDL_Renderer* renderer, FontLibrary* fonts) : renderer_(renderer), fonts_(fonts) {}

Painter::~Painter() {
  // An entry can hold null after a failed upload, hence the check.
  for (auto& [key, entry] : textures_)
    if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
  for (Page& p : pages_)
    if (p.texture != nullptr) SDL_DestroyTexture(p.texture);
}

// Makes a new SDL texture that the caller must destroy, or gives null when SDL cannot create one.
SDL_Texture* Painter::Upload(const Texture2D& texture, float sepia) {
  const int w = texture.width(), h = texture.height();
  std::vector<Color32> pixels = texture.GetPixels32();
  // The pixel data must have exactly one entry per pixel, or the copying below would read past its
  // end. White stands in for it, and the flag limits the warning to one per painter.
  if (pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
    if (!warned_unreadable_) {
      Debug::LogWarning("Texture " + texture.name() + " has no readable pixels to upload; drawn white");
      warned_unreadable_ = true;
    }
    pixels.assign(static_cast<size_t>(w) * h, Color32(255, 255, 255, 255));
  }
  // Rows are kept bottom first; SDL wants the top row first.
  std::vector<Color32> rows(pixels.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color32 c = pixels[static_cast<size_t>(h - 1 - y) * w + x];
      if (sepia > 0.0f) c = Sepia(c, sepia);
      rows[static_cast<size_t>(y) * w + x] = c;
    }
  // RGBA32 names the order of the bytes in memory, which fits the colour's r, g, b, a on every
  // platform; a row is therefore w * 4 bytes.
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (t == nullptr) {
    Debug::LogError("Cannot create a texture of " + std::to_string(w) + "x" + std::to_string(h) + ": " +
                    SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(t, nullptr, rows.data(), w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, texture.filterMode() == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  // Only successful uploads are counted.
  ++uploads_;
  return t;
}

SDL_Texture* Painter::TextureFor(const std::shared_ptr<Texture>& texture, float sepia) {
  const auto* t2d = dynamic_cast<const Texture2D*>(texture.get());
  if (t2d == nullptr) return nullptr;  // render targets draw as flat colour
  // A factor of 0.5 becomes step 16. Upload gets the step turned back into a factor, so all
  // factors that share a key share one exact tone.
  const int step = static_cast<int>(std::lround(std::clamp(sepia, 0.0f, 1.0f) * kSepiaSteps));
  // The lookup creates an empty entry on first use, which then falls through to the upload.
  CachedTexture& entry = textures_[{texture->GetInstanceID(), step}];
  entry.used = true;
  // A copy is reused only while the texture's update count is the same and the texture itself is
  // still alive, so an entry left by a dead texture is never shown for another one.
  if (entry.texture != nullptr && entry.version == t2d->updateCount() && !entry.source.expired()) return entry.texture;
  if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
  // If this fails the entry stays null, the geometry is drawn in flat colour and the next use
  // tries again.
  entry.texture = Upload(*t2d, static_cast<float>(step) / kSepiaSteps);
  entry.version = t2d->updateCount();
  entry.source = texture;
  return entry.texture;
}

// The clip stays set on the renderer until the next call, so each painting step sets its own, even
// when it has none. Negative sizes count as 0.
void Painter::SetClip(const std::optional<PixelRect>& clip) {
  if (!clip) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const SDL_Rect r{clip->x, clip->y, std::max(0, clip->w), std::max(0, clip->h)};
  SDL_RenderSetClipRect(renderer_, &r);
}

namespace {

// An axis-aligned quad of one colour as AddQuad makes it (corners bottom-left,
// top-left, top-right, bottom-right; triangles 0 1 2 and 0 2 3): drawn as a
// copy, which the software renderer does far faster than two triangles.
bool IsAlignedQuad(const GeometryCommand& cmd, size_t first, size_t i) {
  // Six indices must remain before they are read through the pointer below.
  if (i + 6 > cmd.indices.size()) return false;
  const int b = static_cast<int>(first);
  const int* ix = &cmd.indices[i];
  if (ix[0] != b || ix[1] != b + 1 || ix[2] != b + 2 || ix[3] != b || ix[4] != b + 2 || ix[5] != b + 3) return false;
  if (first + 4 > cmd.vertices.size()) return false;
  const DrawVertex* v = &cmd.vertices[first];
  // A copy has a single tint, so a quad with a colour gradient has to take the triangle path.
  const bool colours = v[0].color == v[1].color && v[0].color == v[2].color && v[0].color == v[3].color;
  return colours && v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[3].y && v[1].y == v[2].y &&
         v[0].u == v[1].u && v[2].u == v[3].u && v[0].v == v[3].v && v[1].v == v[2].v;
}

}  // namespace

void Painter::PaintGeometry(const GeometryCommand& cmd) {
  if (cmd.indices.empty()) return;
  if (cmd.clip && cmd.clip->empty()) return;
  // A null texture here means flat colour, either because the command has none or because it
  // cannot be uploaded.
  SDL_Texture* tex = cmd.texture ? TextureFor(cmd.texture, cmd.sepia) : nullptr;
  SetClip(cmd.clip);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  int tw = 1, th = 1;
  if (tex != nullptr) SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);

  std::vector<SDL_Vertex> verts;
  std::vector<int> idx;
  auto vertex = [&](const DrawVertex& v) {
    Color32 c = v.color;
    // With a texture the sepia is already in the uploaded copy, so only flat colours are toned
    // here.
    if (tex == nullptr && cmd.sepia > 0.0f) c = Sepia(c, cmd.sepia);
    return SDL_Vertex{SDL_FPoint{v.x, v.y}, ToSdl(c), SDL_FPoint{v.u, v.v}};
  };
  // Sends the triangles gathered so far as one batch. The texture's tint is set back to white
  // first, as an earlier quad copy may have left its own colour on it.
  auto flush = [&] {
    if (idx.empty()) return;
    if (tex != nullptr) {
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    }
    SDL_RenderGeometry(renderer_, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
    verts.clear();
    idx.clear();
  };
  // Quads come first-vertex-aligned in groups of four; anything else goes to the triangle path.
  size_t i = 0;
  while (i < cmd.indices.size()) {
    const size_t first = static_cast<size_t>(cmd.indices[i]);
    if (IsAlignedQuad(cmd, first, i)) {
      const DrawVertex* v = &cmd.vertices[first];
      // A mirrored quad has its corners swapped, so the screen rectangle is taken from the smaller
      // and larger values.
      const float x0 = std::min(v[0].x, v[2].x), x1 = std::max(v[0].x, v[2].x);
      const float y0 = std::min(v[0].y, v[1].y), y1 = std::max(v[0].y, v[1].y);
      const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
      const SDL_Color col = vertex(v[0]).color;
      flush();  // keep the painting order
      if (tex == nullptr) {
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        SDL_RenderFillRectF(renderer_, &dst);
      } else {
        // Texture coordinates of the top-left and bottom-right corners of the quad on screen.
        const float uL = v[0].x <= v[2].x ? v[0].u : v[2].u, uR = v[0].x <= v[2].x ? v[2].u : v[0].u;
        const float vT = v[1].y <= v[0].y ? v[1].v : v[0].v, vB = v[1].y <= v[0].y ? v[0].v : v[1].v;
        // The source rectangle has no direction of its own, so texture coordinates that run
        // backwards become flip flags.
        int flip = SDL_FLIP_NONE;
        if (uL > uR) flip |= SDL_FLIP_HORIZONTAL;
        if (vT > vB) flip |= SDL_FLIP_VERTICAL;
        // Coordinates from 0 to 1 become texture pixels: 0.25 to 0.75 of an image 32 wide is 8 to
        // 24.
        const float su0 = std::min(uL, uR) * tw, su1 = std::max(uL, uR) * tw;
        const float sv0 = std::min(vT, vB) * th, sv1 = std::max(vT, vB) * th;
        const SDL_Rect src{static_cast<int>(std::lround(su0)), static_cast<int>(std::lround(sv0)),
                           static_cast<int>(std::lround(su1 - su0)), static_cast<int>(std::lround(sv1 - sv0))};
        // A part narrower than half a texture pixel rounds to a width of 0 and is skipped.
        if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0) {
          SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
          SDL_SetTextureAlphaMod(tex, col.a);
          SDL_RenderCopyExF(renderer_, tex, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
        }
      }
      // Both triangles of the quad are used up together.
      i += 6;
      continue;
    }
    for (int k = 0; k < 3 && i < cmd.indices.size(); ++k, ++i) {
      const int at = cmd.indices[i];
      if (at < 0 || static_cast<size_t>(at) >= cmd.vertices.size()) continue;
      // Each index gets its own copy of the vertex, so the batch's indices simply count up and
      // never refer to the command's numbering.
      idx.push_back(static_cast<int>(verts.size()));
      verts.push_back(vertex(cmd.vertices[at]));
    }
  }
  flush();
  if (tex != nullptr) {
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
}

// Finds or makes the bitmap of one character in one face. The entry is stored before anything can
// fail, so a character that cannot be rendered stays cached as empty and is not tried on every
// frame. Keys use the font's address, so a font must stay open while its glyphs are cached.
const Painter::Glyph* Painter::GlyphFor(TTF_Font* font, char32_t ch) {
  const auto key = std::make_pair(static_cast<const void*>(font), ch);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  Glyph& g = glyphs_[key];
  // Rendered in white, so one bitmap serves every text colour through the page's tint.
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, ch, SDL_Color{255, 255, 255, 255});
  if (rendered == nullptr) return &g;  // no glyph: drawn as nothing
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (surface == nullptr) return &g;
  const int w = std::min(surface->w, kPageSize), h = std::min(surface->h, kPageSize);
  // Shelf packing: a new shelf when the row is full, a new page when the page is.
  if (pages_.empty() || pages_.back().shelfX + w > kPageSize) {
    if (!pages_.empty()) {
      Page& p = pages_.back();
      p.shelfY += p.shelfH;
      p.shelfX = 0;
      p.shelfH = 0;
    }
  }
  // Only the last page is tried; room left on earlier pages is not used again.
  if (pages_.empty() || pages_.back().shelfY + h > kPageSize) {
    Page page;
    page.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
    if (page.texture == nullptr) {
      SDL_FreeSurface(surface);
      return &g;
    }
    // A new texture's contents are undefined, so the page is made fully transparent before glyphs
    // are placed on it.
    std::vector<uint32_t> clear(static_cast<size_t>(kPageSize) * kPageSize, 0);
    SDL_UpdateTexture(page.texture, nullptr, clear.data(), kPageSize * 4);
    SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
    pages_.push_back(page);
  }
  Page& p = pages_.back();
  const SDL_Rect dst{p.shelfX, p.shelfY, w, h};
  SDL_UpdateTexture(p.texture, &dst, surface->pixels, surface->pitch);
  SDL_FreeSurface(surface);
  g = Glyph{static_cast<int>(pages_.size()) - 1, dst.x, dst.y, w, h};
  // The spare pixel to the right and below keeps neighbouring glyphs from touching.
  p.shelfX += w + 1;
  p.shelfH = std::max(p.shelfH, h + 1);
  return &g;
}

void Painter::PaintText(const TextCommand& cmd) {
  if (fonts_ == nullptr || cmd.glyphs.empty()) return;
  if (cmd.clip && cmd.clip->empty()) return;
  TTF_Font* font = fonts_->Get(cmd.font);
  if (font == nullptr) return;
  SetClip(cmd.clip);
  // Glyph boxes are axis-aligned: copies, not triangles (far faster in software).
  const int ascent = TTF_FontAscent(font);
  for (const GlyphPlacement& gp : cmd.glyphs) {
    // A glyph the chosen face lacks comes from the fallback face, on the same baseline.
    TTF_Font* face = fonts_->GetFor(cmd.font, gp.ch);
    if (face == nullptr) face = font;
    const float baseline = face == font ? 0.0f : static_cast<float>(ascent - TTF_FontAscent(face));
    const Glyph* g = GlyphFor(face, gp.ch);
    // Characters without a bitmap are passed over; their room is already part of the other glyphs'
    // positions.
    if (g == nullptr || g->page < 0 || g->w <= 0) continue;
    SDL_Texture* page = pages_[g->page].texture;
    const SDL_Rect src{g->x, g->y, g->w, g->h};
    // Positions are rounded to whole pixels and the size is the bitmap's own, so glyphs are copied
    // without scaling or blur.
    const SDL_FRect dst{std::round(gp.x), std::round(gp.y + baseline), static_cast<float>(g->w),
                        static_cast<float>(g->h)};
    // The page is shared by all texts, so the tint is set anew for each glyph.
    SDL_SetTextureColorMod(page, gp.color.r, gp.color.g, gp.color.b);
    SDL_SetTextureAlphaMod(page, gp.color.a);
    SDL_RenderCopyF(renderer_, page, &src, &dst);
  }
}

void Painter::Paint(const DrawList& list) {
  // The marks start from false in each frame; TextureFor sets them again for the copies it hands
  // out.
  for (auto& [key, entry] : textures_) entry.used = false;
  for (const DrawCommand& command : list.commands) {
    if (const auto* clear = std::get_if<ClearCommand>(&command)) {
      // A clear covers its own area, whatever clip the command before it left behind.
      SDL_RenderSetClipRect(renderer_, nullptr);
      const Color32 c(clear->color);
      // Blending is off and alpha is 255, so the clear replaces what was there instead of mixing
      // with it.
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
      const SDL_Rect r{clear->area.x, clear->area.y, clear->area.w, clear->area.h};
      SDL_RenderFillRect(renderer_, &r);
    } else if (const auto* geo = std::get_if<GeometryCommand>(&command)) {
      PaintGeometry(*geo);
    } else if (const auto* text = std::get_if<TextCommand>(&command)) {
      PaintText(*text);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  // Release copies of textures that are gone, and sepia variants not drawn
  // this frame (a sepia tween passes through many of them).
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Plain copies (step 0) stay while their texture lives, even if not drawn this frame, so a
    // piece that is hidden for a while needs no new upload.
    if (it->second.source.expired() || (it->first.second != 0 && !it->second.used)) {
      if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
      // Erasing gives the next entry, so the loop steps forward only when nothing was erased.
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace ostrel::render
