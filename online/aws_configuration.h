#pragma once
// The signed-in user's access to the cloud storage of the save slots: the
// cloud identity from the REST API, temporary credentials from Cognito
// Identity, and an S3 client on them. Every object lives under the user's
// prefix "<identity id>/". The Cognito token and the credentials stay in
// memory and are never logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/api_records.h"
#include "online/rest_endpoint.h"
#include "platform/cloud/cloud_operation.h"
#include "platform/cloud/s3_client.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Network {
class OAuthGate;
}

namespace KelvaneNet::Network::RestApi {

// The "data" member of the reply below. At namespace scope: an optional of a
// nested type with member initialisers is not constructible (clang) before
// the enclosing type is complete.
struct AWSCognitoAuthData {
  std::string identityId;
  std::string cognitoToken;
  int32_t expirationTime = 0;
  std::string identityPoolId;
  std::string s3Bucket;
  std::string s3BucketRegion;
};

// GET "/main/v1/user/me/cognito".
struct AWSCognitoAuthDataJson {
  using Data = AWSCognitoAuthData;
  bool error = false;
  int32_t status = 0;
  std::optional<Data> data;
};

OSTREL_FIELDS(AWSCognitoAuthData, identityId, cognitoToken, expirationTime, identityPoolId, s3Bucket, s3BucketRegion)
OSTREL_FIELDS(AWSCognitoAuthDataJson, error, status, data)

// Public scope; the user's token goes into the header when one is held.
class AWSCognitoAuthEndpoint : public Endpoint<AWSCognitoAuthDataJson> {
 public:
  explicit AWSCognitoAuthEndpoint(Network::OAuthGate* gate = nullptr);

 protected:
  void ProcessResponse(const Callback& callback) override;
};

}  // namespace KelvaneNet::Network::RestApi

namespace KelvaneNet::Network::AWS {

// Completes when its operation ended, whether it succeeded or not.
using TaskHandle = std::shared_ptr<ostrel::cloud::CloudOperation<bool>>;

class AWSConfiguration : public Foundation::IAWSConfiguration {
 public:
  // The developer-identity provider name of Cognito Identity.
  static constexpr const char* CognitoTokenIssuer = "cognito-identity.amazonaws.com";
  static constexpr const char* _debugModuleName = "AWS_Configuration";

  // Without a gate the shell's gate is used.
  explicit AWSConfiguration(Network::OAuthGate* gate = nullptr);
  ~AWSConfiguration() override;

  // Starts the identity fetch and returns at once.
  void Init(int userId) override;
  // Aborts the work in flight and drops the client; nothing resumes later.
  void Dispose() override;

  bool IsS3ClientInitialized() const { return static_cast<bool>(m_S3Client); }
  // Transfer limits (timeouts, attempts, retry delays) of the storage client
  // made from now on; the client's defaults otherwise.
  void SetS3Limits(const ostrel::cloud::S3Limits& limits) { _s3Limits = limits; }
  bool IsDisposed() const;
  const std::string& IdentityId() const { return _identityId; }
  const std::string& CognitoToken() const { return _cognitoToken; }
  const std::string& IdentityPoolId() const { return _identityPoolId; }
  const std::string& S3BucketName() const { return _s3BucketName; }
  const std::string& S3BucketRegionName() const { return _s3BucketRegionName; }
  const std::string& tempDownloadDirectory() const { return _tempDownloadDirectory; }

  // "dev" -> "prod" everywhere in the name.
  static std::string ProductionBucketName(std::string bucket);
  // The region before the pool id's first ':'; none without one.
  static std::optional<std::string> PoolRegion(const std::string& identityPoolId);

  // Metadata names may carry the "x-amz-meta-" prefix or not.
  TaskHandle UploadObjectToS3Async(const std::string& localSourcePath, const std::string& destinationPath,
                                   std::function<void()> onComplete,
                                   const std::vector<std::pair<std::string, std::string>>& metadata);
  // The same; onComplete gets the stored object's entity tag (without quotes).
  TaskHandle UploadObjectToS3Async(const std::string& localSourcePath, const std::string& destinationPath,
                                   std::function<void(const std::string& etag)> onComplete,
                                   const std::vector<std::pair<std::string, std::string>>& metadata);
  // onComplete gets a fresh file in the persistent-data folder; the caller owns it.
  TaskHandle DownloadObjectFromS3Async(const std::string& path, std::function<void(const std::string&)> onComplete);
  TaskHandle DeleteObjectFromS3Async(const std::string& path, std::function<void()> onComplete);
  TaskHandle ListObjectsFromS3Async(std::function<void(const std::vector<ostrel::cloud::S3Object>&)> onComplete);

 private:
  struct Alive {
    bool disposed = false;
  };
  void _OnIdentity(int userId, std::shared_ptr<RestApi::AWSCognitoAuthDataJson> reply, WebErrorPtr error);
  void _RequestCredentials();
  std::string _Key(const std::string& path) const { return _identityId + "/" + path; }
  Network::OAuthGate* _Gate() const;
  TaskHandle _Unavailable(const char* operation);

  Network::OAuthGate* _gate;
  std::shared_ptr<Alive> _alive = std::make_shared<Alive>();
  std::shared_ptr<RestApi::AWSCognitoAuthEndpoint> m_AmazonAuthEndpoint;
  std::string _identityId, _cognitoToken, _identityPoolId, _s3BucketName, _s3BucketRegionName;
  std::string _tempDownloadDirectory;
  ostrel::cloud::S3Limits _s3Limits;
  std::unique_ptr<ostrel::cloud::S3Client> m_S3Client;
};

}  // namespace KelvaneNet::Network::AWS
