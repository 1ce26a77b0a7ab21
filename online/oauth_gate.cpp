/*
 * Obtains OAuth access tokens in two scopes, public by client credentials and private by refresh
 * token or sign-in, and answers the callers waiting for them. A request for a token already held
 * is answered at once; otherwise its callback is queued and one grant per scope runs for all its
 * waiters. A grant posts a form through the scope's RequestSender, stores the parsed tokens,
 * clears the scope's active flag and then flushes the queue. An expired private set is renewed
 * before a public grant if a refresh token exists. Requests made from inside a callback wait until
 * the flush ends.
 */
#include "online/oauth_gate.h"

#include <stdexcept>

#include "online/certificate_verifier.h"
#include "online/services.h"
#include "platform/engine/core/game_object.h"
#include "sdk/core/core_application.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/string_cipher.h"
#include "sdk/core/unique_id.h"

namespace KelvaneNet::Network {

using Utils::Hashtable;
using Utils::KelvLogger;

namespace {

constexpr const char* kSender = "OAuthGate.sender";
constexpr const char* kReceiver = "OAuthGate.receiver";

// Keeps the error code but records the HTTP status: a 502 with an HTML body becomes a no-response
// error with status 502.
std::shared_ptr<OAuthError> WithStatus(std::shared_ptr<OAuthError> error, int status) {
  error->status = status;
  return error;
}

// Without an error the three keys are still written, as -1 and two empty strings, so the log
// entries keep one shape.
void AddErrorExtras(Hashtable& extras, const OAuthError* error) {
  extras["status"] = error ? error->status : -1;
  extras["error"] = error ? error->error : std::string();
  extras["error_description"] = error ? error->error_description : std::string();
}

}  // namespace

// One counter serves both queues, so an id names at most one waiter and CancelAccessTokenRequest
// needs no scope argument.
int32_t OAuthGate::nextCallbackID = 0;

// --- RequestSender ------------------------------------------------------------------

OAuthGate::RequestSender::RequestSender(std::vector<std::string> pinnedPublicKeys)
    : _restAPIPinPublicKeys(std::move(pinnedPublicKeys)) {}

OAuthGate::RequestSender::~RequestSender() { Reset(); }

// A finished transfer stays in `request` until Reset, so a non-null pointer alone does not mean
// the sender is busy.
bool OAuthGate::RequestSender::IsRetrieving() const { return request && request->isSent() && !request->isDone(); }

// Ends the current transfer without its callback. The generation goes up before Abort, so a
// completion that Abort triggers, or one that arrives later, no longer matches and returns early.
// `response` is left alone, so a body already received stays readable until the next SendRequest.
void OAuthGate::RequestSender::Reset() {
  ++generation_;
  if (request) {
    auto current = std::move(request);
    current->Abort();
  }
  request.reset();
}

// onComplete can run before this method returns: an empty REST host or a refused address fails on
// the spot. Callers must therefore set their flags and log parameters before the call. A transfer
// that is reset or aborted before completing does not call it at all.
void OAuthGate::RequestSender::SendRequest(const Network::NetworkParameters& parameters, const std::string& url,
                                           const std::vector<std::pair<std::string, std::string>>& form,
                                           OAuthCallback onComplete) {
  if (!onComplete) throw std::invalid_argument("onComplete");
  response.Reset();
  if (parameters.RestAPIHostName.empty()) {
    static bool reported = false;
    if (!reported) KelvLogger::Info(kDebugModuleName, "No REST host is configured: the online services stay offline");
    reported = true;
    onComplete(OAuthError::MakeNoResponseError());
    return;
  }
  auto transfer = ostrel::WebRequest::PostForm(url, form);
  transfer->SetRequestHeader("User-Agent", Foundation::CoreApplication::GetUserAgent());
  transfer->SetRequestHeader("Cache-Control", "no-cache");
  transfer->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  transfer->timeout = timeoutSeconds;
  // The form carries credentials, so it is not to be forwarded to another address; a 3xx reply
  // ends as a failure below.
  transfer->redirectLimit = 0;
  if (!parameters.ConfigureTransfer(*transfer)) {
    onComplete(OAuthError::MakeNoResponseError());
    return;
  }
  // The sender's own pins (taken at construction) decide, like the Part's verifier.
  auto verifier = std::make_shared<CertificateVerifier>(_restAPIPinPublicKeys);
  if (verifier->HasPins()) transfer->SetCertificateHandler(CertificateVerifier::Handler(verifier));
  request = transfer;
  const int generation = generation_;
  transfer->SendWebRequest()->AddCompleted([this, generation, transfer, onComplete](ostrel::AsyncOperation&) {
    if (generation != generation_) return;  // reset meanwhile: no callback
    const std::string error = transfer->error();
    if (error.find("aborted") != std::string::npos) return;
    const long http = transfer->responseCode();
    // A code of 0 means that no HTTP reply arrived, and is reported as -1.
    const int httpStatus = http > 0 ? static_cast<int>(http) : -1;
    // Timeouts and rejected certificates are sorted out before the body is read, so they keep
    // their own error codes. The refresh grant relies on those codes to decide whether its token
    // is still worth keeping.
    if (transfer->timedOut()) return onComplete(OAuthError::MakeTimeoutError());
    if (transfer->certificateRejected()) return onComplete(OAuthError::MakePublicKeyPinningError());
    const std::string body = transfer->downloadHandler().text();
    std::optional<OAuthError> parsed = OAuthError::FromJson(body);
    if (!parsed) return onComplete(WithStatus(OAuthError::MakeNoResponseError(), httpStatus));
    if (!parsed->error.empty()) {
      if (parsed->status == -1) parsed->status = httpStatus;
      return onComplete(std::make_shared<OAuthError>(std::move(*parsed)));
    }
    // Success is a 2xx reply that carries an access token.
    if (http < 200 || http > 299 || !AuthenticationTokens::FromJson(body))
      return onComplete(WithStatus(OAuthError::MakeNoResponseError(), httpStatus));
    // The body is stored only after it has parsed as tokens, which is why the public and refresh
    // grants dereference their own parse of it without a check.
    response.body = body;
    response.status = httpStatus;
    onComplete(nullptr);
  });
}

// --- The gate -----------------------------------------------------------------------

OAuthGate::OAuthGate(std::shared_ptr<Network::NetworkParameters> networkParameters)
    : _networkParameters(std::move(networkParameters)) {
  if (!_networkParameters) throw std::invalid_argument("networkParameters");
  _publicRequestSender = std::make_unique<RequestSender>(_networkParameters->RestAPIPinPublicKeys);
  _privateRequestSender = std::make_unique<RequestSender>(_networkParameters->RestAPIPinPublicKeys);
}

OAuthGate::~OAuthGate() {
  *_alive = false;
  // Both senders are reset while the gate's members still exist, so completions that arrive later
  // see a changed generation and do not call into the gate.
  _publicRequestSender->Reset();
  _privateRequestSender->Reset();
}

void OAuthGate::SetNetworkParameters(std::shared_ptr<Network::NetworkParameters> parameters) {
  // Null is ignored, which keeps the constructor's rule that the parameters are never null. The
  // senders keep the pins they were built with.
  if (parameters) _networkParameters = std::move(parameters);
}

// A live private token outranks the public one; an expired private token is passed over.
std::optional<std::string> OAuthGate::AccessToken() const {
  if (_PrivateAuthenticationTokens && !_PrivateAuthenticationTokens->HasExpired())
    return _PrivateAuthenticationTokens->access_token;
  if (_PublicAuthenticationTokens) return _PublicAuthenticationTokens->access_token;
  return std::nullopt;
}

// The token in memory wins over the stored one. The stored text is decrypted with this
// installation's unique id, so it becomes unreadable if that id changes; it is then deleted, and
// later calls find no key instead of failing again. A const call can thus write to the store.
std::optional<std::string> OAuthGate::RefreshToken() const {
  if (_PrivateAuthenticationTokens && !_PrivateAuthenticationTokens->refresh_token.empty())
    return _PrivateAuthenticationTokens->refresh_token;
  if (!Foundation::KeyValueStore::HasKey(_kRefreshTokenKeyNameInPlayerPref)) return std::nullopt;
  const std::string stored = Foundation::KeyValueStore::GetString(_kRefreshTokenKeyNameInPlayerPref);
  std::optional<std::string> plain = Utils::StringCipher::Decrypt(stored, Utils::UniqueId::GetUniqueId());
  if (!plain || plain->empty()) {
    KelvLogger::Warning(kDebugModuleName, "The stored refresh token cannot be read; it is discarded");
    Foundation::KeyValueStore::DeleteKey(_kRefreshTokenKeyNameInPlayerPref);
    Foundation::KeyValueStore::Save();
    return std::nullopt;
  }
  return plain;
}

// This is the lifetime granted in the reply, not the time that is left; -1 means that there are no
// tokens.
int32_t OAuthGate::TokenLifeSpan() const {
  if (_PrivateAuthenticationTokens) return _PrivateAuthenticationTokens->expires_in;
  if (_PublicAuthenticationTokens) return _PublicAuthenticationTokens->expires_in;
  return -1;
}

// Without tokens the current time is returned, so a caller sees an expiry that is already due.
ostrel::DateTime OAuthGate::TokenExpirationDate() const {
  if (_PrivateAuthenticationTokens) return _PrivateAuthenticationTokens->expirationDate;
  if (_PublicAuthenticationTokens) return _PublicAuthenticationTokens->expirationDate;
  return ostrel::DateTime::Now();
}

std::optional<std::string> OAuthGate::TokenScope() const {
  // The choice depends on presence, not on expiry: an expired private set gives no scope even
  // beside a live public one, unlike AccessToken, which falls back.
  const auto& set = _PrivateAuthenticationTokens ? _PrivateAuthenticationTokens : _PublicAuthenticationTokens;
  if (set && !set->HasExpired()) return set->scope;
  return std::nullopt;
}

// While a private set exists it alone answers, and the public set beside it is not consulted.
bool OAuthGate::HasPublicToken() const {
  if (_PrivateAuthenticationTokens) return _PrivateAuthenticationTokens->HasPublicToken();
  return _PublicAuthenticationTokens && _PublicAuthenticationTokens->HasPublicToken();
}

bool OAuthGate::HasPrivateToken() const {
  if (_PrivateAuthenticationTokens) return _PrivateAuthenticationTokens->HasPrivateToken();
  return _PublicAuthenticationTokens && _PublicAuthenticationTokens->HasPrivateToken();
}

bool OAuthGate::IsRetrievingPublicToken() const { return _publicRequestSender->IsRetrieving(); }
bool OAuthGate::IsRetrievingPrivateToken() const { return _privateRequestSender->IsRetrieving(); }

std::vector<std::pair<std::string, std::string>> OAuthGate::_BaseForm(const std::string& grantType) const {
  return {{"grant_type", grantType}, {"client_id", _networkParameters->RestAPIClientId()}};
}

Hashtable OAuthGate::_LogExtras(const std::vector<std::pair<std::string, std::string>>& form, const std::string& url) {
  Hashtable extras = Hashtable::object();
  for (const auto& [name, value] : form) extras[name] = value;
  extras["url"] = url;
  return extras;
}

// --- Public scope ---------------------------------------------------------------------

std::optional<int> OAuthGate::GetPublicAccessToken(OAuthCallback onComplete) {
  if (HasPublicToken()) {
    if (onComplete) onComplete(nullptr);
    return std::nullopt;
  }
  const int id = nextCallbackID++;
  _callbacksForPublicToken.emplace(id, std::move(onComplete));
  // A waiter that arrives while a grant runs, or during a flush, only joins the queue. The running
  // grant's flush or _StartDeferredGrants serves it later.
  if (!_publicActive && !isFlushingCallbacks) {
    _publicActive = true;
    // An expired private set outranks the public one: renew it first, so the
    // request then carries a live user token.
    if (_PrivateAuthenticationTokens && _PrivateAuthenticationTokens->HasExpired() && !_privateActive &&
        RefreshToken()) {
      // Both flags must be set before the call, because the refresh can fail before it returns.
      // _OnRefreshDone would then find no renewal pending and leave the public waiters unanswered.
      // Passing true keeps a public request from opening a sign-in dialog.
      _renewingForPublic = true;
      _privateActive = true;
      _AuthenticateWithRefreshToken(true);
    } else {
      _SendPublicGrant();
    }
  }
  // The id is returned only while its waiter is still queued. With no REST host, for example, id 0
  // is queued, the grant fails at once, the flush calls back with the error, and the caller gets
  // no id since there is nothing left to cancel.
  return _callbacksForPublicToken.count(id) ? std::optional<int>(id) : std::nullopt;
}

void OAuthGate::_SendPublicGrant() {
  _publicActive = true;
  const std::string url = _networkParameters->RestAPIBaseUrl() + kTokenPath;
  auto form = _BaseForm("client_credentials");
  // The log copy is taken before the client secret is appended, so the secret stays out of the
  // logs. The other grants keep the same order for passwords and refresh tokens.
  _logParamsForPublicToken = _LogExtras(form, url);
  form.emplace_back("client_secret", _networkParameters->RestAPIClientSecret());
  KelvLogger::Info(kSender, "Getting public access token", _logParamsForPublicToken);
  _publicRequestSender->Reset();
  // The weak pointer expires with the gate, so the callback can tell that `this` is gone before
  // touching a member.
  std::weak_ptr<bool> alive = _alive;
  _publicRequestSender->SendRequest(*_networkParameters, url, form, [this, alive](std::shared_ptr<OAuthError> error) {
    if (alive.expired()) return;
    if (error) {
      AddErrorExtras(_logParamsForPublicToken, error.get());
      KelvLogger::Error(kReceiver, "Public access token failure", _logParamsForPublicToken);
    } else {
      auto tokens = AuthenticationTokens::FromJson(_publicRequestSender->response.body);
      tokens->InitExpiration();
      _logParamsForPublicToken["expires_in"] = tokens->expires_in;
      _logParamsForPublicToken["scope"] = tokens->scope;
      _PublicAuthenticationTokens = std::move(tokens);
      KelvLogger::Info(kReceiver, "Public access token success", _logParamsForPublicToken);
    }
    _publicRequestSender->Reset();
    // The flag is cleared before the flush. If it were still set, _StartDeferredGrants would take
    // a grant to be running and skip a waiter that a callback has just queued.
    _publicActive = false;
    _ExecuteAndFlushCallbacks(_callbacksForPublicToken, error);
  });
}

// --- Private scope ---------------------------------------------------------------------

std::optional<int> OAuthGate::GetPrivateAccessToken(bool silentFailure, OAuthCallback onComplete) {
  if (HasPrivateToken()) {
    if (onComplete) onComplete(nullptr);
    return std::nullopt;
  }
  KelvLogger::Info(kDebugModuleName, "Looking for a private access token...");
  const int id = nextCallbackID++;
  _callbacksForPrivateToken.emplace(id, std::move(onComplete));
  if (!_privateActive && !isFlushingCallbacks) {
    _StartPrivateFlow(silentFailure);
  } else if (isFlushingCallbacks && !_privateActive) {
    // A flush is going on and no private grant runs, so the caller's choice is kept for
    // _StartDeferredGrants. If several callers are deferred, the last one decides for all of them.
    _deferredPrivateSilent = silentFailure;
  }
  return _callbacksForPrivateToken.count(id) ? std::optional<int>(id) : std::nullopt;
}

// Tries the least intrusive way first: a refresh token if there is one, else failure for a silent
// caller, else the sign-in dialog. _privateActive stays set until the waiters are flushed, which
// also keeps a second dialog from opening.
void OAuthGate::_StartPrivateFlow(bool silentFailure) {
  _privateActive = true;
  if (RefreshToken()) {
    _AuthenticateWithRefreshToken(silentFailure);
  } else if (silentFailure) {
    KelvLogger::Warning(kDebugModuleName, "Silently failed to find a private access token");
    _privateActive = false;
    _ExecuteAndFlushCallbacks(_callbacksForPrivateToken, OAuthError::MakeSilentAuthError());
  } else {
    _StartInteractiveSignIn();
  }
}

void OAuthGate::_StartInteractiveSignIn() {
  // Working on a copy keeps the handler alive even if it replaces itself through SetSSOHandler
  // while it runs.
  SSOHandler handler = _ssoHandler;
  if (!handler) {
    // The application's sign-in dialog, found in the loaded scenes.
    handler = [this](SSOAuthenticate auth, OnSSOSucceeded succeeded, AbortSSO abort, std::optional<std::string> path) {
      if (ISignInDialog* dialog = ostrel::FindObjectOfType<ISignInDialog>(true)) {
        dialog->InstantiateSSO(std::move(auth), std::move(succeeded), std::move(abort), std::move(path));
        return;
      }
      KelvLogger::Error(kDebugModuleName, "No sign-in dialog is available to sign the user in");
      abort();
    };
  }
  std::weak_ptr<bool> alive = _alive;
  // The dialog may outlive the gate, so each function handed to it is wrapped to do nothing once
  // the gate is gone.
  auto guard = [alive](auto fn) {
    return [alive, fn](auto&&... args) {
      if (!alive.expired()) fn(std::forward<decltype(args)>(args)...);
    };
  };
  // The path serves one sign-in only. Moving from an optional leaves it engaged, so the explicit
  // reset is what makes the next sign-in start without a path.
  std::optional<std::string> path = std::move(_connectPath);
  _connectPath.reset();
  handler(guard([this](const std::string& login, const std::string& password, OAuthCallback done) {
            _AuthenticateUser(login, password, std::move(done));
          }),
          guard([this] { _OnSSOSucceeded(); }), guard([this] { _AbortSSO(); }), std::move(path));
}

// The result goes to the dialog alone, not to the queued waiters. A wrong password therefore
// leaves the private flow active and the dialog can call again; the waiters are answered through
// _OnSSOSucceeded or _AbortSSO.
void OAuthGate::_AuthenticateUser(const std::string& login, const std::string& password, OAuthCallback onComplete) {
  const std::string url = _networkParameters->RestAPIBaseUrl() + kTokenPath;
  auto form = _BaseForm("password");
  form.emplace_back("username", login);
  _logParamsForPrivateToken = _LogExtras(form, url);
  form.emplace_back("client_secret", _networkParameters->RestAPIClientSecret());
  form.emplace_back("password", password);
  KelvLogger::Info(kSender, "Getting private access token", _logParamsForPrivateToken);
  _privateRequestSender->Reset();
  std::weak_ptr<bool> alive = _alive;
  _privateRequestSender->SendRequest(*_networkParameters, url, form,
                                     [alive, onComplete](std::shared_ptr<OAuthError> error) {
                                       if (alive.expired() || !onComplete) return;
                                       onComplete(std::move(error));
                                     });
}

void OAuthGate::_OnSSOSucceeded() {
  // The tokens come from the reply that the last password grant left in the sender. Success
  // reported without such a reply is handled as an abort, so that the waiters still get an answer.
  auto tokens = AuthenticationTokens::FromJson(_privateRequestSender->response.body);
  if (!tokens) {
    KelvLogger::Error(kReceiver, "The sign-in reported success without a token reply");
    _AbortSSO();
    return;
  }
  tokens->InitExpiration();
  _logParamsForPrivateToken["expires_in"] = tokens->expires_in;
  _logParamsForPrivateToken["scope"] = tokens->scope;
  _StorePrivateTokens(std::move(*tokens));
  KelvLogger::Info(kReceiver, "Private access token success", _logParamsForPrivateToken);
  _AuthenticationPostProcess(false);
}

void OAuthGate::_AbortSSO() {
  auto error = OAuthError::MakeAbortedError();
  Hashtable extras = Hashtable::object();
  AddErrorExtras(extras, error.get());
  KelvLogger::Warning(kReceiver, "Private access token failure", extras);
  _privateRequestSender->Reset();
  _privateActive = false;
  _ExecuteAndFlushCallbacks(_callbacksForPrivateToken, error);
}

void OAuthGate::_AuthenticateWithRefreshToken(bool silentFailure) {
  // The token is read again here because RefreshToken may have discarded an unreadable one since
  // the caller looked.
  const std::optional<std::string> refresh = RefreshToken();
  if (!refresh || refresh->empty()) {
    // Only reached with a token; one that vanished meanwhile fails like a refusal.
    _privateActive = false;
    _ExecuteAndFlushCallbacks(_callbacksForPrivateToken, OAuthError::MakeSilentAuthError());
    _OnRefreshDone(false);
    return;
  }
  const std::string url = _networkParameters->RestAPIBaseUrl() + kTokenPath;
  auto form = _BaseForm("refresh_token");
  _logParamsForPrivateToken = _LogExtras(form, url);
  form.emplace_back("client_secret", _networkParameters->RestAPIClientSecret());
  form.emplace_back("refresh_token", *refresh);
  KelvLogger::Info(kSender, "Requesting an access token by refresh token", _logParamsForPrivateToken);
  _privateRequestSender->Reset();
  std::weak_ptr<bool> alive = _alive;
  _privateRequestSender->SendRequest(
      *_networkParameters, url, form, [this, alive, silentFailure](std::shared_ptr<OAuthError> error) {
        if (alive.expired()) return;
        if (!error) {
          auto tokens = AuthenticationTokens::FromJson(_privateRequestSender->response.body);
          tokens->InitExpiration();
          _logParamsForPrivateToken["expires_in"] = tokens->expires_in;
          _logParamsForPrivateToken["scope"] = tokens->scope;
          _StorePrivateTokens(std::move(*tokens));
          KelvLogger::Info(kReceiver, "Authentication successful", _logParamsForPrivateToken);
          // Public waiters are answered as soon as the tokens are stored; private waiters wait for
          // the user details, which the next call fetches.
          _OnRefreshDone(true);
          _AuthenticationPostProcess(silentFailure);
          return;
        }
        AddErrorExtras(_logParamsForPrivateToken, error.get());
        KelvLogger::Error(kReceiver, "Private access token failure", _logParamsForPrivateToken);
        // Only a refusal by the server drops the token; a reply that was
        // lost or garbled says nothing about it.
        const bool refusal = error->error != OAuthError::kNoResponseError && error->error != OAuthError::kTimeoutError &&
                             error->error != OAuthError::kPublicKeyPinningError;
        if (refusal && error->status >= 400) {
          Foundation::KeyValueStore::DeleteKey(_kRefreshTokenKeyNameInPlayerPref);
          Foundation::KeyValueStore::Save();
          // The refused token must not be offered again from memory either.
          if (_PrivateAuthenticationTokens) _PrivateAuthenticationTokens->refresh_token.clear();
        }
        _privateRequestSender->Reset();
        // Read first, because _OnRefreshDone clears the flag and the choice below still needs it.
        const bool renewing = _renewingForPublic;
        _OnRefreshDone(false);
        if (silentFailure || renewing) {
          KelvLogger::Warning(kDebugModuleName, "Silently failed to find a private access token");
          _privateActive = false;
          _ExecuteAndFlushCallbacks(_callbacksForPrivateToken, OAuthError::MakeSilentAuthError());
        } else {
          _StartInteractiveSignIn();
        }
      });
}

// Does nothing unless the refresh was started for public waiters. After a success they are
// answered from the new private set if it covers the public scope; otherwise the
// client-credentials grant runs as if no renewal had been tried.
void OAuthGate::_OnRefreshDone(bool succeeded) {
  if (!_renewingForPublic) return;
  _renewingForPublic = false;
  if (succeeded && HasPublicToken()) {
    _publicActive = false;
    _ExecuteAndFlushCallbacks(_callbacksForPublicToken, nullptr);
  } else {
    _SendPublicGrant();
  }
}

void OAuthGate::_StorePrivateTokens(AuthenticationTokens tokens) {
  // A reply may omit the refresh token. The stored one is then left in place, and since the set in
  // memory has none, RefreshToken falls back to the store.
  if (!tokens.refresh_token.empty()) {
    Foundation::KeyValueStore::SetString(
        _kRefreshTokenKeyNameInPlayerPref,
        Utils::StringCipher::Encrypt(tokens.refresh_token, Utils::UniqueId::GetUniqueId()));
    Foundation::KeyValueStore::Save();
  }
  _PrivateAuthenticationTokens = std::move(tokens);
}

// The tokens are already stored at this point, but _privateActive stays set until the user details
// call reports back, so waiters find both when they are called. InitAWS follows the flush and
// needs a user id.
void OAuthGate::_AuthenticationPostProcess(bool silentFailure) {
  std::weak_ptr<bool> alive = _alive;
  UpdateUserDetails(
      [this, alive] {
        if (alive.expired()) return;
        _privateRequestSender->Reset();
        _privateActive = false;
        _ExecuteAndFlushCallbacks(_callbacksForPrivateToken, nullptr);
        if (auto id = UserId()) {
          if (auto* app = Foundation::CoreApplication::Instance()) app->InitAWS(*id);
        }
      },
      !silentFailure);
}

// --- Waiters ----------------------------------------------------------------------------

void OAuthGate::_ExecuteAndFlushCallbacks(std::map<int, OAuthCallback>& callbacks,
                                          const std::shared_ptr<OAuthError>& error) {
  // The flush works on a snapshot: a waiter queued by a callback stays for
  // the grant that starts after it.
  std::map<int, OAuthCallback> snapshot;
  snapshot.swap(callbacks);
  // Only the outermost flush lowers the flag and starts deferred grants. A nested one returns
  // early, so no grant starts while an outer loop is still calling waiters.
  const bool outer = !isFlushingCallbacks;
  isFlushingCallbacks = true;
  std::weak_ptr<bool> alive = _alive;
  // Waiters are called in order of id, which is the order in which they asked. An exception is
  // logged and the loop goes on, so one failing waiter cannot keep the others from their answer.
  for (auto& [id, callback] : snapshot) {
    if (!callback) continue;
    try {
      callback(error);
    } catch (...) {
      Hashtable extras = Hashtable::object();
      if (error) AddErrorExtras(extras, error.get());
      KelvLogger::Error(kDebugModuleName,
                        std::string("OAuthGate was executing callbacks (with attached error) when something bad happened") +
                            (error ? error->ToString() : std::string()),
                        extras);
      KelvLogger::LogException(std::current_exception(), kDebugModuleName, KelvLogger::Severity::Error);
    }
    // A callback may destroy the gate. The snapshot and `alive` are locals and can still be used,
    // but the members below cannot.
    if (alive.expired()) return;
  }
  if (!outer) return;
  isFlushingCallbacks = false;
  _StartDeferredGrants();
}

void OAuthGate::_StartDeferredGrants() {
  if (!_callbacksForPublicToken.empty() && !_publicActive) {
    // A token may have arrived since the waiter was queued, for instance with a private grant, and
    // then no request is sent. The flush this starts can defer waiters of its own, which it
    // handles in the same way before returning.
    if (HasPublicToken()) {
      _ExecuteAndFlushCallbacks(_callbacksForPublicToken, nullptr);
    } else {
      _SendPublicGrant();
    }
  }
  if (!_callbacksForPrivateToken.empty() && !_privateActive) {
    if (HasPrivateToken()) {
      _ExecuteAndFlushCallbacks(_callbacksForPrivateToken, nullptr);
    } else {
      _StartPrivateFlow(_deferredPrivateSilent);
    }
  }
  // Back to silent, so that one caller's wish for a dialog is not carried over to a later flush.
  _deferredPrivateSilent = true;
}

// A cancelled waiter is removed without being called. The transfer goes on while others wait: with
// ids 4 and 5 queued, cancelling 4 leaves the grant running for 5. An id that has already been
// flushed is in neither map and gives false.
bool OAuthGate::CancelAccessTokenRequest(int callbackId) {
  if (_callbacksForPrivateToken.erase(callbackId)) {
    if (_callbacksForPrivateToken.empty()) {
      // While the dialog is open and no login has been sent, there is no request and
      // _privateActive stays set, so the dialog still owns the flow.
      const bool inFlight = _privateRequestSender->IsRetrieving() || _privateRequestSender->request;
      _privateRequestSender->Reset();
      if (inFlight) {
        _privateActive = false;
        _renewingForPublic = false;
      }
    }
    return true;
  }
  if (_callbacksForPublicToken.erase(callbackId)) {
    if (_callbacksForPublicToken.empty()) {
      _publicRequestSender->Reset();
      _publicActive = false;
      _renewingForPublic = false;  // the renewal itself goes on for the private scope
    }
    return true;
  }
  return false;
}

void OAuthGate::SetSSOHandler(SSOHandler handler) { _ssoHandler = std::move(handler); }

void OAuthGate::LogOut() {
  // The stored token must go as well as the set in memory, since RefreshToken would otherwise read
  // it back and sign the user in again. The public tokens are kept.
  _PrivateAuthenticationTokens.reset();
  _SetUserDetails(nullptr);
  Foundation::KeyValueStore::DeleteKey(_kRefreshTokenKeyNameInPlayerPref);
  Foundation::KeyValueStore::Save();
}


}  // namespace KelvaneNet::Network
