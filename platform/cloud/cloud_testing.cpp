/*
 * Gives the cloud tests a local S3 peer and a proxy that spoils chosen requests on the way to it.
 * S3rverProcess runs the peer as a child process with its own temporary data folder; its port is
 * known only after Start succeeds, and the proxy needs that port. For a request the proxy first
 * picks a fault by its rules, then either forwards, answers by itself or breaks the connection.
 * PumpUntil drives web polling and timers while a test waits.
 */
#include "platform/cloud/cloud_testing.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/web/web_request.h"

#ifndef VARN_BINARY_DIR
#define VARN_BINARY_DIR ""
#endif

namespace ostrel::cloud::testing {
namespace {

// The offset counts in whole seconds, so 1.9 shifts by 1. gmtime_r fills a local struct instead of
// the buffer that gmtime shares between threads.
std::string HttpDateNow(double offsetSeconds = 0) {
  const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buffer;
}

std::string IsoNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

// "/bucket/some/key" -> "some/key"; "/bucket" -> "".
std::string KeyOf(const std::string& path) {
  // The search starts at 1 to pass the leading slash: in "/b/k" it finds index 2, and the key
  // starts at 3.
  const size_t slash = path.find('/', 1);
  return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

// Carries the decision from the upload-cut callback to the request handler. Both must run on the
// same thread for a request, the callback first.
thread_local std::optional<S3Fault> tCurrentFault;

}  // namespace

// --- s3rver ---------------------------------------------------------------------

S3rverProcess::~S3rverProcess() { Stop(); }

// An unset or empty environment variable falls back to the build folder.
std::string S3rverProcess::PeerScript() {
  const char* fromEnvironment = std::getenv("VARN_PEERS_DIR");
  std::filesystem::path base = fromEnvironment && *fromEnvironment ? std::filesystem::path(fromEnvironment)
                                                                    : std::filesystem::path(VARN_BINARY_DIR) / "peers";
  return (base / "node_modules" / "s3rver" / "bin" / "s3rver.js").string();
}

// Restarts the peer if one is running. Port 0 lets the system choose a free port, so the real one
// has to be read from the peer's output. On failure error_ holds the reason, and a data folder
// already made is removed by the next Stop.
bool S3rverProcess::Start(const std::vector<std::string>& buckets) {
  Stop();
  const std::string script = PeerScript();
  if (!std::filesystem::exists(script)) {
    error_ = "the s3rver peer is not installed at " + script + "; run scripts/setup";
    return false;
  }
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/varn-s3rver-XXXXXX";
  if (!mkdtemp(pattern)) {
    error_ = "cannot make a data folder";
    return false;
  }
  directory_ = pattern;
  // Silent: after start-up nothing reads its output any more. The legacy
  // provider: s3rver enciphers its continuation tokens with a cipher that
  // OpenSSL 3 keeps there.
  std::vector<std::string> args = {"node", "--openssl-legacy-provider", script, "-d", directory_, "-a", "127.0.0.1", "-p", "0", "--silent"};
  for (const auto& bucket : buckets) {
    args.push_back("--configure-bucket");
    args.push_back(bucket);
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "cannot make a pipe";
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    error_ = "cannot fork";
    return false;
  }
  if (pid == 0) {
    // The peer goes with the test process, also when that one crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(fds[1], STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    // The pointers refer to the strings in args, which must stay unchanged until execvp; the list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp("node", argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test process.
    _exit(127);
  }
  // The parent must give up its write end, or read would not report end of file once the peer has
  // exited.
  close(fds[1]);
  pid_ = pid;
  // s3rver prints "S3rver listening on 127.0.0.1:PORT" once it is up.
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // The short wait of 100 ms lets the loop notice an exited peer and the deadline even when no
    // output comes.
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[512];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
      const size_t at = output.find("listening on 127.0.0.1:");
      if (at != std::string::npos) {
        const size_t digits = at + std::string("listening on 127.0.0.1:").size();
        size_t end = digits;
        while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end]))) ++end;
        if (end > digits && end < output.size()) {
          port_ = std::stoi(output.substr(digits, end - digits));
          break;
        }
      }
    }
    int status = 0;
    // waitpid has reaped the child here, so its pid may be reused; clearing pid_ keeps Stop from
    // signalling another process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
  }
  close(fds[0]);
  // Stop set the port to 0 at the start, so 0 here covers time-out, end of output and early exit
  // alike.
  if (port_ == 0) {
    error_ = "s3rver did not start (is nodejs installed? run scripts/setup)";
    Stop();
    return false;
  }
  return true;
}

// Waits up to 100 x 20 ms = 2 s after SIGTERM, then kills the peer and waits for its end. The data
// folder goes last, when the peer can no longer write to it. A repeated call finds nothing left to
// do.
void S3rverProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  port_ = 0;
  if (!directory_.empty()) {
    // With an error code remove_all does not throw on a file system error, which matters because
    // the destructor calls Stop.
    std::error_code error;
    std::filesystem::remove_all(directory_, error);
    directory_.clear();
  }
}

S3ClientConfig S3rverProcess::ClientConfig(const std::string& bucket, const std::string& region) const {
  S3ClientConfig config;
  config.credentials = {kAccessKeyId, kSecretKey, {}, 0};
  config.region = region;
  config.bucket = bucket;
  config.endpoint = endpoint();
  config.userAgent = "varn-tests";
  return config;
}

// --- Fault proxy --------------------------------------------------------------------

