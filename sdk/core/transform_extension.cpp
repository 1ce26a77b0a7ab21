/*
 * Works on a transform's child tree: it can empty it, switch its visibility recursively, or
 * animate the scale of its root. Clearing and showing finish within the call, while the bounce is
 * a coroutine that has to be stepped once per frame and looks its target up again before each
 * write. Nothing is kept between calls.
 */
#include "sdk/core/transform_extension.h"

#include <stdexcept>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/time.h"

namespace KelvaneNet::Utils::Extensions {

void TransformExtension::RemoveAllChildren(ostrel::Transform& transform) {
  // The loop walks its own vector, so changes to the transform's child list during destruction
  // cannot disturb it.
  const std::vector<ostrel::Transform*> children = transform.children();
  for (ostrel::Transform* child : children) ostrel::Object::Destroy(child->gameObject());
  transform.DetachChildren();
}

void TransformExtension::Show(ostrel::Transform& transform, bool show) {
  ostrel::GameObject* go = transform.gameObject();
  if (auto* renderer = go->GetComponent<ostrel::Renderer>()) renderer->SetEnabled(show);
  // The cull flag has the opposite sense of visibility, hence the negation.
  if (auto* canvasRenderer = go->GetComponent<ostrel::canvas::CanvasRenderer>()) canvasRenderer->SetCull(!show);
  // A canvas switches its whole subtree; its children are left alone.
  if (auto* canvas = go->GetComponent<ostrel::canvas::Canvas>()) {
    canvas->SetEnabled(show);
    return;
  }
  const std::vector<ostrel::Transform*> children = transform.children();
  for (ostrel::Transform* child : children) Show(*child, show);
}

ostrel::Routine TransformExtension::Bounce(ostrel::Ref<ostrel::Transform> transform, float bounceFactor,
                                           float duration, std::optional<ostrel::Vector3> idleScale) {
  // The object may be destroyed while the coroutine is suspended, so each access tests the
  // reference again. The captured parameter is the coroutine's own copy and lives as long as its
  // frame.
  auto require = [&transform]() -> ostrel::Transform& {
    if (!transform) throw std::runtime_error("The object of type 'Transform' has been destroyed but you are still trying to access it.");
    return *transform;
  };
  const ostrel::Vector3 finalScale = idleScale.value_or(ostrel::Vector3(1, 1, 1));
  const ostrel::Vector3 bounced = finalScale * bounceFactor;
  require().SetLocalScale(bounced);
  float elapsed = 0.0f;
  while (elapsed <= duration) {
    // The factor is time divided by 0.3 s, whatever the duration: from 2.2 to 2.0, 0.15 s gives
    // 0.5 and scale 2.1. Past 0.3 s the clamp holds it at 1.
    float f = elapsed * 3.3333333f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    require().SetLocalScale(ostrel::Vector3::LerpUnclamped(bounced, finalScale, f));
    elapsed += ostrel::Time::deltaTime();
    co_await ostrel::NextFrame{};
  }
}

}  // namespace KelvaneNet::Utils::Extensions
