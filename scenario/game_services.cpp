/*
 * Hands out the registered pieces of the game scene or null, and keys the warning for a missing
 * one by its name, so one absent service does not silence the warning for another.
 */
#include "scenario/game_services.h"

#include <string>

#include "platform/engine/core/log_once.h"

namespace MOSK::VARN {

namespace {
ostrel::LogOnce g_missing;
template <class T>
T* OrWarn(T* entry, const char* what) {
  if (entry == nullptr) g_missing.Warning(what, std::string(what) + " is not registered; the call is skipped");
  return entry;
}
}  // namespace

IEnemyMenu* GameSceneServices::EnemyMenu() { return OrWarn(menu_, "EnemyMenu"); }
IZoomScrollBar* GameSceneServices::ZoomScrollBar() { return OrWarn(zoom_, "ZoomScrollBar"); }
IBattleboardScenery* GameSceneServices::Battleboard() { return OrWarn(board_, "BBManager"); }
void GameSceneServices::ResetWarnings() { g_missing.Forget(); }

}  // namespace MOSK::VARN
