/*
 * Turns the text description of map tiles into object templates and checks the shape of built
 * tiles. ParseTileLayouts collects the lines of one tile in a Pending, and Finish checks them
 * together and works out the sides before the layout joins the result. TileTemplateJson writes a
 * layout as a tree of objects that refer to each other by id, and TileTemplateBuilder makes a
 * template of it. TileShapeProblems looks at a live Tile instead and returns its findings as text,
 * where the parser throws a TileLayoutError with a line number.
 */
#include "map/tile_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "content/enums.h"
#include "foundation/widgets/tween_material_property.h"
#include "map/nodes.h"
#include "map/tile.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/render_fields.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {
namespace {

constexpr float kSqrt3 = 1.7320508f;
constexpr float kEdgeMidpoint = 0.8660254f;  // distance of an edge midpoint at circumradius 1

// Each name stands for a single bit, so that ParseFlags can join them. The values are not shared
// with SpaceTraitNames: Hall is 1 here and 8 there.
const std::map<std::string, int32_t, std::less<>>& TileSetNames() {
  static const std::map<std::string, int32_t, std::less<>> names = {
      {"Hall", 1},       {"Cave", 2},       {"City", 4},           {"Ruin", 8},          {"WaterEdge", 16},
      {"Wilderness", 32}, {"ToubleMaker", 64}, {"DifficultTerrain", 128}, {"DeepWoods", 256}, {"Fortified", 512}};
  return names;
}
const std::map<std::string, int32_t, std::less<>>& SpaceTraitNames() {
  static const std::map<std::string, int32_t, std::less<>> names = {
      {"Ruin", 1},          {"Cave", 2},         {"Wooded", 4},          {"Hall", 8},         {"City", 16},
      {"Water", 32},        {"Structure", 64},   {"Elevation", 128},     {"Underground", 256}, {"WaterEdge", 512},
      {"DifficultTerrain", 1024}, {"DeepWoods", 2048}, {"Fortified", 4096}};
  return names;
}
const std::map<std::string, EdgeTraits, std::less<>>& EdgeTraitNames() {
  static const std::map<std::string, EdgeTraits, std::less<>> names = {
      {"Standard", EdgeTraits::Standard}, {"Prohibited", EdgeTraits::Prohibited}, {"Water", EdgeTraits::Water},
      {"ShoreLeft", EdgeTraits::ShoreLeft}, {"ShoreRight", EdgeTraits::ShoreRight}, {"Stream", EdgeTraits::Stream},
      {"Road", EdgeTraits::Road},         {"Passage", EdgeTraits::Passage},       {"Blocked", EdgeTraits::Blocked}};
  return names;
}

// Reads a flag set written as a dash or None for 0, as a decimal number, or as names joined by a
// bar. With the space trait names, Cave and Hall joined give 2 + 8 = 10. An unknown name fails the
// line instead of being dropped.
int32_t ParseFlags(const std::string& text, const std::map<std::string, int32_t, std::less<>>& names, int line,
                   const char* what) {
  if (text == "-" || text == "None") return 0;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    try {
      size_t used = 0;
      const long value = std::stol(text, &used);
      // The whole text must be used up, so 12x is refused, and the value must fit in int32_t. A
      // number too large for long makes stol throw, and the empty handler lets it reach the same
      // error.
      if (used == text.size() && value >= 0 && value <= 0x7FFFFFFF) return static_cast<int32_t>(value);
    } catch (const std::exception&) {
    }
    throw TileLayoutError(line, std::string("bad ") + what + " \"" + text + "\"");
  }
  int32_t out = 0;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, '|')) {
    auto it = names.find(part);
    if (it == names.end()) throw TileLayoutError(line, std::string("unknown ") + what + " \"" + part + "\"");
    out |= it->second;
  }
  return out;
}

// Splits at the first comma and requires a whole number on both sides. 2,-1 gives X 2 and Z -1,
// while 1,2,3 fails because the second half 2,3 is not used up.
HexCube ParseCoords(const std::string& text, int line) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) throw TileLayoutError(line, "expected coordinates x,z, got \"" + text + "\"");
  try {
    size_t a = 0, b = 0;
    const std::string xs = text.substr(0, comma), zs = text.substr(comma + 1);
    const int x = std::stoi(xs, &a), z = std::stoi(zs, &b);
    if (a != xs.size() || b != zs.size()) throw std::invalid_argument("trailing");
    // Checked on the int values, before the casts to int16_t could cut them.
    if (std::abs(x) > kMaxLayoutCoordinate || std::abs(z) > kMaxLayoutCoordinate)
      throw TileLayoutError(line, "coordinates out of range \"" + text + "\"");
    return HexCube(static_cast<int16_t>(x), static_cast<int16_t>(z));
  } catch (const TileLayoutError&) {
    throw;
  } catch (const std::exception&) {
    throw TileLayoutError(line, "expected coordinates x,z, got \"" + text + "\"");
  }
}

