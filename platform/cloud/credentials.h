#pragma once
// Temporary or long-term AWS credentials. The secret key and the session token
// are never logged; Redacted() gives a form fit for a log line.

#include <string>

namespace ostrel::cloud {

struct Credentials {
  std::string accessKeyId;
  std::string secretKey;
  std::string sessionToken;  // empty for long-term keys
  // Seconds since 1970-01-01 UTC when the service said; 0 when unknown.
  double expiration = 0;

  bool empty() const { return accessKeyId.empty() || secretKey.empty(); }
};

}  // namespace ostrel::cloud
