#pragma once
// One authored hex side of a tile, with the two rules that decide whether two
// sides may lie against each other and whether movement passes between them.

#include <cstdint>

#include "map/hex_coordinates.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"

namespace MOSK::VARN {


enum class EdgeTraits : int32_t {
  Standard = 0,
  Prohibited = 100,
  Water = 200,
  ShoreLeft = 300,
  ShoreRight = 400,
  Stream = 500,
  Road = 550,
  Passage = 600,
  Blocked = 700,
};

class Edge : public ostrel::Behaviour {
 public:
  ostrel::Ref<HexCoordinates> Hex;
  // The side in the tile's unturned frame.
  int32_t Direction = 0;
  EdgeTraits Traits = EdgeTraits::Standard;
  bool IsPassageOpen = true;
  ostrel::Ref<ostrel::GameObject> Highlight;

  void Awake() override;

  bool IsConnectableEdge() const;
  // May the two sides lie against each other? Null edges never match.
  static bool CanMatch(const Edge* lhs, const Edge* rhs);
  // Does movement pass between the spaces behind them?
  static bool IsConnection(const Edge* lhs, const Edge* rhs);
};

OSTREL_FIELDS(Edge, Hex, Direction, Traits, IsPassageOpen, Highlight)

}  // namespace MOSK::VARN
