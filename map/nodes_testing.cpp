/*
 * Overwrites a node's two piece references directly, with no spawning and no null check.
 */
#include "map/nodes_testing.h"

#include "platform/engine/core/game_object.h"

namespace MOSK::VARN {

void NodeTestAccess::SetPieces(Node& node, ostrel::GameObject* token, ostrel::GameObject* full3DMesh) {
  node._token3D = token;
  node._full3DMesh = full3DMesh;
}

}  // namespace MOSK::VARN