// One tile while its lines are read. hexLines, spaceLines and listedLines run parallel to the
// hexes, the spaces and the listed sides, so that Finish can still name the right line when a
// check fails. A push to one list needs a push to its partner.
struct Pending {
  TileLayout layout;
  int line = 0;
  std::vector<int> hexLines, spaceLines;
  std::vector<TileLayout::Side> listed;
  std::vector<int> listedLines;
};

// Checks that need the whole tile wait until here, so hex, space and edge lines may come in any
// order within a tile. The layout is moved out of p at the end, so p is spent afterwards.
void Finish(Pending& p, std::vector<TileLayout>& out) {
  TileLayout& t = p.layout;
  if (t.hexes.empty()) throw TileLayoutError(p.line, "tile " + t.code + " has no hex");
  std::set<HexCube, bool (*)(const HexCube&, const HexCube&)> seen([](const HexCube& a, const HexCube& b) {
    return std::tie(a.X, a.Z) < std::tie(b.X, b.Z);
  });
  bool origin = false;
  for (size_t i = 0; i < t.hexes.size(); ++i) {
    if (!seen.insert(t.hexes[i].coords).second)
      throw TileLayoutError(p.hexLines[i], "hex " + t.hexes[i].coords.ToString() + " is listed twice");
    if (t.hexes[i].coords == HexCube()) origin = true;
    bool known = false;
    for (const auto& s : t.spaces) known = known || s.label == t.hexes[i].space;
    if (!known) throw TileLayoutError(p.hexLines[i], "unknown space \"" + t.hexes[i].space + "\"");
  }
  if (!origin) throw TileLayoutError(p.line, "tile " + t.code + " has no hex at 0,0");
  // The reverse of the check above: a space must own at least one hex, so SpacePosition has
  // something to take a mean of.
  for (size_t j = 0; j < t.spaces.size(); ++j) {
    bool used = false;
    for (const auto& h : t.hexes) used = used || h.space == t.spaces[j].label;
    if (!used) throw TileLayoutError(p.spaceLines[j], "space \"" + t.spaces[j].label + "\" has no hex");
  }
  auto isHex = [&](HexCube c) { return seen.count(c) != 0; };
  for (size_t k = 0; k < p.listed.size(); ++k) {
    const auto& side = p.listed[k];
    if (!isHex(side.coords)) throw TileLayoutError(p.listedLines[k], "no hex at " + side.coords.ToString());
    // Edge lines may only describe the outline. Sides between two hexes of the tile are settled by
    // the loop below and cannot be overridden.
    if (isHex(HexMath::GetCubeNeighbor(side.coords, side.direction)))
      throw TileLayoutError(p.listedLines[k], "side " + std::to_string(side.direction) + " of " +
                                                  side.coords.ToString() + " is not an outside side");
    for (size_t m = 0; m < k; ++m)
      if (p.listed[m].coords == side.coords && p.listed[m].direction == side.direction)
        throw TileLayoutError(p.listedLines[k], "side listed twice");
  }
  auto spaceAt = [&](HexCube c) -> const std::string* {
    for (const auto& h : t.hexes)
      if (h.coords == c) return &h.space;
    return nullptr;
  };
  // Goes through directions 0 to 5 of each hex. A lone hex gets 6 sides. Two touching hexes get 5
  // outside sides each, and if they lie in different spaces one more each for the border: 12 in
  // all, against 10 within one space.
  for (const auto& h : t.hexes) {
    for (int d = 0; d < 6; ++d) {
      // A border between two spaces of the tile is a Standard edge, so the
      // map connects the two spaces like spaces of neighbouring tiles.
      if (const std::string* other = spaceAt(HexMath::GetCubeNeighbor(h.coords, d))) {
        if (*other != h.space) t.sides.push_back(TileLayout::Side{h.coords, d, EdgeTraits::Standard, true, true});
        continue;
      }
      // An outside side without an edge line becomes an open Standard side; a listed one replaces
      // it whole.
      TileLayout::Side side{h.coords, d, EdgeTraits::Standard, true, false};
      for (const auto& l : p.listed)
        if (l.coords == h.coords && l.direction == d) side = l;
      t.sides.push_back(side);
    }
  }
  out.push_back(std::move(t));
}

}  // namespace

