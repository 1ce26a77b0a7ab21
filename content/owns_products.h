#pragma once
// The graph action that lets a scenario branch on the user's products: it
// sends EventOwnAll when every product is owned, else EventDoesntOwnAll (an
// empty entry counts as not owned), then finishes.

#include <vector>

#include "content/model_reference.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"

namespace MOSK::VARN {

class OwnsProducts : public ostrel::graphs::FsmStateAction {
 public:
  std::vector<ModelReference<ProductModel>> Products;
  ostrel::graphs::FsmEvent EventOwnAll;
  ostrel::graphs::FsmEvent EventDoesntOwnAll;

  void Reset() override;
  void OnEnter() override;
};

OSTREL_FIELDS(OwnsProducts, Products, EventOwnAll, EventDoesntOwnAll)

// Registers the graph actions of the content library (they also register
// themselves when their file is linked); safe to call again.
void RegisterContentActions();

}  // namespace MOSK::VARN
