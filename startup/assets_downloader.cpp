#include "startup/assets_downloader.h"

#include <cmath>
#include <memory>

#include "content/globals.h"
#include "foundation/exceptions.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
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

std::string& serverUrl() {
  static std::string url;
  return url;
}

bool UsableVersion(const std::string& version) { return !version.empty() && version != "err"; }

UIStartupProcess* LoadingScreen() {
  return UIStartupProcess::IsInitialized() ? UIStartupProcess::Instance() : nullptr;
}

// Clears the flag however the routine ends (also when it is stopped).
struct DownloadingFlag {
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

std::string AssetsDownloader::CachedManifestKey() {
  return UsableVersion(Common::Version::RawVersion()) ? Globals::PREF_CURRENT_VERSION_CACHED_MANIFEST() : "";
}

std::string AssetsDownloader::DownloadSizeText(std::int64_t bytes) {
  const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
  return std::to_string(static_cast<long long>(ostrel::RoundHalfToEven(megabytes)));
}

void AssetsDownloader::SetCachedJSONForManifest(const Manifest& manifest) {
  const std::string key = CachedManifestKey();
  if (key.empty() || MOSKPlayerPrefs::HasKey(key)) return;
  MOSKPlayerPrefs::SetString(key, manifest.ToJson());
}

std::string AssetsDownloader::GetServerAssetBundlesPath(bool isStreamingAssets) {
  if (isStreamingAssets)
    return "file://" + WebRequestBundleDownloader::EscapePath(ostrel::Path::GetFullPath(BundleSettings::ReadOnlyFolder())) + "/";
  if (serverUrl().empty()) return "";
  return serverUrl() + "/varn/prod/" + GetPlatformName() + "/" + Common::Version::RawVersion() + "/";
}

void AssetsDownloader::FailPass() {
  _failed = true;
  if (auto* screen = LoadingScreen()) {
    screen->ShowNoConnectionFailPopup();
  } else {
    MOSKDebug::LogError("No connection and no cached asset bundles: start-up cannot go on");
  }
  ostrel::Behaviour* owner = routineOwner ? routineOwner.get() : this;
  owner->StopAllCoroutines();
}

ostrel::Routine AssetsDownloader::CoroutineDownloadAssetBundles(bool isStreamingAssets) {
  DownloadingFlag downloading(_isDownloading);
  _failed = false;
  const std::string version = Common::Version::RawVersion();
  if (!isStreamingAssets && !UsableVersion(version)) {
    MOSKDebug::LogError("The application version \"" + version + "\" is unusable: no asset bundles from the server");
    co_return;
  }
  const std::string manifestName = BundleSettings::ManifestFileName();
  std::unique_ptr<WebRequestBundleDownloader> downloader;
  const std::string location = GetServerAssetBundlesPath(isStreamingAssets);
  if (!location.empty()) {
    try {
      downloader = std::make_unique<WebRequestBundleDownloader>(location, 0);
    } catch (const Common::NotSupportedException& e) {
      MOSKDebug::LogError(e.what());
    }
  }

  std::optional<Manifest> manifest;
  std::string downloadedText;  // committed once its bundles are in
  const bool online = isStreamingAssets || ostrel::NetworkStatus::Reachability() != ostrel::NetworkReachability::NotReachable;
  if (downloader && online) {
    auto result = std::make_shared<BundleOperationResult<DownloadedManifest>>();
    auto fetch = downloader->DownloadManifest(manifestName, true, result);
    co_await std::move(fetch);
    if (!result->ok()) {
      if (result->error.find("403") != std::string::npos || result->error.find("404") != std::string::npos)
        MOSKDebug::LogError(isStreamingAssets ? "No Assetbundles found in StreamingAssets folder"
                                              : "Assetbundles are missing from the server!");
      MOSKDebug::LogError(result->error);
    } else {
      manifest = result->value->manifest;
      downloadedText = result->value->text;
      SetCachedJSONForManifest(*manifest);
    }
  }

  if (!manifest) {
    if (isStreamingAssets) co_return;
    const std::string key = CachedManifestKey();
    const std::string cached = key.empty() ? "" : MOSKPlayerPrefs::GetString(key, "");
    std::string why;
    if (!cached.empty()) manifest = Manifest::Parse(cached, &why);
    if (!manifest) {
      if (!cached.empty()) MOSKDebug::LogError("The cached manifest is unusable: " + why);
      FailPass();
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
    if (!downloadedText.empty()) WebRequestBundleDownloader::CommitManifest(manifestName, downloadedText);
    co_return;
  }
  if (!downloader) {
    // Offline with bundles missing from the cache.
    MOSKDebug::LogError("Asset bundles are missing and the bundle server cannot be reached");
    FailPass();
    co_return;
  }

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
  double totalMB = 0;
  auto onProgress = [&totalMB](const DownloadProgress& progress) {
    totalMB = progress.GetTotalSize(UNIT::MB);
    if (auto* s = LoadingScreen()) s->UpdateLoadingPercentageText(progress.GetCompletedSize(UNIT::MB), totalMB);
  };
  auto result = std::make_shared<BundleOperationResult<bool>>();
  auto download = downloader->DownloadBundles(list, onProgress, result);
  co_await std::move(download);
  if (!result->ok()) {
    MOSKDebug::LogError("Asset bundle download failed: " + result->error);
    FailPass();
    co_return;
  }
  if (auto* s = LoadingScreen()) s->UpdateLoadingPercentageText(totalMB, totalMB);
  if (!downloadedText.empty()) WebRequestBundleDownloader::CommitManifest(manifestName, downloadedText);
}

}  // namespace MOSK::VARN
