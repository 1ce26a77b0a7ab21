/*
 * Lets one graph read or change variables of another, by default one on the running adventure's
 * object, and lets a graph branch or wait on an integer comparison or a tutorial click. The
 * variable actions share one OnEnter, which resolves the target, finds the graph and hands its
 * variables to the subclass's Apply. A failed lookup returns before Finish, so the action stays
 * unfinished. WaitFor tests its comparison on entry and again on updates, while WaitForUI polls
 * the last tutorial click that the interface recorded.
 */
#include "actions/mission_actions.h"

#include <climits>
#include <cstdint>

#include "foundation/moskdebug.h"
#include "platform/engine/core/game_object.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/services.h"

namespace MOSK::VARN::Actions {

using Common::MOSKDebug;
using Common::UI_Element;

namespace {

// Gives null when there is no controller or no current adventure, so a caller has one case to
// handle.
ostrel::GameObject* AdventureObject() {
  GameController* controller = GameController::Current();
  Adventure* adventure = controller != nullptr ? controller->CurrentAdventure() : nullptr;
  return adventure != nullptr ? adventure->gameObject() : nullptr;
}

}  // namespace

// --- Mission variables ---------------------------------------------------------------------------

void MissionFsmVariableAction::Reset() {
  // A specified but empty target is exactly what OnEnter takes as "use the adventure's object".
  gameObject = ostrel::graphs::FsmOwnerDefault::Specify(ostrel::graphs::FsmGameObject::None());
  fsmName = std::string("FSM");
  variableName = std::string();
  _cachedFsm = nullptr;
}

ostrel::graphs::FsmComponent* MissionFsmVariableAction::FindGraph(ostrel::GameObject* target) {
  const std::string& wanted = fsmName.Value();
  ostrel::graphs::FsmComponent* cached = _cachedFsm.get();
  // The target or the graph name may differ from the last visit, so the cached graph counts only
  // if it is still alive, sits on this target and has the wanted name. Otherwise the search result
  // replaces it, even when that is null.
  if (cached != nullptr && cached->gameObject() == target && cached->fsm() != nullptr &&
      cached->fsm()->name() == wanted)
    return cached;
  _cachedFsm = ostrel::graphs::FsmComponent::FindFsmOnGameObject(target, wanted);
  return _cachedFsm.get();
}

void MissionFsmVariableAction::OnEnter() {
  if (MissingOwnVariable()) return;
  // The adventure stands in only for a target left empty in the data. One bound to a variable is
  // left alone, and if that variable holds nothing the error below reports it.
  if (gameObject.ownerOption == ostrel::graphs::FsmOwnerDefault::Option::SpecifyGameObject &&
      gameObject.gameObject.IsNone() && !gameObject.gameObject.UsesVariable()) {
    ostrel::GameObject* adventure = AdventureObject();
    if (adventure == nullptr) return;
    // Later visits keep the adventure found now.
    gameObject.gameObject = ostrel::graphs::FsmGameObject(ostrel::Ref<ostrel::GameObject>(adventure));
  }
  ostrel::GameObject* target = GetOwnerDefaultTarget(gameObject);
  const std::string graphName = fsmName.IsNone() ? std::string() : fsmName.Value();
  const std::string variable = variableName.IsNone() ? std::string() : variableName.Value();
  // Built ahead for the three errors below, so it has to cope with a null target.
  const std::string where = "object \"" + (target != nullptr ? target->name() : std::string("<none>")) +
                            "\", graph \"" + graphName + "\", " + TypeName() + " variable \"" + variable + "\"";
  if (target == nullptr) {
    MOSKDebug::LogError(name() + ": no target object (" + where + ")");
    return;
  }
  ostrel::graphs::FsmComponent* graph = FindGraph(target);
  if (graph == nullptr || graph->fsm() == nullptr) {
    MOSKDebug::LogError(name() + ": no graph found (" + where + ")");
    return;
  }
  // False means the variable is not there. A calculation that fails still returns true and gets to
  // Finish.
  if (!Apply(graph->fsm()->variables())) {
    MOSKDebug::LogError(name() + ": no variable found (" + where + ")");
    return;
  }
  Finish();
}

void GetMissionFsmBool::Reset() {
  MissionFsmVariableAction::Reset();
  storeValue = ostrel::graphs::FsmBool::None();
}

bool GetMissionFsmBool::Apply(ostrel::graphs::FsmVariables& variables) {
  auto* found = variables.FindBool(variableName.Value());
  // Returns before storeValue is touched, so a failed lookup keeps the value stored earlier.
  if (found == nullptr) return false;
  storeValue.SetValue(found->Value());
  return true;
}

void GetMissionFsmInt::Reset() {
  MissionFsmVariableAction::Reset();
  storeValue = ostrel::graphs::FsmInt::None();
}

bool GetMissionFsmInt::Apply(ostrel::graphs::FsmVariables& variables) {
  auto* found = variables.FindInt(variableName.Value());
  if (found == nullptr) return false;
  storeValue.SetValue(found->Value());
  return true;
}

void SetMissionFsmBool::Reset() {
  MissionFsmVariableAction::Reset();
  value = ostrel::graphs::FsmBool::None();
}

bool SetMissionFsmBool::Apply(ostrel::graphs::FsmVariables& variables) {
  auto* found = variables.FindBool(variableName.Value());
  if (found == nullptr) return false;
  // `found` belongs to the target graph, so that graph sees the new value.
  found->SetValue(value.Value());
  return true;
}

void SetMissionFsmInt::Reset() {
  MissionFsmVariableAction::Reset();
  operation = Operation::Assign;
  value = ostrel::graphs::FsmInt::None();
}

bool SetMissionFsmInt::Compute(Operation op, int current, int operand, int& result, std::string& error) {
  // Through unsigned values: the sum, difference and product wrap instead of overflowing.
  const auto a = static_cast<uint32_t>(current);
  // For example, 2147483647 + 1 becomes -2147483648.
  const auto b = static_cast<uint32_t>(operand);
  switch (op) {
    case Operation::Assign: result = operand; return true;
    case Operation::Add: result = static_cast<int>(a + b); return true;
    case Operation::Subtract: result = static_cast<int>(a - b); return true;
    case Operation::Multiply: result = static_cast<int>(a * b); return true;
    case Operation::Divide:
      if (operand == 0) {
        error = "division by 0";
        return false;
      }
      // The quotient would be 2147483648, one more than an int can hold, and signed division
      // leaves that case undefined.
      if (current == INT_MIN && operand == -1) {
        error = "division has no 32-bit result";
        return false;
      }
      // Rounds toward zero: -7 / 2 gives -3.
      result = current / operand;
      return true;
    case Operation::Min: result = current < operand ? current : operand; return true;
    case Operation::Max: result = current > operand ? current : operand; return true;
  }
  // Reached by a stored number that is no operation, such as 1. `error` stays empty, so Apply
  // leaves the variable alone without logging.
  return false;
}

bool SetMissionFsmInt::Apply(ostrel::graphs::FsmVariables& variables) {
  auto* found = variables.FindInt(variableName.Value());
  if (found == nullptr) return false;
  int result = 0;
  std::string error;
  if (Compute(operation, found->Value(), value.Value(), result, error)) {
    found->SetValue(result);
  } else if (!error.empty()) {
    MOSKDebug::LogError(name() + ": " + error + " on \"" + variableName.Value() + "\" (" +
                        std::to_string(found->Value()) + " / " + std::to_string(value.Value()) + "), left unchanged");
  }
  return true;
}

// --- Conditions ----------------------------------------------------------------------------------

bool CheckCondition::PerformCheck(ConditionOperator op, int left, int right) {
  switch (op) {
    case ConditionOperator::GreaterThan: return left > right;
    case ConditionOperator::GreaterThanOrEqualTo: return left >= right;
    case ConditionOperator::LesserThan: return left < right;
    case ConditionOperator::LesserThanOrEqualTo: return left <= right;
    case ConditionOperator::EqualTo: return left == right;
  }
  // With an unknown operator CheckCondition takes its false branch and WaitFor keeps waiting.
  return false;
}

void CheckCondition::Reset() {
  LeftSide = ostrel::graphs::FsmInt::None();
  Operator = ConditionOperator::GreaterThan;
  RightSide = ostrel::graphs::FsmInt::None();
  TrueEvent = {};
  FalseEvent = {};
}

void CheckCondition::OnEnter() {
  // An unset side counts as a comparison that does not hold, so the graph still branches, to
  // FalseEvent. The event is sent before Finish, so the branch is requested before the action
  // reports itself done.
  const bool holds = !LeftSide.IsNone() && !RightSide.IsNone() &&
                     PerformCheck(Operator, LeftSide.Value(), RightSide.Value());
  SendEvent(holds ? TrueEvent : FalseEvent);
  Finish();
}

void WaitFor::Reset() {
  LeftSide = ostrel::graphs::FsmInt::None();
  Operator = ConditionOperator::GreaterThan;
  RightSide = ostrel::graphs::FsmInt::None();
  ContinueEvent = {};
}

void WaitFor::Continue() {
  SendEvent(ContinueEvent);
  Finish();
}

void WaitFor::OnEnter() {
  // Unlike in CheckCondition, an unset side lets the graph go on, as there is nothing to wait for.
  // Testing on entry means a comparison that already holds needs no update.
  if (LeftSide.IsNone() || RightSide.IsNone() || CheckCondition::PerformCheck(Operator, LeftSide.Value(), RightSide.Value()))
    Continue();
}

void WaitFor::OnUpdate() {
  // Both sides are read again here, so a change made by another graph ends the wait.
  if (LeftSide.IsNone() || RightSide.IsNone() || CheckCondition::PerformCheck(Operator, LeftSide.Value(), RightSide.Value()))
    Continue();
}

// --- Tutorial clicks -----------------------------------------------------------------------------

void WaitForUI::Reset() {
  UIToWaitFor = UI_Element::Invalid;
  _isWaiting = false;
}

void WaitForUI::OnEnter() {
  _isWaiting = true;
  // Without a display no click can come: the tutorial goes on.
  if (ScenarioServices::UIGameOrWarn() == nullptr) {
    _isWaiting = false;
    Finish();
  }
}

void WaitForUI::OnUpdate() {
  if (!_isWaiting) return;
  // Uses the lookup without the warning, since this runs on each update. If the display goes away
  // during the wait, the action finishes as it does on entry.
  IUIGame* ui = ScenarioServices::UIGame();
  if (ui == nullptr) {
    _isWaiting = false;
    Finish();
    return;
  }
  if (ui->LastTutorialClicked() != UIToWaitFor) return;
  // Uses the click up, so a later wait for the same element needs a new one.
  ui->SetLastTutorialClicked(UI_Element::Invalid);
  _isWaiting = false;
  Finish();
}

std::string WaitForUI::ErrorCheck() {
  // Invalid is also the value a used click is reset to, so an action left at it could finish
  // without a click.
  if (UIToWaitFor == UI_Element::Invalid) return "A valid UI Element must be selected.";
  return {};
}

}  // namespace MOSK::VARN::Actions
