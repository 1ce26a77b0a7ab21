#pragma once
// The map builder: from a seed, the party size, the campaign's lists and the
// owned content it grows sections out of the tile buckets, places them into
// one connected map, seeds encounters and spawns their nodes, spread over
// frames in 60 ms slices; or rebuilds a saved map in one call.
//
// Determinism: one Xorshift128 made from the seed is the only random source,
// drawn through Range(int, int) and MOSKRandom::Next in a fixed order; every
// sort is a stable sort with a strict weak ordering and no loop walks a hash
// container, so a seed with the same inputs gives the same map.

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "content/models.h"
#include "map/hex_math.h"
#include "map/map_records.h"
#include "map/section.h"
#include "map/sequence_tree.h"
#include "map/tile.h"
#include "map/tile_bucket.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/random.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/text/stopwatch.h"

namespace MOSK::VARN::Builders {

class MapBuilder;
class SectionBuilder;

// A tile named by its model's text id; the hash id is looked up once.
class ReservedTile {
 public:
  bool IsStandard = true;  // authored; the build does not read it
  std::string TileCode;

  // The model's hash id (any owned state); -1 while the code is unknown.
  int Id();
  void Forget() { _resolved = false; }

 private:
  // Hash ids may be negative: a flag, not the sign, says the id is known.
  bool _resolved = false;
  int32_t _tileId = -1;
};

class ReservedStartTile {
 public:
  bool SpecifyStartTile = false;
  ReservedTile Tile;
};

// An encounter fixed to a tile of the section.
class TileEncounter {
 public:
  Common::ContentRef<EncounterModel> Encounter;
  std::string TileCode;
  bool SpecifySpaceIndex = false;
  int32_t SpaceIndex = 0;

  int TileId();

 private:
  bool _resolved = false;
  int32_t _tileId = -1;
};

struct SpaceTraitsRequirement {
  int32_t Trait = 0;  // SpaceTraits flags
  int32_t Count = 1;
};

struct TilePlacement {
  HexCube AnchorCoords;
  HexCube TargetCoords;
  int16_t OpenEdgeCount = 0;
  uint8_t TileId = 0;
  uint8_t EdgeDirection = 0;
  uint8_t TargetEdgeDirection = 0;
};

struct TileAddRecord {
  int32_t SectionId = 0;
  int32_t TileId = 0;
};

struct SectionPlacement {
  uint8_t Section1Id = 0;
  int32_t Tile1Id = 0;
  uint8_t Edge1Direction = 0;
  uint8_t Section2Id = 0;
  int32_t Tile2Id = 0;
  uint8_t Edge2Direction = 0;
  HexCube Hex1Coords;
  HexCube Hex2Coords;
  int16_t OpenEdgeCount = 0;
};

struct SectionPair {
  ostrel::Ref<SectionBuilder> Section1;
  ostrel::Ref<SectionBuilder> Section2;
};

struct EncounterPlacement {
  int16_t EncounterId = 0;
  int32_t TileId = 0;
  uint8_t SpaceIndex = 0;
};

enum class BuildErrorCodes : int32_t { None = 0, Timeout = 1, InvalidParameters = 2 };
const char* BuildErrorCodeName(BuildErrorCodes code);

// k = trunc(factor * (count - 1)), clamped to the list.
int ClampedPlacementIndex(double factor, int count);

class SectionBuilder : public ostrel::Behaviour {
 public:
  // ---- authored
  int32_t AllowedTileSets = 1;  // TileSet flags
  int32_t MinimumSpaces = 1;
  int32_t MaximumSpaces = 10;
  bool IgnorePlayerScaling = false;
  float TileClumpFactor = 0.5f;
  float SectionClumpFactor = 0.5f;
  float RelativeSizeFactor = 0.5f;
  ReservedStartTile StartTileInfo;
  std::vector<ReservedTile> RequiredTiles;
  std::vector<SpaceTraitsRequirement> SpaceTraitRequirements;
  float RandomFillPercent = 0.0f;
  std::vector<TileEncounter> TileEncounters;
  std::vector<Common::ContentRef<EncounterModel>> SectionEncounters;

