#include "online/online_testing.h"

#include "online/infrastructure_status_monitor.h"

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/web/web_request.h"

namespace KelvaneNet::Network::Testing {
namespace {

// Token expiry is measured on the steady clock, so a change of the system time neither expires a
// token nor extends it.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Splits at '&' and then at the first '=', and only then unescapes, so escaped separators stay
// inside their values. For example, "a=1&b" gives a="1" and b="". Empty pairs are skipped, and of
// a repeated name the last value stays.
std::map<std::string, std::string> DecodeForm(const std::string& body) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  // With `<=` the loop also ends cleanly on the last pair: for "a=1&b" (5 characters) `start` goes
  // 0, 4, 6. An empty body makes one pass that adds nothing.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      // Without '=', `eq` is npos and substr(0, npos) takes the whole pair as the name.
      out[ostrel::WebRequest::UnEscapeURL(pair.substr(0, eq))] =
          eq == std::string::npos ? std::string() : ostrel::WebRequest::UnEscapeURL(pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return out;
}

void JsonReply(ostrel::TestResponse& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.body = body.dump();
  response.contentType = "application/json";
}

void OAuthFailure(ostrel::TestResponse& response, int status, const std::string& error, const std::string& description) {
  JsonReply(response, status, {{"error", error}, {"status", status}, {"error_description", description}});
}

}  // namespace

KelvConnectTestServer::KelvConnectTestServer(ostrel::TestWebServer::Mode mode)
    : server_(std::make_unique<ostrel::TestWebServer>(mode)) {
  InstallRestRoutes(*this);
  server_->On("POST", "/main/v2/oauth/token",
              [this](const ostrel::TestRequest& request, ostrel::TestResponse& response) { HandleToken(request, response); });
  server_->On("GET", "/main/v1/user/me/cognito", [this](const ostrel::TestRequest& request, ostrel::TestResponse& response) {
    HandleIdentity(request, response);
  });
  // The wildcard takes the region segment that MakeNetworkParameters leaves as "{region}" in the
  // identity endpoint.
  server_->On("POST", "/cognito/*", [this](const ostrel::TestRequest& request, ostrel::TestResponse& response) {
    HandleCredentials(request, response);
  });
}

// The routes capture `this`, and server_ is declared first and so destroyed last, after the mutex
// and the maps. Stopping the server here ends its work while those members still exist.
KelvConnectTestServer::~KelvConnectTestServer() { server_->Stop(); }

std::shared_ptr<NetworkParameters> KelvConnectTestServer::MakeNetworkParameters() const {
  auto parameters = ostrel::ScriptableObject::CreateInstance<NetworkParameters>();
  parameters->RestAPIHostName = baseUrl();
  parameters->_restAPIClientId = kClientId;
  parameters->_restAPIClientSecret = kClientSecret;
  parameters->IdentityEndpoint = baseUrl() + "/cognito/{region}/";
  parameters->AvatarHost = baseUrl();
  parameters->StatusHost = baseUrl();
  // Only a TLS server needs the fixture certificate; over plain HTTP the settings keep their own
  // CAFile.
  if (server_->tls()) parameters->CAFile = ostrel::TestWebServer::CertificateFile();
  return parameters;
}

void KelvConnectTestServer::AddUser(UserRecord user) {
  std::lock_guard lock(mutex_);
  users_.push_back(std::move(user));
}

// Returns a copy, which stays usable after the lock is released. Changing it has no effect on the
// server until it is passed to UpdateUser.
std::optional<KelvConnectTestServer::UserRecord> KelvConnectTestServer::FindUser(int userId) const {
  std::lock_guard lock(mutex_);
  for (const auto& user : users_)
    if (user.userId == userId) return user;
  return std::nullopt;
}

std::optional<KelvConnectTestServer::UserRecord> KelvConnectTestServer::FindUserByLogin(const std::string& login) const {
  std::lock_guard lock(mutex_);
  for (const auto& user : users_)
    if (user.login == login) return user;
  return std::nullopt;
}

void KelvConnectTestServer::UpdateUser(const UserRecord& user) {
  std::lock_guard lock(mutex_);
  // Matches on the user id, so login, e-mail and password can all be changed. An unknown id
  // changes nothing and adds nobody.
  for (auto& existing : users_)
    if (existing.userId == user.userId) existing = user;
}

std::vector<KelvConnectTestServer::UserRecord> KelvConnectTestServer::Users() const {
  std::lock_guard lock(mutex_);
  return users_;
}

void KelvConnectTestServer::SetExpiresIn(int seconds) {
  std::lock_guard lock(mutex_);
  expiresIn_ = seconds;
}

void KelvConnectTestServer::ScriptTokenReply(const std::string& grantType, ScriptedReply reply, int times) {
  std::lock_guard lock(mutex_);
  // Appends to the type's queue, so several calls play back in order: one reply with `times` 2 and
  // then another answer three grants. A count of 0 or less adds nothing.
  for (int i = 0; i < times; ++i) scripted_[grantType].push_back(reply);
}

void KelvConnectTestServer::HoldTokenReplies(bool hold) {
  std::lock_guard lock(mutex_);
  holdTokens_ = hold;
}

int KelvConnectTestServer::GrantCount(const std::string& grantType) const {
  std::lock_guard lock(mutex_);
  // Looks the type up with find, as operator[] would insert an entry and is not available in a
  // const method.
  auto it = grants_.find(grantType);
  return it == grants_.end() ? 0 : it->second;
}

std::vector<std::map<std::string, std::string>> KelvConnectTestServer::TokenForms() const {
  std::lock_guard lock(mutex_);
  return forms_;
}

std::string KelvConnectTestServer::CurrentRefreshToken(const std::string& login) const {
  std::lock_guard lock(mutex_);
  for (const auto& user : users_)
    if (user.login == login) {
      auto it = currentRefresh_.find(user.userId);
      // A known user who was never issued a refresh token gives the same empty string as an
      // unknown login.
      return it == currentRefresh_.end() ? std::string() : it->second;
    }
  return {};
}

std::string KelvConnectTestServer::IssueRefreshToken(const std::string& login) {
  std::lock_guard lock(mutex_);
  for (const auto& user : users_)
    if (user.login == login) {
      const std::string token = NewToken("rt");
      // Tokens issued earlier to the same user stay valid; only what CurrentRefreshToken reports
      // moves on to the new one.
      refreshTokens_[token] = user.userId;
      currentRefresh_[user.userId] = token;
      return token;
    }
  return {};
}

std::vector<std::string> KelvConnectTestServer::IssuedSecrets() const {
  std::lock_guard lock(mutex_);
  return secrets_;
}

// Call with mutex_ held, since it changes counter_ and secrets_ without locking. One counter
// serves both kinds: a first password grant yields numbers 1 for "at" and 2 for "rt".
std::string KelvConnectTestServer::NewToken(const char* kind) {
  // Long and unique enough to be found verbatim in a log scan.
  const std::string token = std::string(kind) + "-" + std::to_string(++counter_) + "-9c1d7e42b8a04f6d";
  secrets_.push_back(token);
  return token;
}

// Takes mutex_ itself, so a route must call it before locking. The scheme is compared without
// regard to case, the token exactly.
std::optional<KelvConnectTestServer::TokenInfo> KelvConnectTestServer::Authorize(const ostrel::TestRequest& request) const {
  const std::string header = request.Header("Authorization");
  const std::string prefix = "bearer ";
  // A header no longer than the 7 characters of the prefix has no token after it. The check also
  // keeps both substr calls below in range.
  if (header.size() <= prefix.size()) return std::nullopt;
  std::string scheme = header.substr(0, prefix.size());
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != prefix) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = accessTokens_.find(header.substr(prefix.size()));
  if (it == accessTokens_.end()) return std::nullopt;
  // An expired token is still returned, with its flag set, so that a route can tell it from an
  // unknown one. The comparison is `>=`, so a lifetime of 0 seconds is expired from the start.
  return TokenInfo{it->second.userId, it->second.scope, SteadySeconds() >= it->second.expiresAt};
}

