#pragma once
// A battleboard scene built in code: a "Battleboard" object with BBManager,
// BBVisuals and the weather, two boards (west and east) with nine pit cells
// and a 4 x 4 river grid each, and the three river-piece pools. Corners have
// straight edges only towards corners of their own board.

#include <string>

#include "platform/engine/core/game_object.h"
#include "scenario/battleboard.h"

namespace MOSK::VARN::testing {

class BattleboardRig {
 public:
  BattleboardRig();
  ~BattleboardRig();
  BattleboardRig(const BattleboardRig&) = delete;
  BattleboardRig& operator=(const BattleboardRig&) = delete;

  Battleboard::BBBoard* Board(int index) const { return index == 1 ? manager->Board2.get() : manager->Board1.get(); }
  Battleboard::BBEdgeCorner* Corner(int board, int index) const;
  // The pool ("corner", "nub", "T") of the piece under a corner and its
  // local y turn, or "" when the corner holds none.
  std::string PieceAt(int board, int index, float* turn = nullptr) const;
  // "NESW" with '-' for an edge switched off or missing.
  std::string EdgesAt(int board, int index) const;

  ostrel::Ref<ostrel::GameObject> root;
  Battleboard::BBManager* manager = nullptr;
  Battleboard::BBVisuals* visuals = nullptr;
  Battleboard::WeatherEffectsController* weather = nullptr;
};

}  // namespace MOSK::VARN::testing
