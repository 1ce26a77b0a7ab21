/*
 * Lists, fetches and records the asset bundles of one location. The expected path is
 * DownloadManifest, then GetDownloadList to find what is missing, DownloadBundles to fetch that
 * list, and CommitManifest once the bundles are installed. The three routines can run over many
 * frames and report through a shared result whose done flag is set last. They take their arguments
 * by value because the caller's own may be gone before they end. DownloadManifest and
 * DownloadBundles also read the object's settings, so it must outlive them; the other two are
 * static.
 */
#include "startup/web_request_bundle_downloader.h"

#include <chrono>
#include <thread>

#include "foundation/exceptions.h"
#include "foundation/moskdebug.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_fetch.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/text/format.h"
#include "platform/engine/text/utf.h"
#include "platform/engine/web/web_request.h"

using ostrel::bundles::BundleCache;
using ostrel::bundles::BundleFetch;
using ostrel::bundles::BundleSettings;

namespace {

bool IsFileUrl(const std::string& uri) { return ostrel::EqualsAsciiIgnoreCase(uri.substr(0, 7), "file://"); }

// Adds a slash only when the base doesn't end in one: "a/b" and "a/b/" with "c" both give "a/b/c".
// An empty base leaves the relative path as it is.
std::string Join(const std::string& base, const std::string& relativePath) {
  if (base.empty() || base.back() == '/') return base + relativePath;
  return base + "/" + relativePath;
}

}  // namespace

