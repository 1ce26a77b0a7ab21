#pragma once
// A small code-driven state machine: named states with enter, update and exit
// actions, and guarded transitions taken in the order they were added.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KelvaneNet::Utils {

class ActionState {
 public:
  ActionState(std::string name, std::function<void()> enter = {}, std::function<void()> update = {},
              std::function<void()> exit = {})
      : Name(std::move(name)), ActionEnter(std::move(enter)), ActionUpdate(std::move(update)),
        ActionExit(std::move(exit)) {}

  std::string Name;
  std::function<void()> ActionEnter;
  std::function<void()> ActionUpdate;
  std::function<void()> ActionExit;
};

enum class TransitionType { Normal = 0, WithDuration = 1 };

class Transition {
 public:
  // Empty: a transition from any state.
  std::shared_ptr<ActionState> ActionStateStart;
  std::shared_ptr<ActionState> ActionStateEnd;
  // A transition without a condition is never taken (a timed transition gets
  // its condition from its owner).
  std::function<bool()> Condition;
  Utils::TransitionType TransitionType = Utils::TransitionType::Normal;
  float TransitionDuration = 0.0f;
};

class StateMachine {
 public:
  explicit StateMachine(std::string fsmName) : FSMName(std::move(fsmName)) {}

  std::shared_ptr<ActionState> AddActionState(const std::string& name);
  std::shared_ptr<ActionState> AddActionState(const std::string& name, std::function<void()> actionEnter);
  std::shared_ptr<ActionState> AddActionState(const std::string& name, std::function<void()> actionEnter,
                                              std::function<void()> actionUpdate, std::function<void()> actionExit);

  std::shared_ptr<Transition> AddTransition(std::shared_ptr<ActionState> actionStateEnd,
                                            std::function<bool()> condition);
  std::shared_ptr<Transition> AddTransition(std::shared_ptr<ActionState> actionStateStart,
                                            std::shared_ptr<ActionState> actionStateEnd,
                                            std::function<bool()> condition);
  std::shared_ptr<Transition> AddTransition(std::shared_ptr<ActionState> actionStateStart,
                                            std::shared_ptr<ActionState> actionStateEnd, float transitionDuration);

  // One step: the current state's update, then at most one transition.
  void Update();
  // Empties both lists; the current state and the flags stay.
  void Reset();

  const std::vector<std::shared_ptr<ActionState>>& States() const { return _listState; }
  const std::vector<std::shared_ptr<Transition>>& Transitions() const { return _listTransition; }

  std::shared_ptr<ActionState> CurrentState;
  std::shared_ptr<ActionState> PreviousState;
  bool IsDebug = false;
  bool FirstUpdate = false;
  std::string FSMName;
  std::function<void()> OnStateChanged;
  bool Enabled = true;

 private:
  void Take(const Transition& transition);

  std::vector<std::shared_ptr<ActionState>> _listState;
  std::vector<std::shared_ptr<Transition>> _listTransition;
};

}  // namespace KelvaneNet::Utils
