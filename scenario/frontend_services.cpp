/*
 * Hands out the registered front-end services, or null with a warning when one is missing, so
 * callers must still test the result.
 */
#include "platform/engine/core/log_once.h"
#include "scenario/services.h"

namespace MOSK::VARN {

namespace {
// Shared by all the getters and keyed by service name, so repeated calls do not flood the log.
// ResetWarnings empties it, which lets a test see the first warning again.
ostrel::LogOnce g_missing;
template <class T>
T* OrWarn(T* service, const char* name) {
  if (service == nullptr) g_missing.Warning(name, std::string("No ") + name + " is registered; the call is skipped");
  return service;
}
}  // namespace

IMapRoomVisuals* FrontEndServices::MapRoomOrWarn() { return OrWarn(mapRoom_, "MapRoomVisuals"); }
IRestAreaVisuals* FrontEndServices::RestAreaOrWarn() { return OrWarn(restArea_, "RestAreaVisuals"); }
IStartUpMenu* FrontEndServices::StartUpMenuOrWarn() {
  return OrWarn(startUpMenu_, "StartUpMenuController");
}
IUIMapScene* FrontEndServices::UIMapSceneOrWarn() { return OrWarn(mapScene_, "UIMapScene"); }
IUIRestScene* FrontEndServices::UIRestSceneOrWarn() { return OrWarn(restScene_, "UIRestScene"); }
ICutsceneController* FrontEndServices::CutsceneControllerOrWarn() {
  return OrWarn(cutscene_, "CutsceneController");
}
ITitleButtons* FrontEndServices::TitleButtonsOrWarn() { return OrWarn(titleButtons_, "TitlescreenController"); }
void FrontEndServices::ResetWarnings() { g_missing.Forget(); }

}  // namespace MOSK::VARN
