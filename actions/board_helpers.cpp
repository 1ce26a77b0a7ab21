/*
 * Looks up the board services afresh on each call and turns a missing one into null or no work, so
 * callers must test the pointers they get.
 */
#include "actions/board_helpers.h"

#include "foundation/prefab_pool.h"
#include "map/services.h"
#include "scenario/game_controller.h"

namespace MOSK::VARN::Actions {

ostrel::GameObject* SpawnLocationHighlight(const ostrel::Vector3& position, const ostrel::Quaternion& rotation) {
  IHighlightServices* highlights = MapServices::Highlights();
  Common::PrefabPool* pool = highlights != nullptr ? highlights->PoolLocationHighlights() : nullptr;
  if (pool == nullptr) return nullptr;
  // The incoming z is dropped: a position of (2, 3, 0) is placed at (2, 3, -0.01), whatever depth
  // the caller's object has.
  return pool->Spawn(ostrel::Vector3(position.x, position.y, -0.01f), rotation);
}

void ReturnLocationHighlight(ostrel::GameObject* highlight) {
  if (highlight == nullptr) return;
  IHighlightServices* highlights = MapServices::InitializedHighlights();
  if (highlights == nullptr || highlights->PoolLocationHighlights() == nullptr) return;
  highlights->PoolLocationHighlights()->Return(highlight);
}

ICameraController* CurrentCamera() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->CurrentCamera() : nullptr;
}

}  // namespace MOSK::VARN::Actions
