#pragma once
// Tile buckets: the pools from which the map builder takes tile objects by
// tile id. A bucket's tiles are its child objects.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/singleton_behaviour.h"
#include "map/content_view.h"
#include "map/tile.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/random.h"
#include "platform/engine/io/reflection.h"

namespace MOSK::VARN {

class TileBucket : public ostrel::Behaviour {
 public:
  static constexpr const char* kTagStandardTiles = "StandardTiles";

  // The current (shuffled) order.
  std::vector<ostrel::Ref<Tile>> Tiles;

  // Collects the children's tiles in child order.
  void Awake() override;

  void Shuffle(ostrel::Xorshift128& rng);
  bool Contains(int tileId) const { return _dictAllTiles.count(tileId) != 0; }
  // Unknown ids are not available.
  bool IsAvailable(int tileId) const;
  // Null when the tile is taken or the id unknown.
  Tile* RemoveTile(int tileId);
  // Unknown ids change nothing.
  void Return(int tileId);
  void ResetTransform(Tile* tile);
  void Reset();
  const std::vector<ostrel::Ref<Tile>>& AllTiles() const { return _allTiles; }

 private:
  std::vector<ostrel::Ref<Tile>> _allTiles;
  std::unordered_map<int32_t, bool> _dictUsedFlags;
  std::unordered_map<int32_t, ostrel::Ref<Tile>> _dictAllTiles;
};

class StandardTileBucketManager : public Common::SingletonBehaviour<StandardTileBucketManager> {
 public:
  ostrel::Ref<TileBucket> StandardTiles;
};

// On a pooled cloud: the dissipate clip's last frame sends it back to its pool.
class TileCloudAnimationEvent : public ostrel::Behaviour, public ostrel::AnimationEventReceiver {
 public:
  static constexpr const char* kFinishEvent = "FinishDissipateAnimation";
  void FinishDissipateAnimation();
  void OnAnimationEvent(const ostrel::AnimationEvent& event) override;
};

// A bucket object tagged "StandardTiles" holding one copy of each template
// of `tilePaths` (resource paths of tile templates), for the "Tiles" scene
// and the tools. Missing templates are logged and left out.
TileBucket* BuildStandardTileBucket(const std::vector<std::string>& tilePaths);
// The same for every tile of the catalogue: the template "tiles/<model asset name>" of each.
TileBucket* BuildStandardTileBucket();

OSTREL_FIELDS(StandardTileBucketManager, StandardTiles)

}  // namespace MOSK::VARN