// The first word decides the kind of line. A tile line opens a new Pending, and the lines after it
// belong to that tile until the next tile line or the end. A text without tiles gives an empty
// result, and the first error ends the whole parse.
std::vector<TileLayout> ParseTileLayouts(std::string_view text) {
  std::vector<TileLayout> out;
  std::optional<Pending> current;
  std::stringstream lines{std::string(text)};
  std::string raw;
  int lineNo = 0;
  while (std::getline(lines, raw)) {
    ++lineNo;
    // Cuts a comment off before the line is split, so a # cannot be part of a code or label.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::stringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "tile") {
      // The next tile line is what completes the tile before it. Finish must run before emplace
      // discards the collected lines.
      if (current) Finish(*current, out);
      if (w.size() < 2) throw TileLayoutError(lineNo, "tile needs a code");
      current.emplace();
      current->line = lineNo;
      current->layout.code = w[1];
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "explore") current->layout.explore = true;
        else if (w[i].rfind("other=", 0) == 0) current->layout.other = w[i].substr(6);
        else if (w[i].rfind("set=", 0) == 0) current->layout.set = ParseFlags(w[i].substr(4), TileSetNames(), lineNo, "tile set");
        else throw TileLayoutError(lineNo, "unknown tile option \"" + w[i] + "\"");
      }
      continue;
    }
    if (!current) throw TileLayoutError(lineNo, "\"" + key + "\" before any tile");
    if (key == "hex") {
      if (w.size() != 3) throw TileLayoutError(lineNo, "expected: hex x,z SPACE");
      if (current->layout.hexes.size() >= kMaxLayoutHexes) throw TileLayoutError(lineNo, "too many hexes");
      current->layout.hexes.push_back({ParseCoords(w[1], lineNo), w[2]});
      current->hexLines.push_back(lineNo);
    } else if (key == "space") {
      if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && w[3] != "dark"))
        throw TileLayoutError(lineNo, "expected: space LABEL TRAITS [dark]");
      for (const auto& s : current->layout.spaces)
        if (s.label == w[1]) throw TileLayoutError(lineNo, "space \"" + w[1] + "\" is listed twice");
      current->layout.spaces.push_back({w[1], ParseFlags(w[2], SpaceTraitNames(), lineNo, "space trait"), w.size() == 4});
      current->spaceLines.push_back(lineNo);
    } else if (key == "edge") {
      if (w.size() < 4 || w.size() > 5 || (w.size() == 5 && w[4] != "closed"))
        throw TileLayoutError(lineNo, "expected: edge x,z DIRECTION TRAIT [closed]");
      TileLayout::Side side;
      side.coords = ParseCoords(w[1], lineNo);
      if (w[2].size() != 1 || w[2][0] < '0' || w[2][0] > '5') throw TileLayoutError(lineNo, "direction must be 0 to 5");
      side.direction = w[2][0] - '0';
      auto it = EdgeTraitNames().find(w[3]);
      if (it == EdgeTraitNames().end()) throw TileLayoutError(lineNo, "unknown edge trait \"" + w[3] + "\"");
      side.traits = it->second;
      // Four words mean open; a fifth can only be closed after the check above. So "edge 0,0 3
      // Passage closed" sets open to false.
      side.open = w.size() == 4;
      if (!side.open && side.traits != EdgeTraits::Passage) throw TileLayoutError(lineNo, "only a passage can be closed");
      current->listed.push_back(side);
      current->listedLines.push_back(lineNo);
    } else {
      throw TileLayoutError(lineNo, "unknown line \"" + key + "\"");
    }
  }
  if (current) Finish(*current, out);
  return out;
}

