#pragma once
// What the board, exploration and party actions share: the pooled location
// highlight placed just above the board, and the current board camera.

#include "platform/engine/core/object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class GameObject;
}

namespace MOSK::VARN {
class ICameraController;
}

namespace MOSK::VARN::Actions {

// A location highlight from the pool at the position's x and y, z = -0.01;
// null without a pool.
ostrel::GameObject* SpawnLocationHighlight(const ostrel::Vector3& position, const ostrel::Quaternion& rotation);
// Back to the pool, when the highlight manager is initialised.
void ReturnLocationHighlight(ostrel::GameObject* highlight);
// The game controller's current camera; null without one.
ICameraController* CurrentCamera();

}  // namespace MOSK::VARN::Actions
