/*
 * Groups tiles into sections and sections into a map, and answers queries by walking down from map
 * to section to tile to hex. Adding, removing, turning or shifting tiles bumps one epoch shared by
 * all of them; hex lookups compare it with the epoch their own index was built at. Snapping joins
 * two groups by turning one about a hex, then shifting its grid coordinates and its transform.
 * List entries can be empty references, so the walks test each one before using it.
 */
#include "map/section.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Section>) {
  // Only these two fields are described to reflection. The tile list and the link to the map are
  // not, and are filled in through Add.
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<Section>()
                                           .Field("Id", &Section::Id)
                                           .Field("LocalRotations", &Section::LocalRotations)
                                           .Build();
  return info;
}

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Map>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<Map>().Build();
  return info;
}

// ---------------------------------------------------------------- Section

Section::Section() { OutsideEdges.reserve(128); }

Tile* Section::GetTileAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(Tiles.size())) return nullptr;
  return Tiles[static_cast<size_t>(index)].get();
}

// Compares against the id in the tile's model, so a tile without a model is not found by id.
int Section::IndexOf(int tileId) const {
  for (size_t i = 0; i < Tiles.size(); ++i)
    if (Tiles[i] && Tiles[i]->Model && Tiles[i]->Model->HashId == tileId) return static_cast<int>(i);
  return -1;
}

// The null test keeps a null argument from matching an empty slot in the list.
int Section::IndexOf(const Tile* tile) const {
  for (size_t i = 0; i < Tiles.size(); ++i)
    if (tile != nullptr && Tiles[i].get() == tile) return static_cast<int>(i);
  return -1;
}

Tile* Section::GetTile(int tileId) const {
  const int i = IndexOf(tileId);
  return i < 0 ? nullptr : Tiles[static_cast<size_t>(i)].get();
}

// Matches by id, not by pointer. An empty list gives true.
bool Section::ContainsAll(const std::vector<Tile*>& tiles) const {
  for (const Tile* t : tiles)
    if (t == nullptr || !Contains(t->Id())) return false;
  return true;
}

void Section::RebuildIndex() const {
  // The epoch belongs to all tiles, so a change in another section also makes this index stale.
  // The member starts at the largest 64-bit value, which makes the first lookup build the index.
  if (_indexEpoch == Tile::CoordsEpoch()) return;
  _byGlobal.clear();
  _byLocal.clear();
  for (const auto& t : Tiles) {
    if (!t) continue;
    for (const auto& h : t->Hexes) {
      if (!h) continue;
      // emplace leaves an existing key alone, so when two hexes share coordinates the one earliest
      // in the list wins.
      _byGlobal.emplace(h->GlobalCoords, h);
      _byLocal.emplace(h->TileCoords, h);
    }
  }
  _indexEpoch = Tile::CoordsEpoch();
}

// A coordinate missing from the index is reported as null without a scan. Code that changes a
// hex's coordinates must therefore call Tile::NotifyCoordsChanged, or the hex will not be found at
// its new place.
HexCoordinates* Section::GetHex(HexCube coords, bool worldCoords) const {
  RebuildIndex();
  const auto& index = worldCoords ? _byGlobal : _byLocal;
  auto it = index.find(coords);
  if (it != index.end()) {
    HexCoordinates* hex = it->second.get();
    if (hex != nullptr && (worldCoords ? hex->GlobalCoords : hex->TileCoords) == coords) return hex;
  } else {
    return nullptr;
  }
  // The indexed hex is gone or moved behind our back: scan as the list reads.
  for (const auto& t : Tiles)
    if (t)
      if (HexCoordinates* hex = t->GetHex(coords, worldCoords)) return hex;
  return nullptr;
}

HexCoordinates* Section::GetHex(int tileId, HexCube coords, bool worldCoords) const {
  Tile* tile = GetTile(tileId);
  return tile != nullptr ? tile->GetHex(coords, worldCoords) : nullptr;
}

