/*
 * Gets a cloud identity for the user from the backend, trades it for temporary credentials and
 * builds the S3 client that the file operations share. Init starts the chain: the endpoint's reply
 * goes to _OnIdentity and on to _RequestCredentials, whose completion creates m_S3Client. Until
 * then, and again after Dispose, upload, download, delete and list return a handle that has
 * already failed. Otherwise each of them logs the outcome, runs the caller's completion on success
 * and then finishes its handle.
 */
#include "online/aws_configuration.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "online/oauth_gate.h"
#include "platform/cloud/cognito_identity_client.h"
#include "platform/crypto/hex.h"
#include "platform/crypto/random_bytes.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Network::RestApi {

AWSCognitoAuthEndpoint::AWSCognitoAuthEndpoint(Network::OAuthGate* gate) : Endpoint<AWSCognitoAuthDataJson>(false, gate) {
  _DebugModuleName += ".Amazon.Cognito.Auth";
  _URL = "/main/v1/user/me/cognito";
  _HttpMethod = "GET";
}

// The callback gets either a reply or an error. A body that cannot be read becomes
// "request_failure" with the HTTP status, so no parse exception leaves this method.
void AWSCognitoAuthEndpoint::ProcessResponse(const Callback& callback) {
  std::shared_ptr<AWSCognitoAuthDataJson> reply;
  try {
    reply = std::make_shared<AWSCognitoAuthDataJson>(ReadReply<AWSCognitoAuthDataJson>(_HTTPResponse.DataAsText()));
  } catch (const std::exception&) {
    callback(nullptr, std::make_shared<WebError>("request_failure", _HTTPResponse.StatusCode));
    return;
  }
  callback(std::move(reply), nullptr);
}

}  // namespace KelvaneNet::Network::RestApi

namespace KelvaneNet::Network::AWS {

using Utils::KelvLogger;

namespace {

// 64 MB, or 67,108,864 bytes. Uploads are held in memory as a whole, so this also bounds what one
// upload reads.
constexpr std::size_t kMaxUploadBytes = 64u << 20;

// Replaces {0}, {1} and so on with the values in order, at each place a marker occurs.
std::string Format(std::string text, std::initializer_list<std::string> values) {
  int index = 0;
  for (const auto& value : values) {
    const std::string marker = "{" + std::to_string(index++) + "}";
    // The search resumes behind the inserted value. Without that, a value that contains its own
    // marker, such as "{0}" for {0}, would be replaced forever.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
      text.replace(at, marker.size(), value);
  }
  return text;
}

// The failure's message for a log: a service error by its code and status
// (its own text may echo request values), anything else by its text.
std::string MessageOf(const ostrel::cloud::CloudOutcome& outcome) {
  if (outcome.kind == ostrel::cloud::CloudOutcome::Kind::ServiceError)
    return outcome.code + " (HTTP " + std::to_string(outcome.status) + ")";
  // Falls back to the code so that a failure without text still leaves something in the log.
  return outcome.message.empty() ? outcome.code : outcome.message;
}

// The handle starts unfinished, and whoever creates it must call Finish on each path, or the
// caller would wait on it without end.
TaskHandle NewHandle() { return std::make_shared<ostrel::cloud::CloudOperation<bool>>(); }

}  // namespace

AWSConfiguration::AWSConfiguration(Network::OAuthGate* gate) : _gate(gate) {}

AWSConfiguration::~AWSConfiguration() { Dispose(); }

bool AWSConfiguration::IsDisposed() const { return _alive->disposed; }

// The gate given to the constructor comes first, then the application's. Null means that neither
// exists or that the application's gate has another type.
Network::OAuthGate* AWSConfiguration::_Gate() const {
  if (_gate) return _gate;
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Network::OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate());
}

// Turns each "dev" in the bucket name into "prod", so "dev-saves" becomes "prod-saves" and a name
// without "dev" is unchanged. The step of 4 is the length of "prod", which moves the search past
// the text just inserted.
std::string AWSConfiguration::ProductionBucketName(std::string bucket) {
  for (size_t at = bucket.find("dev"); at != std::string::npos; at = bucket.find("dev", at + 4)) bucket.replace(at, 3, "prod");
  return bucket;
}

