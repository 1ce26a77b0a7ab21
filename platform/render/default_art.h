#pragma once
// Built-in art made in code, so that every widget and board piece has
// something to draw before the game's own art is loaded: an atlas of flat
// panels, frames, buttons, hex shapes and a few icons, and a plain tile
// texture. Sprite rectangles are image pixels from the top-left corner.
//
// Sprites: "White", "Panel" and "Frame" (sliced, borders 6), "Button" and
// "ButtonPressed" (sliced, borders 8), "HexOutline", "HexFill", "Circle",
// "Check", "Cross", "Arrow".

#include <memory>

#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_atlas.h"

namespace ostrel::render {

class DefaultArt {
 public:
  // Made once, shared.
  static std::shared_ptr<ui::UIAtlas> Atlas();
  static std::shared_ptr<Texture2D> TileTexture();
};

}  // namespace ostrel::render
