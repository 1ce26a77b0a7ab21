// Section building: setup, tile seeding, trait matching, attaching and the
// section's encounter searches.

#include <algorithm>

#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "map/map_builder.h"
#include "map/nodes.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN::Builders {

using Common::MOSKDebug;

namespace {
// The id and the resolved flag belong to the caller, so one successful lookup is kept for later
// calls. A failed lookup returns -1 and leaves the flag unset, so the next call looks the code up
// again.
int ResolveTileCode(const std::string& code, bool& resolved, int32_t& id) {
  if (resolved) return id;
  TileModel* model = UserCollectionManager::GetTile(std::string_view(code), false);
  if (model == nullptr) return -1;
  id = model->HashId;
  resolved = true;
  return id;
}

// Spaces that carry every flag of the trait: only those can serve the requirement.
int SpacesWithAll(const Tile* tile, int32_t trait) {
  // With trait 6, a space carrying 7 counts because 7 & 6 is 6, while a space carrying 4 does not.
  // A trait of 0 counts each non-null space.
  int n = 0;
  for (const auto& space : tile->Spaces)
    if (space && (static_cast<int32_t>(space->Traits) & trait) == trait) ++n;
  return n;
}

bool IsOwnedTile(const Tile* tile) {
  return tile != nullptr && tile->Model && UserCollectionManager::GetTile(std::string_view(tile->Model->name()), true) != nullptr;
}
}  // namespace

int ReservedTile::Id() { return ResolveTileCode(TileCode, _resolved, _tileId); }
int TileEncounter::TileId() { return ResolveTileCode(TileCode, _resolved, _tileId); }

