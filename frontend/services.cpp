/*
 * Forwards each static front-end call to the registered online implementation, or answers it
 * locally while there is none. The pointer is fetched through OrOffline on each call, so a later
 * Set takes effect with the next call. Without a service, queries give false or an empty string
 * and commands do nothing, except the cloud delete, which still has a local slot to remove.
 */
#include "frontend/services.h"

#include "platform/engine/core/log_once.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN {

namespace {
ostrel::LogOnce g_offline;

IFrontEndOnline* OrOffline() {
  IFrontEndOnline* online = FrontEndOnline::Get();
  if (online == nullptr)
    g_offline.Warning("online", "No online services are registered; the front end runs offline and signed out");
  return online;
}
}  // namespace

bool FrontEndOnline::IsSlotSynced(int slotIndex) {
  IFrontEndOnline* o = OrOffline();
  return o != nullptr && o->IsSlotSynced(slotIndex);
}

bool FrontEndOnline::HasInternetAndLoggedToKelvConnect() {
  IFrontEndOnline* o = OrOffline();
  return o != nullptr && o->HasInternetAndLoggedToKelvConnect();
}

bool FrontEndOnline::LoggedToKelvConnectButNoInternet() {
  IFrontEndOnline* o = OrOffline();
  return o != nullptr && o->LoggedToKelvConnectButNoInternet();
}

ostrel::Routine FrontEndOnline::ManuallyDeleteCloudSlot(int slotIndex) {
  if (IFrontEndOnline* o = OrOffline()) {
    // The implementation deletes the local slot itself as its last step, so this branch returns
    // before DeleteSlot below can run on the same slot again.
    ostrel::Routine r = o->ManuallyDeleteCloudSlot(slotIndex);
    co_await std::move(r);
    co_return;
  }
  SaveLoadUtility::DeleteSlot(slotIndex);
}

void FrontEndOnline::SyncLocalAndCloud() {
  if (IFrontEndOnline* o = OrOffline()) o->SyncLocalAndCloud();
}

std::string FrontEndOnline::AWSIdentityId() {
  IFrontEndOnline* o = OrOffline();
  return o != nullptr ? o->AWSIdentityId() : std::string();
}

bool FrontEndOnline::LoginAcknowledged() {
  IFrontEndOnline* o = OrOffline();
  return o != nullptr && o->LoginAcknowledged();
}

// Offline this ends without awaiting anything, so its end does not mean that the login was
// acknowledged; a caller has to read the acknowledgement afterwards.
ostrel::Routine FrontEndOnline::CoroutineGetLoginAcknowledgedFromAccount() {
  if (IFrontEndOnline* o = OrOffline()) {
    ostrel::Routine r = o->CoroutineGetLoginAcknowledgedFromAccount();
    co_await std::move(r);
  }
}

void FrontEndOnline::SyncUserCollection() {
  if (IFrontEndOnline* o = OrOffline()) o->SyncUserCollection();
}

void FrontEndOnline::AddProductToAccount(int productId) {
  if (IFrontEndOnline* o = OrOffline()) o->AddProductToAccount(productId);
}

void FrontEndOnline::RemoveProductFromAccount(int productId) {
  if (IFrontEndOnline* o = OrOffline()) o->RemoveProductFromAccount(productId);
}

void FrontEndOnline::ShowNoConnectionDialog() {
  if (IFrontEndOnline* o = OrOffline()) o->ShowNoConnectionDialog();
}

bool FrontEndOnline::IsNoConnectionDialogActive() {
  IFrontEndOnline* o = OrOffline();
  return o != nullptr && o->IsNoConnectionDialogActive();
}

// After this the next call without a service logs its warning again.
void FrontEndOnline::ResetWarnings() { g_offline.Forget(); }

}  // namespace MOSK::VARN
