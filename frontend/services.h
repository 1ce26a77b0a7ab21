#pragma once
// What the front end uses of the online services, which are built after it:
// the cloud save (slot sync marks, cloud delete, the full sync), the account
// (login acknowledgement, product tags, the cloud identity) and the
// no-connection dialog. The online layer registers its implementation here;
// until then every call takes the offline path, logged once: offline and
// signed out, no slot synced, a delete removes the local slot only, nothing
// syncs and no dialog shows.

#include <string>

#include "platform/engine/core/routine.h"

namespace MOSK::VARN {

class IFrontEndOnline {
 public:
  virtual ~IFrontEndOnline() = default;
  virtual bool IsSlotSynced(int slotIndex) = 0;
  virtual bool HasInternetAndLoggedToKelvConnect() = 0;
  virtual bool LoggedToKelvConnectButNoInternet() = 0;
  // Removes the cloud copy, records its GUID as deleted, then deletes the local slot.
  virtual ostrel::Routine ManuallyDeleteCloudSlot(int slotIndex) = 0;
  virtual void SyncLocalAndCloud() = 0;
  virtual std::string AWSIdentityId() = 0;
  virtual bool LoginAcknowledged() = 0;
  virtual ostrel::Routine CoroutineGetLoginAcknowledgedFromAccount() = 0;
  virtual void SyncUserCollection() = 0;
  virtual void AddProductToAccount(int productId) = 0;
  virtual void RemoveProductFromAccount(int productId) = 0;
  virtual void ShowNoConnectionDialog() = 0;
  virtual bool IsNoConnectionDialogActive() = 0;
};

class FrontEndOnline {
 public:
  static void Set(IFrontEndOnline* online) { online_ = online; }
  static IFrontEndOnline* Get() { return online_; }

  // The calls, on the offline path without a registered service.
  static bool IsSlotSynced(int slotIndex);
  static bool HasInternetAndLoggedToKelvConnect();
  static bool LoggedToKelvConnectButNoInternet();
  static ostrel::Routine ManuallyDeleteCloudSlot(int slotIndex);
  static void SyncLocalAndCloud();
  static std::string AWSIdentityId();
  static bool LoginAcknowledged();
  static ostrel::Routine CoroutineGetLoginAcknowledgedFromAccount();
  static void SyncUserCollection();
  static void AddProductToAccount(int productId);
  static void RemoveProductFromAccount(int productId);
  static void ShowNoConnectionDialog();
  static bool IsNoConnectionDialogActive();

  // Forgets the "logged once" (tests).
  static void ResetWarnings();

 private:
  static inline IFrontEndOnline* online_ = nullptr;
};

}  // namespace MOSK::VARN
