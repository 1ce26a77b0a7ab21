#pragma once
// The map's part of a saved adventure: its sections, tiles and the encounters
// on tile spaces. The map restore reads them; the saved adventure of the
// scenario runtime holds lists of these records.

#include <vector>

#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"

namespace MOSK::VARN {

struct SerializedSection {
  int Id = 0;
  ostrel::Vector3 Position{};
  int LocalRotations = 0;  // sixths of a turn
  SerializedSection() = default;
  explicit SerializedSection(int sectionId) : Id(sectionId) {}
};

struct SerializedTile {
  int Id = 0;  // hash id of the tile's model
  int SectionId = 0;
  bool Visible = false;
  bool IsExplored = false;
  ostrel::Vector3 Position{};
  int LocalRotations = 0;
  ostrel::Vector3Int StartHexGlobalCoord{};
  SerializedTile() = default;
  SerializedTile(int tileId, int sectionId) : Id(tileId), SectionId(sectionId) {}
};

struct SerializedEncounter {
  int Id = 0;
  int TileId = -1;      // -1 on a battleboard
  int SpaceIndex = -1;  // -1 on a battleboard
  ostrel::Vector3 Position{};
  bool IsVisible = false;
  int NodeType = 0;   // GameNodeTypes
  int TokenType = 0;  // the 3D token type
  // The node's saved state graph, as written by the graph capture; null when none.
  ostrel::Json Fsm;
  SerializedEncounter() = default;
  SerializedEncounter(int encounterId, int tileId, int spaceIndex)
      : Id(encounterId), TileId(tileId), SpaceIndex(spaceIndex) {}
};

OSTREL_FIELDS(SerializedSection, Id, Position, LocalRotations)
OSTREL_FIELDS(SerializedTile, Id, SectionId, Visible, IsExplored, Position, LocalRotations, StartHexGlobalCoord)
OSTREL_FIELDS(SerializedEncounter, Id, TileId, SpaceIndex, Position, IsVisible, NodeType, TokenType, Fsm)

}  // namespace MOSK::VARN

namespace MOSK::VARN {
// The three lists together, as a save file holds them.
struct SerializedMap {
  std::vector<SerializedSection> Sections;
  std::vector<SerializedTile> Tiles;
  std::vector<SerializedEncounter> Encounters;
};
OSTREL_FIELDS(SerializedMap, Sections, Tiles, Encounters)
}  // namespace MOSK::VARN
