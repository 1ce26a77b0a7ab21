/*
 * Implements hex tiles and the spaces grouped on them: lookup, placement, bounds and appearance. A
 * hex has a tile-local coordinate and a global one; RotateAround and SnapTo change the globals
 * along with the transform, and Reset copies the locals back. Code that writes coordinates must
 * then call NotifyCoordsChanged, because GetHex answers from maps that are rebuilt only when the
 * epoch or the hex count changes. Bounds are cached behind a dirty flag and worked out on request.
 * Sepia, alpha and texture changes go through one shared material taken from the first hex.
 */
#include "map/tile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "foundation/prefab_pool.h"
#include "foundation/widgets/tween_material_property.h"
#include "map/map_tile_manager.h"
#include "map/nodes.h"
#include "map/section.h"
#include "map/services.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/core/time.h"

namespace MOSK::VARN {

// Lists the fields that the object system can reach by name. The static is built on the first call
// and reused afterwards.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<TileSpace>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<TileSpace>()
                                           .Field("Tile", &TileSpace::Tile)
                                           .Field("Traits", &TileSpace::Traits)
                                           .Field("NodePosition", &TileSpace::NodePosition)
                                           .Field("HasDarkness", &TileSpace::HasDarkness)
                                           .Field("Hexes", &TileSpace::Hexes)
                                           .Field("ConnectedSpaces", &TileSpace::ConnectedSpaces)
                                           .Field("EncounterId", &TileSpace::EncounterId)
                                           .Field("Node", &TileSpace::Node)
                                           .Build();
  return info;
}

// Section and the cached bounds, index and edges are not listed, so code that works through this
// table does not see them.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Tile>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<Tile>()
                                           .Field("Model", &Tile::Model)
                                           .Field("ExploreNode", &Tile::ExploreNode)
                                           .Field("Hexes", &Tile::Hexes)
                                           .Field("Spaces", &Tile::Spaces)
                                           .Field("Edges", &Tile::Edges)
                                           .Field("OverrideDefaultExploreKeys", &Tile::OverrideDefaultExploreKeys)
                                           .Field("ExploreKeyOverrides", &Tile::ExploreKeyOverrides)
                                           .Field("CalloutPosition", &Tile::CalloutPosition)
                                           .Field("LocalRotations", &Tile::LocalRotations)
                                           .Build();
  return info;
}

// ---------------------------------------------------------------- TileSpace

namespace {
int32_t Bits(SpaceTraits t) { return static_cast<int32_t>(t); }
// Lets MeetsRequirements pass the encounter's integer masks through the same call as the enum.
int32_t Bits(int32_t t) { return t; }
}  // namespace

void TileSpace::Awake() {
  if (NodePosition) {
    ostrel::Vector3 p = NodePosition->localPosition();
    p.z = -0.01f;
    NodePosition->SetLocalPosition(p);
  }
  // A Tile that is already set wins over the search. The VARN qualifier is needed because the
  // member named Tile hides the type.
  if (!Tile) Tile = GetComponentInParent<VARN::Tile>(true);
}

// With Traits 0b0110 and a query of 0b0011, HasAny is true because one bit is shared, but HasAll
// is false. For an empty query HasAny is false and HasAll is true.
bool TileSpace::HasAny(SpaceTraits traits) const { return (Bits(Traits) & Bits(traits)) != 0; }
bool TileSpace::HasAll(SpaceTraits traits) const { return (Bits(Traits) & Bits(traits)) == Bits(traits); }

bool TileSpace::Contains(const HexCoordinates* hex) const {
  if (hex == nullptr) return false;
  for (const auto& h : Hexes)
    if (h.get() == hex) return true;
  return false;
}

bool TileSpace::MeetsRequirements(const EncounterModel& encounter) const {
  const bool hasTraits = Bits(encounter.RequiredTraits) != 0 || Bits(encounter.ExcludedTraits) != 0;
  const TileModel* specific = encounter.SpecificTile.get();
  if (!hasTraits && specific == nullptr) return true;
  // A specific tile decides alone: the space must sit at the given index on a tile with that very
  // model, and the trait masks are not looked at.
  if (specific != nullptr) {
    VARN::Tile* tile = Tile.get();
    if (tile == nullptr || tile->Model.get() != specific) return false;
    return tile->IndexOf(this) == encounter.SpecificSpaceIndex;
  }
  // With required 0b001 and excluded 0b010, traits 0b101 pass, while 0b011 fail on the excluded
  // bit.
  return (Bits(Traits) & encounter.RequiredTraits) == encounter.RequiredTraits &&
         (Bits(Traits) & encounter.ExcludedTraits) == 0;
}

