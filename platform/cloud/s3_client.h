#pragma once
// A client of the S3 REST API on WebRequest: PutObject, GetObject to a file,
// HeadObject, DeleteObject and ListObjectsV2, signed with SigV4.
//
// Addressing: virtual-hosted ("https://<bucket>.s3.<region>.amazonaws.com/key")
// unless an endpoint is configured, then path-style ("<endpoint>/<bucket>/key").
// Redirects are never followed. Bucket and region must follow S3's naming.
//
// Failures are retried: connection errors, time-outs, 500, 502, 503, 504 and the
// codes SlowDown, InternalError and RequestTimeout, up to `maxAttempts` with a
// doubling, jittered delay. A clock-skew refusal (RequestTimeTooSkewed,
// RequestExpired, an expired signature) keeps the server's offset and is sent
// once more. Nothing secret is logged: neither keys, signatures nor reply bodies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cloud/cloud_operation.h"
#include "platform/cloud/credentials.h"

namespace ostrel::cloud {

struct S3Limits {
  double connectTimeoutSeconds = 5;
  int stallTimeoutSeconds = 5;  // a transfer that moves no byte for this long fails
  int maxAttempts = 3;
  double firstRetryDelaySeconds = 0.2;  // then doubled for each further attempt
  double retryJitter = 0.5;             // each delay is scaled by a factor in [1 - j, 1 + j]
  int maxListPages = 10;
  std::size_t maxKeyBytes = 1024;
};

struct S3ClientConfig {
  Credentials credentials;
  std::string region;
  std::string bucket;
  // Empty: regional virtual-hosted addressing over https. Otherwise a base
  // address ("http://127.0.0.1:4568") used path-style.
  std::string endpoint;
  std::string caFile;     // trust these certificates instead of the system's
  std::string userAgent;  // sent unsigned
  S3Limits limits;
};

struct S3Object {
  std::string key;
  std::string etag;  // without quotes
  std::uint64_t size = 0;
  std::string lastModified;
};

struct S3ObjectInfo {
  std::string etag;  // without quotes
  std::uint64_t size = 0;
  std::vector<std::pair<std::string, std::string>> metadata;  // x-amz-meta-* names without the prefix
};

struct S3GetResult {
  std::string path;  // the written file
  S3ObjectInfo info;
};

using S3PutOperation = CloudOperation<S3ObjectInfo>;
using S3GetOperation = CloudOperation<S3GetResult>;
using S3HeadOperation = CloudOperation<S3ObjectInfo>;
using S3DeleteOperation = CloudOperation<bool>;
using S3ListOperation = CloudOperation<std::vector<S3Object>>;

// One page of a ListObjectsV2 reply.
struct S3ListPage {
  std::vector<S3Object> objects;
  bool truncated = false;
  std::string nextContinuationToken;
};

class S3Client {
 public:
  // An invalid bucket or region (or missing credentials) makes a client whose
  // every call fails at once; valid() tells, and the reason is logged once.
  explicit S3Client(S3ClientConfig config);
  ~S3Client();
  S3Client(const S3Client&) = delete;
  S3Client& operator=(const S3Client&) = delete;

  bool valid() const;
  const S3ClientConfig& config() const;
  // The server's clock minus ours, learnt from a skew refusal.
  double clockSkewSeconds() const;

  // `metadata` names without "x-amz-meta-". The returned ETag must equal the
  // body's MD5, or the call fails.
  std::shared_ptr<S3PutOperation> PutObject(std::string key, std::string body,
                                            std::vector<std::pair<std::string, std::string>> metadata = {},
                                            std::string contentType = "application/octet-stream");
  // Writes the object to `path` (replaced only on success). The length is
  // checked, and the MD5 when the ETag is a plain MD5; a mismatch leaves no file.
  std::shared_ptr<S3GetOperation> GetObject(std::string key, std::string path);
  std::shared_ptr<S3HeadOperation> HeadObject(std::string key);
  std::shared_ptr<S3DeleteOperation> DeleteObject(std::string key);
  // Every object under the prefix, following continuation tokens up to
  // maxListPages pages (more fails the call).
  std::shared_ptr<S3ListOperation> ListObjectsV2(std::string prefix);

  // Aborts every call in flight: each completes with a transport error
  // "Aborted". Later calls work as usual.
  void AbortAll();

  // --- Helpers, public for tests and the fuzz target ------------------------------
  static bool IsValidBucketName(std::string_view bucket);
  static bool IsValidRegion(std::string_view region);
  // Parses a ListObjectsV2 reply; nullopt (and `problem`) when malformed or
  // out of bounds.
  static std::optional<S3ListPage> ParseListPage(std::string_view xml, std::size_t maxKeyBytes,
                                                 std::string* problem = nullptr);
  // The Code and Message of an error body; empty when it has none.
  static std::pair<std::string, std::string> ParseErrorBody(std::string_view xml);
  // <ServerTime> of an error body as seconds since 1970 (or nullopt).
  static std::optional<double> ParseServerTime(std::string_view xml);
  // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as seconds since 1970.
  static std::optional<double> ParseHttpDate(std::string_view text);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ostrel::cloud
