#pragma once
// Helpers on graphs: whether a graph uses an event, whether a graph component
// is still processing, the component held by a graph's object variable, a
// diagnostic message naming an action's place, and the routine that sends a
// graph an event and waits until the graph has processed it.

#include <string>
#include <string_view>

#include "foundation/graphs/yieldable.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::Common {

class MOSKGraphExtensions {
 public:
  // A wait longer than this logs one diagnostic (and goes on waiting): a graph
  // that never ends its processing would otherwise hang the game silently.
  static constexpr float kSlowWaitSeconds = 30.0f;

  // True only when the graph declares the event and a global transition is on it.
  static bool UsesEvent(const ostrel::graphs::Fsm* fsm, std::string_view eventName);
  static bool UsesEvent(const ostrel::graphs::FsmComponent* component, std::string_view eventName);

  // The IYieldable of the component's object when it has one, else whether
  // the component's graph has not finished.
  static bool IsProcessing(const ostrel::graphs::FsmComponent* component);

  // The T on the object a graph variable holds; null for an absent variable,
  // a variable holding no object, or an object without a T.
  template <class T>
  static T* GetComponent(const ostrel::graphs::FsmGameObject* variable) {
    if (variable == nullptr || variable->IsAbsent()) return nullptr;
    ostrel::GameObject* go = variable->Value().get();
    return go != nullptr ? go->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* GetComponent(const ostrel::graphs::FsmGameObject& variable) {
    return GetComponent<T>(&variable);
  }
  template <class T>
  static T* GetComponent(const ostrel::graphs::FsmGameObjectVariable* variable) {
    if (variable == nullptr) return nullptr;
    ostrel::GameObject* go = variable->Value().get();
    return go != nullptr ? go->GetComponent<T>() : nullptr;
  }

  // "{0} GameObject: {1}, FSM: {2}, State: {3}": the message, the path of the
  // graph's object, the graph's name and the action's name.
  static std::string GetFormattedMessage(const ostrel::graphs::FsmStateAction* action, std::string_view message);

  // Sends the event when the graph uses it and waits, a frame at a time, until
  // the graph has processed it: with an IYieldable on the graph's object until
  // that is no longer processing (the graph runs FinishProcessingEvent, or
  // finishes), otherwise until the graph has finished. Returns at once when
  // the component is absent or the graph does not use the event; stops
  // waiting when the component goes away.
  static ostrel::Routine SendEventAndWait(ostrel::graphs::FsmComponent* component, std::string eventName);
};

}  // namespace MOSK::Common
