#pragma once
// Brings the bundle cache up to date for the running version, from the
// shipped folder or from the bundle server, and remembers the manifest of the
// first pass of the version that succeeded ("CACHED_MANIFEST_" + raw version)
// so that later starts work offline. A bundle that cannot be installed does
// not stop the start: the pass goes on with what the cache and the shipped
// folder hold, keeps the old writable manifest, names the cause in the log and
// on the loading screen, and the next start tries again. Only a server pass
// without any usable manifest (fetched, remembered, in use or shipped) shows
// the no-connection popup and stops the routines of the application object.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/bundles/manifest.h"
#include "startup/startup_problem.h"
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
  // Why the last pass left bundles out or stopped (None when it did neither).
  StartupProblem Problem() const { return _problem; }

  // The behaviour whose routines a failed pass stops (the application
  // object); this component's own when unset.
  ostrel::Ref<ostrel::Behaviour> routineOwner;

  ostrel::Routine CoroutineDownloadAssetBundles(bool isStreamingAssets);

  // Stores the manifest unless a usable one is remembered for this version.
  static void SetCachedJSONForManifest(const ostrel::bundles::Manifest& manifest);
  // The remembered manifest; nothing when absent or unusable (logged).
  static std::optional<ostrel::bundles::Manifest> CachedManifest();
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
  void FailPass(StartupProblem problem);
  void GoOnWithout(StartupProblem problem, const std::string& what);
  bool _isDownloading = false;
  bool _failed = false;
  StartupProblem _problem = StartupProblem::None;
};

}  // namespace MOSK::VARN
