/*
 * Runs one pass that makes the cache hold the bundles of a manifest, either from the shipped
 * folder or from the server. Control goes from location to manifest, then to the list of missing
 * bundles, the download, and last the commit of the manifest. A server pass that gets no manifest
 * falls back to those stored locally. The order carries the main rule: a fetched manifest is
 * committed and remembered after its bundles are in, so an interrupted pass leaves the earlier
 * state in force. Outcomes are kept in the component's fields for the caller to read once the
 * routine has ended.
 */
#include "startup/assets_downloader.h"

#include <cmath>
#include <memory>

#include "content/globals.h"
#include "foundation/exceptions.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/engine/io/file.h"
#include "platform/engine/text/format.h"
#include "platform/engine/web/web_request.h"
#include "startup/ui_startup_process.h"
#include "startup/web_request_bundle_downloader.h"

namespace MOSK::VARN {

using Common::MOSKDebug;
using Common::MOSKPlayerPrefs;
using ostrel::bundles::BundleSettings;
using ostrel::bundles::Manifest;

namespace {

// A function-local static is built on first use, so a call made during static initialisation
// elsewhere still finds a live string. The reference lets the setter write to it.
std::string& serverUrl() {
  static std::string url;
  return url;
}

// The version becomes part of the server path and decides whether a preference key exists, so a
// version that could not be read must not get that far.
bool UsableVersion(const std::string& version) { return !version.empty() && version != "err"; }

// Null when no screen exists, so a pass also runs without one. Callers ask again after a wait
// instead of keeping the pointer, since the screen may be gone by then.
UIStartupProcess* LoadingScreen() {
  return UIStartupProcess::IsInitialized() ? UIStartupProcess::Instance() : nullptr;
}

// Clears the flag however the routine ends (also when it is stopped).
struct DownloadingFlag {
  // Refers to a field of the component, and the destructor writes through it when the coroutine
  // frame goes, so the component must outlive that frame.
  bool& flag;
  explicit DownloadingFlag(bool& f) : flag(f) { flag = true; }
  ~DownloadingFlag() { flag = false; }
};

}  // namespace

std::string AssetsDownloader::AssetBundlesURL() { return serverUrl(); }
void AssetsDownloader::SetAssetBundlesURL(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  serverUrl() = std::move(url);
}

// An empty key tells the callers to neither read nor write a remembered manifest.
std::string AssetsDownloader::CachedManifestKey() {
  return UsableVersion(Common::Version::RawVersion()) ? Globals::PREF_CURRENT_VERSION_CACHED_MANIFEST() : "";
}

std::string AssetsDownloader::DownloadSizeText(std::int64_t bytes) {
  // 1572864 bytes are 1.5 MB and give "2"; 2621440 bytes are 2.5 MB and also give "2", the even
  // neighbour. Anything up to half a megabyte shows as "0".
  const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
  return std::to_string(static_cast<long long>(ostrel::RoundHalfToEven(megabytes)));
}

namespace {

// Drops the reason for a failure, because here an unusable value is about to be overwritten and
// needs no log entry.
std::optional<Manifest> ParseQuietly(const std::string& text) { return Manifest::Parse(text); }

// A manifest file of a bundle folder, or nothing (logged when it is there but unusable).
std::optional<Manifest> ManifestFile(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  const std::string path = ostrel::Path::Combine(folder, BundleSettings::ManifestFileName());
  if (!ostrel::File::Exists(path)) return std::nullopt;
  // The size is checked before the read, so an oversized file is not pulled into memory. The limit
  // is the one the downloader declares for manifests.
  const auto size = ostrel::File::Size(path);
  if (!size || *size > WebRequestBundleDownloader::kMaxManifestBytes) {
    MOSKDebug::LogError("The manifest " + path + " is unreadable or too large");
    return std::nullopt;
  }
  std::string why;
  auto manifest = Manifest::Parse(ostrel::File::ReadAllText(path).value_or(""), &why);
  if (!manifest) MOSKDebug::LogError("The manifest " + path + " is unusable: " + why);
  return manifest;
}

}  // namespace

// A missing value is normal on a first start and stays silent; one that does not parse is logged
// and then treated as missing.
std::optional<Manifest> AssetsDownloader::CachedManifest() {
  const std::string key = CachedManifestKey();
  if (key.empty() || !MOSKPlayerPrefs::HasKey(key)) return std::nullopt;
  std::string why;
  auto manifest = Manifest::Parse(MOSKPlayerPrefs::GetString(key, ""), &why);
  if (!manifest) MOSKDebug::LogError("The cached manifest of this version is unusable and is ignored: " + why);
  return manifest;
}

void AssetsDownloader::SetCachedJSONForManifest(const Manifest& manifest) {
  const std::string key = CachedManifestKey();
  if (key.empty()) return;
  // Written once; only a value that does not parse is replaced.
  if (MOSKPlayerPrefs::HasKey(key) && ParseQuietly(MOSKPlayerPrefs::GetString(key, ""))) return;
  // Stores the manifest serialised again from its parsed form, not the downloaded text, so the two
  // can differ in layout.
  MOSKPlayerPrefs::SetString(key, manifest.ToJson());
}

std::string AssetsDownloader::GetServerAssetBundlesPath(bool isStreamingAssets) {
  // The folder is escaped because a space or '#' in its name would otherwise break the file URL.
  if (isStreamingAssets)
    return "file://" + WebRequestBundleDownloader::EscapePath(ostrel::Path::GetFullPath(BundleSettings::ReadOnlyFolder())) + "/";
  if (serverUrl().empty()) return "";
  return serverUrl() + "/varn/prod/" + GetPlatformName() + "/" + Common::Version::RawVersion() + "/";
}

// Stopping the routines comes last, since the pass itself may be among them: state, log and popup
// must be in place before that.
void AssetsDownloader::FailPass(StartupProblem problem) {
  _failed = true;
  _problem = problem;
  MOSKDebug::LogError(std::string("No usable asset-bundle manifest (") + StartupProblemName(problem) +
                      "): start-up cannot go on");
  if (auto* screen = LoadingScreen()) screen->ShowNoConnectionFailPopup(problem);
  ostrel::Behaviour* owner = routineOwner ? routineOwner.get() : this;
  owner->StopAllCoroutines();
}

void AssetsDownloader::GoOnWithout(StartupProblem problem, const std::string& what) {
  // Keeps the graver of the two causes, so a later lesser problem does not hide an earlier one.
  // Ending the pass is left to the caller.
  _problem = Worse(_problem, problem);
  MOSKDebug::LogError(what + " (" + StartupProblemName(problem) + "): the start goes on with the bundles at hand");
  if (auto* screen = LoadingScreen()) screen->ShowProblemNotice(problem);
}

ostrel::Routine AssetsDownloader::CoroutineDownloadAssetBundles(bool isStreamingAssets) {
  // Set before the first exit, so the early returns below clear the flag too.
  DownloadingFlag downloading(_isDownloading);
  _failed = false;
  _problem = StartupProblem::None;
  // Partial files of an interrupted pass are of no use.
  ostrel::bundles::BundleCache::ClearStaging();
  const std::string version = Common::Version::RawVersion();
  // The shipped location does not contain the version, so that pass goes on without a usable one.
  if (!isStreamingAssets && !UsableVersion(version)) {
    MOSKDebug::LogError("The application version \"" + version + "\" is unusable: no asset bundles from the server");
    co_return;
  }
  const std::string manifestName = BundleSettings::ManifestFileName();
  std::unique_ptr<WebRequestBundleDownloader> downloader;
  const std::string location = GetServerAssetBundlesPath(isStreamingAssets);
  if (!location.empty()) {
    try {
      // A task count of 0 leaves the choice to the downloader, which derives it from the number of
      // hardware threads.
      downloader = std::make_unique<WebRequestBundleDownloader>(location, 0);
    } catch (const Common::NotSupportedException& e) {
      // A refused address leaves the downloader null. The pass continues and can still be served
      // by a local manifest.
      MOSKDebug::LogError(e.what());
    }
  }

  std::optional<Manifest> manifest;
  std::string downloadedText;  // committed and remembered once its bundles are in
  // Why no manifest came from the location (None when one did, or none was asked for).
  StartupProblem fetchProblem = StartupProblem::None;
  // The shipped folder is read through a file URL, so network reachability does not matter for it.
  const bool online = isStreamingAssets || ostrel::NetworkStatus::Reachability() != ostrel::NetworkReachability::NotReachable;
  if (downloader && online) {
    auto result = std::make_shared<BundleOperationResult<DownloadedManifest>>();
    auto fetch = downloader->DownloadManifest(manifestName, true, result);
    co_await std::move(fetch);
    if (!result->ok()) {
      const bool missing =
          result->error.find("403") != std::string::npos || result->error.find("404") != std::string::npos;
      if (missing)
        MOSKDebug::LogError(isStreamingAssets ? "No Assetbundles found in StreamingAssets folder"
                                              : "Assetbundles are missing from the server!");
      MOSKDebug::LogError(result->error);
      // Nothing shipped is a build without shipped bundles, not a damage.
      if (!(isStreamingAssets && missing))
        fetchProblem = ClassifyFetchFailure(isStreamingAssets, result->connectionError, result->error);
    } else {
      manifest = result->value->manifest;
      downloadedText = result->value->text;
    }
  } else if (!isStreamingAssets) {
    // Also reached with the network up when no server is configured or its address was refused.
    fetchProblem = StartupProblem::Offline;
  }

  if (!manifest) {
    if (isStreamingAssets) {
      if (fetchProblem != StartupProblem::None) GoOnWithout(fetchProblem, "The shipped manifest is unusable");
      co_return;
    }
    // The remembered manifest, else the one in use, else the shipped one.
    manifest = CachedManifest();
    if (!manifest) manifest = ManifestFile(BundleSettings::WritableFolder());
    if (!manifest) manifest = ManifestFile(BundleSettings::ReadOnlyFolder());
    if (!manifest) {
      FailPass(fetchProblem == StartupProblem::None ? StartupProblem::Offline : fetchProblem);
      co_return;
    }
  }

  // The bundles to fetch. The server pass takes bundles the shipped folder
  // already holds from there.
  std::vector<ostrel::bundles::BundleInfo> list;
  auto listResult = std::make_shared<BundleOperationResult<std::vector<ostrel::bundles::BundleInfo>>>();
  auto walk = WebRequestBundleDownloader::GetDownloadList(*manifest, isStreamingAssets, listResult);
  co_await std::move(walk);
  if (listResult->ok()) list = *listResult->value;
  if (list.empty()) {
    // Empty text means the manifest came from local storage and there is nothing new to commit. A
    // fetched one is committed even when no bundle was missing.
    if (!downloadedText.empty()) {
      WebRequestBundleDownloader::CommitManifest(manifestName, downloadedText);
      SetCachedJSONForManifest(*manifest);
    }
    co_return;
  }
  // A failed manifest fetch alone does not end the pass here: with a downloader and a network, the
  // bundles of the fallback manifest are still tried.
  if (!downloader || !online) {
    // Bundles are missing and the location cannot be reached.
    GoOnWithout(fetchProblem == StartupProblem::None ? StartupProblem::Offline : fetchProblem,
                std::to_string(list.size()) + " asset bundles are missing and cannot be fetched");
    co_return;
  }

  // Copying shipped bundles costs no traffic, so the player is asked in the server pass alone,
  // with the sum of the declared sizes.
  if (!isStreamingAssets) {
    std::int64_t bytes = 0;
    for (const auto& info : list) bytes += info.size;
    if (auto* screen = LoadingScreen()) {
      auto popup = screen->ShowAdditionalDownloadPopup(DownloadSizeText(bytes));
      co_await std::move(popup);
    }
  }

  auto* screen = LoadingScreen();
  if (screen) screen->UpdateLoadingStatusText(isStreamingAssets ? "Caching Provided Assets..." : "Downloading New Assets...");
  // Lives in the coroutine frame, so the callback's reference stays valid across the wait below.
  // It keeps the last reported total for the closing 100% line.
  double totalMB = 0;
  auto onProgress = [&totalMB](const DownloadProgress& progress) {
    totalMB = progress.GetTotalSize(UNIT::MB);
    if (auto* s = LoadingScreen()) s->UpdateLoadingPercentageText(progress.GetCompletedSize(UNIT::MB), totalMB);
  };
  auto result = std::make_shared<BundleOperationResult<bool>>();
  auto download = downloader->DownloadBundles(list, onProgress, result);
  co_await std::move(download);
  if (!result->ok()) {
    // The old writable manifest stays and nothing is remembered, so the next
    // start tries these bundles again.
    StartupProblem problem = StartupProblem::None;
    // Each failure is logged with its own cause, while the screen gets the worst: one offline
    // bundle and one that hit a full disk are shown as out of space.
    for (const BundleFailure& failure : result->failures) {
      const StartupProblem cause = ClassifyFetchFailure(isStreamingAssets, failure.connectionError, failure.error);
      MOSKDebug::LogError("Asset bundle " + failure.info.file + " was not installed (" + StartupProblemName(cause) +
                          "): " + failure.error);
      problem = Worse(problem, cause);
    }
    // Covers a failed download that lists no single bundle, so that the notice still names a
    // cause.
    if (problem == StartupProblem::None) problem = isStreamingAssets ? StartupProblem::DamagedInstallation : StartupProblem::ServerError;
    GoOnWithout(problem, "Asset bundle download failed: " + result->error);
    co_return;
  }
  if (auto* s = LoadingScreen()) s->UpdateLoadingPercentageText(totalMB, totalMB);
  // Committing after the download keeps the writable manifest from naming bundles that did not
  // arrive.
  if (!downloadedText.empty()) {
    WebRequestBundleDownloader::CommitManifest(manifestName, downloadedText);
    SetCachedJSONForManifest(*manifest);
  }
}

}  // namespace MOSK::VARN
