#pragma once
// Every call of the publisher's REST API is an endpoint object: constructed
// with its path, method, body and scope, then executed with a callback. The
// endpoint asks the OAuth gate for a token of its scope, sends one request,
// decides success by one rule (no connection failure, status 200..299), logs
// both ends without credentials and hands the callback a result or a
// WebError. Concrete endpoints only set the path, method and body, and for
// typed ones read the reply.
//
//   auto details = std::make_shared<UserUserGetUserDetailsEndpoint>(Extras::Features);
//   details->Execute([](std::shared_ptr<User> user, std::shared_ptr<WebError> error) { ... });
//
// Endpoints are shared-owned: the request routine, the gate's token callback
// and every page action hold their endpoint, so none of them outlives it. An
// endpoint carries one transfer: a second Execute while one runs is refused
// (Error log, and that callback gets a "request_failure"). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/api_errors.h"
#include "online/api_records.h"
#include "online/rest_transport.h"
#include "platform/engine/core/routine.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Network {
class OAuthGate;
class NetworkParameters;
}  // namespace KelvaneNet::Network

namespace KelvaneNet::Network::RestApi {

using Utils::Hashtable;

// Flags asking the API to add parts of the user record.
enum class Extras : int { None = 0, Boardgames = 1, Onlinegames = 2, Features = 4, Partners = 8 };
constexpr Extras operator|(Extras a, Extras b) { return static_cast<Extras>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr bool HasFlag(Extras flags, Extras flag) { return (static_cast<int>(flags) & static_cast<int>(flag)) != 0; }
// "&extras=avatar" then ",boardgames", ",onlinegames", ",features" as flagged.
std::string SearchExtrasQuery(Extras extras);
// "" for None, else "?extras=" and "partners", "boardgames", "onlinegames",
// "features" as flagged, comma-separated.
std::string UserDetailsExtrasQuery(Extras extras);

// The token an endpoint asks the gate for.
enum class Scope { Public, Private };

// Buffer and status of the last reply (copied on read).
struct HTTPResponse {
  std::optional<std::vector<uint8_t>> Handler;
  int32_t StatusCode = -1;

  std::string DataAsText() const { return Handler ? std::string(Handler->begin(), Handler->end()) : std::string(); }
  std::vector<uint8_t> DataAsByte() const { return Handler.value_or(std::vector<uint8_t>{}); }
  void Reset() {
    Handler.reset();
    StatusCode = -1;
  }
};

using EndpointCallback = std::function<void(WebErrorPtr)>;

// The members of these names are left out of logged bodies at any depth
// (compared ignoring case).
const std::vector<std::string>& CredentialMemberNames();
// A copy without credential members, at any depth.
Json RedactCredentials(const Json& value);

class BaseEndpoint : public std::enable_shared_from_this<BaseEndpoint> {
 public:
  static constexpr std::string_view KHttpVervPatch = "PATCH";
  static constexpr std::string_view kRequestFailureError = "request_failure";
  static constexpr std::string_view kPatchMediaType = "application/prs.qyv-online-features-patch+json";
  static constexpr std::string_view kJsonMediaType = "application/json; charset=UTF-8";
  // Seconds after which a request ends with WebError("timeout", -1); a setting.
  static constexpr double kDefaultRequestTimeout = 30.0;
  static double RequestTimeout();
  static void SetRequestTimeout(double seconds);

  virtual ~BaseEndpoint();
  BaseEndpoint(const BaseEndpoint&) = delete;
  BaseEndpoint& operator=(const BaseEndpoint&) = delete;

  // Drops a token wait (no callback follows), or aborts the transfer (which
  // then ends as a failed request).
  void Abort();
  bool Succeeded() const;
  // True once the current execution has delivered its outcome (also a token
  // failure, which sends nothing) or was aborted while waiting for a token.
  bool IsFinished() const { return _finished; }
  bool IsExecuting() const { return _executing; }
  // -1 while no transfer exists, else the status of the last reply.
  int32_t GetHTTPResponseStatus() const;

  const std::string& DebugModuleName() const { return _DebugModuleName; }
  void SetDebugModuleName(std::string name) { _DebugModuleName = std::move(name); }
  bool SilentFailure() const { return _SilentFailure; }
  void SetSilentFailure(bool silent) { _SilentFailure = silent; }
  bool MustUsePrivateScope() const { return _MustUsePrivateScope; }
  Network::OAuthGate* GetOAuthGate() const { return _OAuthGate; }
  const std::shared_ptr<Network::NetworkParameters>& GetNetworkParameters() const { return _NetworkParameters; }
  const std::string& URL() const { return _URL; }
  const std::optional<Hashtable>& Parameters() const { return _Parameters; }
  const std::string& HttpMethod() const { return _HttpMethod; }
  bool UsePutAsPatch() const { return _usePutAsPatch; }
  const std::shared_ptr<IRestTransfer>& HTTPRequest() const { return _HTTPRequest; }
  RestApi::HTTPResponse GetHTTPResponse() const { return _HTTPResponse; }
  // The full address of a path: itself when it begins with "http", else the
  // gate's REST base address before it.
  std::string FullAddress(std::string_view url) const;

 protected:
  // No gate: the shell's. Still none: std::invalid_argument "'oauthGate' must
  // not be null"; a gate without network parameters: "'networkParameters'
  // must not be null".
  BaseEndpoint(bool mustUsePrivateScope, Network::OAuthGate* oauthGate);

  // The failure body as an API error (or a subclass). Throws ostrel::JsonError
  // when the body is not JSON, after the "Json bad format" log.
  virtual WebErrorPtr _ParseError();
  // Writes _Parameters as the JSON body; nothing when there are none.
  virtual void _SetRequestParameters();

  // Gets a token, then runs the request on the full address of _URL; `done`
  // gets the failure, or none on success (then the reply is in
  // _HTTPResponse). Refuses to start while an execution runs.
  void _Start(EndpointCallback done);
  // Runs the request on an absolute address, without asking for a token (a
  // page link). Refused like _Start while an execution runs.
  void _StartOnAddress(std::string address, EndpointCallback done);
  // True (with an Error log) while an execution runs: an endpoint carries one transfer.
  bool _RefuseWhileBusy(std::string_view address) const;
  static WebErrorPtr _BusyError();
  // Ends the execution: marks it finished and calls the callback.
  void _Deliver(const EndpointCallback& callback, WebErrorPtr error);
  // The reply text as JSON; on a reply that does not read, logs and gives a
  // "request_failure" with the status.
  WebErrorPtr _ReplyUnreadable(std::string_view problem);
  // Same scheme, host and port as the gate's REST base address.
  bool _IsOnRestOrigin(std::string_view address) const;

  std::string _DebugModuleName = "Endpoint";
  bool _SilentFailure = false;
  bool _MustUsePrivateScope = false;
  bool _usePutAsPatch = false;
  Network::OAuthGate* _OAuthGate = nullptr;
  std::shared_ptr<Network::NetworkParameters> _NetworkParameters;
  std::string _URL;
  std::optional<Hashtable> _Parameters;
  std::string _HttpMethod = "GET";
  std::shared_ptr<IRestTransfer> _HTTPRequest;
  RestApi::HTTPResponse _HTTPResponse;
  std::optional<int32_t> _getTokenCallbackId;

 private:
  void _Run(std::string address, EndpointCallback done);
  static ostrel::Routine _Execute(std::shared_ptr<BaseEndpoint> self, std::string address, EndpointCallback done);
  void _ExecuteCore();
  bool _ConfigureTransfer();
  WebErrorPtr _ChooseError();
  Hashtable _LogDetails() const;

  bool _executing = false;
  bool _finished = false;
  // Counts executions, so that a late token answer of an aborted one is ignored.
  int _execution = 0;
};

// A request without a typed result (Endpoint<>).
template <class T = void>
class Endpoint;

template <>
class Endpoint<void> : public BaseEndpoint {
 public:
  void Execute(EndpointCallback callback);

 protected:
  using BaseEndpoint::BaseEndpoint;
};

// A request whose reply becomes a T.
template <class T>
class Endpoint : public BaseEndpoint {
 public:
  using Callback = std::function<void(std::shared_ptr<T>, WebErrorPtr)>;

  void Execute(Callback callback) {
    if (this->_RefuseWhileBusy(this->_URL)) {
      if (callback) callback(nullptr, _BusyError());
      return;
    }
    auto self = std::static_pointer_cast<Endpoint<T>>(shared_from_this());
    _Start([self, callback](WebErrorPtr error) { self->_Complete(callback, std::move(error)); });
  }

 protected:
  using BaseEndpoint::BaseEndpoint;
  // Turns a successful reply (in _HTTPResponse) into a T and calls the
  // callback; a reply that does not read gives the callback a failure.
  virtual void ProcessResponse(const Callback& callback) = 0;

  void _Complete(const Callback& callback, WebErrorPtr error) {
    if (error) {
      _Deliver(callback ? EndpointCallback([callback](WebErrorPtr e) { callback(nullptr, std::move(e)); })
                        : EndpointCallback(),
               std::move(error));
      return;
    }
    // The callback runs once, even when reading the reply throws after it ran.
    auto called = std::make_shared<bool>(false);
    Callback once = [this, callback, called](std::shared_ptr<T> result, WebErrorPtr e) {
      if (*called) return;
      *called = true;
      _Deliver(callback ? EndpointCallback([callback, result](WebErrorPtr err) { callback(result, std::move(err)); })
                        : EndpointCallback(),
               std::move(e));
    };
    try {
      ProcessResponse(once);
    } catch (const std::exception& exception) {
      if (*called) throw;
      once(nullptr, _ReplyUnreadable(exception.what()));
    }
  }
};

// One page of a search.
template <class T>
class PaginatedResult {
 public:
  using PageCallback = std::function<void(std::shared_ptr<PaginatedResult<T>>, WebErrorPtr)>;
  // Fetches a page; empty when the reply has no such link.
  using PageAction = std::function<void(PageCallback)>;

  PaginatedResult() = default;
  PaginatedResult(int32_t total, std::vector<T> elements, PageAction next, PageAction prev, PageAction first,
                  PageAction last)
      : Elements(std::move(elements)),
        TotalElement(total),
        Next(std::move(next)),
        Prev(std::move(prev)),
        First(std::move(first)),
        Last(std::move(last)) {}

  std::vector<T> Elements;
  int32_t TotalElement = 0;
  PageAction Next;
  PageAction Prev;
  PageAction First;
  PageAction Last;
};

// A search reply's page: "data"."total", "data"."users" (each read by
// T::FromJson) and "data"."_links". None, with the problem, for a reply
// without a "data" object; a missing list reads as empty. Throws
// ostrel::JsonError for text that is not JSON or members of the wrong type.
template <class T>
struct SearchPage {
  int32_t total = 0;
  std::vector<T> elements;
  Links links;
};

template <class T>
std::optional<SearchPage<T>> ReadSearchPage(std::string_view text, std::string* problem) {
  Json reply = ostrel::JsonUtility::Parse(text);
  DropNullMembers(reply);
  if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) {
    if (problem) *problem = "no \"data\" object";
    return std::nullopt;
  }
  const Json& data = reply["data"];
  UserSearchSearchDataJson::Data head;
  Json fields = Json::object();
  if (data.contains("total")) fields["total"] = data["total"];
  if (data.contains("_links")) fields["_links"] = data["_links"];
  ostrel::JsonUtility::FromJsonValueOverwrite(fields, head);
  SearchPage<T> page;
  page.total = head.total;
  page.links = head._links.value_or(Links{});
  if (data.contains("users")) {
    const Json& users = data["users"];
    if (!users.is_array()) {
      if (problem) *problem = "\"users\" is not a list";
      return std::nullopt;
    }
    page.elements.reserve(users.size());
    for (const Json& user : users) page.elements.push_back(T::FromJson(user));
  }
  return page;
}

// A search: the reply's "data" has "total", "users" (each read by
// T::FromJson) and "_links". A link is followed only on the gate's REST
// origin, so the bearer token never goes to a host a reply names.
template <class T>
class EndpointWithPaginatedResponse : public Endpoint<PaginatedResult<T>> {
 public:
  using Page = PaginatedResult<T>;
  using Callback = typename Endpoint<Page>::Callback;

