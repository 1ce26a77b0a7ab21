/*
 * Runs one REST request from token to outcome and holds what endpoints share: extras queries, log
 * redaction and the time limit. Execute refuses a busy endpoint; otherwise _Start asks the gate
 * for a token, _Run hands over to the _Execute coroutine, and that sends, waits frame by frame,
 * picks the error and calls `done`, which leads to _Deliver and the caller. _executing marks an
 * endpoint as busy, and _execution numbers the runs so that a late token answer can be recognised.
 * Endpoints must be owned by a shared_ptr, because the callbacks and the coroutine keep them
 * alive.
 */
#include "online/rest_endpoint.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "online/network_parameters.h"
#include "online/oauth_gate.h"
#include "platform/engine/core/time.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/web/uri.h"
#include "sdk/core/core_application.h"
#include "sdk/core/reflection.h"

namespace KelvaneNet::Network::RestApi {
namespace {

using Utils::KelvLogger;

// One value shared by the endpoints rather than a setting of each; a change applies to requests
// whose transfer is set up afterwards.
double& TimeoutSetting() {
  static double seconds = BaseEndpoint::kDefaultRequestTimeout;
  return seconds;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The casts matter: passing a negative char to tolower is undefined behaviour.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsCredentialMember(std::string_view name) {
  const auto& names = CredentialMemberNames();
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualsIgnoringCase(n, name); });
}

std::string ToUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Matches "http" and "https" alike. It looks at four letters only, so a relative path must not
// begin with them.
bool BeginsWithHttp(std::string_view url) { return url.substr(0, 4) == "http"; }

// The reply as logged: without credential members; text that is not JSON is
// logged as it came, cut to a bounded length.
Hashtable LoggedReply(const std::string& text) {
  constexpr size_t kMaxLoggedText = 4096;
  // If the parse still throws after this check, the text falls through to the bounded plain form,
  // so logging cannot fail a request.
  if (ostrel::JsonUtility::IsValidJson(text)) {
    try {
      return RedactCredentials(ostrel::JsonUtility::Parse(text));
    } catch (const std::exception&) {
    }
  }
  return text.substr(0, kMaxLoggedText);
}

}  // namespace

// Begins with '&' and so belongs behind an existing query; the avatar is always requested.
// Boardgames with Features gives "&extras=avatar,boardgames,features" once the last comma is
// removed.
std::string SearchExtrasQuery(Extras extras) {
  std::string query = "&extras=avatar,";
  if (HasFlag(extras, Extras::Boardgames)) query += "boardgames,";
  if (HasFlag(extras, Extras::Onlinegames)) query += "onlinegames,";
  if (HasFlag(extras, Extras::Features)) query += "features,";
  query.pop_back();
  return query;
}

std::string UserDetailsExtrasQuery(Extras extras) {
  // Needed because of the pop_back below: with no flag set it would cut the '=' instead of a
  // comma. Partners with Features gives "?extras=partners,features".
  if (extras == Extras::None) return "";
  std::string query = "?extras=";
  if (HasFlag(extras, Extras::Partners)) query += "partners,";
  if (HasFlag(extras, Extras::Boardgames)) query += "boardgames,";
  if (HasFlag(extras, Extras::Onlinegames)) query += "onlinegames,";
  if (HasFlag(extras, Extras::Features)) query += "features,";
  query.pop_back();
  return query;
}

// The names RedactCredentials removes, in any letter case. A reply or request member that carries
// a new kind of secret must be added here to stay out of the logs.
const std::vector<std::string>& CredentialMemberNames() {
  static const std::vector<std::string> names = {"password",     "access_token", "refresh_token",
                                                 "client_secret", "cognitoToken", "id_token",
                                                 "SecretKey",    "SessionToken", "AccessKeyId"};
  return names;
}

// Works down through objects and arrays and returns a copy. A credential member is dropped with
// everything below it, not masked: {"user":{"Password":"x","id":5}} becomes {"user":{"id":5}}.
// Array elements keep their number and order.
Json RedactCredentials(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (IsCredentialMember(it.key())) continue;
      out[it.key()] = RedactCredentials(it.value());
    }
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& element : value) out.push_back(RedactCredentials(element));
    return out;
  }
  return value;
}

double BaseEndpoint::RequestTimeout() { return TimeoutSetting(); }
void BaseEndpoint::SetRequestTimeout(double seconds) {
  // Zero, negative, infinite and NaN values select the default. _Execute later converts the value
  // to an int, which must not be given infinity or NaN.
  TimeoutSetting() = std::isfinite(seconds) && seconds > 0 ? seconds : kDefaultRequestTimeout;
}

