/*
 * Plays the wizard as a user would, by clicking objects in a panel built for the test, and then
 * checks the pages, the save record and the command given to a recording launcher. Catalogue
 * supplies a small, known set of content, and the WizardTest helpers walk from page to page in
 * order: Open, ToHeroes, ToItems, Finish. Each helper relies on the page reached by the one before
 * it. The collection manager, the localization table and the save slots on disk are state outside
 * the fixture, so tests set or clear what they depend on. The centring bounds and the name rule
 * are static functions and are tested without a panel.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/models.h"
#include "content/user_collection.h"
#include "frontend/frontend_testing.h"
#include "frontend/game_setup_controller.h"
#include "frontend/menu_transitioner.h"
#include "frontend/start_up_menu_controller.h"
#include "frontend/wizard_pages.h"
#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/item_mini_view.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/spring_panel.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_center_on_child.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "scenario/game_data.h"
#include "scenario/game_fsm_variables.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services.h"

namespace MOSK::VARN {
namespace {

using testing::PanelFixture;
using Strings = std::vector<std::string>;
using ostrel::ui::Localization;

// The caller has to keep the returned pointer, because the content references in this file are
// made from get(). Catalogue stores what it makes in its members for that reason.
template <class T>
std::shared_ptr<T> Make(int id) {
  auto m = ostrel::ScriptableObject::CreateInstance<T>();
  m->_id = id;
  return m;
}

// Six heroes (listed out of name order), six items, three campaigns with an adventure
// each (90 has a tutorial, 92 needs a product that is not owned); extra campaigns on request.
struct Catalogue {
  // Builds the content from the bottom up and registers it at the end, so that the collection is
  // loaded from a complete database.
  explicit Catalogue(int extraCampaigns = 0) {
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    // All heroes and items belong to this product. The expansion has none, so declaring or
    // removing it affects campaign 92 and leaves the heroes and items alone.
    core = Make<ProductModel>(0);
    core->SetName(UserCollectionManager::kCoreSetKey);
    core->NameKey = "PRODUCT_CORE";
    expansion = Make<ProductModel>(1);
    expansion->SetName("1_Expansion");
    expansion->Type = ProductModel::ExpansionType::BoxExpansion;
    expansion->NameKey = "PRODUCT_EXPANSION";
    db->Products = {ContentRef<ProductModel>(core.get()), ContentRef<ProductModel>(expansion.get())};
    skill = Make<SkillModel>(50);
    // The order is deliberately not alphabetical, and the accented name comes last. A plain byte
    // comparison would leave Éda after Finn, because her first letter is encoded above the ASCII
    // range; the hero page has to put her between Dane and Finn.
    const std::vector<std::pair<int, std::string>> names = {{901, "Cara"}, {902, "Aren"}, {903, "Bryn"}, {904, "Dane"}, {906, "Finn"}, {905, "Éda"}};
    for (const auto& [id, name] : names) {
      auto hero = Make<HeroModel>(id);
      hero->NameKey = "HERO_" + std::to_string(id) + "_NAME";
      Localization::Set(hero->NameKey, name);
      core->Heroes.push_back(ContentRef<HeroModel>(hero.get()));
      heroes[id] = hero;
    }
    struct ItemRow {
      int id;
      ItemType type;
      bool twoHanded;
      ItemLevel level;
      int copies;
    };
    // Item 2 exists once yet is the default weapon of two heroes, item 3 is the two-handed weapon,
    // and item 4 is the single level II item, which must not be offered. Items 5 and 6 are the
    // free alternatives to the default armour and weapon.
    for (const ItemRow& r : std::vector<ItemRow>{{1, ItemType::Armor, false, ItemLevel::Level_I, 1},
                                                 {2, ItemType::Weapon, false, ItemLevel::Level_I, 1},
                                                 {3, ItemType::Weapon, true, ItemLevel::Level_I, 2},
                                                 {4, ItemType::Weapon, false, ItemLevel::Level_II, 1},
                                                 {5, ItemType::Armor, false, ItemLevel::Level_I, 1},
                                                 {6, ItemType::Weapon, false, ItemLevel::Level_I, 1}}) {
      auto item = Make<ItemModel>(r.id);
      item->Type = r.type;
      item->Is2Handed = r.twoHanded;
      item->Level = r.level;
      item->NameKey = "ITEM_" + std::to_string(r.id);
      core->Items.push_back(ItemQuantity{ContentRef<ItemModel>(item.get()), r.copies});
      items[r.id] = item;
    }
    heroes[901]->DefaultArmor = ContentRef<ItemModel>(items[1].get());
    heroes[901]->DefaultWeapon = ContentRef<ItemModel>(items[2].get());
    // The quantity of two shows whether a skill is written to the record once per copy or just
    // once.
    heroes[901]->StartingSkills.push_back(SkillQuantity{ContentRef<SkillModel>(skill.get()), 2});
    // The same single copy that hero 901 starts with, so whichever of the two comes later in the
    // party has to go without.
    heroes[902]->DefaultWeapon = ContentRef<ItemModel>(items[2].get());
    heroes[903]->StartingSkills.push_back(SkillQuantity{ContentRef<SkillModel>(skill.get()), 1});
    AddCampaign(90, true, nullptr);
    AddCampaign(91, false, nullptr);
    AddCampaign(92, false, expansion.get());
    for (int i = 0; i < extraCampaigns; ++i) AddCampaign(93 + i, false, nullptr);
    // Registration uses a raw pointer, so db must live until the destructor takes it back.
    UserCollectionManager::Initialize(db.get());
    UserCollectionManager::LoadUserCollection();
  }
  // The destructor body runs before the members are released, so the manager lets go of the
  // database while it still exists.
  ~Catalogue() { UserCollectionManager::Initialize(nullptr); }
  // The campaign's one adventure gets the id times 100 plus 1: campaign 90 owns adventure 9001,
  // the number that shows up in the launch command. A null product leaves the campaign without a
  // requirement.
  void AddCampaign(int id, bool tutorial, ProductModel* required) {
    auto c = Make<CampaignModel>(id);
    c->TitleKey = "CAMPAIGN_" + std::to_string(id);
    c->HasTutorial = tutorial;
    if (required) c->RequiredProduct = ContentRef<ProductModel>(required);
    auto a = Make<AdventureModel>(id * 100 + 1);
    c->Adventures.push_back(ContentRef<AdventureModel>(a.get()));
    db->Campaigns.push_back(ContentRef<CampaignModel>(c.get()));
    campaigns.push_back(c);
    adventures.push_back(a);
  }
  // These members own the content that the database, the pages and the tests refer to by raw
  // pointer.
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<ProductModel> core, expansion;
  std::shared_ptr<SkillModel> skill;
  std::map<int, std::shared_ptr<HeroModel>> heroes;
  std::map<int, std::shared_ptr<ItemModel>> items;
  std::vector<std::shared_ptr<CampaignModel>> campaigns;
  std::vector<std::shared_ptr<AdventureModel>> adventures;
};

// Makes slots look used by giving each a save file with an empty JSON object. The folder has to
// come first, since a file stream does not create missing directories. Negative indexes work too.
void MakeSlots(std::initializer_list<int> indexes) {
  for (int i : indexes) {
    std::filesystem::create_directories(SaveLoadUtility::GetSlotIndexDir(i));
    std::ofstream(SaveLoadUtility::GetFilePath(i, false)) << "{}";
  }
}

// Holds a whole wizard with its content and shortcuts to the five pages. The shortcuts are
// borrowed from the panel and are set in SetUp. An ASSERT inside a helper ends that helper alone,
// so the calling test goes on with its next line.
class WizardTest : public ::testing::Test {
 protected:
  explicit WizardTest(int extraCampaigns = 0) : f(), catalogue(extraCampaigns) {}
  void SetUp() override {
    // The party name page compares the typed text with this entry, so it needs a known value.
    Localization::Set("UI_PARTY_NAME_DEFAULT", "The Company");
    dataObject = ostrel::GameObject::Create("GameData");
    data = dataObject->AddComponent<GameData>();
    wizard = f.panel.wizard;
    // The launcher records commands and the save record, so finishing the wizard can be checked
    // without starting a game.
    wizard->Launcher = &launcher;
    campaign = wizard->CampaignSelect.get();
    difficulty = wizard->DifficultyController.get();
    heroes = wizard->HeroSelect.get();
    items = wizard->StartingItems.get();
    name = wizard->PartyName.get();
  }
  // Destroyed at once rather than left for a later frame, so the next test does not meet this
  // GameData.
  void TearDown() override { ostrel::Object::DestroyImmediate(dataObject); }
  // Until every page routine has let go of the input.
  void Settle() {
    // Page routines hold the input while they run, so a count of zero means that clicks are
    // accepted again. The limit of 1500 turns a routine that hangs into a failed test.
    ASSERT_TRUE(f.RunUntil([] { return ScenarioServices::InputHolds() == 0; }, 1500));
    f.Frames(3);
  }
  // Paths are relative to the wizard object, so tests name only the page and what is below it.
  ostrel::GameObject* Find(const std::string& path) { return f.Find("Wizard/" + path); }
  void Click(const std::string& path) {
    ostrel::GameObject* go = Find(path);
    ASSERT_NE(go, nullptr) << path;
    f.Click(go);
  }
  // Starts from the main menu and ends on the campaign page. It can be used again after the wizard
  // has been left.
  void Open() {
    f.panel.transitioner->DisplaySetupMenu();
    Settle();
    ASSERT_TRUE(campaign->gameObject()->activeInHierarchy());
  }
  // Campaign 90 is already selected when the page opens, so only another campaign needs a click on
  // its tile. A difficulty must be chosen on the way, because Continue is disabled without one.
  void ToHeroes(int campaignId = 90) {
    Open();
    if (campaignId != 90) {
      Click("Campaign/Strip/Table/Tile_" + std::to_string(campaignId));
      f.Frames(2);
    }
    Click("Campaign/ButtonContinue");
    Settle();
    Click("Difficulty/ToggleNormal");
    Settle();
    Click("Difficulty/ButtonContinue");
    Settle();
    ASSERT_TRUE(heroes->gameObject()->activeInHierarchy());
  }
  // The order of the ids is the order of the party. At least two are needed, or the button to go
  // on stays disabled.
  void ToItems(const std::vector<int>& ids) {
    for (int id : ids) Click("Heroes/Strip/Grid/Card_" + std::to_string(id));
    Click("Heroes/ButtonContinue");
    Settle();
    ASSERT_TRUE(items->gameObject()->activeInHierarchy());
  }
  // Goes from the item page to the end of the wizard. The name must be one that the page accepts,
  // otherwise the wizard stops at the warning.
  void Finish(const std::string& partyName) {
    Click("Items/ButtonContinue");
    Settle();
    ASSERT_TRUE(name->gameObject()->activeInHierarchy());
    name->PartyName->SetValue(partyName);
    Click("PartyName/ButtonContinue");
    // Time has to pass before Settle, which would have nothing to wait for if no routine held the
    // input at that moment.
    f.RunFor(1.5f);
    Settle();
  }
  // Lists the slots in order with 0 for an empty one, so gaps can be compared as well. No hero in
  // the catalogue has the id 0. The flag is read first because an empty slot may have no model.
  std::vector<int> Party() const {
    std::vector<int> ids;
    for (auto& slot : heroes->PartyHeroes) ids.push_back(slot->isSelected ? slot->Model()->Id() : 0);
    return ids;
  }

  // Members are built in this order, so the panel exists before the catalogue, and the pages must
  // fetch their content when they open. On the way out the catalogue goes first and unregisters
  // itself while the panel still stands.
  PanelFixture f;
  Catalogue catalogue;
  testing::RecordingLauncher launcher;
  ostrel::GameObject* dataObject = nullptr;
  GameData* data = nullptr;
  GameSetupController* wizard = nullptr;
  CampaignSelectController* campaign = nullptr;
  CampaignDifficultySelection* difficulty = nullptr;
  HeroSelectController* heroes = nullptr;
  StartingItemController* items = nullptr;
  PartyNameController* name = nullptr;
};

// --- The flow -----------------------------------------------------------------------------------

TEST_F(WizardTest, FinishingWritesTheRecordToTheFirstFreeSlotAndOpensTheCampaign) {
  // Two ways of starting are covered. Campaign 90 has a tutorial and goes straight into adventure
  // 9001, while 91 has none and begins at rest. The used slots 0, 1 and 3 leave 2 as the first
  // free one, which shows that gaps are filled before the end is extended.
  struct Case {
    int campaign;
    std::vector<int> slots;
    const char* launch;
    int slot;
  };
  const std::vector<Case> cases = {
      {90, {}, "game new adventure 9001", 0},
      {91, {0, 1, 3}, "rest new", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.campaign);
    MakeSlots(std::initializer_list<int>());
    // The helper takes an initializer list, which cannot be made from a vector, so the slots are
    // passed one by one.
    for (int s : c.slots) MakeSlots({s});
    // The launcher lives as long as the fixture, so calls from the case before would otherwise be
    // counted.
    launcher.calls.clear();
    ToHeroes(c.campaign);
    ToItems({901, 903});
    Finish("  Wayfarers ");
    // An ASSERT, because the next line reads the first call and must not run on an empty list.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0], c.launch);
    std::shared_ptr<SerializedGame> r = launcher.record;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CampaignId, c.campaign);
    EXPECT_EQ(r->CurrentAdventureId, c.campaign * 100 + 1);
    // Normal is stored as 0, and ToHeroes picks Normal.
    EXPECT_EQ(r->CampaignDifficulty, 0);
    EXPECT_EQ(r->PartyName, "Wayfarers");
    ASSERT_EQ(r->HeroInfo.size(), 2u);
    EXPECT_EQ(r->HeroInfo[0].Id, 901);
    EXPECT_EQ(r->HeroInfo[1].Id, 903);
    // A starting skill of quantity 2 is written twice.
    EXPECT_EQ(r->HeroInfo[0].EquippedSkillIds, (std::vector<int>{50, 50}));
    EXPECT_EQ(r->HeroInfo[1].EquippedSkillIds, (std::vector<int>{50}));
    // Armour and weapon of the first hero; the second's default weapon is taken.
    EXPECT_EQ(r->HeroInfo[0].HeroItemIds, (std::vector<int>{1, 2}));
    // Hero 903 has no default armour or weapon in the catalogue, and an untouched empty card adds
    // no id to the list.
    EXPECT_TRUE(r->HeroInfo[1].HeroItemIds.empty());
    EXPECT_TRUE(r->ItemIds.empty());
    EXPECT_FALSE(r->IsHardcore);
    EXPECT_EQ(data->CurrentSaveIndex(), c.slot);
    EXPECT_EQ(GameData::GlobalVariables()->PlayerCount(), 2);
    // Compares addresses: GameData must hold the very record that the launcher received, not a
    // copy.
    EXPECT_EQ(data->Record(), r.get());
    EXPECT_EQ(wizard->DataModel, nullptr) << "the wizard lets go of the record";
    // Leftover folders would change the first free slot of whatever runs next.
    for (int s : c.slots) std::filesystem::remove_all(SaveLoadUtility::GetSlotIndexDir(s));
    // The next case begins with Open, which expects to come from the main menu.
    f.panel.transitioner->StartCoroutine(f.panel.transitioner->CoroutineDisplayMainMenu());
    Settle();
  }
}

TEST_F(WizardTest, BackKeepsTheRecordAndContinueOnTheCampaignPageEmptiesTheParty) {
  // Follows one record through Back and Continue. Leaving for the main menu keeps it, returning
  // from the items keeps the party, and only Continue on the campaign page starts the party
  // afresh.
  Open();
  const std::string guid = wizard->DataModel->SlotGUID;
  // A GUID written as hexadecimal digits without separators has 32 characters.
  EXPECT_EQ(guid.size(), 32u);
  // The value of a record whose campaign has not been confirmed. It cannot be -1, since that is
  // the id of an actual campaign.
  EXPECT_EQ(wizard->DataModel->CampaignId, -2);
  Click("Campaign/ButtonBack");
  Settle();
  EXPECT_FALSE(wizard->gameObject()->activeSelf());
  EXPECT_TRUE(f.panel.menu->gameObject()->activeInHierarchy());
  Open();
  EXPECT_EQ(wizard->DataModel->SlotGUID, guid) << "New again continues the same record";

  Click("Campaign/ButtonContinue");
  Settle();
  Click("Difficulty/ToggleHard");
  Settle();
  Click("Difficulty/ButtonContinue");
  Settle();
  // Hard is stored as 1, and it reaches the record when Continue is pressed on the difficulty
  // page.
  EXPECT_EQ(wizard->DataModel->CampaignDifficulty, 1);
  // Clicked in the opposite order to their ids, so a party sorted by id would be noticed below.
  ToItems({902, 901});
  // Back from the items keeps the party and shows it selected.
  Click("Items/ButtonBack");
  Settle();
  ASSERT_TRUE(heroes->gameObject()->activeInHierarchy());
  EXPECT_FALSE(items->gameObject()->activeSelf());
  EXPECT_EQ(Party(), (std::vector<int>{902, 901, 0, 0, 0}));
  EXPECT_TRUE(Find("Heroes/Strip/Grid/Card_902/SelectedGlow")->activeSelf());
  // Coming back recentres at once: the stiff spring for that move, the soft one after.
  auto* spring = heroes->WidgetContainer->gameObject()->GetComponent<ostrel::ui::SpringPanel>();
  ASSERT_NE(spring, nullptr);
  // Two strengths are compared: the panel's spring still has the value of the move just made,
  // while the centring component already holds the one for the next move.
  EXPECT_FLOAT_EQ(spring->strength, HeroSelectController::kInstantSpringStrength);
  EXPECT_FLOAT_EQ(heroes->HeroCenter->springStrength, HeroSelectController::kSpringStrength);
  // Back to the difficulty (nothing selected again) and the campaign page, then Continue: the party is empty.
  Click("Heroes/ButtonBack");
  Settle();
  EXPECT_FALSE(difficulty->AnySelected());
  EXPECT_FALSE(difficulty->ContinueEnabled());
  Click("Difficulty/ButtonBack");
  Settle();
  ASSERT_TRUE(campaign->gameObject()->activeInHierarchy());
  Click("Campaign/ButtonContinue");
  Settle();
  // The hero page has not been reached again at this point, so the party was emptied by Continue
  // itself and not by showing the page.
  EXPECT_EQ(heroes->SelectedCount(), 0);
  EXPECT_EQ(Party(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(WizardTest, TenSlotsMadeWhileTheWizardRanStartNothingAndSayWhy) {
  // The campaign page checks for free slots early, but here the slots fill up after that check has
  // passed. The wizard must look again at the end, start nothing, log the error and return to the
  // menu.
  ToHeroes();
  ToItems({901, 902});
  MakeSlots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  Finish("Wayfarers");
  EXPECT_TRUE(launcher.calls.empty());
  bool told = false;
  // The message is searched for among all traced lines, since other code may log as well.
  for (const auto& line : testing::TakeTrace())
    if (line.find(GameSetupController::kErrorNoFreeSlot) != std::string::npos) told = true;
  EXPECT_TRUE(told);
  EXPECT_TRUE(f.panel.menu->gameObject()->activeInHierarchy());
}

// --- Campaign page --------------------------------------------------------------------------------

TEST_F(WizardTest, CampaignAvailabilityDecidesContinueAndTheNotices) {
  // Each row changes one condition around an otherwise playable campaign. In the row for the
  // missing product there are also ten used slots, which shows that the popup belongs only to
  // campaigns that could be played.
  struct Case {
    const char* name;
    int campaign;
    bool owned;
    bool language;
    int slots;
    bool cont, maxSaves, languageWarning;
  };
  const std::vector<Case> cases = {
      {"available", 91, true, true, 9, true, false, false},
      {"ten slots", 91, true, true, 10, false, true, false},
      {"product missing", 92, false, true, 10, false, false, false},
      {"product declared", 92, true, true, 0, true, false, false},
      {"language missing", 91, true, false, 10, false, false, true},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the disk, so slots of the previous row are removed first. The range goes
    // past the limit of ten to catch stray folders.
    for (int i = 0; i < 12; ++i) std::filesystem::remove_all(SaveLoadUtility::GetSlotIndexDir(i));
    for (int i = 0; i < c.slots; ++i) MakeSlots({i});
    MakeSlots({-1});  // a debug slot never counts
    if (c.owned) UserCollectionManager::AddToUserCollection(catalogue.expansion.get());
    else UserCollectionManager::RemoveFromUserCollection(catalogue.expansion.get());
    // Copied into a local so that the callback can capture it by value. The callback stays on the
    // page after this round of the loop is over and must not refer to the loop's variable.
    const bool language = c.language;
    campaign->LanguageCheck = [language](const CampaignModel*) { return language; };
    // The popup's state from the last case must not leak into an unavailable campaign.
    campaign->MaxSavesPopup->SetActive(true);
    // Finds the tile by campaign id, so the test does not depend on the order of the strip.
    for (auto& tile : campaign->CampaignSelections)
      if (tile->Model()->Id() == c.campaign) campaign->LoadCampaignDisplay(tile.get());
    EXPECT_EQ(campaign->ContinueEnabled(), c.cont);
    EXPECT_EQ(campaign->MaxSavesPopup->activeSelf(), c.maxSaves);
    EXPECT_EQ(campaign->MainCampaignDisplay->LanguageWarning->activeSelf(), c.languageWarning);
  }
}

TEST_F(WizardTest, TheQuestLauncherOpensItsPanelFirstAndAnAdventurelessCampaignCannotContinue) {
  Open();
  // The id -1 marks the campaign that opens its own panel before going on. The second one, 95, has
  // no adventures.
  auto launcherCampaign = Make<CampaignModel>(-1);
  auto empty = Make<CampaignModel>(95);
  std::vector<std::string> results;
  // Removes the wizard's own listener, so that a raised result is only noted in the list and the
  // wizard does not move to another page.
  campaign->MenuNavResult.Clear();
  campaign->MenuNavResult.Add([&](bool p) { results.push_back(p ? "continue" : "back"); });
  // An existing tile is given other campaigns, which avoids building a strip for them.
  CampaignSelection* tile = campaign->CampaignSelections[0].get();
  tile->SetupCampaignSelection(launcherCampaign.get());
  campaign->SelectedCampaign = nullptr;
  campaign->LoadCampaignDisplay(tile);
  campaign->OnButtonContinue();
  EXPECT_TRUE(campaign->PanelAdventureSelect->activeSelf());
  EXPECT_TRUE(results.empty());
  // The panel is open now, so this press closes it and reports the result.
  campaign->OnButtonContinue();
  EXPECT_FALSE(campaign->PanelAdventureSelect->activeSelf());
  EXPECT_EQ(results, Strings{"continue"});

  tile->SetupCampaignSelection(empty.get());
  campaign->LoadCampaignDisplay(tile);
  EXPECT_FALSE(campaign->ContinueEnabled());
}

TEST_F(WizardTest, TheSelectionSurvivesTheDifficultyPage) {
  // The check follows the click without running any frames, so selection and highlight have to
  // change within the click itself.
  Open();
  Click("Campaign/Strip/Table/Tile_91");
  EXPECT_EQ(campaign->SelectedCampaign->Id(), 91);
  EXPECT_FALSE(Find("Campaign/Strip/Table/Tile_90/HighlightOuter")->activeSelf());
  EXPECT_TRUE(Find("Campaign/Strip/Table/Tile_91/HighlightOuter")->activeSelf());
  Click("Campaign/ButtonContinue");
  Settle();
  // Continue is what writes the campaign to the record; clicking the tile only selects it.
  EXPECT_EQ(wizard->DataModel->CampaignId, 91);
  Click("Difficulty/ButtonBack");
  Settle();
  EXPECT_EQ(campaign->SelectedCampaign->Id(), 91);
  EXPECT_TRUE(Find("Campaign/Strip/Table/Tile_91/HighlightOuter")->activeSelf());
  EXPECT_EQ(campaign->CampaignSelections.size(), 3u) << "the strip is built once";
  // Three campaigns: no arrows.
  EXPECT_FALSE(campaign->LeftArrow->activeSelf());
  EXPECT_FALSE(campaign->RightArrow->activeSelf());
}

// One extra campaign brings the total to four, the smallest number for which arrows appear.
class WizardFourCampaignsTest : public WizardTest {
 protected:
  WizardFourCampaignsTest() : WizardTest(1) {}
};

TEST_F(WizardFourCampaignsTest, TheArrowsScrollTheWindowOfThreeBy240Units) {
  Open();
  ostrel::Transform* table = campaign->CampaignMasterTable->transform();
  // Positions are compared with the starting point, so the test does not depend on where the
  // layout puts the table.
  const float x0 = table->localPosition().x;
  EXPECT_FALSE(campaign->LeftArrow->activeSelf());
  EXPECT_TRUE(campaign->RightArrow->activeSelf());
  // The selection goes from 0 to 1 and 2 inside the first window. Campaign 3 lies outside it, so
  // only the third click shifts the table.
  const std::vector<float> right = {0, 0, -240};
  for (float dx : right) {
    Click("Campaign/RightArrow");
    EXPECT_FLOAT_EQ(table->localPosition().x - x0, dx);
  }
  EXPECT_EQ(campaign->SelectedIndex(), 3);
  EXPECT_FALSE(campaign->RightArrow->activeSelf());
  EXPECT_TRUE(campaign->LeftArrow->activeSelf());
  // The window now covers campaigns 1 to 3. Going back to 2 and 1 stays inside it, and the click
  // that reaches 0 returns the table to its start.
  const std::vector<float> left = {-240, -240, 0};
  for (float dx : left) {
    Click("Campaign/LeftArrow");
    EXPECT_FLOAT_EQ(table->localPosition().x - x0, dx);
  }
  EXPECT_EQ(campaign->SelectedIndex(), 0);
  EXPECT_EQ(campaign->WindowStart(), 0);
}

// --- Difficulty page --------------------------------------------------------------------------------

TEST_F(WizardTest, DifficultyClicksSelectOneAtATimeWithTheirCues) {
  // Declared before the controller and destroyed after it, because the controller is removed by
  // hand at the end of the test.
  Common::testing::RecordingAudioManager audio;
  auto* controller = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>();
  Open();
  Click("Campaign/ButtonContinue");
  Settle();
  const std::string hard = VARN_AudioExtension::AUDIO_SELECT_HARD, fire = VARN_AudioExtension::AUDIO_FIRE_LOOP,
                    normal = VARN_AudioExtension::AUDIO_SELECT_NORMAL, click = VARN_AudioExtension::AUDIO_CLIP_BUTTON_MASTER;
  // One click and what must be seen and heard after it. The steps build on each other, so their
  // order matters.
  struct Step {
    const char* toggle;
    Strings sounds;  // sound groups started, in order
    bool fireFades;
    const char* label;  // "" hidden
    bool cont;
  };
  // Hard is selected, then replaced by Normal, then Normal is clicked again and switched off. The
  // last step leaves no difficulty, so the label is hidden and Continue is disabled.
  const std::vector<Step> steps = {
      {"ToggleHard", {hard, fire}, false, "UI_DIFFICULTY_HARD", true},
      {"ToggleNormal", {normal}, true, "UI_DIFFICULTY_NORMAL", true},
      {"ToggleNormal", {click}, true, "", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.toggle);
    audio.Clear();
    // The loop plays from Hard's selection on; only an unselect fades it.
    audio.groupPlaying[fire] = true;
    Click(std::string("Difficulty/") + s.toggle);
    f.Frames(3);
    Strings played;
    // The group name starts after the ten characters of the prefix and runs to the next space. If
    // no space follows, the length becomes huge and substr simply stops at the end of the line.
    for (const auto& line : audio.CallsStartingWith("PlaySound ")) played.push_back(line.substr(10, line.find(' ', 10) - 10));
    EXPECT_EQ(played, s.sounds);
    bool faded = false;
    // Any recorded call that names the loop without starting it counts as the fade, so the exact
    // form of the call does not matter.
    for (const auto& line : audio.calls)
      if (line.find(fire) != std::string::npos && line.rfind("PlaySound", 0) != 0) faded = true;
    EXPECT_EQ(faded, s.fireFades);
    EXPECT_EQ(difficulty->LabelDifficulty->gameObject()->activeSelf(), *s.label != 0);
    if (*s.label) {
      EXPECT_EQ(difficulty->LabelDifficulty->text(), Localization::Get(s.label));
    }
    EXPECT_EQ(difficulty->ContinueEnabled(), s.cont);
    // The clicked toggle is still animating, and the following step may click the same one, which
    // would be ignored without this wait.
    Settle();
  }
  // A click while the toggle still animates is ignored.
  Click("Difficulty/ToggleAdventure");
  // The second call below must be ignored. If it were handled, it would switch the toggle off
  // again and Value would be false.
  EXPECT_TRUE(difficulty->AdventureDiff->IsAnimating);
  difficulty->OnAdventureClicked();
  EXPECT_TRUE(difficulty->AdventureDiff->Value);
  Settle();
  EXPECT_EQ(difficulty->SelectedDifficulty, GameDifficulty::Adventure);
  ostrel::Object::DestroyImmediate(controller->gameObject());
}

TEST_F(WizardTest, AHideCutShortLeavesEveryToggleAnsweringOnTheNextVisit) {
  // Leaves the page while a toggle is animating. The routine that would have cleared IsAnimating
  // does not finish, so OnDisable has to clear it or the toggle would ignore clicks on the next
  // visit.
  Open();
  Click("Campaign/ButtonContinue");
  Settle();
  Click("Difficulty/ToggleHard");
  EXPECT_TRUE(difficulty->HardDiff->IsAnimating);
  // Back to the title mid-animation: the page goes behind the black at once.
  wizard->HidePages();
  // Deactivating the wizard also disables the toggles below it, which is what triggers their
  // OnDisable.
  wizard->gameObject()->SetActive(false);
  f.Frames(2);
  Open();
  Click("Campaign/ButtonContinue");
  Settle();
  for (const char* t : {"ToggleNormal", "ToggleHard", "ToggleAdventure"}) {
    SCOPED_TRACE(t);
    Click(std::string("Difficulty/") + t);
    EXPECT_TRUE(difficulty->AnySelected());
    Settle();
  }
  // The toggles were clicked one after another, so the last has to be the one that counts.
  EXPECT_EQ(difficulty->SelectedDifficulty, GameDifficulty::Adventure);
}

// --- Hero page -------------------------------------------------------------------------------------

TEST_F(WizardTest, HeroCardsAreSortedByNameAndFillThePartyFirstGapFirst) {
  ToHeroes();
  std::vector<int> order;
  for (HeroModel* h : heroes->DisplayableHeroes()) order.push_back(h->Id());
  EXPECT_EQ(order, (std::vector<int>{902, 903, 901, 904, 905, 906})) << "Aren, Bryn, Cara, Dane, Éda, Finn";
  // Sorting the cards must work on a separate list: the catalogue still gives the heroes in the
  // order in which they were added.
  std::vector<int> catalogueOrder;
  for (const auto& h : UserCollectionManager::GetHeroes(true)) catalogueOrder.push_back(h->Id());
  EXPECT_EQ(catalogueOrder, (std::vector<int>{901, 902, 903, 904, 906, 905})) << "the catalogue is not reordered";

  // Counts through the minimum: none and one keep the button disabled, and with three it is
  // enabled.
  EXPECT_FALSE(heroes->ButtonNext->isEnabled());
  Click("Heroes/Strip/Grid/Card_901");
  EXPECT_FALSE(heroes->ButtonNext->isEnabled()) << "one hero is no party";
  Click("Heroes/Strip/Grid/Card_902");
  Click("Heroes/Strip/Grid/Card_903");
  EXPECT_TRUE(heroes->ButtonNext->isEnabled());
  Click("Heroes/PartySlot_1");
  // Slot names count from 0, so PartySlot_1 is the second place. The hero behind it does not move
  // up, and 904 then takes the gap.
  EXPECT_EQ(Party(), (std::vector<int>{901, 0, 903, 0, 0}));
  Click("Heroes/Strip/Grid/Card_904");
  EXPECT_EQ(Party(), (std::vector<int>{901, 904, 903, 0, 0}));
  // Clicking a chosen card takes its hero out.
  Click("Heroes/Strip/Grid/Card_903");
  Click("Heroes/Strip/Grid/Card_901");
  // Hero 904 stays in the second place although it is now alone, and one hero disables the button
  // again.
  EXPECT_EQ(Party(), (std::vector<int>{0, 904, 0, 0, 0}));
  EXPECT_FALSE(heroes->ButtonNext->isEnabled());
  Click("Heroes/Strip/Grid/Card_901");
  Click("Heroes/Strip/Grid/Card_903");
  // Called directly so that the record can be read at once, before the transition to the next page
  // has run. The two empty slots add no entries, so five places give three heroes.
  heroes->OnButtonContinue();
  ASSERT_EQ(wizard->DataModel->HeroInfo.size(), 3u);
  EXPECT_EQ(wizard->DataModel->HeroInfo[0].Id, 901);
  EXPECT_EQ(wizard->DataModel->HeroInfo[1].Id, 904);
  EXPECT_EQ(wizard->DataModel->HeroInfo[2].Id, 903);
  // A new hero has no role at this stage, and -1 stands for that.
  EXPECT_EQ(wizard->DataModel->HeroInfo[0].RoleId, -1);
}

TEST_F(WizardTest, ASixthHeroChangesNothing) {
  // The cards are passed to the handler directly, since it is the rule for a full party that
  // matters and not whether a card can be reached on the grid.
  ToHeroes();
  // Returns null for an unknown id. The return type is spelled out because the two return
  // statements have different types.
  auto card = [&](int id) -> HeroSelectionSlot* {
    for (auto& c : heroes->HeroSelectionSlots)
      if (c->Model()->Id() == id) return c.get();
    return nullptr;
  };
  for (int id : {901, 902, 903, 904, 905}) heroes->OnSelectionSlotSelected(card(id));
  EXPECT_EQ(Party(), (std::vector<int>{901, 902, 903, 904, 905}));
  heroes->OnSelectionSlotSelected(card(906));
  EXPECT_EQ(Party(), (std::vector<int>{901, 902, 903, 904, 905}));
  EXPECT_EQ(heroes->SelectedCount(), 5);
  EXPECT_FALSE(card(906)->IsSelected());
  // A null card must be ignored without touching the count.
  heroes->OnSelectionSlotSelected(nullptr);
  EXPECT_EQ(heroes->SelectedCount(), 5);
}

TEST(HeroCentringTest, TheCentreStaysWithinItsBounds) {
  // From four cards on, the low bound is 1 and the high bound is the count minus three: 3 for six
  // cards and 1 for four. Smaller lists have a single allowed centre, and an empty list gives 0
  // and 0 rather than a negative index.
  struct Case {
    int count;
    std::pair<int, int> bounds;
  };
  for (const Case& c : std::vector<Case>{{6, {1, 3}}, {4, {1, 1}}, {3, {1, 1}}, {2, {0, 0}}, {1, {0, 0}}, {0, {0, 0}}}) {
    EXPECT_EQ(HeroSelectController::CentreBounds(c.count), c.bounds) << c.count;
  }
}

TEST_F(WizardTest, OnCenterMovesBackIntoRangeOnceAndSetsThePagingButtons) {
  ToHeroes();
  // Six cards: the centre stays between card 1 and card 3.
  struct Case {
    // The card that the centring reports, followed by the card that must be centred in the end. A
    // button is disabled when the centre is at the bound on its side.
    int reported;
    int centred;
    bool left, right;
  };
  for (const Case& c : std::vector<Case>{{0, 1, false, true}, {1, 1, false, true}, {2, 2, true, true},
                                         {3, 3, true, false}, {5, 3, true, false}}) {
    SCOPED_TRACE(c.reported);
    heroes->OnCenter(heroes->HeroSelectionSlots[c.reported]->gameObject());
    EXPECT_EQ(heroes->CurrentIndex(), c.centred);
    // Only a corrected report makes the page centre another object. In the other rows OnCenter is
    // called by hand, so the centring component has nothing new to show.
    if (c.reported != c.centred) {
      EXPECT_EQ(heroes->HeroCenter->centeredObject(), heroes->HeroSelectionSlots[c.centred]->gameObject());
    }
    EXPECT_EQ(heroes->ButtonLeft->isEnabled(), c.left);
    EXPECT_EQ(heroes->ButtonRight->isEnabled(), c.right);
  }
  // Paging moves one card and stops at the bounds.
  heroes->OnPageRight();
  // The centre was already at the high bound, so paging right changed nothing. The three steps to
  // the left go to 2, to 1 and then stay at 1.
  EXPECT_EQ(heroes->CurrentIndex(), 3);
  heroes->OnPageLeft();
  heroes->OnPageLeft();
  heroes->OnPageLeft();
  EXPECT_EQ(heroes->CurrentIndex(), 1);
  // An instant recentre uses the stiff spring for that move only.
  Click("Heroes/ButtonContinue");
  EXPECT_FLOAT_EQ(heroes->HeroCenter->springStrength, HeroSelectController::kSpringStrength);
}

// --- Starting items ---------------------------------------------------------------------------------

TEST_F(WizardTest, DefaultsCountAgainstLaterHeroesAndContinueWritesCardOrder) {
  ToHeroes();
  ToItems({901, 902});
  // Columns follow the party, so the first belongs to hero 901 and the second to 902.
  ItemSelectionSlot* first = items->OverviewItems[0].get();
  ItemSelectionSlot* second = items->OverviewItems[1].get();
  // The chosen cards flew onto their columns, in party order.
  for (auto [id, column] : std::vector<std::pair<int, ItemSelectionSlot*>>{{901, first}, {902, second}}) {
    // World positions are compared, because the card and the column have different parents.
    const ostrel::Vector3 card = Find("Heroes/Strip/Grid/Card_" + std::to_string(id))->transform()->position();
    const ostrel::Vector3 target = column->transform()->position();
    EXPECT_NEAR(card.x, target.x, 0.01f) << id;
    EXPECT_NEAR(card.y, target.y, 0.01f) << id;
  }
  EXPECT_EQ(first->ItemSelections[1]->Model(), catalogue.items[2].get());
  EXPECT_EQ(second->ItemSelections[1]->Model(), nullptr) << "one copy for two heroes";
  EXPECT_TRUE(second->ItemSelections[1]->IsEmptyChoice());
  EXPECT_TRUE(second->ItemSelections[0]->IsEmptyChoice());
  EXPECT_TRUE(second->ItemSelections[0]->IsArmor());
  EXPECT_FALSE(first->ItemSelections[2]->gameObject()->activeSelf()) << "no default second weapon: hidden";
  // Columns beyond the size of the party are hidden.
  EXPECT_FALSE(items->OverviewItems[2]->gameObject()->activeSelf());

  // The second hero takes the other armour and a two-handed weapon.
  f.Click(second->ItemSelections[0]->gameObject());
  Settle();
  EXPECT_EQ(items->LabelInstructions->text(), Localization::Get("UI_REPLACE_ARMOR"));
  // There are two armours, and hero 901 wears the only copy of item 1, so item 5 is the one left
  // to offer.
  ASSERT_EQ(items->FilteredItems().size(), 1u);
  EXPECT_EQ(items->FilteredItems()[0]->Id(), 5);
  Click("Items/Replacement/Candidates/Candidate_0");
  Settle();
  EXPECT_EQ(second->ItemSelections[0]->Model()->Id(), 5);
  f.Click(second->ItemSelections[1]->gameObject());
  Settle();
  // Item 2 is used up and item 4 is level II, which leaves 3 and 6. Candidate_1 below is therefore
  // item 6, the one-handed weapon.
  std::vector<int> offered;
  for (ItemModel* i : items->FilteredItems()) offered.push_back(i->Id());
  EXPECT_EQ(offered, (std::vector<int>{3, 6})) << "level I weapons with copies left";
  Click("Items/Replacement/Candidates/Candidate_1");
  Settle();
  // A one-handed weapon opens the second weapon card.
  EXPECT_TRUE(second->ItemSelections[2]->IsEmptyChoice());
  EXPECT_TRUE(second->ItemSelections[2]->gameObject()->activeSelf());
  items->OnButtonContinue();
  // Armour comes before the weapon in each list. The second weapon card of hero 902 was opened but
  // left empty, so it adds nothing.
  EXPECT_EQ(wizard->DataModel->HeroInfo[0].HeroItemIds, (std::vector<int>{1, 2}));
  EXPECT_EQ(wizard->DataModel->HeroInfo[1].HeroItemIds, (std::vector<int>{5, 6}));
}

TEST_F(WizardTest, ReplacementRulesForTwoHandedWeaponsBurrowkinAndTheDualWielder) {
  // Tries the weapon rules on one hero, whose traits and name key are changed from case to case.
  // Each round resets both weapon cards, so the cases do not depend on each other.
  ToHeroes();
  ToItems({901, 902});
  ItemSelectionSlot* column = items->OverviewItems[0].get();
  ItemMiniView* weapon = column->ItemSelections[1].get();
  ItemMiniView* second = column->ItemSelections[2].get();
  HeroModel* hero = catalogue.heroes[901].get();
  struct Case {
    const char* name;
    int traits;
    std::string nameKey;
    ItemMiniView* clicked;
    int chosen;
    // Where the choice ends up. In the first two rows the second card is clicked, yet item 3
    // replaces item 2 on the main weapon card.
    int weaponAfter;  // 0: no item
    bool secondShown, secondEmptyChoice;
    bool twoHandersOffered;
  };
  // A two-handed weapon normally hides the second card. The dual wielder keeps it as an empty
  // choice, a one-handed weapon opens it, and the Burrowkin hero does not get one even with a
  // one-handed weapon.
  const std::vector<Case> cases = {
      {"two-handed on the second card", 0, "HERO_901_NAME", second, 3, 3, false, false, true},
      {"two-handed, dual wielder", 0, StartingItemController::kDualWieldHero, second, 3, 3, true, true, true},
      {"one-handed opens the second card", 0, "HERO_901_NAME", weapon, 6, 6, true, true, true},
      {"burrowkin: no two-handers, no second card", 8, "HERO_901_NAME", weapon, 6, 6, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page reads the rules from the hero model, so changing the model is enough, and the item
    // page need not be opened again.
    hero->Traits = c.traits;
    hero->NameKey = c.nameKey;
    weapon->SetModel(catalogue.items[2].get());
    second->SetModel(nullptr);
    // Puts the second card in the state in which a player could click it; without a weapon it may
    // be hidden.
    if (c.clicked == second) second->DisplayEmpty(false);
    items->OpenReplacementWindow(c.clicked, column);
    Settle();
    bool twoHanders = false;
    for (ItemModel* i : items->FilteredItems()) twoHanders |= i->Is2Handed;
    EXPECT_EQ(twoHanders, c.twoHandersOffered);
    // The candidate is found by item id because its position varies with the filter. Cards without
    // a model are skipped.
    ItemMiniView* candidate = nullptr;
    for (auto& k : items->ItemReplacements)
      if (k->Model() && k->Model()->Id() == c.chosen) candidate = k.get();
    ASSERT_NE(candidate, nullptr);
    items->OnReplacementSelected(candidate);
    Settle();
    EXPECT_EQ(weapon->Model() ? weapon->Model()->Id() : 0, c.weaponAfter);
    EXPECT_EQ(second->gameObject()->activeSelf(), c.secondShown);
    EXPECT_EQ(second->IsEmptyChoice(), c.secondEmptyChoice);
    EXPECT_EQ(items->SelectedCard(), nullptr) << "the window closed";
  }
}

// --- Party name --------------------------------------------------------------------------------------

TEST(PartyNameTest, TheDefaultAndBlankNamesAreRefusedAndNamesAreTrimmed) {
  // There is no fixture here, so the default name has to be set by the test itself.
  Localization::Set("UI_PARTY_NAME_DEFAULT", "The Company");
  // The padded default name is refused too, which shows that trimming comes before the comparison.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"The Company", ""}, {"   ", ""}, {"", ""}, {"  The Company ", ""}, {"  Wayfarers ", "Wayfarers"}, {"A", "A"}};
  for (const auto& [typed, stored] : cases) EXPECT_EQ(PartyNameController::AcceptedName(typed), stored) << typed;
}

TEST_F(WizardTest, TheDefaultNameShowsTheWarningAndTypingSounds) {
  // Follows the same lifetime rule as in the difficulty test: the controller is destroyed before
  // the recording manager goes out of scope.
  Common::testing::RecordingAudioManager audio;
  auto* controller = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>();
  ToHeroes();
  ToItems({901, 902});
  Click("Items/ButtonContinue");
  Settle();
  // The page opens with the default name filled in, so pressing Continue without typing is the
  // case being tested.
  EXPECT_EQ(name->PartyName->value(), "The Company");
  std::vector<bool> results;
  // Added next to the wizard's own listener. The list must stay empty, since a refused name raises
  // neither Continue nor Back.
  name->MenuNavResult.Add([&](bool p) { results.push_back(p); });
  Click("PartyName/ButtonContinue");
  // The warning is shown by a routine, so some time has to pass before it can be seen.
  f.RunFor(0.5f);
  EXPECT_TRUE(name->WarningShown());
  EXPECT_TRUE(results.empty());
  // Drops the sounds of the click and the warning, so that only those caused by the two edits are
  // compared.
  audio.Clear();
  // One character more and then one less. Setting the value from code must reach the same change
  // handler as typing does.
  name->PartyName->SetValue("The Company!");
  name->PartyName->SetValue("The Company");
  Strings sounds;
  for (const auto& line : audio.CallsStartingWith("PlaySound ")) sounds.push_back(line.substr(10, line.find(' ', 10) - 10));
  EXPECT_EQ(sounds, (Strings{VARN_AudioExtension::AUDIO_INPUT_SCRIBBLE, VARN_AudioExtension::AUDIO_INPUT_ERASE}));
  ostrel::Object::DestroyImmediate(controller->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN
