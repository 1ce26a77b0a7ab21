#pragma once
// The bundle cache below the writable folder: one file per bundle name and
// SHA-256 ("<cache>/<name with '/' as '%2F'>/<sha256>"), written only by
// Install after the size, the hash and the archive of the staged file were
// checked. Queries go by size (the name is the hash); the bytes are hashed
// again when a bundle is opened (Verify), and a cached file that fails is
// evicted so that the next pass fetches it again. The shipped and writable
// folders are checked by size and hash.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bundles/manifest.h"

namespace ostrel::bundles {

class BundleCache {
 public:
  // Bundles are read whole; none may be larger.
  static constexpr std::uint64_t kMaxBundleBytes = 512ull << 20;

  static std::string PathFor(const BundleInfo& info);
  static bool IsCached(const BundleInfo& info);
  // Removes every cached bundle. False (and the cache as far as it got) when
  // a file could not be removed.
  static bool Clear();

  // A fresh staging file name in the cache's staging folder (created).
  static std::string NewStagingPath(const BundleInfo& info);
  static std::string StagingFolder();
  // Removes what an interrupted pass left in the staging folder.
  static void ClearStaging();
  // Moves a staged download into the cache when its size and SHA-256 match
  // `info`. The staging file is gone afterwards either way; on failure the
  // cache is as it was and `error` says why.
  static bool Install(const BundleInfo& info, const std::string& stagingPath, std::string* error = nullptr);

  // The bundle's file in the shipped folder, or in the writable folder, with
  // the manifest's size and hash.
  static bool IsInReadOnlyFolder(const BundleInfo& info);
  static bool IsInWritableFolder(const BundleInfo& info);

  // Whether the file has exactly this size and SHA-256; `error` says why not.
  static bool Matches(const BundleInfo& info, const std::string& path, std::string* error = nullptr);
  // The same for bytes already read, and (with checkArchive) their archive readable.
  static bool Verify(const BundleInfo& info, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                     bool checkArchive = true);
  // Removes the cached copy (a damaged one); true when none is left.
  static bool Evict(const BundleInfo& info);
};

}  // namespace ostrel::bundles