  // ---- build state
  int32_t ExtraSpaces = 0;
  bool IsSeeded = false;
  bool IsFinished = false;
  int32_t Id = 0;
  std::vector<ostrel::Ref<Tile>> AvailableTiles;
  int32_t SpacesFromAvailableTiles = 0;
  int32_t LastAttachedTileId = -1;
  // Explicit, as hash ids may be negative.
  bool LastAttachSucceeded = false;
  std::vector<int32_t> RequiredConnectedSectionIds;
  std::vector<SectionPlacement> SectionPlacements;

  VARN::Section* Section() const { return _section.get(); }
  Tile* LastPlacedTile() const;
  bool IsInitialized() const { return _section.get() != nullptr; }

  void InitializeSection(MapBuilder* mapBuilder, int n);
  void Reset();

  bool SeedStartTile();
  bool SeedRequiredTiles();
  bool TrySeedTraitRequirementTile(int& id);
  bool TrySeedRandomTile(int& id);
  bool CanUseTile(Tile* tile);
  void AddToAvailableTiles(Tile* tile);
  void RemoveFromAvailableTiles(int tileId);
  Tile* GetFromAvailableTiles(int tileId);
  int GetSpacesCountFromAvailableTiles() const;
  int GetSpacesCountFromAvailableTiles(int32_t trait) const;
  bool HasMetSizeRequirements() const;
  bool HasMetSpaceTraitsRequirement();
  static bool MeetsSpaceTraitRequirement(const std::vector<int32_t>& required, const std::vector<int32_t>& available,
                                         std::vector<int>& stack);
  static int GetIndexForTrait(int32_t required, const std::vector<int32_t>& available);
  bool RequiresTile(int tileId);
  bool SpecifyStartTile() const { return StartTileInfo.SpecifyStartTile; }

  // Attaching.
  ostrel::Routine CoroutineAttachNextTile(ostrel::Xorshift128* generator);
  void PlaceStartTile(Tile* tile, ostrel::Xorshift128& generator);

  // Encounters.
  bool SeedTileEncounters(ostrel::Xorshift128& generator);
  bool HasMetSectionEncounterRequirements() const;
  bool TrySeedEncounterFromCollection(const std::vector<EncounterModel*>& encounters, std::vector<int32_t>& sequence,
                                      SequenceTree<int32_t>& invalid, ostrel::Xorshift128& generator,
                                      TileSpace*& space);
  static int GetNumberAdjacentEncounters(const TileSpace* space, GameNodeTypes nodeType);

 private:
  friend class MapBuilder;
  // Runs the placement search for `tile`; true when it found a position and
  // snapped there. Yields for the time box between edges.
  ostrel::Routine EvaluateAndPlace(Tile* tile, bool* placed);
  // Seeds the first tile of the standard bucket, in its order, that the
  // section can use and `wanted` accepts.
  template <class Wanted>
  bool TrySeedFirstTile(int& id, Wanted&& wanted);

  ostrel::Ref<VARN::Section> _section;
  std::vector<TilePlacement> _placements;
  MapBuilder* _mapBuilder = nullptr;
  std::vector<TileSpace*> _eligibleSpaces;
  std::vector<int32_t> _reqSpaceTraits;
  std::vector<int32_t> _availableSpaceTraits;
  std::vector<int> _reservedSpaceTraitIndices;
};

class MapBuilder : public ostrel::Behaviour {
 public:
  static constexpr int64_t BUILD_FRAME_TIME_LIMIT_MILLISECONDS = 60;
  static constexpr const char* kDumpFileName = "BuildDump.dat";
  static constexpr const char* kMapTag = "GameMap";

