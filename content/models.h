#pragma once
// The content models: every product, campaign, adventure, hero, item, enemy,
// encounter, tile, terrain piece, role, skill, title, virtue and last stand
// of the game, read from data/content (one JSON data asset per file; see
// content_loader.h). Authored fields are public, in their stored order, with
// their stored names; the application never changes them at run time except
// the derived hash ids and box of a tile (TileModel::Initialize).
//
// Links to other models are ContentRef (empty entries allowed: every
// operation skips them); media are RuntimeAsset references; localization keys
// are LocKey; flag sets are int32_t holding the bits of the named enumeration.

#include <cstdint>
#include <string>
#include <vector>

#include "content/content_types.h"
#include "content/enums.h"
#include "content/language_support.h"
#include "content/runtime_asset.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/io/scriptable_object.h"

namespace MOSK::Common {

// Base of every data asset of the content folder (the loader reads them
// through this type).
class ContentAsset : public ostrel::ScriptableObject {
 public:
  ~ContentAsset() override = default;
};

// A content model with an id, unique within its kind. The id is an int for
// every model but TileModel, whose id is the tile's printed code.
template <class T>
class ModelBase : public ContentAsset {
 public:
  T _id{};
  const T& Id() const { return _id; }
};

OSTREL_FIELDS(ModelBase<int>, _id)
OSTREL_FIELDS(ModelBase<std::string>, _id)

// A cutscene between adventures: picture, story text, music and narration.
class CutsceneModel : public ModelBase<int> {
 public:
  LocKey TextKey;
  RuntimeAudioClip MusicClip;
  RuntimeTexture Texture;
  // Name of the narration clip; empty for none.
  std::string NarrationClip;
};

OSTREL_FIELDS_DERIVED(CutsceneModel, ModelBase<int>, TextKey, MusicClip, Texture, NarrationClip)

}  // namespace MOSK::Common

namespace MOSK::VARN {

using Common::ContentAsset;
using Common::ContentRef;
using Common::CutsceneModel;
using Common::LocKey;
using Common::ModelBase;

class ProductModel;
class CampaignModel;
class AdventureModel;
class HeroModel;
class ItemModel;
class EnemyModel;
class EnemyActivationModel;
class EnemyBonusModel;
class EncounterModel;
class EncounterGroupModel;
class TileModel;
class TerrainNodeModel;
class RoleModel;
class SkillModel;
class TitleModel;
class VirtueModel;
class LastStandModel;

// ---- Value records -----------------------------------------------------------

struct CostPerNumber {
  int Num = 0;   // a unit count
  int Cost = 0;  // enemy points for that count
};

struct ItemQuantity {
  ContentRef<ItemModel> Item;
  int Quantity = 1;
};

struct SkillQuantity {
  ContentRef<SkillModel> Skill;
  int Quantity = 1;
};

struct EnemyQuantity {
  ContentRef<EnemyModel> Enemy;
  int Quantity = 1;
};

struct BattleboardSettings {
  Battleboard::BattleboardSkins Skin = Battleboard::BattleboardSkins::Grass;
  std::vector<bool> RiverCornerFlags = std::vector<bool>(16, false);
};

// Which enemy kinds pass (bits of EnemyTraitsSet). An empty filter passes all.
struct EnemyGroupFilter {
  int32_t MustHaveAny = 0;
  int32_t MustHaveAll = 0;
  int32_t ExcludeIfAny = 0;

  bool MeetsCriteria(const EnemyModel* model) const;
};

// Which encounters pass (bits of EncounterTraits). An empty filter passes all.
struct EncounterTraitsFilter {
  int32_t MustHaveAny = 0;
  int32_t MustHaveAll = 0;
  int32_t ExcludeIfAny = 0;

  bool MeetsCriteria(const EncounterModel* model) const;
};

// ---- The database ------------------------------------------------------------

class VARN_Database : public ContentAsset {
 public:
  std::vector<ContentRef<ProductModel>> Products;
  std::vector<ContentRef<CampaignModel>> Campaigns;
  // The quest-launcher campaign record; nothing reads it.
  ContentRef<CampaignModel> CampaignQuestLauncher;
};

// ---- Models ------------------------------------------------------------------

class ProductModel : public ModelBase<int> {
 public:
  enum class ExpansionType : int32_t { CoreSet = 0, BoxExpansion = 1, FigurePack = 2, DLC = 3 };

