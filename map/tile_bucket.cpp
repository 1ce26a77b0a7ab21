/*
 * Keeps a pool of tile objects by id and builds the standard pool from templates. Awake gathers
 * the child tiles and their used flags, and the other methods rely on it having run. Taking a tile
 * and returning it only flip its flag; moving the object back under the bucket is a separate step,
 * which Reset does for the tiles it holds. The cloud component hands its object back to a prefab
 * pool when its animation ends.
 */
#include "map/tile_bucket.h"

#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "foundation/prefab_pool.h"
#include "map/services.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

// Starts from empty lists, so waking again does not double the tiles. Two children with the same
// id both stay in the list, but the id then leads to the later one.
void TileBucket::Awake() {
  _allTiles.clear();
  _dictAllTiles.clear();
  _dictUsedFlags.clear();
  for (ostrel::Transform* child : transform()->children()) {
    Tile* tile = child->gameObject()->GetComponent<Tile>();
    if (tile == nullptr) {
      Common::MOSKDebug::LogError("Child detected that doesn't have a Tile Component. This is not allowed.", gameObject());
      continue;
    }
    _allTiles.emplace_back(tile);
    _dictAllTiles[tile->Id()] = tile;
    _dictUsedFlags[tile->Id()] = false;
  }
  Tiles = _allTiles;
}

// Shuffles a fresh copy of the child order, so earlier shuffles have no influence on the result.
// Taken tiles stay in the order.
void TileBucket::Shuffle(ostrel::Xorshift128& rng) {
  Tiles = _allTiles;
  Common::MOSKTools::Randomize(Tiles, rng);
}

bool TileBucket::IsAvailable(int tileId) const {
  auto it = _dictUsedFlags.find(tileId);
  return it != _dictUsedFlags.end() && !it->second;
}

// Sets the flag before handing the tile out, so a second request for the same id gets null until
// Return clears it.
Tile* TileBucket::RemoveTile(int tileId) {
  auto used = _dictUsedFlags.find(tileId);
  if (used == _dictUsedFlags.end() || used->second) return nullptr;
  used->second = true;
  auto it = _dictAllTiles.find(tileId);
  return it == _dictAllTiles.end() ? nullptr : it->second.get();
}

void TileBucket::Return(int tileId) {
  auto used = _dictUsedFlags.find(tileId);
  if (used != _dictUsedFlags.end()) used->second = false;
}

void TileBucket::ResetTransform(Tile* tile) {
  if (tile == nullptr) return;
  Common::MOSKTools::SetParent(tile->transform(), transform(), ostrel::Vector3::zero, ostrel::Quaternion::identity);
}

void TileBucket::Reset() {
  for (const auto& t : _allTiles) {
    if (!t) continue;
    t->Reset();
    ResetTransform(t.get());
    Return(t->Id());
  }
}

void TileCloudAnimationEvent::FinishDissipateAnimation() {
  IHighlightServices* highlights = MapServices::Highlights();
  // Without services or a pool the cloud stays where it is.
  Common::PrefabPool* pool = highlights != nullptr ? highlights->PoolTileClouds() : nullptr;
  if (pool != nullptr) pool->Return(gameObject());
}

void TileCloudAnimationEvent::OnAnimationEvent(const ostrel::AnimationEvent& event) {
  if (event.functionName == kFinishEvent) FinishDissipateAnimation();
}

TileBucket* BuildStandardTileBucket(const std::vector<std::string>& tilePaths) {
  ostrel::GameObject* go = ostrel::GameObject::Create("StandardTiles");
  go->SetTag(TileBucket::kTagStandardTiles);
  TileBucket* bucket = nullptr;
  {
    // The bucket collects its children when it wakes, after they exist.
    ostrel::DeferredAwakeScope defer;
    bucket = go->AddComponent<TileBucket>();
    for (const std::string& path : tilePaths) {
      std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load(path);
      if (!tmpl) {
        Common::MOSKDebug::LogError("StandardTiles: missing tile template \"" + path + "\"");
        continue;
      }
      ostrel::Instantiate(tmpl, go->transform());
    }
  }
  return bucket;
}

TileBucket* BuildStandardTileBucket() {
  std::vector<std::string> paths;
  for (const auto& model : UserCollectionManager::GetTiles(false))
    if (model) paths.push_back("tiles/" + model->name());
  return BuildStandardTileBucket(paths);
}

}  // namespace MOSK::VARN