// Sets both directions of the link: the list entry and the tile's reference back to this section.
// The epoch is bumped last, once the list is final, so the next lookup indexes the new tile.
void Section::Add(Tile* tile) {
  if (tile == nullptr) return;
  if (Tiles.empty()) Tiles.reserve(32);
  Tiles.emplace_back(tile);
  tile->Section = this;
  _boundsDirty = true;
  Tile::NotifyCoordsChanged();
}

void Section::Remove(Tile* tile) {
  if (tile == nullptr) return;
  const int i = IndexOf(tile);
  if (i >= 0) Tiles.erase(Tiles.begin() + i);
  tile->Section.Reset();
  _boundsDirty = true;
  Tile::NotifyCoordsChanged();
}

void Section::Remove(int tileId) {
  const int i = IndexOf(tileId);
  if (i >= 0) {
    // The tile is reached through its slot, so its back reference is cleared before erase shifts
    // the list and the index no longer points at it.
    if (Tiles[static_cast<size_t>(i)]) Tiles[static_cast<size_t>(i)]->Section.Reset();
    Tiles.erase(Tiles.begin() + i);
    Tile::NotifyCoordsChanged();
  }
  _boundsDirty = true;
}

int Section::GetSpaceCount() const {
  int n = 0;
  for (const auto& t : Tiles)
    if (t) n += t->GetSpaceCount();
  return n;
}

int Section::GetSpaceCount(SpaceTraits traits) const {
  int n = 0;
  for (const auto& t : Tiles)
    if (t) n += t->GetSpaceCount(traits);
  return n;
}

int Section::GetEncounterCount() const {
  int n = 0;
  for (const auto& t : Tiles)
    if (t) n += t->GetEncounterCount();
  return n;
}

bool Section::HasEncounter(int encounterId) const {
  for (const auto& t : Tiles)
    if (t && t->HasEncounter(encounterId)) return true;
  return false;
}

void Section::SetExploreState(bool isExplored, bool animate) {
  for (const auto& t : Tiles)
    if (t) t->SetExploreState(isExplored, animate);
}

void Section::SetVisibility(bool isVisible, bool tween) {
  for (const auto& t : Tiles)
    if (t) t->SetVisibility(isVisible, tween);
}

void Section::SetSepiaTone(bool isSepia, bool tween) {
  for (const auto& t : Tiles)
    if (t) t->SetSepiaTone(isSepia, tween);
}

// Turns the grid coordinates of every hex about the pivot, and the transform by the section's
// total rotation. The transform's position is left as it is; SnapTo corrects it afterwards. For
// example, LocalRotations 5 turned by 2 gives 7, stored as 1, and an angle of 300 degrees; 0
// turned by -1 gives 5 and an angle of 60.
void Section::RotateAround(HexCube globalPoint, int8_t intervals) {
  if (intervals == 0) return;
  HexCoordinates* pivot = GetHex(globalPoint, true);
  if (pivot == nullptr) return;
  // Reduced modulo 6: one correction only holds for |intervals| <= 6.
  LocalRotations = ((LocalRotations + intervals) % 6 + 6) % 6;
  transform()->SetLocalRotation(
      ostrel::Quaternion::Euler(0.0f, 0.0f, 360.0f - 60.0f * static_cast<float>(LocalRotations)));
  const HexCube centre = pivot->GlobalCoords;
  for (const auto& t : Tiles) {
    if (!t) continue;
    for (const auto& h : t->Hexes)
      if (h) h->GlobalCoords = HexMath::RotateAround(centre, h->GlobalCoords, intervals);
  }
  Tile::NotifyCoordsChanged();
}