  ExpansionType Type = ExpansionType::CoreSet;
  bool IsLocked = false;
  LocKey NameKey, DescriptionKey, ContentsKey, UrlKey;
  RuntimeSprite Image;
  std::vector<ContentRef<TileModel>> Tiles;
  std::vector<ContentRef<EnemyModel>> Enemies;
  std::vector<ItemQuantity> Items;
  std::vector<ContentRef<HeroModel>> Heroes;
  std::vector<SkillQuantity> Skills;
  std::vector<ContentRef<RoleModel>> Roles;
  std::vector<ContentRef<TitleModel>> Titles;
  std::vector<ContentRef<EncounterGroupModel>> EncounterGroups;
  std::vector<ContentRef<EncounterModel>> Encounters;
  std::vector<ContentRef<TerrainNodeModel>> TerrainPieces;
  std::vector<ContentRef<EnemyBonusModel>> ExtraEnemyBonuses;

  bool IsDLC() const { return Type == ExpansionType::DLC; }
  // Core set first; then by type; equal types by localized name in the
  // toolkit's current language. <0, 0, >0.
  virtual int CompareTo(const ProductModel* other) const;
};

class CampaignModel : public ModelBase<int> {
 public:
  bool _isNew = false;
  LocKey TitleKey, DescriptionKey, ContentsKey;
  std::string AssetBundleCode;
  bool HasTutorial = false;
  ContentRef<ProductModel> RequiredProduct;
  RuntimeSprite Image, ThumbnailImage;
  std::vector<ContentRef<AdventureModel>> Adventures;
  std::vector<ContentRef<LastStandModel>> LastStands;
  ContentRef<CutsceneModel> CutscenePrologue, CutsceneVictory, CutsceneDefeat;
  std::vector<ContentRef<CutsceneModel>> CutsceneExtras;

  bool IsNew() const { return _isNew; }
  bool IsQuestLauncher() const { return false; }
  CutsceneModel* GetCutscene(int id) const;
  int GetFirstAdventureID() const;
  int GetNextAdventureId(int lastCompletedAdventureId) const;
  void UnloadImages();
};

class AdventureModel : public ModelBase<int> {
 public:
  AdventureTypes Type = AdventureTypes::Normal;
  RuntimeGameObject Prefab;
  LocKey NameKey, LocationKey, RestStoryKey;
  RestAreaTypes RestAreaType = RestAreaTypes::Forest;
  RuntimeTexture LocationArt;
  float BonusPref = 1.0f;
  float FigurePref = 1.0f;
  bool ThreatLimitScaledPerPlayer = false;
  int ThreatLimitPerPlayer = 0;
  int ThreatLimit = 50;
  bool IsFinale = false;
  bool CanFail = true;
  bool IsPreGenerated = false;
  bool DisableDarkness = false;
  ::MOSK::VARN::EncounterTraitsFilter EncounterTraitsFilter;
  EnemyGroupFilter GlobalEnemyFilter;
  std::vector<EnemyQuantity> StartingEnemyReserveList;
  int NumberReservedEliteBanners = 0;
  std::vector<ContentRef<ProductModel>> RequiredProducts;
  std::vector<BattleboardSettings> BoardSettings;

  int GetThreatLimit(int numPlayers) const;
  static Scene GetBattleboardEnvironmentScene(Battleboard::BattleboardSkins skin);
  // 0 for a tile adventure; else the number of boards clamped to 1..2 (an
  // empty list gives 1).
  int GetBattleboardSize() const;
};

class HeroModel : public ModelBase<int> {
 public:
  enum class CharacterGender : int32_t { Male = 0, Female = 1 };
  // Flags.
  enum class HeroTraits : int32_t { Human = 1, Elf = 2, Dwarf = 4, Burrowkin = 8, Ursling = 16 };

  LocKey NameKey, RaceKey;
  RuntimeTexture Icon, Portrait;
  ContentRef<ItemModel> DefaultArmor, DefaultWeapon, DefaultSecondWeapon;
  std::vector<SkillQuantity> StartingSkills;
  CharacterGender Gender = CharacterGender::Male;
  int32_t Traits = 0;  // HeroTraits bits

  bool HasAny(int32_t traits) const { return HasAnyBits(Traits, traits); }
  bool HasAll(int32_t traits) const { return HasAllBits(Traits, traits); }
  bool MeetsCriteria(int32_t anyTraits, int32_t allTraits, int32_t excludeTraits) const;
  SkillModel* GetSkill(int skillId) const;
};

class ItemModel : public ModelBase<int> {
 public:
  LocKey NameKey;
  RuntimeSprite Icon;
  ItemType Type = ItemType::Weapon;
  bool Is2Handed = false;
  ItemLevel Level{};
  std::vector<ContentRef<ItemModel>> Upgrades;
  int UpgradeCost = 0;

