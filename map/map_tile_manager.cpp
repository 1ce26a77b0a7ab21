/*
 * Tracks which tiles and battleboard centres are on show and answers the camera's questions about
 * area, nearest point and limits. Tiles enter and leave one list, but the stored visible box
 * follows only when UpdateBounds runs or a setter replaces it. Two boxes are kept apart: clamping
 * uses the visible one, while Contains and the last fallback of GetClosestPosition use the total
 * one. The lists hold references that can go empty, so queries over area and distance skip those
 * entries first.
 */
#include "map/map_tile_manager.h"

#include <algorithm>
#include <limits>

#include "foundation/mosktools.h"
#include "map/services.h"
#include "map/tile.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/world/texture.h"

namespace MOSK::VARN {

// Only the five public settings are registered. The lists and both boxes are runtime state and
// stay out of the type info.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<MapTileManager>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<MapTileManager>()
                                           .Field("Border", &MapTileManager::Border)
                                           .Field("Background", &MapTileManager::Background)
                                           .Field("MatJourneyMapBackground", &MapTileManager::MatJourneyMapBackground)
                                           .Field("MatJourneyMapBackgroundTile", &MapTileManager::MatJourneyMapBackgroundTile)
                                           .Field("MatBattleboardBackground", &MapTileManager::MatBattleboardBackground)
                                           .Build();
  return info;
}

namespace {
ostrel::Bounds Flat(ostrel::Bounds b) {
  b.center.z = 0.0f;
  b.extents.z = 0.0f;
  return b;
}
}  // namespace

// Expects boxes without a border, since it grows them in place. A half-width of 5 becomes 5.3 with
// the default Border, and a second run would make it 5.6.
void MapTileManager::Initialize() {
  _revealedTiles.clear();
  _revealedTiles.reserve(16);
  _battleboardCenters.clear();
  _battleboardCenters.reserve(2);
  _visibleBounds = ApplyBorder(_visibleBounds);
  _totalBounds = ApplyBorder(_totalBounds);
}

void MapTileManager::Shutdown() { UnloadBackgroundTextures(); }

void MapTileManager::AddTile(Tile* tile, bool /*isCurrent*/) {
  if (tile == nullptr) return;
  const ostrel::Ref<Tile> ref(tile);
  // A tile added twice keeps one entry, so it doesn't weigh double in a random pick, but the cloud
  // reveal below is still requested.
  if (std::find(_revealedTiles.begin(), _revealedTiles.end(), ref) == _revealedTiles.end()) _revealedTiles.push_back(ref);
  PerformCloudReveal(tile);
}

void MapTileManager::RemoveTile(Tile* tile) {
  const ostrel::Ref<Tile> ref(tile);
  _revealedTiles.erase(std::remove(_revealedTiles.begin(), _revealedTiles.end(), ref), _revealedTiles.end());
}

// Picks from the raw list, not from PresentTiles, so an entry whose tile is gone can be drawn and
// callers should check for null.
Tile* MapTileManager::GetRandomTile() const {
  return Common::MOSKTools::GetRandomElement(_revealedTiles).get();
}

void MapTileManager::AddBattleboard(ostrel::Transform* centre) {
  if (centre == nullptr) return;
  const ostrel::Ref<ostrel::Transform> ref(centre);
  if (std::find(_battleboardCenters.begin(), _battleboardCenters.end(), ref) == _battleboardCenters.end())
    _battleboardCenters.push_back(ref);
}

void MapTileManager::RemoveBattleboard(ostrel::Transform* centre) {
  const ostrel::Ref<ostrel::Transform> ref(centre);
  _battleboardCenters.erase(std::remove(_battleboardCenters.begin(), _battleboardCenters.end(), ref),
                            _battleboardCenters.end());
}

