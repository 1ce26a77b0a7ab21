// The map builder: parameters, phases, time box, placement and connectivity,
// encounter seeding and the map restore.

#include "map/map_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "content/language_support.h"
#include "platform/widgets/localization.h"
#include "content/services.h"
#include "content/user_collection.h"
#include "foundation/io_utility.h"
#include "foundation/moskdebug.h"
#include "foundation/moskrandom.h"
#include "foundation/mosktools.h"
#include "map/nodes.h"
#include "map/registration.h"
#include "map/services.h"
#include "map/tokens.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/text/date_time.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN::Builders {

using Common::MOSKDebug;

// Builds a playable map from section builders and restores a saved one. CreateMap clears the old
// state, fills the shuffled pools from the seed and starts CoroutineBuildMap, which seeds tiles,
// attaches them into sections, joins the sections, links spaces, places encounters and spawns
// nodes. The searches share MapSequence, InvalidMapSequences and a history list: at a dead end the
// current sequence is marked invalid and the last step undone. Update ends a build that runs too
// long, and FailBuild records other failures. CaptureMap writes the map into records that
// RestoreMap checks and rebuilds, and DescribeMap prints a map as text.
const char* BuildErrorCodeName(BuildErrorCodes code) {
  switch (code) {
    case BuildErrorCodes::None: return "None";
    case BuildErrorCodes::Timeout: return "Timeout";
    case BuildErrorCodes::InvalidParameters: return "InvalidParameters";
  }
  return "None";
}

namespace {
// Each registration is guarded by a lookup, because this runs once during static initialization
// and again through RegisterBuilderComponents; a type that is already known is left alone.
void RegisterBuilderTypes() {
  RegisterMapComponents();
  if (!ostrel::ComponentRegistry::Contains(ostrel::TypeName<SectionBuilder>()))
    ostrel::ComponentRegistry::Register<SectionBuilder>();
  if (!ostrel::ComponentRegistry::Contains(ostrel::TypeName<MapBuilder>()))
    ostrel::ComponentRegistry::Register<MapBuilder>();
}
// Tools that link the library whole (the content and graph checks) load the
// adventures' builder templates without calling anything.
[[maybe_unused]] const bool g_builderTypesRegistered = (RegisterBuilderTypes(), true);
}  // namespace

void RegisterBuilderComponents() {
  RegisterBuilderTypes();
  // Node templates are loaded through the resources by their paths.
  ostrel::ObjectTemplate::RegisterResourceLoader();
}

namespace {
// The comma goes before each id but the first, so 4, 9 gives "4,9" and an empty list gives an
// empty string, which the dump shows as [].
std::string JoinIds(const std::vector<int32_t>& ids) {
  std::string out;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ",";
    out += std::to_string(ids[i]);
  }
  return out;
}

bool Contains(const std::vector<int32_t>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Keeps the list in order of first insertion. The campaign lists and the list of touched
// neighbours rely on this to hold each id once.
void AddUnique(std::vector<int32_t>& list, int value) {
  if (!Contains(list, value)) list.push_back(value);
}

// One rotation step is 60 degrees about z, counted down from a full turn: 0 gives 360, 1 gives 300
// and 5 gives 60. RestoreMap uses it for sections and tiles alike, so both read LocalRotations the
// same way.
ostrel::Quaternion TurnFor(int localRotations) {
  return ostrel::Quaternion::Euler(0.0f, 0.0f, 360.0f - 60.0f * static_cast<float>(localRotations));
}
}  // namespace

// ---------------------------------------------------------------- lifecycle

void MapBuilder::Awake() {
  // The reserved sizes only spare early reallocations; they are no limits, and the lists may grow
  // past them.
  _tileSeedHistory.reserve(32);
  _randomEncounterPool.reserve(256);
  _randomItemEncounterPool.reserve(64);
  _encounterPlacementHistory.reserve(32);
  _allSpaces.reserve(32);
}

void MapBuilder::Update() {
  // Completion is exempt from the time-out. By then the routine is writing the campaign lists and
  // finishing the map, and stopping it halfway would leave both partly done.
  if (!_isBuilding || _isCompleting) return;
  if (ElapsedTime() > _timeoutInSeconds) {
    _isBuilding = false;
    StopTimers();
    // The code has to be set before LogBuildFailed, which reads ErrorCode to compose the dump
    // entry.
    ErrorCode = BuildErrorCodes::Timeout;
    LastErrorMessage = "Map Build timed out.";
    LogBuildFailed();
    StopAllCoroutines();
    MOSKDebug::LogError("Map Build timed out.");
  }
}

// Keeps pointers to the caller's lists and copies nothing, so those lists must outlive the
// builder's use of them; a completed build appends to the two used lists. For a null argument the
// builder's own list stands in, which is why later code dereferences the three pointers without a
// check.
void MapBuilder::InitializeBuilder(int playerCount, std::vector<int32_t>* unlockedChainEncounterIds,
                                   std::vector<int32_t>* campaignUsedEncounterIds,
                                   std::vector<int32_t>* campaignUsedEncounterGroupIds) {
  PlayerCount = playerCount;
  _unlockedChainEncounterIds = unlockedChainEncounterIds != nullptr ? unlockedChainEncounterIds : &_ownUnlocked;
  _campaignUsedEncounterIds = campaignUsedEncounterIds != nullptr ? campaignUsedEncounterIds : &_ownUsed;
  _campaignUsedEncounterGroupIds =
      campaignUsedEncounterGroupIds != nullptr ? campaignUsedEncounterGroupIds : &_ownUsedGroups;
}

// Counts from the moment CoroutineBuildMap sets _timeStart, in engine time. Update compares it
// with the time limit, and the success entry reports it.
float MapBuilder::ElapsedTime() const { return ostrel::Time::time() - _timeStart; }

VARN::Section* MapBuilder::LastSection() const {
  if (!_map || _map->Sections.empty()) return nullptr;
  return _map->Sections.back().get();
}

void MapBuilder::DestroyMap() {
  for (const auto& sb : Sections)
    if (sb) {
      // A section that has not been initialized yet has no builder, so it gets this one before
      // Reset runs.
      if (sb->_mapBuilder == nullptr) sb->_mapBuilder = this;
      sb->Reset();
    }
  if (_map) {
    ostrel::GameObject* go = _map->gameObject();
    // Untagged now: the destroy is deferred and "GameMap" must find the new map.
    go->SetTag("");
    ostrel::Object::Destroy(go);
  }
  // The object itself goes away later, so the reference is dropped here and the `_map` checks
  // elsewhere see no map at once.
  _map = nullptr;
}

void MapBuilder::ResetTileBuckets() {
  if (_standardTiles) _standardTiles->Reset();
  if (_customTiles) _customTiles->Reset();
}

void MapBuilder::SetLoadingScreenMessage(const std::string& key) {
  IGameHud* hud = MapServices::Hud();
  if (hud != nullptr && hud->IsInitialized()) hud->SetLoadingScreenMessage(key);
}

// Without a custom bucket each id counts as standard. The overloads that take only an id or a tile
// use this answer to choose the bucket, so taking and returning a tile agree as long as the custom
// bucket stays the same.
bool MapBuilder::IsCustomTile(int tileId) const { return _customTiles && _customTiles->Contains(tileId); }

Tile* MapBuilder::GetTile(int tileId) { return GetTile(tileId, IsCustomTile(tileId)); }

// Takes the tile out of its bucket; ReturnTile is the way back. The result is null when the bucket
// is missing or hands out nothing, so callers must check it.
Tile* MapBuilder::GetTile(int tileId, bool isCustom) {
  if (isCustom) return GetCustomTile(tileId);
  return _standardTiles ? _standardTiles->RemoveTile(tileId) : nullptr;
}

Tile* MapBuilder::GetCustomTile(int tileId) {
  if (!IsCustomTile(tileId)) return nullptr;
  Tile* tile = _customTiles->RemoveTile(tileId);
  // The bucket knows this id, or the check above would have returned, yet it handed out no tile.
  // That is logged, while an id that is not custom just gives null.
  if (tile == nullptr)
    MOSKDebug::LogError("Unable to get custom tile with Id: " + std::to_string(tileId) +
                        ". Was the tile added to the scene's custom tiles?");
  return tile;
}

void MapBuilder::ReturnTile(Tile* tile) {
  if (tile == nullptr) return;
  ReturnTile(tile->Id(), IsCustomTile(tile->Id()));
}

void MapBuilder::ReturnTile(int tileId, bool isCustom) {
  if (isCustom) {
    if (_customTiles) _customTiles->Return(tileId);
  } else if (_standardTiles) {
    _standardTiles->Return(tileId);
  }
}

// Only resets the tile's transform through its bucket. Unlike ReturnTile it does not call Return,
// so it does not give the tile back.
void MapBuilder::ParkTile(Tile* tile) {
  if (tile == nullptr) return;
  TileBucket* bucket = IsCustomTile(tile->Id()) ? _customTiles.get() : _standardTiles.get();
  if (bucket != nullptr) bucket->ResetTransform(tile);
}

// Looks up by Id, not by position. During a build the two agree, because CoroutineBuildMap numbers
// the sections by their index first. Returns null for an unknown id.
SectionBuilder* MapBuilder::GetBuilder(int sectionId) const {
  for (const auto& sb : Sections)
    if (sb && sb->Id == sectionId) return sb.get();
  return nullptr;
}

// Searches the sections of all builders, whether or not they have been added to the map, and
// returns the first hex found at these coordinates.
HexCoordinates* MapBuilder::GetHex(HexCube globalCoords) const {
  for (const auto& sb : Sections) {
    if (!sb || !sb->Section()) continue;
    if (HexCoordinates* hex = sb->Section()->GetHex(globalCoords, true)) return hex;
  }
  return nullptr;
}

// A tile is refused when another section requires it or holds it among its available tiles. The
// asking section is left out of the check, so its own claims do not block it.
bool MapBuilder::CanSectionUse(int sectionId, int tileId) const {
  for (const auto& sb : Sections) {
    if (!sb || sb->Id == sectionId) continue;
    if (sb->RequiresTile(tileId)) return false;
    for (const auto& t : sb->AvailableTiles)
      if (t && t->Id() == tileId) return false;
  }
  return true;
}

bool MapBuilder::IsAlreadySeeded(int tileId) const {
  for (const auto& sb : Sections) {
    if (!sb) continue;
    for (const auto& t : sb->AvailableTiles)
      if (t && t->Id() == tileId) return true;
  }
  return false;
}

