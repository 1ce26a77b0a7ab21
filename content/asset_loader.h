#pragma once
// The component that opens the asset bundles of one folder: the writable
// folder (downloaded or cached bundles) or the shipped read-only folder. The
// application object has one of each and tries the writable one first.
// Bundles stay open until UnloadAll or the component's destruction.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bundles/asset_bundle.h"
#include "platform/bundles/resource_service.h"
#include "platform/engine/core/component.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/core/routine.h"

namespace MOSK::VARN {

class AssetLoader : public ostrel::Behaviour {
 public:
  enum class AssetBundleLoadLocation : int32_t { StorableDir = 0, ReadOnlyDir = 1 };

  AssetBundleLoadLocation LoadLocation = AssetBundleLoadLocation::StorableDir;

  // Nothing sets it: it reads false.
  bool IsInitialized() const { return _isInitialized; }
  // The last load failed (or the folder has no manifest).
  bool ErrorOccurred() const { return _errorOccurred; }

  // Opens the named bundles and those they depend on. Callers check
  // ErrorOccurred afterwards and fall back to the other loader.
  ostrel::Routine CoroutineLoadAssetBundles(int priority, std::vector<std::string> assetBundleNames);

  // Null when this loader has not opened a bundle of that name; otherwise the
  // bundle's asset of that name and type, or null.
  template <class T>
  std::shared_ptr<T> GetAsset(const std::string& assetBundleName, const std::string& assetName) const {
    std::shared_ptr<ostrel::bundles::AssetBundle> bundle = GetBundle(assetBundleName);
    return bundle ? bundle->GetAsset<T>(assetName) : nullptr;
  }
  std::shared_ptr<ostrel::bundles::AssetBundle> GetBundle(const std::string& assetBundleName) const;

  // Releases every opened bundle.
  void UnloadAll();

  // The resource service of a folder, registered under "StorableDir" or
  // "ReadOnlyDir"; null (with the reason logged) when the folder has no
  // readable manifest.
  static std::shared_ptr<ostrel::bundles::ResourceService> CreateResources(AssetBundleLoadLocation loadLocation);
  static const char* LocationName(AssetBundleLoadLocation location);

 protected:
  void OnDestroy() override;

 private:
  bool _isInitialized = false;
  std::shared_ptr<ostrel::bundles::ResourceService> _resources;
  std::map<std::string, std::shared_ptr<ostrel::bundles::AssetBundle>> _bundles;
  bool _errorOccurred = false;
};

OSTREL_FIELDS(AssetLoader, LoadLocation)

}  // namespace MOSK::VARN
