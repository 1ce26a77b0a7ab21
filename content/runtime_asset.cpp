/*
 * Turns an authored asset path into the path used for loading, narrowing a view and copying only
 * the result.
 */
#include "content/runtime_asset.h"

std::string RuntimeAssetBase::GetTrimmedPath(std::string_view path) {
  constexpr std::string_view kAssets = "Assets/";
  constexpr std::string_view kResources = "Resources/";
  if (path.substr(0, kAssets.size()) == kAssets) path.remove_prefix(kAssets.size());
  // Tested after "Assets/" is gone, so "Assets/Resources/" loses both parts.
  if (path.substr(0, kResources.size()) == kResources) path.remove_prefix(kResources.size());
  // Only the last segment has an extension: "Sounds/set.2/Click" keeps its folder.
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // In "Sounds/set.2/Click" the dot is at 10 and the slash at 12, so nothing is cut.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) path = path.substr(0, dot);
  return std::string(path);
}
