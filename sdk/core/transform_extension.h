#pragma once
// Transform helpers of the SDK: clearing children, showing and hiding a
// subtree's renderers, and the bounce used as focus feedback.

#include <optional>

#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/vector.h"

namespace KelvaneNet::Utils::Extensions {

class TransformExtension {
 public:
  // Destroys every child's object (at the end of the frame) and detaches them
  // all at once, so the transform has no children immediately.
  static void RemoveAllChildren(ostrel::Transform& transform);

  // Enables or disables the object's renderer and culls its canvas renderer
  // while hidden; an object with a canvas switches that canvas and leaves
  // its children alone;
  // otherwise the same goes on depth first through the children.
  static void Show(ostrel::Transform& transform, bool show);

  // Scales up by `bounceFactor` at once and settles back on the idle scale
  // ((1, 1, 1) when none) 0.3 s after the start; ends once `duration` has passed.
  static ostrel::Routine Bounce(ostrel::Ref<ostrel::Transform> transform, float bounceFactor = 1.1f,
                                float duration = 0.3f, std::optional<ostrel::Vector3> idleScale = std::nullopt);
};

}  // namespace KelvaneNet::Utils::Extensions