ostrel::Vector3 TileSpace::GetCenterPosition() const {
  ostrel::Vector3 sum;
  int count = 0;
  for (const auto& h : Hexes) {
    if (!h) continue;
    sum += h->transform()->position();
    ++count;
  }
  // Without this, a space with no live hexes would divide by zero.
  if (count == 0) return transform()->position();
  return sum / static_cast<float>(count);
}

void TileSpace::Reset() {
  Node.Reset();
  // Minus one means no encounter; GetEncounterCount counts ids from 0 up.
  EncounterId = -1;
  ConnectedSpaces.clear();
}

// ---------------------------------------------------------------- Tile

Tile::Tile() { _outsideEdges.reserve(64); }

void Tile::Awake() {
  if (auto* tween = GetComponent<Common::TweenMaterialProperty>()) {
    ostrel::Ref<Tile> self(this);
    ostrel::Ref<Common::TweenMaterialProperty> ref(tween);
    // The callback may run after either object is gone, so it holds refs and tests both. Only a
    // reverse run, which is the hide direction, goes on to update the map bounds.
    tween->AddOnFinished([self, ref] {
      if (self && ref && ref->direction() == ostrel::ui::UITweener::Direction::Reverse) self->OnTweenHideFinished();
    });
  }
}

// Touches no map itself: the new epoch no longer matches the stored one, so the next GetHex
// rebuilds.
void Tile::NotifyCoordsChanged() { ++s_coordsEpoch; }

int32_t Tile::Id() const { return Model ? Model->HashId : 0; }

void Tile::RebuildIndex() const {
  // The size test catches hexes added or removed without a notification. Swapping one hex for
  // another keeps the size, so that needs NotifyCoordsChanged.
  if (_indexEpoch == s_coordsEpoch && _indexHexCount == Hexes.size()) return;
  _byGlobal.clear();
  _byLocal.clear();
  for (size_t i = 0; i < Hexes.size(); ++i) {
    const HexCoordinates* h = Hexes[i].get();
    if (h == nullptr) continue;
    // emplace keeps the first entry, so if two hexes share a coordinate the lower index wins.
    _byGlobal.emplace(h->GlobalCoords, static_cast<int>(i));
    _byLocal.emplace(h->TileCoords, static_cast<int>(i));
  }
  _indexEpoch = s_coordsEpoch;
  _indexHexCount = Hexes.size();
}

HexCoordinates* Tile::GetHex(HexCube coords, bool worldCoords) const {
  RebuildIndex();
  const auto& index = worldCoords ? _byGlobal : _byLocal;
  auto it = index.find(coords);
  // A coordinate absent from the map gives null without a scan, so a coordinate write that was not
  // notified can hide a hex.
  if (it == index.end()) return nullptr;
  HexCoordinates* hex = Hexes[static_cast<size_t>(it->second)].get();
  // A hex destroyed since the index was built: answer by scanning.
  if (hex != nullptr && (worldCoords ? hex->GlobalCoords : hex->TileCoords) == coords) return hex;
  for (const auto& h : Hexes)
    if (h && (worldCoords ? h->GlobalCoords : h->TileCoords) == coords) return h.get();
  return nullptr;
}

Edge* Tile::GetEdge(HexCube coords, int direction, bool isGlobalDirection) const {
  int d = direction;
  // Edges store directions in the tile's own frame, so a global direction is turned back by the
  // total rotation. With 2 intervals, global direction 3 is looked up as 1. The flag also selects
  // which coordinate is compared below.
  if (isGlobalDirection) d = HexMath::RotateDirection(direction, static_cast<int8_t>(-(GetRotationIntervals(false) % 6)));
  for (const auto& e : Edges) {
    if (!e || e->Direction != d || !e->Hex) continue;
    if ((isGlobalDirection ? e->Hex->GlobalCoords : e->Hex->TileCoords) == coords) return e.get();
  }
  return nullptr;
}

