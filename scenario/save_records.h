#pragma once
// The save game: one SerializedGame per slot file, written as pretty JSON by
// the engine's JSON utility (every field, in declaration order; absent texts
// as "", absent lists as [], nested records with their defaults). Reading
// starts from the constructor's defaults and ignores unknown keys; a value of
// the wrong JSON type makes the whole file unreadable (see ReadSavedGame).
//
// Timestamp is local time in ticks; copies of one slot saved on devices in
// different time zones do not order correctly by it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"
#include "map/map_records.h"
#include "scenario/scene_capture.h"
#include "scenario/scene_id.h"

namespace MOSK::VARN {

// --- The adventure's record ---------------------------------------------------------

struct SerializedEnemyGroup {
  int Id = 0;
  int StartingUnitCount = 0;
  bool IsExhausted = false;
  bool WasGenerated = false;
  int UniqueTokenId = 0;
  int LogicGameObjectId = -1;
  std::vector<int> BonusIds;
  std::vector<int> UnitHealth;
  std::vector<int> UnitArmor;
  std::vector<int> UnitSorcery;
  int SpecifiedMaxHealth = 0;
  int SpecifiedMaxArmor = 0;
  int SpecifiedMaxSorcery = 0;
  int AttackReduction = 0;
  int ActivationOverride = -1;
};

struct SerializedThreatEvent {
  std::string ScenePath;
  int ThreatValue = 0;
  SerializedThreatEvent() = default;
  SerializedThreatEvent(std::string scenePath, int threatValue) : ScenePath(std::move(scenePath)), ThreatValue(threatValue) {}
};

struct SerializedTerrain {
  int Id = 0;
  ostrel::Vector3 Position{};
  bool IsVisible = false;
  bool IsUnique = false;
  int ModelId = -1;
  int TokenType = -1;
  int State = 0;
  SerializedTerrain() = default;
  explicit SerializedTerrain(int terrainId) : Id(terrainId) {}
};

struct SerializedToken {
  int Id = 0;
  ostrel::Vector3 Position{};
  bool IsVisible = false;
  SerializedToken() = default;
  explicit SerializedToken(int id) : Id(id) {}
};

enum class WeatherEffect : int { None = 0, LightRain = 1, HeavyRain = 2 };

struct SerializedAdventure {
  using SerializedEnemyGroup = VARN::SerializedEnemyGroup;
  using SerializedThreatEvent = VARN::SerializedThreatEvent;
  using SerializedSection = VARN::SerializedSection;
  using SerializedTile = VARN::SerializedTile;
  using SerializedEncounter = VARN::SerializedEncounter;
  using SerializedTerrain = VARN::SerializedTerrain;
  using SerializedToken = VARN::SerializedToken;

  MOSK::Common::SerializedScene SceneData;
  std::vector<SerializedEncounter> Encounters;
  std::vector<SerializedTerrain> Terrain;
  std::vector<SerializedToken> NormalTokens;
  std::vector<SerializedTile> Tiles;
  std::vector<SerializedSection> Sections;
  std::vector<SerializedEnemyGroup> EnemiesInPlay;
  std::vector<SerializedThreatEvent> ActiveThreatEvents;
  std::vector<int> ReservedEnemyIds;
  std::vector<int> ReservedEliteBanners;
  int ThreatMax = 0;
  ostrel::Vector4 CameraFocalPoint{};  // x, y, z: focal point; w: zoom percentage
  WeatherEffect Board1_Weather = WeatherEffect::None;
  WeatherEffect Board2_Weather = WeatherEffect::None;
  std::vector<bool> BattleboardsVisibility{true, true};

  // First record with that id; null when none.
  SerializedSection* GetSerializedSection(int sectionId);
  SerializedTile* GetSerializedTile(int id);
  SerializedEncounter* GetSerializedEncounter(int id);
  SerializedTerrain* GetSerializedTerrain(int id);
  SerializedToken* GetSerializedToken(int id);
};

// --- The campaign's record ------------------------------------------------------------

struct SerializedRole {
  int RoleId = 0;
  int XP = 0;
  SerializedRole() = default;
  SerializedRole(int roleId, int xp) : RoleId(roleId), XP(xp) {}
};

enum class HeroStatus : int { Normal = 0, Defeated = 1 };
enum class GameDifficulty : int { Normal = 0, Hard = 1, Adventure = 2 };

struct SerializedHero {
  int Id = -1;
  int TitleId = -1;  // reserved
  int Status = 0;
  int LastStandDifficulty = 1;
  int RoleId = -1;
  int Corruption = 0;
  std::vector<int> HeroItemIds;
  std::vector<int> UnlockedTitleIds;
  std::vector<int> EquippedSkillIds;
  std::vector<SerializedRole> AvailableXP;