// This check and the three below skip null sections and give true for an empty list.
// CheckParameters has already refused both cases when the build routine asks.
bool MapBuilder::AllSectionsAreSeeded() const {
  for (const auto& sb : Sections)
    if (sb && !sb->IsSeeded) return false;
  return true;
}

bool MapBuilder::AllSectionsHaveMetSpaceTraitRequirements() const {
  for (const auto& sb : Sections)
    if (sb && !sb->HasMetSpaceTraitsRequirement()) return false;
  return true;
}

bool MapBuilder::AllSectionsHaveMetSizeRequirements() const {
  for (const auto& sb : Sections)
    if (sb && !sb->HasMetSizeRequirements()) return false;
  return true;
}

bool MapBuilder::AllSectionsAreFinished() const {
  for (const auto& sb : Sections)
    if (sb && !sb->IsFinished) return false;
  return true;
}

// Asks the map itself, so an encounter counts no matter which phase placed it. It needs an
// existing `_map`, and a null entry counts as unmet.
bool MapBuilder::HasMetAdventureEncountersRequirement() const {
  for (const auto& e : AdventureEncounters)
    if (!e || !_map->HasEncounter(e->Id())) return false;
  return true;
}

// ---------------------------------------------------------------- dump

std::string MapBuilder::ComposeBuildStart() const {
  std::vector<int32_t> products;
  for (const auto& p : UserCollectionManager::GetProducts(true, true))
    if (p) products.push_back(p->Id());
  // Records what the build depends on: adventure, seed, player count, products and, below, the
  // three campaign lists, which decide what enters the pools and how groups are ordered. The seed
  // alone would not tell two such builds apart.
  std::string out = ostrel::DateTime::Now().ToString() + " - Version: " + ostrel::Application::version() +
                    ", Adventure: " + std::to_string(_adventureId) + ", Seed: " + std::to_string(Seed) +
                    ", Player Count: " + std::to_string(ContentServices::PlayerCount()) + ", Products: [" +
                    JoinIds(products) + "]";
  out += ", UnlockedChainEncounterIds: [" + JoinIds(*_unlockedChainEncounterIds) + "]";
  out += ", CampaignUsedEncounterIds: [" + JoinIds(*_campaignUsedEncounterIds) + "]";
  out += ", CampaignUsedEncounterGroupIds: [" + JoinIds(*_campaignUsedEncounterGroupIds) + "]";
  // This entry carries no line end, while the success and failure entries do.
  return out;
}

std::string MapBuilder::ComposeBuildSucceeded(float elapsedSeconds) const {
  return ostrel::DateTime::Now().ToString() + " - Build Succeeded! Elapsed Time: " + ostrel::ToString(elapsedSeconds) +
         "s\n";
}

std::string MapBuilder::ComposeBuildFailed() const {
  return ostrel::DateTime::Now().ToString() + " - Build Failed! - Error Code: " + BuildErrorCodeName(ErrorCode) + "\n";
}

// Without a save service or a save directory the entry is dropped silently, since the dump is no
// condition for building.
void MapBuilder::AppendDump(const std::string& entry) {
  IMapSaves* saves = MapServices::Saves();
  if (saves == nullptr) return;
  const std::string dir = saves->GetSaveGamesDir();
  if (dir.empty()) return;
  // A failed write is logged; the build goes on.
  try {
    Common::IOUtility::WriteToFile(entry, Common::IOUtility::Combine(dir, kDumpFileName), true);
  } catch (const std::exception& e) {
    MOSKDebug::LogError(std::string("Map Builder - Unable to write the build dump: ") + e.what());
  }
}

void MapBuilder::LogBuildStart() { AppendDump(ComposeBuildStart()); }
void MapBuilder::LogBuildSucceeded() { AppendDump(ComposeBuildSucceeded(ElapsedTime())); }
void MapBuilder::LogBuildFailed() { AppendDump(ComposeBuildFailed()); }

// ---------------------------------------------------------------- CreateMap

void MapBuilder::FindStandardTiles() {
  // The bucket is looked up by its tag once and then kept. When none is found the field stays
  // empty, and the build routine reports that as a failure.
  if (_standardTiles) return;
  if (ostrel::GameObject* go = ostrel::GameObject::FindWithTag(TileBucket::kTagStandardTiles))
    _standardTiles = go->GetComponent<TileBucket>();
}

// Starts the map at the builder's own position. DestroyMap has to run first, so that the old map
// no longer carries the tag that is set here.
void MapBuilder::CreateMapObject() {
  ostrel::GameObject* go = ostrel::GameObject::Create("Map");
  go->transform()->SetPosition(transform()->position());
  go->SetTag(kMapTag);
  _map = go->AddComponent<VARN::Map>();
}

void MapBuilder::BuildEncounterPools() {
  // Sorts the encounters that suit the current language into the random, chain and item lists. The
  // first two are emptied here, but _randomItemEncounterPool is not: CreateMap clears it before
  // the call, and without that the entries of earlier builds would pile up.
  _randomList.clear();
  _randomList.reserve(128);
  _chainList.clear();
  _chainList.reserve(16);
  const std::vector<int> partyItems = ContentServices::GroupItemIds();
  for (const auto& ref : UserCollectionManager::GetEncounters(true)) {
    EncounterModel* e = ref.get();
    if (e == nullptr || e->UnsupportedLanguage.IsLanguageUnsupported(ostrel::ui::Localization::language())) continue;
    const bool used = Contains(*_campaignUsedEncounterIds, e->Id());
    switch (e->Type) {
      case EncounterTypes::Random:
        // An encounter the campaign has used comes back only if it is repeatable. The same rule
        // holds for chain encounters, which must be unlocked as well but do not pass through the
        // traits filter.
        if (!e->IsRepeatable && used) break;
        if (_encounterTraitsFitler.MeetsCriteria(e)) _randomList.push_back(e);
        break;
      case EncounterTypes::Chain:
        if (!Contains(*_unlockedChainEncounterIds, e->Id())) break;
        if (!e->IsRepeatable && used) break;
        _chainList.push_back(e);
        break;
      case EncounterTypes::Item: {
        int present = 0;
        bool ok = true;
        // An item encounter qualifies only if all its items are available and none is owned by the
        // party or can be upgraded into something owned. One failing item rules out the encounter:
        // with items A and B, owning B is enough.
        for (const auto& item : e->Items) {
          if (!item) continue;
          ++present;
          if (!ContentServices::IsItemAvailable(item.get())) ok = false;
          for (int owned : partyItems)
            if (item->Id() == owned || item->CanUpgradeInto(owned)) ok = false;
        }
        // The count keeps out an encounter whose item list is empty or holds only null entries;
        // its `ok` would still be true because nothing was tested.
        if (present > 0 && ok) _randomItemEncounterPool.push_back(e);
        break;
      }
      default:
        break;
    }
  }
  // Encounters that the adventure, a tile or a section asks for by name have their own placing
  // phases. They leave the random list so that the random fill does not draw them too. The chain
  // and item lists are not pruned.
  auto drop = [this](const EncounterModel* e) {
    if (e == nullptr) return;
    _randomList.erase(std::remove(_randomList.begin(), _randomList.end(), e), _randomList.end());
  };
  for (const auto& e : AdventureEncounters) drop(e.get());
  for (const auto& sb : Sections) {
    if (!sb) continue;
    for (const TileEncounter& te : sb->TileEncounters) drop(te.Encounter.get());
    for (const auto& e : sb->SectionEncounters) drop(e.get());
  }
}

// Hands the merge a source of numbers between 0 and 1 drawn from the build's generator, so the mix
// depends on the seed like the shuffles before it.
void MapBuilder::MergeEncounterPools(std::vector<EncounterModel*>& random, std::vector<EncounterModel*>& chain,
                                     ostrel::Xorshift128& generator) {
  MergeEncounterPools(random, chain, [&generator] { return Common::MOSKRandom::Next(generator, 0.0f, 1.0f); });
}

void MapBuilder::DealExtraSpaces(ostrel::Xorshift128& generator) {
  // Two extra spaces for each player after the first: 1 player gives 0, 2 give 2 and 4 give 6. For
  // a single player the method returns before it draws from the generator.
  int extra = 2 * PlayerCount - 2;
  if (extra <= 0) return;
  bool anyTakes = false;
  for (const auto& sb : Sections)
    if (sb && !sb->IgnorePlayerScaling) anyTakes = true;
  // Without a section that takes extra spaces the loop below would not end, since nothing would
  // ever lower `extra`.
  if (!anyTakes) return;
  std::vector<SectionBuilder*> copy;
  for (const auto& sb : Sections) copy.push_back(sb.get());
  Common::MOSKTools::Randomize(copy, generator);
  while (extra >= 1) {
    // Deals one space per section and round in shuffled order, so shares differ by at most one.
    // With 3 players and three sections taking part, 4 spaces become 2, 1 and 1, and the shuffle
    // decides who gets the second.
    for (SectionBuilder* sb : copy) {
      if (extra < 1) break;
      if (sb == nullptr || sb->IgnorePlayerScaling) continue;
      ++sb->ExtraSpaces;
      --extra;
    }
  }
}