 protected:
  using Endpoint<Page>::Endpoint;

  typename Page::PageAction _LinkSetter(const std::optional<std::string>& link) {
    if (!link || link->empty()) return {};
    if (!this->_IsOnRestOrigin(*link)) {
      Utils::KelvLogger::Warning(this->_DebugModuleName, "Page link left out: not on the REST API's origin",
                                 {{"link", link->substr(0, 256)}});
      return {};
    }
    auto self = std::static_pointer_cast<EndpointWithPaginatedResponse<T>>(this->shared_from_this());
    std::string address = *link;
    return [self, address](typename Page::PageCallback callback) {
      if (self->_RefuseWhileBusy(address)) {
        if (callback) callback(nullptr, BaseEndpoint::_BusyError());
        return;
      }
      self->_HTTPRequest = nullptr;
      self->_StartOnAddress(address, [self, callback](WebErrorPtr error) { self->_Complete(callback, std::move(error)); });
    };
  }

  void ProcessResponse(const Callback& callback) override {
    std::string problem;
    std::optional<SearchPage<T>> page = ReadSearchPage<T>(this->_HTTPResponse.DataAsText(), &problem);
    if (!page) {
      callback(nullptr, this->_ReplyUnreadable(problem));
      return;
    }
    auto result = std::make_shared<Page>(page->total, std::move(page->elements), _LinkSetter(page->links.next),
                                         _LinkSetter(page->links.prev), _LinkSetter(page->links.first),
                                         _LinkSetter(page->links.last));
    callback(std::move(result), nullptr);
  }
};

}  // namespace KelvaneNet::Network::RestApi