  SerializedHero() = default;
  explicit SerializedHero(int heroId) : Id(heroId) {}
};

// A fresh GUID in the "N" form (32 lower-case hex digits).
std::string NewSlotGuid();
// The current local date and time in ticks of 100 ns since 0001-01-01.
int64_t LocalNowTicks();

struct SerializedGame {
  std::string SlotGUID = NewSlotGuid();
  int64_t Timestamp = 0;
  int CampaignId = -2;
  int CurrentAdventureId = -1;
  int IsMidGameSave = 0;
  std::string PartyName;
  std::string CurrentObjective;
  std::string RestTextOverride;
  int CampaignDifficulty = 0;
  bool IsHardcore = false;
  int LastStandsFailed = 0;
  int overrideCutsceneId = -1;
  int LastUsedSeed = 0;
  // How many bytes of the slot's log this save covers (the same for LogA.txt
  // and its copy LogB.txt); -1 in saves from before it was recorded.
  int64_t LogLength = -1;
  std::vector<SerializedHero> HeroInfo;
  std::vector<int> ItemIds;
  std::vector<int> ProductIds;
  std::vector<int> CompletedAdventureIds;
  std::vector<int> AlternativeAdventureIds;
  std::vector<int> UsedEncounterIds;
  std::vector<int> UsedEncounterGroupIds;
  std::vector<int> UnlockedChainEncounterIds;
  std::vector<std::string> CurrentAdventureRules;
  Scene CurrentScene = Scene::Titlescreen;
  SerializedAdventure AdventureData;
  MOSK::Common::SavedFsm GlobalVarData;

  // Completed plays of the adventure, plus 1 while it is the current one.
  int GetAmountOfTimeAdventureIsLogged(int AdvId) const;
};

// The bounds of the counters a file may hold; beyond them a value is corrupt
// (a round of 2^31 - 1 would overflow in the next round).
inline constexpr int kMaxSavedRound = 9999;
inline constexpr int kMaxSavedThreat = 9999;
inline constexpr int kMaxSavedEnemyPoints = 9999;

// `value` within lo..hi; a value outside is logged, naming what it is, and
// the nearest bound is used.
int ClampSavedValue(int value, int lo, int hi, const std::string& what);

// The checks of a record read from `file` before it is resumed: a hero status
// or a difficulty outside its values takes its default, a second entry of one
// hero is dropped (the first is kept); each is logged naming the file and the
// field. A hero the catalogue does not know refuses the file: false, with the
// reason in `error`.
bool CheckSavedGameValues(SerializedGame& game, const std::string& file, std::string* error);

// Reads a whole record from text onto the constructor's defaults. Nullopt,
// with the reason in `error`, for text that is not JSON, not an object, or
// holds a value of the wrong type.
std::optional<SerializedGame> ReadSavedGame(std::string_view text, std::string* error = nullptr);
std::string WriteSavedGame(const SerializedGame& game);

OSTREL_FIELDS(SerializedEnemyGroup, Id, StartingUnitCount, IsExhausted, WasGenerated, UniqueTokenId,
              LogicGameObjectId, BonusIds, UnitHealth, UnitArmor, UnitSorcery, SpecifiedMaxHealth,
              SpecifiedMaxArmor, SpecifiedMaxSorcery, AttackReduction, ActivationOverride)
OSTREL_FIELDS(SerializedThreatEvent, ScenePath, ThreatValue)
OSTREL_FIELDS(SerializedTerrain, Id, Position, IsVisible, IsUnique, ModelId, TokenType, State)
OSTREL_FIELDS(SerializedToken, Id, Position, IsVisible)
OSTREL_FIELDS(SerializedAdventure, SceneData, Encounters, Terrain, NormalTokens, Tiles, Sections, EnemiesInPlay,
              ActiveThreatEvents, ReservedEnemyIds, ReservedEliteBanners, ThreatMax, CameraFocalPoint,
              Board1_Weather, Board2_Weather, BattleboardsVisibility)
OSTREL_FIELDS(SerializedRole, RoleId, XP)
OSTREL_FIELDS(SerializedHero, Id, TitleId, Status, LastStandDifficulty, RoleId, Corruption, HeroItemIds,
              UnlockedTitleIds, EquippedSkillIds, AvailableXP)
OSTREL_FIELDS(SerializedGame, SlotGUID, Timestamp, CampaignId, CurrentAdventureId, IsMidGameSave, PartyName,
              CurrentObjective, RestTextOverride, CampaignDifficulty, IsHardcore, LastStandsFailed,
              overrideCutsceneId, LastUsedSeed, LogLength, HeroInfo, ItemIds, ProductIds, CompletedAdventureIds,
              AlternativeAdventureIds, UsedEncounterIds, UsedEncounterGroupIds, UnlockedChainEncounterIds,
              CurrentAdventureRules, CurrentScene, AdventureData, GlobalVarData)

}  // namespace MOSK::VARN
