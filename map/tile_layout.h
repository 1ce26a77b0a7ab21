#pragma once
// Tile templates from a compact text, for tests, the tools and the committed
// tile data. One text may hold several tiles:
//
//   # comment
//   tile 101A other=101B set=Hall|Cave explore
//   hex 0,0 A                  hex at cube (x, z), in space A
//   hex 1,0 B
//   space A Water|Cave dark    space traits ("-" for none), dark when marked
//   space B Hall
//   edge 1,0 0 Water           side 0 of hex (1, 0)
//   edge 0,0 2 Passage closed
//
// Outside sides that are not listed are Standard; a listed side must be an
// outside side. A side between hexes of two different spaces of the tile is
// an inner Standard edge (spaces of one tile connect across it); sides
// between hexes of one space carry none. "set" takes TileSet names or a number; "explore" gives the
// tile an explore node. Errors name the line ("line 4: ...").
//
// Layout (see map/hex_math.h): the hex at axial (q, r) sits at
// q*(sqrt3, 0) + r*(sqrt3/2, -3/2) in the tile's plane, each hex turned 180
// degrees about x; every hex draws the code-built hex mesh with the one shared
// tile material, and every outside side and inner border carries an Edge. The tile's model is
// named by its asset name "Tile_<code>".

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "map/edge.h"
#include "map/hex_math.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/reflection.h"

namespace MOSK::VARN {

class Tile;

class TileLayoutError : public std::runtime_error {
 public:
  TileLayoutError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct TileLayout {
  struct Hex {
    HexCube coords;
    std::string space;
  };
  struct Space {
    std::string label;
    int32_t traits = 0;
    bool dark = false;
  };
  struct Side {
    HexCube coords;
    int direction = 0;
    EdgeTraits traits = EdgeTraits::Standard;
    bool open = true;
    // Between two spaces of the tile, not on its outline.
    bool inner = false;
  };

  std::string code;
  std::string other;
  int32_t set = 0;
  bool explore = false;
  std::vector<Hex> hexes;
  std::vector<Space> spaces;
  // Every outside side and inner border, in hex order then direction.
  std::vector<Side> sides;

  std::string TemplateName() const { return "Tile_" + code; }
  std::string ModelName() const { return "Tile_" + code; }
};

inline constexpr const char* kTileMaterialPath = "Materials/Tile";
inline constexpr const char* kTokenMaterialPath = "Materials/Token";
inline constexpr const char* kFallingNodeClipPath = "Animations/FallingNode";
// The graph every explore node runs: a click explores the node's tile.
inline constexpr const char* kExploreNodeGraphPath = "graphs/ExploreNode";
// Limits on the text (it may come from a file).
inline constexpr size_t kMaxLayoutHexes = 64;
inline constexpr int kMaxLayoutCoordinate = 64;

// Throws TileLayoutError.
std::vector<TileLayout> ParseTileLayouts(std::string_view text);

// The data form of the template (ObjectTemplate::FromJson reads it).
ostrel::Json TileTemplateJson(const TileLayout& layout);
// The template of that data form, for tiles made straight from a layout.
std::shared_ptr<ostrel::ObjectTemplate> TileTemplateBuilder(const TileLayout& layout);
// What is wrong with the shape of a tile (a template's instance): an edge
// without its hex or with a bad side, an edge inside one space, a border
// between two spaces without its edge, and a space whose hexes do not touch
// each other. Each problem names the tile and the side or space; none for a
// sound tile.
std::vector<std::string> TileShapeProblems(const Tile& tile);
// Where the hex at `coords` sits in the tile's plane (circumradius 1).
ostrel::Vector3 HexLayoutPosition(HexCube coords);

}  // namespace MOSK::VARN
