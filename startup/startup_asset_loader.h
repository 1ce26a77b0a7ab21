#pragma once
// The two bundle loaders of the application object (downloaded bundles in
// the writable folder, shipped bundles in the read-only folder). The content
// library's AssetLoader serves this through an adapter once it is below this
// library; until then BundleFolderLoader reads the folder through the bundle
// layer's resource service, registered as "StorableDir" or "ReadOnlyDir".

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bundles/asset_bundle.h"
#include "platform/bundles/resource_service.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace MOSK::VARN {

class IStartupAssetLoader {
 public:
  virtual ~IStartupAssetLoader() = default;
  // Opens the bundles (and their dependencies); ErrorOccurred tells whether it failed.
  virtual ostrel::Routine CoroutineLoadAssetBundles(int priority, std::vector<std::string> assetBundleNames) = 0;
  virtual bool ErrorOccurred() const = 0;
  // The opened bundle; null when this loader has not opened one of that name.
  virtual std::shared_ptr<ostrel::bundles::AssetBundle> GetBundle(const std::string& assetBundleName) const = 0;
  virtual void UnloadAll() = 0;

  template <class T>
  std::shared_ptr<T> GetAsset(const std::string& assetBundleName, const std::string& assetName) const {
    auto bundle = GetBundle(assetBundleName);
    return bundle ? bundle->GetAsset<T>(assetName) : nullptr;
  }
};

class BundleFolderLoader : public ostrel::Behaviour, public IStartupAssetLoader {
 public:
  enum class AssetBundleLoadLocation { StorableDir = 0, ReadOnlyDir = 1 };
  AssetBundleLoadLocation LoadLocation = AssetBundleLoadLocation::StorableDir;

  ostrel::Routine CoroutineLoadAssetBundles(int priority, std::vector<std::string> assetBundleNames) override;
  bool ErrorOccurred() const override { return _errorOccurred; }
  std::shared_ptr<ostrel::bundles::AssetBundle> GetBundle(const std::string& assetBundleName) const override;
  void UnloadAll() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<ostrel::bundles::ResourceService> _resources;
  std::map<std::string, std::shared_ptr<ostrel::bundles::AssetBundle>> _bundles;
  bool _errorOccurred = false;
};

}  // namespace MOSK::VARN
