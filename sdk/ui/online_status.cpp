/*
 * Answers an online requirement by running one of two caller actions, at once when the
 * reachability flag or a token already held decides it, and later when a probe or token request
 * has to finish. MeetRequirements stores the pair first, since both the direct and the delayed
 * answers are built from the stored pair. The token gates check reachability, then the OAuth gate,
 * then a held token, so a request goes out only when all three leave the question open.
 */
#include "sdk/ui/online_status.h"

#include <utility>

#include "online/oauth_gate.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/web_checker.h"
#include "sdk/ui/community_hub.h"

namespace KelvaneNet::UserInterface {

void RequiredOnlineStatus::SetCallbacks(Action onSuccess, Action onFailure) {
  _onSuccess = std::move(onSuccess);
  _onFailure = std::move(onFailure);
}

// Latest() returns a copy, so an action that starts another request on this same gate can replace
// the stored pair without destroying the function being run.
void RequiredOnlineStatus::CallOnSuccess() const { Succeed(Latest()); }
void RequiredOnlineStatus::CallOnFailure() const { Fail(Latest()); }

// An empty action is allowed: the outcome is logged and nothing is called.
void RequiredOnlineStatus::Succeed(const Request& request) {
  Utils::KelvLogger::Debug(request.module, "Success");
  if (request.onSuccess) request.onSuccess();
}

void RequiredOnlineStatus::Fail(const Request& request) {
  Utils::KelvLogger::Warning(request.module, "Failure");
  if (request.onFailure) request.onFailure();
}

// The argument means failure, so true runs onFailure. The returned function owns its request and
// does not refer to the gate object.
std::function<void(bool)> RequiredOnlineStatus::Answer(Request request) {
  return [request = std::move(request)](bool failed) {
    if (failed) Fail(request);
    else Succeed(request);
  };
}

bool RequiredOnlineStatus::IsReachable() const { return hub_ != nullptr && hub_->IsNetworkReachable(); }

// The result is null without an application object, and also when the application's gate is not a
// Network::OAuthGate.
Network::OAuthGate* RequiredOnlineStatus::OAuthGate() {
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Network::OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate());
}

void NoOnlineConnectionStatus::MeetRequirements(Action onSuccess, Action onFailure) {
  SetCallbacks(std::move(onSuccess), std::move(onFailure));
  CallOnSuccess();
}

void InternetConnectionStatus::MeetRequirements(Action onSuccess, Action onFailure) {
  SetCallbacks(std::move(onSuccess), std::move(onFailure));
  if (method == Method::HttpRequestToURL) {
    // Copied before the probe starts, because a later request may overwrite the stored actions
    // while this one is waiting. This method does not consult the hub's flag.
    const Request request = Latest();
    Foundation::CoreApplication::ExecuteCoroutine(
        Utils::WebChecker::WebRequest([request] { Succeed(request); }, [request] { Fail(request); }, targetURL),
        false);
    return;
  }
  if (IsReachable()) CallOnSuccess();
  else CallOnFailure();
}

void InternetConnectionWithPublicScopeTokenStatus::MeetRequirements(Action onSuccess, Action onFailure) {
  SetCallbacks(std::move(onSuccess), std::move(onFailure));
  if (!IsReachable()) return CallOnFailure();
  Network::OAuthGate* gate = OAuthGate();
  if (gate == nullptr) return CallOnFailure();  // no gate: no token can come
  if (gate->HasPublicToken()) return CallOnSuccess();
  auto answer = Answer(Latest());
  // A null error means the token arrived, so it is passed on as "not failed".
  gate->GetPublicAccessToken([answer](std::shared_ptr<Network::OAuthError> error) { answer(error != nullptr); });
}

void InternetConnectionWithPrivateScopeTokenOptionalStatus::MeetRequirements(Action onSuccess, Action onFailure) {
  SetCallbacks(std::move(onSuccess), std::move(onFailure));
  // Silent regardless of SilentFailure, which this gate does not read.
  RequestPrivateToken(true);
}

// Shared by both private-token gates, which differ only in the silent value they pass; it expects
// the callbacks to be stored already.
void InternetConnectionWithPrivateScopeTokenOptionalStatus::RequestPrivateToken(bool silent) {
  if (!IsReachable()) return CallOnFailure();
  Network::OAuthGate* gate = OAuthGate();
  if (gate == nullptr) return CallOnFailure();
  if (gate->HasPrivateToken()) return CallOnSuccess();
  auto answer = Answer(Latest());
  gate->GetPrivateAccessToken(silent,
                              [answer](std::shared_ptr<Network::OAuthError> error) { answer(error != nullptr); });
}

void InternetConnectionWithPrivateScopeTokenRequiredStatus::MeetRequirements(Action onSuccess, Action onFailure) {
  SetCallbacks(std::move(onSuccess), std::move(onFailure));
  RequestPrivateToken(SilentFailure);
}

}  // namespace KelvaneNet::UserInterface
