#pragma once
// Fetches the bundle manifest and the bundles of one location (the shipped
// folder as a file URL, or the bundle server) into the bundle cache. Each
// operation is a frame routine that fills a result: a value, or an error
// text. Bundles are installed only when their size and SHA-256 match the
// manifest; a connection error or time-out is retried with the attempt
// time-outs of the bundle settings (10, 15, 20 s), then fails; any other
// failure fails that bundle at once. A bundle that fails does not stop the
// others: the result lists it, and the cache keeps what was verified.
// Bodies are bounded while they arrive: the manifest by 16 MB, a bundle by
// its declared size.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bundles/manifest.h"
#include "platform/engine/core/routine.h"
#include "startup/download_progress.h"

// A bundle that was not installed, and why.
struct BundleFailure {
  ostrel::bundles::BundleInfo info;
  std::string error;
  bool connectionError = false;  // the attempts ran out on connection errors
};

template <class T>
struct BundleOperationResult {
  bool done = false;
  std::optional<T> value;
  std::string error;  // empty unless failed
  bool connectionError = false;  // the error is the connection's (no answer)
  std::vector<BundleFailure> failures;  // DownloadBundles: each bundle not installed
  bool ok() const { return done && value.has_value() && error.empty(); }
};

struct DownloadedManifest {
  ostrel::bundles::Manifest manifest;
  std::string text;  // the body as received
};

class WebRequestBundleDownloader {
 public:
  static constexpr std::uint64_t kMaxManifestBytes = 16u << 20;

  using BundleInfo = ostrel::bundles::BundleInfo;
  using Manifest = ostrel::bundles::Manifest;
  using ProgressCallback = std::function<void(const DownloadProgress&)>;

  // useCache is not used: bundles always go to the cache.
  WebRequestBundleDownloader(const std::string& baseUri, int maxTaskCount, bool useCache = true);

  const std::string& BaseUri() const { return baseUri; }
  // Throws MOSK::Common::NotSupportedException "Invalid uri:<uri>" for a URI
  // IsAllowedAbsoluteUri refuses.
  void SetBaseUri(const std::string& uri);
  int MaxTaskCount() const { return maxTaskCount; }
  // 0 or less: twice the processor count; at least 1.
  void SetMaxTaskCount(int value);

  // https and file URLs (no "jar:" inside); http only when the bundle
  // settings allow it; everything else, relative addresses included, refused.
  static bool IsAllowedAbsoluteUri(const std::string& uri);
  // The relative path percent-encoded part by part.
  std::string GetAbsoluteUri(const std::string& relativePath) const;
  static std::string EscapePath(const std::string& path);
  // For a file URL, the local path; else the URI's text joined the same way.
  std::string GetAbsolutePath(const std::string& relativePath) const;

  // GETs and parses the manifest. Nothing is written: CommitManifest stores
  // it once its bundles are installed.
  ostrel::Routine DownloadManifest(std::string relativePath, bool writeToStorableDir,
                                   std::shared_ptr<BundleOperationResult<DownloadedManifest>> result);
  // Writes the manifest into the writable folder, an existing one kept as
  // "<name>.bak". False (logged) on a file-system error.
  static bool CommitManifest(const std::string& relativePath, const std::string& text, std::string* error = nullptr);

  // The manifest's bundles that are neither cached nor in the shipped folder
  // (unless `includeShipped`) nor in the writable folder, in manifest order.
  // Gives the frame back every 0.15 s of real time.
  static ostrel::Routine GetDownloadList(Manifest manifest, bool includeShipped,
                                  std::shared_ptr<BundleOperationResult<std::vector<BundleInfo>>> result);

  // Fetches the bundles, at most MaxTaskCount at a time, reporting progress
  // every frame. The value is true once every bundle is installed; otherwise
  // `failures` names each bundle left out and `error` sums them up.
  ostrel::Routine DownloadBundles(std::vector<BundleInfo> bundles, ProgressCallback onProgress,
                                  std::shared_ptr<BundleOperationResult<bool>> result);

 private:
  std::string baseUri;
  int maxTaskCount = 1;
};