BaseEndpoint::BaseEndpoint(bool mustUsePrivateScope, Network::OAuthGate* oauthGate) {
  if (oauthGate == nullptr && Foundation::CoreApplication::HasInstance()) {
    // Without an explicit gate the application's own is used. A gate of another type casts to null
    // and is rejected below like a missing one.
    oauthGate = dynamic_cast<Network::OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate());
  }
  if (oauthGate == nullptr) throw std::invalid_argument("'oauthGate' must not be null");
  if (!oauthGate->NetworkParameters()) throw std::invalid_argument("'networkParameters' must not be null");
  _MustUsePrivateScope = mustUsePrivateScope;
  _OAuthGate = oauthGate;
  _NetworkParameters = oauthGate->NetworkParameters();
}

BaseEndpoint::~BaseEndpoint() = default;

std::string BaseEndpoint::FullAddress(std::string_view url) const {
  if (BeginsWithHttp(url)) return std::string(url);
  return _NetworkParameters->RestAPIBaseUrl() + std::string(url);
}

// A relative address gives false, as does one that cannot be parsed; relative URLs have to go
// through FullAddress first.
bool BaseEndpoint::_IsOnRestOrigin(std::string_view address) const {
  const auto link = ostrel::Uri::Parse(address);
  const auto base = ostrel::Uri::Parse(_NetworkParameters->RestAPIBaseUrl());
  return link && base && link->IsAbsolute() && link->SameOrigin(*base);
}

bool BaseEndpoint::Succeeded() const {
  if (!_HTTPRequest || !_HTTPRequest->isDone() || _HTTPRequest->connectionFailed()) return false;
  const int32_t status = _HTTPRequest->statusCode();
  return status >= 200 && status <= 299;
}

// Gives -1 until a first transfer exists. While a later request runs it still reports the earlier
// reply, because _HTTPResponse is replaced only when the transfer has ended.
int32_t BaseEndpoint::GetHTTPResponseStatus() const { return _HTTPRequest ? _HTTPResponse.StatusCode : -1; }

// Acts on whichever stage is running. While a token is awaited it closes the execution here; a
// running transfer is only aborted, and _Execute reports its end and resets the flags through
// `done`.
void BaseEndpoint::Abort() {
  if (_getTokenCallbackId) {
    if (_OAuthGate) _OAuthGate->CancelAccessTokenRequest(*_getTokenCallbackId);
    _getTokenCallbackId.reset();
    ++_execution;  // a late token answer belongs to no execution now
    _executing = false;
    _finished = true;
  }
  if (_HTTPRequest && !_HTTPRequest->isDone()) _HTTPRequest->Abort();
}

void BaseEndpoint::_Deliver(const EndpointCallback& callback, WebErrorPtr error) {
  // Both flags change before the callback runs, so the callback may start this endpoint again
  // without being refused as busy.
  _executing = false;
  _finished = true;
  if (callback) callback(std::move(error));
}

bool BaseEndpoint::_RefuseWhileBusy(std::string_view address) const {
  if (!_executing) return false;
  KelvLogger::Error(_DebugModuleName, "Request refused: this endpoint's previous request has not finished",
                    {{"url", std::string(address.substr(0, 256))}});
  return true;
}

WebErrorPtr BaseEndpoint::_BusyError() {
  return std::make_shared<WebError>(std::string(kRequestFailureError), -1);
}

void BaseEndpoint::_Start(EndpointCallback done) {
  _executing = true;
  _finished = false;
  // Identifies this run. If run 1 is aborted while waiting, the counter goes to 2 and the next
  // start takes 3, so an answer still carrying 1 is ignored.
  const int execution = ++_execution;
  // Held by the token callback, so the endpoint outlives its caller's pointer while the gate keeps
  // that callback.
  std::shared_ptr<BaseEndpoint> self = shared_from_this();
  auto onToken = [self, execution, done](std::shared_ptr<OAuthError> error) {
    if (self->_execution != execution || !self->_executing) return;
    self->_getTokenCallbackId.reset();
    if (error) {
      done(std::move(error));
      return;
    }
    self->_Run(self->FullAddress(self->_URL), done);
  };
  std::optional<int32_t> id;
  try {
    id = _MustUsePrivateScope ? _OAuthGate->GetPrivateAccessToken(_SilentFailure, onToken)
                              : _OAuthGate->GetPublicAccessToken(onToken);
  } catch (const std::exception& e) {
    // A gate that cannot sign anybody in raises; the caller still gets an outcome.
    KelvLogger::Error(_DebugModuleName, std::string("No token: ") + e.what());
    // The callback may already have delivered an outcome before the exception; the check prevents
    // a second one.
    if (_executing && _execution == execution) done(std::make_shared<WebError>(std::string(kRequestFailureError), -1));
    return;
  }
  // An answer that came at once has already run (and may have ended this execution).
  if (id && _executing && _execution == execution) _getTokenCallbackId = id;
}

