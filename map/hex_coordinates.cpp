/*
 * Places each hex of a tile template in its tile, on the map and in the scene. Awake seeds the map
 * coordinates from the tile coordinates, and edge lookups go to the owning tile. Corner positions
 * are derived from the mesh bounds, and edge positions from the corners. The UV component gives
 * its object a private mesh copy and can supply the bounds while no filter mesh is present.
 */
#include "map/hex_coordinates.h"

#include "map/tile.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<HexCoordinates>) {
  // The mesh filter is not listed as a field because Awake finds it again.
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<HexCoordinates>()
                                           .Field("Tile", &HexCoordinates::Tile)
                                           .Field("Space", &HexCoordinates::Space)
                                           .Field("TileCoords", &HexCoordinates::TileCoords)
                                           .Field("GlobalCoords", &HexCoordinates::GlobalCoords)
                                           .Field("Highlight", &HexCoordinates::Highlight)
                                           .Build();
  return info;
}

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<HexUVMapping>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<HexUVMapping>()
                                           .Field("SharedMeshOriginal", &HexUVMapping::SharedMeshOriginal)
                                           .Field("UVs", &HexUVMapping::UVs)
                                           .Build();
  return info;
}

void HexCoordinates::Awake() {
  GlobalCoords = TileCoords;
  if (!Tile) Tile = GetComponentInParent<VARN::Tile>(true);
  if (!Space) Space = GetComponentInParent<TileSpace>(true);
  _meshFilter = GetComponent<ostrel::MeshFilter>();
  // GlobalCoords was just overwritten, so the coordinate indexes have to be rebuilt.
  Tile::NotifyCoordsChanged();
}

ostrel::Bounds HexCoordinates::Bounds() const {
  // Before Awake, or if Awake found no filter, the lookup is repeated, so a filter added later by
  // HexUVMapping is still found.
  ostrel::MeshFilter* filter = _meshFilter ? _meshFilter.get() : GetComponent<ostrel::MeshFilter>();
  if (filter != nullptr && filter->sharedMesh()) return filter->sharedMesh()->bounds();
  if (auto* mapping = GetComponent<HexUVMapping>()) return mapping->Bounds();
  return ostrel::Bounds();
}

Edge* HexCoordinates::GetEdge(int direction, bool isGlobalDirection) const {
  if (!Tile) return nullptr;
  // The coordinates and the direction must be in the same frame, so one flag selects both.
  return Tile->GetEdge(isGlobalDirection ? GlobalCoords : TileCoords, direction, isGlobalDirection);
}

ostrel::Vector3 HexCoordinates::GetCornerPosition(int cornerIndex, bool worldPosition) const {
  const float r = Bounds().extents.y;
  // The double remainder brings any index into 0 to 5: -1 becomes 5 and 7 becomes 1.
  const ostrel::Vector3 local = HexMath::GetCorner(ostrel::Vector2(0.0f, 0.0f), r, ((cornerIndex % 6) + 6) % 6);
  return worldPosition ? transform()->TransformPoint(local) : local;
}

ostrel::Vector3 HexCoordinates::GetEdgePosition(int edgeIndex, bool worldPosition) const {
  const int i = ((edgeIndex % 6) + 6) % 6;
  const ostrel::Vector3 a = GetCornerPosition(i, worldPosition);
  // Edge 0 lies between corner 5 at 330 degrees and corner 0 at 30 degrees, so its midpoint is at
  // 0 degrees.
  const ostrel::Vector3 b = GetCornerPosition(i == 0 ? 5 : i - 1, worldPosition);
  return (a + b) * 0.5f;
}

void HexUVMapping::InitializeMesh() {
  // Nothing is marked as done until both the mesh and the UVs are there, so a call made too early
  // can be repeated.
  if (SharedMeshOriginal && !UVs.empty() && !_isInitialized) {
    RebuildMesh();
    _isInitialized = true;
  }
}

void HexUVMapping::RebuildMesh() {
  // Writing the UVs to the shared mesh itself would change every object that uses it.
  std::shared_ptr<ostrel::Mesh> copy = Copy(SharedMeshOriginal);
  if (!copy) return;
  // A UV list that does not fit the mesh is left off rather than refused by the mesh later.
  if (UVs.size() == copy->vertices().size()) copy->SetUV(UVs);
  ostrel::MeshFilter* filter = GetComponent<ostrel::MeshFilter>();
  if (filter == nullptr) filter = gameObject()->AddComponent<ostrel::MeshFilter>();
  if (filter != nullptr) filter->SetMesh(copy);
}

std::shared_ptr<ostrel::Mesh> HexUVMapping::Copy(const std::shared_ptr<ostrel::Mesh>& mesh) {
  if (!mesh) return nullptr;
  auto copy = std::make_shared<ostrel::Mesh>(mesh->name());
  copy->SetVertices(mesh->vertices());
  copy->SetTriangles(mesh->triangles());
  copy->SetUV(mesh->uv());
  return copy;
}

ostrel::Bounds HexUVMapping::Bounds() const {
  return SharedMeshOriginal ? SharedMeshOriginal->bounds() : ostrel::Bounds();
}

}  // namespace MOSK::VARN