TileSpace* Tile::GetSpace(int index) const {
  // Out-of-range values give null, so the -1 from IndexOf can be passed straight in.
  if (index < 0 || index >= static_cast<int>(Spaces.size())) return nullptr;
  return Spaces[static_cast<size_t>(index)].get();
}

// A null argument gives -1 even if the list holds an empty entry, which would otherwise compare
// equal to it.
int Tile::IndexOf(const TileSpace* space) const {
  for (size_t i = 0; i < Spaces.size(); ++i)
    if (Spaces[i].get() == space && space != nullptr) return static_cast<int>(i);
  return -1;
}

// The lowest index wins; asking for -1 finds the first space without an encounter.
TileSpace* Tile::GetSpaceWithEncounter(int encounterId) const {
  for (const auto& s : Spaces)
    if (s && s->EncounterId == encounterId) return s.get();
  return nullptr;
}

int Tile::GetEncounterCount() const {
  int n = 0;
  for (const auto& s : Spaces)
    if (s && s->EncounterId >= 0) ++n;
  return n;
}

int Tile::GetSpaceCount(SpaceTraits traits) const {
  int n = 0;
  for (const auto& s : Spaces)
    if (s && s->HasAny(traits)) ++n;
  return n;
}

int Tile::GetRotationIntervals(bool local) const {
  // The sum is not reduced: 4 on the tile and 5 on the section give 9, which GetEdge brings down
  // to 3.
  if (!local && Section) return LocalRotations + Section->LocalRotations;
  return LocalRotations;
}

bool Tile::Overlaps(const Tile* tile) const {
  // Both overloads compare global coordinates, so the tiles must already be placed for the answer
  // to mean anything.
  if (tile == nullptr) return false;
  for (const auto& h : Hexes)
    if (h && tile->GetHex(h->GlobalCoords, true) != nullptr) return true;
  return false;
}

bool Tile::Overlaps(const VARN::Section* section) const {
  if (section == nullptr) return false;
  for (const auto& h : Hexes)
    if (h && section->GetHex(h->GlobalCoords, true) != nullptr) return true;
  return false;
}

bool Tile::IsVisible() const { return gameObject() != nullptr && gameObject()->activeInHierarchy(); }

// A tile without an explore node counts as explored.
bool Tile::IsExplored() const { return !ExploreNode || !ExploreNode->IsVisible(); }

bool Tile::HasDarkness() const {
  for (const auto& s : Spaces)
    if (s && s->HasDarkness) return true;
  return false;
}

void Tile::RecalculateBounds() {
  _bounds = ostrel::Bounds();
  std::vector<const HexCoordinates*> hexes;
  for (const auto& h : Hexes)
    if (h) hexes.push_back(h.get());
  if (!hexes.empty()) {
    ostrel::Vector3 mean;
    for (const HexCoordinates* h : hexes) mean += h->transform()->position();
    mean = mean / static_cast<float>(hexes.size());
    // Starts as a point among the hexes, so that growing the box over the corners does not also
    // stretch it to the world origin.
    _bounds = ostrel::Bounds(mean, ostrel::Vector3::zero);
    for (const HexCoordinates* h : hexes)
      for (int c = 0; c < 6; ++c) _bounds.Encapsulate(h->GetCornerPosition(c, true));
  }
  // Sphere over one corner per authored edge; without edges it is empty at the object.
  std::vector<ostrel::Vector3> corners;
  for (const auto& e : Edges)
    if (e && e->Hex) corners.push_back(e->Hex->GetCornerPosition(e->Direction, true));
  if (corners.empty()) {
    const ostrel::Vector3 p = transform()->position();
    _boundingSphere = ostrel::Vector4(p.x, p.y, p.z, 0.0f);
  } else {
    ostrel::Vector3 centre;
    for (const auto& c : corners) centre += c;
    centre = centre / static_cast<float>(corners.size());
    float radius = 0.0f;
    // The centre is the mean of the corners, so the sphere holds them all but need not be the
    // smallest. Corners at 0, 0 and 3 on a line give centre 1 and radius 2.
    for (const auto& c : corners) radius = std::max(radius, ostrel::Vector3::Distance(centre, c));
    _boundingSphere = ostrel::Vector4(centre.x, centre.y, centre.z, radius);
  }
  _boundsDirty = false;
}

ostrel::Bounds Tile::Bounds() {
  if (_boundsDirty) RecalculateBounds();
  return _bounds;
}

