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

class RestHarness {
 public:
  static constexpr const char* kPassword = "correct-horse-Battery-9";
  static constexpr int kUserId = 42;

  // Starts the server with the user "elena" (id 42) and builds the shell.
  // With realCloudIdentity a sign-in also fetches the cloud identity and
  // credentials from the server (else the shell's cloud session is a fake).
  // s3Limits: the transfer limits of that session's storage client.
  explicit RestHarness(bool realCloudIdentity = false, std::optional<ostrel::cloud::S3Limits> s3Limits = std::nullopt);
  ~RestHarness();
  RestHarness(const RestHarness&) = delete;
  RestHarness& operator=(const RestHarness&) = delete;

  // The shell's gate.
  OAuthGate& gate();
  KelvConnectTestServer& server() { return *server_; }
  KelvConnectRestRoutes& routes() { return *routes_; }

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
  Foundation::CoreApplication* shell() { return shell_; }

 private:
  class GateServices;
  ostrel::testing::TemporaryPlayerPrefs prefs_;
  ostrel::LogCapture logs_;
  ostrel::Engine engine_;
  std::unique_ptr<KelvConnectTestServer> server_;
  std::shared_ptr<KelvConnectRestRoutes> routes_;
  std::unique_ptr<Foundation::Testing::FakeSdk> sdk_;
  std::unique_ptr<GateServices> services_;
  Foundation::CoreApplication* shell_ = nullptr;
};

}  // namespace KelvaneNet::Network::Testing
