/*
 * Gives tests an action that appends its label and hook name to one shared log and runs a small
 * text script on entry and on update. Run splits a script into steps and each step into
 * colon-separated parts, then calls the matching graph operation at once, in script order. Routine
 * steps hand a coroutine a shared counter, and its ticks land in the same log. TakeCallLog empties
 * that log, so a test can check one phase at a time.
 */
#include "platform/graphs/fsm_testing.h"

#include <sstream>

#include "platform/engine/core/routine.h"

namespace ostrel::graphs::testing {

namespace {
// Empty parts are dropped: "finish,,stop" gives two steps, and an empty script gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator))
    if (!part.empty()) out.push_back(part);
  return out;
}

// The counter is shared, so a routine that outlives its action touches nothing of it.
Routine Ticker(std::shared_ptr<int> ticks, std::string label) {
  for (;;) {
    // The wait comes first, so no tick is counted before the first NextFrame resumes.
    co_await NextFrame();
    ++*ticks;
    CallLog().push_back(label + ".tick");
  }
}
}  // namespace

std::vector<std::string>& CallLog() {
  static std::vector<std::string> log;
  return log;
}

std::vector<std::string> TakeCallLog() {
  std::vector<std::string> out = std::move(CallLog());
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  CallLog().clear();
  return out;
}

void RecordingAction::Init() { CallLog().push_back(label + ".Init"); }

void RecordingAction::OnEnter() {
  CallLog().push_back(label + ".OnEnter");
  Run(onEnter);
}

void RecordingAction::OnUpdate() {
  if (logUpdates) CallLog().push_back(label + ".OnUpdate");
  Run(onUpdate);
}

void RecordingAction::OnExit() { CallLog().push_back(label + ".OnExit"); }

bool RecordingAction::Event(const FsmEvent& event) {
  for (const std::string& name : consume) {
    if (name == event.name()) {
      CallLog().push_back(label + ".consumed:" + name);
      return true;
    }
  }
  return false;
}

void RecordingAction::Run(const std::string& script) {
  for (const std::string& step : Split(script, ',')) {
    std::vector<std::string> parts = Split(step, ':');
    const std::string& op = parts[0];
    if (op == "finish") {
      // Run carries on after this: in "finish,send:GO" the event is still sent.
      Finish();
    } else if (op == "send" && parts.size() > 1) {
      SendEvent(parts[1]);
    } else if (op == "delay" && parts.size() > 2) {
      // Inserting at the front puts the newest handle at delayed[0].
      delayed.insert(delayed.begin(), SendEventDelayed(FsmEvent(parts[1]), std::stof(parts[2])));
    } else if (op == "routine") {
      StartCoroutine(Ticker(routineTicks, label));
    } else if (op == "ownerRoutine") {
      StartCoroutineOnOwner(Ticker(ownerTicks, label + ".owner"));
    } else if (op == "stop") {
      fsm()->Stop();
    } else if (op == "finishGraph") {
      fsm()->Finish();
    }
  }
}

void RegisterTestActions() { FsmActionRegistry::Register<RecordingAction>(); }

RecordingAction* AddRecorder(FsmState* state, std::string label, std::string onEnter, std::string onUpdate) {
  auto action = std::make_unique<RecordingAction>();
  action->label = std::move(label);
  action->onEnter = std::move(onEnter);
  action->onUpdate = std::move(onUpdate);
  return static_cast<RecordingAction*>(state->AddAction(std::move(action)));
}

}  // namespace ostrel::graphs::testing
