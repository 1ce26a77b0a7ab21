#pragma once
// The per-hex components of a tile template: the hex's place in its tile and
// on the map, with its corner and edge positions in the scene; and the
// component that gives a hex mesh its own texture coordinates.

#include <memory>
#include <vector>

#include "map/hex_math.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"

namespace MOSK::VARN {

class Tile;
class TileSpace;
class Edge;

class HexCoordinates : public ostrel::Behaviour {
 public:
  ostrel::Ref<VARN::Tile> Tile;
  ostrel::Ref<VARN::TileSpace> Space;
  HexCube TileCoords;
  // Changed by the tile and section turns and snaps. Code that writes it
  // directly (a map restore) calls Tile::NotifyCoordsChanged() afterwards so
  // that the coordinate indexes are rebuilt.
  HexCube GlobalCoords;
  ostrel::Ref<ostrel::GameObject> Highlight;

  // GlobalCoords := TileCoords; Tile and Space from the parents when unset.
  void Awake() override;

  // The mesh's local bounds (empty without a mesh).
  ostrel::Bounds Bounds() const;
  Edge* GetEdge(int direction, bool isGlobalDirection) const;
  // Corner i at 30 + 60*i degrees, at the circumradius (the bounds' y extent),
  // about the object's own origin.
  ostrel::Vector3 GetCornerPosition(int cornerIndex, bool worldPosition) const;
  // Midpoint of corners edgeIndex - 1 and edgeIndex.
  ostrel::Vector3 GetEdgePosition(int edgeIndex, bool worldPosition) const;

  // Authoring aids; nothing at run time.
  void EditorUpdateName() {}
  void DisplayGlobalCoords() {}

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<HexCoordinates>);
  ostrel::Ref<ostrel::MeshFilter> _meshFilter;
};

class HexUVMapping : public ostrel::Behaviour {
 public:
  std::shared_ptr<ostrel::Mesh> SharedMeshOriginal;
  std::vector<ostrel::Vector2> UVs;

  void Awake() override { InitializeMesh(); }
  void InitializeMesh();
  // The object's filter gets its own copy of the shared mesh with UVs.
  void RebuildMesh();
  static std::shared_ptr<ostrel::Mesh> Copy(const std::shared_ptr<ostrel::Mesh>& mesh);
  ostrel::Bounds Bounds() const;
  bool IsInitialized() const { return _isInitialized; }

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<HexUVMapping>);
  bool _isInitialized = false;
};

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<HexCoordinates>);
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<HexUVMapping>);

}  // namespace MOSK::VARN