// Adds a text for each problem and goes on, so one call can report several; an empty list means
// that the three checks found nothing. Hexes are looked up by TileCoords, not by their place on
// the map.
std::vector<std::string> TileShapeProblems(const Tile& tile) {
  std::vector<std::string> problems;
  std::string name = tile.Model ? tile.Model->name() : tile.gameObject()->name();
  if (const size_t clone = name.find("(Clone)"); clone != std::string::npos) name.erase(clone);
  auto side = [](int d, const HexCoordinates* h) { return "side " + std::to_string(d) + " of " + h->TileCoords.ToString(); };
  for (const auto& e : tile.Edges) {
    if (!e || !e->Hex || e->Direction < 0 || e->Direction > 5) {
      problems.push_back("tile " + name + ": an edge without hex or with a bad side");
      continue;
    }
    const HexCoordinates* across = tile.GetHex(HexMath::GetCubeNeighbor(e->Hex->TileCoords, e->Direction), false);
    if (across != nullptr && across->Space.get() == e->Hex->Space.get())
      problems.push_back("tile " + name + ": an edge on the " + side(e->Direction, e->Hex.get()) + " inside one space");
  }
  // Two spaces of a tile connect across their border like spaces of two
  // tiles: only through an edge on each side of it.
  for (const auto& h : tile.Hexes) {
    if (!h) continue;
    // A border is met from both of its hexes, so one with no edge at all gives two problems, one
    // for each side.
    for (int d = 0; d < 6; ++d) {
      const HexCoordinates* across = tile.GetHex(HexMath::GetCubeNeighbor(h->TileCoords, d), false);
      if (across == nullptr || across->Space.get() == h->Space.get()) continue;
      if (tile.GetEdge(h->TileCoords, d, false) == nullptr)
        problems.push_back("tile " + name + ": no edge on the " + side(d, h.get()) + " between two spaces");
    }
  }
  // A space is one piece: its token stands on it, not on the outline between two parts.
  for (const auto& space : tile.Spaces) {
    if (!space) continue;
    std::vector<const HexCoordinates*> hexes;
    for (const auto& h : tile.Hexes)
      if (h && h->Space.get() == space.get()) hexes.push_back(h.get());
    if (hexes.empty()) continue;
    // Collects the hexes that can be reached from the first one. In a row A, B, C it goes from A
    // to B to C, and 3 of 3 is one piece; without B it stops at A, 1 of 2, and the space is
    // reported.
    std::vector<const HexCoordinates*> reached{hexes.front()};
    // Runs by index because reached grows inside the loop: a push can move its storage, which
    // would break iterators, and the new entries must be visited too.
    for (size_t next = 0; next < reached.size(); ++next)
      for (const HexCoordinates* h : hexes)
        if (std::find(reached.begin(), reached.end(), h) == reached.end() &&
            HexMath::GetDirection(reached[next]->TileCoords, h->TileCoords) >= 0)
          reached.push_back(h);
    if (reached.size() != hexes.size())
      problems.push_back("tile " + name + ", space " + space->gameObject()->name() +
                         ": its hexes do not touch each other");
  }
  return problems;
}

// Centre of a hex in the tile's plane at circumradius 1. A step in X moves 1.732 to the right; a
// step in Z moves half of that to the right and 1.5 down. So 1,0 lies at (1.732, 0) and 0,1 at
// (0.866, -1.5), both 1.732 from the origin.
ostrel::Vector3 HexLayoutPosition(HexCube c) {
  const float q = c.X, r = c.Z;
  return ostrel::Vector3(kSqrt3 * q + kSqrt3 * 0.5f * r, -1.5f * r, 0.0f);
}

