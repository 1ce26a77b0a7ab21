#pragma once
// The processing flag through which the game waits for a graph: 1 (or any
// value but 0) while the graph is busy with what it was handed, 0 when done.

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::Common {

class IYieldable {
 public:
  virtual ~IYieldable() = default;
  virtual bool IsProcessing() const = 0;
  virtual int ProcessingState() const = 0;
  virtual void SetProcessingState(int value) = 0;
};

// The ordinary IYieldable, placed next to a graph component.
class IYieldableComponent : public ostrel::Behaviour, public IYieldable {
 public:
  // The graph component that does the processing; taken from the own object
  // at creation when left empty.
  ostrel::Ref<ostrel::graphs::FsmComponent> Fsm;

  void Awake() override;

  // True while the graph component and its graph exist, the graph has not
  // finished, and the state is not 0.
  bool IsProcessing() const override;
  int ProcessingState() const override { return processing_state_; }
  void SetProcessingState(int value) override { processing_state_ = value; }

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<IYieldableComponent>);
  int processing_state_ = 0;
};

// Fields in data: "Fsm" (a reference to the graph component) and "ProcessingState".
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<IYieldableComponent>);

}  // namespace MOSK::Common