S3FaultProxy::S3FaultProxy(int targetPort) : server_(std::make_unique<TestWebServer>()), targetPort_(targetPort) {
  // Decide is called only here, since it counts an attempt; the handler uses the stored result. A
  // cut upload ends after 65536 bytes.
  server_->SetUploadCut([this](const TestRequest& request) -> std::optional<std::size_t> {
    tCurrentFault = Decide(request).fault;
    if (tCurrentFault == S3Fault::CutUpload) return std::size_t{64 * 1024};
    return std::nullopt;
  });
  server_->On("*", "/*", [this](const TestRequest& request, TestResponse& response) {
    const std::optional<S3Fault> fault = tCurrentFault;
    // Cleared before acting, so the fault cannot reach a later request on this thread.
    tCurrentFault.reset();
    if (!fault) return Forward(request, response);
    switch (*fault) {
      case S3Fault::InternalError500:
        response.status = 500;
        response.contentType = "application/xml";
        response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>InternalError</Code>"
                        "<Message>We encountered an internal error. Please try again.</Message></Error>";
        return;
      case S3Fault::SlowDown503:
        response.status = 503;
        response.contentType = "application/xml";
        response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>SlowDown</Code>"
                        "<Message>Please reduce your request rate.</Message></Error>";
        return;
      case S3Fault::Hold:
        response.status = 500;
        response.holdUntilReleased = true;
        return;
      case S3Fault::DropBeforeForward:
        response.dropConnection = true;
        return;
      // The peer has already carried out the request when the client loses the connection, so a
      // retry meets its effects. With DropBeforeForward the peer never sees it.
      case S3Fault::DropAfterForward:
        Forward(request, response);
        response.dropConnection = true;
        return;
      case S3Fault::CutReply:
        Forward(request, response);
        // A body of 1001 bytes is cut after 500.
        response.cutAfterBytes = response.body.size() / 2;
        return;
      case S3Fault::CutUpload:
        response.dropConnection = true;
        return;
      // The current time goes out both in the Date header and in the body, so a client can correct
      // its clock from either.
      case S3Fault::RequestTimeTooSkewed:
        response.status = 403;
        response.contentType = "application/xml";
        response.SetHeader("Date", HttpDateNow());
        response.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>RequestTimeTooSkewed</Code>"
                        "<Message>The difference between the request time and the current time is too large.</Message>"
                        "<ServerTime>" + IsoNow() + "</ServerTime></Error>";
        return;
    }
  });
}

// The handlers use this object's rules and counters, so the server stops while those members still
// exist.
S3FaultProxy::~S3FaultProxy() { server_->Stop(); }

void S3FaultProxy::AddRule(S3FaultRule rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

// Attempt counts stay. A rule added afterwards for attempt 1 does not match a method and key that
// were already requested.
void S3FaultProxy::ClearRules() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

int S3FaultProxy::Attempts(const std::string& method, const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = attempts_.find(method + " " + key);
  return it == attempts_.end() ? 0 : it->second;
}

int S3FaultProxy::FaultsApplied() const {
  std::lock_guard lock(mutex_);
  return applied_;
}

int S3FaultProxy::FaultsApplied(S3Fault kind) const {
  std::lock_guard lock(mutex_);
  auto it = appliedByKind_.find(kind);
  return it == appliedByKind_.end() ? 0 : it->second;
}

// Counts the attempt per method and key before looking at rules, so requests without a fault count
// too. The first matching rule wins; "*", an empty key and attempt 0 match anything. A rule for
// GET with attempt 2 lets the first GET of a key pass, spoils the second and lets the third pass.
S3FaultProxy::Decision S3FaultProxy::Decide(const TestRequest& request) {
  const std::string key = KeyOf(request.path);
  std::lock_guard lock(mutex_);
  const int attempt = ++attempts_[request.method + " " + key];
  for (const auto& rule : rules_) {
    if (rule.method != "*" && rule.method != request.method) continue;
    if (!rule.key.empty() && rule.key != key) continue;
    if (rule.attempt != 0 && rule.attempt != attempt) continue;
    ++applied_;
    ++appliedByKind_[rule.fault];
    return {rule.fault};
  }
  return {};
}

void S3FaultProxy::Forward(const TestRequest& request, TestResponse& response) const {
  httplib::Client client("127.0.0.1", targetPort_);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  httplib::Headers headers;
  for (const auto& [name, value] : request.headers) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Length, encoding and connection headers belong to one hop, and the client writes its own.
    // The address and port entries are added by the HTTP library on receipt. Host passes unchanged
    // because an S3 signature covers it.
    if (lower == "content-length" || lower == "transfer-encoding" || lower == "connection" ||
        lower == "remote_addr" || lower == "remote_port" || lower == "local_addr" || lower == "local_port")
      continue;
    headers.emplace(name, value);
  }
  httplib::Request forwarded;
  forwarded.method = request.method;
  forwarded.path = request.target;
  forwarded.headers = headers;
  forwarded.body = request.body;
  auto result = client.send(forwarded);
  if (!result) {
    response.status = 502;
    response.body = "proxy: the peer did not answer";
    return;
  }
  response.status = result->status;
  response.body = result->body;
  response.contentType = result->get_header_value("Content-Type");
  for (const auto& [name, value] : result->headers) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The content type was set above through its own field, so it is left out here.
    if (lower == "content-length" || lower == "transfer-encoding" || lower == "connection" || lower == "content-type")
      continue;
    response.SetHeader(name, value);
  }
}

// Tests the condition before the deadline, so one that already holds succeeds even with 0 seconds.
// The EarlyUpdate hook must run as well, or retries queued by RunAfter would never start.
bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    WebRequestScheduler::PollWait(5);
    FrameHooks::Run(FramePhase::EarlyUpdate);
  }
  return true;
}

}  // namespace ostrel::cloud::testing