// Prepares a build and returns while the routine may still be running; the outcome shows later in
// ErrorCode and LastErrorMessage. The order of the generator's uses below is part of what a seed
// means: moving, adding or dropping a draw changes the maps that existing seeds give.
void MapBuilder::CreateMap(int adventureId, int seed, TileBucket* customTiles, float timeoutInSeconds) {
  SetLoadingScreenMessage("UI_LOADING_0");
  ErrorCode = BuildErrorCodes::None;
  LastErrorMessage.clear();
  // A routine of an earlier build that still runs would work on the new map.
  StopAllCoroutines();
  _isCompleting = false;
  // Runs while _customTiles still names the bucket of the previous build, so the section resets
  // see the buckets their tiles came from. The new bucket is set only afterwards, and then both
  // buckets are reset.
  DestroyMap();
  CreateMapObject();
  MapSequence.clear();
  MapSequence.reserve(16);
  InvalidMapSequences.Clear();
  FindStandardTiles();
  _customTiles = customTiles;
  ResetTileBuckets();
  // The pools of a build start over; the share returns to its initial value.
  _randomEncounterPool.clear();
  _randomItemEncounterPool.clear();
  _percentNormalRandomEncounter = 0.4f;
  AdventureModel* adventure = UserCollectionManager::GetAdventure(adventureId, false);
  // An unknown adventure gets a default filter, so no filter of an earlier build stays in force.
  // It must be set before BuildEncounterPools, which applies it.
  _encounterTraitsFitler = adventure != nullptr ? adventure->EncounterTraitsFilter : EncounterTraitsFilter{};
  BuildEncounterPools();
  _adventureId = adventureId;
  Seed = seed;
  // The generator is a member because the routine keeps a pointer to it across its suspensions,
  // after this function has returned. A local one would be gone by then.
  _generator.emplace(seed);
  ostrel::Xorshift128& generator = *_generator;
  if (_standardTiles) _standardTiles->Shuffle(generator);
  // DealExtraSpaces only adds, so the counts must start from zero or they would grow with each
  // build.
  for (const auto& sb : Sections)
    if (sb) sb->ExtraSpaces = 0;
  DealExtraSpaces(generator);
  Common::MOSKTools::Randomize(_randomList, generator);
  Common::MOSKTools::Randomize(_chainList, generator);
  Common::MOSKTools::Randomize(_randomItemEncounterPool, generator);
  MergeEncounterPools(_randomList, _chainList, generator);
  _timeoutInSeconds = timeoutInSeconds;
  // Set before the routine starts, because FailBuild inside the routine clears this flag. Setting
  // it afterwards could mark a failed build as running.
  _isBuilding = true;
  _chosenGroup = nullptr;
  _pendingUsedEncounterIds.clear();
  _timeBoxYields = 0;
  LogBuildStart();
  _buildRoutine = StartCoroutine(CoroutineBuildMap(&generator));
}

// Records and logs the failure but does not stop the routine: after calling it the routine itself
// must co_return. The code is InvalidParameters both for refused settings and for a search that
// ran out of choices, so the message tells the cases apart. ErrorCode is set before the dump entry
// is written.
void MapBuilder::FailBuild(const std::string& message, const ostrel::Object* context) {
  MOSKDebug::LogError(message, context);
  LastErrorMessage = message;
  StopTimers();
  ErrorCode = BuildErrorCodes::InvalidParameters;
  _isBuilding = false;
  LogBuildFailed();
}

// Refuses settings the later phases cannot handle and reports the first problem found. Once it has
// passed, the routine uses each section without a null check and can count on at least one
// section.
bool MapBuilder::CheckParameters() {
  const int n = static_cast<int>(Sections.size());
  if (n == 0) {
    FailBuild("Map Builder - The map has no sections. Please review the parameters.", this);
    return false;
  }
  // SectionPlacement stores section ids in eight bits, which hold 0 to 255. A section with index
  // 256 would be stored as 0 and taken for the first one.
  if (n > 256) {
    FailBuild("Map Builder - More than 256 sections. Please review the parameters.", this);
    return false;
  }
  for (const auto& sb : Sections) {
    if (!sb) {
      FailBuild("Map Builder - A section is missing. Please review the parameters.", this);
      return false;
    }
    if (sb->MaximumSpaces < sb->MinimumSpaces) {
      FailBuild("Map Builder - Maximum Spaces cannot be less than MinimumSpaces", sb.get());
      return false;
    }
    // The factors enter comparisons and index arithmetic. A RelativeSizeFactor that is not a
    // number makes `r > factor` false on each draw, so the growth phase would stop only when no
    // tile is left to seed.
    for (float f : {sb->TileClumpFactor, sb->SectionClumpFactor, sb->RelativeSizeFactor, sb->RandomFillPercent})
      if (!std::isfinite(f)) {
        FailBuild("Map Builder - A section factor is not a number. Please review the parameters.", sb.get());
        return false;
      }
  }
  auto inSections = [this](const SectionBuilder* s) {
    for (const auto& sb : Sections)
      if (sb.get() == s && s != nullptr) return true;
    return false;
  };
  // Both sides of a pair must be entries of Sections, compared by pointer; a null side is refused
  // too.
  for (const auto* list : {&RequiredConnections, &InvalidConnections})
    for (const SectionPair& pair : *list)
      if (!inSections(pair.Section1.get()) || !inSections(pair.Section2.get())) {
        FailBuild("Map Builder - A section pair names a section outside Sections. Please review the parameters.",
                  this);
        return false;
      }
  return true;
}

// ---------------------------------------------------------------- the build routine

// The seeding phases that must meet a requirement: each walks the sections in
// turn, seeding a tile into one that misses it and, at a dead end, undoing the
// last seeded tile so that the same sequence is not tried again.
const MapBuilder::SeedingPhase MapBuilder::kSeedingPhases[] = {
    {&MapBuilder::AllSectionsHaveMetSpaceTraitRequirements,
     [](SectionBuilder& sb) { return sb.HasMetSpaceTraitsRequirement(); },
     [](SectionBuilder& sb, int& id) { return sb.TrySeedTraitRequirementTile(id); },
     "SpaceTraitRequirements requirement for", ". Please review them."},
    {&MapBuilder::AllSectionsHaveMetSizeRequirements,
     [](SectionBuilder& sb) { return sb.HasMetSizeRequirements(); },
     [](SectionBuilder& sb, int& id) { return sb.TrySeedRandomTile(id); }, "Size requirement for ",
     ". Please review it."},
};

// MapSequence and _tileSeedHistory hold the same steps and must stay equally long, so they are
// emptied together. The invalid sequences go as well, since they say nothing about the next phase.
void MapBuilder::ClearTileSeedHistory() {
  InvalidMapSequences.Clear();
  MapSequence.clear();
  _tileSeedHistory.clear();
}

// Marks the full sequence invalid before shortening it; popping first would ban the prefix that is
// to be continued. With 12, 7 at a dead end, 12, 7 is banned and 12 remains, so another tile can
// follow it. The history must not be empty. Taking the tile itself back is left to the caller.
TileAddRecord MapBuilder::PopTileRecord() {
  InvalidMapSequences.AddSequence(MapSequence);
  const TileAddRecord record = _tileSeedHistory.back();
  _tileSeedHistory.pop_back();
  MapSequence.pop_back();
  return record;
}

// Makes one step of the search and moves `i` with it. A met or newly seeded section passes the
// turn on, so tiles are dealt evenly; after an undo the turn goes to the section that lost its
// tile, which must choose another. At a dead end nothing is left to undo and `i` stays.
MapBuilder::SeedStep MapBuilder::SeedNextTile(const SeedingPhase& phase, int& i) {
  const int n = static_cast<int>(Sections.size());
  SectionBuilder* sb = Sections[static_cast<size_t>(i)].get();
  if (phase.hasMet(*sb)) {
    i = (i + 1) % n;
    return SeedStep::AlreadyMet;
  }
  int id = -1;
  if (phase.trySeed(*sb, id)) {
    // Stores the index before it advances. It serves as the section id when the step is undone,
    // which works because ids equal indexes during a build.
    _tileSeedHistory.push_back({i, id});
    MapSequence.push_back(id);
    i = (i + 1) % n;
    return SeedStep::Seeded;
  }
  if (MapSequence.empty()) return SeedStep::DeadEnd;
  const TileAddRecord record = PopTileRecord();
  GetBuilder(record.SectionId)->RemoveFromAvailableTiles(record.TileId);
  i = record.SectionId;
  return SeedStep::Undone;
}

// Expands inside the routine: yields for a frame when the box is full.
#define VARN_TIME_BOX()                  \
  if (TimeBoxExceeded()) {               \
    ++_timeBoxYields;                    \
    co_await ostrel::NextFrame{};        \
    ResetFrameTimer();                   \
  }

