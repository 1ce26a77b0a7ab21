#pragma once
// The front end's online calls, served by the cloud save controller of the
// start scene and the account's settings and features. Without a controller
// (before the start scene, or after it went) the calls take the offline path:
// signed out, nothing synced, a delete removes the local slot only.

#include <string>

#include "frontend/services.h"

namespace varn {

class FrontEndOnlineServices : public MOSK::VARN::IFrontEndOnline {
 public:
  static FrontEndOnlineServices& Instance();

  bool IsSlotSynced(int slotIndex) override;
  bool HasInternetAndLoggedToKelvConnect() override;
  bool LoggedToKelvConnectButNoInternet() override;
  ostrel::Routine ManuallyDeleteCloudSlot(int slotIndex) override;
  void SyncLocalAndCloud() override;
  std::string AWSIdentityId() override;
  bool LoginAcknowledged() override;
  ostrel::Routine CoroutineGetLoginAcknowledgedFromAccount() override;
  void SyncUserCollection() override;
  void AddProductToAccount(int productId) override;
  void RemoveProductFromAccount(int productId) override;
  // The interface's no-connection dialog (logged once when the interface has none).
  void ShowNoConnectionDialog() override;
  bool IsNoConnectionDialogActive() override;
};

}  // namespace varn
