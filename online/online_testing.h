#pragma once
// Test support of the online services.
//
// KelvConnectTestServer stands in for the account backend over HTTP or HTTPS
// (the fixture certificate) on 127.0.0.1: the token endpoint, the cloud
// identity row, the Cognito credentials call and avatar pictures here; the
// REST routes are added by the REST layer's support code on the same server.
// Everything it received is in the journal of server().

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "online/network_parameters.h"
#include "online/services.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace KelvaneNet::Network::Testing {

class KelvConnectTestServer;
// The REST layer's routes; the constructor installs them before its own, so
// that its prefixes do not shadow the routes below.
void InstallRestRoutes(KelvConnectTestServer& server);

class KelvConnectTestServer {
 public:
  struct UserRecord {
    int userId = 0;
    std::string login;
    std::string email;
    std::string password;
    std::optional<bool> emailValid = true;  // none leaves "email_valid" out
    std::vector<std::string> features;
    std::string avatar;
  };

  // What the bearer token of a request stands for.
  struct TokenInfo {
    int userId = 0;  // 0 for the client-credentials token
    std::string scope;
    bool expired = false;
  };

  struct ScriptedReply {
    int httpStatus = 400;
    std::string body;
  };

  explicit KelvConnectTestServer(ostrel::TestWebServer::Mode mode = ostrel::TestWebServer::Mode::Plain);
  ~KelvConnectTestServer();

  ostrel::TestWebServer& server() { return *server_; }
  std::string baseUrl() const { return server_->baseUrl(); }
  // Settings that point the online services at this server (with the fixture
  // CA file over HTTPS).
  std::shared_ptr<NetworkParameters> MakeNetworkParameters() const;

  static constexpr const char* kClientId = "varn-test-client";
  static constexpr const char* kClientSecret = "client-secret-7f3a91";

  void AddUser(UserRecord user);
  std::optional<UserRecord> FindUser(int userId) const;
  std::optional<UserRecord> FindUserByLogin(const std::string& login) const;
  void UpdateUser(const UserRecord& user);
  std::vector<UserRecord> Users() const;

  // --- Token endpoint ("/main/v2/oauth/token") ------------------------------------
  // Lifetime of the tokens issued from now on.
  void SetExpiresIn(int seconds);
  // The next `times` grants of this type ("password", "refresh_token",
  // "client_credentials", or "*") get this reply instead.
  void ScriptTokenReply(const std::string& grantType, ScriptedReply reply, int times = 1);
  int GrantCount(const std::string& grantType) const;
  // While set, token replies wait until server().ReleaseHeld().
  void HoldTokenReplies(bool hold);
  // Every token form received, decoded, oldest first.
  std::vector<std::map<std::string, std::string>> TokenForms() const;
  // The refresh token last issued to the user (refresh grants rotate it).
  std::string CurrentRefreshToken(const std::string& login) const;
  // Issues a refresh token for the user directly (a sign-in of an earlier run).
  std::string IssueRefreshToken(const std::string& login);
  // Every access and refresh token issued, for log scans.
  std::vector<std::string> IssuedSecrets() const;

  // --- Cloud identity ("/main/v1/user/me/cognito") and credentials ("/cognito/<region>/")
  struct CloudIdentity {
    std::string identityId;
    std::string cognitoToken;
    std::string identityPoolId;  // "<region>:<uuid>"
    std::string s3Bucket;
    std::string s3BucketRegion;
  };
  // The identity row of a user; the credentials route issues the s3rver keys.
  void SetCloudIdentity(int userId, CloudIdentity identity);
  // The next replies of the identity row or the credentials call.
  void ScriptIdentityReply(ScriptedReply reply);
  void ScriptCredentialsReply(ScriptedReply reply);
  // Holds credentials replies until server().ReleaseHeld().
  void HoldCredentialsReplies(bool hold);
  int CredentialsCalls() const;
  static constexpr const char* kCredentialsAccessKeyId = "S3RVER";
  static constexpr const char* kCredentialsSecretKey = "S3RVER";
  static constexpr const char* kSessionToken = "FwoGZXIvYXdzEBYaDH7session9c1d7e42";

  // The bearer token of a request's "Authorization" header; none when it is
  // missing or unknown. REST routes check it.
  std::optional<TokenInfo> Authorize(const ostrel::TestRequest& request) const;

 private:
  void HandleToken(const ostrel::TestRequest& request, ostrel::TestResponse& response);
  void HandleIdentity(const ostrel::TestRequest& request, ostrel::TestResponse& response);
  void HandleCredentials(const ostrel::TestRequest& request, ostrel::TestResponse& response);
  std::string NewToken(const char* kind);

  std::unique_ptr<ostrel::TestWebServer> server_;
  mutable std::mutex mutex_;
  std::vector<UserRecord> users_;
  int expiresIn_ = 3600;
  bool holdTokens_ = false;
  std::map<int, CloudIdentity> identities_;
  std::vector<ScriptedReply> identityScript_;
  std::vector<ScriptedReply> credentialsScript_;
  bool holdCredentials_ = false;
  int credentialsCalls_ = 0;
  std::map<std::string, std::vector<ScriptedReply>> scripted_;
  std::map<std::string, int> grants_;
  std::vector<std::map<std::string, std::string>> forms_;
  struct Issued {
    int userId;
    std::string scope;
    double expiresAt;  // steady seconds
  };
  std::map<std::string, Issued> accessTokens_;
  std::map<std::string, int> refreshTokens_;  // token -> user id
  std::map<int, std::string> currentRefresh_;
  std::vector<std::string> secrets_;
  int counter_ = 0;
};

// Records every prompt; answers with `answer`, or refuses when `refuse`.
class RecordingUpdateEmailPrompt : public IUpdateEmailPrompt {
 public:
  bool InstantiateUpdateEmailPopUp(std::function<void(bool)> onComplete) override;
  int calls = 0;
  bool refuse = false;
  bool answer = false;
  bool answerAtOnce = true;  // else kept in `pending`
  std::function<void(bool)> pending;
};

// Installs a prompt for the lifetime of the object.
class ScopedUpdateEmailPrompt {
 public:
  explicit ScopedUpdateEmailPrompt(IUpdateEmailPrompt* prompt) { OnlineServicesRegistry::SetUpdateEmailPrompt(prompt); }
  ~ScopedUpdateEmailPrompt() { OnlineServicesRegistry::SetUpdateEmailPrompt(nullptr); }
};

// Records the status toast: shows, refreshes and dismissals; `Close()` acts as
// the user closing it.
class RecordingStatusToaster : public IStatusToaster {
 public:
  bool ShowStatusToast(const InfrastructureStatusMonitor& monitor, std::function<void()> onRemoved) override;
  void RefreshStatusToast(const InfrastructureStatusMonitor& monitor) override;
  void DismissStatusToast() override;
  void Close();
  int shows = 0;
  int refreshes = 0;
  int dismissals = 0;
  std::function<void()> removed;
};

class ScopedStatusToaster {
 public:
  explicit ScopedStatusToaster(IStatusToaster* toaster) { OnlineServicesRegistry::SetStatusToaster(toaster); }
  ~ScopedStatusToaster() { OnlineServicesRegistry::SetStatusToaster(nullptr); }
};

// Polls the web layer and the frame hooks until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, double seconds = 10.0);

}  // namespace KelvaneNet::Network::Testing
