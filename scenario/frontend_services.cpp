#include "platform/engine/debug.h"
#include "scenario/services.h"

namespace MOSK::VARN {

namespace {
struct Warned {
  bool mapRoom = false, restArea = false, startUpMenu = false, mapScene = false, restScene = false, cutscene = false;
};
Warned& warned() {
  static Warned w;
  return w;
}
template <class T>
T* OrWarn(T* service, bool& flag, const char* name) {
  if (service == nullptr && !flag) {
    flag = true;
    ostrel::Debug::LogWarning(std::string("No ") + name + " is registered; the call is skipped");
  }
  return service;
}
}  // namespace

IMapRoomVisuals* FrontEndServices::MapRoomOrWarn() { return OrWarn(mapRoom_, warned().mapRoom, "MapRoomVisuals"); }
IRestAreaVisuals* FrontEndServices::RestAreaOrWarn() { return OrWarn(restArea_, warned().restArea, "RestAreaVisuals"); }
IStartUpMenu* FrontEndServices::StartUpMenuOrWarn() {
  return OrWarn(startUpMenu_, warned().startUpMenu, "StartUpMenuController");
}
IUIMapScene* FrontEndServices::UIMapSceneOrWarn() { return OrWarn(mapScene_, warned().mapScene, "UIMapScene"); }
IUIRestScene* FrontEndServices::UIRestSceneOrWarn() { return OrWarn(restScene_, warned().restScene, "UIRestScene"); }
ICutsceneController* FrontEndServices::CutsceneControllerOrWarn() {
  return OrWarn(cutscene_, warned().cutscene, "CutsceneController");
}
void FrontEndServices::ResetWarnings() { warned() = Warned{}; }

}  // namespace MOSK::VARN