namespace {

// The flipped hex frame: local edge i faces -60*i in the tile's plane.
const ostrel::Quaternion& HexRotation() {
  // Half a turn about x negates y and z of whatever is placed under a hex, so the angles of
  // EdgeLocalPosition run the other way in the tile.
  static const ostrel::Quaternion q = ostrel::Quaternion::Euler(180.0f, 0.0f, 0.0f);
  return q;
}

// Midpoint of a side in the hex's own frame, before HexRotation applies. Direction 1 gives (0.433,
// 0.75), which lands at (0.433, -0.75) from the hex centre in the tile: halfway from 0,0 to 0,1 by
// HexLayoutPosition.
ostrel::Vector3 EdgeLocalPosition(int direction) {
  const float a = 60.0f * static_cast<float>(direction) * 3.14159265f / 180.0f;
  return ostrel::Vector3(std::cos(a) * kEdgeMidpoint, std::sin(a) * kEdgeMidpoint, 0.0f);
}

// Mean of the space's hex centres: hexes 0,0 and 1,0 give (0.866, 0), the middle of their shared
// side. A label without hexes returns the untouched sum, which avoids a division by zero.
ostrel::Vector3 SpacePosition(const TileLayout& t, const std::string& label) {
  ostrel::Vector3 sum;
  int n = 0;
  for (const auto& h : t.hexes)
    if (h.space == label) {
      sum += HexLayoutPosition(h.coords);
      ++n;
    }
  return n == 0 ? sum : sum / static_cast<float>(n);
}

std::string HexName(HexCube c) { return "Hex_" + std::to_string(c.X) + "_" + std::to_string(c.Z); }

// The index becomes part of an object id such as space0, so it must follow the order in which
// TileTemplateJson writes the spaces. Finish refuses unknown labels, so a parsed layout does not
// reach the -1.
int SpaceIndex(const TileLayout& t, const std::string& label) {
  for (size_t i = 0; i < t.spaces.size(); ++i)
    if (t.spaces[i].label == label) return static_cast<int>(i);
  return -1;
}

ostrel::Json Ref(const std::string& id) { return ostrel::Json{{"object", id}}; }
// Refers to one component of an object; the form above refers to the object itself. The type comes
// first, and since both are strings the compiler cannot catch a swap.
ostrel::Json Ref(const std::string& component, const std::string& id) {
  return ostrel::Json{{"component", component}, {"object", id}};
}
ostrel::Json Asset(const char* path) { return ostrel::Json{{"asset", path}}; }
ostrel::Json Vec(const ostrel::Vector3& v) { return ostrel::Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }
ostrel::Json Quat(const ostrel::Quaternion& q) { return ostrel::Json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}}; }

constexpr float kTokenScale = 0.4f;
constexpr float kExploreZ = -0.02f;

}  // namespace

