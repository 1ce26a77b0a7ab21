/*
 * Checks the path from layout text to a live tile. ParseTileLayouts turns text into TileLayout
 * values, TileTemplateBuilder makes a template from one, and Instantiate gives a tile whose links
 * and shape can be inspected. The parsing tests work on plain values, while those that instantiate
 * create an Engine and then a MapFixture first, and destroy the tile while both still live.
 * Expected counts come from hex geometry, so changing a hex in a layout text changes them too.
 */
#include "map/tile_layout.h"

#include <gtest/gtest.h>

#include "map/registration.h"
#include "map/nodes.h"
#include "map/services_testing.h"
#include "map/tile.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::VARN {
namespace {

// Each text has one fault, and the expected line shows where it is blamed. A faulty line is blamed
// itself, while a fault of the tile as a whole, such as no hex at 0,0, goes to its "tile" line.
TEST(TileLayoutTest, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"hex 0,0 A\n", 1, "before any tile"},
      {"tile X\nhex 0,0 A\nspace A Hall\nbogus\n", 4, "unknown line"},
      {"tile X\nhex 0;0 A\nspace A Hall\n", 2, "expected coordinates"},
      {"tile X\nhex 0,0 A\nhex 0,0 A\nspace A Hall\n", 3, "listed twice"},
      {"tile X\nhex 1,0 A\nspace A Hall\n", 1, "no hex at 0,0"},
      {"tile X\nhex 0,0 B\nspace A Hall\n", 2, "unknown space \"B\""},
      {"tile X\nhex 0,0 A\nspace A Hall\nspace B Cave\n", 4, "space \"B\" has no hex"},
      {"tile X\nhex 0,0 A\nspace A Lava\n", 3, "unknown space trait \"Lava\""},
      {"tile X\nhex 0,0 A\nspace A Hall\nedge 0,0 6 Water\n", 4, "direction must be 0 to 5"},
      {"tile X\nhex 0,0 A\nspace A Hall\nedge 0,0 1 Lava\n", 4, "unknown edge trait"},
      {"tile X\nhex 0,0 A\nhex 1,0 A\nspace A Hall\nedge 0,0 0 Water\n", 5, "not an outside side"},
      {"tile X\nhex 0,0 A\nspace A Hall\nedge 2,0 0 Water\n", 4, "no hex at"},
      {"tile X\nhex 0,0 A\nspace A Hall\nedge 0,0 1 Water closed\n", 4, "only a passage can be closed"},
      {"tile X\nhex 0,0 A\nspace A Hall\nedge 0,0 1 Road\nedge 0,0 1 Road\n", 5, "side listed twice"},
      {"tile X set=Moon\nhex 0,0 A\nspace A Hall\n", 1, "unknown tile set"},
      {"tile X wobbly\n", 1, "unknown tile option"},
      {"tile X\nhex 99,0 A\nspace A Hall\n", 2, "out of range"},
      {"tile X\n\ntile Y\nhex 0,0 A\nspace A Hall\n", 1, "has no hex"},
  };
  for (const Case& c : cases) {
    try {
      // The result is dropped because only the throw matters. The failure after it is reached when
      // the text was accepted.
      ParseTileLayouts(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TileLayoutError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // rfind with position 0 can match only at the very start, so this is a "starts with" test
      // for the line prefix.
      EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
    }
  }
}

