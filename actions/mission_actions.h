#pragma once
// The mission-variable actions, which read and change the variables of the
// adventure's main graph from any other graph, the integer comparison that
// branches a graph, a wait on a comparison and a wait on a tutorial click.

#include <string>

#include "foundation/widgets/interface_services.h"
#include "platform/engine/core/object.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_fields.h"

namespace MOSK::VARN::Actions {

// The comparison of CheckCondition and WaitFor (stored as these numbers).
enum class ConditionOperator : int {
  GreaterThan = 0,
  GreaterThanOrEqualTo = 1,
  LesserThan = 2,
  LesserThanOrEqualTo = 3,
  EqualTo = 4,
};

// Finds the graph and one typed variable on the target, which defaults to the
// running adventure's object. A failed lookup leaves the action unfinished.
class MissionFsmVariableAction : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmOwnerDefault gameObject;
  ostrel::graphs::FsmString fsmName = std::string("FSM");
  ostrel::graphs::FsmString variableName = std::string();

  void Reset() override;
  void OnEnter() override;

 protected:
  // The action's own variable (storeValue or value) is unset.
  virtual bool MissingOwnVariable() const = 0;
  // Looks the variable up in `variables`; false when it is not there.
  virtual bool Apply(ostrel::graphs::FsmVariables& variables) = 0;
  virtual const char* TypeName() const = 0;

 private:
  ostrel::graphs::FsmComponent* FindGraph(ostrel::GameObject* target);

  // The graph found last; weak, so a destroyed object is looked up again.
  ostrel::Ref<ostrel::graphs::FsmComponent> _cachedFsm;
};

class GetMissionFsmBool : public MissionFsmVariableAction {
 public:
  ostrel::graphs::FsmBool storeValue;
  void Reset() override;

 protected:
  bool MissingOwnVariable() const override { return storeValue.IsNone(); }
  bool Apply(ostrel::graphs::FsmVariables& variables) override;
  const char* TypeName() const override { return "bool"; }
};

class GetMissionFsmInt : public MissionFsmVariableAction {
 public:
  ostrel::graphs::FsmInt storeValue;
  void Reset() override;

 protected:
  bool MissingOwnVariable() const override { return storeValue.IsNone(); }
  bool Apply(ostrel::graphs::FsmVariables& variables) override;
  const char* TypeName() const override { return "int"; }
};

class SetMissionFsmBool : public MissionFsmVariableAction {
 public:
  ostrel::graphs::FsmBool value;
  void Reset() override;

 protected:
  bool MissingOwnVariable() const override { return value.IsNone(); }
  bool Apply(ostrel::graphs::FsmVariables& variables) override;
  const char* TypeName() const override { return "bool"; }
};

class SetMissionFsmInt : public MissionFsmVariableAction {
 public:
  // Stored as these numbers, in steps of two.
  enum class Operation : int { Assign = 0, Add = 2, Subtract = 4, Multiply = 6, Divide = 8, Min = 10, Max = 12 };

  Operation operation = Operation::Assign;
  ostrel::graphs::FsmInt value;
  void Reset() override;

  // `current` after `op` with `operand`, wrapping like 32-bit hardware. False
  // (and `current` kept) for an unknown operation or a division that has no
  // 32-bit result; `error` then says why, when it is a fault of the data.
  static bool Compute(Operation op, int current, int operand, int& result, std::string& error);

 protected:
  bool MissingOwnVariable() const override { return value.IsNone(); }
  bool Apply(ostrel::graphs::FsmVariables& variables) override;
  const char* TypeName() const override { return "int"; }
};

class CheckCondition : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt LeftSide;
  ConditionOperator Operator = ConditionOperator::GreaterThan;
  ostrel::graphs::FsmInt RightSide;
  ostrel::graphs::FsmEvent TrueEvent;
  ostrel::graphs::FsmEvent FalseEvent;

  void Reset() override;
  void OnEnter() override;

  // Any operator outside the table never holds.
  static bool PerformCheck(ConditionOperator op, int left, int right);
};

class WaitFor : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmInt LeftSide;
  ConditionOperator Operator = ConditionOperator::GreaterThan;
  ostrel::graphs::FsmInt RightSide;
  ostrel::graphs::FsmEvent ContinueEvent;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;

 private:
  void Continue();
};

class WaitForUI : public ostrel::graphs::FsmStateAction {
 public:
  MOSK::Common::UI_Element UIToWaitFor = MOSK::Common::UI_Element::Invalid;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

 private:
  bool _isWaiting = false;
};

OSTREL_FIELDS(MissionFsmVariableAction, gameObject, fsmName, variableName)
OSTREL_FIELDS_DERIVED(GetMissionFsmBool, MissionFsmVariableAction, storeValue)
OSTREL_FIELDS_DERIVED(GetMissionFsmInt, MissionFsmVariableAction, storeValue)
OSTREL_FIELDS_DERIVED(SetMissionFsmBool, MissionFsmVariableAction, value)
OSTREL_FIELDS_DERIVED(SetMissionFsmInt, MissionFsmVariableAction, operation, value)
OSTREL_FIELDS(CheckCondition, LeftSide, Operator, RightSide, TrueEvent, FalseEvent)
OSTREL_FIELDS(WaitFor, LeftSide, Operator, RightSide, ContinueEvent)
OSTREL_FIELDS(WaitForUI, UIToWaitFor)

}  // namespace MOSK::VARN::Actions
