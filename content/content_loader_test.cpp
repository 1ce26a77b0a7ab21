// Loading the content folder: the shipped fixture and files with faults.
#include "content/content_loader.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"

namespace MOSK::VARN {
namespace {

// The data path belongs to the whole process, so every test saves it first and puts it back
// afterwards. The log capture is a member, so it exists before the test body loads anything.
class ContentLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = ostrel::Application::dataPath(); }
  void TearDown() override { ostrel::Application::SetDataPath(previous_); }
  // The path has to be set before the load, because Load looks for its folder under the current
  // data path. With dataFolder "x/data" the files come from "x/data/content", while problems still
  // name them as "content/...".
  std::shared_ptr<ContentSet> LoadFrom(const std::string& dataFolder) {
    ostrel::Application::SetDataPath(dataFolder);
    return ContentSet::Load("content");
  }
  std::string previous_;
  ostrel::LogCapture log;
};

TEST_F(ContentLoaderTest, FixtureLoadsCleanlyWithDefaults) {
  auto set = LoadFrom(std::string(VARN_SOURCE_ROOT) + "/data");
  // Each problem becomes its own non-fatal failure with its full text, so one run shows them all.
  for (const ContentProblem& p : set->problems()) ADD_FAILURE() << p.ToString();
  EXPECT_EQ(log.Count(ostrel::LogType::Error), 0u);

  VARN_Database* db = set->database();
  // The fatal ASSERT forms guard the pointers and the index used below; a plain EXPECT would go on
  // and dereference null.
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->Products.size(), 1u);
  ProductModel* core = db->Products[0].get();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->name(), "0_Core Set");
  EXPECT_EQ(core->Id(), 0);
  EXPECT_TRUE(core->IsLocked);
  EXPECT_EQ(core->Heroes.size(), 6u);
  EXPECT_EQ(core->Enemies.size(), 6u);
  EXPECT_EQ(core->Tiles.size(), 12u);
  EXPECT_EQ(core->TerrainPieces.size(), 4u);

  auto* adventure = set->Find<AdventureModel>("Adventure_TheNorthPass");
  ASSERT_NE(adventure, nullptr);
  EXPECT_EQ(adventure->ThreatLimit, 50);  // not authored
  EXPECT_EQ(adventure->GetThreatLimit(3), 18);
  EXPECT_TRUE(adventure->CanFail);

  auto* orc = set->Find<EnemyModel>("Enemy_OrcRaider");
  ASSERT_NE(orc, nullptr);
  EXPECT_EQ(orc->LinkedEnemyId, -1);
  auto* charge = orc->GetActivation(1, false);
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(charge->MinGroupSize, 1);
  EXPECT_EQ(charge->MaxGroupSize, 3);
  EXPECT_EQ(orc->GetActivation(2, true)->name(), "Act_OrcHowl");

  // The hero's gear and the upgrade chain of depth 2.
  auto* elena = set->Find<HeroModel>("Hero_Elena");
  ASSERT_NE(elena, nullptr);
  ASSERT_NE(elena->DefaultWeapon.get(), nullptr);
  EXPECT_EQ(elena->DefaultWeapon->name(), "Item_Sword");
  EXPECT_TRUE(elena->DefaultWeapon->CanUpgradeInto(3));
  // The chain runs one way: the upgraded sword does not lead back to id 1.
  EXPECT_FALSE(set->Find<ItemModel>("Item_RuneSword")->CanUpgradeInto(1));

  // Skills and roles point at each other.
  auto* guard = set->Find<SkillModel>("Skill_Guard");
  auto* guardian = set->Find<RoleModel>("Role_Guardian");
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(guardian, nullptr);
  // Whichever file is read first names an asset that is not loaded yet, so this holds only because
  // links are resolved after the last file. Comparing pointers shows that both ends reach the
  // set's own objects.
  EXPECT_EQ(guard->RoleSource.get(), guardian);
  ASSERT_EQ(guardian->CoreSkills.size(), 1u);
  EXPECT_EQ(guardian->CoreSkills[0].get(), guard);

  auto* campaign = set->Find<CampaignModel>("1_Demo Campaign");
  ASSERT_NE(campaign, nullptr);
  EXPECT_EQ(campaign->AssetBundleCode, "DEMO");
  EXPECT_EQ(campaign->GetFirstAdventureID(), 1);
  EXPECT_EQ(campaign->GetCutscene(4)->name(), "Cutscene_DemoCamp");
  EXPECT_EQ(campaign->GetCutscene(1), nullptr);  // the prologue is no extra
  EXPECT_EQ(set->FileOf(campaign), "content/Campaigns/1_Demo Campaign.json");
}

