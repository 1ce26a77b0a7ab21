#pragma once
// Tools on graphs: the first action of a type, and turning a graph into a copy
// of a graph template.

#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_template.h"

namespace MOSK::Common {

class MOSKGraphTools {
 public:
  MOSKGraphTools() = default;

  // The first action of type T, states in order and actions in order; null
  // for an absent graph, a graph without states, or no such action.
  template <class T>
  static T* GetAction(const ostrel::graphs::Fsm* fsm) {
    if (fsm == nullptr) return nullptr;
    for (const auto& state : fsm->states())
      for (const auto& action : state->actions())
        if (auto* typed = dynamic_cast<T*>(action.get())) return typed;
    return nullptr;
  }

  // Reinitialises `fsm` as a copy of the template's graph, run by `owner`:
  // name, description, start state, watermark, state-label, restart-on-enable
  // and debug-flow settings, states (their actions new objects bound to
  // `fsm`, never to the template), events, exposed events, global
  // transitions and variables. A missing graph or template is logged and
  // changes nothing.
  static void CloneFSMFromTemplate(ostrel::graphs::Fsm* fsm, const ostrel::graphs::FsmTemplate* fsmTemplate,
                                   ostrel::graphs::FsmComponent* owner);
};

}  // namespace MOSK::Common
