// Operations of the content models, the text hash and resource paths.
#include "content/models.h"

#include <gtest/gtest.h>

#include "content/services.h"
#include "content/text_hash.h"
#include "platform/engine/core/log_capture.h"
#include "platform/widgets/localization.h"

namespace MOSK::VARN {
namespace {

// Each model is made by the ScriptableObject factory and then given its id. TileModel takes a text
// _id, so its test overwrites what is set here.
template <class T>
std::shared_ptr<T> Make(int id = 0) {
  auto model = ostrel::ScriptableObject::CreateInstance<T>();
  model->_id = id;
  return model;
}

// The expected numbers are literals, so any change to the hash that alters one of these results
// fails here.
TEST(TextHashTest, MatchesTheStoredIds) {
  struct Row {
    std::u16string text;
    int32_t hash;
  };
  // The row with the zero unit passes its length, 3, because a plain literal would already be cut
  // at the zero before the hash saw it.
  const Row rows[] = {
      {u"", 371857150},
      {u"abc", 1099313834},          // odd length
      {u"ab", 1093630535},           // even length
      {u"abcd", -1664220650},        // wraps to a negative id
      {std::u16string(u"a\0b", 3), 372029373},  // stops at a zero unit
      {u"\U0001F600", 1126268081},   // a surrogate pair is two units
      {u"100A", -1154049560},
  };
  for (const Row& row : rows) EXPECT_EQ(TextHash(std::u16string_view(row.text)), row.hash);
  // These four bytes encode U+1F600, so the UTF-8 overload must agree with the surrogate pair row
  // above; otherwise the same text would get two ids.
  EXPECT_EQ(TextHash(std::string_view("\xF0\x9F\x98\x80")), 1126268081);  // from UTF-8
  EXPECT_EQ(TextHash(std::string_view("abc")), 1099313834);
}

TEST(ModelsTest, AdventureLimitsAndBoards) {
  auto adventure = Make<AdventureModel>();
  EXPECT_EQ(adventure->GetThreatLimit(3), 50);
  adventure->ThreatLimitScaledPerPlayer = true;
  adventure->ThreatLimitPerPlayer = 6;
  // With scaling on, three players at 6 each give 18, which replaces the flat 50 instead of adding
  // to it.
  EXPECT_EQ(adventure->GetThreatLimit(3), 18);

  EXPECT_EQ(adventure->GetBattleboardSize(), 0);  // a tile adventure
  adventure->Type = AdventureTypes::Battleboard;
  struct Row {
    size_t boards;
    int size;
  };
  // No boards still counts as size 1 and three boards stay at size 2, so the size is not simply
  // the number of boards.
  for (const Row& row : {Row{0, 1}, Row{1, 1}, Row{2, 2}, Row{3, 2}}) {
    adventure->BoardSettings.assign(row.boards, BattleboardSettings{});
    EXPECT_EQ(adventure->GetBattleboardSize(), row.size) << row.boards;
  }
  using Battleboard::BattleboardSkins;
  EXPECT_EQ(AdventureModel::GetBattleboardEnvironmentScene(BattleboardSkins::Quarry), Scene::Battleboard_Rock);
  EXPECT_EQ(AdventureModel::GetBattleboardEnvironmentScene(BattleboardSkins::Town), Scene::Battleboard_Town);
  EXPECT_EQ(AdventureModel::GetBattleboardEnvironmentScene(BattleboardSkins::Grass), Scene::Battleboard_Forest);
  EXPECT_EQ(AdventureModel::GetBattleboardEnvironmentScene(static_cast<BattleboardSkins>(9)),
            Scene::Battleboard_Forest);
}

TEST(ModelsTest, EnemyCostsGroupSizesAndLinks) {
  auto enemy = Make<EnemyModel>(1);
  // Each row pairs a group size with its cost, so a group of 2 costs 5.
  enemy->Costs = {{1, 2}, {2, 5}, {3, 7}};
  EXPECT_EQ(enemy->GetMaxGroupSize(5), 1);  // the row costing exactly 5 does not qualify
  EXPECT_EQ(enemy->GetMaxGroupSize(6), 2);
  EXPECT_EQ(enemy->GetMaxGroupSize(100), 3);
  // No row is cheaper than 0, yet the answer is 1: the group size does not drop to zero when
  // nothing qualifies.
  EXPECT_EQ(enemy->GetMaxGroupSize(0), 1);
  EXPECT_EQ(enemy->GetCost(2), 5);
  // A size without a row gives -1, which callers must not take for a cost.
  EXPECT_EQ(enemy->GetCost(4), -1);

  auto other = Make<EnemyModel>(2);
  EXPECT_FALSE(EnemyModel::AreLinked(enemy.get(), other.get()));
  // Only one side stores the link, yet both argument orders below must find it.
  other->LinkedEnemyId = 1;
  EXPECT_TRUE(EnemyModel::AreLinked(enemy.get(), other.get()));
  EXPECT_TRUE(EnemyModel::AreLinked(other.get(), enemy.get()));
  EXPECT_FALSE(EnemyModel::AreLinked(enemy.get(), nullptr));

  auto activation = Make<EnemyActivationModel>(3);
  // The first number is the key that GetDamage looks up, followed by the physical and the fear
  // damage. Key 3 has no row, so it deals 0.
  activation->Damage = {{1, 2, 0}, {2, 4, 3}};
  EXPECT_EQ(activation->GetDamage(2, DamageType::Physical), 4);
  EXPECT_EQ(activation->GetDamage(2, DamageType::Corruption), 3);  // the Fear column
  EXPECT_EQ(activation->GetDamage(2, DamageType::Fear), 3);
  EXPECT_EQ(activation->GetDamage(3, DamageType::Physical), 0);

  // The empty entry must be skipped by the lookup. The list is given a plain pointer, so the local
  // variable keeps the activation alive.
  enemy->Activations = {nullptr, activation.get()};
  EXPECT_EQ(enemy->GetActivation(3, false), activation.get());
  EXPECT_EQ(enemy->GetActivation(3, true), nullptr);
}

TEST(ModelsTest, ItemsUpgradesAndNumerals) {
  auto a = Make<ItemModel>(1);
  auto b = Make<ItemModel>(2);
  auto c = Make<ItemModel>(3);
  // This builds the chain 1 to 2 to 3, with an empty entry in front that the search has to step
  // over.
  a->Upgrades = {nullptr, b.get()};
  b->Upgrades = {c.get()};
  EXPECT_TRUE(a->CanUpgradeInto(c.get()));  // two steps away
  EXPECT_TRUE(a->CanUpgradeInto(2));
  EXPECT_FALSE(c->CanUpgradeInto(1));
  // A null target is not matched by the empty entry in a's list.
  EXPECT_FALSE(a->CanUpgradeInto(static_cast<const ItemModel*>(nullptr)));
  c->Upgrades = {a.get()};  // a cycle ends the search instead of recursing forever
  // The id 42 is nowhere in the cycle, so the search must visit all three items and then stop.
  EXPECT_FALSE(a->CanUpgradeInto(42));
  EXPECT_TRUE(c->CanUpgradeInto(2));

  // Levels on either side of 1 to 4 give empty text, not an error.
  const std::pair<int, const char*> numerals[] = {{0, ""}, {1, "[b]I"}, {2, "[b]II"}, {3, "[b]III"}, {4, "[b]IV"}, {5, ""}};
  for (const auto& [level, text] : numerals) EXPECT_EQ(ItemModel::GetLevelRomanNumeral(level), text);

  // Without the game data service nothing is available, logged once.
  ostrel::LogCapture log;
  // The record of logged messages outlives a test. Without this call, an earlier test that had
  // already caused the message would leave the count below at 0.
  ContentServices::ResetWarnings();
  EXPECT_FALSE(a->IsUpgradeAvailable());
  EXPECT_FALSE(b->IsUpgradeAvailable());
  EXPECT_EQ(log.Count(ostrel::LogType::Error), 1u);
}

TEST(ModelsTest, HeroCriteria) {
  auto hero = Make<HeroModel>(1);
  hero->Traits = Bits(HeroModel::HeroTraits::Human) | Bits(HeroModel::HeroTraits::Dwarf);
  struct Row {
    int32_t any, all, exclude;
    bool meets;
  };
  // The two traits are bits 1 and 4, together 5. The mask 3 passes as "any" because it shares bit
  // 1, while 7 fails as "all" because bit 2 is missing.
  const Row rows[] = {
      {0, 0, 0, true}, {2, 0, 0, false}, {3, 0, 0, true}, {0, 5, 0, true},
      {0, 7, 0, false}, {0, 0, 4, false}, {1, 1, 2, true},
  };
  for (const Row& r : rows) EXPECT_EQ(hero->MeetsCriteria(r.any, r.all, r.exclude), r.meets) << r.any << r.all << r.exclude;
  auto empty = Make<HeroModel>(2);
  // A zero mask sets no condition, so even a hero without traits passes.
  EXPECT_TRUE(empty->MeetsCriteria(0, 0, 0));
}

TEST(ModelsTest, TileInitialisationKeepsAuthoredIdsAndRunsOnce) {
  struct Row {
    int authored;
    int product;
    int expected;
    TileBox box;
  };
  const int derived = TextHash(std::string_view("100A"));
  // An authored id of 12345 is kept, while 0 and -1 are replaced by the hash of "100A", which is
  // -1154049560. Ids can therefore be negative. The product number separately picks the box, and 7
  // gives the core set just as 0 does.
  for (const Row& row : {Row{12345, 0, 12345, TileBox::CoreSet}, Row{0, 3, derived, TileBox::Veilroad},
                         Row{-1, 5, derived, TileBox::Emberfront}, Row{0, 7, derived, TileBox::CoreSet}}) {
    auto tile = Make<TileModel>();
    tile->_id = "100A";
    tile->OtherSideId = "100B";
    tile->HashId = row.authored;
    tile->Initialize(row.product);
    EXPECT_EQ(tile->HashId, row.expected);
    EXPECT_EQ(tile->OtherSideHashId, TextHash(std::string_view("100B")));
    EXPECT_EQ(tile->GetTileBox(), row.box);
    // With these changes a second full run would derive a new id from "999Z", so an id still at 0
    // shows that the call returned early.
    tile->HashId = 0;
    tile->_id = "999Z";
    tile->Initialize(5);
    EXPECT_EQ(tile->HashId, 0);  // the second call changes nothing
    EXPECT_EQ(tile->GetTileBox(), row.box);
  }
}

TEST(ModelsTest, ProductOrder) {
  // The localization table is shared by the whole process, so it is cleared before and after to
  // keep these names out of other tests.
  ostrel::ui::Localization::Reset();
  // By character code "Z" (90) comes before "a" (97), so alpha sorts first only if case is
  // ignored. Its id, 5 against 3, would also put it last.
  ostrel::ui::Localization::LoadCSV("KEY,English\nP_ZETA,Zeta Box\nP_ALPHA,alpha box\n");
  auto core = Make<ProductModel>(0);
  auto zeta = Make<ProductModel>(3);
  zeta->Type = ProductModel::ExpansionType::BoxExpansion;
  zeta->NameKey = "P_ZETA";
  auto alpha = Make<ProductModel>(5);
  alpha->Type = ProductModel::ExpansionType::BoxExpansion;
  alpha->NameKey = "P_ALPHA";
  // This product gets no name key, yet it must sort after the named boxes: the kind is compared
  // before the name.
  auto dlc = Make<ProductModel>(9);
  dlc->Type = ProductModel::ExpansionType::DLC;
  EXPECT_LT(core->CompareTo(zeta.get()), 0);
  EXPECT_GT(zeta->CompareTo(core.get()), 0);
  EXPECT_EQ(core->CompareTo(core.get()), 0);
  EXPECT_LT(core->CompareTo(dlc.get()), 0);
  EXPECT_LT(alpha->CompareTo(zeta.get()), 0);  // culture order ignores the case difference
  EXPECT_GT(zeta->CompareTo(alpha.get()), 0);
  EXPECT_LT(zeta->CompareTo(dlc.get()), 0);
  EXPECT_TRUE(dlc->IsDLC());
  ostrel::ui::Localization::Reset();
}

TEST(ModelsTest, FiltersAndCampaignOrder) {
  auto enemy = Make<EnemyModel>(1);
  enemy->Traits = Bits(EnemyTraitsSet::Orc) | Bits(EnemyTraitsSet::Large);
  struct Row {
    EnemyGroupFilter filter;
    bool meets;
  };
  // The enemy's traits are bits 1 and 256. The second number demands all its bits, so 257 passes
  // and 3 fails for want of bit 2; the third excludes, so 256 rejects the enemy.
  const Row rows[] = {{{0, 0, 0}, true}, {{1, 0, 0}, true}, {{2, 0, 0}, false}, {{0, 257, 0}, true},
                      {{0, 3, 0}, false}, {{0, 0, 256}, false}};
  for (const Row& r : rows) EXPECT_EQ(r.filter.MeetsCriteria(enemy.get()), r.meets);

  auto campaign = Make<CampaignModel>(1);
  EXPECT_EQ(campaign->GetFirstAdventureID(), -1);
  auto a1 = Make<AdventureModel>(10);
  auto a2 = Make<AdventureModel>(20);
  campaign->Adventures = {a1.get(), a2.get()};
  EXPECT_EQ(campaign->GetFirstAdventureID(), 10);
  EXPECT_EQ(campaign->GetNextAdventureId(10), 20);
  EXPECT_EQ(campaign->GetNextAdventureId(20), -1);  // the last one
  EXPECT_EQ(campaign->GetNextAdventureId(99), -1);  // not in the campaign
  // Empty entries are skipped.
  campaign->Adventures = {nullptr, a1.get(), nullptr, nullptr, a2.get(), nullptr};
  // The gaps before, between and after the adventures must not change the answers: 10 still leads
  // to 20, and the empty entry after 20 still means the end.
  const std::pair<int, int> next[] = {{10, 20}, {20, -1}, {99, -1}};
  EXPECT_EQ(campaign->GetFirstAdventureID(), 10);
  for (const auto& [after, expected] : next) EXPECT_EQ(campaign->GetNextAdventureId(after), expected) << after;
  // A list of nothing but empty entries reads like an empty campaign.
  campaign->Adventures = {nullptr, nullptr};
  EXPECT_EQ(campaign->GetFirstAdventureID(), -1);
  EXPECT_FALSE(campaign->IsQuestLauncher());
}

TEST(RuntimeAssetTest, TrimmedPaths) {
  // "Resources/" is dropped only at the start or right after a leading "Assets/", so the folder of
  // that name inside "Other" stays.
  const std::pair<const char*, const char*> rows[] = {
      {"Assets/Resources/Textures/Tiles/100A.png", "Textures/Tiles/100A"},
      {"Resources/Audio/Click.wav", "Audio/Click"},
      {"Sounds/set.2/Click", "Sounds/set.2/Click"},  // a dot in a folder name is no extension
      {"Sounds/set.2/Click.ogg", "Sounds/set.2/Click"},
      {"Assets/Other/Resources/x.png", "Other/Resources/x"},
      {"", ""},
  };
  for (const auto& [path, trimmed] : rows) EXPECT_EQ(RuntimeAssetBase::GetTrimmedPath(path), trimmed) << path;
}

}  // namespace
}  // namespace MOSK::VARN
