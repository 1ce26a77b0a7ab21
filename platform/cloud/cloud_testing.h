#pragma once
// Test support of the cloud clients.
//
// S3rverProcess runs the s3rver peer (installed by scripts/setup into the
// build folder's peers/) on 127.0.0.1 on a free port; it serves path-style,
// accepts the key id "S3RVER" and checks the form of a signature, not its
// value. S3FaultProxy forwards to it and injects faults by rule.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/s3_client.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace ostrel::cloud::testing {

class S3rverProcess {
 public:
  static constexpr const char* kAccessKeyId = "S3RVER";
  static constexpr const char* kSecretKey = "S3RVER";

  S3rverProcess() = default;
  ~S3rverProcess();
  S3rverProcess(const S3rverProcess&) = delete;
  S3rverProcess& operator=(const S3rverProcess&) = delete;

  // Starts the peer with these buckets. False (and `error()`) when node or
  // the peer is missing or it does not come up.
  bool Start(const std::vector<std::string>& buckets);
  void Stop();

  int port() const { return port_; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& error() const { return error_; }
  // Where scripts/setup installs the peer.
  static std::string PeerScript();

  // A client of this server (path-style) with its credentials.
  S3ClientConfig ClientConfig(const std::string& bucket, const std::string& region = "us-east-1") const;

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string directory_;
  std::string error_;
};

// Faults the proxy can inject.
enum class S3Fault {
  InternalError500,      // 500 InternalError, not forwarded
  SlowDown503,           // 503 SlowDown, not forwarded
  Hold,                  // the reply is held until the proxy stops
  DropBeforeForward,     // the connection closes; the peer never sees the request
  DropAfterForward,      // forwarded, then the connection closes without the reply body
  CutReply,              // forwarded; half the reply body, then the connection closes
  CutUpload,             // the upload is cut after 64 KB; not forwarded
  RequestTimeTooSkewed,  // 403 RequestTimeTooSkewed with the proxy's Date, not forwarded
};

struct S3FaultRule {
  std::string method;  // "PUT", "GET", ...; "*" for any
  std::string key;     // object key (decoded, without the bucket); empty for any
  int attempt = 0;     // 1-based attempt of this method and key; 0 for every attempt
  S3Fault fault = S3Fault::InternalError500;
};

class S3FaultProxy {
 public:
  // Forwards to http://127.0.0.1:<targetPort>.
  explicit S3FaultProxy(int targetPort);
  ~S3FaultProxy();

  void AddRule(S3FaultRule rule);
  void ClearRules();
  std::string endpoint() const { return server_->baseUrl(); }
  TestWebServer& server() { return *server_; }
  // Requests of this method and key seen so far.
  int Attempts(const std::string& method, const std::string& key) const;
  // Faults applied so far, in all or of one kind.
  int FaultsApplied() const;
  int FaultsApplied(S3Fault kind) const;

 private:
  struct Decision {
    std::optional<S3Fault> fault;
  };
  Decision Decide(const TestRequest& request);
  void Forward(const TestRequest& request, TestResponse& response) const;

  std::unique_ptr<TestWebServer> server_;
  int targetPort_;
  mutable std::mutex mutex_;
  std::vector<S3FaultRule> rules_;
  std::map<std::string, int> attempts_;
  int applied_ = 0;
  std::map<S3Fault, int> appliedByKind_;
};

// Polls the web layer and the frame hooks until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, double seconds = 20.0);

}  // namespace ostrel::cloud::testing
