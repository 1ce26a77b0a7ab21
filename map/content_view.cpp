/*
 * Connects the map code to the content models: it loads and unloads tile pictures, tests tile
 * flags and lists terrain nodes.
 */
#include "map/content_view.h"

namespace MOSK::VARN {

std::shared_ptr<ostrel::Texture> LoadTileTexture(TileModel& model) { return model.Image.Asset(); }

void UnloadTileTexture(TileModel& model) { model.Image.Unload(); }

bool TileHasFortified(const TileModel& model) { return model.HasAny(static_cast<int32_t>(TileSet::Fortified)); }

std::vector<TerrainNodeModel*> OwnedTerrainNodes() {
  std::vector<TerrainNodeModel*> out;
  // The pointers are borrowed; null refs are skipped.
  for (const auto& ref : UserCollectionManager::GetTerrainNodes(true))
    if (ref) out.push_back(ref.get());
  return out;
}

}  // namespace MOSK::VARN