  bool IsWeapon() const { return Type == ItemType::Weapon; }
  bool IsArmor() const { return Type == ItemType::Armor; }
  bool IsItem() const { return Type == ItemType::Item; }
  bool IsMount() const { return Type == ItemType::Mount; }
  bool IsUpgradeable() const { return !Upgrades.empty(); }
  bool CanUpgradeInto(const ItemModel* item) const;
  // Depth first in list order; an item already visited is not searched again,
  // so a cycle in the data ends the search.
  bool CanUpgradeInto(int itemId) const;
  // Some upgrade is available to the party (GameData's rule, through the seam).
  bool IsUpgradeAvailable() const;
  static std::string GetLevelRomanNumeral(int level);
};

class EnemyActivationModel : public ModelBase<int> {
 public:
  struct DamageBySize {
    int Size = 0;
    int Physical = 0;
    int Fear = 0;
  };

  LocKey KeyActivation, KeyAttackFlavor, KeyAttackAdditionalEffect, KeyAltActivation, KeyInterruptActivation;
  int MinGroupSize = 1;
  int MaxGroupSize = 3;
  std::vector<DamageBySize> Damage;

  int GetDamage(int groupSize, DamageType damageType) const;
};

class EnemyBonusModel : public ModelBase<int> {
 public:
  LocKey KeyName, KeyDescription;
  std::vector<CostPerNumber> Costs;
  int Armor = 0, Health = 0, Sorcery = 0, Physical = 0, Fear = 0;
  int32_t Traits = 0;           // EnemyBonusTraits bits
  int32_t BlocksModifiers = 0;  // AttackAbilityType bits
  LanguageSupport UnsupportedLanguage;

  int GetCost(int num) const;
  bool HasAny(int32_t traits) const { return HasAnyBits(Traits, traits); }
  bool HasAll(int32_t traits) const { return HasAllBits(Traits, traits); }
};

class EnemyModel : public ModelBase<int> {
 public:
  RuntimeSprite Icon;
  bool IsNamed = false;
  bool IsUnique = false;
  LocKey KeySingular, KeyPlural;
  std::vector<RuntimeAudioClip> RevealSounds;
  int MaxUnitCount = 0;
  int MaxUnitsInPlay = 0;
  std::vector<CostPerNumber> Costs;
  int LinkedEnemyId = -1;
  int32_t Traits = 0;  // EnemyTraitsSet bits
  int Armor = 0, Health = 0, Sorcery = 0;
  std::vector<ContentRef<EnemyActivationModel>> Activations;
  std::vector<ContentRef<EnemyActivationModel>> SpecialActivations;
  std::vector<ContentRef<EnemyBonusModel>> Bonuses;

  EnemyBonusModel* GetBonus(int id) const;
  EnemyActivationModel* GetActivation(int id, bool isSpecialActivation) const;
  bool HasAllTraits(int32_t traits) const { return HasAllBits(Traits, traits); }
  bool HasAnyTraits(int32_t traits) const { return HasAnyBits(Traits, traits); }
  int GetCost(int num) const;
  // The largest Num among the rows costing strictly less than the points; 1
  // when none qualifies (or every qualifying Num is below 1).
  int GetMaxGroupSize(int availablePoints) const;
  static bool AreLinked(const EnemyModel* a, const EnemyModel* b);
};

class EncounterModel : public ModelBase<int> {
 public:
  GameNodeTypes NodeType = GameNodeTypes::Encounter;
  RuntimeGameObject Prefab;
  EncounterTypes Type = EncounterTypes::Random;
  int32_t Traits = 0;  // EncounterTraits bits
  ContentRef<TileModel> SpecificTile;
  int SpecificSpaceIndex = 0;
  int32_t RequiredTraits = 0;  // SpaceTraits bits
  int32_t ExcludedTraits = 0;  // SpaceTraits bits
  std::vector<ContentRef<ItemModel>> Items;
  LocKey TileExploreOverrideKey;
  bool IsRepeatable = false;
  LanguageSupport UnsupportedLanguage;

  bool HasAllTraits(int32_t traits) const { return HasAllBits(Traits, traits); }
  bool HasAnyTraits(int32_t traits) const { return HasAnyBits(Traits, traits); }
  bool HasTraitsRequirement() const { return RequiredTraits != 0 || ExcludedTraits != 0; }
};

class EncounterGroupModel : public ModelBase<int> {
 public:
  bool IsRepeatable = false;
  int RequiredNumberOfOptionalEncounters = 0;
  std::vector<ContentRef<EncounterModel>> RequiredEncounters;
  std::vector<ContentRef<EncounterModel>> OptionalEncounters;

