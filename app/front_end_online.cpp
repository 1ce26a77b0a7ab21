/*
 * Passes the front end's online requests to the cloud save controller alive at the moment of the
 * call, or, for the login acknowledgement and the products, to static settings and features. The
 * controller is looked up afresh for every request that needs it, so one that comes or goes
 * between two requests leaves no stale pointer here. The class keeps no state of its own; the
 * log-once guard of the dialog warning is all the file remembers.
 */
#include "app/front_end_online.h"

#include "frontend/cloud_sync_dialogs.h"
#include "online/account_settings.h"
#include "online/varn_cloud_save_controller.h"
#include "platform/engine/core/log_once.h"
#include "scenario/save_load_utility.h"

namespace varn {

namespace {

using MOSK::Core::CloudSave::CloudSaveController;
using MOSK::VARN::CloudSave::VarnKelvConnectOnlineFeatures;
using MOSK::VARN::CloudSave::VarnKelvConnectUserSettings;

ostrel::LogOnce g_noDialog;

// The live controller; never searches the scenes (a search logs when it finds none).
CloudSaveController* Controller() {
  return MOSK::Common::SingletonBehaviour<CloudSaveController>::IsInitialized()
             ? MOSK::Common::SingletonBehaviour<CloudSaveController>::Instance()
             : nullptr;
}

}  // namespace

FrontEndOnlineServices& FrontEndOnlineServices::Instance() {
  static FrontEndOnlineServices services;
  return services;
}

bool FrontEndOnlineServices::IsSlotSynced(int slotIndex) {
  CloudSaveController* c = Controller();
  return c != nullptr && c->IsSlotSynced(slotIndex);
}

// Not the opposite of the query below: without a controller both return false, so neither may be
// read as the other's negation.
bool FrontEndOnlineServices::HasInternetAndLoggedToKelvConnect() {
  CloudSaveController* c = Controller();
  return c != nullptr && c->HasInternetAndLoggedToKelvConnect();
}

bool FrontEndOnlineServices::LoggedToKelvConnectButNoInternet() {
  CloudSaveController* c = Controller();
  return c != nullptr && c->LoggedToKelvConnectButNoInternet();
}

ostrel::Routine FrontEndOnlineServices::ManuallyDeleteCloudSlot(int slotIndex) {
  CloudSaveController* c = Controller();
  // The local delete belongs to this branch alone. With a controller the removal follows the cloud
  // deletion, and deleting here as well would run ahead of it.
  if (c == nullptr) {
    MOSK::VARN::SaveLoadUtility::DeleteSlot(slotIndex);
    co_return;
  }
  // The controller removes the local slot once the cloud copy is gone.
  co_await c->CoroutineManuallyDeleteCloudSlot(slotIndex);
}

void FrontEndOnlineServices::SyncLocalAndCloud() {
  if (CloudSaveController* c = Controller()) c->SyncLocalAndCloud();
}

std::string FrontEndOnlineServices::AWSIdentityId() {
  CloudSaveController* c = Controller();
  return c != nullptr ? c->AWSIdentityId() : std::string();
}

bool FrontEndOnlineServices::LoginAcknowledged() { return VarnKelvConnectUserSettings::LoginAcknowledged; }

ostrel::Routine FrontEndOnlineServices::CoroutineGetLoginAcknowledgedFromAccount() {
  co_await VarnKelvConnectUserSettings::CoroutineGetLoginAcknowledgedFromAccount();
}

void FrontEndOnlineServices::SyncUserCollection() { VarnKelvConnectOnlineFeatures::SyncUserCollection(); }

void FrontEndOnlineServices::AddProductToAccount(int productId) {
  VarnKelvConnectOnlineFeatures::AddProductToAccount(productId);
}

void FrontEndOnlineServices::RemoveProductFromAccount(int productId) {
  VarnKelvConnectOnlineFeatures::RemoveProductFromAccount(productId);
}

void FrontEndOnlineServices::ShowNoConnectionDialog() {
  if (MOSK::VARN::KelvConnectSyncUI* ui = MOSK::VARN::KelvConnectSyncUI::Current()) {
    ui->ShowNoConnection();
    return;
  }
  g_noDialog.Warning("online", "No no-connection dialog is available; the title menu stays as it is");
}

// An interface without the dialog reports false, so a caller that waits for the dialog to close
// does not hang after ShowNoConnectionDialog has merely logged.
bool FrontEndOnlineServices::IsNoConnectionDialogActive() {
  MOSK::VARN::KelvConnectSyncUI* ui = MOSK::VARN::KelvConnectSyncUI::Current();
  return ui != nullptr && ui->IsNoConnectionShown();
}

}  // namespace varn
