#pragma once
// The board's hierarchy above the tiles: a Map of Sections, each a group of
// tiles that the builder turns, snaps and places as one unit.
//
// Coordinate lookups answer exactly as a scan in list order would (the first
// section, the first tile, the first hex that matches), through an index per
// tile, section and map that is rebuilt whenever coordinates or membership
// changed since it was built (Tile::CoordsEpoch).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "map/content_view.h"
#include "map/hex_math.h"
#include "map/tile.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"

namespace MOSK::VARN {

class Map;

class Section : public ostrel::Behaviour {
 public:
  int32_t Id = 0;
  ostrel::Ref<VARN::Map> Map;
  std::vector<ostrel::Ref<Tile>> Tiles;
  int32_t LocalRotations = 0;

  Section();

  int TileCount() const { return static_cast<int>(Tiles.size()); }
  Tile* GetStartTile() const { return Tiles.empty() ? nullptr : Tiles[0].get(); }
  Tile* GetTileAtIndex(int index) const;
  int IndexOf(int tileId) const;
  int IndexOf(const Tile* tile) const;
  Tile* GetTile(int tileId) const;
  bool Contains(int tileId) const { return IndexOf(tileId) >= 0; }
  bool ContainsAll(const std::vector<Tile*>& tiles) const;
  bool Contains(HexCube coords, bool worldCoords) const { return GetHex(coords, worldCoords) != nullptr; }
  HexCoordinates* GetHex(HexCube coords, bool worldCoords) const;
  HexCoordinates* GetHex(int tileId, HexCube coords, bool worldCoords) const;

  void Add(Tile* tile);
  void Remove(Tile* tile);
  void Remove(int tileId);

  int GetSpaceCount() const;
  int GetSpaceCount(SpaceTraits traits) const;
  int GetEncounterCount() const;
  bool HasEncounter(int encounterId) const;
  void SetExploreState(bool isExplored, bool animate);
  void SetVisibility(bool isVisible, bool tween);
  void SetSepiaTone(bool isSepia, bool tween);

  int GetLocalRotationIntervals() const { return LocalRotations; }
  // Turns the section about its hex at globalPoint (nothing without one).
  void RotateAround(HexCube globalPoint, int8_t intervals);
  void SnapTo(HexCoordinates* ourHex, int ourLocalEdgeIndex, HexCoordinates* targetHex, int targetLocalEdgeIndex);
  bool Overlaps(const Section* section) const;

  // Recomputed at every call; valid until the next one.
  const std::vector<EdgeData>& GetOutsideEdges();
  void CalculateLocalOutsideEdges();
  const std::vector<EdgeData>* LocalOutsideEdges() const {
    return _hasCachedLocalOutsideEdges ? &_cachedLocalOutsideEdges : nullptr;
  }
  static int CompareDirectionIndex(const EdgeData& lhs, const EdgeData& rhs) {
    return lhs.DirectionIndex < rhs.DirectionIndex ? -1 : (lhs.DirectionIndex > rhs.DirectionIndex ? 1 : 0);
  }

  // Centre: the object's position now; radius recomputed when dirty.
  ostrel::Vector4 BoundingSphere();
  // One corner per authored edge; an edgeless section gives an empty box at its position.
  ostrel::Bounds GetBoundingBox() const;
  bool BoundsDirty() const { return _boundsDirty; }

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Section>);
  float GetRadius() const;
  template <class F>
  void ForEachOutsideEdge(bool askMap, F&& emit) const;
  void RebuildIndex() const;

  std::vector<EdgeData> OutsideEdges;
  bool _boundsDirty = true;
  ostrel::Vector4 _boundingSphere;
  bool _hasCachedLocalOutsideEdges = false;
  std::vector<EdgeData> _cachedLocalOutsideEdges;

  mutable uint64_t _indexEpoch = ~0ull;
  mutable std::unordered_map<HexCube, ostrel::Ref<HexCoordinates>> _byGlobal;
  mutable std::unordered_map<HexCube, ostrel::Ref<HexCoordinates>> _byLocal;
};

class Map : public ostrel::Behaviour {
 public:
  std::vector<ostrel::Ref<Section>> Sections;

  HexCoordinates* GetHex(HexCube coords, bool worldSpace) const;
  HexCoordinates* GetHex(int tileId, HexCube coords, bool worldSpace) const;
  Tile* GetTile(int tileId) const;
  // Tiles[0] of section 0; null when there is none.
  Tile* StartTile() const;
  Section* GetSection(int sectionId) const;
  int IndexOf(int sectionId) const;
  int SectionCount() const { return static_cast<int>(Sections.size()); }
  int TileCount() const;
  int GetSpaceCount() const;
  int GetSpaceCount(SpaceTraits traits) const;
  int GetEncounterCount() const;
  bool HasEncounter(int encounterId) const;
  void Add(Section* section);
  void Remove(Section* section);
  bool Contains(const Section* section) const;
  void SetExploreState(bool isExplored, bool animate);
  void SetVisibility(bool isVisible, bool tween);
  // Every section's outside edges in section order; valid until the next call.
  const std::vector<EdgeData>& GetOutsideEdges();
  void LoadTextures();
  void CreateExtrusions();
  bool HasFortifiedOnMap() const;

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Map>);
  void RebuildIndex() const;

  std::vector<EdgeData> OutsideEdges;
  mutable uint64_t _indexEpoch = ~0ull;
  mutable std::unordered_map<HexCube, ostrel::Ref<HexCoordinates>> _byGlobal;
};

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Section>);
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Map>);

}  // namespace MOSK::VARN