// The region is the part before the first colon: "eu-west-1:1234" gives "eu-west-1". An id with no
// colon, or with nothing before it, gives none.
std::optional<std::string> AWSConfiguration::PoolRegion(const std::string& identityPoolId) {
  const size_t colon = identityPoolId.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  return identityPoolId.substr(0, colon);
}

// Returns before anything is known; success shows later as a working client, and failures are only
// logged. After Dispose the call does nothing, so a disposed object cannot be started again.
void AWSConfiguration::Init(int userId) {
  if (_alive->disposed) return;
  Network::OAuthGate* gate = _Gate();
  if (!gate) {
    KelvLogger::Error(_debugModuleName, "No OAuth gate to ask for the cloud identity");
    return;
  }
  auto endpoint = std::make_shared<RestApi::AWSCognitoAuthEndpoint>(gate);
  // Kept as a member so that Dispose can abort the request while it is in flight.
  m_AmazonAuthEndpoint = endpoint;
  std::weak_ptr<Alive> alive = _alive;
  endpoint->Execute([this, alive, userId](std::shared_ptr<RestApi::AWSCognitoAuthDataJson> reply, WebErrorPtr error) {
    // The shared state outlives this object if a callback still holds it. The lock covers
    // destruction and the flag covers an earlier Dispose, and both must pass before this is used.
    auto living = alive.lock();
    if (!living || living->disposed) return;
    _OnIdentity(userId, std::move(reply), std::move(error));
  });
}

void AWSConfiguration::_OnIdentity(int userId, std::shared_ptr<RestApi::AWSCognitoAuthDataJson> reply,
                                   WebErrorPtr error) {
  // The request has been answered, so Dispose no longer has anything to abort here.
  m_AmazonAuthEndpoint.reset();
  KelvLogger::Debug(_debugModuleName,
                    Format("Requesting Cognito identity from backend for user '{0}'", {std::to_string(userId)}));
  if (error) {
    KelvLogger::Error(_debugModuleName, error->error);
    return;
  }
  // A null reply and a reply without data both become a null pointer, so one test covers them
  // together with the empty fields.
  const auto* data = reply && reply->data ? &*reply->data : nullptr;
  if (!data || data->identityId.empty() || data->cognitoToken.empty() || data->identityPoolId.empty() ||
      data->s3Bucket.empty() || data->s3BucketRegion.empty()) {
    KelvLogger::Error(_debugModuleName, "The cloud identity reply lacks a field: no cloud storage for this session");
    return;
  }
  // The fields are stored only after all five were found, so an incomplete reply leaves the
  // earlier values in place.
  _identityId = data->identityId;
  _cognitoToken = data->cognitoToken;
  _identityPoolId = data->identityPoolId;
  _s3BucketName = ProductionBucketName(data->s3Bucket);
  _s3BucketRegionName = data->s3BucketRegion;
  KelvLogger::Debug(_debugModuleName, Format("Cognito identity granted to user '{0}'", {std::to_string(userId)}));
  _RequestCredentials();
}

