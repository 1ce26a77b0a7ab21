/*
 * Resolves a template path for a display mode and registers the skin's asset type with the engine
 * at most once per process.
 */
#include "sdk/ui/community_hub_skin.h"

#include <mutex>

namespace KelvaneNet::UserInterface {

const std::string& PerDisplayModeGameObject::operator[](DisplayMode mode) const {
  const std::string* chosen = nullptr;
  switch (mode) {
    case DisplayMode::Small: chosen = &small; break;
    case DisplayMode::Regular: chosen = &regular; break;
    case DisplayMode::Big: chosen = &big; break;
    default: break;
  }
  // The reference returned points into this struct and must not outlive it.
  return chosen != nullptr && !chosen->empty() ? *chosen : generic;
}

void CommunityHubSkin::RegisterDataAsset() {
  static std::once_flag once;
  std::call_once(once, [] { ostrel::DataAssetRegistry::Register<CommunityHubSkin>(); });
}

}  // namespace KelvaneNet::UserInterface
