#pragma once
// What one frame draws, as plain data: clears, textured triangle lists and
// runs of glyphs, in the order they are painted. The frame builder makes it
// from the scene; the SDL executor paints it. Keeping the two apart lets the
// geometry be tested without a window.
//
// Coordinates are pixels of the target with the origin at its top-left
// corner and y pointing down (the engine's screen space has its origin at the
// bottom-left; the builder flips). Texture coordinates have v = 0 at the top
// row of the image as it is stored in a file.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_font.h"

namespace ostrel::render {

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  // The overlap of both (empty when they do not meet).
  PixelRect Intersect(const PixelRect& other) const;
  bool operator==(const PixelRect&) const = default;
};

struct DrawVertex {
  float x = 0.0f;
  float y = 0.0f;
  Color32 color{255, 255, 255, 255};
  float u = 0.0f;
  float v = 0.0f;
};

struct ClearCommand {
  PixelRect area;
  Color color;
};

struct GeometryCommand {
  std::shared_ptr<Texture> texture;  // null: flat colour
  std::vector<DrawVertex> vertices;
  std::vector<int> indices;          // triangles
  std::optional<PixelRect> clip;
  float sepia = 0.0f;                // 0..1, blend towards the sepia tone of the texture
};

struct GlyphPlacement {
  char32_t ch = 0;
  float x = 0.0f;  // left of the glyph's advance box
  float y = 0.0f;  // top of its line
  Color32 color{255, 255, 255, 255};
};

struct TextCommand {
  ui::FontInfo font;  // size in pixels of the target
  std::vector<GlyphPlacement> glyphs;
  std::optional<PixelRect> clip;
};

using DrawCommand = std::variant<ClearCommand, GeometryCommand, TextCommand>;

struct DrawList {
  int width = 0;
  int height = 0;
  std::vector<DrawCommand> commands;

  void Clear() { commands.clear(); }
  size_t triangleCount() const;
};

}  // namespace ostrel::render
