/*
 * Sends signed S3 requests without blocking and hands back operations that finish later. A public
 * method checks its arguments, fills a RequestPlan and starts a Call; the Call signs, sends and
 * classifies, then retries, resends or finishes, and the method's callback turns the reply into
 * the operation's result. Listing chains one Call per page. Calls of one client share its State,
 * so a clock correction learned from one refusal changes how later attempts of the others are
 * signed. State has no lock, so calls and completions must not overlap on different threads.
 */
#include "platform/cloud/s3_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <random>

#include "platform/cloud/sigv4_signer.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/core/clock.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/xml.h"
#include "platform/engine/web/web_request.h"

namespace ostrel::cloud {
namespace {

// ParseListPage fails on object 1001 instead of cutting the page short.
constexpr std::size_t kMaxObjectsPerPage = 1000;

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips one matching pair of quotes; a text with a quote on one side alone is returned unchanged.
std::string Unquote(std::string_view etag) {
  if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') etag = etag.substr(1, etag.size() - 2);
  return std::string(etag);
}

// Tells an ETag that can be an MD5 from one that cannot: a multipart upload's ETag ends in "-" and
// a part count, so it fails the length test and GetObject skips the hash comparison.
bool IsPlainMd5(std::string_view etag) {
  return etag.size() == 32 && std::all_of(etag.begin(), etag.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The whole text must be digits that fit 64 bits: "12a", "-1", an empty text and an overflowing
// number all give nullopt.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end. For 1970-01-01: y becomes
  // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years, which keeps yoe in
  // 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A copy of what a finished request said, so the WebRequest can be released before a retry or a
// callback runs.
struct Reply {
  WebRequest::Result result = WebRequest::Result::InProgress;
  long status = 0;
  std::string error;
  bool timedOut = false;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::uint64_t uploaded = 0;

  // Names compare without regard to case and the first match wins. A missing header and an empty
  // one look the same to the caller.
  std::string Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (Lower(key) == Lower(name)) return value;
    return {};
  }
};

// Stands in when the reply has no readable error document, as with HEAD, whose replies carry no
// body: a 404 there becomes "NotFound".
std::string StatusCodeName(long status) {
  switch (status) {
    case 301: return "PermanentRedirect";
    case 307: return "TemporaryRedirect";
    case 400: return "BadRequest";
    case 403: return "Forbidden";
    case 404: return "NotFound";
    case 409: return "Conflict";
    case 412: return "PreconditionFailed";
    case 500: return "InternalError";
    case 503: return "ServiceUnavailable";
    default: return "HttpError" + std::to_string(status);
  }
}

// Sorts a reply into success, service error or transport error. A 2xx status alone is not enough:
// a 200 whose body was cut off by a lost connection ends as a transport error. The attempt count
// of 0 is a placeholder that Finish overwrites.
CloudOutcome Classify(const Reply& reply) {
  if (reply.result == WebRequest::Result::Success && reply.status >= 200 && reply.status < 300)
    return CloudOutcome::Success(reply.status, 0);
  // From 300 up the service has answered, so its error document names the failure. A connection
  // error is excluded, as that document may have been cut.
  if (reply.status >= 300 && reply.result != WebRequest::Result::ConnectionError) {
    auto [code, message] = S3Client::ParseErrorBody(reply.body);
    if (code.empty()) code = StatusCodeName(reply.status);
    return CloudOutcome::Service(reply.status, std::move(code), std::move(message));
  }
  // A local processing failure gets its own code because IsRetryable does not list it, so it ends
  // the call at once.
  if (reply.result == WebRequest::Result::DataProcessingError)
    return CloudOutcome::Transport("WriteError", reply.error, reply.status);
  return CloudOutcome::Transport(reply.timedOut ? "Timeout" : "ConnectionError", reply.error, reply.status);
}

// Transport errors are retried by code and service errors by status or code. A 400 with the code
// "RequestTimeout" is tried again, while a plain 404 or a "WriteError" is final.
bool IsRetryable(const CloudOutcome& outcome) {
  if (outcome.kind == CloudOutcome::Kind::TransportError)
    return outcome.code == "ConnectionError" || outcome.code == "Timeout";
  if (outcome.kind != CloudOutcome::Kind::ServiceError) return false;
  if (outcome.status == 500 || outcome.status == 502 || outcome.status == 503 || outcome.status == 504) return true;
  return outcome.code == "SlowDown" || outcome.code == "InternalError" || outcome.code == "RequestTimeout";
}

// Recognizes a refusal caused by the clock, either by code or, for a 403, by the words "signature
// expired" in any letter case.
bool IsSkewRefusal(const CloudOutcome& outcome) {
  if (outcome.kind != CloudOutcome::Kind::ServiceError) return false;
  if (outcome.code == "RequestTimeTooSkewed" || outcome.code == "RequestExpired") return true;
  return outcome.status == 403 && Lower(outcome.message).find("signature expired") != std::string::npos;
}

}  // namespace

// --- Shared state and one call with its attempts ------------------------------------

struct RequestPlan {
  std::string operation;  // for logs
  std::string method;
  std::string key;
  // When false the request addresses the bucket itself, and key serves just the failure log;
  // Listing puts its prefix there.
  bool keyed = true;
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::pair<std::string, std::string>> headers;
  // Shared and const, so each attempt hashes and sends the same bytes.
  std::shared_ptr<const std::string> body;
  // When set, a successful reply's body goes to this file and Reply::body stays empty.
  std::string downloadPath;
  int maxAttempts = 0;  // 0: the client's limit
};

class Call;

// The client and each Call hold it by shared pointer, so requests already under way can finish
// after the client is destroyed.
struct S3Client::State : std::enable_shared_from_this<S3Client::State> {
  S3ClientConfig config;
  // The first configuration problem found; while it is not empty the request methods refuse to
  // send.
  std::string invalid;
  SigV4Signer signer;
  // Server time minus local time, so it is positive when the server is ahead.
  double skewSeconds = 0;
  // Weak references, so this list does not keep finished calls alive. Call::Start drops the
  // expired ones.
  std::vector<std::weak_ptr<Call>> live;
  std::mt19937 random{std::random_device{}()};
  // Wire addressing.
  std::string scheme;
  std::string host;      // host[:port] as signed
  std::string basePath;  // path-style prefix ("" or "/prefix"), then "/bucket"