// Puts the tile at the root, hexes and spaces below it, and sides below their hexes. The objects
// point at each other across the tree through ids such as tile, hex0, space0 and edge0, so an id
// must be spelt the same where it is given and where it is used.
ostrel::Json TileTemplateJson(const TileLayout& t) {
  using ostrel::Json;
  Json hexRefs = Json::array(), spaceRefs = Json::array(), edgeRefs = Json::array();
  Json children = Json::array();
  // Counts on through all hexes instead of starting afresh for each, which keeps the edge ids
  // unique in the template.
  int edgeId = 0;
  for (size_t i = 0; i < t.hexes.size(); ++i) {
    const auto& h = t.hexes[i];
    const std::string id = "hex" + std::to_string(i);
    hexRefs.push_back(Ref("MOSK.VARN.HexCoordinates", id));
    Json edges = Json::array();
    for (const auto& side : t.sides) {
      if (!(side.coords == h.coords)) continue;
      const std::string eid = "edge" + std::to_string(edgeId++);
      edgeRefs.push_back(Ref("MOSK.VARN.Edge", eid));
      edges.push_back(Json{{"id", eid},
                           {"name", "Edge_" + std::to_string(side.direction)},
                           {"position", Vec(EdgeLocalPosition(side.direction))},
                           {"components", Json::array({Json{{"type", "MOSK.VARN.Edge"},
                                                            {"fields", Json{{"Hex", Ref("MOSK.VARN.HexCoordinates", id)},
                                                                            {"Direction", side.direction},
                                                                            {"Traits", static_cast<int32_t>(side.traits)},
                                                                            {"IsPassageOpen", side.open}}}}})}});
    }
    Json hex{{"id", id},
             {"name", HexName(h.coords)},
             {"position", Vec(HexLayoutPosition(h.coords))},
             {"rotation", Quat(HexRotation())},
             {"components",
              Json::array({Json{{"type", "MOSK.VARN.HexCoordinates"},
                                {"fields", Json{{"Tile", Ref("MOSK.VARN.Tile", "tile")},
                                                {"Space", Ref("MOSK.VARN.TileSpace", "space" + std::to_string(SpaceIndex(t, h.space)))},
                                                {"TileCoords", Json{{"X", h.coords.X}, {"Y", h.coords.Y}, {"Z", h.coords.Z}}}}}},
                           Json{{"type", "ostrel.MeshFilter"}, {"fields", Json{{"sharedMesh", Asset(ostrel::kHexMeshPath)}}}},
                           Json{{"type", "ostrel.MeshRenderer"},
                                {"fields", Json{{"sharedMaterials", Json::array({Asset(kTileMaterialPath)})}}}}})}};
    if (!edges.empty()) hex["children"] = edges;
    children.push_back(hex);
  }
  for (size_t j = 0; j < t.spaces.size(); ++j) {
    const auto& s = t.spaces[j];
    const std::string id = "space" + std::to_string(j);
    spaceRefs.push_back(Ref("MOSK.VARN.TileSpace", id));
    Json hexes = Json::array();
    // The index in t.hexes must be used here too, because the first loop built the hex ids from
    // it.
    for (size_t i = 0; i < t.hexes.size(); ++i)
      if (t.hexes[i].space == s.label) hexes.push_back(Ref("MOSK.VARN.HexCoordinates", "hex" + std::to_string(i)));
    children.push_back(Json{{"id", id},
                            {"name", "Space_" + s.label},
                            {"position", Vec(SpacePosition(t, s.label))},
                            {"components", Json::array({Json{{"type", "MOSK.VARN.TileSpace"},
                                                             {"fields", Json{{"Tile", Ref("MOSK.VARN.Tile", "tile")},
                                                                             {"Traits", s.traits},
                                                                             {"NodePosition", Ref("node" + std::to_string(j))},
                                                                             {"HasDarkness", s.dark},
                                                                             {"Hexes", hexes}}}}})},
                            {"children", Json::array({Json{{"id", "node" + std::to_string(j)}, {"name", "NodePosition"}}})}});
  }
  Json tileFields{{"Model", t.ModelName()}, {"Hexes", hexRefs}, {"Spaces", spaceRefs}, {"Edges", edgeRefs}};
  // Without explore neither the field nor the object is written; a reference to the id explore
  // needs the object that carries it.
  if (t.explore) {
    tileFields["ExploreNode"] = Ref("MOSK.VARN.GameNode", "explore");
    children.push_back(Json{
        {"id", "explore"},
        {"name", "ExploreNode"},
        {"position", Vec(ostrel::Vector3(0, 0, kExploreZ))},
        // The graph sits on the node's own object, so that its actions' Self is the node.
        {"components", Json::array({Json{{"type", "MOSK.VARN.GameNode"},
                                         {"fields", Json{{"Token3DType", static_cast<int32_t>(TokenTypes::Circle_Explore)},
                                                         {"NodeType", static_cast<int32_t>(GameNodeTypes::Explore)}}}},
                                    Json{{"type", "ostrel.graphs.FsmComponent"},
                                         {"fields", Json{{"fsmTemplate", kExploreNodeGraphPath}}}}})},
        {"children",
         Json::array({Json{{"name", "Token"},
                           {"layer", Node::kTapLayer},
                           {"scale", Vec(ostrel::Vector3(kTokenScale, kTokenScale, kTokenScale))},
                           {"components",
                            Json::array({Json{{"type", "ostrel.MeshFilter"}, {"fields", Json{{"sharedMesh", Asset(ostrel::kHexMeshPath)}}}},
                                         Json{{"type", "ostrel.MeshRenderer"},
                                              {"fields", Json{{"sharedMaterials", Json::array({Asset(kTokenMaterialPath)})}}}},
                                         Json{{"type", "ostrel.SphereCollider"}, {"fields", Json{{"radius", 1.0f}}}},
                                         Json{{"type", "ostrel.Animation"},
                                              {"fields", Json{{"clips", Json::array({Asset(kFallingNodeClipPath)})},
                                                              {"playAutomatically", false}}}}})}}})}});
  }
  // Comes after the explore branch because tileFields must be complete by now. The tween is
  // written as disabled: it is set up to bring the alpha from 0 to 1 over 1.5 seconds, but is not
  // switched on by the template.
  Json components = Json::array({Json{{"type", "MOSK.VARN.Tile"}, {"fields", tileFields}},
                                 Json{{"type", "MOSK.Common.TweenMaterialProperty"},
                                      {"enabled", false},
                                      {"fields", Json{{"_mat", Asset(kTileMaterialPath)},
                                                      {"PropertyName", Tile::kMaterialAlphaPropertyName},
                                                      {"from", 0.0f},
                                                      {"to", 1.0f},
                                                      {"duration", Tile::kToneTweenDuration}}}}});
  return Json{{"id", "tile"}, {"name", t.TemplateName()}, {"components", components}, {"children", children}};
}

// Builds the template straight from the layout, with the same TemplateName for the template and
// for its root object.
std::shared_ptr<ostrel::ObjectTemplate> TileTemplateBuilder(const TileLayout& layout) {
  return ostrel::ObjectTemplate::FromJson(layout.TemplateName(), TileTemplateJson(layout));
}

}  // namespace MOSK::VARN