// Runs the whole build, phase by phase, each working on the finished result of the one before. A
// phase that cannot meet its demand calls FailBuild and ends the routine. Between frames Update
// may stop the routine for good, so state that must survive a broken build, such as the campaign
// lists, is not written until completion.
ostrel::Routine MapBuilder::CoroutineBuildMap(ostrel::Xorshift128* generatorPtr) {
  ostrel::Xorshift128& generator = *generatorPtr;
  // 1. Start.
  SetLoadingScreenMessage("UI_LOADING_0");
  _timeStart = ostrel::Time::time();
  // All ids are assigned before the first section is initialized, so each InitializeSection runs
  // with the ids of its neighbours in place.
  for (size_t i = 0; i < Sections.size(); ++i)
    if (Sections[i]) Sections[i]->Id = static_cast<int>(i);
  for (size_t i = 0; i < Sections.size(); ++i)
    if (Sections[i]) Sections[i]->InitializeSection(this, static_cast<int>(i));
  ResetFrameTimer();
  if (!CheckParameters()) co_return;
  // The list and its running count of spaces are cleared together; a count left over from before
  // would distort the size checks.
  for (const auto& sb : Sections) sb->AvailableTiles.clear(), sb->SpacesFromAvailableTiles = 0;
  if (!_standardTiles) {
    FailBuild("Map Builder - There is no StandardTiles bucket in the scene.", this);
    co_return;
  }

  // 2. Tile seeding.
  SetLoadingScreenMessage("UI_LOADING_1");
  // Seeding goes from the strictest demand to the loosest: start tiles of all sections, then
  // required tiles, then trait and size needs, then free growth. An earlier free choice could take
  // a tile that another section must have.
  for (const auto& sb : Sections)
    if (!sb->SeedStartTile()) {
      FailBuild("Map Builder - Unable to meet the StartTile requirement", sb.get());
      co_return;
    }
  for (const auto& sb : Sections)
    if (!sb->SeedRequiredTiles()) {
      FailBuild("Map Builder - Unable to meet the RequiredTiles requirement", sb.get());
      co_return;
    }
  const int n = static_cast<int>(Sections.size());
  for (const SeedingPhase& phase : kSeedingPhases) {
    ClearTileSeedHistory();
    int i = 0;
    while (!(this->*phase.allMet)()) {
      SectionBuilder* sb = Sections[static_cast<size_t>(i)].get();
      const SeedStep step = SeedNextTile(phase, i);
      // Skipping the time box here cannot hold up a frame for long: the loop runs only while some
      // section misses the requirement, so one round of the sections at most passes before a real
      // step.
      if (step == SeedStep::AlreadyMet) continue;
      if (step == SeedStep::DeadEnd) {
        FailBuild(std::string("Map Builder - Unable to meet the ") + phase.requirement + sb->gameObject()->name() +
                      phase.advice,
                  nullptr);
        co_return;
      }
      // A macro and not a helper function, because co_await has to stand in the body of the
      // routine that it suspends.
      VARN_TIME_BOX()
    }
  }
  {
    // Growth.
    ClearTileSeedHistory();
    int i = 0;
    while (!AllSectionsAreSeeded()) {
      SectionBuilder* sb = Sections[static_cast<size_t>(i)].get();
      if (!sb->IsSeeded) {
        // Each turn the section stops growing when the draw exceeds its factor. With 0.8 it stops
        // with a chance of about 0.2 per turn, after 4 further tiles on average; with 1 it goes on
        // until no tile can be seeded.
        const float r = Common::MOSKRandom::Next(generator, 0.0f, 1.0f);
        sb->IsSeeded = r > sb->RelativeSizeFactor;
        int id = -1;
        // Running out of tiles ends the growth and is no failure, since the requirements are
        // already met. So this phase undoes nothing and keeps no history.
        if (!sb->IsSeeded && !sb->TrySeedRandomTile(id)) sb->IsSeeded = true;
      }
      i = (i + 1) % n;
    }
  }

  // 3. Attaching.
  SetLoadingScreenMessage("UI_LOADING_2");
  // The attaching below works with the outside edges of the tiles, so they are computed for all of
  // them first.
  for (const auto& sb : Sections)
    for (const auto& t : sb->AvailableTiles)
      if (t) t->CalculateLocalOutsideEdges();
  ClearTileSeedHistory();
  // The index moves on only when a section is finished, so a section keeps its turn until all its
  // tiles are attached. An undo may also send it back to an earlier section.
  for (int i = 0; i < n;) {
    SectionBuilder* sb = Sections[static_cast<size_t>(i)].get();
    if (sb->AvailableTiles.empty() && sb->Section()->TileCount() > 0) sb->IsFinished = true;
    if (sb->IsFinished) {
      ++i;
      continue;
    }
    {
      ostrel::Routine attach = sb->CoroutineAttachNextTile(&generator);
      co_await std::move(attach);
    }
    // The awaited routine hands back no value; its result is read from the LastAttach fields of
    // the section, which hold until its next attempt.
    if (sb->LastAttachSucceeded) {
      MapSequence.push_back(sb->LastAttachedTileId);
      _tileSeedHistory.push_back({i, sb->LastAttachedTileId});
      if (sb->AvailableTiles.empty()) sb->IsFinished = true;
      continue;
    }
    if (_tileSeedHistory.empty()) {
      FailBuild("Map Builder - Unable to attach all tiles in Section. Please review the AvailableTiles.", sb);
      co_return;
    }
    // Takes back the tile attached last, which may belong to an earlier section when the current
    // one fails on its first tile. The tile leaves its section, is reset and becomes available
    // again, so its owner can attach it in another place or order.
    const TileAddRecord record = PopTileRecord();
    SectionBuilder* owner = GetBuilder(record.SectionId);
    VARN::Section* section = owner->Section();
    Tile* tile = section->GetTileAtIndex(section->IndexOf(record.TileId));
    if (tile != nullptr) {
      section->Remove(tile);
      tile->Reset();
      owner->AvailableTiles.emplace_back(tile);
    }
    i = record.SectionId;
    // The owner may have been marked finished with that tile. Without clearing the flag the loop
    // would skip it and leave the tile unattached.
    owner->IsFinished = false;
  }

  // 4. Centring and ordering.
  SetLoadingScreenMessage("UI_LOADING_3");
  for (const auto& sb : Sections) {
    VARN::Section* section = sb->Section();
    ostrel::Vector3 sum{};
    int count = 0;
    for (const auto& tile : section->Tiles)
      for (const auto& hex : tile->Hexes)
        if (hex) {
          sum = sum + hex->transform()->position();
          ++count;
        }
    // Moves the tiles so that the average hex position falls on the section's origin. With the
    // section at 2, 0, 0 and the mean at 5, 1, 0 the shift is 3, 1, 0, which each tile's local
    // position loses. The mean is taken over hexes, so larger tiles weigh more. Without hexes
    // there is nothing to divide by.
    if (count > 0) {
      const ostrel::Vector3 mean = sum * (1.0f / static_cast<float>(count));
      const ostrel::Vector3 shift = mean - section->transform()->localPosition();
      for (const auto& tile : section->Tiles)
        tile->transform()->SetLocalPosition(tile->transform()->localPosition() - shift);
    }
    // The tiles have moved, and CalculateAllPlacements later reads this cached edge list, so it is
    // computed anew.
    section->CalculateLocalOutsideEdges();
  }
  std::vector<SectionBuilder*> order;
  for (const auto& sb : Sections) order.push_back(sb.get());
  // The order takes two sorts. The first, with no leading section set, puts the section with the
  // most required connections in front; that one becomes the leader, and the second sort can then
  // also prefer sections that must touch it. A leader left from an earlier build would disturb the
  // first sort, so it is reset.
  _mostRequirementsSection = nullptr;
  std::stable_sort(order.begin(), order.end(),
                   [this](const SectionBuilder* a, const SectionBuilder* b) { return SectionOrderLess(a, b); });
  _mostRequirementsSection = order.front();
  std::stable_sort(order.begin(), order.end(),
                   [this](const SectionBuilder* a, const SectionBuilder* b) { return SectionOrderLess(a, b); });

  // 5. Placing sections.
  SetLoadingScreenMessage("UI_LOADING_4");
  {
    int localMinimum = n;
    float localMinimumTime = ostrel::Time::time();
    // The first section stays where it is and the others are snapped to it. From here on `j`
    // equals the number of sections on the map.
    _map->Add(order[0]->Section());
    int j = 1;
    while (j < n) {
      VARN_TIME_BOX()
      SectionBuilder* b = order[static_cast<size_t>(j)];
      // Placements left over from an earlier visit are still untried choices for the same layout
      // below, so they are only computed when the list is empty.
      if (b->SectionPlacements.empty()) CalculateAllPlacements(b);
      if (!b->SectionPlacements.empty()) {
        // The fraction falls as the clump factors rise: an average of 0.8 on the map and 0.6 for
        // this section give 1 - 0.7 = 0.3. The list is sorted with the fewest open edges first, so
        // the factors steer between compact and spread-out maps.
        const float f = GetAverageSectionClumpFactor();
        const int k = ClampedPlacementIndex(1.0 - (static_cast<double>(f) + b->SectionClumpFactor) * 0.5,
                                            static_cast<int>(b->SectionPlacements.size()));
        const SectionPlacement p = b->SectionPlacements[static_cast<size_t>(k)];
        // Used placements leave the list, so coming back to this section after a rollback tries a
        // different one.
        b->SectionPlacements.erase(b->SectionPlacements.begin() + k);
        HexCoordinates* ourHex = b->Section()->GetHex(p.Tile1Id, p.Hex1Coords, false);
        HexCoordinates* targetHex = _map->GetHex(p.Tile2Id, p.Hex2Coords, false);
        // The section is snapped again although the search already tried this placement, because
        // the search leaves the section at the last position it tested.
        b->Section()->SnapTo(ourHex, p.Edge1Direction, targetHex, p.Edge2Direction);
        _map->Add(b->Section());
        ++j;
        continue;
      }
      // Roll back. The 5 s rule is on engine time, as the placing's other clocks.
      if (ostrel::Time::time() - localMinimumTime > 5.0f && _map->SectionCount() >= 2)
        RollbackSectionId = _map->Sections[1]->Id;
      // Removes sections from the top until the rollback target is off the map. With j = 4 and
      // order[2] as the target, order[3] goes first and loses its placements, then order[2] goes
      // with c = 2, and j becomes 4 - 2 = 2. The build resumes there with the remaining placements
      // of order[2].
      int c = 0;
      bool resumed = false;
      while (!resumed) {
        ++c;
        SectionBuilder* last = GetBuilder(_map->Sections.back()->Id);
        _map->Remove(last->Section());
        // Even the first section had to go, so no arrangement of the sections is left to try.
        if (_map->SectionCount() == 0) {
          FailBuild("Map Builder - Unable to attach all Sections to the map. Please review the parameters.", this);
          co_return;
        }
        if (last->Id == RollbackSectionId) {
          if (!last->SectionPlacements.empty()) {
            const int target = j - c;
            // The clock restarts when a rollback reaches deeper than any before it. Once the
            // minimum is 1, each rollback restarts it, since the search then cannot go deeper
            // without failing.
            if (target < localMinimum || localMinimum == 1) {
              localMinimum = target;
              localMinimumTime = ostrel::Time::time();
            }
            if (target <= 0) {
              FailBuild("Map Builder - Unable to attach all Sections to the map. Please review the parameters.",
                        this);
              co_return;
            }
            j = target;
            resumed = true;
          } else {
            // The target has no placements left, so the section now on top of the map becomes the
            // target and the loop goes on.
            RollbackSectionId = _map->Sections.back()->Id;
          }
        } else {
          // These placements were computed against a layout that is being taken apart, so they are
          // dropped and computed again when the section's turn comes.
          last->SectionPlacements.clear();
        }
      }
    }
  }

  // 6. Connectivity.
  CalculateConnectedSpaces();
  for (const auto& sb : Sections) {
    bool connected = false;
    for (const auto& tile : sb->Section()->Tiles) {
      for (const auto& hex : tile->Hexes)
        if (hex && hex->Space && !hex->Space->ConnectedSpaces.empty()) connected = true;
      if (connected) break;
    }
    if (!connected) {
      FailBuild("Map Builder - At least one section is not connected", sb->Section());
      co_return;
    }
  }

  // 7. Encounters.
  SetLoadingScreenMessage("UI_LOADING_5");
  _allSpaces.clear();
  for (const auto& sb : Sections)
    for (const auto& tile : sb->Section()->Tiles)
      for (const auto& space : tile->Spaces)
        if (space) _allSpaces.push_back(space.get());
  // TrySeedEncounter takes the first space that fits, so this one shuffle is what spreads the
  // encounters over the map.
  Common::MOSKTools::Randomize(_allSpaces, generator);
  for (const auto& sb : Sections)
    if (!sb->SeedTileEncounters(generator)) {
      FailBuild("Map Builder - Unable to meet the TileEncounters requirement", sb.get());
      co_return;
    }
  // Each section searches on its own with fresh history and sequences. A dead end undoes
  // encounters of this section only, and an empty history means that no combination is left.
  for (const auto& sb : Sections) {
    if (sb->SectionEncounters.empty()) continue;
    std::vector<EncounterModel*> list;
    for (const auto& e : sb->SectionEncounters) list.push_back(e.get());
    _encounterPlacementHistory.clear();
    MapSequence.clear();
    InvalidMapSequences.Clear();
    while (!sb->HasMetSectionEncounterRequirements()) {
      TileSpace* space = nullptr;
      if (sb->TrySeedEncounterFromCollection(list, MapSequence, InvalidMapSequences, generator, space)) {
        // The record names the space by tile id and index, which is what UndoEncounterRecord needs
        // to find and empty it.
        _encounterPlacementHistory.push_back({static_cast<int16_t>(space->EncounterId), space->Tile->Id(),
                                              static_cast<uint8_t>(space->Tile->IndexOf(space))});
        MapSequence.push_back(space->EncounterId);
      } else if (_encounterPlacementHistory.empty()) {
        FailBuild("Map Builder - Unable to meet the SectionEncounters requirement", sb.get());
        co_return;
      } else {
        UndoEncounterRecord();
      }
      VARN_TIME_BOX()
    }
  }
  if (!AdventureEncounters.empty()) {
    _encounterPlacementHistory.clear();
    InvalidMapSequences.Clear();
    MapSequence.clear();
    while (!HasMetAdventureEncountersRequirement()) {
      EncounterModel* next = nullptr;
      // Picks the first encounter that is not on the map yet and would not repeat a sequence
      // already known to fail.
      for (const auto& e : AdventureEncounters)
        if (e && !_map->HasEncounter(e->Id()) && !InvalidMapSequences.WouldSequenceExist(MapSequence, e->Id())) {
          next = e.get();
          break;
        }
      TileSpace* space = nullptr;
      // No qualifying encounter is a dead end as well: back off or fail.
      if (next != nullptr && TrySeedEncounter(next, space)) {
        _encounterPlacementHistory.push_back({static_cast<int16_t>(space->EncounterId), space->Tile->Id(),
                                              static_cast<uint8_t>(space->Tile->IndexOf(space))});
        MapSequence.push_back(space->EncounterId);
      } else if (_encounterPlacementHistory.empty()) {
        FailBuild("Map Builder - Unable to meet the AdventureEncounters requirement", this);
        co_return;
      } else {
        UndoEncounterRecord();
      }
      VARN_TIME_BOX()
    }
  }
  {
    // The encounter group.
    const int free = _map->GetSpaceCount() - _map->GetEncounterCount();
    std::vector<EncounterGroupModel*> candidates;
    if (SpecifiedEncounterGroup) {
      // A specified group is checked only for enough free spaces. It is the sole candidate and
      // does not pass the traits filter that is applied to the groups of the collection.
      if (free < SpecifiedEncounterGroup->GetRequiredEncounterCount()) {
        FailBuild("Map Builder - Specified Encounter Group requirement. Insufficient number of available spaces.",
                  this);
        co_return;
      }
      candidates.push_back(SpecifiedEncounterGroup.get());
    } else {
      for (const auto& ref : UserCollectionManager::GetEncounterGroups(true)) {
        EncounterGroupModel* g = ref.get();
        if (g == nullptr || g->GetRequiredEncounterCount() > free) continue;
        bool ok = true;
        // One encounter outside the filter, required or optional, rules out the whole group.
        for (const auto* list : {&g->RequiredEncounters, &g->OptionalEncounters})
          for (const auto& e : *list)
            if (!_encounterTraitsFitler.MeetsCriteria(e.get())) ok = false;
        if (ok) candidates.push_back(g);
      }
      // The shuffle comes before a stable sort, so groups of equal rank stay in random order while
      // better ranks still go first.
      Common::MOSKTools::Randomize(candidates, generator);
      std::stable_sort(candidates.begin(), candidates.end(),
                       [this](const EncounterGroupModel* a, const EncounterGroupModel* b) {
                         return CompareEncounterGroups(a, b) < 0;
                       });
    }
    for (EncounterGroupModel* g : candidates) {
      std::vector<EncounterModel*> work;
      work.reserve(8);
      for (const auto& e : g->RequiredEncounters) work.push_back(e.get());
      if (!work.empty()) Common::MOSKTools::Randomize(work, generator);
      // Each group searches with a fresh tree: failures of one say nothing of the next.
      InvalidMapSequences.Clear();
      SeedNumberOfEncounters(work, static_cast<int>(g->RequiredEncounters.size()));
      // A failed search has undone all its steps before it returned, so the spaces are free again
      // and the next group can start at once.
      if (MapSequence.size() < g->RequiredEncounters.size()) continue;
      if (g->RequiredNumberOfOptionalEncounters < 1) {
        _chosenGroup = g;
        break;
      }
      if (!g->OptionalEncounters.empty()) {
        work.clear();
        for (const auto& e : g->OptionalEncounters) work.push_back(e.get());
        Common::MOSKTools::Randomize(work, generator);
      }
      InvalidMapSequences.Clear();
      // This call clears the sequence and history of the required encounters, so from here on
      // MapSequence holds the optional ones only, and a dead end among them cannot undo a required
      // one.
      SeedNumberOfEncounters(work, g->RequiredNumberOfOptionalEncounters);
      if (static_cast<int>(MapSequence.size()) >= g->RequiredNumberOfOptionalEncounters &&
          !g->OptionalEncounters.empty()) {
        _chosenGroup = g;
        break;
      }
      // The required encounters are no longer in the history, so they are found by their ids and
      // taken off the spaces before the next group is tried.
      for (TileSpace* s : _allSpaces)
        for (const auto& req : g->RequiredEncounters)
          if (req && s->EncounterId == req->Id()) s->EncounterId = -1;
      for (const auto& opt : g->OptionalEncounters)
        for (TileSpace* s : _allSpaces)
          if (opt && s->EncounterId == opt->Id() && Contains(MapSequence, opt->Id())) s->EncounterId = -1;
    }
    // Past this point _chosenGroup is set; the completion below reads its id without another
    // check.
    if (_chosenGroup == nullptr) {
      FailBuild("Map Builder - Unable to meet the Encounter Group requirement", this);
      co_return;
    }
  }
  VARN_TIME_BOX()
  // The item encounter.
  for (EncounterModel* e : _randomItemEncounterPool) {
    // At most one item encounter is placed, the first of the shuffled pool that fits a free space.
    // If none fits, the build goes on without one.
    bool placed = false;
    for (TileSpace* s : _allSpaces)
      if (s->EncounterId < 0 && s->MeetsRequirements(*e)) {
        s->EncounterId = e->Id();
        placed = true;
        break;
      }
    if (placed) break;
  }
  {
    // The random fill.
    std::vector<EncounterModel*> pool = _randomEncounterPool;
    _encounterPlacementHistory.clear();
    MapSequence.clear();
    InvalidMapSequences.Clear();
    for (const auto& sb : Sections) {
      VARN::Section* section = sb->Section();
      // Encounters placed by earlier phases count toward the share. With 0.5 and 9 spaces the goal
      // is 4.5, so the loop adds encounters until the section holds 5.
      while (sb->RandomFillPercent * static_cast<float>(section->GetSpaceCount()) >
             static_cast<float>(section->GetEncounterCount())) {
        TileSpace* space = nullptr;
        // Nothing more fits, so this section stays below its share and the next one is filled. The
        // fill is no requirement, hence neither an undo nor a failure.
        if (!sb->TrySeedEncounterFromCollection(pool, MapSequence, InvalidMapSequences, generator, space)) break;
      }
    }
  }

  // 8. Spawning.
  SetLoadingScreenMessage("UI_LOADING_6");
  for (TileSpace* s : _allSpaces) {
    if (s->EncounterId < 0) continue;
    EncounterModel* model = UserCollectionManager::GetEncounter(s->EncounterId, true);
    if (model == nullptr) {
      FailBuild("Map Builder - Encounter with Id: " + std::to_string(s->EncounterId) + " is not owned.", nullptr);
      co_return;
    }
    // The ids are only collected here and reach the campaign list at completion. A build that
    // fails or times out before that leaves the campaign as it was.
    AddUnique(_pendingUsedEncounterIds, model->Id());
    SpawnEncounter(model, s);
  }
  co_await ostrel::WaitForSeconds(0.1f);

  // 9. Completion: from here no time-out strikes, and the campaign lists learn
  // of the build's encounters and group once each.
  _isCompleting = true;
  for (int id : _pendingUsedEncounterIds) AddUnique(*_campaignUsedEncounterIds, id);
  // The group is marked as used, which moves it behind the unused ones when CompareEncounterGroups
  // ranks the candidates of later builds.
  AddUnique(*_campaignUsedEncounterGroupIds, _chosenGroup->Id());
  SetLoadingScreenMessage("UI_LOADING_7");
  _map->LoadTextures();
  _map->CreateExtrusions();
  StopTimers();
  co_await ostrel::NextFrame{};
  // 10.
  FinishBuild();
  _isBuilding = false;
  _isCompleting = false;
  co_await ostrel::NextFrame{};
  // 11.
  ostrel::Resources::UnloadUnusedAssets();
  co_await ostrel::NextFrame{};
}