  explicit State(S3ClientConfig c)
      : config(std::move(c)), signer(config.credentials, config.region, "s3") {}

  // Doubles the delay with each attempt made, then spreads it by the jitter on both sides. With a
  // first delay of 0.5 s, a jitter of 0.2 and 3 attempts made, the base is 0.5 * 4 = 2 s and the
  // result lies between 1.6 and 2.4 s.
  double NextDelay(int attemptsMade) {
    const double base = config.limits.firstRetryDelaySeconds * std::pow(2.0, std::max(attemptsMade - 1, 0));
    const double unit = static_cast<double>(random() - std::mt19937::min()) /
                        static_cast<double>(std::mt19937::max() - std::mt19937::min());
    return base * (1.0 + config.limits.retryJitter * (2.0 * unit - 1.0));
  }

  // Gives the path before URI encoding. Key "a b" becomes "/a b" when the bucket is in the host
  // name and "/bucket/a b" with a custom endpoint; without a key these are "/" and "/bucket".
  std::string DecodedPath(const RequestPlan& plan) const {
    std::string path = config.endpoint.empty() ? std::string() : basePath + "/" + config.bucket;
    if (plan.keyed) return path + "/" + plan.key;
    return path.empty() ? "/" : path;
  }
};

// One logical request with its attempts. It must be owned by a shared_ptr: the transfer, the retry
// timer and the confirmation each hold a reference, and these keep it alive after the starting
// method has returned. Each way out leads through Finish, which runs the callback once.
class Call : public std::enable_shared_from_this<Call> {
 public:
  using Done = std::function<void(CloudOutcome, const Reply&)>;
  // Asked, after a dropped transfer, whether the work is done anyway.
  using Confirm = std::function<void(const Reply&, std::function<void(bool)>)>;

  Call(std::shared_ptr<S3Client::State> state, RequestPlan plan, Done done)
      : state_(std::move(state)), plan_(std::move(plan)), done_(std::move(done)) {}

  void SetConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

  void Start() {
    auto& live = state_->live;
    // Pruning at each start keeps the list from growing with the number of calls ever made.
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
    live.push_back(weak_from_this());
    Send();
  }

  // The flag is set before the request is aborted because OnDone reads it to report "Aborted"
  // instead of retrying. With no request in flight, during a retry wait or a confirmation, the
  // call finishes here, and whatever wakes later finds finished_ set.
  void Abort() {
    if (finished_) return;
    aborted_ = true;
    if (request_) {
      request_->Abort();  // completes through OnDone
    } else {
      Finish(CloudOutcome::Transport("Aborted", "The request was aborted"), Reply{});
    }
  }

 private:
  // The plan's own limit beats the client's, and the result is at least 1 even if the configured
  // limit is zero or negative.
  int MaxAttempts() const {
    return std::max(1, plan_.maxAttempts > 0 ? plan_.maxAttempts : state_->config.limits.maxAttempts);
  }