// For an address that is already complete. It skips the token request, though _ExecuteCore still
// sends a token the gate holds.
void BaseEndpoint::_StartOnAddress(std::string address, EndpointCallback done) {
  _executing = true;
  _finished = false;
  ++_execution;
  // Kept as the current URL so that the log entries name the address really used.
  _URL = address;
  _Run(std::move(address), std::move(done));
}

void BaseEndpoint::_Run(std::string address, EndpointCallback done) {
  if (!Foundation::CoreApplication::IsMainThreadWithInstance()) {
    // Stepping the transfer to its end in this thread would never see it
    // polled: fail instead of hanging.
    KelvLogger::Error(_DebugModuleName, "No CoreApplication on this thread to run the request", {{"url", address}});
    done(std::make_shared<WebError>(std::string(kRequestFailureError), -1));
    return;
  }
  // Passing a shared pointer lets the coroutine keep the endpoint alive until the outcome is
  // delivered.
  Foundation::CoreApplication::ExecuteCoroutine(_Execute(shared_from_this(), std::move(address), std::move(done)),
                                                false);
}

Hashtable BaseEndpoint::_LogDetails() const {
  Hashtable details = Hashtable::object();
  details["url"] = BeginsWithHttp(_URL) ? _URL : _NetworkParameters->RestAPIBaseUrl() + _URL;
  details["method"] = ToUpper(_HttpMethod);
  return details;
}

void BaseEndpoint::_ExecuteCore() {
  if (const std::optional<std::string> token = _OAuthGate->AccessToken(); token && !token->empty()) {
    _HTTPRequest->SetRequestHeader("Authorization", "bearer " + *token);
  }
  _HTTPRequest->SetRequestHeader("User-Agent", Foundation::CoreApplication::GetUserAgent());
  const std::string method = ToUpper(_HttpMethod);
  // Other methods get neither a content type nor a body, even when _Parameters is set. The method
  // was upper-cased first, so "post" counts as POST.
  if (method == "POST" || method == "PUT" || method == "DELETE" || method == "PATCH") {
    _HTTPRequest->SetRequestHeader("Cache-Control", "no-cache");
    _HTTPRequest->SetRequestHeader("Content-Type",
                                   _usePutAsPatch && method == "PUT" ? kPatchMediaType : kJsonMediaType);
    _SetRequestParameters();
  }
}

bool BaseEndpoint::_ConfigureTransfer() {
  // The gate's rules: https (plain http to a loopback host only), its CA file
  // and the pinned keys.
  if (ostrel::WebRequest* request = _HTTPRequest->webRequest()) return _NetworkParameters->ConfigureTransfer(*request);
  // Without a web request behind the transfer there is nothing to configure, and the address rule
  // alone decides. False makes _Execute fail without sending.
  return Network::NetworkParameters::IsAllowedAddress(_HTTPRequest->url());
}

void BaseEndpoint::_SetRequestParameters() {
  if (!_Parameters) return;
  _HTTPRequest->SetBody(ostrel::JsonUtility::Dump(*_Parameters, false));
}

WebErrorPtr BaseEndpoint::_ParseError() {
  const std::string body = _HTTPResponse.DataAsText();
  try {
    return std::make_shared<ApiResponseError>(ApiResponseError::FromJson(body));
  } catch (const ostrel::JsonError&) {
    KelvLogger::Error(_DebugModuleName, "Json bad format", {{"Json", body.substr(0, 4096)}});
    // Passed on after logging so that _ChooseError can put its general error in place of the
    // unreadable body.
    throw;
  }
}

// Prefers the server's own error and falls back to the general one when the body is empty, cannot
// be parsed or names no error. The fallback keeps the HTTP status, so a 502 with an unreadable
// body is still reported as 502.
WebErrorPtr BaseEndpoint::_ChooseError() {
  const int32_t status = _HTTPResponse.StatusCode;
  if (_HTTPResponse.DataAsText().empty()) return std::make_shared<WebError>(std::string(kRequestFailureError), status);
  WebErrorPtr parsed;
  try {
    parsed = _ParseError();
  } catch (const std::exception&) {
    return std::make_shared<WebError>(std::string(kRequestFailureError), status);
  }
  if (!parsed || parsed->error.empty()) return std::make_shared<WebError>(std::string(kRequestFailureError), status);
  return parsed;
}