#undef VARN_TIME_BOX

// Switches off the tile buckets, moves the sections under the map object and hides them. The
// sections are parented only now, when no rollback can take them off the map any more.
void MapBuilder::FinishBuild() {
  if (_standardTiles) _standardTiles->gameObject()->SetActive(false);
  if (_customTiles) _customTiles->gameObject()->SetActive(false);
  for (const auto& sb : Sections) {
    if (!sb || !sb->Section()) continue;
    sb->Section()->transform()->SetParent(_map->transform(), true);
    sb->Section()->SetVisibility(false, false);
  }
  LogBuildSucceeded();
}

// The encounter counterpart of PopTileRecord: the full sequence is marked invalid first, then the
// last step is removed and its space emptied. Callers must make sure that the history is not
// empty, as both lists are popped without a check.
void MapBuilder::UndoEncounterRecord() {
  InvalidMapSequences.AddSequence(MapSequence);
  MapSequence.pop_back();
  const EncounterPlacement record = _encounterPlacementHistory.back();
  _encounterPlacementHistory.pop_back();
  if (Tile* tile = _map->GetTile(record.TileId))
    if (TileSpace* space = tile->GetSpace(record.SpaceIndex)) space->EncounterId = -1;
}

// ---------------------------------------------------------------- placement

int MapBuilder::GetConnectionRequirementCount(int sectionId) const {
  // Counts the required pairs that name the section on either side. The order in which sections
  // are placed rests on this number.
  int n = 0;
  for (const SectionPair& p : RequiredConnections)
    if ((p.Section1 && p.Section1->Id == sectionId) || (p.Section2 && p.Section2->Id == sectionId)) ++n;
  return n;
}

