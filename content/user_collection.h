#pragma once
// The user's collection: which products of the board game the user owns (the
// core set always) and, for every kind of content, two views: everything in
// the database (the all view) and the content of the owned products (the owned
// view), with lookups by id. The declaration is kept in the preferences, one
// bool per product named after the product asset ("0_Core Set").
//
// Views hold weak handles to the models of the loaded content set. Every
// insertion is unique: a model listed by two products is held once, and when
// two models share a key the first one inserted wins. Lookups return null
// when nothing matches; list searches skip empty entries. Main thread only.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/models.h"
#include "platform/engine/core/object.h"

namespace MOSK::VARN {

// Values in insertion order, keyed by an int; the first value of a key wins.
template <class T>
class ModelMap {
 public:
  bool Add(int key, T* value) {
    if (value == nullptr || index_.count(key) != 0) return false;
    index_.emplace(key, values_.size());
    values_.emplace_back(value);
    return true;
  }
  T* Find(int key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : values_[it->second].get();
  }
  const std::vector<ostrel::Ref<T>>& values() const { return values_; }
  size_t size() const { return values_.size(); }
  void clear() {
    values_.clear();
    index_.clear();
  }
  void reserve(size_t n) {
    values_.reserve(n);
    index_.reserve(n);
  }

 private:
  std::vector<ostrel::Ref<T>> values_;
  std::unordered_map<int, size_t> index_;
};

class UserCollectionManager {
 public:
  template <class T>
  using List = std::vector<ostrel::Ref<T>>;

  // The preference key of the core set, which is always declared.
  static constexpr const char* kCoreSetKey = "0_Core Set";

  // ---- Maintenance ----
  // Fills the all views from the database (deriving tile hash ids) and
  // declares the core set owned. The owned views stay empty until the first
  // LoadUserCollection.
  static void Initialize(VARN_Database* database);
  // Rebuilds the owned views from the stored declaration.
  static void LoadUserCollection();
  // Stores the declaration: one bool per product of the database.
  static void SaveUserCollection();
  // Change the owned product list only; the other views and the preferences
  // follow at the next save and load.
  static void AddToUserCollection(ProductModel* product);
  static void RemoveFromUserCollection(ProductModel* product);
  // Empties the owned views and counts. With resetPrefs every product is
  // first stored as not owned, and then the core set as owned again, so that
  // a following load keeps it.
  static void ResetOwnedCollection(bool resetPrefs);
  static bool IsOwned(const ProductModel* product);
  // False without an owned list; true without a required list; otherwise
  // whether every non-empty required product is in the owned list.
  static bool HasProductRequirements(const List<ProductModel>* ownedProducts,
                                     const std::vector<ContentRef<ProductModel>>* requiredProducts);

  static VARN_Database* database() { return _database.get(); }

  // ---- Lookups ----
  static ProductModel* GetProduct(int productId, bool ownedOnly);
  // With DLCs the view's own list; without, the view's products in order
  // leaving out DLC products. Read-only either way.
  // A new list, independent of later changes to the collection.
  static List<ProductModel> GetProducts(bool ownedOnly, bool includeDLCs);
  static const List<ItemModel>& GetItems(bool ownedOnly);
  static ItemModel* GetItem(int itemId, bool ownedOnly);
  // Summed quantity over the owned products; 0 when no owned product has it.
  static int GetItemMaxCount(int itemId);
  static int GetSkillMaxCount(int skillId);
  static const List<HeroModel>& GetHeroes(bool ownedOnly);
  static HeroModel* GetHero(int heroId, bool ownedOnly);
  // A new list; with ignoreQuestLauncher the first campaign with id -1 is left out.
  static List<CampaignModel> GetCampaigns(bool ownedOnly, bool ignoreQuestLauncher);
  static CampaignModel* GetCampaign(int campaignId, bool ownedOnly);
  static const List<AdventureModel>& GetAdventures(bool ownedOnly);
  static AdventureModel* GetAdventure(int id, bool ownedOnly);
  static const List<LastStandModel>& GetLastStands(bool ownedOnly);
  static LastStandModel* GetLastStand(int id, bool ownedOnly);
  static const List<SkillModel>& GetSkills(bool ownedOnly);
  static SkillModel* GetSkill(int id, bool ownedOnly);
  static const List<EncounterModel>& GetEncounters(bool ownedOnly);
  static EncounterModel* GetEncounter(int encounterId, bool ownedOnly);
  static const List<EncounterGroupModel>& GetEncounterGroups(bool ownedOnly);
  static EncounterGroupModel* GetEncounterGroup(int encounterGroupId, bool ownedOnly);
  static const List<EnemyModel>& GetEnemies(bool ownedOnly);
  static EnemyModel* GetEnemy(int id, bool ownedOnly);
  static const List<EnemyBonusModel>& GetEnemyBonuses(bool ownedOnly);
  static EnemyBonusModel* GetEnemyBonus(int id, bool ownedOnly);
  static const List<RoleModel>& GetRoles(bool ownedOnly);
  static RoleModel* GetRole(int id, bool ownedOnly);
  static const List<TitleModel>& GetTitles(bool ownedOnly);
  static TitleModel* GetTitle(int id, bool ownedOnly);
  static const List<TileModel>& GetTiles(bool ownedOnly);
  // By HashId.
  static TileModel* GetTile(int tileId, bool ownedOnly);
  // The first tile, in insertion order, with that asset name.
  static TileModel* GetTile(std::string_view tileName, bool ownedOnly);
  static const List<TerrainNodeModel>& GetTerrainNodes(bool ownedOnly);
  static TerrainNodeModel* GetTerrainNode(int id, bool ownedOnly);

  // Forgets the database and every view (tests, and a new content set).
  static void Clear();

 private:
  struct Views {
    List<ProductModel> products;
    List<ProductModel> productsWithoutDLC;
    List<AdventureModel> storyQuests;
    List<CampaignModel> campaigns;
    List<EnemyModel> enemyTypes;
    ModelMap<EnemyBonusModel> enemyBonuses;
    List<ItemModel> items;
    List<HeroModel> heroes;
    List<LastStandModel> lastStands;
    ModelMap<SkillModel> skills;
    List<RoleModel> roles;
    List<TitleModel> titles;
    List<EncounterGroupModel> encounterGroups;
    ModelMap<TileModel> tiles;
    ModelMap<EncounterModel> encounters;
    ModelMap<TerrainNodeModel> terrainNodes;

    Views();
    void Clear();
  };

  static Views& View(bool ownedOnly) { return ownedOnly ? s_owned : s_all; }
  static void AddCampaign(Views& views, CampaignModel* campaign);
  static void AddProductContent(Views& views, ProductModel* product, bool initializeTiles, bool count);
  static void AddAdventures(Views& views);
  static void RebuildProductsWithoutDLC(Views& views);

  static inline ostrel::Ref<VARN_Database> _database;
  static Views s_all;
  static Views s_owned;
  static std::unordered_map<int, int> s_maxItemCounts;
  static std::unordered_map<int, int> s_maxSkillCounts;
};

}  // namespace MOSK::VARN
