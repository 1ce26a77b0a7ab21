#pragma once
// How battleboard terrain shows: flat tokens, or full three-dimensional
// pieces with the pits open and the rivers shown.

#include <vector>

namespace MOSK::VARN {

class Adventure;
class GameNode;

// One node; nodes that are not terrain (and null) are left alone.
void SetTerrainTokenMode(GameNode* node, bool isFull3D);
// The given nodes, then the rivers.
void SetTerrainTokenMode(const std::vector<GameNode*>* terrainNodes, bool isFull3D);
// Every node among the adventure's direct children, then the rivers.
void SetTerrainTokenMode(Adventure* adventure, bool isFull3D);

}  // namespace MOSK::VARN
