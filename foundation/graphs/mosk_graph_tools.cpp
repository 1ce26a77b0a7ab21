#include "foundation/graphs/mosk_graph_tools.h"

#include "foundation/moskdebug.h"

namespace MOSK::Common {

void MOSKGraphTools::CloneFSMFromTemplate(ostrel::graphs::Fsm* fsm, const ostrel::graphs::FsmTemplate* fsmTemplate,
                                          ostrel::graphs::FsmComponent* owner) {
  if (fsm == nullptr || fsmTemplate == nullptr) {
    MOSKDebug::LogError(fsm == nullptr ? "CloneFSMFromTemplate: no graph to copy into"
                                       : "CloneFSMFromTemplate: no graph template to copy");
    return;
  }
  fsm->SetComponent(owner);
  // A deep copy: new states and actions read from the template's data, new variables.
  fsm->CopyFrom(fsmTemplate->fsm());
}

}  // namespace MOSK::Common
