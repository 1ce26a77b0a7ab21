/*
 * Keeps two parallel sets of content lists in static state, one for the whole database and one for
 * what the user owns, and answers lookups from either. Initialize fills the first set and has to
 * run before LoadUserCollection, which walks those products and takes in the content of each one
 * whose preference is true. Item and skill quantities are summed only during that load. Adding or
 * removing a product touches just the owned product lists, until a save writes the preferences and
 * a load rebuilds the rest.
 */
#include "content/user_collection.h"

#include <algorithm>

#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"

namespace MOSK::VARN {

using Common::MOSKDebug;
using Common::MOSKPlayerPrefs;

UserCollectionManager::Views UserCollectionManager::s_all;
UserCollectionManager::Views UserCollectionManager::s_owned;
// Both count maps go from id to summed quantity and describe owned products only; they stay empty
// until the first load.
std::unordered_map<int, int> UserCollectionManager::s_maxItemCounts;
std::unordered_map<int, int> UserCollectionManager::s_maxSkillCounts;

namespace {

// Uniqueness is by pointer, not by id: two different models with the same id both stay in the
// list, and FindById then returns the earlier one. The result tells whether the list grew.
template <class T>
bool AddUnique(std::vector<ostrel::Ref<T>>& list, T* model) {
  if (model == nullptr) return false;
  for (const auto& entry : list)
    if (entry.get() == model) return false;
  list.emplace_back(model);
  return true;
}

// A linear search in insertion order; a handle that no longer yields a model is passed over.
template <class T>
T* FindById(const std::vector<ostrel::Ref<T>>& list, int id) {
  for (const auto& entry : list)
    if (T* model = entry.get(); model != nullptr && model->Id() == id) return model;
  return nullptr;
}

}  // namespace

UserCollectionManager::Views::Views() {
  // Sizing hints only.
  products.reserve(64);
  storyQuests.reserve(64);
  campaigns.reserve(8);
  enemyTypes.reserve(64);
  enemyBonuses.reserve(32);
  items.reserve(128);
  heroes.reserve(128);
  lastStands.reserve(32);
  skills.reserve(128);
  roles.reserve(16);
  titles.reserve(32);
  encounterGroups.reserve(16);
  tiles.reserve(64);
  encounters.reserve(256);
  terrainNodes.reserve(16);
}

// Every container of Views has to be emptied here, since a load adds to what is present; one left
// out would carry old content into the next load.
void UserCollectionManager::Views::Clear() {
  products.clear();
  productsWithoutDLC.clear();
  storyQuests.clear();
  campaigns.clear();
  enemyTypes.clear();
  enemyBonuses.clear();
  items.clear();
  heroes.clear();
  lastStands.clear();
  skills.clear();
  roles.clear();
  titles.clear();
  encounterGroups.clear();
  tiles.clear();
  encounters.clear();
  terrainNodes.clear();
}

// Adds the campaign and its last stands. Its adventures are left to AddAdventures, which runs once
// all campaigns are in.
void UserCollectionManager::AddCampaign(Views& views, CampaignModel* campaign) {
  if (campaign == nullptr) return;
  AddUnique(views.campaigns, campaign);
  for (const auto& lastStand : campaign->LastStands) AddUnique(views.lastStands, lastStand.get());
}

// The product must not be null; both callers check it first. Initialize passes true for
// initializeTiles, and LoadUserCollection passes true for count.
void UserCollectionManager::AddProductContent(Views& views, ProductModel* product, bool initializeTiles, bool count) {
  for (const auto& tile : product->Tiles) {
    if (!tile) continue;
    // Has to come before HashId is read as the key below, because this step derives it. The owned
    // pass meets the same tile models and can rely on the ids set earlier.
    if (initializeTiles) tile->Initialize(product->Id());
    views.tiles.Add(tile->HashId, tile.get());
  }
  for (const auto& enemy : product->Enemies) {
    if (!enemy) {
      // A missing enemy is reported under its authored name, while empty entries of the other
      // kinds are skipped silently.
      MOSKDebug::LogError("Enemy Group: " + enemy.authoredName() + " has no EnemyModel");
      continue;
    }
    AddUnique(views.enemyTypes, enemy.get());
    for (const auto& bonus : enemy->Bonuses)
      if (bonus) views.enemyBonuses.Add(bonus->Id(), bonus.get());
  }
  // Added after the bonuses of the enemies, so within a product an enemy's bonus wins when both
  // use the same id.
  for (const auto& bonus : product->ExtraEnemyBonuses)
    if (bonus) views.enemyBonuses.Add(bonus->Id(), bonus.get());
  for (const ItemQuantity& entry : product->Items) {
    if (!entry.Item) continue;
    AddUnique(views.items, entry.Item.get());
    // Runs even when the item was already listed: two owned products with quantities 2 and 1 leave
    // one list entry and a maximum count of 3.
    if (count) s_maxItemCounts[entry.Item->Id()] += entry.Quantity;
  }
  for (const auto& hero : product->Heroes) AddUnique(views.heroes, hero.get());
  for (const SkillQuantity& entry : product->Skills) {
    if (!entry.Skill) continue;
    views.skills.Add(entry.Skill->Id(), entry.Skill.get());
    // Quantities add up by id, so two skill models sharing an id pool their counts although only
    // the first is held.
    if (count) s_maxSkillCounts[entry.Skill->Id()] += entry.Quantity;
  }
  for (const auto& role : product->Roles) AddUnique(views.roles, role.get());
  for (const auto& title : product->Titles) AddUnique(views.titles, title.get());
  for (const auto& group : product->EncounterGroups) AddUnique(views.encounterGroups, group.get());
  for (const auto& encounter : product->Encounters)
    if (encounter) views.encounters.Add(encounter->Id(), encounter.get());
  for (const auto& piece : product->TerrainPieces)
    if (piece) views.terrainNodes.Add(piece->Id(), piece.get());
}

// Reads the campaigns already in the same views, so it gives nothing if called before they are
// added. An adventure shared by two campaigns is listed once.
void UserCollectionManager::AddAdventures(Views& views) {
  for (const auto& campaign : views.campaigns) {
    if (!campaign) continue;
    for (const auto& adventure : campaign->Adventures) AddUnique(views.storyQuests, adventure.get());
  }
}

// The filtered list is derived data and has to be rebuilt after each change to products; starting
// from empty keeps the order of products.
void UserCollectionManager::RebuildProductsWithoutDLC(Views& views) {
  views.productsWithoutDLC.clear();
  for (const auto& product : views.products)
    if (product && !product->IsDLC()) views.productsWithoutDLC.push_back(product);
}

void UserCollectionManager::Initialize(VARN_Database* database) {
  // Comes before the assignment below because Clear also resets _database. With a null database
  // everything is therefore left empty.
  Clear();
  _database = database;
  if (database == nullptr) {
    MOSKDebug::LogError("UserCollectionManager: no content database");
    return;
  }
  for (const auto& campaign : database->Campaigns) AddCampaign(s_all, campaign.get());
  for (const auto& product : database->Products) {
    if (!product) continue;
    AddUnique(s_all.products, product.get());
    AddProductContent(s_all, product.get(), true, false);
  }
  AddAdventures(s_all);
  RebuildProductsWithoutDLC(s_all);
  // A later load reads this flag, so the product with this asset name counts as owned even when
  // nothing was ever saved.
  MOSKPlayerPrefs::SetBool(kCoreSetKey, true);
}

void UserCollectionManager::LoadUserCollection() {
  // Passing false matters: true would overwrite the stored declaration that the loop below is
  // about to read. Emptying the counts here also keeps a second load from doubling them.
  ResetOwnedCollection(false);
  if (VARN_Database* database = _database.get()) {
    // Campaigns come straight from the database with no ownership test, so all of them, with their
    // last stands and adventures, appear in the owned view.
    for (const auto& campaign : database->Campaigns) AddCampaign(s_owned, campaign.get());
  }
  for (const auto& product : s_all.products) {
    // The default of false means that a product without a stored preference is not owned.
    if (!product || !MOSKPlayerPrefs::GetBool(product->name(), false)) continue;
    AddUnique(s_owned.products, product.get());
    AddProductContent(s_owned, product.get(), false, true);
  }
  AddAdventures(s_owned);
  RebuildProductsWithoutDLC(s_owned);
}

void UserCollectionManager::SaveUserCollection() {
  VARN_Database* database = _database.get();
  if (database == nullptr) return;
  // Writes false as well as true, so a product removed since the last load is also removed from
  // the stored declaration.
  for (const auto& product : database->Products)
    if (product) MOSKPlayerPrefs::SetBool(product->name(), IsOwned(product.get()));
}

void UserCollectionManager::AddToUserCollection(ProductModel* product) {
  if (product == nullptr) return;
  // A product already in the list changes nothing, so the filtered list is rebuilt only when one
  // was added.
  if (AddUnique(s_owned.products, product)) RebuildProductsWithoutDLC(s_owned);
}

void UserCollectionManager::RemoveFromUserCollection(ProductModel* product) {
  if (product == nullptr) return;
  auto& list = s_owned.products;
  // Removal matches the exact model, whereas IsOwned matches by id.
  list.erase(std::remove_if(list.begin(), list.end(), [product](const auto& p) { return p.get() == product; }),
             list.end());
  RebuildProductsWithoutDLC(s_owned);
}

void UserCollectionManager::ResetOwnedCollection(bool resetPrefs) {
  if (resetPrefs) {
    // Without a database no product flags can be cleared, but the core set flag is still written
    // below.
    if (VARN_Database* database = _database.get()) {
      for (const auto& product : database->Products)
        if (product) MOSKPlayerPrefs::SetBool(product->name(), false);
    }
    // The core set is always owned.
    MOSKPlayerPrefs::SetBool(kCoreSetKey, true);
  }
  s_owned.Clear();
  s_maxItemCounts.clear();
  s_maxSkillCounts.clear();
}

bool UserCollectionManager::IsOwned(const ProductModel* product) {
  if (product == nullptr) return false;
  return FindById(s_owned.products, product->Id()) != nullptr;
}

// With A owned, a required list of A and an empty entry passes, while A and B fails at B. An empty
// required list passes too, but a null owned list fails even when nothing is required.
bool UserCollectionManager::HasProductRequirements(const List<ProductModel>* ownedProducts,
                                                   const std::vector<ContentRef<ProductModel>>* requiredProducts) {
  if (ownedProducts == nullptr) return false;
  if (requiredProducts == nullptr) return true;
  for (const auto& required : *requiredProducts) {
    if (!required) continue;
    bool found = false;
    for (const auto& owned : *ownedProducts)
      if ((found = owned.get() == required.get())) break;
    if (!found) return false;
  }
  return true;
}

// Leaves the preferences alone, so the stored declaration is still there for the next Initialize
// and load.
void UserCollectionManager::Clear() {
  _database.Reset();
  s_all.Clear();
  s_owned.Clear();
  s_maxItemCounts.clear();
  s_maxSkillCounts.clear();
}

// ---- Lookups ----

ProductModel* UserCollectionManager::GetProduct(int productId, bool ownedOnly) {
  return FindById(View(ownedOnly).products, productId);
}

UserCollectionManager::List<ProductModel> UserCollectionManager::GetProducts(bool ownedOnly, bool includeDLCs) {
  return includeDLCs ? View(ownedOnly).products : View(ownedOnly).productsWithoutDLC;
}

// The reference points into the static view, so its contents change with the next load or Clear; a
// caller that needs a stable list has to copy it.
const UserCollectionManager::List<ItemModel>& UserCollectionManager::GetItems(bool ownedOnly) {
  return View(ownedOnly).items;
}
ItemModel* UserCollectionManager::GetItem(int itemId, bool ownedOnly) { return FindById(View(ownedOnly).items, itemId); }

int UserCollectionManager::GetItemMaxCount(int itemId) {
  // Uses find because indexing the map would insert a zero entry for each unknown id.
  auto it = s_maxItemCounts.find(itemId);
  return it == s_maxItemCounts.end() ? 0 : it->second;
}
int UserCollectionManager::GetSkillMaxCount(int skillId) {
  auto it = s_maxSkillCounts.find(skillId);
  return it == s_maxSkillCounts.end() ? 0 : it->second;
}

const UserCollectionManager::List<HeroModel>& UserCollectionManager::GetHeroes(bool ownedOnly) {
  return View(ownedOnly).heroes;
}
HeroModel* UserCollectionManager::GetHero(int heroId, bool ownedOnly) { return FindById(View(ownedOnly).heroes, heroId); }

UserCollectionManager::List<CampaignModel> UserCollectionManager::GetCampaigns(bool ownedOnly, bool ignoreQuestLauncher) {
  List<CampaignModel> copy = View(ownedOnly).campaigns;
  if (ignoreQuestLauncher) {
    // Works on the copy, so the view keeps the campaign: ids -1, 1, 2 come back as 1, 2.
    auto it = std::find_if(copy.begin(), copy.end(), [](const auto& c) { return c && c->Id() == -1; });
    if (it != copy.end()) copy.erase(it);
  }
  return copy;
}
CampaignModel* UserCollectionManager::GetCampaign(int campaignId, bool ownedOnly) {
  return FindById(View(ownedOnly).campaigns, campaignId);
}

const UserCollectionManager::List<AdventureModel>& UserCollectionManager::GetAdventures(bool ownedOnly) {
  return View(ownedOnly).storyQuests;
}
AdventureModel* UserCollectionManager::GetAdventure(int id, bool ownedOnly) {
  return FindById(View(ownedOnly).storyQuests, id);
}

const UserCollectionManager::List<LastStandModel>& UserCollectionManager::GetLastStands(bool ownedOnly) {
  return View(ownedOnly).lastStands;
}
LastStandModel* UserCollectionManager::GetLastStand(int id, bool ownedOnly) {
  return FindById(View(ownedOnly).lastStands, id);
}

const UserCollectionManager::List<SkillModel>& UserCollectionManager::GetSkills(bool ownedOnly) {
  return View(ownedOnly).skills.values();
}
// Kinds held in a ModelMap are found through its index, without the linear scan that the plain
// lists need.
SkillModel* UserCollectionManager::GetSkill(int id, bool ownedOnly) { return View(ownedOnly).skills.Find(id); }

const UserCollectionManager::List<EncounterModel>& UserCollectionManager::GetEncounters(bool ownedOnly) {
  return View(ownedOnly).encounters.values();
}
EncounterModel* UserCollectionManager::GetEncounter(int encounterId, bool ownedOnly) {
  return View(ownedOnly).encounters.Find(encounterId);
}

const UserCollectionManager::List<EncounterGroupModel>& UserCollectionManager::GetEncounterGroups(bool ownedOnly) {
  return View(ownedOnly).encounterGroups;
}
EncounterGroupModel* UserCollectionManager::GetEncounterGroup(int encounterGroupId, bool ownedOnly) {
  return FindById(View(ownedOnly).encounterGroups, encounterGroupId);
}

const UserCollectionManager::List<EnemyModel>& UserCollectionManager::GetEnemies(bool ownedOnly) {
  return View(ownedOnly).enemyTypes;
}
EnemyModel* UserCollectionManager::GetEnemy(int id, bool ownedOnly) { return FindById(View(ownedOnly).enemyTypes, id); }

const UserCollectionManager::List<EnemyBonusModel>& UserCollectionManager::GetEnemyBonuses(bool ownedOnly) {
  return View(ownedOnly).enemyBonuses.values();
}
EnemyBonusModel* UserCollectionManager::GetEnemyBonus(int id, bool ownedOnly) {
  return View(ownedOnly).enemyBonuses.Find(id);
}

const UserCollectionManager::List<RoleModel>& UserCollectionManager::GetRoles(bool ownedOnly) {
  return View(ownedOnly).roles;
}
RoleModel* UserCollectionManager::GetRole(int id, bool ownedOnly) { return FindById(View(ownedOnly).roles, id); }

const UserCollectionManager::List<TitleModel>& UserCollectionManager::GetTitles(bool ownedOnly) {
  return View(ownedOnly).titles;
}
TitleModel* UserCollectionManager::GetTitle(int id, bool ownedOnly) { return FindById(View(ownedOnly).titles, id); }

const UserCollectionManager::List<TileModel>& UserCollectionManager::GetTiles(bool ownedOnly) {
  return View(ownedOnly).tiles.values();
}
TileModel* UserCollectionManager::GetTile(int tileId, bool ownedOnly) { return View(ownedOnly).tiles.Find(tileId); }
// Scans the tiles held by hash id, so a tile whose HashId was already taken by another is not
// found by name either.
TileModel* UserCollectionManager::GetTile(std::string_view tileName, bool ownedOnly) {
  for (const auto& tile : View(ownedOnly).tiles.values())
    if (tile && tile->name() == tileName) return tile.get();
  return nullptr;
}

const UserCollectionManager::List<TerrainNodeModel>& UserCollectionManager::GetTerrainNodes(bool ownedOnly) {
  return View(ownedOnly).terrainNodes.values();
}
// Terrain nodes are keyed by id, so the first product that lists an id decides which model is
// returned.
TerrainNodeModel* UserCollectionManager::GetTerrainNode(int id, bool ownedOnly) {
  return View(ownedOnly).terrainNodes.Find(id);
}

}  // namespace MOSK::VARN