  // Makes one attempt. The signature is computed anew each time, since the signing time and the
  // clock correction may have changed since the last attempt.
  void Send() {
    if (aborted_) return Finish(CloudOutcome::Transport("Aborted", "The request was aborted"), Reply{});
    ++attempts_;
    const auto& config = state_->config;
    SignableRequest signable;
    signable.method = plan_.method;
    signable.host = state_->host;
    signable.path = state_->DecodedPath(plan_);
    signable.query = plan_.query;
    signable.headers = plan_.headers;
    // A request without a body is signed with the hash of the empty string.
    signable.payloadSha256Hex =
        crypto::ToHex(crypto::Sha256(plan_.body ? std::string_view(*plan_.body) : std::string_view()));
    const SignedHeaders signedHeaders = state_->signer.SignNow(signable, state_->skewSeconds);

    // The URL is built from the same path and query that were signed. If the two differed, the
    // server would compute another signature and refuse the request.
    std::string url = state_->scheme + "://" + state_->host + SigV4Signer::UriEncode(signable.path, true);
    const std::string query = SigV4Signer::CanonicalQuery(plan_.query);
    if (!query.empty()) url += "?" + query;

    auto request = std::make_shared<WebRequest>(url, plan_.method);
    // These headers were handed to the signer, so they must go out with the same values.
    // User-Agent is added afterwards and is not part of what was signed.
    for (const auto& [name, value] : plan_.headers) request->SetRequestHeader(name, value);
    for (const auto& [name, value] : signedHeaders.AsHeaders()) request->SetRequestHeader(name, value);
    if (!config.userAgent.empty()) request->SetRequestHeader("User-Agent", config.userAgent);
    if (plan_.body) request->SetBody(std::string_view(*plan_.body));
    if (!plan_.downloadPath.empty()) request->SetDownloadToFile(plan_.downloadPath);
    if (!config.caFile.empty()) request->SetCACertificateFile(config.caFile);
    // The signature covers the host, so it would not hold at a redirect's target. A 301 or 307
    // comes back as a service error instead.
    request->redirectLimit = 0;
    request->connectTimeout = config.limits.connectTimeoutSeconds;
    request->stallTimeout = config.limits.stallTimeoutSeconds;
    // Stored before sending, so that Abort and OnDone find the request even if it completes at
    // once.
    request_ = request;
    std::weak_ptr<Call> weak = weak_from_this();
    auto self = shared_from_this();  // kept alive until the transfer ends
    request->SendWebRequest()->AddCompleted([self](AsyncOperation&) { self->OnDone(); });
  }

  void OnDone() {
    // Moving the pointer out leaves request_ null. A second completion then returns on the next
    // line, and an Abort during the retry wait takes the direct path to Finish.
    auto request = std::move(request_);
    if (!request) return;
    Reply reply;
    reply.result = request->result();
    reply.status = request->responseCode();
    reply.error = request->error();
    reply.timedOut = request->timedOut();
    reply.headers = request->GetResponseHeaders();
    // A successful download has its body in the file. A failed one is still read as text, because
    // the error code and server time may be in it.
    if (plan_.downloadPath.empty() || reply.result != WebRequest::Result::Success) reply.body = request->downloadHandler().text();
    reply.uploaded = request->uploadedBytes();
    request.reset();

    if (aborted_) return Finish(CloudOutcome::Transport("Aborted", "The request was aborted"), reply);
    CloudOutcome outcome = Classify(reply);
    if (outcome.ok()) return Finish(std::move(outcome), reply);

    // Allowed once per call; a second refusal goes through the ordinary failure handling, so a
    // wrong correction cannot loop. The Date header is preferred and the ServerTime element of the
    // error body is the fallback.
    if (IsSkewRefusal(outcome) && !skewResent_) {
      std::optional<double> serverTime = S3Client::ParseHttpDate(reply.Header("Date"));
      if (!serverTime) serverTime = S3Client::ParseServerTime(reply.body);
      if (serverTime) {
        skewResent_ = true;
        const double ours = static_cast<double>(Clock::TicksToUnixMilliseconds(Clock::UtcNowTicks())) / 1000.0;
        // With the server at 1000 s and the local clock at 940 s this stores 60. It replaces the
        // earlier value instead of adding to it, because ours is the uncorrected local time.
        state_->skewSeconds = *serverTime - ours;
        Debug::LogWarning("S3Client: " + plan_.operation + " refused for clock skew; signing " +
                          std::to_string(static_cast<long long>(std::llround(state_->skewSeconds))) +
                          " s ahead from now on");
        --attempts_;  // the resend is not a retry
        return Send();
      }
    }

    // The server can have stored the object only if the whole body left. After a partial upload,
    // or with an empty body, the confirmation is skipped and the normal retry rules apply.
    const bool sentWhole = plan_.body && !plan_.body->empty() && reply.uploaded >= plan_.body->size();
    if (confirm_ && outcome.kind == CloudOutcome::Kind::TransportError && sentWhole) {
      auto self = shared_from_this();
      confirm_(reply, [self, outcome, reply](bool done) {
        // The callback receives the dropped reply, not the HEAD's, so its ETag may be missing;
        // PutObject fills it in.
        if (done) return self->Finish(CloudOutcome::Success(200, 0), reply);
        self->AfterFailure(outcome, reply);
      });
      return;
    }
    AfterFailure(std::move(outcome), reply);
  }