// Places this section so that the given edge of ourHex lies against the given edge of targetHex.
// Edge indices are local to each tile, so the tile's rotation is added before directions are
// compared. The target does not move.
void Section::SnapTo(HexCoordinates* ourHex, int ourLocalEdgeIndex, HexCoordinates* targetHex,
                     int targetLocalEdgeIndex) {
  if (ourHex == nullptr || targetHex == nullptr) return;
  const int ourRot = ourHex->Tile ? ourHex->Tile->GetRotationIntervals(false) : 0;
  const int targetRot = targetHex->Tile ? targetHex->Tile->GetRotationIntervals(false) : 0;
  const int ourDir = HexMath::RotateDirection(ourLocalEdgeIndex, static_cast<int8_t>(ourRot % 6));
  const int targetDir = HexMath::RotateDirection(targetLocalEdgeIndex, static_cast<int8_t>(targetRot % 6));
  // Edges that touch point in opposite directions, three intervals apart. With ourDir 1 and
  // targetDir 3, d is 2 and the section turns by 5: our edge then points to 6, which is 0,
  // opposite 3. A d of -3 means they already face each other.
  const int d = HexMath::SignedIntervalsBetween(ourDir, targetDir);
  if (d != -3) RotateAround(ourHex->GlobalCoords, static_cast<int8_t>(d + 3));
  // Read only after the turn, because turning the section's transform moves our edge in the world.
  const ostrel::Vector3 a = ourHex->GetEdgePosition(ourLocalEdgeIndex, true);
  const ostrel::Vector3 b = targetHex->GetEdgePosition(targetLocalEdgeIndex, true);
  HexCube v = HexMath::GetCubeDirection(targetLocalEdgeIndex);
  if (targetRot != 0) v = HexCube::RotateCoords(v, static_cast<int8_t>(targetRot % 6));
  // The grid cell across the target's edge, minus where our hex stands now. It is worked out
  // before the loop because the loop also changes ourHex's coordinates.
  const HexCube offset = (targetHex->GlobalCoords + v) - ourHex->GlobalCoords;
  for (const auto& t : Tiles) {
    if (!t) continue;
    for (const auto& h : t->Hexes)
      if (h) h->GlobalCoords += offset;
  }
  // Moves the object by the gap between the two edges, so the scene position follows the grid
  // coordinates shifted above.
  transform()->SetPosition(transform()->position() + (b - a));
  Tile::NotifyCoordsChanged();
}

bool Section::Overlaps(const Section* section) const {
  for (const auto& t : Tiles)
    if (t && t->Overlaps(section)) return true;
  return false;
}

// Visits each hex side in world directions and emits those with no neighbour in this section, so a
// side bordering another section counts too. Both passes of CalculateLocalOutsideEdges rely on the
// visiting order and count being the same while nothing changes.
template <class F>
void Section::ForEachOutsideEdge(bool askMap, F&& emit) const {
  const VARN::Map* map = askMap ? Map.get() : nullptr;
  for (const auto& t : Tiles) {
    if (!t) continue;
    const int g = t->GetRotationIntervals(false);
    const int32_t id = t->Id();
    for (const auto& h : t->Hexes) {
      if (!h) continue;
      for (int d = 0; d < 6; ++d) {
        const HexCube n = HexMath::GetCubeNeighbor(h->GlobalCoords, d);
        const bool outside = (map != nullptr && map->GetHex(n, true) == nullptr) || GetHex(n, true) == nullptr;
        // Turns the world direction back into the tile's own, the reverse of what SnapTo does. On
        // a tile turned by 2, world direction 1 becomes 1 - 2 = -1, which is 5. With TileCoords
        // beside it, the entry does not depend on where the section stands.
        if (outside) emit(EdgeData{id, HexMath::RotateDirection(d, static_cast<int8_t>(-(g % 6))), h->TileCoords});
      }
    }
  }
}

const std::vector<EdgeData>& Section::GetOutsideEdges() {
  OutsideEdges.clear();
  ForEachOutsideEdge(true, [this](const EdgeData& e) { OutsideEdges.push_back(e); });
  return OutsideEdges;
}