bool MapBuilder::SectionOrderLess(const SectionBuilder* a, const SectionBuilder* b) const {
  // Without required connections no section comes before another, so the stable sorts keep the
  // order of Sections.
  if (a == b || RequiredConnections.empty()) return false;
  const SectionBuilder* most = _mostRequirementsSection;
  // Smaller keys come first: the leading section, then more required connections, then those that
  // must touch the leader. The count is negated for this, so 3 connections (-3) go before 1 (-1).
  // Touching the leader only decides between equal counts.
  auto key = [&](const SectionBuilder* s) {
    const int isMost = (most != nullptr && s == most) ? 0 : 1;
    const int count = -GetConnectionRequirementCount(s->Id);
    const int touches =
        (most != nullptr && Contains(s->RequiredConnectedSectionIds, most->Id)) ? 0 : 1;
    return std::make_tuple(isMost, count, most != nullptr ? touches : 0);
  };
  return key(a) < key(b);
}

int MapBuilder::CompareSectionRequiredConnections(const SectionBuilder* a, const SectionBuilder* b) const {
  if (SectionOrderLess(a, b)) return -1;
  if (SectionOrderLess(b, a)) return 1;
  return 0;
}

// The pair is matched in both directions, so its order in InvalidConnections does not matter. A
// missing section cannot connect.
bool MapBuilder::CanSectionsConnect(const SectionBuilder* a, const SectionBuilder* b) const {
  if (a == nullptr || b == nullptr) return false;
  for (const SectionPair& p : InvalidConnections)
    if ((p.Section1.get() == a && p.Section2.get() == b) || (p.Section1.get() == b && p.Section2.get() == a))
      return false;
  return true;
}

