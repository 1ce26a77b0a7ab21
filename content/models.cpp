/*
 * Holds the rules and lookups of the content models, and registers their types for loading.
 * Lookups scan the authored lists in order, skip empty links and return the first match; a miss
 * gives null for a model, -1 for an adventure id or a cost, and 0 for damage. The methods read
 * authored data without changing it, apart from TileModel::Initialize, which completes a tile, and
 * UnloadImages, which acts on a campaign's pictures.
 */
#include "content/models.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "content/globals.h"
#include "content/asset_loader.h"
#include "content/services.h"
#include "content/ui_localization_packet.h"
#include "content/text_hash.h"
#include "foundation/version.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/text/text_compare.h"
#include "platform/widgets/localization.h"

namespace MOSK::VARN {

// The raw version is part of the name, so another version gets another name.
std::string Globals::PREF_CURRENT_VERSION_CACHED_MANIFEST() {
  return "CACHED_MANIFEST_" + Common::Version::RawVersion();
}

// Exclusion is tested first and wins over the other two masks: a model with bits 1 and 2 fails a
// filter that requires 1 and excludes 2. A mask of 0 switches its test off, but a null model fails
// even an empty filter.
bool EnemyGroupFilter::MeetsCriteria(const EnemyModel* model) const {
  if (model == nullptr) return false;
  if (ExcludeIfAny != 0 && model->HasAnyTraits(ExcludeIfAny)) return false;
  if (MustHaveAll != 0 && !model->HasAllTraits(MustHaveAll)) return false;
  if (MustHaveAny != 0 && !model->HasAnyTraits(MustHaveAny)) return false;
  return true;
}

// Applies the same order of tests as EnemyGroupFilter, here on encounter traits.
bool EncounterTraitsFilter::MeetsCriteria(const EncounterModel* model) const {
  if (model == nullptr) return false;
  if (ExcludeIfAny != 0 && model->HasAnyTraits(ExcludeIfAny)) return false;
  if (MustHaveAll != 0 && !model->HasAllTraits(MustHaveAll)) return false;
  if (MustHaveAny != 0 && !model->HasAnyTraits(MustHaveAny)) return false;
  return true;
}

// ---- ProductModel ----

int ProductModel::CompareTo(const ProductModel* other) const {
  if (other == nullptr) return 1;
  const bool coreA = Type == ExpansionType::CoreSet;
  const bool coreB = other->Type == ExpansionType::CoreSet;
  // Two core sets compare as equal whatever their names; a single one sorts before any other type.
  if (coreA || coreB) return coreA == coreB ? 0 : (coreA ? -1 : 1);
  if (Type != other->Type) return static_cast<int>(Type) < static_cast<int>(other->Type) ? -1 : 1;
  // Names are compared as shown in the current language, so a list sorted in one language may be
  // out of order in another.
  return ostrel::CompareCulture(ostrel::ui::Localization::Get(NameKey), ostrel::ui::Localization::Get(other->NameKey),
                                CollationLocale(ostrel::ui::Localization::language()));
}

// ---- CampaignModel ----

CutsceneModel* CampaignModel::GetCutscene(int id) const {
  for (const auto& cutscene : CutsceneExtras)
    if (cutscene && cutscene->Id() == id) return cutscene.get();
  return nullptr;
}

// Empty entries of the authored list are skipped.
int CampaignModel::GetFirstAdventureID() const {
  for (const auto& adventure : Adventures)
    if (adventure) return adventure->Id();
  return -1;
}

// Next means the next position in the list, not the next higher id. For the list 10, empty, 30 the
// successor of 10 is 30. Both the last adventure and an unknown id give -1, so the result does not
// tell them apart.
int CampaignModel::GetNextAdventureId(int lastCompletedAdventureId) const {
  for (size_t i = 0; i < Adventures.size(); ++i) {
    if (!Adventures[i] || Adventures[i]->Id() != lastCompletedAdventureId) continue;
    for (size_t next = i + 1; next < Adventures.size(); ++next)
      if (Adventures[next]) return Adventures[next]->Id();
    return -1;
  }
  return -1;
}

// Releases only the campaign's own two sprites; pictures of its adventures and cutscenes are left
// alone.
void CampaignModel::UnloadImages() {
  Image.Unload();
  ThumbnailImage.Unload();
}

// ---- AdventureModel ----

int AdventureModel::GetThreatLimit(int numPlayers) const {
  // Without scaling the player count is ignored. With it, three players at 12 each give 36.
  if (!ThreatLimitScaledPerPlayer) return ThreatLimit;
  // Wraps like the data's own integers instead of overflowing.
  return static_cast<int>(static_cast<uint32_t>(numPlayers) * static_cast<uint32_t>(ThreatLimitPerPlayer));
}

// Grass has no case of its own and takes the forest scene, as does any skin added without a case.
Scene AdventureModel::GetBattleboardEnvironmentScene(Battleboard::BattleboardSkins skin) {
  switch (skin) {
    case Battleboard::BattleboardSkins::Quarry: return Scene::Battleboard_Rock;
    case Battleboard::BattleboardSkins::Town: return Scene::Battleboard_Town;
    default: return Scene::Battleboard_Forest;
  }
}

int AdventureModel::GetBattleboardSize() const {
  if (Type != AdventureTypes::Battleboard) return 0;
  return std::clamp(static_cast<int>(BoardSettings.size()), 1, 2);
}

// ---- HeroModel ----

bool HeroModel::MeetsCriteria(int32_t anyTraits, int32_t allTraits, int32_t excludeTraits) const {
  // Exclusion wins here as well, and three zero masks accept every hero.
  if (excludeTraits != 0 && HasAny(excludeTraits)) return false;
  if (anyTraits != 0 && !HasAny(anyTraits)) return false;
  return allTraits == 0 || HasAll(allTraits);
}

SkillModel* HeroModel::GetSkill(int skillId) const {
  // Searches the starting skills only, so null does not mean that the skill id is unknown.
  for (const SkillQuantity& entry : StartingSkills)
    if (entry.Skill && entry.Skill->Id() == skillId) return entry.Skill.get();
  return nullptr;
}

// ---- ItemModel ----

bool ItemModel::CanUpgradeInto(const ItemModel* item) const {
  if (item == nullptr) return false;
  // The match is by id, so a different object with the same id counts as the same item.
  return CanUpgradeInto(item->Id());
}

namespace {
// Follows upgrades through any number of steps: with A to B and B to C, a search from A for C
// succeeds inside B. The visited set is shared by the whole recursion, so an item reached by two
// paths is searched once.
bool SearchUpgrades(const ItemModel& item, int itemId, std::unordered_set<const ItemModel*>& visited) {
  if (!visited.insert(&item).second) return false;
  for (const auto& upgrade : item.Upgrades) {
    if (!upgrade) continue;
    // The id is compared before the visited check, so an item can upgrade into itself only when a
    // link leads back to it.
    if (upgrade->Id() == itemId) return true;
    if (SearchUpgrades(*upgrade, itemId, visited)) return true;
  }
  return false;
}
}  // namespace

bool ItemModel::CanUpgradeInto(int itemId) const {
  if (Upgrades.empty()) return false;
  std::unordered_set<const ItemModel*> visited;
  return SearchUpgrades(*this, itemId, visited);
}

bool ItemModel::IsUpgradeAvailable() const {
  // Looks at direct upgrades only, unlike CanUpgradeInto, which follows the whole chain.
  for (const auto& upgrade : Upgrades)
    if (upgrade && ContentServices::IsItemAvailable(upgrade.get())) return true;
  return false;
}

// Levels outside 1..4 give an empty string.
std::string ItemModel::GetLevelRomanNumeral(int level) {
  switch (level) {
    case 1: return "[b]I";
    case 2: return "[b]II";
    case 3: return "[b]III";
    case 4: return "[b]IV";
    default: return {};
  }
}

// ---- Enemies ----

namespace {
// Needs an exact row: with rows for 1 and 2 units, a request for 3 gives -1. Callers must treat -1
// as no price and not add it to a sum.
int CostOf(const std::vector<CostPerNumber>& costs, int num) {
  for (const CostPerNumber& row : costs)
    if (row.Num == num) return row.Cost;
  return -1;
}
}  // namespace

int EnemyActivationModel::GetDamage(int groupSize, DamageType damageType) const {
  // The first row of the exact size decides, and any type other than Physical reads the Fear
  // column. A size without a row deals 0.
  for (const DamageBySize& row : Damage)
    if (row.Size == groupSize) return damageType == DamageType::Physical ? row.Physical : row.Fear;
  return 0;
}

int EnemyBonusModel::GetCost(int num) const { return CostOf(Costs, num); }

// Covers the enemy's own bonuses; a product's ExtraEnemyBonuses are not searched.
EnemyBonusModel* EnemyModel::GetBonus(int id) const {
  for (const auto& bonus : Bonuses)
    if (bonus && bonus->Id() == id) return bonus.get();
  return nullptr;
}

EnemyActivationModel* EnemyModel::GetActivation(int id, bool isSpecialActivation) const {
  // The flag picks one list and the other is not tried, so an id found only among the special
  // activations gives null when the flag is false.
  for (const auto& activation : isSpecialActivation ? SpecialActivations : Activations)
    if (activation && activation->Id() == id) return activation.get();
  return nullptr;
}

int EnemyModel::GetCost(int num) const { return CostOf(Costs, num); }

int EnemyModel::GetMaxGroupSize(int availablePoints) const {
  int best = 1;
  // All rows are read, so they need no particular order. With costs 4, 8 and 12 for 1, 2 and 3
  // units, 12 points give 2, because a cost equal to the points does not qualify.
  for (const CostPerNumber& row : Costs)
    if (row.Cost < availablePoints && row.Num > best) best = row.Num;
  return best;
}

// The link counts in both directions, so it is enough for one of the two to name the other. The
// default LinkedEnemyId of -1 links nothing as long as no enemy has the id -1.
bool EnemyModel::AreLinked(const EnemyModel* a, const EnemyModel* b) {
  if (a == nullptr || b == nullptr) return false;
  return a->Id() == b->LinkedEnemyId || a->LinkedEnemyId == b->Id();
}

// ---- TileModel ----

void TileModel::Initialize(int productId) {
  // The first call decides the box; a later call with another product changes nothing.
  if (_initialized) return;
  // An authored hash is kept. ModelReference identifies a tile by HashId, so a tile without an
  // authored one must be initialized before a reference is made from it.
  if (HashId == 0 || HashId == -1) HashId = TextHash(Id());
  if (OtherSideHashId == 0 || OtherSideHashId == -1) OtherSideHashId = TextHash(OtherSideId);
  _initialized = true;
  _tileBox = productId == 5 ? TileBox::Emberfront : productId == 3 ? TileBox::Veilroad : TileBox::CoreSet;
}

// ---- Registration ----

void RegisterContentTypes() {
  static std::once_flag once;
  // Concurrent callers wait here until the registration is complete, so none returns with the
  // types half registered.
  std::call_once(once, [] {
    using ostrel::DataAssetRegistry;
    DataAssetRegistry::Register<VARN_Database>();
    DataAssetRegistry::Register<ProductModel>();
    DataAssetRegistry::Register<CampaignModel>();
    DataAssetRegistry::Register<AdventureModel>();
    DataAssetRegistry::Register<HeroModel>();
    DataAssetRegistry::Register<ItemModel>();
    DataAssetRegistry::Register<EnemyModel>();
    DataAssetRegistry::Register<EnemyActivationModel>();
    DataAssetRegistry::Register<EnemyBonusModel>();
    DataAssetRegistry::Register<EncounterModel>();
    DataAssetRegistry::Register<EncounterGroupModel>();
    DataAssetRegistry::Register<TileModel>();
    DataAssetRegistry::Register<TerrainNodeModel>();
    DataAssetRegistry::Register<RoleModel>();
    DataAssetRegistry::Register<SkillModel>();
    DataAssetRegistry::Register<TitleModel>();
    DataAssetRegistry::Register<VirtueModel>();
    DataAssetRegistry::Register<LastStandModel>();
    DataAssetRegistry::Register<LanguageSupportModel>();
    DataAssetRegistry::Register<CutsceneModel>();
    // Scene components go to a registry of their own, apart from the data assets above.
    ostrel::ComponentRegistry::Register<CampaignMapLocation>();
    ostrel::ComponentRegistry::Register<CampaignMapPath>();
    ostrel::ComponentRegistry::Register<RandomEncounter>();
    ostrel::ComponentRegistry::Register<UILocalizationPacket>();
    ostrel::ComponentRegistry::Register<AssetLoader>();
  });
}

}  // namespace MOSK::VARN