  int GetRequiredEncounterCount() const {
    return static_cast<int>(RequiredEncounters.size()) + RequiredNumberOfOptionalEncounters;
  }
};

class TileModel : public ModelBase<std::string> {
 public:
  std::string OtherSideId;
  RuntimeTexture Image;
  int32_t Set = 0;  // TileSet bits
  std::vector<LocKey> DefaultExploreKeys;
  int HashId = 0;
  int OtherSideHashId = 0;

  // Run-time state, set once by Initialize.
  bool _initialized = false;
  TileBox _tileBox = TileBox::CoreSet;

  // Derives the hash ids (when 0 or -1) and the box; later calls do nothing.
  void Initialize(int productId);
  bool HasAny(int32_t set) const { return HasAnyBits(Set, set); }
  bool HasAll(int32_t set) const { return HasAllBits(Set, set); }
  TileBox GetTileBox() const { return _tileBox; }
};

class TerrainNodeModel : public ModelBase<int> {
 public:
  static constexpr int PitId = 4;
  static constexpr int PondId = 19;
  static constexpr int RiverId = 7;
  static constexpr int FenceId = 16;

  int OtherSideId = 0;
  LocKey NameKey, NameKeyPlural;
  TokenTypes TokenType = TokenTypes::None;
  bool RandomEligible = true;
  int MaxCountInPlay = 0;
  RuntimeFsmTemplate Template;

  bool IsPit() const { return Id() == PitId || Id() == PondId; }
  bool IsRiver() const { return Id() == RiverId; }
  bool IsFence() const { return Id() == FenceId; }
};

class RoleModel : public ModelBase<int> {
 public:
  LocKey NameKey;
  std::vector<ContentRef<SkillModel>> CoreSkills;
  std::vector<ContentRef<SkillModel>> UpgradeSkills;
  // Heroes that may not take the role.
  std::vector<ContentRef<HeroModel>> RestrictedHeroes;
};

class SkillModel : public ModelBase<int> {
 public:
  LocKey NameKey;
  SkillSource SourceType = SkillSource::Basic;
  ContentRef<TitleModel> TitleSource;
  ContentRef<RoleModel> RoleSource;
  int Cost = 1;
};

class TitleModel : public ModelBase<int> {
 public:
  LocKey NameKey;
};

class VirtueModel : public ModelBase<int> {
 public:
  LocKey KeyName;
  std::vector<VirtueTraits> Traits = std::vector<VirtueTraits>(3);
};

class LastStandModel : public ModelBase<int> {
 public:
  DamageType Type = DamageType::Physical;
  std::vector<LocKey> MessageKeys;
};

// The languages a campaign's texts (or the main texts) exist in.
class LanguageSupportModel : public ContentAsset {
 public:
  LanguageSupport LanguagesSupported;
};

// ---- Scene markers of the campaign map -----------------------------------------

class CampaignMapLocation : public ostrel::Behaviour {
 public:
  std::vector<int> AdventureIds;
};

class CampaignMapPath : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::GameObject> StartMapLocation;
  ostrel::Ref<ostrel::GameObject> EndMapLocation;
};

class RandomEncounter : public ostrel::Behaviour {};

// ---- Field lists ---------------------------------------------------------------

OSTREL_FIELDS(CostPerNumber, Num, Cost)
OSTREL_FIELDS(ItemQuantity, Item, Quantity)
OSTREL_FIELDS(SkillQuantity, Skill, Quantity)
OSTREL_FIELDS(EnemyQuantity, Enemy, Quantity)
OSTREL_FIELDS(BattleboardSettings, Skin, RiverCornerFlags)
OSTREL_FIELDS(EnemyGroupFilter, MustHaveAny, MustHaveAll, ExcludeIfAny)
OSTREL_FIELDS(EncounterTraitsFilter, MustHaveAny, MustHaveAll, ExcludeIfAny)
OSTREL_FIELDS(EnemyActivationModel::DamageBySize, Size, Physical, Fear)

OSTREL_FIELDS(VARN_Database, Products, Campaigns, CampaignQuestLauncher)
OSTREL_FIELDS_DERIVED(ProductModel, ModelBase<int>, Type, IsLocked, NameKey, DescriptionKey, ContentsKey, UrlKey,
                      Image, Tiles, Enemies, Items, Heroes, Skills, Roles, Titles, EncounterGroups, Encounters,
                      TerrainPieces, ExtraEnemyBonuses)