// Needs the identity fields that _OnIdentity has just stored. Each early return leaves m_S3Client
// unset, which the file operations report as unavailable.
void AWSConfiguration::_RequestCredentials() {
  const std::optional<std::string> region = PoolRegion(_identityPoolId);
  if (!region) {
    KelvLogger::Error(_debugModuleName, "The identity pool id '" + _identityPoolId + "' names no region");
    return;
  }
  Network::OAuthGate* gate = _Gate();
  if (!gate) return;
  const auto& parameters = *gate->NetworkParameters();
  // The identity lives in its pool's region.
  ostrel::cloud::CognitoIdentityClient::Config config;
  config.endpoint = parameters.IdentityEndpointFor(*region);
  config.caFile = parameters.ResolvedCAFile();
  // The token is about to be sent to this address, so it must pass the address check first.
  if (!NetworkParameters::IsAllowedAddress(config.endpoint)) return;
  ostrel::cloud::CognitoIdentityClient client(config);
  // The backend's token is sent as a login under its issuer's name, and Cognito answers with
  // credentials for the identity.
  auto op = client.GetCredentialsForIdentity(_identityId, {{CognitoTokenIssuer, _cognitoToken}});
  std::weak_ptr<Alive> alive = _alive;
  // Copied now, so the completion does not have to ask the gate again, which might have changed or
  // gone by then.
  const std::string s3Endpoint = parameters.S3Endpoint;
  const std::string caFile = config.caFile;
  op->AddCompleted([this, alive, op, s3Endpoint, caFile](ostrel::AsyncOperation&) {
    auto living = alive.lock();
    if (!living || living->disposed) return;  // a log-out meanwhile: no client
    if (!op->outcome().ok()) {
      ostrel::Debug::LogWarning("Cognito credentials request failed: " + MessageOf(op->outcome()));
      return;
    }
    // A client that already exists is kept, so a second answer does not replace it under running
    // operations.
    if (m_S3Client) return;
    ostrel::cloud::S3ClientConfig s3;
    s3.credentials = op->result().credentials;
    s3.region = _s3BucketRegionName;
    s3.bucket = _s3BucketName;
    s3.endpoint = s3Endpoint;
    s3.caFile = caFile;
    s3.userAgent = Foundation::CoreApplication::GetUserAgent();
    s3.limits = _s3Limits;
    auto client = std::make_unique<ostrel::cloud::S3Client>(std::move(s3));
    // The client is checked while still local, so an unusable bucket or region never reaches
    // m_S3Client.
    if (!client->valid()) {
      KelvLogger::Error(_debugModuleName, "The cloud bucket or region is not usable: no cloud storage for this session");
      return;
    }
    m_S3Client = std::move(client);
    // Set together with the client, so a download that passes the client check also has its
    // directory.
    _tempDownloadDirectory = ostrel::Application::persistentDataPath();
    KelvLogger::Debug(_debugModuleName, "S3 client has been created successfully");
  });
}

// May be called more than once, as happens when the destructor follows an explicit call. The flag
// is set before the aborts, so an identity or credentials callback that runs meanwhile stops at
// its check.
void AWSConfiguration::Dispose() {
  _alive->disposed = true;
  if (m_AmazonAuthEndpoint) {
    m_AmazonAuthEndpoint->Abort();
    m_AmazonAuthEndpoint.reset();
  }
  if (m_S3Client) {
    m_S3Client->AbortAll();
    m_S3Client.reset();
  }
}

// Gives callers a finished handle carrying "NoClient", so they can treat a missing client like any
// other failed operation. The caller's completion is not run.
TaskHandle AWSConfiguration::_Unavailable(const char* operation) {
  KelvLogger::Error(_debugModuleName, std::string("Unknown encountered on server. Message:'No cloud storage client' ") +
                                          "when " + operation);
  auto handle = NewHandle();
  handle->Finish(ostrel::cloud::CloudOutcome::Transport("NoClient", "No cloud storage client"), false);
  return handle;
}

namespace {
// Runs the caller's completion; a failure in it counts as the second kind.
template <typename Fn>
bool RunCompletion(Fn&& fn, const std::string& failureText) {
  // An exception from the caller's code is logged and stops here, so the operation's callback goes
  // on to finish the handle.
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    KelvLogger::Error(AWSConfiguration::_debugModuleName, Format(failureText, {e.what()}));
  } catch (...) {
    KelvLogger::Error(AWSConfiguration::_debugModuleName, Format(failureText, {"unknown error"}));
  }
  return false;
}
}  // namespace

TaskHandle AWSConfiguration::UploadObjectToS3Async(const std::string& localSourcePath, const std::string& destinationPath,
                                                   std::function<void()> onComplete,
                                                   const std::vector<std::pair<std::string, std::string>>& metadata) {
  // An empty completion stays empty. Wrapping it anyway would give a non-empty function that
  // throws when called, and the other overload's test could not catch it.
  std::function<void(const std::string&)> withTag;
  if (onComplete) withTag = [onComplete](const std::string&) { onComplete(); };
  return UploadObjectToS3Async(localSourcePath, destinationPath, std::move(withTag), metadata);
}