void KelvConnectTestServer::HandleToken(const ostrel::TestRequest& request, ostrel::TestResponse& response) {
  const auto form = DecodeForm(request.body);
  auto field = [&](const char* name) {
    auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  };
  const std::string grant = field("grant_type");
  std::lock_guard lock(mutex_);
  // Set before any reply is chosen, so scripted replies and refusals are held as well as
  // successful ones.
  response.holdUntilReleased = holdTokens_;
  // Recorded ahead of the checks: TokenForms and GrantCount therefore include scripted and refused
  // requests.
  forms_.push_back(form);
  ++grants_[grant];
  // The queue of the exact grant type goes before "*", and one request uses up one reply. With one
  // reply in each, the first password grant takes the "password" reply and the second the "*"
  // reply. A scripted reply ends the request here, so no credentials are checked and no refresh
  // token is used up.
  for (const std::string& key : {grant, std::string("*")}) {
    auto it = scripted_.find(key);
    if (it != scripted_.end() && !it->second.empty()) {
      const ScriptedReply reply = it->second.front();
      it->second.erase(it->second.begin());
      response.status = reply.httpStatus;
      response.body = reply.body;
      response.contentType = "application/json";
      return;
    }
  }
  if (field("client_id") != kClientId || field("client_secret") != kClientSecret)
    return OAuthFailure(response, 401, "invalid_client", "The client credentials are invalid");

  // Stays 0 for client credentials, which is what keeps that grant from getting a refresh token
  // further down.
  int userId = 0;
  std::string scope;
  if (grant == "client_credentials") {
    scope = "public";
  } else if (grant == "password") {
    // Points into users_, which is sound only because the lock is held until the reply is
    // complete.
    const UserRecord* found = nullptr;
    // The account service takes the login name or the e-mail address.
    for (const auto& user : users_)
      if (user.login == field("username") || (!user.email.empty() && user.email == field("username"))) found = &user;
    // An unknown name and a wrong password get the same reply.
    if (!found || found->password != field("password"))
      return OAuthFailure(response, 401, "invalid_grant", "Invalid username and password combination");
    userId = found->userId;
    scope = "public private";
  } else if (grant == "refresh_token") {
    auto it = refreshTokens_.find(field("refresh_token"));
    if (it == refreshTokens_.end()) return OAuthFailure(response, 400, "invalid_grant", "Invalid refresh token");
    // The id has to be read before the erase, which invalidates the iterator.
    userId = it->second;
    refreshTokens_.erase(it);  // rotated: each refresh token works once
    scope = "public private";
  } else {
    return OAuthFailure(response, 400, "unsupported_grant_type", "The grant type is not supported");
  }
  const std::string access = NewToken("at");
  // The end of life is fixed at issue: a token issued at steady second 100 with 3600 seconds runs
  // out at 3700, whatever SetExpiresIn is given later.
  accessTokens_[access] = {userId, scope, SteadySeconds() + expiresIn_};
  nlohmann::json reply = {{"access_token", access}, {"expires_in", expiresIn_}, {"scope", scope}};
  if (userId != 0) {
    const std::string refresh = NewToken("rt");
    refreshTokens_[refresh] = userId;
    // Keeps CurrentRefreshToken in step with the rotation, as the token that was presented has
    // just been erased.
    currentRefresh_[userId] = refresh;
    reply["refresh_token"] = refresh;
  }
  JsonReply(response, 200, reply);
}