// Every fault here must leave the rest of the load intact: Load still returns a set, and the files
// without faults can be found in it.
TEST_F(ContentLoaderTest, FaultyFilesAreLoggedWithTheirFileAndLeftOut) {
  auto set = LoadFrom(std::string(VARN_SOURCE_ROOT) + "/content/testdata/bad");
  std::vector<std::string> problems;
  for (const ContentProblem& p : set->problems()) problems.push_back(p.ToString());
  // Matches any part of a problem's text, so neither the order of the problems nor wording left
  // out of the expectation matters. "UpgradeCost: " pins the file and field but not the type
  // message.
  auto has = [&](const std::string& text) {
    for (const std::string& p : problems)
      if (p.find(text) != std::string::npos) return true;
    return false;
  };
  // An unknown name: the file loads, the link reads as an empty entry.
  EXPECT_TRUE(has("content/Heroes/Hero_Lost.json: DefaultWeapon: unknown ItemModel \"Item_Missing\""));
  auto* lost = set->Find<HeroModel>("Hero_Lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->DefaultWeapon.get(), nullptr);
  // The name outlives the failed lookup, so writing the hero out again gives "Item_Missing" and
  // not null.
  EXPECT_EQ(lost->DefaultWeapon.authoredName(), "Item_Missing");
  // Links resolve one by one; the bad weapon does not cost the hero its armor.
  EXPECT_NE(lost->DefaultArmor.get(), nullptr);
  // A mistyped field: the file is left out.
  EXPECT_TRUE(has("content/Items/Item_Mistyped.json: UpgradeCost: "));
  EXPECT_EQ(set->Find<ItemModel>("Item_Mistyped"), nullptr);
  // A model in another kind's folder.
  EXPECT_TRUE(has("content/Items/Hero_Astray.json: type: a HeroModel belongs in the folder Heroes, not in Items"));
  EXPECT_EQ(set->Find<HeroModel>("Hero_Astray"), nullptr);
  // Broken JSON.
  EXPECT_TRUE(has("content/Titles/Title_Broken.json"));
  // The upgrade cycle is reported, and the search still ends.
  EXPECT_TRUE(has("upgrade cycle: Item_CycleA -> Item_CycleB -> Item_CycleA"));
  auto* a = set->Find<ItemModel>("Item_CycleA");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->CanUpgradeInto(2));
  EXPECT_TRUE(a->CanUpgradeInto(1));  // through B
  // No item in the cycle has this id, so the search has to run out of items before it can answer
  // false. A search that kept following A and B would never return.
  EXPECT_FALSE(a->CanUpgradeInto(99));
  // Every problem was logged as an error too.
  EXPECT_EQ(log.Count(ostrel::LogType::Error), problems.size() + 0u) << ::testing::PrintToString(problems);

  // A battleboard setting gets its sixteen river flags.
  auto* battle = set->Find<AdventureModel>("Adventure_Battle");
  ASSERT_NE(battle, nullptr);
  ASSERT_EQ(battle->BoardSettings.size(), 1u);
  EXPECT_EQ(battle->BoardSettings[0].RiverCornerFlags.size(), 16u);
  EXPECT_EQ(battle->BoardSettings[0].Skin, Battleboard::BattleboardSkins::Quarry);
  EXPECT_EQ(battle->GetBattleboardSize(), 1);
}

TEST_F(ContentLoaderTest, CopiesResolveNamesAgainstTheCurrentSet) {
  auto set = LoadFrom(std::string(VARN_SOURCE_ROOT) + "/data");
  // The copy is read outside a load, where links go to the default collector. Without this call
  // there would be none, and the copy would keep the weapon's name with an empty link.
  set->MakeCurrent();
  auto* elena = set->Find<HeroModel>("Hero_Elena");
  auto copy = ostrel::Instantiate(*elena);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->DefaultWeapon.get(), elena->DefaultWeapon.get());
  EXPECT_EQ(ContentSet::Current(), set.get());
  // Destroying the set must also clear the default, or later copies would look names up in a dead
  // object. The elena pointer belongs to the set and ends with it; the copy does not.
  set.reset();
  EXPECT_EQ(ContentSet::Current(), nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
