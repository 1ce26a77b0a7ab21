#include "sdk/core/sdk_services.h"

#include <atomic>

namespace KelvaneNet::Foundation {

namespace {
std::atomic<IToaster*> gToaster{nullptr};
std::atomic<const IUserAgentSource*> gUserAgent{nullptr};
std::atomic<const IDebugToolsSource*> gDebugTools{nullptr};
}  // namespace

IToaster* SdkServices::Toaster() { return gToaster.load(); }
void SdkServices::SetToaster(IToaster* toaster) { gToaster = toaster; }
const IUserAgentSource* SdkServices::UserAgent() { return gUserAgent.load(); }
void SdkServices::SetUserAgent(const IUserAgentSource* source) { gUserAgent = source; }
const IDebugToolsSource* SdkServices::DebugTools() { return gDebugTools.load(); }
void SdkServices::SetDebugTools(const IDebugToolsSource* source) { gDebugTools = source; }

}  // namespace KelvaneNet::Foundation
