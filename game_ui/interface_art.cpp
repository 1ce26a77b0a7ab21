/*
 * Builds the interface's art in memory from one table of names, colours and shapes. The table is
 * turned into a grid of 32-pixel cells, which becomes the atlas texture together with the sprite
 * rectangles that point into it. The circle sprite and the icon font draw on the same table and
 * atlas. The table, atlas, circle and font are each made on first use and kept in a function-local
 * static, so later calls share one instance.
 */
#include "game_ui/interface_art.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/math/rect.h"
#include "platform/engine/text/format.h"

namespace MOSK::VARN {

namespace {

// A cell is 32 pixels, of which the inset of 2 on each side leaves a 28-pixel sprite. Borders of 6
// leave a 16-pixel middle to stretch when it is sliced. A change to one of these must keep twice
// the border below the sprite's size.
constexpr int kCell = 32;
constexpr int kBorder = 6;
constexpr int kInset = 2;
constexpr int kColumns = 8;

// An entry's position in the table decides its cell in the atlas. The banner colours are computed
// from the number and must fit a byte: banner 12 gives red 246, green 56 and blue 66. Red would
// pass 255 at banner 14, so raising the banner count further needs another formula.
std::vector<InterfaceArt::Entry> MakeTable() {
  using C = ostrel::Color32;
  std::vector<InterfaceArt::Entry> t = {
      {"Panel", C(38, 42, 58, 255)},
      {"Frame", C(128, 96, 52, 255)},
      {"Button", C(52, 108, 172, 255)},
      {"ButtonPressed", C(34, 74, 126, 255)},
      {"Button2_Normal", C(70, 142, 88, 255)},
      {"Button2_Pressed", C(46, 98, 62, 255)},
      {"Circle", C(236, 236, 236, 255), true},
      {"HexOutline", C(250, 202, 58, 255)},
      {"Arrow", C(204, 58, 58, 255)},
      {"Black", C(0, 0, 0, 255)},
      {"ThreatFill", C(168, 64, 200, 255)},
      // White, so that a tint shows its colour exactly.
      {"Marker", C(255, 255, 255, 255), true},
      // The enemy bar and its info dialog.
      {"EnemyIcon", C(120, 132, 96, 255)},
      {"HealthFill", C(214, 44, 60, 255)},
      {"ArmorFill", C(150, 156, 170, 255)},
      {"SorceryFill", C(70, 96, 226, 255)},
      {"LethalFill", C(20, 20, 20, 255)},
      {"Skull", C(232, 226, 206, 255)},
      {"HitFX", C(255, 140, 30, 255), true},
      {"MissFX", C(110, 190, 220, 255), true},
      // The boxes a tile comes from, drawn by the callout's icon font.
      {"BoxCore", C(226, 178, 96, 255)},
      {"BoxVeilroad", C(60, 170, 150, 255)},
      {"BoxEmberfront", C(232, 96, 40, 255)},
  };
  // The numbered enemy banners: a ramp from crimson to violet, none equal to another sprite.
  for (int i = 1; i <= InterfaceArt::kBannerCount; ++i)
    t.push_back({InterfaceArt::BannerName(i),
                 C(static_cast<uint8_t>(150 + i * 8), static_cast<uint8_t>(20 + i * 3), static_cast<uint8_t>(210 - i * 12), 255)});
  // The glows of the collection's products and the item cards' type backgrounds: white, tinted in use.
  for (const char* name : {"box_glow", "expansion_box_glow", "small_box_glow"}) t.push_back({name, C(255, 255, 255, 255)});
  t.push_back({"ItemType_OneHanded", C(150, 150, 160, 255), true});
  t.push_back({"ItemType_TwoHanded", C(190, 120, 70, 255), true});
  t.push_back({"ItemType_Armor", C(90, 130, 190, 255), true});
  t.push_back({"ItemType_Mount", C(120, 170, 90, 255), true});
  t.push_back({"ItemType_Trinket", C(200, 170, 60, 255), true});
  // The markers of an active tab or row: white, tinted in use.
  t.push_back({"Highlight", C(255, 255, 255, 255)});
  return t;
}

// The row counts from the bottom of the texture. Each pixel of the cell is written, transparent
// ones included, so the caller need not clear the buffer first. For a disc the centre is 15.5 and
// the limit 15.5: pixel (0, 15) lies about 15.51 away and stays clear, while (1, 15) at about
// 14.51 is filled.
void FillCell(std::vector<ostrel::Color32>& pixels, int width, int column, int row, const InterfaceArt::Entry& e) {
  const float centre = (kCell - 1) * 0.5f;
  const float radius = kCell * 0.5f;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      ostrel::Color32 c = e.color;
      if (e.disc) {
        const float dx = x - centre, dy = y - centre;
        if (std::sqrt(dx * dx + dy * dy) > radius - 0.5f) c = ostrel::Color32(0, 0, 0, 0);
      }
      pixels[static_cast<size_t>((row * kCell + y) * width + column * kCell + x)] = c;
    }
}

}  // namespace