// Each part percent-encoded, the slashes kept.
std::string WebRequestBundleDownloader::EscapePath(const std::string& path) {
  // For "a/b/" the loop appends "a", a slash, "b", a slash and an empty last part, so double and
  // trailing slashes survive.
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    out += ostrel::WebRequest::EscapeURL(std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

WebRequestBundleDownloader::WebRequestBundleDownloader(const std::string& uri, int maxTasks, bool) {
  SetBaseUri(uri);
  SetMaxTaskCount(maxTasks);
}

void WebRequestBundleDownloader::SetBaseUri(const std::string& uri) {
  // Checked before the assignment, so a refused URI leaves the earlier one in place.
  if (!IsAllowedAbsoluteUri(uri))
    throw MOSK::Common::NotSupportedException("Invalid uri:" + (uri.empty() ? std::string("null") : uri));
  baseUri = uri;
}

void WebRequestBundleDownloader::SetMaxTaskCount(int value) {
  // hardware_concurrency may return 0 when the count is unknown, which gives 2 * 0 = 0. The next
  // line lifts that to 1: with a limit of 0, DownloadBundles would start no fetch and wait for
  // ever.
  if (value <= 0) value = 2 * static_cast<int>(std::thread::hardware_concurrency());
  maxTaskCount = value < 1 ? 1 : value;
}

bool WebRequestBundleDownloader::IsAllowedAbsoluteUri(const std::string& uri) {
  return BundleSettings::IsAllowedUrl(uri);
}

std::string WebRequestBundleDownloader::GetAbsoluteUri(const std::string& relativePath) const {
  return Join(baseUri, EscapePath(relativePath));
}

std::string WebRequestBundleDownloader::GetAbsolutePath(const std::string& relativePath) const {
  // The base is percent-decoded because file calls need real names, while the relative path was
  // never encoded: a base path "My%20Data" and "a b" give "My Data/a b".
  if (IsFileUrl(baseUri)) return Join(ostrel::WebRequest::UnEscapeURL(baseUri.substr(7)), relativePath);
  return Join(baseUri, EscapePath(relativePath));
}

ostrel::Routine WebRequestBundleDownloader::DownloadManifest(
    std::string relativePath, bool, std::shared_ptr<BundleOperationResult<DownloadedManifest>> result) {
  const std::string url = GetAbsoluteUri(relativePath);
  // A missing local file reads like a missing file on a server.
  if (IsFileUrl(url) && !ostrel::File::Exists(GetAbsolutePath(relativePath))) {
    // connectionError stays false here: a missing file is an answer, so the caller can tell it
    // from being offline.
    result->error = "404 Not Found: " + GetAbsolutePath(relativePath);
    result->done = true;
    co_return;
  }
  auto request = BundleSettings::NewRequest(url, BundleSettings::AttemptTimeouts().front());
  // An endless answer is cut off as soon as it passes the bound.
  request->maxBodySize = kMaxManifestBytes;
  auto op = request->SendWebRequest();
  co_await op;
  if (request->result() == ostrel::WebRequest::Result::ProtocolError) {
    result->error = std::to_string(request->responseCode()) + " " + request->error();
  } else if (request->result() != ostrel::WebRequest::Result::Success) {
    result->error = request->error();
    // Tells a connection failure from the others; an HTTP error status, handled above, leaves the
    // flag false because the server did answer.
    result->connectionError = request->result() == ostrel::WebRequest::Result::ConnectionError;
  } else {
    {
      DownloadedManifest downloaded;
      downloaded.text = request->downloadHandler().text();
      std::string why;
      auto manifest = ostrel::bundles::Manifest::Parse(downloaded.text, &why);
      if (manifest) {
        downloaded.manifest = std::move(*manifest);
        result->value = std::move(downloaded);
      } else {
        result->error = "bad manifest from " + url + ": " + why;
      }
    }
  }
  result->done = true;
}

bool WebRequestBundleDownloader::CommitManifest(const std::string& relativePath, const std::string& text,
                                                std::string* error) {
  const std::string folder = BundleSettings::WritableFolder();
  const std::string target = ostrel::Path::Combine(folder, relativePath);
  const std::string backup = target + ".bak";
  auto fail = [&](const std::string& what) {
    const std::string message = what + ": " + ostrel::File::LastError();
    if (error) *error = message;
    MOSK::Common::MOSKDebug::LogError(message);
    return false;
  };
  if (!ostrel::Directory::CreateDirectory(ostrel::Path::GetDirectoryName(target)))
    return fail("Cannot create " + folder);
  if (ostrel::File::Exists(target)) {
    // An unchanged manifest is left alone. Going on would copy it over the backup and lose the
    // previous, different one.
    if (ostrel::File::ReadAllText(target) == text) return true;
    if (!ostrel::File::Copy(target, backup, true)) return fail("Cannot keep " + target + " as " + backup);
  }
  if (!ostrel::File::WriteAllAtomic(target, text)) return fail("Cannot write " + target);
  return true;
}

ostrel::Routine WebRequestBundleDownloader::GetDownloadList(
    Manifest manifest, bool includeShipped, std::shared_ptr<BundleOperationResult<std::vector<BundleInfo>>> result) {
  using Clock = std::chrono::steady_clock;
  std::vector<BundleInfo> list;
  auto sliceStart = Clock::now();
  for (const BundleInfo& info : manifest.bundles()) {
    // With includeShipped set, a copy in the read-only folder doesn't count as present, so the
    // bundle is listed unless it is cached or in the writable folder.
    const bool present = BundleCache::IsCached(info) ||
                         (!includeShipped && BundleCache::IsInReadOnlyFolder(info)) ||
                         BundleCache::IsInWritableFolder(info);
    if (!present) list.push_back(info);
    if (Clock::now() - sliceStart > std::chrono::milliseconds(150)) {
      co_await ostrel::NextFrame{};
      sliceStart = Clock::now();
    }
  }
  result->value = std::move(list);
  result->done = true;
}

ostrel::Routine WebRequestBundleDownloader::DownloadBundles(std::vector<BundleInfo> bundles, ProgressCallback onProgress,
                                                            std::shared_ptr<BundleOperationResult<bool>> result) {
  struct Task {
    std::unique_ptr<BundleFetch> fetch;
    size_t attempt = 0;
  };
  const std::vector<int> timeouts = BundleSettings::AttemptTimeouts();
  std::int64_t total = 0;
  std::int64_t completed = 0;
  std::vector<BundleInfo> toFetch;
  for (const BundleInfo& info : bundles) {
    // The total covers cached bundles too, so progress starts at what is already there: 30 MB
    // cached out of 100 MB shows 30 from the first report.
    total += info.size;
    if (BundleCache::IsCached(info)) {
      completed += info.size;
    } else {
      toFetch.push_back(info);
    }
  }
  DownloadProgress progress(total, completed);
  progress.SetTotalSize(total);
  progress.SetCompletedSize(completed);
  if (onProgress) onProgress(progress);
  co_await ostrel::NextFrame{};

  std::vector<Task> tasks;
  size_t next = 0;
  auto startTask = [&](const BundleInfo& info, size_t attempt) {
    Task task;
    task.attempt = attempt;
    task.fetch = std::make_unique<BundleFetch>(info, GetAbsoluteUri(info.file), timeouts[attempt]);
    task.fetch->Start();
    return task;
  };
  for (;;) {
    while (static_cast<int>(tasks.size()) < maxTaskCount && next < toFetch.size()) {
      tasks.push_back(startTask(toFetch[next], 0));
      ++next;
    }
    // Counted afresh each frame and never added to completed. A bundle of 200 bytes at progress
    // 0.25 adds 50; when its attempt is restarted, those 50 drop out again.
    std::int64_t inFlight = 0;
    // Runs backwards because erasing entry i shifts only later entries, which were already polled.
    for (size_t i = tasks.size(); i-- > 0;) {
      Task& task = tasks[i];
      const BundleInfo& info = task.fetch->info();
      switch (task.fetch->Poll()) {
        case BundleFetch::Outcome::Running:
          inFlight += static_cast<std::int64_t>(static_cast<double>(task.fetch->progress()) * static_cast<double>(info.size));
          break;
        case BundleFetch::Outcome::Installed:
          completed += info.size;
          tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        case BundleFetch::Outcome::Retryable: {
          ostrel::Debug::LogWarning(ostrel::Format("AssetBundleLoader: AssetBundle {0} failed to download from {1}. {2}",
                                                   info.file, task.fetch->url(), task.fetch->error()));
          if (task.attempt + 1 < timeouts.size()) {
            // info refers into the fetch that the assignment below destroys, so a copy has to be
            // taken first. Attempts count from 0: with three time-outs, attempts 0, 1 and 2 run
            // before the bundle is given up.
            const BundleInfo again = info;
            task = startTask(again, task.attempt + 1);
            break;
          }
          // Recorded before the erase, which invalidates both info and task.
          result->failures.push_back({info,
                                      "could not be downloaded after " + std::to_string(timeouts.size()) +
                                          " attempts: " + task.fetch->error(),
                                      true});
          tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
        case BundleFetch::Outcome::Failed:
          // Done with it: the start goes on without it (its size is not
          // counted, so a pass with a failure never shows 100 %).
          result->failures.push_back({info, task.fetch->error(), false});
          tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
          break;
      }
    }
    progress.SetCompletedSize(completed + inFlight);
    if (onProgress) onProgress(progress);
    // Tested after the report, so the last callback carries the final figures. With nothing to
    // fetch, the loop ends in its first pass.
    if (tasks.empty() && next >= toFetch.size()) break;
    co_await ostrel::NextFrame{};
  }
  if (result->failures.empty()) {
    result->value = true;
  } else {
    result->error = std::to_string(result->failures.size()) + " of " + std::to_string(bundles.size()) +
                    " asset bundles were not installed; the first: " + result->failures.front().info.file + ": " +
                    result->failures.front().error;
  }
  result->done = true;
}
