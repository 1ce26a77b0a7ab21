/*
 * Guards use of the cloud save singleton with an initialised check, so that the online question
 * answers false while no controller exists.
 */
#include "frontend/cloud_save_access.h"

#include "platform/engine/core/log_once.h"

namespace MOSK::VARN {

namespace {
// Shared by both lookups, so a call to FrontEndIsOnline can also use up the single warning.
ostrel::LogOnce g_noController;
}  // namespace

Core::CloudSave::CloudSaveController* FrontEndCloudSave() {
  using Controller = Core::CloudSave::CloudSaveController;
  if (MOSK::Common::SingletonBehaviour<Controller>::IsInitialized())
    return MOSK::Common::SingletonBehaviour<Controller>::Instance();
  g_noController.Warning("online", "No cloud save controller; the front end runs offline and signed out");
  return nullptr;
}

bool FrontEndIsOnline() {
  Core::CloudSave::CloudSaveController* c = FrontEndCloudSave();
  return c != nullptr && c->HasInternetAndLoggedToKelvConnect();
}

void ResetFrontEndCloudSaveWarning() { g_noController.Forget(); }

}  // namespace MOSK::VARN