// Averages only over the sections already on the map, so the value changes while the map grows. It
// gives 0 when nothing can be averaged, which avoids a division by zero.
float MapBuilder::GetAverageSectionClumpFactor() const {
  float sum = 0.0f;
  int count = 0;
  for (const auto& section : _map->Sections) {
    SectionBuilder* sb = section ? GetBuilder(section->Id) : nullptr;
    if (sb == nullptr) continue;
    sum += sb->SectionClumpFactor;
    ++count;
  }
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

// The vectors hold a centre in x, y, z and a radius in w. Squared distances are compared, so no
// root is needed. Spheres that just touch do not overlap: centres 5 apart with radii 2 and 3 give
// 25 < 25, which is false.
bool MapBuilder::Overlaps(const ostrel::Vector4& a, const ostrel::Vector4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float r = a.w + b.w;
  return dx * dx + dy * dy + dz * dz < r * r;
}

// Finds each way to join the section to the map by trying its outside edges against those of the
// map. Each trial really moves the section, so afterwards it stands at the last tested position
// and the caller must snap it to the chosen placement. The result is sorted in SectionPlacements;
// if it is empty, RollbackSectionId says where to back up to.
void MapBuilder::CalculateAllPlacements(SectionBuilder* b) {
  std::vector<EdgeData> E = _map->GetOutsideEdges();
  // Taken before E may be narrowed below, because the open-edge count refers to the whole map.
  const int t = static_cast<int>(E.size());
  VARN::Section* own = b->Section();
  std::vector<EdgeData> O;
  if (const std::vector<EdgeData>* cached = own->LocalOutsideEdges()) O = *cached;
  const int m = static_cast<int>(O.size());
  b->SectionPlacements.clear();
  std::vector<int32_t> P;
  // P collects the required neighbours that are already placed. A valid placement must connect to
  // each of them, so it is enough to try the edges of one; the one with the fewest edges keeps the
  // search short. Neighbours not yet placed are checked when their own turn comes.
  if (!b->RequiredConnectedSectionIds.empty()) {
    for (int id : b->RequiredConnectedSectionIds) {
      VARN::Section* s = GetBuilder(id) != nullptr ? GetBuilder(id)->Section() : nullptr;
      if (s != nullptr && _map->Contains(s) && !Contains(P, id)) {
        P.push_back(id);
        const std::vector<EdgeData>& edges = s->GetOutsideEdges();
        if (edges.size() <= E.size()) E = edges;
      }
    }
  }
  std::vector<int32_t> touched;
  for (const EdgeData& e : E) {
    HexCoordinates* th = _map->GetHex(e.TileId, e.Coords, false);
    if (th == nullptr || !th->Tile || !th->Tile->Section) continue;
    Edge* te = th->Tile->GetEdge(e.Coords, e.DirectionIndex, false);
    if (te == nullptr || !te->IsConnectableEdge() || !CanSectionsConnect(GetBuilder(th->Tile->Section->Id), b))
      continue;
    for (const EdgeData& o : O) {
      HexCoordinates* oh = own->GetHex(o.TileId, o.Coords, false);
      if (oh == nullptr || !oh->Tile) continue;
      Edge* oe = oh->Tile->GetEdge(o.Coords, o.DirectionIndex, false);
      if (oe == nullptr || !oe->IsConnectableEdge() || !Edge::IsConnection(oe, te)) continue;
      own->SnapTo(oh, o.DirectionIndex, th, e.DirectionIndex);
      bool skip = false;
      // A coarse pre-test: it can refuse a placement whose hexes would touch a
      // required neighbour, and a build that runs out of placements so fails.
      // The scene loader's retry with the next seed covers those builds.
      for (int id : P) {
        if (!Overlaps(own->BoundingSphere(), GetBuilder(id)->Section()->BoundingSphere())) {
          skip = true;
          break;
        }
      }
      if (skip) continue;
      // The exact test against each section on the map, left until after the cheaper sphere test.
      for (const auto& placed : _map->Sections)
        if (placed && own->Overlaps(placed.get())) {
          skip = true;
          break;
        }
      if (skip) continue;
      // Starts with the open edges of both sides. Each contact found below closes one edge on
      // either side, hence minus 2: with 10 and 14 edges and 3 contacts, 18 stay open.
      int open = m + t;
      touched.clear();
      bool valid = true;
      for (const EdgeData& q : O) {
        HexCoordinates* h = own->GetHex(q.TileId, q.Coords, false);
        if (h == nullptr || !h->Tile) continue;
        // The stored direction belongs to the unturned tile. It is turned by the tile's present
        // rotation, because the neighbour is looked up in global coordinates.
        const int d =
            HexMath::RotateDirection(q.DirectionIndex, static_cast<int8_t>(h->Tile->GetRotationIntervals(false) % 6));
        HexCoordinates* nb = _map->GetHex(HexMath::GetCubeNeighbor(h->GlobalCoords, d), true);
        if (nb == nullptr || !nb->Tile || !nb->Tile->Section) continue;
        Edge* e1 = h->Tile->GetEdge(h->GlobalCoords, d, true);
        Edge* e2 = nb->Tile->GetEdge(nb->GlobalCoords, HexMath::FlipDirection(d), true);
        // Snapping lines up only one pair of edges, but the section may touch the map along
        // several. One mismatch, or one contact with a forbidden section, spoils the placement.
        if (!Edge::CanMatch(e2, e1) || !CanSectionsConnect(b, GetBuilder(nb->Tile->Section->Id))) {
          valid = false;
          break;
        }
        // Only a contact that forms a connection counts toward a required neighbour; lying side by
        // side with edges that merely match is not enough.
        if (!b->RequiredConnectedSectionIds.empty() && Edge::IsConnection(e2, e1)) AddUnique(touched, nb->Tile->Section->Id);
        open -= 2;
      }
      if (!valid) continue;
      bool allTouched = true;
      for (int id : P)
        if (!Contains(touched, id)) allTouched = false;
      if (!allTouched) continue;
      SectionPlacement p;
      // The placement keeps ids, local coordinates and directions instead of pointers, so it can
      // be looked up and applied after a rollback. CheckParameters limits the sections so that
      // their ids fit these eight bits.
      p.Section1Id = static_cast<uint8_t>(b->Id);
      p.Tile1Id = oh->Tile->Id();
      p.Edge1Direction = static_cast<uint8_t>(o.DirectionIndex);
      p.Section2Id = static_cast<uint8_t>(th->Tile->Section->Id);
      p.Tile2Id = th->Tile->Id();
      p.Edge2Direction = static_cast<uint8_t>(e.DirectionIndex);
      p.Hex1Coords = oh->TileCoords;
      p.Hex2Coords = th->TileCoords;
      p.OpenEdgeCount = static_cast<int16_t>(open);
      b->SectionPlacements.push_back(p);
    }
  }
  // Names the section to move so that this one may fit: by default the one placed last, otherwise
  // the required neighbour placed most recently. The scan stops at index 1, so it does not pick
  // the first section, which was put down without any placements to choose from.
  if (b->SectionPlacements.empty()) {
    RollbackSectionId = _map->Sections.back()->Id;
    if (!b->RequiredConnectedSectionIds.empty()) {
      for (int i = _map->SectionCount() - 1; i >= 1; --i) {
        const int id = _map->Sections[static_cast<size_t>(i)]->Id;
        if (Contains(P, id)) {
          RollbackSectionId = id;
          break;
        }
      }
    }
    return;
  }
  // Fewest open edges first, which the choice of the index by clump factor depends on. Equal
  // counts keep the order in which they were found.
  std::stable_sort(b->SectionPlacements.begin(), b->SectionPlacements.end(),
                   [](const SectionPlacement& x, const SectionPlacement& y) { return x.OpenEdgeCount < y.OpenEdgeCount; });
}

void MapBuilder::CalculateConnectedSpaces() {
  auto has = [](const TileSpace* s, const TileSpace* other) {
    for (const auto& c : s->ConnectedSpaces)
      if (c.get() == other) return true;
    return false;
  };
  // Looks at the six neighbours of each hex that has a space and links the spaces whose facing
  // edges form a connection. Links are entered on both sides, and since the walk meets each pair
  // from both ends, and often over several hexes, existing links are checked first to avoid
  // duplicates. Hexes of one and the same space are skipped.
  for (const auto& sb : Sections) {
    if (!sb || !sb->Section()) continue;
    for (const auto& tile : sb->Section()->Tiles) {
      if (!tile) continue;
      for (const auto& hex : tile->Hexes) {
        if (!hex || !hex->Space) continue;
        for (int d = 0; d < 6; ++d) {
          HexCoordinates* nb = GetHex(HexMath::GetCubeNeighbor(hex->GlobalCoords, d));
          if (nb == nullptr || !nb->Space || !nb->Tile || nb->Space.get() == hex->Space.get()) continue;
          TileSpace* a = hex->Space.get();
          TileSpace* b = nb->Space.get();
          if (has(a, b) && has(b, a)) continue;
          // The shared border has an edge on each tile: direction d seen from this hex and the
          // opposite direction seen from the neighbour.
          Edge* first = tile->GetEdge(hex->GlobalCoords, d, true);
          Edge* second = nb->Tile->GetEdge(nb->GlobalCoords, HexMath::FlipDirection(d), true);
          if (Edge::IsConnection(first, second)) {
            if (!has(a, b)) a->ConnectedSpaces.emplace_back(b);
            if (!has(b, a)) b->ConnectedSpaces.emplace_back(a);
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------- encounters

bool MapBuilder::TrySeedEncounter(EncounterModel* encounter, TileSpace*& space) {
  // Takes the first free space, in the shuffled order of _allSpaces, whose requirements the
  // encounter meets. A negative EncounterId means free. On failure `space` is null, so callers may
  // read it only after true.
  space = nullptr;
  if (encounter == nullptr) return false;
  for (TileSpace* s : _allSpaces)
    if (s->EncounterId < 0 && s->MeetsRequirements(*encounter)) {
      s->EncounterId = encounter->Id();
      space = s;
      return true;
    }
  return false;
}

bool MapBuilder::TrySeedEncounterSet(const std::vector<EncounterModel*>& encounters, TileSpace*& space) {
  space = nullptr;
  // An encounter that fits nowhere passes the turn to the next one.
  for (EncounterModel* e : encounters) {
    if (e == nullptr || _map->HasEncounter(e->Id()) || InvalidMapSequences.WouldSequenceExist(MapSequence, e->Id()))
      continue;
    if (TrySeedEncounter(e, space)) return true;
  }
  return false;
}

void MapBuilder::SeedNumberOfEncounters(const std::vector<EncounterModel*>& encounters, int count) {
  // Places `count` encounters by trial and undo. It ends either with MapSequence holding exactly
  // that many ids or, when no combination works, with MapSequence empty and the spaces freed, so
  // callers test the length. InvalidMapSequences is not cleared here; the caller must do it before
  // an independent search.
  _encounterPlacementHistory.clear();
  MapSequence.clear();
  while (count > 0) {
    TileSpace* space = nullptr;
    if (TrySeedEncounterSet(encounters, space)) {
      _encounterPlacementHistory.push_back({static_cast<int16_t>(space->EncounterId), space->Tile->Id(),
                                            static_cast<uint8_t>(space->Tile->IndexOf(space))});
      MapSequence.push_back(space->EncounterId);
      --count;
    } else if (_encounterPlacementHistory.empty()) {
      return;
    } else {
      UndoEncounterRecord();
      // The undone encounter has to be placed again. For example, with 2 wanted and one placed, a
      // dead end bans that start and raises the remaining count from 1 to 2.
      ++count;
    }
  }
}

int MapBuilder::CompareEncounterGroups(const EncounterGroupModel* a, const EncounterGroupModel* b) const {
  // Groups the campaign has not used come first, and within each half those that are not
  // repeatable. The ranks are (0,0), (0,1), (1,0) and (1,1). A used group is only moved back, so
  // it can still be chosen when the others do not fit.
  auto key = [this](const EncounterGroupModel* g) {
    return std::make_pair(Contains(*_campaignUsedEncounterGroupIds, g->Id()) ? 1 : 0, g->IsRepeatable ? 1 : 0);
  };
  const auto ka = key(a), kb = key(b);
  return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

GameNode* MapBuilder::SpawnEncounter(EncounterModel* encounter, TileSpace* space) {
  if (encounter == nullptr || space == nullptr) return nullptr;
  std::shared_ptr<ostrel::ObjectTemplate> tmpl = encounter->Prefab.Asset();
  if (!tmpl) {
    MOSKDebug::LogError("Map Builder - Encounter " + std::to_string(encounter->Id()) + " has no node template.");
    return nullptr;
  }
  ostrel::GameObject* go = ostrel::Instantiate(tmpl);
  // Uses the space's marked node position if it has one and the space's own position otherwise.
  const ostrel::Vector3 position =
      space->NodePosition ? space->NodePosition->position() : space->transform()->position();
  go->transform()->SetPosition(position);
  go->transform()->SetParent(_map->transform(), true);
  GameNode* node = go->GetComponent<GameNode>();
  if (node == nullptr) return nullptr;
  // Node and space refer to each other. CaptureMap reads the node's state through the space, so a
  // space without this link is saved with its encounter id only.
  space->Node = node;
  node->Space = space;
  node->EncounterId = encounter->Id();
  return node;
}

// ---------------------------------------------------------------- capture and restore

void MapBuilder::CaptureMap(std::vector<SerializedSection>& sections, std::vector<SerializedTile>& tiles,
                            std::vector<SerializedEncounter>& encounters) const {
  // The output lists are emptied first, so without a map the caller gets three empty lists and no
  // leftovers.
  sections.clear();
  tiles.clear();
  encounters.clear();
  if (!_map) return;
  for (const auto& section : _map->Sections) {
    SerializedSection s(section->Id);
    s.Position = section->transform()->position();
    s.LocalRotations = section->LocalRotations;
    sections.push_back(s);
  }
  for (const auto& section : _map->Sections)
    for (const auto& tile : section->Tiles) {
      SerializedTile t(tile->Id(), section->Id);
      t.Visible = tile->IsVisible();
      t.IsExplored = tile->IsExplored();
      t.Position = tile->transform()->position();
      t.LocalRotations = tile->LocalRotations;
      // One global coordinate per tile is enough: RestoreMap derives the other hexes from it and
      // the saved turns. A tile without a first hex saves the default coordinate.
      const HexCube g = tile->Hexes.empty() || !tile->Hexes[0] ? HexCube() : tile->Hexes[0]->GlobalCoords;
      t.StartHexGlobalCoord = ostrel::Vector3Int(g.X, g.Y, g.Z);
      tiles.push_back(t);
      for (int i = 0; i < tile->GetSpaceCount(); ++i) {
        TileSpace* space = tile->GetSpace(i);
        // Empty spaces are not saved; a space without a record is an empty one after the restore.
        if (space == nullptr || space->EncounterId < 0) continue;
        SerializedEncounter e(space->EncounterId, tile->Id(), i);
        if (space->Node) {
          e.Position = space->Node->transform()->position();
          e.IsVisible = space->Node->HasBeenRevealed();
          e.NodeType = static_cast<int>(space->Node->NodeType);
          e.TokenType = static_cast<int>(space->Node->Token3DType);
        }
        encounters.push_back(e);
      }
    }
}

namespace {
bool Finite(const ostrel::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// HexCube is built from 16-bit values, so a larger saved number would be cut to a different cell.
// 32767 passes and 32768 is refused.
bool In16(int v) { return v >= -32768 && v <= 32767; }
}  // namespace

// Checks the records first and changes the map only afterwards, so a refusal returns false with
// the current map still standing. Then it rebuilds in the order the parts depend on each other:
// sections, tiles, space links and encounters.
bool MapBuilder::RestoreMap(const std::vector<SerializedSection>& sections, const std::vector<SerializedTile>& tiles,
                            const std::vector<SerializedEncounter>& encounters, TileBucket* customTiles) {
  FindStandardTiles();
  auto refuse = [](const std::string& what) {
    MOSKDebug::LogError("Map Builder - Cannot restore the map: " + what);
    return false;
  };
  // Every record is checked before anything is built.
  std::vector<int> sectionIds;
  for (size_t i = 0; i < sections.size(); ++i) {
    const SerializedSection& s = sections[i];
    const std::string at = "Sections[" + std::to_string(i) + "]";
    // A section id is an index into Sections, so it must lie in range and name a slot that is
    // filled.
    if (s.Id < 0 || s.Id >= static_cast<int>(Sections.size()) || !Sections[static_cast<size_t>(s.Id)])
      return refuse(at + ".Id " + std::to_string(s.Id) + " is no section of the adventure");
    if (Contains(sectionIds, s.Id)) return refuse(at + ".Id " + std::to_string(s.Id) + " appears twice");
    if (s.LocalRotations < 0 || s.LocalRotations > 5) return refuse(at + ".LocalRotations is outside 0-5");
    if (!Finite(s.Position)) return refuse(at + ".Position is not finite");
    sectionIds.push_back(s.Id);
  }
  auto known = [&](int id) {
    return (customTiles != nullptr && customTiles->Contains(id)) || (_standardTiles && _standardTiles->Contains(id));
  };
  std::vector<int> tileIds;
  std::vector<HexCube> cells;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const SerializedTile& t = tiles[i];
    const std::string at = "Tiles[" + std::to_string(i) + "]";
    if (!known(t.Id)) return refuse(at + ".Id " + std::to_string(t.Id) + " is no known tile");
    if (Contains(tileIds, t.Id)) return refuse(at + ".Id " + std::to_string(t.Id) + " appears twice");
    if (!Contains(sectionIds, t.SectionId)) return refuse(at + ".SectionId " + std::to_string(t.SectionId) + " is no saved section");
    if (t.LocalRotations < 0 || t.LocalRotations > 5) return refuse(at + ".LocalRotations is outside 0-5");
    if (!Finite(t.Position)) return refuse(at + ".Position is not finite");
    const ostrel::Vector3Int& g = t.StartHexGlobalCoord;
    if (!In16(g.x) || !In16(g.y) || !In16(g.z)) return refuse(at + ".StartHexGlobalCoord is outside 16 bits");
    tileIds.push_back(t.Id);
    // The cells the tile will cover.
    Tile* tile = nullptr;
    // The tile is only looked at here, in the bucket's full list, and not taken out. The custom
    // bucket comes first, as in GetTile, so the check and the rebuild mean the same tile.
    for (TileBucket* bucket : {customTiles, _standardTiles.get()})
      if (bucket != nullptr && bucket->Contains(t.Id) && tile == nullptr)
        for (const auto& candidate : bucket->AllTiles())
          if (candidate && candidate->Id() == t.Id) tile = candidate.get();
    const SerializedSection* owner = nullptr;
    for (const SerializedSection& s : sections)
      if (s.Id == t.SectionId) owner = &s;
    if (tile == nullptr || tile->Hexes.empty() || !tile->Hexes[0] || owner == nullptr) continue;
    const HexCube start(static_cast<int16_t>(g.x), static_cast<int16_t>(g.y), static_cast<int16_t>(g.z));
    for (const auto& hex : tile->Hexes) {
      if (!hex) continue;
      // The offset from the first hex is turned by the steps of tile and section together: 4 and 3
      // make 7, which is 1 after the remainder. The rebuild below uses the same formula, so this
      // test sees the cells that will really be covered.
      const HexCube cell = start + HexCube::RotateCoords(hex->TileCoords - tile->Hexes[0]->TileCoords,
                                                         static_cast<int8_t>((t.LocalRotations + owner->LocalRotations) % 6));
      if (std::find(cells.begin(), cells.end(), cell) != cells.end())
        return refuse(at + " puts a second hex on cell " + cell.ToString());
      cells.push_back(cell);
    }
  }
  std::vector<std::pair<int, int>> usedSpaces;
  for (size_t i = 0; i < encounters.size(); ++i) {
    const SerializedEncounter& e = encounters[i];
    const std::string at = "Encounters[" + std::to_string(i) + "]";
    if (!Contains(tileIds, e.TileId)) return refuse(at + ".TileId " + std::to_string(e.TileId) + " is no restored tile");
    Tile* tile = nullptr;
    for (TileBucket* bucket : {customTiles, _standardTiles.get()})
      if (bucket != nullptr && tile == nullptr)
        for (const auto& candidate : bucket->AllTiles())
          if (candidate && candidate->Id() == e.TileId) tile = candidate.get();
    if (tile == nullptr || e.SpaceIndex < 0 || e.SpaceIndex >= tile->GetSpaceCount())
      return refuse(at + ".SpaceIndex " + std::to_string(e.SpaceIndex) + " is no space of its tile");
    // A space holds a single encounter id, so a second record would overwrite the first.
    if (std::find(usedSpaces.begin(), usedSpaces.end(), std::make_pair(e.TileId, e.SpaceIndex)) != usedSpaces.end())
      return refuse(at + " is a second encounter on one space");
    if (!Finite(e.Position)) return refuse(at + ".Position is not finite");
    usedSpaces.emplace_back(e.TileId, e.SpaceIndex);
  }

  // 1.
  StopAllCoroutines();
  if (_map) {
    _map->gameObject()->SetTag("");
    ostrel::Object::Destroy(_map->gameObject());
    _map = nullptr;
  }
  // 2.
  for (size_t n = 0; n < Sections.size(); ++n) {
    if (!Sections[n]) continue;
    if (Sections[n]->_mapBuilder == nullptr) Sections[n]->_mapBuilder = this;
    Sections[n]->Reset();
  }
  CreateMapObject();
  // Done before any GetBuilder call below, with each section receiving its index, which is what
  // the saved section ids refer to.
  for (size_t n = 0; n < Sections.size(); ++n)
    if (Sections[n]) Sections[n]->InitializeSection(this, static_cast<int>(n));
  // 3.
  _customTiles = customTiles;
  // Puts the buckets back to their starting state, so that GetTile can hand out the saved tiles
  // even if the previous map had used them.
  ResetTileBuckets();
  // 4.
  for (const SerializedSection& s : sections) {
    SectionBuilder* sb = GetBuilder(s.Id);
    VARN::Section* section = sb != nullptr ? sb->Section() : nullptr;
    if (section == nullptr) continue;
    // Sections are turned and positioned before their tiles arrive, because a tile's local
    // rotation counts from its section.
    section->LocalRotations = s.LocalRotations;
    section->transform()->SetLocalRotation(TurnFor(s.LocalRotations));
    section->transform()->SetPosition(s.Position);
    _map->Add(section);
    section->transform()->SetParent(_map->transform(), true);
  }
  // 5.
  for (const SerializedTile& t : tiles) {
    Tile* tile = GetTile(t.Id);
    SectionBuilder* sb = GetBuilder(t.SectionId);
    if (tile == nullptr || sb == nullptr || sb->Section() == nullptr) continue;
    VARN::Section* section = sb->Section();
    tile->transform()->SetParent(section->transform(), true);
    section->Add(tile);
    tile->LocalRotations = t.LocalRotations;
    tile->transform()->SetLocalRotation(TurnFor(t.LocalRotations));
    tile->transform()->SetPosition(t.Position);
    const HexCube start(static_cast<int16_t>(t.StartHexGlobalCoord.x), static_cast<int16_t>(t.StartHexGlobalCoord.y),
                        static_cast<int16_t>(t.StartHexGlobalCoord.z));
    const HexCube first = tile->Hexes.empty() || !tile->Hexes[0] ? HexCube() : tile->Hexes[0]->TileCoords;
    for (const auto& hex : tile->Hexes)
      if (hex)
        hex->GlobalCoords = start + HexCube::RotateCoords(hex->TileCoords - first,
                                                          static_cast<int8_t>((t.LocalRotations + section->LocalRotations) % 6));
    // The coordinates were written directly into the hexes, so the change is announced before
    // CalculateConnectedSpaces looks up neighbours by them.
    Tile::NotifyCoordsChanged();
    tile->SetExploreState(t.IsExplored, false);
    tile->SetVisibility(t.Visible, false);
    tile->SetSepiaTone(!t.IsExplored, false);
  }
  // 6.
  CalculateConnectedSpaces();
  // 7.
  for (const SerializedEncounter& e : encounters) {
    EncounterModel* model = UserCollectionManager::GetEncounter(e.Id, false);
    // An encounter that is not found leaves its space empty and does not fail the restore. Only
    // damaged records are refused, and that happened above.
    if (model == nullptr) continue;
    Tile* tile = _map->GetTile(e.TileId);
    TileSpace* space = tile != nullptr ? tile->GetSpace(e.SpaceIndex) : nullptr;
    if (space == nullptr) continue;
    space->EncounterId = e.Id;
    GameNode* node = SpawnEncounter(model, space);
    if (node == nullptr) continue;
    // The saved state goes in first; node type, token material and reveal are then applied on top
    // of it.
    if (!e.Fsm.is_null())
      if (IMapSaves* saves = MapServices::Saves()) saves->RestoreFsm(node, e.Fsm.dump());
    node->NodeType = static_cast<GameNodeTypes>(e.NodeType);
    // Token type 0 leaves the node with the material of its template.
    if (e.TokenType != 0)
      if (IRunningGame* game = MapServices::Game())
        if (Token3DManager* tokens = game->Tokens3DManager())
          if (auto mat = tokens->GetTokenMaterial(static_cast<TokenTypes>(e.TokenType))) node->SetMaterial(mat);
    if (e.IsVisible) node->Reveal(false, 0.0f);
  }
  // 8.
  if (_standardTiles) _standardTiles->gameObject()->SetActive(false);
  if (_customTiles) _customTiles->gameObject()->SetActive(false);
  _map->LoadTextures();
  _map->CreateExtrusions();
  return true;
}

}  // namespace MOSK::VARN::Builders

namespace MOSK::VARN::Builders {

namespace {
std::string Fixed3(float v) {
  char buffer[64];
  // Values that would round to zero are set to it, since a small negative one such as -0.0004
  // would otherwise print as "-0.000" and differ from "0.000".
  const double d = std::fabs(v) < 0.0005 ? 0.0 : static_cast<double>(v);
  std::snprintf(buffer, sizeof buffer, "%.3f", d);
  return buffer;
}
std::string Vec3(const ostrel::Vector3& v) { return "(" + Fixed3(v.x) + ", " + Fixed3(v.y) + ", " + Fixed3(v.z) + ")"; }
std::string TileName(const Tile* tile) { return tile->Model ? tile->Model->name() : std::string("?"); }
}  // namespace

// Lists sections, tiles with their cells, encounters and connections in the order the map holds
// them, one per line. It uses no time or addresses, so equal maps in equal order give equal text.
// A null map gives an empty string.
std::string DescribeMap(const VARN::Map* map) {
  std::string out;
  if (map == nullptr) return out;
  std::vector<const TileSpace*> spaces;
  std::vector<std::string> spaceNames;
  for (const auto& section : map->Sections) {
    if (!section) continue;
    out += "section " + std::to_string(section->Id) + " turn " + std::to_string(section->LocalRotations) + " position " +
           Vec3(section->transform()->position()) + "\n";
  }
  for (const auto& section : map->Sections) {
    if (!section) continue;
    for (const auto& tile : section->Tiles) {
      if (!tile) continue;
      out += "tile " + TileName(tile.get()) + " " + std::to_string(tile->Id()) + " section " +
             std::to_string(section->Id) + " turn " + std::to_string(tile->LocalRotations) + " hexes";
      for (const auto& hex : tile->Hexes)
        if (hex) out += " " + hex->GlobalCoords.ToString();
      out += "\n";
      for (int i = 0; i < tile->GetSpaceCount(); ++i) {
        // Both lists grow together, null spaces included, so an index names the same space in
        // each. The loops below rely on that and skip the null ones.
        spaces.push_back(tile->GetSpace(i));
        spaceNames.push_back(TileName(tile.get()) + ":" + std::to_string(i));
      }
    }
  }
  for (size_t i = 0; i < spaces.size(); ++i) {
    const TileSpace* s = spaces[i];
    if (s == nullptr || s->EncounterId < 0) continue;
    out += "encounter " + spaceNames[i] + " id " + std::to_string(s->EncounterId) + " node " +
           (s->Node ? std::to_string(static_cast<int>(s->Node->NodeType)) : std::string("none")) + "\n";
  }
  for (size_t i = 0; i < spaces.size(); ++i) {
    if (spaces[i] == nullptr) continue;
    // Starting after `i` prints each pair once. Only the earlier space is asked for the link,
    // which is enough because CalculateConnectedSpaces enters links on both sides.
    for (size_t j = i + 1; j < spaces.size(); ++j) {
      bool linked = false;
      for (const auto& c : spaces[i]->ConnectedSpaces)
        if (c.get() == spaces[j]) linked = true;
      if (linked) out += "connected " + spaceNames[i] + " " + spaceNames[j] + "\n";
    }
  }
  return out;
}

}  // namespace MOSK::VARN::Builders