void KelvConnectTestServer::SetCloudIdentity(int userId, CloudIdentity identity) {
  std::lock_guard lock(mutex_);
  identities_[userId] = std::move(identity);
}

void KelvConnectTestServer::ScriptIdentityReply(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  identityScript_.push_back(std::move(reply));
}

void KelvConnectTestServer::ScriptCredentialsReply(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  credentialsScript_.push_back(std::move(reply));
}

void KelvConnectTestServer::HoldCredentialsReplies(bool hold) {
  std::lock_guard lock(mutex_);
  holdCredentials_ = hold;
}

int KelvConnectTestServer::CredentialsCalls() const {
  std::lock_guard lock(mutex_);
  return credentialsCalls_;
}

void KelvConnectTestServer::HandleIdentity(const ostrel::TestRequest& request, ostrel::TestResponse& response) {
  // Has to stand before the lock: Authorize locks the same mutex, and locking it twice in one
  // thread would be undefined behaviour, typically a hang.
  const auto token = Authorize(request);
  std::lock_guard lock(mutex_);
  // The script comes before the token check, so a scripted reply also reaches a request with no
  // valid token.
  if (!identityScript_.empty()) {
    const ScriptedReply reply = identityScript_.front();
    identityScript_.erase(identityScript_.begin());
    response.status = reply.httpStatus;
    response.body = reply.body;
    response.contentType = "application/json";
    return;
  }
  if (!token || token->expired)
    return JsonReply(response, 401, {{"error", "invalid_token"}, {"status", 401}, {"error_description", "Bad token"}});
  // A client-credentials token carries user id 0 and so ends in the 404 unless an identity was set
  // for id 0.
  auto it = identities_.find(token->userId);
  if (it == identities_.end())
    return JsonReply(response, 404, {{"error", "not_found"}, {"status", 404}, {"error_description", "No identity"}});
  const CloudIdentity& identity = it->second;
  JsonReply(response, 200,
            {{"error", false},
             {"status", 200},
             {"data",
              {{"identityId", identity.identityId},
               {"cognitoToken", identity.cognitoToken},
               {"expirationTime", 3600},
               {"identityPoolId", identity.identityPoolId},
               {"s3Bucket", identity.s3Bucket},
               {"s3BucketRegion", identity.s3BucketRegion}}}});
}

