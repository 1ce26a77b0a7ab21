/*
 * Builds an SDK shell for endpoint tests, drives its frames and takes it down again. AccountShell
 * starts the test server, registers fake services whose OAuth gate is real, and then builds the
 * shell on them. RestHarness adds the engine and lends its Pump to SignIn, which waits on it for
 * the gate's callback. The log level, key-value store and online services are set globally, so
 * construction installs them and destruction puts them back in a fixed order.
 */
#include "online/rest_harness_testing.h"

#include "online/aws_configuration.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/key_value_store.h"

namespace KelvaneNet::Network::Testing {

// The fakes of the SDK's seams, except for a real gate.
class AccountShell::GateServices : public Foundation::Testing::FakeOnlineServices {
 public:
  GateServices(Foundation::Testing::CallLog log, bool realCloudIdentity, std::optional<ostrel::cloud::S3Limits> limits)
      : FakeOnlineServices(std::move(log)), realCloudIdentity_(realCloudIdentity), limits_(limits) {}
  std::unique_ptr<Foundation::IAWSConfiguration> CreateAWSConfiguration() override {
    // Without a real cloud identity the fake configuration is used and limits_ has no effect.
    if (!realCloudIdentity_) return FakeOnlineServices::CreateAWSConfiguration();
    auto config = std::make_unique<AWS::AWSConfiguration>();
    if (limits_) config->SetS3Limits(*limits_);
    return config;
  }
  std::unique_ptr<Foundation::IOAuthGate> CreateOAuthGate(
      const std::shared_ptr<Foundation::NetworkParameters>& parameters) override {
    return std::make_unique<OAuthGate>(std::dynamic_pointer_cast<NetworkParameters>(parameters));
  }

 private:
  bool realCloudIdentity_;
  std::optional<ostrel::cloud::S3Limits> limits_;
};

AccountShell::AccountShell(bool realCloudIdentity, std::optional<ostrel::cloud::S3Limits> s3Limits) {
  Utils::KelvLogger::SetGlobalLogLevel(Utils::KelvLogger::Severity::Trace);
  Foundation::KeyValueStore::SetInstance(std::make_unique<Foundation::PlayerPrefsKeyValueStore>());
  server_ = std::make_unique<KelvConnectTestServer>();
  server_->AddUser({kUserId, "elena", "elena@example.org", kPassword, true, {}, {}});
  routes_ = KelvConnectRestRoutes::For(*server_);
  sdk_ = std::make_unique<Foundation::Testing::FakeSdk>();
  sdk_->networkParameters = server_->MakeNetworkParameters();
  services_ = std::make_unique<GateServices>(sdk_->log, realCloudIdentity, s3Limits);
  // Only a raw pointer is registered, so services_ keeps ownership. It has to be set before
  // BuildCoreApplication, so that the shell is built with these services in place.
  Foundation::SdkServices::SetOnlineServices(services_.get());
  shell_ = Foundation::BuildCoreApplication(sdk_->Options());
}

// The shell's object goes first, while the services, SDK fakes and server it was built on still
// exist. The registered pointer is cleared before services_ is freed, so it doesn't dangle.
AccountShell::~AccountShell() {
  if (shell_ != nullptr) ostrel::Object::DestroyImmediate(shell_->gameObject());
  Foundation::SdkServices::SetOnlineServices(nullptr);
  services_.reset();
  sdk_.reset();
  server_.reset();
  Foundation::KeyValueStore::ResetInstance();
  Utils::KelvLogger::SetGlobalLogLevel(std::nullopt);
}

// The cast relies on GateServices::CreateOAuthGate, which makes an OAuthGate.
OAuthGate& AccountShell::gate() { return *dynamic_cast<OAuthGate*>(shell_->OAuthGate()); }

bool AccountShell::SignIn(const std::function<bool(const std::function<bool()>&)>& pump) {
  gate().SetSSOHandler([](SSOAuthenticate auth, OnSSOSucceeded succeeded, AbortSSO abort, std::optional<std::string>) {
    auth("elena", kPassword, [succeeded, abort](std::shared_ptr<OAuthError> error) {
      if (error) {
        abort();
      } else {
        succeeded();
      }
    });
  });
  bool done = false;
  std::shared_ptr<OAuthError> failure;
  gate().GetPrivateAccessToken(false, [&](std::shared_ptr<OAuthError> error) {
    done = true;
    failure = std::move(error);
  });
  // If the pump gives up, the result is false whatever failure holds. Otherwise the callback has
  // run, and a null error means success.
  return pump([&] { return done; }) && failure == nullptr;
}

size_t AccountShell::Count(const std::string& method, const std::string& path) const {
  size_t n = 0;
  for (const auto& r : server_->server().Requests()) n += r.method == method && r.path == path;
  return n;
}

std::vector<std::string> AccountShell::Secrets() const {
  std::vector<std::string> secrets = server_->IssuedSecrets();
  secrets.push_back(kPassword);
  secrets.push_back(KelvConnectTestServer::kClientSecret);
  return secrets;
}

RestHarness::RestHarness(bool realCloudIdentity, std::optional<ostrel::cloud::S3Limits> s3Limits)
    : account_(std::make_unique<AccountShell>(realCloudIdentity, s3Limits)) {
  engine_.Tick(0.02f);
}

// The shell lives in the engine's scene, so it is destroyed while engine_ is still there.
RestHarness::~RestHarness() { account_.reset(); }

bool RestHarness::Pump(const std::function<bool()>& done, double seconds, float dt) {
  // Time is counted in dt steps and not by the clock: 10 seconds at 0.02 is about 500 ticks. The
  // condition is tested first, so one that already holds returns true without a tick, even with
  // seconds at 0.
  for (double waited = 0; !done(); waited += dt) {
    if (waited >= seconds) return false;
    ostrel::WebRequestScheduler::PollWait(1);
    engine_.Tick(dt);
  }
  return true;
}

bool RestHarness::SignIn() {
  return account_->SignIn([this](const std::function<bool()>& done) { return Pump(done); });
}

std::vector<std::string> RestHarness::Secrets() const { return account_->Secrets(); }

}  // namespace KelvaneNet::Network::Testing
