#pragma once
// Toy actions for tests: they record every call in a shared log and follow a
// small script of steps, so that a test can state an ordering and check the
// exact calls.
//
// Script steps (comma separated): "finish", "send:EVENT", "delay:EVENT:SECONDS",
// "routine" (a graph routine logging "<label>.tick" each frame), "ownerRoutine"
// (the same on the owner object), "stop" (stops the graph), "finishGraph".

#include <memory>
#include <string>
#include <vector>

#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"

namespace ostrel::graphs::testing {

// The shared call log.
std::vector<std::string>& CallLog();
// Returns the log and clears it.
std::vector<std::string> TakeCallLog();

class RecordingAction : public FsmStateAction {
 public:
  std::string label = "action";
  std::string onEnter;
  std::string onUpdate;
  // Events the action consumes in its Event hook.
  std::vector<std::string> consume;
  bool logUpdates = true;

  void Init() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  bool Event(const FsmEvent& event) override;

  // Handles of the delayed events it scheduled, last first.
  std::vector<DelayedEvent> delayed;
  std::shared_ptr<int> routineTicks = std::make_shared<int>(0);
  std::shared_ptr<int> ownerTicks = std::make_shared<int>(0);

 private:
  void Run(const std::string& script);
};

// Registers the toy actions (idempotent).
void RegisterTestActions();

// A recording action appended to `state`.
RecordingAction* AddRecorder(FsmState* state, std::string label, std::string onEnter = {}, std::string onUpdate = {});

OSTREL_FIELDS(RecordingAction, label, onEnter, onUpdate, consume, logUpdates)

}  // namespace ostrel::graphs::testing
