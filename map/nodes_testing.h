#pragma once
// Test access to a node's pieces. The shipped code spawns them from the
// token pools and only reads them back; tests give a node a flat token and a
// full 3D piece of their own without building the pools.

#include "map/nodes.h"

// Not in a nested "testing" namespace: that would hide GoogleTest's inside
// MOSK::VARN.
namespace MOSK::VARN {

struct NodeTestAccess {
  // Either may be null (the node then has none).
  static void SetPieces(Node& node, ostrel::GameObject* token, ostrel::GameObject* full3DMesh);
};

}  // namespace MOSK::VARN