// The first pass counts so that the second fills a list reserved to size. An empty result is not
// cached, so a call made before tiles are added can be repeated. Once filled, the list is kept as
// it is, so call this when the section has its tiles.
void Section::CalculateLocalOutsideEdges() {
  if (_hasCachedLocalOutsideEdges) return;
  size_t count = 0;
  ForEachOutsideEdge(false, [&count](const EdgeData&) { ++count; });
  if (count == 0) return;
  _cachedLocalOutsideEdges.clear();
  _cachedLocalOutsideEdges.reserve(count);
  ForEachOutsideEdge(false, [this](const EdgeData& e) { _cachedLocalOutsideEdges.push_back(e); });
  _hasCachedLocalOutsideEdges = true;
}

// Measures to the hexes' positions, not to their corners. A section without hexes has radius 0.
float Section::GetRadius() const {
  const ostrel::Vector3 centre = transform()->position();
  float radius = 0.0f;
  for (const auto& t : Tiles) {
    if (!t) continue;
    for (const auto& h : t->Hexes)
      if (h) radius = std::max(radius, ostrel::Vector3::Distance(centre, h->transform()->position()));
  }
  return radius;
}

ostrel::Vector4 Section::BoundingSphere() {
  // Adding or removing a tile sets the flag. The centre is refreshed on each call instead, because
  // SnapTo moves the section without setting it.
  if (_boundsDirty) {
    _boundingSphere.w = GetRadius();
    _boundsDirty = false;
  }
  const ostrel::Vector3 p = transform()->position();
  _boundingSphere.x = p.x;
  _boundingSphere.y = p.y;
  _boundingSphere.z = p.z;
  return _boundingSphere;
}

ostrel::Bounds Section::GetBoundingBox() const {
  std::vector<ostrel::Vector3> corners;
  for (const auto& t : Tiles) {
    if (!t) continue;
    for (const auto& e : t->Edges)
      if (e && e->Hex) corners.push_back(e->Hex->GetCornerPosition(e->Direction, true));
  }
  // No edge: an empty box where the section stands, not a mean over nothing.
  if (corners.empty()) return ostrel::Bounds(transform()->position(), ostrel::Vector3::zero);
  ostrel::Vector3 mean;
  for (const auto& c : corners) mean += c;
  mean = mean / static_cast<float>(corners.size());
  // Starting from the mean, which lies among the corners, keeps the box tight; starting at the
  // world origin would stretch it that far.
  ostrel::Bounds box(mean, ostrel::Vector3::zero);
  for (const auto& c : corners) box.Encapsulate(c);
  return box;
}

// ---------------------------------------------------------------- Map

void Map::RebuildIndex() const {
  // Same scheme as the section's index, but across all sections, so for equal coordinates the
  // earliest section wins.
  if (_indexEpoch == Tile::CoordsEpoch()) return;
  _byGlobal.clear();
  for (const auto& s : Sections) {
    if (!s) continue;
    for (const auto& t : s->Tiles) {
      if (!t) continue;
      for (const auto& h : t->Hexes)
        if (h) _byGlobal.emplace(h->GlobalCoords, h);
    }
  }
  _indexEpoch = Tile::CoordsEpoch();
}

// World lookups use the map's own index. Tile coordinates repeat from tile to tile, so a local
// lookup asks each section in turn and returns the first match.
HexCoordinates* Map::GetHex(HexCube coords, bool worldSpace) const {
  if (worldSpace) {
    RebuildIndex();
    auto it = _byGlobal.find(coords);
    if (it == _byGlobal.end()) return nullptr;
    if (HexCoordinates* hex = it->second.get(); hex != nullptr && hex->GlobalCoords == coords) return hex;
  }
  for (const auto& s : Sections)
    if (s)
      if (HexCoordinates* hex = s->GetHex(coords, worldSpace)) return hex;
  return nullptr;
}

HexCoordinates* Map::GetHex(int tileId, HexCube coords, bool worldSpace) const {
  for (const auto& s : Sections)
    if (s)
      if (HexCoordinates* hex = s->GetHex(tileId, coords, worldSpace)) return hex;
  return nullptr;
}

Tile* Map::GetTile(int tileId) const {
  for (const auto& s : Sections)
    if (s)
      if (Tile* t = s->GetTile(tileId)) return t;
  return nullptr;
}

