#pragma once
// One attempt at fetching a bundle into the cache: a GET (with the bundle
// settings) into a staging file, installed only when the size and SHA-256
// match the manifest. A refused URL fails at once without a request.
//   Installed   the bundle is in the cache
//   Retryable   connection error or time-out: the cache is unchanged
//   Failed      HTTP error, data error, wrong size or hash: the cache is unchanged

#include <memory>
#include <string>

#include "platform/bundles/manifest.h"

namespace ostrel {
class WebRequest;
}

namespace ostrel::bundles {

class BundleFetch {
 public:
  enum class Outcome { Running, Installed, Retryable, Failed };

  BundleFetch(BundleInfo info, std::string url, int timeoutSeconds);
  ~BundleFetch();
  BundleFetch(const BundleFetch&) = delete;
  BundleFetch& operator=(const BundleFetch&) = delete;

  // Sends the request (once).
  void Start();
  // Installs when the request has finished; cheap to call every frame.
  Outcome Poll();
  void Abort();

  const BundleInfo& info() const { return info_; }
  const std::string& url() const { return url_; }
  int timeoutSeconds() const { return timeout_; }
  // Why the attempt did not install; empty otherwise.
  const std::string& error() const { return error_; }
  // 0..1 of the body while running.
  float progress() const;

 private:
  BundleInfo info_;
  std::string url_;
  int timeout_;
  std::string staging_;
  std::shared_ptr<WebRequest> request_;
  Outcome outcome_ = Outcome::Running;
  std::string error_;
};

}  // namespace ostrel::bundles