  // Decides between another attempt and the end. attempts_ already counts the one that failed, so
  // with a limit of 3 the first two failures schedule a resend and the third is final.
  void AfterFailure(CloudOutcome outcome, const Reply& reply) {
    if (aborted_) return Finish(CloudOutcome::Transport("Aborted", "The request was aborted"), reply);
    if (IsRetryable(outcome) && attempts_ < MaxAttempts()) {
      auto self = shared_from_this();
      // During the wait the timer's lambda holds the call, so it survives even when no one else
      // refers to it.
      RunAfter(state_->NextDelay(attempts_), [self] { self->Send(); });
      return;
    }
    Finish(std::move(outcome), reply);
  }

  void Finish(CloudOutcome outcome, const Reply& reply) {
    // An abort can finish the call while a timer or confirmation is still pending; this guard
    // keeps their later arrival from running the callback again.
    if (finished_) return;
    finished_ = true;
    outcome.attempts = attempts_;
    if (!outcome.ok() && outcome.code != "Aborted") {
      Debug::LogWarning("S3Client: " + plan_.operation + " '" + plan_.key + "' failed: " + outcome.code +
                        (outcome.status ? " (HTTP " + std::to_string(outcome.status) + ")" : std::string()) +
                        " after " + std::to_string(attempts_) + " attempt(s)");
    }
    // Moving the callback out releases what it captured, such as the operation, when this function
    // returns and not when the call dies.
    auto done = std::move(done_);
    if (done) done(std::move(outcome), reply);
  }

