#pragma once
// Brings the bundle cache up to date for the running version, from the
// shipped folder or from the bundle server, and remembers the first manifest
// of the version ("CACHED_MANIFEST_" + raw version) so that later starts
// work offline. A pass that fails (no manifest anywhere, a bundle that does
// not download) shows the no-connection popup and stops the routines of the
// application object; the cache and the writable manifest stay as they were.

#include <cstdint>
#include <string>

#include "platform/bundles/manifest.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"

namespace MOSK::VARN {

class AssetsDownloader : public ostrel::Behaviour {
 public:
  // The server's host and bucket, without the trailing folders ("" when no
  // server is configured: the server pass then works offline).
  static std::string AssetBundlesURL();
  static void SetAssetBundlesURL(std::string url);

  bool IsDownloading() const { return _isDownloading; }
  // The last pass showed the no-connection popup and stopped the routines.
  bool Failed() const { return _failed; }

  // The behaviour whose routines a failed pass stops (the application
  // object); this component's own when unset.
  ostrel::Ref<ostrel::Behaviour> routineOwner;

  ostrel::Routine CoroutineDownloadAssetBundles(bool isStreamingAssets);

  static void SetCachedJSONForManifest(const ostrel::bundles::Manifest& manifest);
  // The read-only folder as a file URL for true; the server location for
  // false ("" when there is none).
  static std::string GetServerAssetBundlesPath(bool isStreamingAssets);
  static std::string GetPlatformName() { return "Android"; }
  // "CACHED_MANIFEST_" + the raw version; "" when the version is unusable.
  static std::string CachedManifestKey();
  // The size the additional-download popup shows: whole megabytes, halves
  // to the even neighbour.
  static std::string DownloadSizeText(std::int64_t bytes);

 private:
  void FailPass();
  bool _isDownloading = false;
  bool _failed = false;
};

}  // namespace MOSK::VARN
