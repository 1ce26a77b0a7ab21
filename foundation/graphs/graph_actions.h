#pragma once
// The graph actions of the processing handshake with the game.

#include <string>

#include "foundation/graphs/yieldable.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"

namespace MOSK::Common::Actions {

// Registers the actions of this library (they also register themselves when
// their file is linked); safe to call again.
void RegisterGraphActions();

// Ends the game's wait: sets the owner's IYieldable to 0 (done), then finishes.
class FinishProcessingEvent : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override;
  std::string ErrorCheck() override;
};

// Marks another object's graph as processing and waits until it is done: it
// finishes when the variable is unset, the object has no graph (or the graph
// has finished), the object has no IYieldable, or that is no longer processing.
class WaitForFSM : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmGameObject FsmToYieldOn;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  std::string ErrorCheck() override;

 private:
  bool Done() const;

  ostrel::Ref<ostrel::graphs::FsmComponent> _fsm;
  ostrel::Ref<ostrel::Component> _yieldable;
  bool _marked = false;
  double _since = 0.0;
  bool _reported = false;
};

OSTREL_FIELDS(WaitForFSM, FsmToYieldOn)

}  // namespace MOSK::Common::Actions
