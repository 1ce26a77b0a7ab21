/*
 * Two graph actions pass a processing state between objects through IYieldable: one sets 1 on
 * another object and polls on update until that object is idle, the other sets 0 on its own object
 * to release the waiter. Static initialisation registers both. The waiter's private fields
 * describe one visit to its state: OnEnter resets them, OnUpdate polls with them, and OnExit takes
 * the mark back if the wait was cut short.
 */
#include "foundation/graphs/graph_actions.h"

#include "foundation/graphs/mosk_graph_extensions.h"
#include "foundation/moskdebug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::Common::Actions {

using ostrel::graphs::ActionMeta;
using ostrel::graphs::FsmActionRegistry;

namespace {
constexpr const char* kCategory = "MOSK Common";

// Falls back to 0 so that actions can be entered with no engine; the elapsed time is then 0 - 0
// and the slow-wait report stays silent.
double Now() { return ostrel::Engine::TryCurrent() != nullptr ? ostrel::Time::timeAsDouble() : 0.0; }

// The handle holds a Component, so the interface is reached by a cross-cast; an empty handle casts
// to null, which the callers test.
IYieldable* AsYieldable(const ostrel::Ref<ostrel::Component>& holder) {
  return dynamic_cast<IYieldable*>(holder.get());
}
}  // namespace

void RegisterGraphActions() {
  FsmActionRegistry::Register<FinishProcessingEvent>(ActionMeta::In(kCategory));
  FsmActionRegistry::Register<WaitForFSM>(
      ActionMeta::In(kCategory).Required({"FsmToYieldOn"}).MustCarry({{"FsmToYieldOn", "ostrel.graphs.FsmComponent"}}));
}

namespace {
[[maybe_unused]] const bool g_registered = [] {
  RegisterGraphActions();
  return true;
}();
}  // namespace

void FinishProcessingEvent::OnEnter() {
  if (ostrel::GameObject* go = owner()) {
    if (IYieldable* yieldable = go->GetComponent<IYieldable>()) yieldable->SetProcessingState(0);
  }
  Finish();
}

std::string FinishProcessingEvent::ErrorCheck() {
  ostrel::GameObject* go = owner();
  // Without an owner (a graph file checked on its own) there is nothing to judge.
  if (go != nullptr && go->GetComponent<IYieldable>() == nullptr) {
    return "This game object must have a component that implements IYieldable";
  }
  return {};
}

void WaitForFSM::Reset() { FsmToYieldOn = ostrel::graphs::FsmGameObject::None(); }

void WaitForFSM::OnEnter() {
  _fsm.Reset();
  _yieldable.Reset();
  _marked = false;
  _reported = false;
  _since = Now();
  if (FsmToYieldOn.IsNone()) {
    Finish();
    return;
  }
  // An object with nothing to wait for does not finish here: Done() ends the action on the first
  // update, later than the unset case above.
  if (ostrel::GameObject* go = FsmToYieldOn.Value().get()) {
    _fsm = go->GetComponent<ostrel::graphs::FsmComponent>();
    IYieldable* yieldable = go->GetComponent<IYieldable>();
    _yieldable = dynamic_cast<ostrel::Component*>(yieldable);
    if (yieldable != nullptr) {
      yieldable->SetProcessingState(1);
      _marked = true;
    }
  }
}

bool WaitForFSM::Done() const {
  if (FsmToYieldOn.IsNone() || FsmToYieldOn.Value().get() == nullptr) return true;
  if (!_fsm || _fsm->fsm() == nullptr || _fsm->fsm()->Finished()) return true;
  IYieldable* yieldable = AsYieldable(_yieldable);
  return yieldable == nullptr || !yieldable->IsProcessing();
}

void WaitForFSM::OnUpdate() {
  if (Done()) {
    // Cleared before Finish, so that OnExit finds no mark to hand back after a normal end.
    _marked = false;
    Finish();
    return;
  }
  if (!_reported && Now() - _since > MOSKGraphExtensions::kSlowWaitSeconds) {
    _reported = true;
    // Done() has just returned false, so both _fsm and its graph are non-null here.
    MOSKDebug::LogError(MOSKGraphExtensions::GetFormattedMessage(
        this, "Still waiting for " + _fsm->fsm()->Describe() + " to finish processing."));
  }
}

void WaitForFSM::OnExit() {
  // Left early (by an event) while still waiting: hand the other object back
  // as idle, or whoever waits on it next would wait for ever.
  if (_marked && !Finished()) {
    if (IYieldable* yieldable = AsYieldable(_yieldable)) yieldable->SetProcessingState(0);
  }
  _marked = false;
}

std::string WaitForFSM::ErrorCheck() {
  ostrel::GameObject* go = FsmToYieldOn.IsNone() ? nullptr : FsmToYieldOn.Value().get();
  if (go != nullptr && go->GetComponent<IYieldable>() == nullptr) {
    return "FsmToYieldOn must have a component that implements IYieldable";
  }
  return {};
}

}  // namespace MOSK::Common::Actions
