#pragma once
// The bundle cache below the writable folder: one file per bundle name and
// SHA-256 ("<cache>/<name with '/' as '%2F'>/<sha256>"), written only by
// Install after the size and the hash of the staged file matched the
// manifest. Queries never hash cached files again (the name is the hash);
// the shipped and writable folders are checked by size and hash.

#include <string>

#include "platform/bundles/manifest.h"

namespace ostrel::bundles {

class BundleCache {
 public:
  static std::string PathFor(const BundleInfo& info);
  static bool IsCached(const BundleInfo& info);
  // Removes every cached bundle. False (and the cache as far as it got) when
  // a file could not be removed.
  static bool Clear();

  // A fresh staging file name in the cache's staging folder (created).
  static std::string NewStagingPath(const BundleInfo& info);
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
};

}  // namespace ostrel::bundles