  std::shared_ptr<S3Client::State> state_;
  RequestPlan plan_;
  Done done_;
  Confirm confirm_;
  std::shared_ptr<WebRequest> request_;
  int attempts_ = 0;
  bool skewResent_ = false;
  bool aborted_ = false;
  bool finished_ = false;
};

namespace {

S3ObjectInfo InfoFrom(const Reply& reply) {
  S3ObjectInfo info;
  info.etag = Unquote(reply.Header("ETag"));
  // A missing or malformed length leaves the default size.
  if (auto size = ParseUnsigned(reply.Header("Content-Length"))) info.size = *size;
  for (const auto& [name, value] : reply.headers) {
    const std::string lower = Lower(name);
    // The prefix has 11 characters, so "X-Amz-Meta-Owner" is stored under "owner"; the value keeps
    // its case.
    if (lower.rfind("x-amz-meta-", 0) == 0) info.metadata.emplace_back(lower.substr(11), value);
  }
  return info;
}

// Returns an operation that has already failed, so bad arguments reach the caller the same way as
// request errors and nothing is sent.
template <typename Op>
std::shared_ptr<Op> Refused(const std::string& operation, const std::string& why) {
  Debug::LogError("S3Client: " + operation + " refused: " + why);
  auto op = std::make_shared<Op>();
  op->Finish(CloudOutcome::Transport("InvalidRequest", why));
  return op;
}

}  // namespace

// --- The client -----------------------------------------------------------------------

S3Client::S3Client(S3ClientConfig config) : state_(std::make_shared<State>(std::move(config))) {
  // The constructor does not throw. The first problem is recorded in State::invalid and logged,
  // and the request methods check it through valid().
  State& s = *state_;
  if (!IsValidBucketName(s.config.bucket)) s.invalid = "invalid bucket name '" + s.config.bucket + "'";
  else if (!IsValidRegion(s.config.region)) s.invalid = "invalid region '" + s.config.region + "'";
  else if (s.config.credentials.empty()) s.invalid = "no credentials";

  if (s.config.endpoint.empty()) {
    s.scheme = "https";
    // Without an endpoint the bucket is part of the host: "photos" in us-east-1 gives
    // "photos.s3.us-east-1.amazonaws.com". DecodedPath then leaves the bucket out of the path.
    s.host = s.config.bucket + ".s3." + s.config.region + ".amazonaws.com";
  } else {
    const std::string& endpoint = s.config.endpoint;
    const size_t schemeEnd = endpoint.find("://");
    if (schemeEnd == std::string::npos) {
      if (s.invalid.empty()) s.invalid = "endpoint without a scheme";
    } else {
      s.scheme = Lower(endpoint.substr(0, schemeEnd));
      const size_t hostStart = schemeEnd + 3;
      const size_t pathStart = endpoint.find('/', hostStart);
      s.host = Lower(endpoint.substr(hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart));
      if (pathStart != std::string::npos) s.basePath = endpoint.substr(pathStart);
      while (!s.basePath.empty() && s.basePath.back() == '/') s.basePath.pop_back();
      // The default port is not part of the signed host.
      const std::string defaultPort = s.scheme == "https" ? ":443" : ":80";
      if (s.host.size() > defaultPort.size() && s.host.compare(s.host.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        s.host.resize(s.host.size() - defaultPort.size());
      if ((s.scheme != "http" && s.scheme != "https") || s.host.empty())
        if (s.invalid.empty()) s.invalid = "unusable endpoint";
    }
  }
  if (!s.invalid.empty()) Debug::LogError("S3Client: " + s.invalid + "; every call will fail");
}

S3Client::~S3Client() = default;

bool S3Client::valid() const { return state_->invalid.empty(); }
const S3ClientConfig& S3Client::config() const { return state_->config; }
double S3Client::clockSkewSeconds() const { return state_->skewSeconds; }

// The name can become part of a host name, so it has to follow the rules for DNS labels: lower
// case, 3 to 63 characters, a letter or digit at both ends.
bool S3Client::IsValidBucketName(std::string_view bucket) {
  if (bucket.size() < 3 || bucket.size() > 63) return false;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!alnum(bucket.front()) || !alnum(bucket.back())) return false;
  bool allDigitsOrDots = true;
  for (size_t i = 0; i < bucket.size(); ++i) {
    const char c = bucket[i];
    if (!alnum(c) && c != '-' && c != '.') return false;
    // Together with the next check this refuses an empty label and a hyphen at a label's edge:
    // "a..b", "a-.b" and "a.-b" all fail.
    if (c == '.' && i > 0 && (bucket[i - 1] == '.' || bucket[i - 1] == '-')) return false;
    if (c == '-' && i > 0 && bucket[i - 1] == '.') return false;
    if (!(c == '.' || (c >= '0' && c <= '9'))) allDigitsOrDots = false;
  }
  if (allDigitsOrDots) return false;  // looks like an IP address
  // S3 reserves this prefix.
  if (bucket.rfind("xn--", 0) == 0) return false;
  return true;
}

// Checks the form, not whether the region exists. The text goes into the host name and the signer,
// so it must start with a letter, end with a digit and contain a hyphen; "useast1" is refused.
bool S3Client::IsValidRegion(std::string_view region) {
  // "us-east-1", "eu-central-2", "us-gov-west-1", "ap-southeast-4".
  if (region.size() < 4 || region.size() > 32) return false;
  if (!(region.front() >= 'a' && region.front() <= 'z')) return false;
  if (!(region.back() >= '0' && region.back() <= '9')) return false;
  bool dash = false;
  for (size_t i = 0; i < region.size(); ++i) {
    const char c = region[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
    if (c == '-') {
      // The index cannot go below zero: the first character was checked to be a letter, so a
      // hyphen is at position 1 or later.
      if (region[i - 1] == '-') return false;
      dash = true;
    }
  }
  return dash;
}

// Yields an empty pair for anything that is not an Error document of at most 1 MiB. Classify then
// names the error after the HTTP status.
std::pair<std::string, std::string> S3Client::ParseErrorBody(std::string_view xml) {
  if (xml.empty() || xml.size() > 1u << 20) return {};
  auto document = XmlDocument::Parse(xml);
  if (!document) return {};
  XmlElement root = document->Root();
  if (!root || root.Name() != "Error") return {};
  return {root.FirstChild("Code").InnerText(), root.FirstChild("Message").InnerText()};
}

std::optional<double> S3Client::ParseServerTime(std::string_view xml) {
  if (xml.empty() || xml.size() > 1u << 20) return std::nullopt;
  auto document = XmlDocument::Parse(xml);
  if (!document) return std::nullopt;
  const std::string text = document->Root().FirstChild("ServerTime").InnerText();
  // 2026-12-27T09:48:33Z, fractions allowed.
  int y, mo, d, h, mi;
  double s;
  char tail = 0;
  // Six converted fields are enough; the seventh takes a trailing "Z" if present.
  // "1970-01-02T00:00:01.5Z" gives one day plus 1.5 s, so 86401.5. A fraction is read as part of
  // the seconds.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%c", &y, &mo, &d, &h, &mi, &s, &tail) < 6) return std::nullopt;
  // Seconds up to but not including 61 are accepted to let a leap second through.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s < 0 || s >= 61) return std::nullopt;
  return static_cast<double>(DaysFromCivil(y, mo, d)) * 86400.0 + h * 3600.0 + mi * 60.0 + s;
}

std::optional<double> S3Client::ParseHttpDate(std::string_view text) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The fixed form "Thu, 01 Jan 1970 00:01:00 GMT" has exactly 29 characters; this example yields
  // 60.
  if (text.size() < 29 || text.size() > 64) return std::nullopt;
  const std::string copy(text);
  // Three characters and the terminator: the sizes must stay in step with the %3s widths in the
  // scan below.
  char weekday[4] = {}, month[4] = {}, zone[4] = {};
  int day, year, h, m, s;
  // All eight fields must be read. The weekday is needed for the form but is not compared with the
  // date.
  if (std::sscanf(copy.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d %3s", weekday, &day, month, &year, &h, &m, &s, zone) != 8)
    return std::nullopt;
  if (std::string_view(zone) != "GMT") return std::nullopt;
  int monthIndex = -1;
  for (int i = 0; i < 12; ++i)
    if (std::string_view(month) == kMonths[i]) monthIndex = i;
  if (monthIndex < 0 || day < 1 || day > 31 || h > 23 || m > 59 || s > 60) return std::nullopt;
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(monthIndex + 1), static_cast<unsigned>(day))) *
             86400.0 + h * 3600.0 + m * 60.0 + s;
}

// Accepts a page whole or not at all: any bad entry fails it, and the reason goes to problem when
// that is given. The limits on page size, key length and token length bound what a faulty server
// can make the client store.
std::optional<S3ListPage> S3Client::ParseListPage(std::string_view xml, std::size_t maxKeyBytes, std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<S3ListPage> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (xml.size() > 16u << 20) return fail("listing larger than 16 MB");
  XmlError error;
  auto document = XmlDocument::Parse(xml, &error);
  if (!document) return fail(error.message);
  XmlElement root = document->Root();
  if (!root || root.LocalName() != "ListBucketResult") return fail("not a ListBucketResult");
  S3ListPage page;
  for (XmlElement contents = root.FirstChild("Contents"); contents; contents = contents.NextSibling("Contents")) {
    if (page.objects.size() >= kMaxObjectsPerPage) return fail("more than 1000 objects in one page");
    S3Object object;
    object.key = contents.FirstChild("Key").InnerText();
    if (object.key.empty() || object.key.size() > maxKeyBytes) return fail("object key empty or too long");
    object.etag = Unquote(contents.FirstChild("ETag").InnerText());
    const std::string size = contents.FirstChild("Size").InnerText();
    // An absent size keeps the default, while one that is present but not a plain number fails the
    // page.
    if (!size.empty()) {
      auto value = ParseUnsigned(size);
      if (!value) return fail("bad object size");
      object.size = *value;
    }
    object.lastModified = contents.FirstChild("LastModified").InnerText();
    page.objects.push_back(std::move(object));
  }
  page.truncated = root.FirstChild("IsTruncated").InnerText() == "true";
  page.nextContinuationToken = root.FirstChild("NextContinuationToken").InnerText();
  // Listing::Page leaves an empty token out of the query, so going on without one would fetch the
  // first page again.
  if (page.truncated && page.nextContinuationToken.empty()) return fail("truncated listing without a continuation token");
  if (page.nextContinuationToken.size() > 4096) return fail("continuation token too long");
  return page;
}

void S3Client::AbortAll() {
  // Works on a copy because Abort can run callbacks, and a callback that starts a new call changes
  // the live list. Calls started that way are not aborted by this pass.
  auto live = state_->live;
  for (auto& weak : live)
    if (auto call = weak.lock()) call->Abort();
}

// Uploads the body and checks the result by MD5. The hash serves three times: in a header for the
// server to check, against the returned ETag, and in the HEAD that settles a dropped upload.
std::shared_ptr<S3PutOperation> S3Client::PutObject(std::string key, std::string body,
                                                    std::vector<std::pair<std::string, std::string>> metadata,
                                                    std::string contentType) {
  if (!valid()) return Refused<S3PutOperation>("PutObject", state_->invalid);
  if (key.empty() || key.size() > state_->config.limits.maxKeyBytes) return Refused<S3PutOperation>("PutObject", "bad key");
  auto op = std::make_shared<S3PutOperation>();
  // Must be taken before body is moved into the plan below.
  const crypto::Bytes md5 = crypto::Md5(std::string_view(body));
  const std::string md5Hex = crypto::ToHex(md5);
  RequestPlan plan;
  plan.operation = "PutObject";
  plan.method = "PUT";
  plan.key = key;
  // Content-MD5 carries the 16 raw digest bytes in Base64, whereas the ETag is compared in hex, so
  // both forms are kept.
  plan.headers = {{"Content-Type", contentType}, {"Content-MD5", crypto::Base64Encode(md5)}};
  for (auto& [name, value] : metadata) plan.headers.emplace_back("x-amz-meta-" + Lower(name), value);
  plan.body = std::make_shared<const std::string>(std::move(body));
  // Read now because the plan is moved into the Call before the callback needs the size.
  const auto size = plan.body->size();
  auto state = state_;
  auto call = std::make_shared<Call>(state_, std::move(plan), [op, md5Hex, size](CloudOutcome outcome, const Reply& reply) {
    S3ObjectInfo info;
    if (outcome.ok()) {
      info.etag = Unquote(reply.Header("ETag"));
      info.size = size;
      if (info.etag.empty()) info.etag = md5Hex;  // confirmed by HEAD after a drop
      // A mismatch turns a 2xx into a failure. It is not retried, since the Call has already
      // finished by the time this callback runs.
      if (Lower(info.etag) != md5Hex) {
        Debug::LogWarning("S3Client: PutObject: the stored object's ETag is not the body's MD5");
        outcome = CloudOutcome::Transport("BadDigest", "The returned ETag does not match the body", reply.status);
      }
    }
    op->Finish(std::move(outcome), std::move(info));
  });
  // A PUT that dropped after its whole body went out may have landed: a HEAD
  // that finds the body's MD5 settles it without uploading again.
  S3Client* self = this;
  (void)self;
  std::weak_ptr<State> weakState = state_;
  std::string headKey = key;
  // Must call answer once on each path, because the waiting PUT goes on only from there.
  call->SetConfirm([weakState, headKey, md5Hex](const Reply&, std::function<void(bool)> answer) {
    auto st = weakState.lock();
    if (!st) return answer(false);
    RequestPlan head;
    head.operation = "HeadObject";
    head.method = "HEAD";
    head.key = headKey;
    // A single attempt is enough: if the HEAD fails the answer is false, and the PUT falls back to
    // its own retry rules.
    head.maxAttempts = 1;
    auto check = std::make_shared<Call>(st, std::move(head), [answer, md5Hex](CloudOutcome outcome, const Reply& reply) {
      // An older object under the same key has another MD5 unless its content is identical, so it
      // is not mistaken for this upload.
      answer(outcome.ok() && Lower(Unquote(reply.Header("ETag"))) == md5Hex);
    });
    check->Start();
  });
  call->Start();
  return op;
}

// Downloads straight into the file at path and reports success only after checking what was
// written. If a check fails the file is removed, so a caller does not find damaged data under that
// name.
std::shared_ptr<S3GetOperation> S3Client::GetObject(std::string key, std::string path) {
  if (!valid()) return Refused<S3GetOperation>("GetObject", state_->invalid);
  if (key.empty() || key.size() > state_->config.limits.maxKeyBytes) return Refused<S3GetOperation>("GetObject", "bad key");
  if (path.empty()) return Refused<S3GetOperation>("GetObject", "no destination file");
  auto op = std::make_shared<S3GetOperation>();
  RequestPlan plan;
  plan.operation = "GetObject";
  plan.method = "GET";
  plan.key = std::move(key);
  plan.downloadPath = path;
  auto call = std::make_shared<Call>(state_, std::move(plan), [op, path](CloudOutcome outcome, const Reply& reply) {
    S3GetResult result;
    if (outcome.ok()) {
      result.path = path;
      result.info = InfoFrom(reply);
      std::error_code error;
      // The checks go from cheap to costly: the file exists, its length equals Content-Length if
      // announced, and its MD5 equals the ETag if that has the form of one. With 100 bytes
      // announced and 90 written, the hash is never computed.
      const auto written = std::filesystem::file_size(path, error);
      const std::string announced = reply.Header("Content-Length");
      std::string problem;
      if (error) problem = "the downloaded file is missing";
      else if (!announced.empty() && (!ParseUnsigned(announced) || *ParseUnsigned(announced) != written))
        problem = "the downloaded length does not match";
      else if (IsPlainMd5(result.info.etag)) {
        auto md5 = crypto::Md5FileHex(path);
        if (!md5 || *md5 != Lower(result.info.etag)) problem = "the downloaded bytes do not match the ETag";
      }
      if (!problem.empty()) {
        // The error_code overload keeps a failed removal from throwing inside the callback.
        std::filesystem::remove(path, error);
        Debug::LogWarning("S3Client: GetObject: " + problem + "; the file was removed");
        outcome = CloudOutcome::Transport("BadDigest", problem, reply.status);
        result = {};
      } else {
        result.info.size = written;
      }
    }
    op->Finish(std::move(outcome), std::move(result));
  });
  call->Start();
  return op;
}

// A HEAD reply has no body, so the size comes from Content-Length and the error code of a failure
// from its status.
std::shared_ptr<S3HeadOperation> S3Client::HeadObject(std::string key) {
  if (!valid()) return Refused<S3HeadOperation>("HeadObject", state_->invalid);
  if (key.empty() || key.size() > state_->config.limits.maxKeyBytes) return Refused<S3HeadOperation>("HeadObject", "bad key");
  auto op = std::make_shared<S3HeadOperation>();
  RequestPlan plan;
  plan.operation = "HeadObject";
  plan.method = "HEAD";
  plan.key = std::move(key);
  auto call = std::make_shared<Call>(state_, std::move(plan), [op](CloudOutcome outcome, const Reply& reply) {
    // The outcome is copied, not moved: argument order is unspecified, and a move could empty it
    // before ok() is read.
    op->Finish(outcome, outcome.ok() ? InfoFrom(reply) : S3ObjectInfo{});
  });
  call->Start();
  return op;
}

// S3 also answers a delete of an absent key with success, so true does not prove that the object
// existed.
std::shared_ptr<S3DeleteOperation> S3Client::DeleteObject(std::string key) {
  if (!valid()) return Refused<S3DeleteOperation>("DeleteObject", state_->invalid);
  if (key.empty() || key.size() > state_->config.limits.maxKeyBytes) return Refused<S3DeleteOperation>("DeleteObject", "bad key");
  auto op = std::make_shared<S3DeleteOperation>();
  RequestPlan plan;
  plan.operation = "DeleteObject";
  plan.method = "DELETE";
  plan.key = std::move(key);
  auto call = std::make_shared<Call>(state_, std::move(plan), [op](CloudOutcome outcome, const Reply&) {
    // Read before the move, since both values are arguments of the same call.
    const bool ok = outcome.ok();
    op->Finish(std::move(outcome), ok);
  });
  call->Start();
  return op;
}

namespace {

// Collects a listing page by page. The callback of the page in flight holds the only lasting
// reference, so the object goes away once no further page is requested.
struct Listing : std::enable_shared_from_this<Listing> {
  std::shared_ptr<S3Client::State> state;
  std::shared_ptr<S3ListOperation> op;
  std::string prefix;
  std::vector<S3Object> objects;
  int pages = 0;
  int attempts = 0;

  // Requests one page; an empty token means the first. The prefix is repeated with each token, so
  // the continued query stays the same.
  void Page(std::string token) {
    RequestPlan plan;
    plan.operation = "ListObjectsV2";
    plan.method = "GET";
    plan.key = prefix;
    plan.keyed = false;
    plan.query = {{"list-type", "2"}, {"prefix", prefix}};
    if (!token.empty()) plan.query.emplace_back("continuation-token", token);
    auto self = shared_from_this();
    auto call = std::make_shared<Call>(state, std::move(plan), [self](CloudOutcome outcome, const Reply& reply) {
      self->OnPage(std::move(outcome), reply);
    });
    call->Start();
  }

  // Takes one page and then asks for the next or finishes. On failure the objects gathered so far
  // are dropped, so a caller never gets a partial listing as a success.
  void OnPage(CloudOutcome outcome, const Reply& reply) {
    ++pages;
    attempts += outcome.attempts;
    if (!outcome.ok()) return op->Finish(std::move(outcome));
    std::string problem;
    auto page = S3Client::ParseListPage(reply.body, state->config.limits.maxKeyBytes, &problem);
    if (!page) {
      Debug::LogWarning("S3Client: ListObjectsV2: unusable listing: " + problem);
      return op->Finish(CloudOutcome::Transport("MalformedListing", problem, reply.status));
    }
    for (auto& object : page->objects) objects.push_back(std::move(object));
    if (page->truncated) {
      // The current page is already counted: with a limit of 3, a third page that is still
      // truncated fails, while a third page that ends the listing succeeds.
      if (pages >= state->config.limits.maxListPages) {
        Debug::LogWarning("S3Client: ListObjectsV2: more than " + std::to_string(state->config.limits.maxListPages) +
                          " pages under one prefix");
        return op->Finish(CloudOutcome::Transport("TooManyPages", "The listing has too many pages", reply.status));
      }
      return Page(page->nextContinuationToken);
    }
    CloudOutcome done = CloudOutcome::Success(reply.status, 0);
    // Reports the attempts of all pages together; a failed listing carries the count of its last
    // page instead.
    done.attempts = attempts;
    op->Finish(std::move(done), std::move(objects));
  }
};

}  // namespace

// An empty prefix is allowed and lists the whole bucket. The result arrives in one piece after the
// last page, so memory use grows with the number of matching objects.
std::shared_ptr<S3ListOperation> S3Client::ListObjectsV2(std::string prefix) {
  if (!valid()) return Refused<S3ListOperation>("ListObjectsV2", state_->invalid);
  if (prefix.size() > state_->config.limits.maxKeyBytes) return Refused<S3ListOperation>("ListObjectsV2", "bad prefix");
  auto listing = std::make_shared<Listing>();
  listing->state = state_;
  listing->op = std::make_shared<S3ListOperation>();
  listing->prefix = std::move(prefix);
  listing->Page({});
  return listing->op;
}

}  // namespace ostrel::cloud