// Logs and builds the error but does not deliver it; that is left to the caller.
WebErrorPtr BaseEndpoint::_ReplyUnreadable(std::string_view problem) {
  Hashtable extras = _LogDetails();
  extras["http_status"] = std::to_string(_HTTPResponse.StatusCode);
  extras["problem"] = std::string(problem).substr(0, 512);
  KelvLogger::Error(_DebugModuleName + ".receiver", "Unreadable reply", extras);
  return std::make_shared<WebError>(std::string(kRequestFailureError), _HTTPResponse.StatusCode);
}

// The parameters are taken by value because a coroutine outlives the call that started it: copies
// live in its frame, while references could dangle after the first wait.
ostrel::Routine BaseEndpoint::_Execute(std::shared_ptr<BaseEndpoint> self, std::string address,
                                       EndpointCallback done) {
  self->_HTTPRequest = RestTransport::Create(address, self->_HttpMethod);
  // The loop keeps its own hold on this transfer, so it does not depend on what _HTTPRequest
  // points to later.
  std::shared_ptr<IRestTransfer> transfer = self->_HTTPRequest;
  self->_ExecuteCore();
  const bool allowed = self->_ConfigureTransfer();
  const double timeout = RequestTimeout();
  // The transport's limit is set later than the deadline below, so the loop normally ends the
  // request first: 10 seconds gives 11, and 2.5 gives 4.
  transfer->SetTimeout(static_cast<int>(std::ceil(timeout)) + 1);

  Hashtable sending = self->_LogDetails();
  sending["parameters"] = self->_Parameters ? RedactCredentials(*self->_Parameters) : Hashtable::object();
  KelvLogger::Info(self->_DebugModuleName + ".sender", "Sending Request", sending);

  if (allowed) transfer->Send();
  const double deadline = ostrel::Time::realtimeSinceStartupAsDouble() + timeout;
  bool timedOut = false;
  // Completion is tested before the deadline, so a reply that arrived during a long frame is used
  // and not counted as a timeout. A transfer that is not allowed skips the loop.
  while (allowed && !transfer->isDone()) {
    if (ostrel::Time::realtimeSinceStartupAsDouble() >= deadline) {
      timedOut = true;
      transfer->Abort();
      break;
    }
    co_await ostrel::NextFrame();
  }
  // A limit hit inside the transport is reported as the same timeout error as the loop's own.
  timedOut = timedOut || transfer->timedOut();

  const std::vector<uint8_t>* buffer = allowed ? transfer->receiveBuffer() : nullptr;
  // A missing buffer is stored as no value, distinct from an empty reply; the log then shows
  // "null" as the status.
  self->_HTTPResponse.Handler = buffer ? std::optional<std::vector<uint8_t>>(*buffer) : std::nullopt;
  self->_HTTPResponse.StatusCode = allowed ? transfer->statusCode() : -1;

  Hashtable completion = self->_LogDetails();
  completion["http_status"] = buffer ? std::to_string(self->_HTTPResponse.StatusCode) : std::string("null");
  WebErrorPtr error;
  if (!allowed) {
    error = std::make_shared<WebError>(std::string(kRequestFailureError), -1);
  } else if (timedOut) {
    // Chosen ahead of the status check, so a timed-out request reports -1 and whatever part of a
    // reply arrived is not read as an error.
    error = std::make_shared<WebError>(std::string(WebError::kTimeoutError), -1);
  } else if (!self->Succeeded()) {
    error = self->_ChooseError();
  }
  if (!error) {
    completion["result"] = LoggedReply(self->_HTTPResponse.DataAsText());
    KelvLogger::Info(self->_DebugModuleName + ".receiver", "Request Success", completion);
  } else {
    completion["error"] = ErrorTable(*error);
    KelvLogger::Error(self->_DebugModuleName + ".receiver", "Request Failure", completion);
  }
  // Comes last, so the callback finds the response stored and the log written, and may start the
  // next request on this endpoint.
  done(std::move(error));
}

void Endpoint<void>::Execute(EndpointCallback callback) {
  if (_RefuseWhileBusy(_URL)) {
    // Calls the callback directly and not through _Deliver, which would clear the busy flag of the
    // request still running.
    if (callback) callback(_BusyError());
    return;
  }
  auto self = std::static_pointer_cast<Endpoint<void>>(shared_from_this());
  _Start([self, callback](WebErrorPtr error) { self->_Deliver(callback, std::move(error)); });
}

}  // namespace KelvaneNet::Network::RestApi
