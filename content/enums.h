#pragma once
// The enumerations of the content format. Their names and numbers are stored
// in the content files and in saves, so they never change. Flag sets are
// stored as plain 32-bit integers whose bits are the values below.

#include <cstdint>

namespace MOSK::VARN {

// The game's scenes, stored in saves as these numbers.
enum class Scene : int32_t {
  Titlescreen = 0, Rest = 1, Game = 2, Tiles = 3, Battleboard_Forest = 4, Battleboard_Rock = 5,
  Battleboard_Town = 6, Cutscene = 7, DemoScene = 8, Loading = 9, MapRoom = 10, BuilderTests = 11,
};

enum class AdventureTypes : int32_t { Normal = 0, Battleboard = 1 };
enum class RestAreaTypes : int32_t { Forest = 0, Dungeon = 1 };

enum class ItemType : int32_t { Weapon = 0, Armor = 1, Item = 2, Mount = 3 };
enum class ItemLevel : int32_t { Level_I = 1, Level_II = 2, Level_III = 3, Level_IV = 4 };

// Flags.
enum class EnemyTraitsSet : int32_t {
  Orc = 1, Goblin = 2, Humanoid = 4, Beast = 8, Fast = 16, Slow = 32, Weak = 64, Powerful = 128,
  Large = 256, Small = 512, Range = 1024, Flying = 2048,
};
// Flags.
enum class EnemyBonusTraits : int32_t {
  Health = 1, Armor = 2, Sorcery = 4, Damage = 8, Fear = 16, Pierce = 32, Stun = 64, Cleave = 128,
  Sunder = 256, Smite = 512, Lethal = 1024, Ranged = 2048,
};
// Flags.
enum class AttackAbilityType : int32_t { Pierce = 1, Smite = 2, Lethal = 4, Sunder = 8, Stun = 16, Cleave = 32 };

enum class DamageType : int32_t { Physical = 10, Fear = 20, Corruption = 30 };

enum class EncounterTypes : int32_t { Random = 0, Group = 1, Chain = 2, Adventure = 3, Item = 4 };
// Flags.
enum class EncounterTraits : int32_t {
  General = 1, Man = 2, Elf = 4, Dwarf = 8, Burrowkin = 16, Loot = 32, Animal = 64, Danger = 128,
};
// Flags. ("ToubleMaker" is the stored name.)
enum class TileSet : int32_t {
  Hall = 1, Cave = 2, City = 4, Ruin = 8, WaterEdge = 16, Wilderness = 32, ToubleMaker = 64,
  DifficultTerrain = 128, DeepWoods = 256, Fortified = 512,
};
enum class TileBox : int32_t { CoreSet = 0, Veilroad = 1, Emberfront = 2 };
enum class SkillSource : int32_t { Basic = 0, Hero = 1, Role = 2, Title = 3 };
enum class VirtueTraits : int32_t { Might = 1, Spirit = 2, Wisdom = 3, Focus = 4 };

// The traits of a tile space (flags), used by encounters' placement rules.
enum class SpaceTraits : int32_t {
  None = 0, Ruin = 1, Cave = 2, Wooded = 4, Hall = 8, City = 16, Water = 32, Structure = 64,
  Elevation = 128, Underground = 256, WaterEdge = 512, DifficultTerrain = 1024, DeepWoods = 2048,
  Fortified = 4096,
};

// The kind of a map node.
enum class GameNodeTypes : int32_t {
  Encounter = 0, Explore = 1, Threat = 2, Terrain = 3, Darkness = 4, Difficult = 5, Fortified = 6,
};

// The kinds of 3D tokens (the token manager of the board uses them as
// Token3DManager::TokenTypes).
enum class TokenTypes : int32_t {
  None = 0,
  Circle_Explore = 1, Circle_Search = 2, Circle_Threat = 3, Circle_Dwarf = 4, Circle_Elf = 5,
  Circle_Burrowkin = 6, Circle_Human = 7,
  Hexagon_Darkness = 31, Hexagon_Difficult = 32, Hexagon_Fortified = 33,
  Terrain_Bushes = 50, Terrain_Rocks = 51,
  Terrain_Fog = 100, Terrain_Pit = 101, Terrain_Fire = 102, Terrain_Statue = 103, Terrain_Rubble = 104,
  Terrain_Web = 105, Terrain_Fountain = 106, Terrain_Pond = 107,
  Terrain_Barrel = 150, Terrain_Table = 151, Terrain_Log = 152, Terrain_Elevation = 153, Terrain_Chest = 154,
  Terrain_Barricade = 155,
  Terrain_Stream = 200, Terrain_Wall = 201, Terrain_Trench = 202, Terrain_Fence = 203,
};

// Bit tests on the integer flag sets.
constexpr int32_t Bits(auto flag) { return static_cast<int32_t>(flag); }
constexpr bool HasAnyBits(int32_t set, int32_t mask) { return (set & mask) != 0; }
constexpr bool HasAllBits(int32_t set, int32_t mask) { return (set & mask) == mask; }

}  // namespace MOSK::VARN

namespace MOSK::VARN::Battleboard {
enum class BattleboardSkins : int32_t { Grass = 0, Quarry = 1, Town = 2 };
}  // namespace MOSK::VARN::Battleboard
