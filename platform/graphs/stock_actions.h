#pragma once
// The runtime's ready-made actions. Graph data names them "ostrel.graphs.<Class>";
// the game's renamed classes derive from them and add nothing.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"
#include "platform/graphs/fsm_template.h"

namespace ostrel::graphs {

// Registers the classes below (the registry does it on first use).
void RegisterStockActions();

// Tests whether every bool of a list is true: stores the result, sends
// sendEvent when all are true (an empty list is not all true).
class BoolAllTrue : public FsmStateAction {
 public:
  std::vector<FsmBool> boolVariables;
  FsmEvent sendEvent;
  FsmBool storeResult;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

 private:
  void Test();
};

// Tests whether any bool of a list is true.
class BoolAnyTrue : public FsmStateAction {
 public:
  std::vector<FsmBool> boolVariables;
  FsmEvent sendEvent;
  FsmBool storeResult;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

 private:
  void Test();
};

// Sends isTrue or isFalse for one bool, then finishes (the event first).
class BoolTest : public FsmStateAction {
 public:
  FsmBool boolVariable;
  FsmEvent isTrue;
  FsmEvent isFalse;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

 private:
  void Test();
};

// Sets a bool variable of a graph on an object (the first graph there when no name is given).
class SetFsmBool : public FsmStateAction {
 public:
  FsmOwnerDefault gameObject;
  FsmString fsmName;
  FsmString variableName;
  FsmBool setValue;
  bool everyFrame = false;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

 private:
  void Apply();
  bool reported_ = false;
};

// Finishes (stops) the graph.
class FinishFsm : public FsmStateAction {
 public:
  void OnEnter() override;
};

// Sends one of the state's transition events at random, after `delay` seconds.
class RandomEvent : public FsmStateAction {
 public:
  FsmFloat delay;
  FsmBool noRepeat;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

 private:
  int last_ = -1;
  DelayedEvent pending_;
};

// Stores a random integer from min to max (max excluded unless inclusiveMax).
class RandomInt : public FsmStateAction {
 public:
  FsmInt min;
  FsmInt max;
  FsmInt storeResult;
  bool inclusiveMax = false;
  bool noRepeat = false;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;

 private:
  int last_ = 0;
  bool has_last_ = false;
};

// Sends one of several events chosen at random by weight, after `delay` seconds.
class SendRandomEvent : public FsmStateAction {
 public:
  std::vector<FsmEvent> events;
  std::vector<FsmFloat> weights;
  FsmFloat delay;

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  std::string ErrorCheck() override;

 private:
  DelayedEvent pending_;
};

// Runs a graph template as a sub-graph while the state is active: stepped with
// the parent, receiving its global and system events, stopped when the state
// is left and restarted on the next entry. Sends finishEvent once the
// sub-graph has finished (at once when there is none).
class RunFsm : public FsmStateAction {
 public:
  static constexpr int kMaxNesting = 16;

  FsmTemplateControl fsmTemplateControl;
  FsmInt storeID;
  FsmEvent finishEvent;

  void Reset() override;
  void Init() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnFixedUpdate() override;
  void OnLateUpdate() override;
  void OnExit() override;
  bool Event(const FsmEvent& event) override;
  void DoTriggerEnter(GameObject* other) override;
  void DoTriggerStay(GameObject* other) override;
  void DoTriggerExit(GameObject* other) override;
  void DoCollisionEnter(GameObject* other) override;
  void DoCollisionStay(GameObject* other) override;
  void DoCollisionExit(GameObject* other) override;
  void DoControllerColliderHit(GameObject* other) override;
  std::string ErrorCheck() override;

  Fsm* subFsm() const { return sub_.get(); }

 private:
  void CheckFinished();
  void Forward(ContactKind kind, GameObject* other);
  std::unique_ptr<Fsm> sub_;
};

OSTREL_FIELDS(BoolAllTrue, boolVariables, sendEvent, storeResult, everyFrame)
OSTREL_FIELDS(BoolAnyTrue, boolVariables, sendEvent, storeResult, everyFrame)
OSTREL_FIELDS(BoolTest, boolVariable, isTrue, isFalse, everyFrame)
OSTREL_FIELDS(SetFsmBool, gameObject, fsmName, variableName, setValue, everyFrame)
OSTREL_FIELDS(RandomEvent, delay, noRepeat)
OSTREL_FIELDS(RandomInt, min, max, storeResult, inclusiveMax, noRepeat)
OSTREL_FIELDS(SendRandomEvent, events, weights, delay)
OSTREL_FIELDS(RunFsm, fsmTemplateControl, storeID, finishEvent)

}  // namespace ostrel::graphs