ostrel::Vector4 Tile::BoundingSphere() {
  if (_boundsDirty) RecalculateBounds();
  return _boundingSphere;
}

ostrel::Vector3 Tile::GetCalloutPosition() {
  if (_boundsDirty) RecalculateBounds();
  // An authored callout point comes first, then the explore node, then the centre of the hex
  // bounds.
  if (CalloutPosition) return CalloutPosition->position();
  if (ExploreNode) return ExploreNode->transform()->position();
  return _bounds.center;
}

std::shared_ptr<ostrel::Material> Tile::SharedMaterial() {
  // A failed lookup is not remembered, so a later call tries again. Writes to the result show on
  // everything that uses the same material.
  if (!_mat && !Hexes.empty() && Hexes[0]) {
    if (auto* renderer = Hexes[0]->GetComponent<ostrel::MeshRenderer>()) _mat = renderer->sharedMaterial();
  }
  return _mat;
}

void Tile::SetLocalTurn() {
  // One interval is a 60 degree turn in the negative z direction: LocalRotations 2 gives 240, the
  // same as -120.
  transform()->SetLocalRotation(ostrel::Quaternion::Euler(0.0f, 0.0f, 360.0f - 60.0f * static_cast<float>(LocalRotations)));
}

// Turns the tile's hexes about the one at localPoint, given in tile-local coordinates. From
// rotation 4, five more intervals give 9 and so 3; from 0, minus one gives 5. The transform takes
// only the new angle here, and SnapTo adjusts its position afterwards.
void Tile::RotateAround(HexCube localPoint, int8_t intervals) {
  if (intervals == 0) return;
  HexCoordinates* pivot = GetHex(localPoint, false);
  if (pivot == nullptr) return;
  // Reduced modulo 6: one correction only holds for |intervals| <= 6.
  LocalRotations = ((LocalRotations + intervals) % 6 + 6) % 6;
  SetLocalTurn();
  const HexCube centre = pivot->GlobalCoords;
  for (const auto& h : Hexes)
    if (h) h->GlobalCoords = HexMath::RotateAround(centre, h->GlobalCoords, intervals);
  NotifyCoordsChanged();
}

void Tile::SnapTo(HexCoordinates* ourHex, int ourLocalEdgeIndex, HexCoordinates* targetHex, int targetLocalEdgeIndex) {
  if (ourHex == nullptr || targetHex == nullptr) return;
  // A target hex that belongs to no tile counts as unrotated.
  const int targetRot = targetHex->Tile ? targetHex->Tile->LocalRotations : 0;
  const int ourDir = HexMath::RotateDirection(ourLocalEdgeIndex, static_cast<int8_t>(LocalRotations));
  const int targetDir = HexMath::RotateDirection(targetLocalEdgeIndex, static_cast<int8_t>(targetRot % 6));
  const int d = HexMath::SignedIntervalsBetween(ourDir, targetDir);
  // Joined edges must face opposite ways, three intervals apart, so -3 needs no turn. With our
  // edge at 0 and the target's at 1, d is 1; turning by 4 brings ours to 4, opposite 1.
  if (d != -3) RotateAround(ourHex->TileCoords, static_cast<int8_t>(d + 3));
  const ostrel::Vector3 b = targetHex->GetEdgePosition(targetLocalEdgeIndex, true);
  // Measured after the turn, which moves this edge; an earlier reading would place the tile
  // wrongly.
  const ostrel::Vector3 a = ourHex->GetEdgePosition(ourLocalEdgeIndex, true);
  HexCube v = HexMath::GetCubeDirection(targetLocalEdgeIndex);
  if (targetRot != 0) v = HexCube::RotateCoords(v, static_cast<int8_t>(targetRot % 6));
  // Our hex belongs one step from the target across its edge, with v turned into the global frame.
  // The same offset moves the other hexes, so the tile keeps its shape.
  const HexCube offset = (targetHex->GlobalCoords + v) - ourHex->GlobalCoords;
  for (const auto& h : Hexes)
    if (h) h->GlobalCoords += offset;
  transform()->SetPosition(transform()->position() + (b - a));
  _boundsDirty = true;
  NotifyCoordsChanged();
}