OSTREL_FIELDS_DERIVED(CampaignModel, ModelBase<int>, _isNew, TitleKey, DescriptionKey, ContentsKey, AssetBundleCode,
                      HasTutorial, RequiredProduct, Image, ThumbnailImage, Adventures, LastStands, CutscenePrologue,
                      CutsceneVictory, CutsceneDefeat, CutsceneExtras)
OSTREL_FIELDS_DERIVED(AdventureModel, ModelBase<int>, Type, Prefab, NameKey, LocationKey, RestStoryKey,
                      RestAreaType, LocationArt, BonusPref, FigurePref, ThreatLimitScaledPerPlayer,
                      ThreatLimitPerPlayer, ThreatLimit, IsFinale, CanFail, IsPreGenerated, DisableDarkness,
                      EncounterTraitsFilter, GlobalEnemyFilter, StartingEnemyReserveList,
                      NumberReservedEliteBanners, RequiredProducts, BoardSettings)
OSTREL_FIELDS_DERIVED(HeroModel, ModelBase<int>, NameKey, RaceKey, Icon, Portrait, DefaultArmor, DefaultWeapon,
                      DefaultSecondWeapon, StartingSkills, Gender, Traits)
OSTREL_FIELDS_DERIVED(ItemModel, ModelBase<int>, NameKey, Icon, Type, Is2Handed, Level, Upgrades, UpgradeCost)
OSTREL_FIELDS_DERIVED(EnemyActivationModel, ModelBase<int>, KeyActivation, KeyAttackFlavor,
                      KeyAttackAdditionalEffect, KeyAltActivation, KeyInterruptActivation, MinGroupSize,
                      MaxGroupSize, Damage)
OSTREL_FIELDS_DERIVED(EnemyBonusModel, ModelBase<int>, KeyName, KeyDescription, Costs, Armor, Health, Sorcery,
                      Physical, Fear, Traits, BlocksModifiers, UnsupportedLanguage)
OSTREL_FIELDS_DERIVED(EnemyModel, ModelBase<int>, Icon, IsNamed, IsUnique, KeySingular, KeyPlural, RevealSounds,
                      MaxUnitCount, MaxUnitsInPlay, Costs, LinkedEnemyId, Traits, Armor, Health, Sorcery,
                      Activations, SpecialActivations, Bonuses)
OSTREL_FIELDS_DERIVED(EncounterModel, ModelBase<int>, NodeType, Prefab, Type, Traits, SpecificTile,
                      SpecificSpaceIndex, RequiredTraits, ExcludedTraits, Items, TileExploreOverrideKey,
                      IsRepeatable, UnsupportedLanguage)
OSTREL_FIELDS_DERIVED(EncounterGroupModel, ModelBase<int>, IsRepeatable, RequiredNumberOfOptionalEncounters,
                      RequiredEncounters, OptionalEncounters)
OSTREL_FIELDS_DERIVED(TileModel, ModelBase<std::string>, OtherSideId, Image, Set, DefaultExploreKeys, HashId,
                      OtherSideHashId)
OSTREL_FIELDS_DERIVED(TerrainNodeModel, ModelBase<int>, OtherSideId, NameKey, NameKeyPlural, TokenType,
                      RandomEligible, MaxCountInPlay, Template)
OSTREL_FIELDS_DERIVED(RoleModel, ModelBase<int>, NameKey, CoreSkills, UpgradeSkills, RestrictedHeroes)
OSTREL_FIELDS_DERIVED(SkillModel, ModelBase<int>, NameKey, SourceType, TitleSource, RoleSource, Cost)
OSTREL_FIELDS_DERIVED(TitleModel, ModelBase<int>, NameKey)
OSTREL_FIELDS_DERIVED(VirtueModel, ModelBase<int>, KeyName, Traits)
OSTREL_FIELDS_DERIVED(LastStandModel, ModelBase<int>, Type, MessageKeys)
OSTREL_FIELDS(LanguageSupportModel, LanguagesSupported)
OSTREL_FIELDS(CampaignMapLocation, AdventureIds)
OSTREL_FIELDS(CampaignMapPath, StartMapLocation, EndMapLocation)

// Registers every content data asset type and the scene markers (safe to call
// again). The content loader calls it.
void RegisterContentTypes();

}  // namespace MOSK::VARN
