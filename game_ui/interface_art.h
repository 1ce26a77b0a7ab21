#pragma once
// The interface's art, drawn in code: one atlas of flat-coloured sprites
// (each its own colour, so that a captured frame tells them apart) and the
// board sprite of the highlight circle. Screens add the sprites they draw to
// the table in interface_art.cpp.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_atlas.h"
#include "platform/widgets/ui_font.h"

namespace MOSK::VARN {

class InterfaceArt {
 public:
  struct Entry {
    std::string name;
    ostrel::Color32 color;
    // Drawn as a disc (the rest of its cell transparent) instead of a square.
    bool disc = false;
  };

  // Every sprite of the atlas, in atlas order.
  static const std::vector<Entry>& Sprites();
  // The atlas (made on first use; sprites of 28 x 28 with borders of 6 for slicing).
  static std::shared_ptr<ostrel::ui::UIAtlas> Atlas();
  // The flat colour of a sprite; transparent black for a name the atlas lacks.
  static ostrel::Color32 ColorOf(const std::string& spriteName);
  // "Banner07" for 7 (two digits at least); empty for 0 or less.
  static std::string BannerName(int id);
  // The icon font of the tile boxes (registered for the labels on first use):
  // U+F476 Veilroad, U+F47A Emberfront and the cent sign for the core set.
  static constexpr const char* kBoxFontName = "VarnBoxes";
  static std::shared_ptr<ostrel::ui::UIFont> BoxFont();
  // The interface circle as a board sprite (one world unit across).
  static std::shared_ptr<ostrel::Sprite> CircleSprite();

  // Numbered banners the atlas holds (Banner01 .. Banner12).
  static constexpr int kBannerCount = 12;
};

}  // namespace MOSK::VARN