// Reads the whole file on the calling thread before the request starts, so later changes to the
// file do not affect the upload.
TaskHandle AWSConfiguration::UploadObjectToS3Async(const std::string& localSourcePath, const std::string& destinationPath,
                                                   std::function<void(const std::string& etag)> onComplete,
                                                   const std::vector<std::pair<std::string, std::string>>& metadata) {
  const std::string unknown = "Unknown encountered on server. Message:'{0}' when writing an object";
  if (!m_S3Client) return _Unavailable("writing an object");
  std::error_code sizeError;
  // The error_code form reports a missing or unreadable file through sizeError and does not throw.
  const auto size = std::filesystem::file_size(localSourcePath, sizeError);
  auto handle = NewHandle();
  if (sizeError || size > kMaxUploadBytes) {
    KelvLogger::Error(_debugModuleName, Format(unknown, {sizeError ? "The file cannot be read" : "The file is too large"}));
    // The source is refused before any request is made, and the handle is returned already
    // finished.
    handle->Finish(ostrel::cloud::CloudOutcome::Transport("BadSource", "unreadable"), false);
    return handle;
  }
  // Binary mode keeps the bytes as they are on platforms that translate line ends in text files.
  std::ifstream in(localSourcePath, std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  std::vector<std::pair<std::string, std::string>> meta;
  for (auto [name, value] : metadata) {
    // The prefix is 11 characters long, so "x-amz-meta-owner" becomes "owner" and a name without
    // it passes unchanged. The pair is a copy, so the moves below leave the caller's metadata
    // intact.
    if (name.rfind("x-amz-meta-", 0) == 0) name = name.substr(11);
    meta.emplace_back(std::move(name), std::move(value));
  }
  auto op = m_S3Client->PutObject(_Key(destinationPath), body.str(), std::move(meta));
  std::weak_ptr<Alive> alive = _alive;
  const std::string identity = _identityId;
  // The callback captures values and not this, so it can still log and finish the handle after the
  // object has been disposed of. Holding op keeps the outcome and the etag readable.
  op->AddCompleted([op, handle, onComplete, identity, localSourcePath, unknown](ostrel::AsyncOperation&) {
    const auto& outcome = op->outcome();
    if (outcome.kind == ostrel::cloud::CloudOutcome::Kind::ServiceError) {
      KelvLogger::Error(_debugModuleName,
                        Format("Error encountered on server. Message:'{0}' when writing an object", {MessageOf(outcome)}));
    } else if (!outcome.ok()) {
      KelvLogger::Error(_debugModuleName, Format(unknown, {MessageOf(outcome)}));
    } else {
      KelvLogger::Debug(_debugModuleName, Format("User '{0}' uploaded file '{1}' on server", {identity, localSourcePath}));
      if (onComplete) RunCompletion([&] { onComplete(op->result().etag); }, unknown);
    }
    // Finished last, so the caller's completion has run by the time a waiter sees the result. A
    // completion that throws does not turn a successful upload into a failure.
    handle->Finish(outcome, outcome.ok());
  });
  return handle;
}

TaskHandle AWSConfiguration::DownloadObjectFromS3Async(const std::string& path,
                                                       std::function<void(const std::string&)> onComplete) {
  const std::string unknown = "Unknown encountered on server. Message:'{0}' when reading object";
  if (!m_S3Client) return _Unavailable("reading object");
  // 16 random bytes give a name of 32 hex digits, so simultaneous downloads do not share a file
  // and the object's path has no say in where it is written.
  const std::string local =
      (std::filesystem::path(_tempDownloadDirectory) / ostrel::crypto::ToHex(ostrel::crypto::RandomBytes(16))).string();
  std::error_code ignored;
  // The error is dropped on purpose, since normally there is no such file to remove.
  std::filesystem::remove(local, ignored);
  auto handle = NewHandle();
  auto op = m_S3Client->GetObject(_Key(path), local);
  const std::string identity = _identityId;
  op->AddCompleted([op, handle, onComplete, identity, path, local, unknown](ostrel::AsyncOperation&) {
    const auto& outcome = op->outcome();
    if (outcome.kind == ostrel::cloud::CloudOutcome::Kind::ServiceError) {
      KelvLogger::Error(_debugModuleName,
                        Format("Error encountered ***. Message:'{0}' when reading object", {MessageOf(outcome)}));
    } else if (!outcome.ok()) {
      KelvLogger::Error(_debugModuleName, Format(unknown, {MessageOf(outcome)}));
    } else {
      KelvLogger::Debug(_debugModuleName,
                        Format("User '{0}' downloaded file '{1}' from server. File was saved at '{2}'", {identity, path, local}));
      // The completion receives the local path, not the contents. Nothing in this method deletes
      // the file afterwards, so it is left to the receiver.
      if (onComplete) RunCompletion([&] { onComplete(local); }, unknown);
    }
    handle->Finish(outcome, outcome.ok());
  });
  return handle;
}

// Follows the same course as the transfers, but has no result to pass on: the completion takes no
// argument, and the handle carries the outcome.
TaskHandle AWSConfiguration::DeleteObjectFromS3Async(const std::string& path, std::function<void()> onComplete) {
  const std::string unknown = "Unknown encountered on server. Message:'{0}' when deleting object";
  if (!m_S3Client) return _Unavailable("deleting object");
  auto handle = NewHandle();
  auto op = m_S3Client->DeleteObject(_Key(path));
  const std::string identity = _identityId;
  op->AddCompleted([op, handle, onComplete, identity, path, unknown](ostrel::AsyncOperation&) {
    const auto& outcome = op->outcome();
    if (outcome.kind == ostrel::cloud::CloudOutcome::Kind::ServiceError) {
      KelvLogger::Error(_debugModuleName,
                        Format("Error encountered ***. Message:'{0}' when deleting object", {MessageOf(outcome)}));
    } else if (!outcome.ok()) {
      KelvLogger::Error(_debugModuleName, Format(unknown, {MessageOf(outcome)}));
    } else {
      KelvLogger::Debug(_debugModuleName, Format("User '{0}' deleted file '{1}' from server.", {identity, path}));
      if (onComplete) RunCompletion(onComplete, unknown);
    }
    handle->Finish(outcome, outcome.ok());
  });
  return handle;
}

TaskHandle AWSConfiguration::ListObjectsFromS3Async(
    std::function<void(const std::vector<ostrel::cloud::S3Object>&)> onComplete) {
  if (!m_S3Client) return _Unavailable("listing files");
  auto handle = NewHandle();
  // The listing is limited to keys that begin with the user's identity and a slash, so other
  // users' objects in the same bucket are left out.
  auto op = m_S3Client->ListObjectsV2(_identityId + "/");
  const std::string identity = _identityId, bucket = _s3BucketName;
  // Filled in two steps: {0} is replaced by itself, so it survives while {1} and {2} take the
  // identity and the bucket. The message is put into {0} later, when the failure is known.
  const std::string unknown =
      Format("Unknown encountered on server. Message:'{0}' when user '{1}' listed files from bucket '{2}'",
             {"{0}", identity, bucket});
  op->AddCompleted([op, handle, onComplete, identity, bucket, unknown](ostrel::AsyncOperation&) {
    const auto& outcome = op->outcome();
    if (outcome.kind == ostrel::cloud::CloudOutcome::Kind::ServiceError) {
      KelvLogger::Error(_debugModuleName,
                        Format("Error encountered ***. Message:'{0}' when user '{1}' listed files from bucket '{2}'",
                               {MessageOf(outcome), identity, bucket}));
    } else if (!outcome.ok()) {
      KelvLogger::Error(_debugModuleName, Format(unknown, {MessageOf(outcome)}));
    } else {
      KelvLogger::Debug(_debugModuleName,
                        Format("User '{0}' requested listing of files of bucket '{1}' from server.", {identity, bucket}));
      // The list belongs to op, which this callback keeps alive during the call; a receiver that
      // needs it longer must copy it.
      if (onComplete) RunCompletion([&] { onComplete(op->result()); }, unknown);
    }
    handle->Finish(outcome, outcome.ok());
  });
  return handle;
}

}  // namespace KelvaneNet::Network::AWS
