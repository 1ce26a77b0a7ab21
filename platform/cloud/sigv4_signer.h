#pragma once
// AWS Signature Version 4 for S3 requests (header form).
//
// S3's canonical form differs from the other services: the path is encoded
// exactly once (each byte outside RFC 3986's unreserved set, '/' kept) and dot
// segments are not removed. The query is sorted and RFC 3986 encoded. Every
// header given is signed except User-Agent; the signer adds host,
// x-amz-date, x-amz-content-sha256 and, for temporary credentials,
// x-amz-security-token.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cloud/credentials.h"

namespace ostrel::cloud {

struct SignableRequest {
  std::string method;     // "GET", "PUT", ...
  std::string host;       // with ":port" when the port is not the scheme's default
  std::string path;       // decoded, starting with '/': "/bucket/my key.txt"
  std::vector<std::pair<std::string, std::string>> query;    // decoded names and values
  std::vector<std::pair<std::string, std::string>> headers;  // as they will be sent
  std::string payloadSha256Hex;  // lower-case hex SHA-256 of the body
};

// What goes onto the wire besides the request's own headers.
struct SignedHeaders {
  std::string authorization;
  std::string amzDate;        // x-amz-date, "20130524T000000Z"
  std::string contentSha256;  // x-amz-content-sha256
  std::string securityToken;  // x-amz-security-token; empty for long-term keys

  // The headers above in wire form (the empty token left out).
  std::vector<std::pair<std::string, std::string>> AsHeaders() const;
};

class SigV4Signer {
 public:
  SigV4Signer(Credentials credentials, std::string region, std::string service = "s3");
  SigV4Signer(const SigV4Signer& other)
      : credentials_(other.credentials_), region_(other.region_), service_(other.service_) {}

  // Signs at `utcTicks` (see platform/engine/core/clock.h).
  SignedHeaders Sign(const SignableRequest& request, int64_t utcTicks) const;
  // Signs at the clock's now plus `skewSeconds` (the server's clock minus ours).
  SignedHeaders SignNow(const SignableRequest& request, double skewSeconds = 0) const;

  const std::string& region() const { return region_; }
  const Credentials& credentials() const { return credentials_; }

  // --- Pieces, public for tests and the fuzz target -----------------------------
  // RFC 3986 encoding of every byte but A-Z a-z 0-9 - . _ ~ (and '/' when kept).
  static std::string UriEncode(std::string_view text, bool keepSlash);
  // "?a=1&b=2" without the '?', in canonical order.
  static std::string CanonicalQuery(const std::vector<std::pair<std::string, std::string>>& query);
  static std::string FormatAmzDate(int64_t utcTicks);
  std::string CanonicalRequest(const SignableRequest& request, const SignedHeaders& added) const;

 private:
  Credentials credentials_;
  std::string region_;
  std::string service_;
  mutable std::mutex keyMutex_;
  mutable std::string keyDate_;
  mutable std::vector<std::uint8_t> signingKey_;
};

}  // namespace ostrel::cloud
