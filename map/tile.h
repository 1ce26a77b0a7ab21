#pragma once
// A placed map tile: its hexes, printed spaces and authored sides, its single
// turn and snap while a section is assembled, its outside edges, bounds and
// visual states; and the tile space with its terrain traits and encounter.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "map/content_view.h"
#include "map/edge.h"
#include "map/hex_coordinates.h"
#include "map/hex_math.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

class Section;
class GameNode;
class Tile;

class TileSpace : public ostrel::Behaviour {
 public:
  ostrel::Ref<VARN::Tile> Tile;
  SpaceTraits Traits = static_cast<SpaceTraits>(0);
  ostrel::Ref<ostrel::Transform> NodePosition;
  bool HasDarkness = false;
  std::vector<ostrel::Ref<HexCoordinates>> Hexes;
  std::vector<ostrel::Ref<TileSpace>> ConnectedSpaces;
  int32_t EncounterId = -1;
  ostrel::Ref<GameNode> Node;

  // NodePosition's local z := -0.01; Tile from the parents when unset.
  void Awake() override;

  bool HasEncounter() const { return EncounterId >= 0; }
  bool HasAny(SpaceTraits traits) const;
  bool HasAll(SpaceTraits traits) const;
  bool Contains(const HexCoordinates* hex) const;
  bool MeetsRequirements(const EncounterModel& encounter) const;
  // Mean world position of the hexes; the space's own without hexes.
  ostrel::Vector3 GetCenterPosition() const;
  void Reset();
};

class Tile : public ostrel::Behaviour {
 public:
  static constexpr const char* kMaterialSepiaPropertyName = "_SepiaFactor";
  static constexpr const char* kMaterialAlphaPropertyName = "_Alpha";
  static constexpr int kRenderQueueHighlighted = 2002;
  static constexpr float kToneTweenDuration = 1.5f;

  TileModelRef Model;
  ostrel::Ref<GameNode> ExploreNode;
  std::vector<ostrel::Ref<HexCoordinates>> Hexes;
  std::vector<ostrel::Ref<TileSpace>> Spaces;
  std::vector<ostrel::Ref<VARN::Edge>> Edges;
  bool OverrideDefaultExploreKeys = false;
  std::vector<std::string> ExploreKeyOverrides;
  ostrel::Ref<ostrel::Transform> CalloutPosition;
  ostrel::Ref<VARN::Section> Section;
  int32_t LocalRotations = 0;

  Tile();
  // Hooks the end of a backward material tween to OnTweenHideFinished.
  void Awake() override;
  void OnDestroy() override;

  // The model's HashId; 0 without a model.
  int32_t Id() const;

  // ---- lookups and counts
  HexCoordinates* GetHex(HexCube coords, bool worldCoords) const;
  VARN::Edge* GetEdge(HexCube coords, int direction, bool isGlobalDirection) const;
  TileSpace* GetSpace(int index) const;
  int IndexOf(const TileSpace* space) const;
  TileSpace* GetSpaceWithEncounter(int encounterId) const;
  bool HasEncounter(int encounterId) const { return GetSpaceWithEncounter(encounterId) != nullptr; }
  int GetEncounterCount() const;
  int GetSpaceCount() const { return static_cast<int>(Spaces.size()); }
  int GetSpaceCount(SpaceTraits traits) const;
  // Own turn, plus the section's unless local (not reduced modulo 6).
  int GetRotationIntervals(bool local) const;
  bool Overlaps(const Tile* tile) const;
  bool Overlaps(const VARN::Section* section) const;
  bool IsVisible() const;
  bool IsExplored() const;
  bool HasDarkness() const;
  ostrel::Bounds Bounds();
  ostrel::Vector4 BoundingSphere();
  ostrel::Vector3 GetCalloutPosition();
  std::shared_ptr<ostrel::Material> SharedMaterial();

  // ---- placement
  void RotateAround(HexCube localPoint, int8_t intervals);
  void SnapTo(HexCoordinates* ourHex, int ourLocalEdgeIndex, HexCoordinates* targetHex, int targetLocalEdgeIndex);
  // Back to the bucket state.
  void Reset();

  // ---- outside edges, in the tile's own frame
  void CalculateLocalOutsideEdges();
  // The cache; null before a calculation that found edges.
  const std::vector<EdgeData>* LocalOutsideEdges() const {
    return _hasCachedLocalOutsideEdges ? &_cachedLocalOutsideEdges : nullptr;
  }
  // Valid until the next call.
  const std::vector<EdgeData>& GetOutsideEdges();

  // ---- visual state
  void SetVisibility(bool toVisible, bool tween);
  void SetExploreState(bool isExplored, bool animate);
  void SetSepiaTone(bool isSepia, bool tween);
  void SyncSepiaTone(bool tween);
  void SetHighlight(bool enabled);
  void CreateExtrusions();
  void LoadTexture();
  void UnloadTexture();
  void OnTweenHideFinished();
  ostrel::Routine CoroutineTweenSepia(bool toSepia);
  ostrel::Routine CoroutineTweenAlpha(float targetAlpha, bool disableOnFinish);

  // Coordinates of this tile changed outside its own operations (a map
  // restore writing GlobalCoords): lookups rebuild their index.
  static void NotifyCoordsChanged();
  // Bumped by every change of coordinates or membership; indexes compare it.
  static uint64_t CoordsEpoch() { return s_coordsEpoch; }
  bool BoundsDirty() const { return _boundsDirty; }

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Tile>);
  void RecalculateBounds();
  void SetLocalTurn();
  void RebuildIndex() const;
  ostrel::Routine TweenProperty(const char* property, float target, bool disableOnFinish, bool playWind);

  bool _boundsDirty = true;
  ostrel::Bounds _bounds;
  ostrel::Vector4 _boundingSphere;
  bool _hasCachedLocalOutsideEdges = false;
  std::vector<EdgeData> _cachedLocalOutsideEdges;
  std::vector<EdgeData> _outsideEdges;
  std::shared_ptr<ostrel::Material> _mat;
  bool _hasExtrusion = false;

  // First hex (in Hexes order) per coordinate, rebuilt when the epoch moved.
  mutable uint64_t _indexEpoch = ~0ull;
  mutable size_t _indexHexCount = 0;
  mutable std::unordered_map<HexCube, int> _byGlobal;
  mutable std::unordered_map<HexCube, int> _byLocal;

  static inline uint64_t s_coordsEpoch = 0;
};

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<TileSpace>);
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Tile>);

}  // namespace MOSK::VARN