  int32_t Seed = 0;
  std::vector<SectionPair> RequiredConnections;
  std::vector<SectionPair> InvalidConnections;
  std::vector<Common::ContentRef<EncounterModel>> AdventureEncounters;
  Common::ContentRef<EncounterGroupModel> SpecifiedEncounterGroup;
  std::vector<ostrel::Ref<SectionBuilder>> Sections;
  int32_t PlayerCount = 1;
  std::vector<int32_t> MapSequence;
  SequenceTree<int32_t> InvalidMapSequences;
  int32_t RollbackSectionId = 0;
  BuildErrorCodes ErrorCode = BuildErrorCodes::None;
  // The message of the last failed build; empty after a success.
  std::string LastErrorMessage;

  void Awake() override;
  void Update() override;

  // The lists stay the caller's; the builder appends to the two used-lists.
  // Null lists are replaced by empty ones of the builder's own.
  void InitializeBuilder(int playerCount, std::vector<int32_t>* unlockedChainEncounterIds,
                         std::vector<int32_t>* campaignUsedEncounterIds,
                         std::vector<int32_t>* campaignUsedEncounterGroupIds);
  void CreateMap(int adventureId, int seed, TileBucket* customTiles, float timeoutInSeconds);
  // False (with the error logged naming record and field) when a record is
  // refused; nothing is built then.
  bool RestoreMap(const std::vector<SerializedSection>& sections, const std::vector<SerializedTile>& tiles,
                  const std::vector<SerializedEncounter>& encounters, TileBucket* customTiles);
  // The records a save writes of the current map.
  void CaptureMap(std::vector<SerializedSection>& sections, std::vector<SerializedTile>& tiles,
                  std::vector<SerializedEncounter>& encounters) const;

  bool IsBuilding() const { return _isBuilding; }
  float ElapsedTime() const;
  ostrel::Stopwatch& FrameTimer() { return _stopwatchFrameTimer; }
  TileBucket* StandardTiles() const { return _standardTiles.get(); }
  TileBucket* CustomTiles() const { return _customTiles.get(); }
  VARN::Map* GetMap() const { return _map.get(); }
  VARN::Section* LastSection() const;
  void DestroyMap();
  void ResetTileBuckets();
  static void SetLoadingScreenMessage(const std::string& key);
  bool IsCustomTile(int tileId) const;
  Tile* GetTile(int tileId);
  Tile* GetTile(int tileId, bool isCustom);
  Tile* GetCustomTile(int tileId);
  void ReturnTile(Tile* tile);
  void ReturnTile(int tileId, bool isCustom);
  // Puts the tile back under its bucket's object.
  void ParkTile(Tile* tile);
  SectionBuilder* GetBuilder(int sectionId) const;
  HexCoordinates* GetHex(HexCube globalCoords) const;
  bool CanSectionUse(int sectionId, int tileId) const;
  bool IsAlreadySeeded(int tileId) const;
  bool AllSectionsAreSeeded() const;
  bool AllSectionsHaveMetSpaceTraitRequirements() const;
  bool AllSectionsHaveMetSizeRequirements() const;
  bool AllSectionsAreFinished() const;
  bool HasMetAdventureEncountersRequirement() const;
  void StopTimers() { _stopwatchFrameTimer.Stop(); }
  void ResetFrameTimer() { _stopwatchFrameTimer.Restart(); }
  void CenterCam(ostrel::Transform*) {}

  // Placement and connectivity.
  int CompareSectionRequiredConnections(const SectionBuilder* a, const SectionBuilder* b) const;
  // The sort key behind the comparison: lower comes first.
  bool SectionOrderLess(const SectionBuilder* a, const SectionBuilder* b) const;
  int GetConnectionRequirementCount(int sectionId) const;
  bool CanSectionsConnect(const SectionBuilder* a, const SectionBuilder* b) const;
  void CalculateAllPlacements(SectionBuilder* b);
  float GetAverageSectionClumpFactor() const;
  static bool Overlaps(const ostrel::Vector4& a, const ostrel::Vector4& b);
  void CalculateConnectedSpaces();
  void SetMostRequirementsSection(SectionBuilder* section) { _mostRequirementsSection = section; }

