/*
 * Holds the process-wide pointers through which the online services reach the user interface. A
 * getter returns what was installed last, or null after logging, and its caller must handle the
 * null. Beside each pointer a flag limits the log to one line until the next Set call.
 */
#include "online/services.h"

#include <atomic>

#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Network {
namespace {
constexpr const char* kModule = "OnlineServices";
std::atomic<IUpdateEmailPrompt*> gPrompt{nullptr};
std::atomic<bool> gPromptReported{false};
std::atomic<IStatusToaster*> gToaster{nullptr};
std::atomic<bool> gToasterReported{false};
std::atomic<IProfileOpener*> gProfileOpener{nullptr};
std::atomic<bool> gProfileOpenerReported{false};
}  // namespace

IUpdateEmailPrompt* OnlineServicesRegistry::UpdateEmailPrompt() {
  IUpdateEmailPrompt* prompt = gPrompt.load();
  // The exchange returns the old flag, so of several threads arriving together only one logs.
  if (!prompt && !gPromptReported.exchange(true))
    Utils::KelvLogger::Error(kModule, "No update-e-mail prompt is installed");
  return prompt;
}

void OnlineServicesRegistry::SetUpdateEmailPrompt(IUpdateEmailPrompt* prompt) {
  // The pointer goes in before the flag is cleared; the other way round, a getter in between could
  // log again during an installation. Null uninstalls.
  gPrompt = prompt;
  gPromptReported = false;
}

IStatusToaster* OnlineServicesRegistry::StatusToaster() {
  IStatusToaster* toaster = gToaster.load();
  if (!toaster && !gToasterReported.exchange(true)) Utils::KelvLogger::Error(kModule, "No status toaster is installed");
  return toaster;
}

void OnlineServicesRegistry::SetStatusToaster(IStatusToaster* toaster) {
  gToaster = toaster;
  gToasterReported = false;
}

IProfileOpener* OnlineServicesRegistry::ProfileOpener() {
  IProfileOpener* opener = gProfileOpener.load();
  if (!opener && !gProfileOpenerReported.exchange(true))
    Utils::KelvLogger::Warning(kModule, "No profile opener is installed: the profile does not open");
  return opener;
}

void OnlineServicesRegistry::SetProfileOpener(IProfileOpener* opener) {
  gProfileOpener = opener;
  gProfileOpenerReported = false;
}

}  // namespace KelvaneNet::Network
