/*
 * Loads asset bundles from one folder and keeps them by name until they are unloaded. The
 * coroutine opens the folder's resource service on first use and fills the map that GetBundle
 * reads. Callers wait for the coroutine, then check the error flag.
 */
#include "startup/startup_asset_loader.h"

#include "foundation/moskdebug.h"
#include "platform/bundles/bundle_settings.h"

namespace MOSK::VARN {

using ostrel::bundles::BundleSettings;
using ostrel::bundles::ResourceService;
using ostrel::bundles::ServiceRegistry;

ostrel::Routine BundleFolderLoader::CoroutineLoadAssetBundles(int priority, std::vector<std::string> assetBundleNames) {
  // An empty list leaves the error flag as the previous load set it.
  if (assetBundleNames.empty()) co_return;
  // LoadLocation counts only until a service exists; after a failed creation the next call tries
  // again.
  if (!_resources) {
    const bool readOnly = LoadLocation == AssetBundleLoadLocation::ReadOnlyDir;
    std::string why;
    _resources = ResourceService::Create(readOnly ? BundleSettings::ReadOnlyFolder() : BundleSettings::WritableFolder(),
                                         !readOnly, &why);
    if (!_resources) {
      _errorOccurred = true;
      co_return;
    }
    ServiceRegistry::Register(readOnly ? "ReadOnlyDir" : "StorableDir", _resources);
  }
  _errorOccurred = false;
  auto op = _resources->LoadBundles(std::move(assetBundleNames), priority);
  co_await op;
  if (!op->ok()) {
    Common::MOSKDebug::LogErrorFormat("Load failure. Error:{0}", op->error());
    _errorOccurred = true;
    co_return;
  }
  for (const auto& bundle : op->bundles()) _bundles.emplace(bundle->name(), bundle);  // the first one stays
}

std::shared_ptr<ostrel::bundles::AssetBundle> BundleFolderLoader::GetBundle(const std::string& assetBundleName) const {
  auto it = _bundles.find(assetBundleName);
  // A bundle can be in the map yet no longer loaded; it is then reported as absent.
  if (it == _bundles.end() || !it->second->isLoaded()) return nullptr;
  return it->second;
}

void BundleFolderLoader::UnloadAll() {
  for (auto& [name, bundle] : _bundles) bundle->Unload();
  _bundles.clear();
}

void BundleFolderLoader::OnDestroy() { UnloadAll(); }

}  // namespace MOSK::VARN