TEST(TileLayoutTest, ParsesTilesSpacesAndEverySide) {
  // The literals join into one text, so the second "tile" line must close the first tile. The "#
  // east" part checks that a comment may follow data on the same line.
  const auto layouts = ParseTileLayouts(
      "# two tiles\n"
      "tile 101A other=101B set=Hall|Cave explore\n"
      "hex 0,0 A\nhex 1,0 B   # east\n"
      "space A Water|Cave dark\nspace B -\n"
      "edge 1,0 0 Water\nedge 0,0 2 Passage closed\n"
      "tile 7B set=512\nhex 0,0 A\nspace A Hall\n");
  ASSERT_EQ(layouts.size(), 2u);
  const TileLayout& t = layouts[0];
  EXPECT_EQ(t.code, "101A");
  EXPECT_EQ(t.other, "101B");
  // Set names combine into one bit mask, here 3. They are separate from the space traits, where
  // Water|Cave is 32 | 2.
  EXPECT_EQ(t.set, 3);
  EXPECT_TRUE(t.explore);
  EXPECT_EQ(t.spaces[0].traits, 32 | 2);
  EXPECT_TRUE(t.spaces[0].dark);
  EXPECT_EQ(t.spaces[1].traits, 0);
  // 12 sides: 10 on the outline, and the border of A and B seen from each hex.
  ASSERT_EQ(t.sides.size(), 12u);
  int water = 0, closed = 0, standard = 0, inner = 0;
  for (const auto& s : t.sides) {
    water += s.traits == EdgeTraits::Water;
    closed += s.traits == EdgeTraits::Passage && !s.open;
    standard += s.traits == EdgeTraits::Standard;
    inner += s.inner;
  }
  EXPECT_EQ(water, 1);
  EXPECT_EQ(closed, 1);
  // The 12 sides less one Water and one closed Passage leave 10 Standard ones, and these include
  // the two inner sides.
  EXPECT_EQ(standard, 10);
  EXPECT_EQ(inner, 2);
  for (const auto& s : t.sides)
    if (s.inner) {
      EXPECT_EQ(s.traits, EdgeTraits::Standard);
    }
  EXPECT_EQ(layouts[1].set, 512);
  EXPECT_FALSE(layouts[1].explore);
}

TEST(TileLayoutTest, TemplateInstantiatesACompleteLinkedTile) {
  ostrel::Engine engine;
  testing::MapFixture fixture;
  // Four hexes have 24 sides. Five touching pairs use up 10 of them, which leaves 14 on the
  // outline, and the four listed edges all lie there.
  const auto layouts = ParseTileLayouts(
      "tile 900A explore\nhex 0,0 A\nhex 1,0 A\nhex 0,1 B\nhex -1,1 B\n"
      "space A Hall|Ruin\nspace B Water dark\n"
      "edge 1,0 0 ShoreLeft\nedge 1,0 5 ShoreRight\nedge -1,1 3 Passage closed\nedge 0,1 1 Blocked\n");
  for (const TileLayout& layout : layouts) {
    ostrel::GameObject* a = ostrel::Instantiate(*TileTemplateBuilder(layout));
    ASSERT_NE(a, nullptr);
    // Every hex, space and side is linked.
    Tile* tile = a->GetComponent<Tile>();
    EXPECT_EQ(tile->Hexes.size(), 4u);
    // 14 outline sides, and both sides of the 3 borders between A and B (of 5 shared pairs).
    EXPECT_EQ(tile->Edges.size(), 20u);
    // Side 1 of (0, 0) and side 4 of (0, 1) are the same border seen from its two hexes: opposite
    // sides differ by 3. Each hex must have its own edge there.
    for (auto [hex, d] : {std::pair{HexCube(0, 0), 1}, std::pair{HexCube(0, 1), 4}, std::pair{HexCube(1, 0), 2}}) {
      Edge* edge = tile->GetEdge(hex, d, false);
      ASSERT_NE(edge, nullptr) << hex.ToString() << " side " << d;
      EXPECT_EQ(edge->Traits, EdgeTraits::Standard);
    }
    EXPECT_EQ(tile->GetEdge(HexCube(0, 0), 0, false), nullptr);  // A to A
    // Spaces keep the order of the text, so index 1 is space B with the hexes (0, 1) and (-1, 1).
    EXPECT_EQ(tile->Spaces[1]->Hexes.size(), 2u);
    ASSERT_TRUE(tile->ExploreNode);
    // The node's graph is on the node's own object, so that its actions find the node.
    auto* graph = tile->ExploreNode->gameObject()->GetComponent<ostrel::graphs::FsmComponent>();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->fsmTemplatePath(), kExploreNodeGraphPath);
    // The link must hold in both directions: the hex points to the same space object that the tile
    // lists.
    EXPECT_EQ(tile->GetHex(HexCube(-1, 1), false)->Space.get(), tile->Spaces[1].get());
    EXPECT_FALSE(tile->GetEdge(HexCube(-1, 1), 3, false)->IsPassageOpen);
    EXPECT_EQ(tile->GetOutsideEdges().size(), 14u);
    ostrel::Object::DestroyImmediate(a);
  }
}