Tile* Map::StartTile() const {
  // Section 0 is found by its Id, not by its place in the list.
  Section* s = GetSection(0);
  return s != nullptr ? s->GetStartTile() : nullptr;
}

Section* Map::GetSection(int sectionId) const {
  const int i = IndexOf(sectionId);
  return i < 0 ? nullptr : Sections[static_cast<size_t>(i)].get();
}

int Map::IndexOf(int sectionId) const {
  for (size_t i = 0; i < Sections.size(); ++i)
    if (Sections[i] && Sections[i]->Id == sectionId) return static_cast<int>(i);
  return -1;
}

int Map::TileCount() const {
  int n = 0;
  for (const auto& s : Sections)
    if (s) n += s->TileCount();
  return n;
}

int Map::GetSpaceCount() const {
  int n = 0;
  for (const auto& s : Sections)
    if (s) n += s->GetSpaceCount();
  return n;
}

int Map::GetSpaceCount(SpaceTraits traits) const {
  int n = 0;
  for (const auto& s : Sections)
    if (s) n += s->GetSpaceCount(traits);
  return n;
}

int Map::GetEncounterCount() const {
  int n = 0;
  for (const auto& s : Sections)
    if (s) n += s->GetEncounterCount();
  return n;
}

bool Map::HasEncounter(int encounterId) const {
  for (const auto& s : Sections)
    if (s && s->HasEncounter(encounterId)) return true;
  return false;
}

// Links both ways, as Section::Add does for tiles. The section's tiles enter the map's index at
// the next world lookup, after the epoch bump.
void Map::Add(Section* section) {
  if (section == nullptr) return;
  if (Sections.empty()) Sections.reserve(8);
  Sections.emplace_back(section);
  section->Map = this;
  Tile::NotifyCoordsChanged();
}

void Map::Remove(Section* section) {
  if (section == nullptr) return;
  auto it = std::find(Sections.begin(), Sections.end(), ostrel::Ref<Section>(section));
  if (it != Sections.end()) Sections.erase(it);
  section->Map.Reset();
  Tile::NotifyCoordsChanged();
}

bool Map::Contains(const Section* section) const {
  for (const auto& s : Sections)
    if (section != nullptr && s.get() == section) return true;
  return false;
}

void Map::SetExploreState(bool isExplored, bool animate) {
  for (const auto& s : Sections)
    if (s) s->SetExploreState(isExplored, animate);
}

void Map::SetVisibility(bool isVisible, bool tween) {
  for (const auto& s : Sections)
    if (s) s->SetVisibility(isVisible, tween);
}

const std::vector<EdgeData>& Map::GetOutsideEdges() {
  if (OutsideEdges.capacity() == 0) OutsideEdges.reserve(256);
  OutsideEdges.clear();
  for (const auto& s : Sections) {
    if (!s) continue;
    // This refers to the section's own buffer, which its next call refills, so the entries are
    // copied into the map's list at once.
    const std::vector<EdgeData>& edges = s->GetOutsideEdges();
    OutsideEdges.insert(OutsideEdges.end(), edges.begin(), edges.end());
  }
  return OutsideEdges;
}

void Map::LoadTextures() {
  for (const auto& s : Sections)
    if (s)
      for (const auto& t : s->Tiles)
        if (t) t->LoadTexture();
}

void Map::CreateExtrusions() {
  for (const auto& s : Sections)
    if (s)
      for (const auto& t : s->Tiles)
        if (t) t->CreateExtrusions();
}

// A tile counts only while it is both visible and explored, so the answer can change without any
// tile being added. The model is tested before it is dereferenced.
bool Map::HasFortifiedOnMap() const {
  for (const auto& s : Sections) {
    if (!s) continue;
    for (const auto& t : s->Tiles)
      if (t && t->IsVisible() && t->IsExplored() && t->Model && TileHasFortified(*t->Model)) return true;
  }
  return false;
}

}  // namespace MOSK::VARN