void MapTileManager::PerformCloudReveal(Tile* tile) {
  // Without highlight services or a cloud for this tile the reveal is just skipped; the tile's
  // place in the list doesn't depend on it.
  IHighlightServices* highlights = MapServices::InitializedHighlights();
  if (highlights == nullptr || tile == nullptr) return;
  ostrel::GameObject* cloud = highlights->TakeTileCloud(tile->gameObject());
  if (cloud == nullptr) return;
  // The clip's last frame returns the cloud to its pool (TileCloudAnimationEvent).
  if (auto* animation = cloud->GetComponent<ostrel::Animation>()) animation->Play("Cloud_Dissipate");
}

// Builds a new list of raw pointers on each call. Use it at once and don't store it, because the
// pointers don't follow a tile's destruction as the references do.
std::vector<Tile*> MapTileManager::PresentTiles() const {
  std::vector<Tile*> out;
  out.reserve(_revealedTiles.size());
  for (const auto& t : _revealedTiles)
    if (t) out.push_back(t.get());
  return out;
}

void MapTileManager::UpdateBounds() {
  const std::vector<Tile*> tiles = PresentTiles();
  if (tiles.empty()) return;
  _visibleBounds = ApplyBorder(CalculateBounds(tiles));
}

ostrel::Bounds MapTileManager::CalculateBounds(const std::vector<Tile*>& tiles) {
  constexpr float kMax = std::numeric_limits<float>::max();
  // The limits start inverted so that the first tile replaces all four, even one at negative
  // coordinates.
  float minX = kMax, minY = kMax, maxX = -kMax, maxY = -kMax;
  bool any = false;
  for (Tile* tile : tiles) {
    if (tile == nullptr) continue;
    const ostrel::Bounds b = tile->Bounds();
    maxX = std::max(maxX, b.center.x + b.extents.x);
    maxY = std::max(maxY, b.center.y + b.extents.y);
    minX = std::min(minX, b.center.x - b.extents.x);
    minY = std::min(minY, b.center.y - b.extents.y);
    any = true;
  }
  ostrel::Bounds out;
  // (max - min) of the two start values overflows to infinity: no tile gives
  // a finite box that contains no point instead.
  if (!any) {
    // Adding a border smaller than 1 keeps the extents negative: with 0.3 they become -0.7, so the
    // box stays empty.
    out.extents = ostrel::Vector3(-1.0f, -1.0f, 0.0f);
    return out;
  }
  // Two tiles at x 0 and 4, each with half-width 1, span -1 to 5, which gives centre 2 and extent
  // 3.
  out.center = ostrel::Vector3((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0.0f);
  out.extents = ostrel::Vector3((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.0f);
  return out;
}

// The centre is the mean of the collected corners, not the middle of their span, so the sphere
// encloses them but needn't be the smallest. Corners at x 0, 0 and 3 give centre 1 and radius 2,
// where 1.5 would be enough.
ostrel::Vector4 MapTileManager::CalculateBoundingSphere(const std::vector<Tile*>* tiles) {
  if (tiles == nullptr) return ostrel::Vector4(0, 0, 0, 0);
  std::vector<ostrel::Vector3> corners;
  for (Tile* tile : *tiles) {
    if (tile == nullptr) continue;
    for (const auto& e : tile->Edges)
      if (e && e->Hex) corners.push_back(e->Hex->GetCornerPosition(e->Direction, true));
  }
  if (corners.empty()) return ostrel::Vector4(0, 0, 0, 0);
  ostrel::Vector3 centre;
  for (const auto& c : corners) centre += c;
  centre = centre / static_cast<float>(corners.size());
  float radius = 0.0f;
  for (const auto& c : corners) radius = std::max(radius, ostrel::Vector3::Distance(centre, c));
  return ostrel::Vector4(centre.x, centre.y, centre.z, radius);
}

ostrel::Bounds MapTileManager::ApplyBorder(const ostrel::Bounds& bounds) const {
  ostrel::Bounds out = Flat(bounds);
  // Extents are half sizes, so the border is added on each side: a width of 6 becomes 6.6 with
  // 0.3.
  out.extents.x += Border;
  out.extents.y += Border;
  return out;
}

void MapTileManager::SetGlobalBounds(const ostrel::Bounds& bounds) {
  _totalBounds = ApplyBorder(bounds);
  if (Background) {
    // Only x and y follow the board. The background keeps its own z and with it its depth relative
    // to the tiles.
    ostrel::Vector3 p = Background->position();
    p.x = _totalBounds.center.x;
    p.y = _totalBounds.center.y;
    Background->SetPosition(p);
  }
}

// Adds the border itself instead of calling ApplyBorder, which would flatten the box and lose the
// given z range.
void MapTileManager::SetBounds(float minX, float minY, float maxX, float maxY, float minZ, float maxZ) {
  _visibleBounds.SetMinMax(ostrel::Vector3(minX - Border, minY - Border, minZ),
                           ostrel::Vector3(maxX + Border, maxY + Border, maxZ));
}

// Computed afresh and without a border, unlike the stored box that VisibleBounds returns. With no
// tiles present it is the empty box.
ostrel::Bounds MapTileManager::GetVisibleBounds() const { return CalculateBounds(PresentTiles()); }

ostrel::Vector4 MapTileManager::GetVisibleBoundingSphere() const {
  const std::vector<Tile*> tiles = PresentTiles();
  return CalculateBoundingSphere(&tiles);
}

// Visible tiles come first, then battleboard centres, then the centre of the total bounds. A
// centre is considered only when no tile is visible, so a tile 10 away wins over a centre 2 away.
// Squared distances are enough, as only their order matters.
ostrel::Vector3 MapTileManager::GetClosestPosition(const ostrel::Vector3& worldPos) const {
  const Tile* best = nullptr;
  float bestDistance = 0.0f;
  for (const auto& t : _revealedTiles) {
    if (!t || !t->IsVisible()) continue;
    const float d = (t->transform()->position() - worldPos).sqrMagnitude();
    if (best == nullptr || d < bestDistance) {
      best = t.get();
      bestDistance = d;
    }
  }
  if (best != nullptr) return best->transform()->position();
  const ostrel::Transform* board = nullptr;
  for (const auto& c : _battleboardCenters) {
    if (!c) continue;
    const float d = (c->position() - worldPos).sqrMagnitude();
    // The null test lets the first centre in whatever its distance; bestDistance is still 0 here,
    // so the comparison alone would reject it.
    if (board == nullptr || d < bestDistance) {
      board = c.get();
      bestDistance = d;
    }
  }
  if (board != nullptr) return board->position();
  return _totalBounds.center;
}

bool MapTileManager::Contains(const ostrel::Vector3& p) const {
  const ostrel::Vector3 mn = _totalBounds.min(), mx = _totalBounds.max();
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y;
}

ostrel::Vector3 MapTileManager::ClampToBounds(const ostrel::Vector3& worldPosition) const {
  return _visibleBounds.ClosestPoint(worldPosition);
}

void MapTileManager::LoadBackgroundTextures(AdventureTypes advType) {
  ostrel::RegisterTextureResourceLoader();
  auto load = [](const std::shared_ptr<ostrel::Material>& mat, const char* path) {
    if (!mat) return;
    // A texture that fails to load leaves the material with the one it had.
    if (auto texture = ostrel::Resources::Load<ostrel::Texture>(path)) mat->SetMainTexture(texture);
  };
  if (advType == AdventureTypes::Battleboard) {
    load(MatBattleboardBackground, kBackgroundBattleboard);
  } else {
    load(MatJourneyMapBackground, kBackgroundMap);
    load(MatJourneyMapBackgroundTile, kBackgroundTileOverlay);
  }
}

void MapTileManager::UnloadBackgroundTextures() {
  // Goes through all three materials whatever the adventure type was, so nothing has to remember
  // which set was loaded.
  for (const auto& mat : {MatJourneyMapBackground, MatJourneyMapBackgroundTile, MatBattleboardBackground}) {
    if (!mat) continue;
    // This shared pointer keeps the texture alive after the material lets go of it, so it can
    // still be handed to UnloadAsset.
    std::shared_ptr<ostrel::Texture> texture = mat->mainTexture();
    if (!texture) continue;
    mat->SetMainTexture(nullptr);
    ostrel::Resources::UnloadAsset(texture);
  }
}

}  // namespace MOSK::VARN