void KelvConnectTestServer::HandleCredentials(const ostrel::TestRequest& request, ostrel::TestResponse& response) {
  std::lock_guard lock(mutex_);
  // Counts each request that arrives, including those answered by a script or refused.
  ++credentialsCalls_;
  response.holdUntilReleased = holdCredentials_;
  if (!credentialsScript_.empty()) {
    const ScriptedReply reply = credentialsScript_.front();
    credentialsScript_.erase(credentialsScript_.begin());
    response.status = reply.httpStatus;
    response.body = reply.body;
    response.contentType = "application/x-amz-json-1.1";
    return;
  }
  auto refuse = [&](const std::string& message) {
    response.status = 400;
    response.contentType = "application/x-amz-json-1.1";
    response.body = nlohmann::json{{"__type", "NotAuthorizedException"}, {"message", message}}.dump();
  };
  if (request.Header("Content-Type") != "application/x-amz-json-1.1" ||
      request.Header("x-amz-target") != "AWSCognitoIdentityService.GetCredentialsForIdentity")
    return refuse("Unexpected request headers");
  // With exceptions turned off, a malformed body becomes a discarded value, which is not an object
  // and is refused by the next check.
  const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("IdentityId") || !body.contains("Logins")) return refuse("Missing members");
  // The request names no user, so the row is found by its IdentityId; the login token must then be
  // the one SetCloudIdentity stored with it.
  for (const auto& [userId, identity] : identities_) {
    if (body["IdentityId"] != identity.identityId) continue;
    // A login map without this provider reads as an empty token, which is refused when the stored
    // token is not empty.
    if (body["Logins"].value("cognito-identity.amazonaws.com", std::string()) != identity.cognitoToken)
      return refuse("Invalid login token.");
    response.status = 200;
    response.contentType = "application/x-amz-json-1.1";
    response.body = nlohmann::json{{"IdentityId", identity.identityId},
                                   {"Credentials",
                                    {{"AccessKeyId", kCredentialsAccessKeyId},
                                     {"SecretKey", kCredentialsSecretKey},
                                     {"SessionToken", kSessionToken},
                                     {"Expiration", 1.798377e9}}}}
                        .dump();
    return;
  }
  refuse("Unknown identity");
}

// A refused prompt is counted but its callback is dropped unanswered. With answerAtOnce the
// callback runs inside this call, before true is returned; otherwise the test answers later
// through `pending`.
bool RecordingUpdateEmailPrompt::InstantiateUpdateEmailPopUp(std::function<void(bool)> onComplete) {
  ++calls;
  if (refuse) return false;
  if (answerAtOnce) {
    if (onComplete) onComplete(answer);
  } else {
    pending = std::move(onComplete);
  }
  return true;
}

bool RecordingStatusToaster::ShowStatusToast(const InfrastructureStatusMonitor&, std::function<void()> onRemoved) {
  ++shows;
  removed = std::move(onRemoved);
  return true;
}

void RecordingStatusToaster::RefreshStatusToast(const InfrastructureStatusMonitor&) { ++refreshes; }

void RecordingStatusToaster::DismissStatusToast() {
  ++dismissals;
  // Drops the callback without calling it: a dismissal by the program does not report a removal,
  // whereas Close does.
  removed = nullptr;
}

void RecordingStatusToaster::Close() {
  // The callback is taken out and the member cleared before the call, so it may show a new toast
  // without having its new callback wiped afterwards. A second Close finds nothing to call.
  auto callback = std::move(removed);
  removed = nullptr;
  if (callback) callback();
}

// The condition is tested before the clock, so one that already holds succeeds even with 0
// seconds, and whatever the last pass achieved still counts. Each pass polls the web layer and
// then runs the EarlyUpdate hooks.
bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ostrel::WebRequestScheduler::PollWait(5);
    ostrel::FrameHooks::Run(ostrel::FramePhase::EarlyUpdate);
  }
  return true;
}

}  // namespace KelvaneNet::Network::Testing