// Maps a factor onto an index from 0 to count - 1, rounding down: 0.5 with count 4 gives 1.5 and
// so index 1. The last index needs a factor of at least 1, since 0.99 gives 2.97 and so 2. Both
// bounds are tested before the cast because converting an out-of-range double to int is undefined.
int ClampedPlacementIndex(double factor, int count) {
  if (count <= 1) return 0;
  if (!(factor == factor)) factor = 0.0;  // NaN
  const double raw = factor * static_cast<double>(count - 1);
  if (raw <= 0.0) return 0;
  if (raw >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<int>(raw);
}

Tile* SectionBuilder::LastPlacedTile() const {
  if (!_section || _section->Tiles.empty()) return nullptr;
  return _section->Tiles.back().get();
}

void SectionBuilder::InitializeSection(MapBuilder* mapBuilder, int n) {
  // This test comes before any state is written, so a refused call leaves the builder as it was
  // and creates no section object.
  if (MaximumSpaces < MinimumSpaces) {
    MOSKDebug::LogError("Maximum Spaces cannot be less than MinimumSpaces", this);
    return;
  }
  Id = n;
  ostrel::GameObject* go = ostrel::GameObject::Create("Section_" + std::to_string(n));
  go->transform()->SetPosition(transform()->position());
  _section = go->AddComponent<VARN::Section>();
  _section->Id = n;
  _placements.clear();
  _placements.reserve(512);
  _mapBuilder = mapBuilder;
  _eligibleSpaces.clear();
  AvailableTiles.clear();
  SectionPlacements.clear();
  SectionPlacements.reserve(1000);
  _reqSpaceTraits.clear();
  _availableSpaceTraits.clear();
  _reservedSpaceTraitIndices.clear();
  // Each requirement is unrolled into one entry per space it needs, so trait 4 with count 2
  // becomes {4, 4}. The matcher can then pair each entry with a single space.
  for (const SpaceTraitsRequirement& r : SpaceTraitRequirements)
    for (int i = 0; i < r.Count; ++i) _reqSpaceTraits.push_back(r.Trait);
  RequiredConnectedSectionIds.clear();
  // A pair may name this section on either side. The other id is stored once, even when several
  // pairs link the same two sections.
  for (const SectionPair& pair : mapBuilder->RequiredConnections) {
    if (!pair.Section1 || !pair.Section2) continue;
    int other = -1;
    if (pair.Section1->Id == n) other = pair.Section2->Id;
    else if (pair.Section2->Id == n) other = pair.Section1->Id;
    if (other >= 0 && std::find(RequiredConnectedSectionIds.begin(), RequiredConnectedSectionIds.end(), other) ==
                          RequiredConnectedSectionIds.end())
      RequiredConnectedSectionIds.push_back(other);
  }
}

void SectionBuilder::Reset() {
  if (_section) {
    // The walk uses a copy, so it does not depend on the section's own list staying unchanged
    // while its tiles are returned and parked.
    std::vector<ostrel::Ref<Tile>> tiles = _section->Tiles;
    for (const auto& tile : tiles) {
      if (!tile) continue;
      // The tile's placement is undone before the map builder gets it back, so a later section
      // does not inherit this one's turn and position.
      tile->Reset();
      if (_mapBuilder != nullptr) {
        _mapBuilder->ReturnTile(tile.get());
        // Back under its bucket, so that destroying the section spares it.
        _mapBuilder->ParkTile(tile.get());
      }
    }
    ostrel::GameObject* go = _section->gameObject();
    // Untagged and detached at once, so that lookups find only the new map.
    go->transform()->SetParent(nullptr, true);
    ostrel::Object::Destroy(go);
    _section = nullptr;
  }
  AvailableTiles.clear();
  RequiredConnectedSectionIds.clear();
  _placements.clear();
  _eligibleSpaces.clear();
  _reqSpaceTraits.clear();
  _availableSpaceTraits.clear();
  SectionPlacements.clear();
  LastAttachedTileId = -1;
  LastAttachSucceeded = false;
  IsSeeded = false;
  IsFinished = false;
  SpacesFromAvailableTiles = 0;
  ExtraSpaces = 0;
  // Cleared last because the loop above needs the map builder to take the tiles back.
  _mapBuilder = nullptr;
}

// ---------------------------------------------------------------- taking tiles

void SectionBuilder::AddToAvailableTiles(Tile* tile) {
  // A null or unowned tile is dropped without any signal. Callers that took the tile from the map
  // builder therefore test ownership first, or they would lose track of it.
  if (tile == nullptr || !IsOwnedTile(tile)) return;
  AvailableTiles.emplace_back(tile);
  // This running total is what CanUseTile checks against the maximum. It has to change together
  // with the list while tiles are being seeded.
  SpacesFromAvailableTiles += tile->GetSpaceCount();
}

// Removes at most one entry, the last with this id, and hands its tile back to the map builder. An
// id that is not in the list changes nothing.
void SectionBuilder::RemoveFromAvailableTiles(int tileId) {
  for (int i = static_cast<int>(AvailableTiles.size()) - 1; i >= 0; --i) {
    Tile* tile = AvailableTiles[static_cast<size_t>(i)].get();
    if (tile == nullptr || tile->Id() != tileId) continue;
    SpacesFromAvailableTiles -= tile->GetSpaceCount();
    _mapBuilder->ReturnTile(tile);
    AvailableTiles.erase(AvailableTiles.begin() + i);
    return;
  }
}

// Hands the tile to the caller for placing, unlike RemoveFromAvailableTiles, which gives it back
// to the map builder. SpacesFromAvailableTiles is left alone, so it still includes the spaces of
// tiles taken out this way.
Tile* SectionBuilder::GetFromAvailableTiles(int tileId) {
  for (size_t i = 0; i < AvailableTiles.size(); ++i) {
    Tile* tile = AvailableTiles[i].get();
    if (tile != nullptr && tile->Id() == tileId) {
      AvailableTiles.erase(AvailableTiles.begin() + static_cast<std::ptrdiff_t>(i));
      return tile;
    }
  }
  return nullptr;
}

int SectionBuilder::GetSpacesCountFromAvailableTiles() const {
  int n = 0;
  for (const auto& t : AvailableTiles)
    if (t) n += t->GetSpaceCount();
  return n;
}

int SectionBuilder::GetSpacesCountFromAvailableTiles(int32_t trait) const {
  int n = 0;
  for (const auto& t : AvailableTiles)
    if (t) n += t->GetSpaceCount(static_cast<SpaceTraits>(trait));
  return n;
}

// Only tiles still waiting in the list are counted, so the answer is about the seeded set before
// attaching starts to empty it. ExtraSpaces shifts this bound and the upper one in CanUseTile
// alike: 10 to 14 with 2 extra becomes 12 to 16.
bool SectionBuilder::HasMetSizeRequirements() const {
  return GetSpacesCountFromAvailableTiles() >= MinimumSpaces + ExtraSpaces;
}

bool SectionBuilder::RequiresTile(int tileId) {
  if (StartTileInfo.SpecifyStartTile && StartTileInfo.Tile.Id() == tileId) return true;
  for (ReservedTile& r : RequiredTiles)
    if (r.Id() == tileId) return true;
  return false;
}

bool SectionBuilder::CanUseTile(Tile* tile) {
  if (tile == nullptr || !tile->Model) return false;
  const int id = tile->Id();
  if (!_mapBuilder->CanSectionUse(Id, id)) return false;
  // The complement asks about tile sets outside the allowed ones. With AllowedTileSets at 3, the
  // bit 4 is among those that rule a tile out.
  if (tile->Model->HasAny(~AllowedTileSets)) return false;
  if (_mapBuilder->IsAlreadySeeded(tile->Model->OtherSideHashId)) return false;
  // The limit is inclusive. With a maximum of 14, 2 extra and 13 spaces held, a tile of 3 reaches
  // 16 and passes, while a tile of 4 is refused.
  if (SpacesFromAvailableTiles + tile->GetSpaceCount() > MaximumSpaces + ExtraSpaces) return false;
  if (_mapBuilder->InvalidMapSequences.WouldSequenceExist(_mapBuilder->MapSequence, id)) return false;
  return true;
}

// Walks the standard tiles in list order and keeps the first one that passes both CanUseTile and
// the caller's test. On success the tile is in AvailableTiles and id names it; otherwise id is -1
// and each tile taken on the way has been returned.
template <class Wanted>
bool SectionBuilder::TrySeedFirstTile(int& id, Wanted&& wanted) {
  // A copy: returning a tile must not disturb the walk.
  const std::vector<ostrel::Ref<Tile>> tiles = _mapBuilder->StandardTiles()->Tiles;
  for (const auto& candidate : tiles) {
    if (!candidate) continue;
    const int tileId = candidate->Id();
    if (!_mapBuilder->CanSectionUse(Id, tileId) || _mapBuilder->IsAlreadySeeded(tileId)) continue;
    // An unowned tile would be taken and then not joined: it is never taken.
    if (!IsOwnedTile(candidate.get())) continue;
    // From here the tile is out of the map builder's hands, so each path must either add it to the
    // list or return it. The cheaper tests above run on the candidate first to avoid taking tiles
    // for nothing.
    Tile* tile = _mapBuilder->GetTile(tileId);
    if (tile == nullptr) continue;
    if (CanUseTile(tile) && wanted(tile)) {
      AddToAvailableTiles(tile);
      id = tileId;
      return true;
    }
    _mapBuilder->ReturnTile(tile);
  }
  id = -1;
  return false;
}

// No random draw happens here. The result is the first usable tile in the order of the standard
// tile list, so any variety has to come from that order.
bool SectionBuilder::TrySeedRandomTile(int& id) {
  return TrySeedFirstTile(id, [](Tile*) { return true; });
}

bool SectionBuilder::TrySeedTraitRequirementTile(int& id) {
  // A tile that offers a space to a requirement still short of spaces.
  return TrySeedFirstTile(id, [this](Tile* tile) {
    // This count is looser than the final match. A space carrying 3 is counted for a requirement
    // of 1 and also for one of 2, whereas HasMetSpaceTraitsRequirement lets it serve just one of
    // them.
    for (const SpaceTraitsRequirement& r : SpaceTraitRequirements) {
      int offered = 0;
      for (const auto& t : AvailableTiles)
        if (t) offered += SpacesWithAll(t.get(), r.Trait);
      if (SpacesWithAll(tile, r.Trait) > 0 && offered < r.Count) return true;
    }
    return false;
  });
}

// Having no start tile specified counts as success. A specified one skips CanUseTile, so the size
// limit and the allowed tile sets are not applied to it.
bool SectionBuilder::SeedStartTile() {
  if (!StartTileInfo.SpecifyStartTile) return true;
  Tile* tile = _mapBuilder->GetTile(StartTileInfo.Tile.Id());
  if (tile == nullptr) return false;
  // An unowned start tile cannot join, so the step fails (and the tile goes back).
  if (!IsOwnedTile(tile)) {
    _mapBuilder->ReturnTile(tile);
    return false;
  }
  AddToAvailableTiles(tile);
  return true;
}

// Stops at the first tile that cannot be had. Tiles added before that point stay in
// AvailableTiles, so after a false result the caller still has a partly seeded section.
bool SectionBuilder::SeedRequiredTiles() {
  for (ReservedTile& r : RequiredTiles) {
    Tile* tile = _mapBuilder->GetTile(r.Id());
    if (tile == nullptr) return false;
    if (!IsOwnedTile(tile)) {
      _mapBuilder->ReturnTile(tile);
      return false;
    }
    AddToAvailableTiles(tile);
  }
  return true;
}

// ---------------------------------------------------------------- traits

int SectionBuilder::GetIndexForTrait(int32_t required, const std::vector<int32_t>& available) {
  for (size_t i = 0; i < available.size(); ++i)
    if ((available[i] & required) == required) return static_cast<int>(i);
  return -1;
}

// Gives each required entry its own available space by backtracking, so that stack[i] is the
// available index serving required[i]. For {1, 2} against {3, 1}, entry 1 first takes index 0,
// which leaves nothing for 2. The search steps back, gives index 1 to the first entry and index 0
// to the second, and ends with {1, 0}.
bool SectionBuilder::MeetsSpaceTraitRequirement(const std::vector<int32_t>& required,
                                                const std::vector<int32_t>& available, std::vector<int>& stack) {
  stack.clear();
  size_t r = 0;
  size_t a = 0;
  while (r < required.size()) {
    int found = -1;
    for (size_t i = a; i < available.size(); ++i) {
      // An index already on the stack serves an earlier requirement, and a space may be used only
      // once.
      if (std::find(stack.begin(), stack.end(), static_cast<int>(i)) != stack.end()) continue;
      if ((available[i] & required[r]) == required[r]) {
        found = static_cast<int>(i);
        break;
      }
    }
    if (found >= 0) {
      stack.push_back(found);
      ++r;
      // The next requirement searches from the beginning, because an earlier index may have been
      // passed over and still be free.
      a = 0;
    } else {
      // The stack holds exactly r entries at this point. If it is empty, the first requirement has
      // run out of choices, so no assignment exists, and r is not decremented below zero.
      if (stack.empty()) return false;
      const int p = stack.back();
      stack.pop_back();
      // The search resumes just past the choice that failed. Starting again at 0 would pick the
      // same space and loop forever.
      a = static_cast<size_t>(p) + 1;
      --r;
    }
  }
  return true;
}

bool SectionBuilder::HasMetSpaceTraitsRequirement() {
  if (SpaceTraitRequirements.empty()) return true;
  if (AvailableTiles.empty()) return false;
  // Both lists are rebuilt on each call because the available tiles change between calls.
  _reqSpaceTraits.clear();
  for (const SpaceTraitsRequirement& r : SpaceTraitRequirements)
    for (int i = 0; i < r.Count; ++i) _reqSpaceTraits.push_back(r.Trait);
  _availableSpaceTraits.clear();
  for (const auto& tile : AvailableTiles) {
    if (!tile) continue;
    for (const auto& space : tile->Spaces)
      if (space && static_cast<int32_t>(space->Traits) != 0) _availableSpaceTraits.push_back(static_cast<int32_t>(space->Traits));
  }
  // The indices written here point into _availableSpaceTraits, not into a tile's Spaces. Spaces
  // without traits were skipped, so the two numberings can differ.
  _reservedSpaceTraitIndices.clear();
  return MeetsSpaceTraitRequirement(_reqSpaceTraits, _availableSpaceTraits, _reservedSpaceTraitIndices);
}

// ---------------------------------------------------------------- attaching

void SectionBuilder::PlaceStartTile(Tile* tile, ostrel::Xorshift128& generator) {
  HexCoordinates* origin = tile->GetHex(HexCube(), false);
  if (origin != nullptr) tile->transform()->SetLocalPosition(-origin->transform()->localPosition());
  // The upper bound is exclusive, giving one of six turns from 0 to 5. The draw consumes a
  // generator value, so adding or removing draws changes the map a given seed produces.
  const int turn = generator.Range(0, 6);
  tile->RotateAround(HexCube(), static_cast<int8_t>(turn));
  tile->transform()->SetParent(_section->transform(), true);
  _section->Add(tile);
}

// Tries the tile at each connectable pair of sides by really moving it, records the positions that
// fit, then replays one of them. The tile and the flag must outlive the coroutine, which can pause
// for a frame; the flag turns true only after the tile has joined the section.
ostrel::Routine SectionBuilder::EvaluateAndPlace(Tile* tile, bool* placed) {
  *placed = false;
  _placements.clear();
  const std::vector<EdgeData> sectionEdges = _section->GetOutsideEdges();
  std::vector<EdgeData> tileEdges;
  // Without a cached edge list the tile has no sides to try, so the result is no placement. The
  // cache must be filled before a tile gets here.
  if (const std::vector<EdgeData>* cached = tile->LocalOutsideEdges()) tileEdges = *cached;
  for (const EdgeData& s : sectionEdges) {
    HexCoordinates* targetHex = _section->GetHex(s.TileId, s.Coords, false);
    if (targetHex == nullptr || !targetHex->Tile) continue;
    Edge* targetEdge = targetHex->Tile->GetEdge(s.Coords, s.DirectionIndex, false);
    if (targetEdge == nullptr || !targetEdge->IsConnectableEdge()) continue;
    for (const EdgeData& n : tileEdges) {
      Edge* newEdge = tile->GetEdge(n.Coords, n.DirectionIndex, false);
      // The joining pair must connect, which is stricter than CanMatch. A blocked side may lie
      // next to others but cannot be the one that joins the tile.
      if (newEdge == nullptr || !newEdge->IsConnectableEdge() || !Edge::IsConnection(newEdge, targetEdge)) continue;
      HexCoordinates* ourHex = tile->GetHex(n.Coords, false);
      tile->SnapTo(ourHex, n.DirectionIndex, targetHex, s.DirectionIndex);
      if (tile->Overlaps(_section.get())) continue;
      // Counts the sides left open if the tile stays here. It starts from both lists, and each
      // touching pair closes two: a section with 10 sides and a tile with 6, touching in two
      // places, gives 16 - 4 = 12.
      int total = static_cast<int>(sectionEdges.size() + tileEdges.size());
      const int rotation = tile->GetRotationIntervals(true);
      bool violated = false;
      for (const EdgeData& m : tileEdges) {
        HexCoordinates* h = tile->GetHex(m.Coords, false);
        if (h == nullptr) continue;
        // The listed directions are in the tile's own frame, so they are turned with the tile
        // before looking for neighbours. After three turns, local side 1 faces direction 4.
        const int d = HexMath::RotateDirection(m.DirectionIndex, static_cast<int8_t>(rotation % 6));
        HexCoordinates* other = _section->GetHex(HexMath::GetCubeNeighbor(h->GlobalCoords, d), true);
        if (other != nullptr && other->Tile) {
          Edge* mine = tile->GetEdge(h->GlobalCoords, d, true);
          Edge* theirs = other->Tile->GetEdge(other->GlobalCoords, HexMath::FlipDirection(d), true);
          // The snap checked only the joining pair. The tile may touch the section elsewhere, and
          // a single mismatch there rules out the whole position.
          if (!Edge::CanMatch(theirs, mine)) {
            violated = true;
            break;
          }
          total -= 2;
        }
        // The pause can fall in the middle of a trial, with the tile still at its trial position.
        // The section and _placements must not be changed by other code until this routine ends.
        if (_mapBuilder->TimeBoxExceeded()) {
          ++_mapBuilder->_timeBoxYields;
          co_await ostrel::NextFrame{};
          _mapBuilder->ResetFrameTimer();
        }
      }
      if (violated) continue;
      // Coordinates are stored, not pointers, and they are enough to repeat the snap. TileId keeps
      // just the low byte, so 300 becomes 44, but the replay below uses the tile itself.
      TilePlacement p;
      p.AnchorCoords = ourHex->TileCoords;
      p.TargetCoords = targetHex->GlobalCoords;
      p.OpenEdgeCount = static_cast<int16_t>(total);
      p.TileId = static_cast<uint8_t>(tile->Id() & 0xFF);
      p.EdgeDirection = static_cast<uint8_t>(n.DirectionIndex);
      p.TargetEdgeDirection = static_cast<uint8_t>(s.DirectionIndex);
      _placements.push_back(p);
    }
  }
  // Undoes the trial moves before the empty check, so a tile that fits nowhere does not keep its
  // last trial position.
  tile->Reset();
  if (_placements.empty()) co_return;
  // The most compact positions come first. A stable sort keeps equal counts in the order they were
  // found, so the same seed picks the same position.
  std::stable_sort(_placements.begin(), _placements.end(),
                   [](const TilePlacement& a, const TilePlacement& b) { return a.OpenEdgeCount < b.OpenEdgeCount; });
  // A clump factor of 1 picks index 0, the fewest open sides, and 0 picks the last. With 9
  // positions, 0.25 gives 0.75 * 8 = 6. The factor selects a rank, not an edge count.
  const int k = ClampedPlacementIndex(1.0 - static_cast<double>(TileClumpFactor), static_cast<int>(_placements.size()));
  const TilePlacement& chosen = _placements[static_cast<size_t>(k)];
  HexCoordinates* ourHex = tile->GetHex(chosen.AnchorCoords, false);
  HexCoordinates* targetHex = _section->GetHex(chosen.TargetCoords, true);
  tile->SnapTo(ourHex, chosen.EdgeDirection, targetHex, chosen.TargetEdgeDirection);
  tile->transform()->SetParent(_section->transform(), true);
  _section->Add(tile);
  *placed = true;
}

// Makes one attempt with one tile and reports through LastAttachedTileId and LastAttachSucceeded,
// which are cleared first so that each early exit reads as a failure. The generator must stay
// alive until the routine finishes.
ostrel::Routine SectionBuilder::CoroutineAttachNextTile(ostrel::Xorshift128* generator) {
  LastAttachedTileId = -1;
  LastAttachSucceeded = false;
  if (AvailableTiles.empty()) co_return;
  MapBuilder& mb = *_mapBuilder;
  auto refused = [&mb](const Tile* t) {
    return t == nullptr || mb.InvalidMapSequences.WouldSequenceExist(mb.MapSequence, t->Id());
  };
  // Usable tiles first (stable, so equal answers keep their order).
  auto orderByTree = [&] {
    std::stable_sort(AvailableTiles.begin(), AvailableTiles.end(),
                     [&](const ostrel::Ref<Tile>& a, const ostrel::Ref<Tile>& b) {
                       return !refused(a.get()) && refused(b.get());
                     });
    // After the sort the usable tiles form the front of the list, so e is the last usable index,
    // or -1 when all are refused. Tiles usable, refused, usable become usable, usable, refused,
    // with e at 1.
    int e = -1;
    for (int i = 0; i < static_cast<int>(AvailableTiles.size()); ++i)
      if (!refused(AvailableTiles[static_cast<size_t>(i)].get())) e = i;
    return e;
  };
  if (_section->TileCount() == 0) {
    Tile* tile = nullptr;
    if (StartTileInfo.SpecifyStartTile) {
      const int id = StartTileInfo.Tile.Id();
      // Tested before the tile leaves the list, so a refused start tile stays available.
      if (mb.InvalidMapSequences.WouldSequenceExist(mb.MapSequence, id)) co_return;
      tile = GetFromAvailableTiles(id);
      if (tile == nullptr) {
        MOSKDebug::LogError("Unable to find available tile with Id: " + std::to_string(id), this);
        co_return;
      }
    } else {
      // The first tile obeys the tree of known failures as the later ones do.
      int e = static_cast<int>(AvailableTiles.size()) - 1;
      if (mb.InvalidMapSequences.Count() >= 1) e = orderByTree();
      if (e < 0) co_return;
      const int k = generator->Range(0, e + 1);
      tile = AvailableTiles[static_cast<size_t>(k)].get();
      AvailableTiles.erase(AvailableTiles.begin() + k);
    }
    PlaceStartTile(tile, *generator);
    LastAttachedTileId = tile->Id();
    LastAttachSucceeded = true;
    co_return;
  }
  int k = 0;
  // With no known failures the list keeps its order and any tile may be drawn. Otherwise the draw
  // is limited to the usable front part.
  if (mb.InvalidMapSequences.Count() < 1) {
    k = generator->Range(0, static_cast<int>(AvailableTiles.size()));
  } else {
    const int e = orderByTree();
    if (e < 0) co_return;
    k = generator->Range(0, e + 1);
  }
  Tile* tile = AvailableTiles[static_cast<size_t>(k)].get();
  AvailableTiles.erase(AvailableTiles.begin() + k);
  // This flag lives in the coroutine's own frame, which stays in place while it awaits the
  // evaluation, so the pointer passed on remains valid.
  bool placed = false;
  {
    ostrel::Routine evaluate = EvaluateAndPlace(tile, &placed);
    co_await std::move(evaluate);
  }
  // The tile is put straight back in the list and not through AddToAvailableTiles, which would add
  // its spaces to the running total a second time.
  if (!placed) {
    // Back to the end of the list; the attach loop rolls back.
    AvailableTiles.emplace_back(tile);
    co_return;
  }
  LastAttachedTileId = tile->Id();
  LastAttachSucceeded = true;
}

// ---------------------------------------------------------------- encounters

bool SectionBuilder::SeedTileEncounters(ostrel::Xorshift128& generator) {
  for (TileEncounter& entry : TileEncounters) {
    const int encounterId = entry.Encounter ? entry.Encounter->Id() : -1;
    if (_mapBuilder->GetMap()->HasEncounter(encounterId)) {
      MOSKDebug::LogError("Encounter " + std::to_string(encounterId) + " is already being used", _section.get());
      return false;
    }
    EncounterModel* model = UserCollectionManager::GetEncounter(encounterId, false);
    if (model == nullptr) {
      MOSKDebug::LogError("Cannot find encounter " + std::to_string(encounterId) + " in collection.", _section.get());
      return false;
    }
    Tile* tile = _section->GetTile(entry.TileId());
    if (tile == nullptr) {
      MOSKDebug::LogError("Section doesn't contain tile: " + entry.TileCode, _section.get());
      return false;
    }
    int index = entry.SpaceIndex;
    // The lower limit of 1 keeps the range non-empty for a tile without spaces and leaves index 0
    // to the null check. A drawn space that is already taken fails the step; there is no second
    // draw.
    if (!entry.SpecifySpaceIndex) index = generator.Range(0, std::max(1, tile->GetSpaceCount()));
    TileSpace* space = tile->GetSpace(index);
    if (space == nullptr) {
      MOSKDebug::LogError("Tile doesn't have a TileSpace at index: " + std::to_string(entry.SpaceIndex), tile);
      return false;
    }
    if (space->EncounterId >= 0) {
      MOSKDebug::LogError("TileSpace already has an encounter assigned", space);
      return false;
    }
    space->EncounterId = model->Id();
  }
  return true;
}

// A null entry counts as unmet, and an empty list as met.
bool SectionBuilder::HasMetSectionEncounterRequirements() const {
  for (const auto& e : SectionEncounters)
    if (!e || !_section->HasEncounter(e->Id())) return false;
  return true;
}

int SectionBuilder::GetNumberAdjacentEncounters(const TileSpace* space, GameNodeTypes nodeType) {
  int n = 0;
  for (const auto& other : space->ConnectedSpaces) {
    if (!other || other->EncounterId < 0) continue;
    EncounterModel* model = UserCollectionManager::GetEncounter(other->EncounterId, false);
    if (model != nullptr && model->NodeType == nodeType) ++n;
  }
  return n;
}

// Goes through the encounters in the given order and places the first one that has a fitting free
// space. Nothing is appended to the sequence here; the caller learns the space through the out
// parameter, which is null on failure.
bool SectionBuilder::TrySeedEncounterFromCollection(const std::vector<EncounterModel*>& encounters,
                                                    std::vector<int32_t>& sequence, SequenceTree<int32_t>& invalid,
                                                    ostrel::Xorshift128& generator, TileSpace*& space) {
  space = nullptr;
  for (EncounterModel* x : encounters) {
    if (x == nullptr) continue;
    if (_mapBuilder->GetMap()->HasEncounter(x->Id()) || invalid.WouldSequenceExist(sequence, x->Id())) continue;
    EncounterModel* model = UserCollectionManager::GetEncounter(x->Id(), false);
    if (model == nullptr) continue;
    // Rebuilt for each encounter, because the spaces that qualify depend on that encounter's
    // requirements.
    _eligibleSpaces.clear();
    for (const auto& tile : _section->Tiles) {
      if (!tile) continue;
      for (const auto& s : tile->Spaces)
        if (s && s->EncounterId < 0 && s->MeetsRequirements(*model)) _eligibleSpaces.push_back(s.get());
    }
    if (_eligibleSpaces.empty()) continue;
    int count = static_cast<int>(_eligibleSpaces.size());
    // Threats are spread out: the draw is limited to spaces with the fewest neighbouring threats.
    // Neighbour counts of 2, 0, 1 and 0 sort to 0, 0, 1, 2, so count becomes 2 and one of the two
    // zero spaces is drawn.
    if (model->NodeType == GameNodeTypes::Threat) {
      std::vector<std::pair<int, TileSpace*>> keyed;
      for (TileSpace* s : _eligibleSpaces) keyed.emplace_back(GetNumberAdjacentEncounters(s, GameNodeTypes::Threat), s);
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = 0; i < keyed.size(); ++i) _eligibleSpaces[i] = keyed[i].second;
      count = 0;
      while (count < static_cast<int>(keyed.size()) && keyed[static_cast<size_t>(count)].first <= keyed[0].first) ++count;
    }
    TileSpace* chosen = _eligibleSpaces[static_cast<size_t>(generator.Range(0, count))];
    chosen->EncounterId = model->Id();
    space = chosen;
    return true;
  }
  return false;
}

}  // namespace MOSK::VARN::Builders