void Tile::Reset() {
  for (const auto& h : Hexes)
    if (h) h->GlobalCoords = h->TileCoords;
  for (const auto& s : Spaces)
    if (s) s->Reset();
  gameObject()->SetActive(true);
  // Must agree with LocalRotations being 0, since SetLocalTurn derives one from the other.
  transform()->SetLocalRotation(ostrel::Quaternion::identity);
  Section.Reset();
  LocalRotations = 0;
  // The bounds are in world space: a reused tile must not report where it was.
  _boundsDirty = true;
  NotifyCoordsChanged();
}

void Tile::CalculateLocalOutsideEdges() {
  if (_hasCachedLocalOutsideEdges) return;
  const std::vector<EdgeData>& edges = GetOutsideEdges();
  // An empty result is not cached, so a call made before the tile has hexes can be repeated later.
  if (edges.empty()) return;
  _cachedLocalOutsideEdges.assign(edges.begin(), edges.end());
  _cachedLocalOutsideEdges.shrink_to_fit();
  _hasCachedLocalOutsideEdges = true;
}

// An edge is outside when no hex of this tile lies across it: one hex gives 6 edges, two touching
// hexes give 10. The returned list is a reused buffer that the next call clears, so copy it to
// keep it.
const std::vector<EdgeData>& Tile::GetOutsideEdges() {
  _outsideEdges.clear();
  const int32_t id = Id();
  for (const auto& h : Hexes) {
    if (!h) continue;
    for (int d = 0; d < 6; ++d) {
      if (GetHex(HexMath::GetCubeNeighbor(h->TileCoords, d), false) == nullptr)
        _outsideEdges.push_back(EdgeData{id, d, h->TileCoords});
    }
  }
  return _outsideEdges;
}

// ---------------------------------------------------------------- visual state

void Tile::SetVisibility(bool toVisible, bool tween) {
  // The object goes inactive at once, so a hide tween cannot be seen; kept as designed.
  gameObject()->SetActive(toVisible);
  if (tween) {
    if (auto* t = GetComponent<Common::TweenMaterialProperty>()) {
      if (toVisible) Common::MOSKTools::ResetPlayForward(t);
      else Common::MOSKTools::ResetPlayReverse(t);
    }
  }
  // The tile joins or leaves the manager before UpdateBounds, so the new map bounds reflect the
  // change.
  if (MapTileManager::IsInitialized()) {
    MapTileManager* manager = MapTileManager::Instance();
    if (toVisible) manager->AddTile(this, false);
    else manager->RemoveTile(this);
    manager->UpdateBounds();
  }
}

// The nodes on the spaces and the explore node are opposites: exploring reveals the first and
// hides the second. Disabled nodes are left alone.
void Tile::SetExploreState(bool isExplored, bool animate) {
  for (const auto& s : Spaces) {
    if (!s || !s->Node || !s->Node->enabled()) continue;
    if (isExplored) s->Node->Reveal(animate, 0.0f);
    else s->Node->Hide(false, true);
  }
  if (ExploreNode && ExploreNode->enabled()) {
    if (isExplored) ExploreNode->Hide(true, true);
    else ExploreNode->Reveal(animate, 0.0f);
  }
}

void Tile::SetSepiaTone(bool isSepia, bool tween) {
  // An inactive object cannot run the coroutine, so its tone is written at once.
  if (tween && gameObject()->activeInHierarchy()) {
    ostrel::Routine routine = CoroutineTweenSepia(isSepia);
    StartCoroutine(std::move(routine));
    return;
  }
  if (auto mat = SharedMaterial()) mat->SetFloat(kMaterialSepiaPropertyName, isSepia ? 1.0f : 0.0f);
}

void Tile::SyncSepiaTone(bool tween) { SetSepiaTone(ExploreNode && ExploreNode->IsVisible(), tween); }

void Tile::SetHighlight(bool enabled) {
  IHighlightServices* highlights = MapServices::InitializedHighlights();
  if (highlights == nullptr) return;
  Common::PrefabPool* pool = highlights->PoolHexOutlines();
  if (enabled) {
    if (pool == nullptr) return;
    for (const auto& h : Hexes) {
      // Skipping hexes that already have an outline makes repeated calls harmless and stops pooled
      // objects from being lost.
      if (!h || h->Highlight) continue;
      ostrel::GameObject* outline = pool->Spawn(h->transform()->position(), h->transform()->rotation());
      if (outline != nullptr) h->Highlight = outline;
    }
  } else {
    for (const auto& h : Hexes) {
      if (!h || !h->Highlight) continue;
      if (pool != nullptr) pool->Return(h->Highlight.get());
      h->Highlight.Reset();
    }
  }
}