  // Encounters.
  bool TrySeedEncounter(EncounterModel* encounter, TileSpace*& space);
  bool TrySeedEncounterSet(const std::vector<EncounterModel*>& encounters, TileSpace*& space);
  void SeedNumberOfEncounters(const std::vector<EncounterModel*>& encounters, int requiredCount);
  int CompareEncounterGroups(const EncounterGroupModel* a, const EncounterGroupModel* b) const;
  GameNode* SpawnEncounter(EncounterModel* encounter, TileSpace* space);
  // Merges the random and chain lists into the random pool (one draw per
  // entry while both have some).
  void MergeEncounterPools(std::vector<EncounterModel*>& random, std::vector<EncounterModel*>& chain,
                           ostrel::Xorshift128& generator);
  // The same with the draws in [0, 1) given by `draw`.
  template <class Draw>
  void MergeEncounterPools(std::vector<EncounterModel*>& random, std::vector<EncounterModel*>& chain, Draw&& draw) {
    size_t ri = 0, ci = 0;
    while (ri < random.size() || ci < chain.size()) {
      bool takeRandom = ri < random.size();
      if (ri < random.size() && ci < chain.size()) {
        const float r = draw();
        takeRandom = r < _percentNormalRandomEncounter;
        if (takeRandom) _percentNormalRandomEncounter *= 0.5f;
        else _percentNormalRandomEncounter += _percentNormalRandomEncounter;
      }
      _randomEncounterPool.push_back(takeRandom ? random[ri++] : chain[ci++]);
    }
    random.clear();
    chain.clear();
  }
  float PercentNormalRandomEncounter() const { return _percentNormalRandomEncounter; }
  const std::vector<EncounterModel*>& RandomEncounterPool() const { return _randomEncounterPool; }
  const std::vector<EncounterModel*>& RandomItemEncounterPool() const { return _randomItemEncounterPool; }
  EncounterGroupModel* ChosenGroup() const { return _chosenGroup; }
  // How often the time box made the build wait for a frame (last build).
  int TimeBoxYields() const { return _timeBoxYields; }

  // Extra spaces for the party (step 8 of CreateMap).
  void DealExtraSpaces(ostrel::Xorshift128& generator);

  // The dump entries; public for the tools.
  void LogBuildStart();
  void LogBuildSucceeded();
  void LogBuildFailed();
  std::string ComposeBuildStart() const;
  std::string ComposeBuildSucceeded(float elapsedSeconds) const;
  std::string ComposeBuildFailed() const;

  std::vector<int32_t>& UnlockedChainEncounterIds() { return *_unlockedChainEncounterIds; }
  std::vector<int32_t>& CampaignUsedEncounterIds() { return *_campaignUsedEncounterIds; }
  std::vector<int32_t>& CampaignUsedEncounterGroupIds() { return *_campaignUsedEncounterGroupIds; }

 private:
  friend class SectionBuilder;
  ostrel::Routine CoroutineBuildMap(ostrel::Xorshift128* generator);
  // A seeding phase with a requirement: what every section must meet, how a
  // section is tested and seeded, and the failure's wording around its name.
  struct SeedingPhase {
    bool (MapBuilder::*allMet)() const;
    bool (*hasMet)(SectionBuilder&);
    bool (*trySeed)(SectionBuilder&, int&);
    const char* requirement;
    const char* advice;
  };
  static const SeedingPhase kSeedingPhases[2];
  enum class SeedStep { AlreadyMet, Seeded, Undone, DeadEnd };
  // One step at section `i`, which it moves on (or back, after an undo).
  SeedStep SeedNextTile(const SeedingPhase& phase, int& i);
  void ClearTileSeedHistory();
  // Takes back the last seeded or attached tile's record and marks the
  // sequence that led there as tried.
  TileAddRecord PopTileRecord();
  bool CheckParameters();
  void FailBuild(const std::string& message, const ostrel::Object* context);
  bool TimeBoxExceeded() const {
    return _stopwatchFrameTimer.ElapsedMilliseconds() > BUILD_FRAME_TIME_LIMIT_MILLISECONDS;
  }
  // The scene's standard bucket, looked up once and kept.
  void FindStandardTiles();
  void CreateMapObject();
  void BuildEncounterPools();
  void AppendDump(const std::string& entry);
  void FinishBuild();
  void UndoEncounterRecord();

