#pragma once
// A running SDK shell for endpoint tests: an engine that the test ticks, the
// shell on recording fakes but with a real OAuth gate pointed at a
// KelvConnectTestServer (which also serves the REST routes), and helpers to
// pump frames and to sign a user in.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/oauth_gate.h"
#include "online/online_testing.h"
#include "online/rest_test_routes_testing.h"
#include "platform/cloud/s3_client.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Network::Testing {

// The shell on recording fakes with a real OAuth gate on a
// KelvConnectTestServer (user "elena", id 42, with the REST routes), built in
// the running engine's scene; the test owns and ticks the engine.
class AccountShell {
 public:
  static constexpr const char* kPassword = "correct-horse-Battery-9";
  static constexpr int kUserId = 42;

  explicit AccountShell(bool realCloudIdentity = false, std::optional<ostrel::cloud::S3Limits> s3Limits = std::nullopt);
  ~AccountShell();
  AccountShell(const AccountShell&) = delete;
  AccountShell& operator=(const AccountShell&) = delete;

  OAuthGate& gate();
  KelvConnectTestServer& server() { return *server_; }
  KelvConnectRestRoutes& routes() { return *routes_; }
  Foundation::CoreApplication* shell() { return shell_; }

  // Signs "elena" in through the gate's password grant; `pump` runs frames
  // until its condition holds (false when it gave up).
  bool SignIn(const std::function<bool(const std::function<bool()>&)>& pump);
  // Requests of that method and path the server received.
  size_t Count(const std::string& method, const std::string& path) const;
  std::vector<std::string> Secrets() const;

 private:
  class GateServices;
  std::unique_ptr<KelvConnectTestServer> server_;
  std::shared_ptr<KelvConnectRestRoutes> routes_;
  std::unique_ptr<Foundation::Testing::FakeSdk> sdk_;
  std::unique_ptr<GateServices> services_;
  Foundation::CoreApplication* shell_ = nullptr;
};

class RestHarness {
 public:
  static constexpr const char* kPassword = AccountShell::kPassword;
  static constexpr int kUserId = AccountShell::kUserId;

  // Starts the server with the user "elena" (id 42) and builds the shell.
  // With realCloudIdentity a sign-in also fetches the cloud identity and
  // credentials from the server (else the shell's cloud session is a fake).
  // s3Limits: the transfer limits of that session's storage client.
  explicit RestHarness(bool realCloudIdentity = false, std::optional<ostrel::cloud::S3Limits> s3Limits = std::nullopt);
  ~RestHarness();
  RestHarness(const RestHarness&) = delete;
  RestHarness& operator=(const RestHarness&) = delete;

  // The shell's gate.
  OAuthGate& gate() { return account_->gate(); }
  KelvConnectTestServer& server() { return account_->server(); }
  KelvConnectRestRoutes& routes() { return account_->routes(); }

  // Ticks frames of `dt` (polling the web between them) until `done` holds;
  // false after `seconds` of game time.
  bool Pump(const std::function<bool()>& done, double seconds = 10.0, float dt = 0.02f);
  // Signs "elena" in through the gate's password grant; true once the token
  // is held and the gate's post-process has ended.
  bool SignIn();
  // Every secret of the run (password, client secret, issued tokens) for a
  // log scan.
  std::vector<std::string> Secrets() const;

  ostrel::LogCapture& logs() { return logs_; }
  ostrel::Engine& engine() { return engine_; }
  Foundation::CoreApplication* shell() { return account_->shell(); }

 private:
  ostrel::testing::TemporaryPlayerPrefs prefs_;
  ostrel::LogCapture logs_;
  ostrel::Engine engine_;
  std::unique_ptr<AccountShell> account_;
};

}  // namespace KelvaneNet::Network::Testing
