/*
 * Downloads one bundle to a staging file and passes it to BundleCache::Install. The owner calls
 * Start, then Poll until the outcome is no longer Running; the install happens inside the Poll
 * that first sees the request finished. Once the outcome has left Running it does not change
 * again.
 */
#include "platform/bundles/bundle_fetch.h"

#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/engine/io/file.h"
#include "platform/engine/web/web_request.h"

namespace ostrel::bundles {

BundleFetch::BundleFetch(BundleInfo info, std::string url, int timeoutSeconds)
    : info_(std::move(info)), url_(std::move(url)), timeout_(timeoutSeconds) {}

// The request is stopped before its file is deleted. After a Poll that settled the outcome,
// staging_ is empty and nothing is left to delete.
BundleFetch::~BundleFetch() {
  if (request_ && !request_->isDone()) request_->Abort();
  if (!staging_.empty()) File::Delete(staging_);
}

void BundleFetch::Start() {
  if (request_ || outcome_ != Outcome::Running) return;
  if (!BundleSettings::IsAllowedUrl(url_)) {
    outcome_ = Outcome::Failed;
    error_ = "the address is not allowed for bundles (https or file only)";
    return;
  }
  staging_ = BundleCache::NewStagingPath(info_);
  request_ = BundleSettings::NewRequest(url_, timeout_);
  request_->SetDownloadToFile(staging_);
  // No more than the manifest promises reaches the disk.
  request_->maxBodySize = info_.size > 0 ? static_cast<std::uint64_t>(info_.size) : 0;
  request_->SendWebRequest();
}

BundleFetch::Outcome BundleFetch::Poll() {
  // Also covers a fetch not yet started, which reports Running.
  if (outcome_ != Outcome::Running || !request_ || !request_->isDone()) return outcome_;
  switch (request_->result()) {
    case WebRequest::Result::Success: {
      std::string why;
      if (BundleCache::Install(info_, staging_, &why)) {
        outcome_ = Outcome::Installed;
      } else {
        outcome_ = Outcome::Failed;
        error_ = why;
      }
      break;
    }
    case WebRequest::Result::ConnectionError:
      outcome_ = Outcome::Retryable;
      error_ = request_->error();
      break;
    case WebRequest::Result::ProtocolError:
      outcome_ = Outcome::Failed;
      error_ = "HTTP " + std::to_string(request_->responseCode()) + (request_->error().empty() ? "" : ": " + request_->error());
      break;
    default:
      outcome_ = Outcome::Failed;
      error_ = request_->error();
      break;
  }
  // Reached for each result. Install has already moved or removed its file, so this matters for
  // failed requests.
  File::Delete(staging_);
  staging_.clear();
  return outcome_;
}

// A download that finished but was not yet polled is given up too: the outcome becomes Failed, so
// no later Poll installs it.
void BundleFetch::Abort() {
  if (request_ && !request_->isDone()) request_->Abort();
  if (outcome_ == Outcome::Running) {
    outcome_ = Outcome::Failed;
    error_ = "aborted";
  }
}

float BundleFetch::progress() const { return request_ ? request_->downloadProgress() : 0.0f; }

}  // namespace ostrel::bundles
