#pragma once
// The single keeper of what the board camera may show: the revealed tiles and
// battleboard centres, the bounds of the revealed area and of the whole board
// (with a border, flat in z), the cloud that dissolves over a revealed tile,
// and the board's background textures.

#include <memory>
#include <vector>

#include "foundation/singleton_behaviour.h"
#include "map/content_view.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

class Tile;

class MapTileManager : public Common::SingletonBehaviour<MapTileManager> {
 public:
  static constexpr const char* kBackgroundBattleboard = "Textures_Runtime/Backgrounds/Background_Battleboard";
  static constexpr const char* kBackgroundMap = "Textures_Runtime/Backgrounds/Background_Map_Farreach";
  static constexpr const char* kBackgroundTileOverlay = "Textures_Runtime/Backgrounds/Background_Tile_Overlay";

  float Border = 0.3f;
  ostrel::Ref<ostrel::Transform> Background;
  std::shared_ptr<ostrel::Material> MatJourneyMapBackground;
  std::shared_ptr<ostrel::Material> MatJourneyMapBackgroundTile;
  std::shared_ptr<ostrel::Material> MatBattleboardBackground;

  void Initialize() override;
  void Shutdown() override;

  void AddTile(Tile* tile, bool isCurrent);
  void RemoveTile(Tile* tile);
  void ResetTiles() { _revealedTiles.clear(); }
  int GetVisibleTileCount() const { return static_cast<int>(_revealedTiles.size()); }
  Tile* GetRandomTile() const;
  const std::vector<ostrel::Ref<Tile>>& RevealedTiles() const { return _revealedTiles; }

  void AddBattleboard(ostrel::Transform* centre);
  void RemoveBattleboard(ostrel::Transform* centre);
  void ResetBattleboards() { _battleboardCenters.clear(); }

  void PerformCloudReveal(Tile* tile);
  // The revealed tiles' box with the border; with none revealed the last
  // bounds stay (an empty box would send the camera nowhere).
  void UpdateBounds();
  // Flat box of the tiles' bounds; without tiles a finite empty box at the
  // origin (negative extents, contains no point).
  static ostrel::Bounds CalculateBounds(const std::vector<Tile*>& tiles);
  static ostrel::Vector4 CalculateBoundingSphere(const std::vector<Tile*>* tiles);
  ostrel::Bounds ApplyBorder(const ostrel::Bounds& bounds) const;
  void SetGlobalBounds(const ostrel::Bounds& bounds);
  void SetVisibleBounds(const ostrel::Bounds& bounds) { _visibleBounds = bounds; }
  void SetBounds(float minX, float minY, float maxX, float maxY, float minZ, float maxZ);
  ostrel::Bounds GetVisibleBounds() const;
  ostrel::Vector4 GetVisibleBoundingSphere() const;
  const ostrel::Bounds& VisibleBounds() const { return _visibleBounds; }
  const ostrel::Bounds& TotalBounds() const { return _totalBounds; }
  // Scene set-up of the two boxes before Initialize grows them.
  void SetInitialBounds(const ostrel::Bounds& visible, const ostrel::Bounds& total) {
    _visibleBounds = visible;
    _totalBounds = total;
  }

  ostrel::Vector3 GetClosestPosition(const ostrel::Vector3& worldPos) const;
  // Inside the total bounds in x and y, edges included; z ignored.
  bool Contains(const ostrel::Vector3& worldPosition) const;
  ostrel::Vector3 ClampToBounds(const ostrel::Vector3& worldPosition) const;

  void LoadBackgroundTextures(AdventureTypes advType);
  void UnloadBackgroundTextures();

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<MapTileManager>);
  std::vector<Tile*> PresentTiles() const;

  std::vector<ostrel::Ref<Tile>> _revealedTiles;
  std::vector<ostrel::Ref<ostrel::Transform>> _battleboardCenters;
  ostrel::Bounds _visibleBounds;
  ostrel::Bounds _totalBounds;
};

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<MapTileManager>);

}  // namespace MOSK::VARN
