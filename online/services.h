#pragma once
// Seams of the online services to the SDK's user interface, which comes later
// in the build order. The interface installs its implementations at start-up;
// with nothing installed a caller logs one Error and takes the neutral path.

#include <functional>
#include <optional>
#include <string>

#include "online/oauth_gate.h"

namespace KelvaneNet::Network {

// The update-e-mail pop-up. Returns false when it refuses (one is already
// open); then `onComplete` never runs. onComplete(true): the address changed.
class IUpdateEmailPrompt {
 public:
  virtual ~IUpdateEmailPrompt() = default;
  virtual bool InstantiateUpdateEmailPopUp(std::function<void(bool)> onComplete) = 0;
};

class InfrastructureStatusMonitor;

// The service-status view inside a toast at the top centre of the screen.
class IStatusToaster {
 public:
  virtual ~IStatusToaster() = default;
  // Shows (or refreshes) the status view of `monitor` in a toast with a close
  // button. `onRemoved` runs once when the toast goes (closed by the user or
  // dismissed). Returns false when no toast could be shown.
  virtual bool ShowStatusToast(const InfrastructureStatusMonitor& monitor, std::function<void()> onRemoved) = 0;
  // Refreshes the view of the toast on screen.
  virtual void RefreshStatusToast(const InfrastructureStatusMonitor& monitor) = 0;
  virtual void DismissStatusToast() = 0;
};

// The application's sign-in dialog, found in the scene by this interface.
class ISignInDialog {
 public:
  virtual ~ISignInDialog() = default;
  virtual void InstantiateSSO(SSOAuthenticate authMethod, OnSSOSucceeded onSSOSucceed, AbortSSO onSSOAbort,
                              std::optional<std::string> connectPath) = 0;
};

// Opens the signed-in user's profile on the account web site in the browser.
class IProfileOpener {
 public:
  virtual ~IProfileOpener() = default;
  virtual void OpenMyKelvaneProfileInExternalBrowser() = 0;
};

class OnlineServicesRegistry {
 public:
  // Getters log one Error (once per installation state) when nothing is installed.
  static IUpdateEmailPrompt* UpdateEmailPrompt();
  static void SetUpdateEmailPrompt(IUpdateEmailPrompt* prompt);
  static IStatusToaster* StatusToaster();
  static void SetStatusToaster(IStatusToaster* toaster);
  // Without an opener the profile does not open (one Warning per installation state).
  static IProfileOpener* ProfileOpener();
  static void SetProfileOpener(IProfileOpener* opener);
};

}  // namespace KelvaneNet::Network
