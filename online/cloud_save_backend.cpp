// The cloud save engine over the shell: the community hub's reachability,
// the OAuth gate's sign-in and the signed-in user's AWS configuration.
#include "online/aws_configuration.h"
#include "online/cloud_save_controller.h"
#include "online/oauth_gate.h"
#include "sdk/core/core_application.h"
#include "sdk/core/web_checker.h"

namespace MOSK::Core::CloudSave {

namespace {

using KelvaneNet::Foundation::CoreApplication;
using KelvaneNet::Network::AWS::AWSConfiguration;

// Holds no state: each call looks up the application and its parts again, so a change of session
// is seen at the next call. A missing application or configuration reads as unreachable, signed
// out or not ready, and requests end in a failed task.
class ShellCloudSaveBackend final : public ICloudSaveBackend {
 public:
  bool IsNetworkReachable() const override {
    CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
    if (app == nullptr) return false;
    // The hub only caches the web checker's answer; without a hub ask the checker.
    if (auto* hub = app->CommunityHub()) return hub->IsNetworkReachable();
    return KelvaneNet::Utils::WebChecker::IsNetworkReachable();
  }

  bool IsSignedIn() const override {
    CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
    if (app == nullptr) return false;
    // The cast gives null both for a missing gate and for one of another type; either counts as
    // signed out.
    auto* gate = dynamic_cast<KelvaneNet::Network::OAuthGate*>(app->OAuthGate());
    // An expired private token is renewed on demand: the user details still say who is signed in.
    return gate != nullptr && (gate->HasPrivateToken() || gate->UserDetails() != nullptr);
  }

  // Stricter than IsSignedIn(): a user can be signed in while the identity, token, bucket or
  // storage client is still missing. One empty field is enough to make the session not ready.
  bool IsSessionReady() const override {
    const AWSConfiguration* config = Config();
    return config != nullptr && !config->IdentityId().empty() && !config->CognitoToken().empty() &&
           !config->IdentityPoolId().empty() && !config->S3BucketName().empty() &&
           !config->S3BucketRegionName().empty() && config->IsS3ClientInitialized();
  }

  // An empty string means there is no configuration or no identity yet.
  std::string IdentityId() const override {
    const AWSConfiguration* config = Config();
    return config != nullptr ? config->IdentityId() : std::string();
  }

  CloudTask ListObjects(std::function<void(const std::vector<ostrel::cloud::S3Object>&)> onComplete) override {
    AWSConfiguration* config = Config();
    // Without a configuration `onComplete` is dropped uncalled, here and in the other requests, so
    // callers must look at the task's outcome and not wait for the callback.
    if (config == nullptr) return Failed();
    return config->ListObjectsFromS3Async(std::move(onComplete));
  }

  CloudTask UploadObject(const std::string& localPath, const std::string& key, const CloudMetadata& metadata,
                         std::function<void(const std::string& etag)> onComplete) override {
    AWSConfiguration* config = Config();
    if (config == nullptr) return Failed();
    // The callback goes before the metadata here, the reverse of this method's own parameter
    // order.
    return config->UploadObjectToS3Async(localPath, key, std::move(onComplete), metadata);
  }

  CloudTask DownloadObject(const std::string& key, std::function<void(const std::string& path)> onComplete) override {
    AWSConfiguration* config = Config();
    if (config == nullptr) return Failed();
    return config->DownloadObjectFromS3Async(key, std::move(onComplete));
  }

  CloudTask DeleteObject(const std::string& key, std::function<void()> onComplete) override {
    AWSConfiguration* config = Config();
    if (config == nullptr) return Failed();
    return config->DeleteObjectFromS3Async(key, std::move(onComplete));
  }

 private:
  // Checks HasInstance() before Instance(), so the lookup can run when no application exists.
  static AWSConfiguration* Config() {
    CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
    return app != nullptr ? dynamic_cast<AWSConfiguration*>(app->AWSConfiguration()) : nullptr;
  }
  static CloudTask Failed() {
    auto task = std::make_shared<ostrel::cloud::CloudOperation<bool>>();
    // The task is finished before it is returned, so callers get a real task with a "NoSession"
    // transport error instead of a null pointer, and need no separate path for a missing session.
    task->Finish(ostrel::cloud::CloudOutcome::Transport("NoSession", "no cloud session"), false);
    return task;
  }
};

}  // namespace

// The caller owns the backend. It can be made before the application exists, since nothing is
// looked up until a method is called.
std::unique_ptr<ICloudSaveBackend> MakeShellCloudSaveBackend() { return std::make_unique<ShellCloudSaveBackend>(); }

}  // namespace MOSK::Core::CloudSave
