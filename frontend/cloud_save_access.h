#pragma once
// The front end's way to the start scene's cloud save controller. Before the
// start scene made it (or after it went) there is none: the menus then run
// offline and signed out (no slot synced, a delete removes the local slot
// only, nothing syncs), which is logged once.

#include "online/cloud_save_controller.h"

namespace MOSK::VARN {

// The live controller, or none (logged once); never searches the scenes.
Core::CloudSave::CloudSaveController* FrontEndCloudSave();
// Signed in with the network reachable, as the live controller sees it.
bool FrontEndIsOnline();
// Forgets the "logged once" (tests).
void ResetFrontEndCloudSaveWarning();

}  // namespace MOSK::VARN
