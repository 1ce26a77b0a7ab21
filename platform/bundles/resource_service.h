#pragma once
// The resource service of one bundle folder: its manifest (which bundle
// holds which asset, which bundles a bundle needs) and the bundles opened
// from it. LoadBundles opens the named bundles and their dependencies,
// dependencies first, on a later frame; bundles still open are reused.
// Services are registered by name ("StorableDir", "ReadOnlyDir").
//
// Where a bundle is read from: with the cache, the cached copy of its name
// and hash, else its file in the folder; without, the file in the folder.
// Files outside the cache are checked against the manifest's size and hash.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundles/asset_bundle.h"
#include "platform/bundles/manifest.h"
#include "platform/engine/core/async_operation.h"

namespace ostrel::bundles {

class BundleLoadOperation : public AsyncOperation {
 public:
  bool ok() const { return isDone() && error_.empty(); }
  // Empty on success and while running.
  const std::string& error() const { return error_; }
  // The opened bundles, dependencies first; empty on failure.
  const std::vector<std::shared_ptr<AssetBundle>>& bundles() const { return bundles_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  friend class ResourceService;
  std::vector<std::string> names_;
  std::string error_;
  std::vector<std::shared_ptr<AssetBundle>> bundles_;
  void Finish() { Complete(); }
};

class ResourceService : public std::enable_shared_from_this<ResourceService> {
 public:
  // Reads `folder`/manifest.json; null with the reason when it is missing or
  // does not parse.
  static std::shared_ptr<ResourceService> Create(std::string folder, bool useCache, std::string* error = nullptr);

  const std::string& folder() const { return folder_; }
  const Manifest& manifest() const { return manifest_; }
  // The bundle whose manifest entry lists the asset, or null.
  const BundleInfo* BundleOfAsset(std::string_view assetName) const;

  // Completes on the next frame's early update; higher priorities first
  // within a frame. Fails as a whole (no bundle kept) when a name is unknown
  // or a bundle cannot be opened.
  std::shared_ptr<BundleLoadOperation> LoadBundles(std::vector<std::string> names, int priority = 0);
  // The same work at once (tools, tests without frames).
  std::shared_ptr<BundleLoadOperation> LoadBundlesNow(std::vector<std::string> names);

  // The file a bundle would be read from ("" when there is none).
  std::string LocateBundle(const BundleInfo& info) const;

  ResourceService(std::string folder, Manifest manifest, bool useCache);

 private:
  void Run(BundleLoadOperation& op);

  std::string folder_;
  Manifest manifest_;
  bool useCache_;
  std::map<std::string, std::weak_ptr<AssetBundle>, std::less<>> open_;
};

class ServiceRegistry {
 public:
  static void Register(const std::string& name, std::shared_ptr<ResourceService> service);
  static std::shared_ptr<ResourceService> Find(std::string_view name);
  static void Unregister(std::string_view name);
  static void Clear();
};

}  // namespace ostrel::bundles
