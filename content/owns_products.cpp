/*
 * Checks the listed products against the user's collection, where the first one missing decides
 * the event, and registers that check as a graph action.
 */
#include "content/owns_products.h"

#include "content/globals.h"
#include "platform/graphs/action_registry.h"

namespace MOSK::VARN {

std::string ModelKindName(const std::string& dottedTypeName) {
  const size_t dot = dottedTypeName.rfind('.');
  return dot == std::string::npos ? dottedTypeName : dottedTypeName.substr(dot + 1);
}

void OwnsProducts::Reset() {
  // Starts with one empty entry, which counts as not owned until it is filled in. A list with no
  // entries would send EventOwnAll.
  Products.assign(1, ModelReference<ProductModel>());
  EventOwnAll = {};
  EventDoesntOwnAll = {};
}

void OwnsProducts::OnEnter() {
  for (const auto& product : Products) {
    if (!UserCollectionManager::IsOwned(product.Get())) {
      SendEvent(EventDoesntOwnAll);
      Finish();
      return;
    }
  }
  SendEvent(EventOwnAll);
  Finish();
}

void RegisterContentActions() {
  ostrel::graphs::FsmActionRegistry::Register<OwnsProducts>(ostrel::graphs::ActionMeta::In(Globals::ACTION_CATEGORY_VARN));
}

OSTREL_REGISTER_FSM_ACTION(OwnsProducts, ostrel::graphs::ActionMeta::In(Globals::ACTION_CATEGORY_VARN));

}  // namespace MOSK::VARN