void Tile::CreateExtrusions() {
  if (_hasExtrusion) return;
  IHighlightServices* highlights = MapServices::Highlights();
  Common::PrefabPool* pool = highlights != nullptr ? highlights->PoolHexExtrusions() : nullptr;
  if (pool == nullptr) return;
  for (const auto& h : Hexes) {
    if (!h) continue;
    if (ostrel::GameObject* extrusion = pool->Spawn())
      Common::MOSKTools::SetParent(extrusion->transform(), h->transform(), ostrel::Vector3::zero, ostrel::Quaternion::identity);
  }
  // Set only once a pool was found, so a call made before the highlight manager registers can be
  // repeated.
  _hasExtrusion = true;
}

void Tile::LoadTexture() {
  std::shared_ptr<ostrel::Texture> texture = Model ? LoadTileTexture(*Model) : nullptr;
  if (!texture) {
    Common::MOSKDebug::LogError("Unable to load texture for " + (Model ? Model->Id() : std::string("(no model)")), this);
    return;
  }
  if (auto mat = SharedMaterial()) mat->SetMainTexture(texture);
}

void Tile::UnloadTexture() {
  // Taken off the material first, so that it does not refer to a texture being unloaded.
  if (auto mat = SharedMaterial()) mat->SetMainTexture(nullptr);
  if (Model) UnloadTileTexture(*Model);
}

void Tile::OnTweenHideFinished() {
  if (MapTileManager::IsInitialized()) MapTileManager::Instance()->UpdateBounds();
}

// Moves one material value to the target over several frames. The property text is not copied, so
// it must outlive the coroutine; the callers here pass constants.
ostrel::Routine Tile::TweenProperty(const char* property, float target, bool disableOnFinish, bool playWind) {
  std::shared_ptr<ostrel::Material> mat = SharedMaterial();
  if (!mat) {
    // With nothing to fade, the tile is still switched off as asked, just without the wait.
    if (disableOnFinish) gameObject()->SetActive(false);
    co_return;
  }
  if (playWind) {
    if (IBoardCues* cues = MapServices::Cues()) cues->PlayWindHowl();
  }
  // Starting from the current value lets a tween that follows an interrupted one carry on without
  // a jump.
  const float start = mat->GetFloat(property);
  float elapsed = 0.0f;
  while (elapsed < kToneTweenDuration) {
    mat->SetFloat(property, start + std::clamp(elapsed / kToneTweenDuration, 0.0f, 1.0f) * (target - start));
    co_await ostrel::NextFrame{};
    elapsed += ostrel::Time::deltaTime();
  }
  // The loop stops once the time is up, before writing the end value, so the exact target is set
  // here.
  mat->SetFloat(property, target);
  if (disableOnFinish) gameObject()->SetActive(false);
}

ostrel::Routine Tile::CoroutineTweenSepia(bool toSepia) {
  // The wind plays only when turning to sepia, not on the way back.
  return TweenProperty(kMaterialSepiaPropertyName, toSepia ? 1.0f : 0.0f, false, toSepia);
}

ostrel::Routine Tile::CoroutineTweenAlpha(float targetAlpha, bool disableOnFinish) {
  return TweenProperty(kMaterialAlphaPropertyName, targetAlpha, disableOnFinish, false);
}

void Tile::OnDestroy() {
  std::shared_ptr<ostrel::Material> mat = _mat;
  // _mat may be empty if SharedMaterial was not called before, so the first hex is asked directly.
  if (!mat && !Hexes.empty() && Hexes[0]) {
    if (auto* renderer = Hexes[0]->GetComponent<ostrel::MeshRenderer>()) mat = renderer->sharedMaterial();
  }
  if (!mat) return;
  // The material is shared: leave it in its default state.
  mat->SetFloat(kMaterialSepiaPropertyName, 0.0f);
  mat->SetFloat(kMaterialAlphaPropertyName, 1.0f);
  mat->SetRenderQueue(-1);
  mat->SetMainTexture(nullptr);
  if (Model) UnloadTileTexture(*Model);
}

}  // namespace MOSK::VARN
