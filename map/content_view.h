#pragma once
// What the map model reads of the content library, in one place.

#include <memory>
#include <vector>

#include "content/content_types.h"
#include "content/enums.h"
#include "content/models.h"
#include "content/runtime_asset.h"
#include "content/user_collection.h"
#include "platform/engine/world/texture.h"

namespace MOSK::VARN {

using TileModelRef = Common::ContentRef<TileModel>;
using TerrainNodeModelRef = Common::ContentRef<TerrainNodeModel>;

// The tile's picture (its model's Image); null when it does not load.
std::shared_ptr<ostrel::Texture> LoadTileTexture(TileModel& model);
void UnloadTileTexture(TileModel& model);
bool TileHasFortified(const TileModel& model);
// The terrain node models of the owned collection.
std::vector<TerrainNodeModel*> OwnedTerrainNodes();

}  // namespace MOSK::VARN
