#pragma once
// The one place that gets access tokens for the REST API. It holds a public
// token set (client-credentials grant) and a private one (password or
// refresh-token grant), queues everybody who waits for a token of either
// scope and sends at most one grant per scope at a time. The user's refresh
// token is kept enciphered in the key-value store ("RefreshToken"). A user
// who must sign in is handed to the sign-in handler.
//
// Main thread only. Token replies complete in the web poll.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/authentication_tokens.h"
#include "online/network_parameters.h"
#include "online/oauth_error.h"
#include "platform/engine/core/event.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Network {

namespace RestApi {
class User;
}

using OAuthCallback = std::function<void(std::shared_ptr<OAuthError>)>;
using SSOAuthenticate = std::function<void(const std::string& login, const std::string& password, OAuthCallback onComplete)>;
using OnSSOSucceeded = std::function<void()>;
using AbortSSO = std::function<void()>;
using SSOHandler = std::function<void(SSOAuthenticate authMethod, OnSSOSucceeded onSSOSucceed, AbortSSO onSSOAbort,
                                      std::optional<std::string> connectPath)>;

class OAuthGate : public Foundation::IOAuthGate {
 public:
  static constexpr const char* kDebugModuleName = "OAuthGate";
  static constexpr const char* kNoPrivateTokenError = "no_private_token";
  static constexpr const char* kAbortError = "aborted_by_user";
  static constexpr const char* _kRefreshTokenKeyNameInPlayerPref = "RefreshToken";
  static constexpr const char* _kUpdateEmailPopUpDisplayDate = "UpdateEmailPopUpDisplayDate";
  static constexpr const char* kTokenPath = "/main/v2/oauth/token";

  // One token transfer slot.
  class RequestSender {
   public:
    struct Response {
      std::string body;
      int status = -1;
      void Reset() {
        body.clear();
        status = -1;
      }
    };

    explicit RequestSender(std::vector<std::string> pinnedPublicKeys);
    virtual ~RequestSender();

    // POSTs the form. onComplete runs once in the web poll: none for a token
    // reply (kept in `response`), else the error. Never for a sender reset
    // meanwhile. Refused addresses fail at once with no_response.
    virtual void SendRequest(const Network::NetworkParameters& parameters, const std::string& url,
                             const std::vector<std::pair<std::string, std::string>>& form, OAuthCallback onComplete);
    // Aborts the transfer in flight, if any; its completion never runs.
    void Reset();
    bool IsRetrieving() const;

    std::shared_ptr<ostrel::WebRequest> request;
    Response response;
    // Seconds until a grant counts as timed out.
    int timeoutSeconds = 30;

   private:
    std::vector<std::string> _restAPIPinPublicKeys;
    int generation_ = 0;
  };

  // Throws std::invalid_argument naming "networkParameters" for none.
  explicit OAuthGate(std::shared_ptr<Network::NetworkParameters> networkParameters);
  ~OAuthGate() override;
  OAuthGate(const OAuthGate&) = delete;
  OAuthGate& operator=(const OAuthGate&) = delete;

  const std::shared_ptr<Network::NetworkParameters>& NetworkParameters() const { return _networkParameters; }
  void SetNetworkParameters(std::shared_ptr<Network::NetworkParameters> parameters);
  // Sets up a transfer to the REST or token host (address rule, CA file, pins);
  // false when the address is refused.
  bool ConfigureTransfer(ostrel::WebRequest& request) const { return _networkParameters->ConfigureTransfer(request); }

  // The token a request should carry: the private set's while it has not
  // expired, else the public set's, else none.
  std::optional<std::string> AccessToken() const;
  std::optional<std::string> RefreshToken() const;
  int32_t TokenLifeSpan() const;
  ostrel::DateTime TokenExpirationDate() const;
  std::optional<std::string> TokenScope() const;
  bool HasPublicToken() const;
  bool HasPrivateToken() const;
  bool IsRetrievingPublicToken() const;
  bool IsRetrievingPrivateToken() const;

  const std::optional<std::string>& ConnectPath() const { return _connectPath; }
  void SetConnectPath(std::optional<std::string> path) { _connectPath = std::move(path); }
  const std::string& LatestLoginName() const { return _latestLoginName; }
  void SetLatestLoginName(std::string name) { _latestLoginName = std::move(name); }
  const std::shared_ptr<const RestApi::User>& UserDetails() const { return _userDetails; }
  // Raised on every change of the user details, also to none.
  ostrel::Event<const std::shared_ptr<const RestApi::User>&> OnUserDetailsUpdated;

  // Answer at once (no id) when a token of the scope is held; else queue the
  // callback and return its id.
  std::optional<int> GetPublicAccessToken(OAuthCallback onComplete);
  std::optional<int> GetPrivateAccessToken(bool silentFailure, OAuthCallback onComplete);
  bool CancelAccessTokenRequest(int callbackId);
  void SetSSOHandler(SSOHandler handler);
  void UpdateUserDetails(std::function<void()> onComplete, bool checkEmailValidity);
  void LogOut();

  // Foundation::IOAuthGate
  std::optional<int> UserId() const override;

  // The sender slots (tests shorten their time limits).
  RequestSender& PublicRequestSender() { return *_publicRequestSender; }
  RequestSender& PrivateRequestSender() { return *_privateRequestSender; }

 private:
  void _AuthenticateUser(const std::string& login, const std::string& password, OAuthCallback onComplete);
  void _OnSSOSucceeded();
  void _AbortSSO();
  void _AuthenticateWithRefreshToken(bool silentFailure);
  void _StartInteractiveSignIn();
  void _AuthenticationPostProcess(bool silentFailure);
  void _StorePrivateTokens(AuthenticationTokens tokens);
  void _ExecuteAndFlushCallbacks(std::map<int, OAuthCallback>& callbacks, const std::shared_ptr<OAuthError>& error);
  void _SetUserDetails(std::shared_ptr<const RestApi::User> user);
  void _GrantApplicationFeature();
  void _SendPublicGrant();
  std::vector<std::pair<std::string, std::string>> _BaseForm(const std::string& grantType) const;
  static Utils::Hashtable _LogExtras(const std::vector<std::pair<std::string, std::string>>& form,
                                     const std::string& url);
  void _StartPrivateFlow(bool silentFailure);
  void _StartDeferredGrants();
  void _OnRefreshDone(bool succeeded);

  std::shared_ptr<Network::NetworkParameters> _networkParameters;
  std::unique_ptr<RequestSender> _publicRequestSender;
  std::unique_ptr<RequestSender> _privateRequestSender;
  static int32_t nextCallbackID;
  std::map<int, OAuthCallback> _callbacksForPrivateToken;
  std::map<int, OAuthCallback> _callbacksForPublicToken;
  Utils::Hashtable _logParamsForPrivateToken;
  Utils::Hashtable _logParamsForPublicToken;
  std::optional<AuthenticationTokens> _PrivateAuthenticationTokens;
  std::optional<AuthenticationTokens> _PublicAuthenticationTokens;
  std::optional<std::string> _connectPath;
  bool isFlushingCallbacks = false;
  SSOHandler _ssoHandler;
  std::shared_ptr<const RestApi::User> _userDetails;
  std::string _latestLoginName;
  // A public request that found an expired private set renews it first.
  bool _renewingForPublic = false;
  // A grant (or the sign-in handler) is under way for the scope.
  bool _publicActive = false;
  bool _privateActive = false;
  bool _deferredPrivateSilent = true;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace KelvaneNet::Network