  float _timeoutInSeconds = 0.0f;
  ostrel::Ref<VARN::Map> _map;
  int32_t _adventureId = 0;
  ostrel::Stopwatch _stopwatchFrameTimer;
  float _timeStart = 0.0f;
  bool _isBuilding = false;
  bool _isCompleting = false;
  ostrel::Ref<TileBucket> _standardTiles;
  ostrel::Ref<TileBucket> _customTiles;
  std::vector<TileAddRecord> _tileSeedHistory;
  std::vector<EncounterPlacement> _encounterPlacementHistory;
  std::vector<TileSpace*> _allSpaces;
  EncounterTraitsFilter _encounterTraitsFitler;
  float _percentNormalRandomEncounter = 0.4f;
  SectionBuilder* _mostRequirementsSection = nullptr;
  std::vector<EncounterModel*> _randomEncounterPool;
  std::vector<EncounterModel*> _randomItemEncounterPool;
  std::vector<EncounterModel*> _randomList;
  std::vector<EncounterModel*> _chainList;
  std::optional<ostrel::Xorshift128> _generator;
  EncounterGroupModel* _chosenGroup = nullptr;
  std::vector<int32_t> _pendingUsedEncounterIds;
  int _timeBoxYields = 0;
  ostrel::Coroutine _buildRoutine;

  std::vector<int32_t> _ownUnlocked, _ownUsed, _ownUsedGroups;
  std::vector<int32_t>* _unlockedChainEncounterIds = &_ownUnlocked;
  std::vector<int32_t>* _campaignUsedEncounterIds = &_ownUsed;
  std::vector<int32_t>* _campaignUsedEncounterGroupIds = &_ownUsedGroups;
};

// Registers the builder's components (and the map model's).
void RegisterBuilderComponents();

}  // namespace MOSK::VARN::Builders

namespace MOSK::VARN::Builders {
OSTREL_FIELDS(ReservedTile, IsStandard, TileCode)
OSTREL_FIELDS(ReservedStartTile, SpecifyStartTile, Tile)
OSTREL_FIELDS(TileEncounter, Encounter, TileCode, SpecifySpaceIndex, SpaceIndex)
OSTREL_FIELDS(SpaceTraitsRequirement, Trait, Count)
OSTREL_FIELDS(SectionPair, Section1, Section2)
OSTREL_FIELDS(SectionBuilder, AllowedTileSets, MinimumSpaces, MaximumSpaces, IgnorePlayerScaling, TileClumpFactor,
              SectionClumpFactor, RelativeSizeFactor, StartTileInfo, RequiredTiles, SpaceTraitRequirements,
              RandomFillPercent, TileEncounters, SectionEncounters)
OSTREL_FIELDS(MapBuilder, RequiredConnections, InvalidConnections, AdventureEncounters, SpecifiedEncounterGroup,
              Sections)
}  // namespace MOSK::VARN::Builders

namespace MOSK::VARN::Builders {
// A line per section (id, turn, position), per tile in map order (code, hash
// id, section, turn, global coordinates of each hex), per encounter (tile,
// space, id, node type) and per pair of connected spaces.
std::string DescribeMap(const VARN::Map* map);
}  // namespace MOSK::VARN::Builders
