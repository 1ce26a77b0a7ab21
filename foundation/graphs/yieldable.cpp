#include "foundation/graphs/yieldable.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/game_object.h"

namespace MOSK::Common {

namespace {
[[maybe_unused]] const bool g_registered = [] {
  ostrel::ComponentRegistry::Register<IYieldableComponent>();
  return true;
}();
}  // namespace

void IYieldableComponent::Awake() {
  if (!Fsm) Fsm = GetComponent<ostrel::graphs::FsmComponent>();
}

bool IYieldableComponent::IsProcessing() const {
  ostrel::graphs::FsmComponent* component = Fsm.get();
  if (component == nullptr || component->fsm() == nullptr) return false;
  return !component->fsm()->Finished() && processing_state_ != 0;
}

}  // namespace MOSK::Common