// Each case starts from a tile built by the normal path and then breaks at most one thing, so the
// reported problem can come only from that change or from the layout itself.
TEST(TileLayoutTest, ShapeProblemsNameTheTileAndTheSideOrSpace) {
  ostrel::Engine engine;
  testing::MapFixture fixture;
  enum class Change { None, DropInnerEdge, EdgeInsideASpace };
  struct Case {
    const char* name;
    const char* layout;
    Change change;
    std::vector<std::string> problems;
  };
  // Hex (0, 1) of B touches both hexes of A, so (0, 0) has an inner edge on side 1 and none on
  // side 0, where it meets (1, 0) of its own space.
  const char* twoSpaces = "tile 901A\nhex 0,0 A\nhex 1,0 A\nhex 0,1 B\nspace A Hall\nspace B Cave\n";
  const std::vector<Case> cases = {
      {"a sound tile", twoSpaces, Change::None, {}},
      {"a border without its edge", twoSpaces, Change::DropInnerEdge,
       {"tile Tile_901A: no edge on the side 1 of [0, 0, 0] between two spaces"}},
      {"an edge inside one space", twoSpaces, Change::EdgeInsideASpace,
       {"tile Tile_901A: an edge on the side 0 of [0, 0, 0] inside one space"}},
      {"a space in two pieces", "tile 902A\nhex 0,0 A\nhex 1,0 B\nhex 2,0 A\nspace A Hall\nspace B Cave\n",
       Change::None, {"tile Tile_902A, space Space_A: its hexes do not touch each other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layouts = ParseTileLayouts(c.layout);
    ASSERT_EQ(layouts.size(), 1u);
    ostrel::GameObject* go = ostrel::Instantiate(*TileTemplateBuilder(layouts[0]));
    ASSERT_NE(go, nullptr);
    Tile* tile = go->GetComponent<Tile>();
    if (c.change == Change::DropInnerEdge) {
      Edge* inner = tile->GetEdge(HexCube(0, 0), 1, false);
      ASSERT_NE(inner, nullptr);
      // Only the edge seen from (0, 0) leaves the list. Its partner on side 4 of (0, 1) stays, so
      // exactly one problem is expected: each side of a border is checked by itself.
      std::erase_if(tile->Edges, [inner](const ostrel::Ref<Edge>& e) { return e.get() == inner; });
    } else if (c.change == Change::EdgeInsideASpace) {
      // Side 0 of (0, 0) faces another hex of space A, where no edge belongs. Hex, Direction and
      // the entry in tile->Edges are set by hand, as the template would not produce such an edge.
      ostrel::GameObject* extra = ostrel::GameObject::Create("Edge_0");
      extra->transform()->SetParent(tile->Hexes[0]->transform(), false);
      Edge* edge = extra->AddComponent<Edge>();
      edge->Hex = tile->Hexes[0].get();
      edge->Direction = 0;
      tile->Edges.emplace_back(edge);
    }
    // The whole list is compared, so an additional problem fails the case as much as a missing
    // one.
    EXPECT_EQ(TileShapeProblems(*tile), c.problems);
    ostrel::Object::DestroyImmediate(go);
  }
}

}  // namespace
}  // namespace MOSK::VARN
