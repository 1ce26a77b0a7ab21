/*
 * Builds the lists of states and transitions and advances the machine one step per Update. Adding
 * a state doesn't enter it: CurrentState stays empty until a caller assigns it or a transition
 * from any state is taken. Update runs the current state's action, then scans the transitions in
 * insertion order and passes the first one that applies to Take, which runs the exit, notification
 * and enter callbacks.
 */
#include "sdk/core/state_machine.h"

#include "platform/engine/core/debug.h"

namespace KelvaneNet::Utils {

std::shared_ptr<ActionState> StateMachine::AddActionState(const std::string& name) {
  return AddActionState(name, {}, {}, {});
}

std::shared_ptr<ActionState> StateMachine::AddActionState(const std::string& name, std::function<void()> actionEnter) {
  return AddActionState(name, std::move(actionEnter), {}, {});
}

std::shared_ptr<ActionState> StateMachine::AddActionState(const std::string& name, std::function<void()> actionEnter,
                                                          std::function<void()> actionUpdate,
                                                          std::function<void()> actionExit) {
  auto state = std::make_shared<ActionState>(name, std::move(actionEnter), std::move(actionUpdate),
                                             std::move(actionExit));
  _listState.push_back(state);
  return state;
}

std::shared_ptr<Transition> StateMachine::AddTransition(std::shared_ptr<ActionState> actionStateEnd,
                                                        std::function<bool()> condition) {
  // The null start marks a transition from any state, which Update recognises by that null.
  return AddTransition(nullptr, std::move(actionStateEnd), std::move(condition));
}

std::shared_ptr<Transition> StateMachine::AddTransition(std::shared_ptr<ActionState> actionStateStart,
                                                        std::shared_ptr<ActionState> actionStateEnd,
                                                        std::function<bool()> condition) {
  auto t = std::make_shared<Transition>();
  t->ActionStateStart = std::move(actionStateStart);
  t->ActionStateEnd = std::move(actionStateEnd);
  t->Condition = std::move(condition);
  t->TransitionType = Utils::TransitionType::Normal;
  _listTransition.push_back(t);
  return t;
}

std::shared_ptr<Transition> StateMachine::AddTransition(std::shared_ptr<ActionState> actionStateStart,
                                                        std::shared_ptr<ActionState> actionStateEnd,
                                                        float transitionDuration) {
  auto t = std::make_shared<Transition>();
  t->ActionStateStart = std::move(actionStateStart);
  t->ActionStateEnd = std::move(actionStateEnd);
  t->TransitionType = Utils::TransitionType::WithDuration;
  // Update doesn't read the duration. Until the caller sets Condition on the returned transition,
  // the scan skips it.
  t->TransitionDuration = transitionDuration;
  _listTransition.push_back(t);
  return t;
}

void StateMachine::Update() {
  if (!Enabled) return;
  if (CurrentState && CurrentState->ActionUpdate) CurrentState->ActionUpdate();
  // Cleared after the state's action, so that action sees true on its first run after a transition
  // and false from then on.
  FirstUpdate = false;
  // A snapshot: transitions added by a condition count from the next update.
  const auto transitions = _listTransition;
  // The copied list also shares ownership, so a transition being taken survives a callback that
  // calls Reset().
  for (const auto& t : transitions) {
    const bool fromHere = t->ActionStateStart != nullptr && t->ActionStateStart == CurrentState;
    // Excluding the current state as the target keeps an any-state transition whose condition
    // stays true from leaving and re-entering that state on every update. With no current state,
    // this is also how the first state can be entered.
    const bool fromAny = t->ActionStateStart == nullptr && t->ActionStateEnd != CurrentState;
    if (!fromHere && !fromAny) continue;
    if (!t->Condition || !t->Condition()) continue;
    Take(*t);
    // Stopping here limits a step to one transition: if A to B and B to C both hold, C is reached
    // on the next update.
    return;
  }
}

void StateMachine::Take(const Transition& transition) {
  if (IsDebug) {
    std::string line = "FSM ";
    line += FSMName;
    line += " : ";
    if (CurrentState) line += CurrentState->Name;
    line += " -> ";
    if (transition.ActionStateEnd) line += transition.ActionStateEnd->Name;
    ostrel::Debug::Log(line);
  }
  // The exit action still sees the old CurrentState. OnStateChanged runs after the switch but
  // before the enter action, so listeners see the new state not yet entered.
  if (CurrentState && CurrentState->ActionExit) CurrentState->ActionExit();
  PreviousState = transition.ActionStateStart;
  CurrentState = transition.ActionStateEnd;
  FirstUpdate = true;
  if (OnStateChanged) OnStateChanged();
  if (CurrentState && CurrentState->ActionEnter) CurrentState->ActionEnter();
}

void StateMachine::Reset() {
  // CurrentState keeps its own reference, so its update action goes on running after this, with no
  // transition left to leave it.
  _listState = {};
  _listTransition = {};
}

}  // namespace KelvaneNet::Utils
