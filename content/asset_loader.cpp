/*
 * Opens the bundles of one folder on demand and hands them out by name. The load routine creates
 * the folder's resource service on first use, awaits the load and files the opened bundles in a
 * map that the lookups read until they are unloaded. Failures are logged and kept in a flag rather
 * than thrown, so a caller reads that flag once the routine has finished.
 */
#include "content/asset_loader.h"

#include "foundation/moskdebug.h"
#include "platform/bundles/bundle_settings.h"

namespace MOSK::VARN {

using ostrel::bundles::BundleSettings;
using ostrel::bundles::ResourceService;
using ostrel::bundles::ServiceRegistry;

const char* AssetLoader::LocationName(AssetBundleLoadLocation location) {
  return location == AssetBundleLoadLocation::ReadOnlyDir ? "ReadOnlyDir" : "StorableDir";
}

std::shared_ptr<ResourceService> AssetLoader::CreateResources(AssetBundleLoadLocation loadLocation) {
  const bool readOnly = loadLocation == AssetBundleLoadLocation::ReadOnlyDir;
  const std::string folder = readOnly ? BundleSettings::ReadOnlyFolder() : BundleSettings::WritableFolder();
  std::string why;
  // Downloaded bundles are read through the cache; shipped ones from their folder.
  std::shared_ptr<ResourceService> service = ResourceService::Create(folder, !readOnly, &why);
  if (!service) {
    Common::MOSKDebug::LogError(std::string("AssetLoader: no bundles in ") + LocationName(loadLocation) + " (" +
                                folder + "): " + why);
    return nullptr;
  }
  ServiceRegistry::Register(LocationName(loadLocation), service);
  return service;
}

ostrel::Routine AssetLoader::CoroutineLoadAssetBundles(int priority, std::vector<std::string> assetBundleNames) {
  if (assetBundleNames.empty()) co_return;
  // The service is kept after it is first created. A failed creation leaves it null, so the next
  // call tries the folder again.
  if (!_resources) {
    _resources = CreateResources(LoadLocation);
    if (!_resources) {
      _errorOccurred = true;
      co_return;
    }
    _bundles.clear();
  }
  _errorOccurred = false;
  std::shared_ptr<ostrel::bundles::BundleLoadOperation> op = _resources->LoadBundles(std::move(assetBundleNames), priority);
  co_await op;
  if (!op->ok()) {
    Common::MOSKDebug::LogErrorFormat("Load failure. Error:{0}", op->error());
    _errorOccurred = true;
    co_return;
  }
  // A name already present keeps its first bundle.
  for (const auto& bundle : op->bundles()) _bundles.emplace(bundle->name(), bundle);
}

std::shared_ptr<ostrel::bundles::AssetBundle> AssetLoader::GetBundle(const std::string& assetBundleName) const {
  auto it = _bundles.find(assetBundleName);
  // A bundle unloaded elsewhere is still in the map but counts as not found.
  if (it == _bundles.end() || !it->second->isLoaded()) return nullptr;
  return it->second;
}

void AssetLoader::UnloadAll() {
  if (_bundles.empty()) return;
  // Others may still hold a bundle, so dropping the map's references alone would not release it.
  for (auto& [name, bundle] : _bundles) bundle->Unload();
  _bundles.clear();
}

void AssetLoader::OnDestroy() { UnloadAll(); }

}  // namespace MOSK::VARN
