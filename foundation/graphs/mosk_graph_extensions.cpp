/*
 * Tells whether a graph takes an event or is still busy, builds diagnostic text, and runs a
 * coroutine that sends an event and polls once a frame until the graph is done. Where the object
 * has an IYieldable, that decides when it is done; otherwise the graph's Finished does. The
 * coroutine sets the state to 1 itself and relies on the graph to set 0 or finish.
 */
#include "foundation/graphs/mosk_graph_extensions.h"

#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/time.h"

namespace MOSK::Common {

namespace {
// "MOSK.Common.Actions.WaitForFSM" gives "WaitForFSM"; a name without a dot comes back whole.
std::string ShortName(const std::string& typeName) {
  const size_t dot = typeName.rfind('.');
  return dot == std::string::npos ? typeName : typeName.substr(dot + 1);
}
}  // namespace

bool MOSKGraphExtensions::UsesEvent(const ostrel::graphs::Fsm* fsm, std::string_view eventName) {
  return fsm != nullptr && fsm->UsesEvent(eventName);
}

bool MOSKGraphExtensions::UsesEvent(const ostrel::graphs::FsmComponent* component, std::string_view eventName) {
  return component != nullptr && UsesEvent(component->fsm(), eventName);
}

bool MOSKGraphExtensions::IsProcessing(const ostrel::graphs::FsmComponent* component) {
  if (component == nullptr) return false;
  if (auto* yieldable = component->GetComponent<IYieldable>()) return yieldable->IsProcessing();
  return component->fsm() != nullptr && !component->fsm()->Finished();
}

std::string MOSKGraphExtensions::GetFormattedMessage(const ostrel::graphs::FsmStateAction* action,
                                                     std::string_view message) {
  std::string path;
  std::string graph;
  std::string name;
  if (action != nullptr) {
    if (ostrel::GameObject* owner = action->owner()) path = MOSKTools::GetFullName(owner);
    if (action->fsm() != nullptr) graph = action->fsm()->name();
    name = ShortName(action->name());
  }
  return ostrel::Format("{0} GameObject: {1}, FSM: {2}, State: {3}",
                        {ostrel::FormatArg(std::string(message)), ostrel::FormatArg(path), ostrel::FormatArg(graph),
                         ostrel::FormatArg(name)});
}

ostrel::Routine MOSKGraphExtensions::SendEventAndWait(ostrel::graphs::FsmComponent* component, std::string eventName) {
  if (component == nullptr || !UsesEvent(component, eventName)) co_return;
  ostrel::Ref<ostrel::graphs::FsmComponent> graph(component);
  IYieldable* yieldable = component->GetComponent<IYieldable>();
  // The IYieldable is a component: hold it by a handle, so that a destroyed one ends the wait.
  ostrel::Ref<ostrel::Component> holder(dynamic_cast<ostrel::Component*>(yieldable));
  const std::string where = component->fsm()->Describe();
  const double started = ostrel::Time::timeAsDouble();
  bool reported = false;
  auto still = [&]() -> bool {
    if (!graph) return false;
    // After a wait the raw pointer just tells which rule applies; the object itself is reached
    // through the handle.
    if (yieldable != nullptr) return holder && dynamic_cast<IYieldable*>(holder.get())->IsProcessing();
    return graph->fsm() != nullptr && !graph->fsm()->Finished();
  };
  // Must come before the event: Event can run FinishProcessingEvent at once, and setting 1
  // afterwards would overwrite its 0 and keep the wait going.
  if (yieldable != nullptr) yieldable->SetProcessingState(1);
  component->fsm()->Event(eventName);
  // Tested before the first wait, so a graph that is done within Event costs no frame.
  while (still()) {
    if (!reported && ostrel::Time::timeAsDouble() - started > kSlowWaitSeconds) {
      reported = true;
      MOSKDebug::LogError("Still waiting for " + where + " to process " + eventName +
                          " (does the graph end with FinishProcessingEvent?)");
    }
    co_await ostrel::NextFrame();
  }
}

}  // namespace MOSK::Common
