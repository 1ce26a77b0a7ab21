#include "scenario/game_services.h"

#include <set>
#include <string>

#include "platform/engine/debug.h"

namespace MOSK::VARN {

namespace {
std::set<std::string>& Warned() {
  static std::set<std::string> warned;
  return warned;
}
template <class T>
T* OrWarn(T* entry, const char* what) {
  if (entry == nullptr && Warned().insert(what).second)
    ostrel::Debug::LogWarning(std::string(what) + " is not registered; the call is skipped");
  return entry;
}
}  // namespace

IEnemyMenu* GameSceneServices::EnemyMenu() { return OrWarn(menu_, "EnemyMenu"); }
IZoomScrollBar* GameSceneServices::ZoomScrollBar() { return OrWarn(zoom_, "ZoomScrollBar"); }
IBattleboardScenery* GameSceneServices::Battleboard() { return OrWarn(board_, "BBManager"); }
void GameSceneServices::ResetWarnings() { Warned().clear(); }

}  // namespace MOSK::VARN