// The table is not changed after it is built, so references and positions taken from it stay valid
// while the program runs.
const std::vector<InterfaceArt::Entry>& InterfaceArt::Sprites() {
  static const std::vector<Entry> table = MakeTable();
  return table;
}

// The table takes its banner names from here too, so a lookup by number and the atlas entry cannot
// drift apart in format.
std::string InterfaceArt::BannerName(int id) {
  if (id <= 0) return {};
  return ostrel::Format("Banner{0:D2}", id);
}

std::shared_ptr<ostrel::ui::UIAtlas> InterfaceArt::Atlas() {
  static const std::shared_ptr<ostrel::ui::UIAtlas> atlas = [] {
    const std::vector<Entry>& table = Sprites();
    // Rounds up to whole rows: 44 entries give (44 + 7) / 8 = 6 rows, a texture of 256 by 192
    // pixels.
    const int rows = static_cast<int>((table.size() + kColumns - 1) / kColumns);
    const int width = kColumns * kCell, height = rows * kCell;
    std::vector<ostrel::Color32> pixels(static_cast<size_t>(width * height), ostrel::Color32(0, 0, 0, 0));
    auto made = std::make_shared<ostrel::ui::UIAtlas>("InterfaceArt");
    for (size_t i = 0; i < table.size(); ++i) {
      // Entry 8 lands in column 0 of row 1. Its pixels go to texture row 6 - 1 - 1 = 4 from the
      // bottom, and its rectangle starts at x 2, y 34 from the top.
      const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
      // Texture rows run bottom first; atlas rectangles are measured from the top.
      FillCell(pixels, width, column, rows - 1 - row, table[i]);
      ostrel::ui::UISpriteData d;
      d.name = table[i].name;
      // Inset from the cell's edges, so that filtering never reaches a neighbour's colour.
      d.x = column * kCell + kInset;
      d.y = row * kCell + kInset;
      d.width = d.height = kCell - 2 * kInset;
      // A disc gets no borders, since stretching it in slices would break its outline.
      if (!table[i].disc) d.borderLeft = d.borderRight = d.borderTop = d.borderBottom = kBorder;
      made->AddSprite(d);
    }
    auto texture = std::make_shared<ostrel::Texture2D>(width, height, ostrel::TextureFormat::RGBA32, false);
    texture->SetName("InterfaceArt");
    texture->SetPixels32(pixels);
    texture->Apply(false);
    made->texture = texture;
    return made;
  }();
  return atlas;
}

// A linear search with an exact, case-sensitive match; the first entry of that name wins.
ostrel::Color32 InterfaceArt::ColorOf(const std::string& spriteName) {
  for (const Entry& e : Sprites())
    if (e.name == spriteName) return e.color;
  return ostrel::Color32(0, 0, 0, 0);
}

std::shared_ptr<ostrel::Sprite> InterfaceArt::CircleSprite() {
  static const std::shared_ptr<ostrel::Sprite> sprite = [] {
    std::vector<ostrel::Color32> pixels(kCell * kCell);
    Entry circle = {"Circle", ColorOf("Circle"), true};
    FillCell(pixels, kCell, 0, 0, circle);
    auto texture = std::make_shared<ostrel::Texture2D>(kCell, kCell, ostrel::TextureFormat::RGBA32, false);
    texture->SetName("InterfaceCircle");
    texture->SetPixels32(pixels);
    texture->Apply(false);
    // The last argument is the number of pixels to a world unit, so 32 pixels make one unit. The
    // pivot of 0.5, 0.5 puts the circle's centre on its object's position.
    return ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, kCell, kCell), ostrel::Vector2(0.5f, 0.5f),
                                  static_cast<float>(kCell));
  }();
  return sprite;
}

// The first call also builds the atlas and registers the font by name, so it must come before a
// label asks for the font by that name.
std::shared_ptr<ostrel::ui::UIFont> InterfaceArt::BoxFont() {
  static const std::shared_ptr<ostrel::ui::UIFont> font = [] {
    auto made = std::make_shared<ostrel::ui::UIFont>(kBoxFontName);
    made->AddSymbol(U'\uF476', Atlas(), "BoxVeilroad");
    made->AddSymbol(U'\uF47A', Atlas(), "BoxEmberfront");
    made->AddSymbol(U'\u00A2', Atlas(), "BoxCore");
    ostrel::ui::UIFont::RegisterSymbolFont(made);
    return made;
  }();
  return font;
}

}  // namespace MOSK::VARN
