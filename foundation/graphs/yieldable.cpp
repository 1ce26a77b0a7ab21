/*
 * Describes the processing component to the engine's reflection and registry, and works out
 * whether its graph is still busy from the graph's own progress and the stored number.
 */
#include "foundation/graphs/yieldable.h"

#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/game_object.h"

namespace MOSK::Common {

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<IYieldableComponent>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<IYieldableComponent>()
                                           .Field("Fsm", &IYieldableComponent::Fsm)
                                           .Field("ProcessingState", &IYieldableComponent::processing_state_)
                                           .Build();
  return info;
}

namespace {
// Initialising this constant is what performs the registration; its value is not read.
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
  // A finished graph gives false even if its state was left at 1.
  return !component->fsm()->Finished() && processing_state_ != 0;
}

}  // namespace MOSK::Common
