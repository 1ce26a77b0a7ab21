/*
 * Runs adventure capture and restore against a fixture scene: a test sets up live objects or fills
 * a record by hand, runs one or both directions, then compares the live adventure, the record and
 * the log. The restore writes into the controller's current adventure, so one has to exist before
 * it is called. The record carries state between steps: handing the same one to a second capture
 * shows what is kept and what is refreshed. Where live values are changed or cleared before a
 * restore, a matching result must come from the record.
 */
#include "scenario/adventure_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/user_collection.h"
#include "map/section.h"
#include "map/tile.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/core/transform.h"
#include "scenario/battleboard_testing.h"
#include "scenario/game_scene_testing.h"
#include "scenario/map_adventure_testing.h"
#include "scenario/threat_event.h"

namespace MOSK::VARN {
namespace {

using testing::GameSceneFixture;
using ostrel::LogType;

class AdventureCaptureTest : public ::testing::Test {
 protected:
  // Saved groups name their enemy and bonuses by id, so the restore can rebuild them only if the
  // collection manager knows both models. Ids outside this small database, such as 555 and 99
  // further down, stand for content that cannot be found.
  AdventureCaptureTest() {
    orc = f.MakeEnemy("Orc", 3);
    orc->Armor = 1;
    // Adds 2 to a unit's maximum health: the generated orcs go from 3 to 5, the authored ones from
    // 6 to 8.
    tough = f.MakeBonus(4, 0, {}, 2);
    db_ = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    product_ = ostrel::ScriptableObject::CreateInstance<ProductModel>();
    product_->Enemies.push_back(ContentRef<EnemyModel>(orc));
    product_->ExtraEnemyBonuses.push_back(ContentRef<EnemyBonusModel>(tough));
    db_->Products.push_back(ContentRef<ProductModel>(product_.get()));
    UserCollectionManager::Initialize(db_.get());
  }
  // The manager was handed a raw pointer to the database, so it is reset in the destructor body,
  // before the members that own the database and the product are released.
  ~AdventureCaptureTest() override { UserCollectionManager::Initialize(nullptr); }

  // The adventure made last is the one RestoreAdventure fills, so calling this again gives a
  // restore an empty target.
  Adventure* NewAdventure(AdventureTypes type = AdventureTypes::Normal) {
    Adventure* a = f.MakeAdventure(f.MakeAdventureModel(type), GameSceneFixture::MakeGraph("adv", {}));
    return a;
  }
  // Capture, then through the file's text into a fresh record.
  SerializedGame SaveThroughFile(SerializedAdventure& kept) {
    // The caller's record is updated in place, while the returned game is read back from the text
    // alone. A field that does not survive the text therefore shows the value of a fresh record in
    // the checks, and edits to the returned game leave the kept record as it was.
    CaptureAdventure(kept);
    SerializedGame game;
    game.AdventureData = kept;
    const std::string text = ostrel::JsonUtility::ToJson(game, true);
    SerializedGame read;
    ostrel::JsonUtility::FromJsonOverwrite(text, read);
    return read;
  }
  // The parent matters to the captures: a threat event is saved by a path built from object names,
  // and a tile under a section moves with it.
  ostrel::GameObject* Child(ostrel::GameObject* parent, const std::string& name) {
    ostrel::GameObject* go = ostrel::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }

  // Declared first and so destroyed last, after the database and product that refer to the models
  // it made.
  GameSceneFixture f{2};
  EnemyModel* orc = nullptr;
  EnemyBonusModel* tough = nullptr;
  std::shared_ptr<VARN_Database> db_;
  std::shared_ptr<ProductModel> product_;
};

// Repeated cycles expose a bonus that is counted twice. Were the authored group saved with its
// full maximum of 8, each restore would add 2 again and give 10, 12 and 14; saving 6 gives 8 each
// time.
TEST_F(AdventureCaptureTest, GroupsWithBonusesKeepTheirMaximaOverThreeSaveAndReloadCycles) {
  Adventure* a = NewAdventure();
  EnemyGroup* generated = a->SpawnGroup(orc, 3);
  generated->Add(tough, true);
  // A wounded unit shows that current health is saved apart from the maximum: after a reload unit
  // 0 stands at 5 and unit 1 still at 2.
  generated->SetUnitHealth(1, 2);
  EnemyGroup* authored = a->SpawnGroup(orc, 2);
  authored->WasGenerated = false;
  authored->SetSpecificStats(6, 2, 1);
  // The order counts: the units first take the authored 6 as their health, and the bonus added
  // afterwards lifts them to the 8 expected after a reload.
  authored->ResetHealth(false);
  authored->Add(tough, true);
  authored->SetUniqueTokenId(Adventure::EliteBannerIds()[0]);
  a->EnemiesInPlay = {generated, authored};
  const int maxGenerated = generated->GetMaxUnitHealth(true);
  const int maxAuthored = authored->GetMaxUnitHealth(true);
  ASSERT_EQ(maxGenerated, 5);
  ASSERT_EQ(maxAuthored, 8);

  SerializedAdventure kept;
  for (int cycle = 0; cycle < 3; ++cycle) {
    SerializedGame game = SaveThroughFile(kept);
    EXPECT_EQ(game.AdventureData.EnemiesInPlay[1].SpecifiedMaxHealth, 6) << cycle;
    // A generated group saves -1 instead of a maximum, and the restore works it out again from the
    // enemy model and the bonuses.
    EXPECT_EQ(game.AdventureData.EnemiesInPlay[0].SpecifiedMaxHealth, -1) << cycle;
    // A new adventure in each cycle makes sure that the groups checked below were built from the
    // record and are not left over from the one just captured.
    a = NewAdventure();
    RestoreAdventure(game, nullptr);
    // The record that was read becomes the kept one, as after loading a game, so the next capture
    // refreshes a filled record where the first filled an empty one.
    kept = game.AdventureData;
    ASSERT_EQ(a->EnemiesInPlay.size(), 2u) << cycle;
    EnemyGroup* g0 = a->EnemiesInPlay[0].get();
    EnemyGroup* g1 = a->EnemiesInPlay[1].get();
    EXPECT_TRUE(g0->WasGenerated);
    EXPECT_FALSE(g1->WasGenerated);
    EXPECT_EQ(g0->GetMaxUnitHealth(true), maxGenerated) << cycle;
    EXPECT_EQ(g1->GetMaxUnitHealth(true), maxAuthored) << cycle;
    EXPECT_EQ(g1->GetMaxUnitArmor(false), 2) << cycle;
    EXPECT_EQ(g0->UnitStartCount(), 3);
    EXPECT_EQ(g0->GetUnitHealth(0), 5);
    EXPECT_EQ(g0->GetUnitHealth(1), 2);
    EXPECT_EQ(g1->GetUnitHealth(1), 8);
    EXPECT_EQ(g1->UniqueTokenId(), Adventure::EliteBannerIds()[0]);
    EXPECT_EQ(std::count(a->FreeEliteIds().begin(), a->FreeEliteIds().end(), Adventure::EliteBannerIds()[0]), 0);
  }
  // The test adventure has no map builder; nothing else may fail.
  for (const auto& e : f.log.entries()) {
    if (e.message.find("no map builder") == std::string::npos) {
      EXPECT_NE(e.type, LogType::Error) << e.message;
    }
  }
}

// Puts many kinds of bad value into one record, so that a fault which stopped the restore early
// would also lose the entries after it.
TEST_F(AdventureCaptureTest, MalformedRecordsRestoreTheRestWithoutACrash) {
  NewAdventure();
  SerializedGame game;
  // An unreadable objective falls back to the default text, while an unreadable rule is dropped
  // alone, so one of the two rules below reaches the display.
  game.CurrentObjective = "not a log line";
  game.CurrentAdventureRules = {"[-1|-1|RULE_A|0]\n", "garbage"};
  SerializedAdventure& r = game.AdventureData;
  // One array serves for health, armor and sorcery, so a short array is short in all three.
  auto group = [&](int id, int count, std::vector<int> health, std::vector<int> bonuses) {
    SerializedEnemyGroup s;
    s.Id = id;
    s.StartingUnitCount = count;
    s.WasGenerated = true;
    s.UniqueTokenId = -1;
    s.UnitHealth = health;
    s.UnitArmor = health;
    s.UnitSorcery = health;
    s.BonusIds = std::move(bonuses);
    return s;
  };
  // Group 0 claims 7 units and is cut to 3; group 1 claims 0 and is raised to 1. Group 2 has one
  // saved value for 3 units and an unknown bonus: unit 0 gets 2, the others keep their starting
  // health and the bonus is dropped. Enemy 555 is unknown, so that group is left out and three of
  // the four come back.
  r.EnemiesInPlay = {group(orc->Id(), 7, {1, 1, 1}, {}), group(orc->Id(), 0, {}, {}), group(orc->Id(), 3, {2}, {99}),
                     group(555, 2, {1, 1}, {})};
  r.ActiveThreatEvents = {SerializedThreatEvent("No/Such/Path", 5), SerializedThreatEvent("", 2)};
  r.ReservedEliteBanners = {1};  // a normal banner
  // A negative maximum is raised to 0.
  r.ThreatMax = -4;
  RestoreAdventure(game, nullptr);
  Adventure* a = f.controller->CurrentAdventure();
  ASSERT_EQ(a->EnemiesInPlay.size(), 3u);
  EXPECT_EQ(a->EnemiesInPlay[0]->UnitStartCount(), 3);
  EXPECT_EQ(a->EnemiesInPlay[1]->UnitStartCount(), 1);
  EXPECT_EQ(a->EnemiesInPlay[2]->GetUnitHealth(0), 2);
  EXPECT_EQ(a->EnemiesInPlay[2]->GetUnitHealth(2), orc->Health);  // short arrays: the rest keep their start
  EXPECT_EQ(a->EnemiesInPlay[2]->BonusCount(), 0);
  EXPECT_EQ(a->ThreatMax, 0);
  EXPECT_TRUE(a->ActiveThreatEvents.empty());
  EXPECT_TRUE(a->CurrentReservedEliteBannerIdList.empty());
  EXPECT_EQ(f.ui->objective, "UI_DEFAULT_OBJECTIVE");
  EXPECT_EQ(f.ui->rules.size(), 1u);
  // These are fragments of the messages, so rewording a message in the capture code means changing
  // it here as well.
  for (const char* line : {"clamped to 1..3", "Unable to find enemy with id: 555", "Unable to find enemy bonus with id: 99",
                           "are fewer than its 3 units", "Unable to find threat event GameObject at path: No/Such/Path",
                           "Unable to read the saved objective", "Unable to read the saved adventure rule",
                           "not an elite banner"})
    EXPECT_TRUE(f.log.Contains(LogType::Error, line)) << line;
}

// The pool a banner is taken from follows from its id, not from the group's bonuses. Judged by
// bonuses, the elite banner of the first row would be looked for among the normal ones and stay
// free for another group.
TEST_F(AdventureCaptureTest, FileValuesAreClampedAndBannersReservedByTheirOwnId) {
  NewAdventure();
  SerializedGame game;
  SerializedAdventure& r = game.AdventureData;
  const int elite = Adventure::EliteBannerIds()[0], normal = Adventure::NormalBannerIds()[0];
  // The first pair of numbers goes into the file, the second is expected back. Values are held to
  // 0..999: 2147483647 becomes 999, -5 and the lowest int become 0, and 2 and 1 pass unchanged.
  // The upper bound is a fixed one, as 999 is far above the orc's own maximum of 3. The lowest int
  // is written as a subtraction because 2147483648 does not fit an int literal.
  struct Row {
    int banner;
    std::vector<int> bonuses;
    int health, reduction;
    int wantHealth, wantReduction;
  };
  // An elite banner whose group lost its bonuses, a normal one whose group gained one.
  const std::vector<Row> rows = {{elite, {}, 2147483647, 2147483647, 999, 999},
                                 {normal, {tough->Id()}, -5, -2147483647 - 1, 0, 0},
                                 {-1, {}, 2, 1, 2, 1}};
  for (const Row& row : rows) {
    SerializedEnemyGroup s;
    s.Id = orc->Id();
    s.StartingUnitCount = 1;
    s.WasGenerated = true;
    s.UniqueTokenId = row.banner;
    s.BonusIds = row.bonuses;
    s.UnitHealth = {row.health};
    s.UnitArmor = {1};
    s.UnitSorcery = {0};
    s.AttackReduction = row.reduction;
    r.EnemiesInPlay.push_back(s);
  }
  RestoreAdventure(game, nullptr);
  Adventure* a = f.controller->CurrentAdventure();
  // Fatal on purpose, since the loop below indexes the restored groups by row.
  ASSERT_EQ(a->EnemiesInPlay.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a->EnemiesInPlay[i]->GetUnitHealth(0), rows[i].wantHealth);
    EXPECT_EQ(a->EnemiesInPlay[i]->AttackReduction(), rows[i].wantReduction);
  }
  // Each banner left its own pool, so no later group can take it too.
  EXPECT_EQ(std::count(a->FreeEliteIds().begin(), a->FreeEliteIds().end(), elite), 0);
  EXPECT_EQ(std::count(a->FreeNormalIds().begin(), a->FreeNormalIds().end(), normal), 0);
  EXPECT_FALSE(f.log.Contains(LogType::Error, "Trying to reserve an id that is already in use"));
  for (const char* line : {"Saved unit health of enemy", "Saved attack reduction of enemy", "2147483647 is out of range",
                           "-5 is out of range"})
    EXPECT_TRUE(f.log.Contains(LogType::Error, line)) << line;
}

TEST_F(AdventureCaptureTest, ThreatEventsAndEliteBannersComeBack) {
  Adventure* a = NewAdventure();
  ostrel::GameObject* track = Child(a->gameObject(), "Threat");
  auto* t1 = Child(track, "T1")->AddComponent<ThreatEvent>();
  t1->Threshold = 6;
  auto* t2 = Child(track, "T2")->AddComponent<ThreatEvent>();
  t2->Threshold = 9;
  // An object that a path can find but that has no ThreatEvent, for the entry added to the file
  // below.
  Child(track, "Plain");
  a->ActiveThreatEvents = {t1, t2};
  const int elite = Adventure::EliteBannerIds()[1];
  a->ReserveUniqueId(elite, true);
  a->CurrentReservedEliteBannerIdList = {elite};
  // Repeats mean something in this list, unlike in the map records: both orcs must return. The
  // list is not cleared before the restore, so a final size of 2 also shows that it is replaced;
  // appending would give 4.
  a->CurrentEnemyReserveList = {orc, orc};
  SerializedAdventure kept;
  SerializedGame game = SaveThroughFile(kept);
  ASSERT_EQ(game.AdventureData.ActiveThreatEvents.size(), 2u);
  const std::string path = game.AdventureData.ActiveThreatEvents[0].ScenePath;
  // The last 9 characters are "Threat/T1"; the front of the path depends on the objects above and
  // is not compared.
  EXPECT_EQ(path.substr(path.size() - 9), "Threat/T1");
  // The scene still has 9 for this event, so finding 11 later shows that the file's value wins.
  game.AdventureData.ActiveThreatEvents[1].ThreatValue = 11;
  // Cutting the 2 characters of "T1" and adding "Plain" gives the path of the sibling without the
  // component.
  game.AdventureData.ActiveThreatEvents.emplace_back(path.substr(0, path.size() - 2) + "Plain", 3);
  // The live values are wiped and the banner is handed back, so the restore has to bring back the
  // threshold of 6, the event list and the reservation.
  t1->Threshold = 0;
  a->ActiveThreatEvents.clear();
  a->CurrentReservedEliteBannerIdList.clear();
  a->ReturnUniqueId(elite, true);
  // Discards the calls recorded during the setup, so the list read later holds those of the
  // restore.
  f.Calls();
  RestoreAdventure(game, nullptr);
  ASSERT_EQ(a->ActiveThreatEvents.size(), 2u);
  EXPECT_EQ(a->ActiveThreatEvents[0]->Threshold, 6);
  EXPECT_EQ(a->ActiveThreatEvents[1]->Threshold, 11);
  EXPECT_TRUE(f.log.Contains(LogType::Error, "does not contain a ThreatEvent Component"));
  EXPECT_EQ(a->CurrentReservedEliteBannerIdList, std::vector<int>{elite});
  EXPECT_EQ(std::count(a->FreeEliteIds().begin(), a->FreeEliteIds().end(), elite), 0);
  EXPECT_EQ(a->CurrentEnemyReserveList.size(), 2u);
  const std::vector<std::string> calls = f.Calls();
  // The threat display has to be rebuilt along with the data. The search tests that each call was
  // made, not their order.
  for (const char* line : {"threat.reset", "threat.addMarker 6", "threat.addMarker 11"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), line), calls.end()) << line << ::testing::PrintToString(calls);
}

TEST_F(AdventureCaptureTest, BattleboardWeatherAndVisibility) {
  {
    // Without an initialised scenery a fresh record keeps its defaults.
    NewAdventure(AdventureTypes::Battleboard);
    SerializedAdventure kept;
    CaptureAdventure(kept);
    EXPECT_EQ(kept.Board1_Weather, WeatherEffect::None);
    EXPECT_EQ(kept.Board2_Weather, WeatherEffect::None);
    EXPECT_EQ(kept.BattleboardsVisibility, (std::vector<bool>{true, true}));
  }
  testing::BattleboardRig rig;
  // The capture reads the boards only once they are initialised; without this call the record
  // would keep its defaults, as in the block above.
  rig.manager->Initialize({BattleboardSettings{}, BattleboardSettings{}});
  Adventure* a = NewAdventure(AdventureTypes::Battleboard);
  // Only the second board gets weather, so a mix-up of the two boards would show.
  rig.weather->SetBoard2Effect(WeatherEffect::HeavyRain);
  SerializedAdventure kept;
  SerializedGame game = SaveThroughFile(kept);
  EXPECT_EQ(game.AdventureData.Board2_Weather, WeatherEffect::HeavyRain);
  // Clears the live weather, so the rain found after the restore comes from the record.
  rig.weather->Reset();
  game.AdventureData.BattleboardsVisibility = {true, false};
  RestoreAdventure(game, nullptr);
  EXPECT_EQ(rig.weather->GetBoard2Effect(), WeatherEffect::HeavyRain);
  f.Frames(1);
  EXPECT_EQ(rig.visuals->BoardsVisibility(), (std::array<bool, 2>{true, false}));
  // Visibility has to reach the objects too: the hidden board's own object is switched off, while
  // the right edge of the first board stays on.
  EXPECT_FALSE(rig.visuals->Modular[1]->activeSelf());
  EXPECT_TRUE(rig.visuals->RightEdge[0]->activeSelf());
  // One entry: the missing board is shown; a weather value out of range is none.
  game.AdventureData.BattleboardsVisibility = {false};
  // An enumeration read from a file can hold a number without a name, which the cast imitates.
  game.AdventureData.Board1_Weather = static_cast<WeatherEffect>(9);
  RestoreAdventure(game, nullptr);
  // The single entry hides the first board. The second was hidden by the restore before, so its
  // return shows that a missing entry counts as visible and does not keep the present state.
  EXPECT_EQ(rig.visuals->BoardsVisibility(), (std::array<bool, 2>{false, true}));
  EXPECT_EQ(rig.weather->GetBoard1Effect(), WeatherEffect::None);
  EXPECT_TRUE(f.log.Contains(LogType::Error, "instead of 2"));
  EXPECT_TRUE(f.log.Contains(LogType::Error, "out of range: 9"));
  (void)a;
}

TEST_F(AdventureCaptureTest, ASectionKeepsItsFirstPositionATileFollowsTheSecondSave) {
  NewAdventure();
  ostrel::GameObject* mapObject = ostrel::GameObject::Create("GameMap");
  auto* map = mapObject->AddComponent<Map>();
  auto* section = Child(mapObject, "Section")->AddComponent<Section>();
  section->Id = 3;
  auto model = ostrel::ScriptableObject::CreateInstance<TileModel>();
  // A tile is recorded under the HashId of its model, so two tiles of one model share an id and
  // count as repeats.
  model->HashId = 4242;
  auto* tile = Child(section->gameObject(), "Tile")->AddComponent<Tile>();
  tile->Model = model.get();
  tile->Section = section;
  section->Tiles.push_back(tile);
  map->Sections.push_back(section);
  f.controller->GameMap = map;
  section->transform()->SetPosition({1, 2, 0});
  SerializedAdventure kept;
  CaptureAdventure(kept);
  // Moving the section carries the tile along to x 5. A recorded x of 1 for either can then only
  // be from the first capture, while the tile's visibility has to follow the second.
  section->transform()->SetPosition({5, 5, 0});
  tile->gameObject()->SetActive(false);
  CaptureAdventure(kept);
  ASSERT_EQ(kept.Sections.size(), 1u);
  ASSERT_EQ(kept.Tiles.size(), 1u);
  EXPECT_EQ(kept.Sections[0].Position.x, 1);
  EXPECT_EQ(kept.Tiles[0].Id, 4242);
  EXPECT_EQ(kept.Tiles[0].SectionId, 3);
  EXPECT_FALSE(kept.Tiles[0].Visible);
  EXPECT_EQ(kept.Tiles[0].Position.x, 1);  // its place from the first save
  // Done while the model is still alive, because the tile refers to it and its owner goes at the
  // end of the scope.
  ostrel::Object::DestroyImmediate(mapObject);
}

TEST_F(AdventureCaptureTest, ASecondMapRecordOfAnIdIsLoggedAndTheFirstKept) {
  NewAdventure();
  ostrel::GameObject* mapObject = ostrel::GameObject::Create("GameMap");
  auto* map = mapObject->AddComponent<Map>();
  auto* section = Child(mapObject, "Section")->AddComponent<Section>();
  section->Id = 3;
  auto model = ostrel::ScriptableObject::CreateInstance<TileModel>();
  model->HashId = 4242;
  auto other = ostrel::ScriptableObject::CreateInstance<TileModel>();
  other->HashId = 4343;
  // Two tiles of one model (the second hidden), and a third tile whose space
  // repeats the first tile's encounter id.
  auto tile = [&](TileModel* m, ostrel::Vector3 at, std::vector<int> encounters) {
    auto* t = Child(section->gameObject(), "Tile")->AddComponent<Tile>();
    t->Model = m;
    t->Section = section;
    t->transform()->SetPosition(at);
    for (int id : encounters) {
      auto* space = Child(t->gameObject(), "Space")->AddComponent<TileSpace>();
      space->Tile = t;
      space->EncounterId = id;
      space->Node = Child(space->gameObject(), "Node")->AddComponent<GameNode>();
      space->Node->transform()->SetPosition(at);
      t->Spaces.push_back(space);
    }
    // The order in this list decides which of two tiles with one id is the first.
    section->Tiles.push_back(t);
    return t;
  };
  tile(model.get(), {1, 0, 0}, {5});
  // Hidden so that the first record, still visible afterwards, shows that a repeat does not
  // refresh it.
  tile(model.get(), {2, 0, 0}, {6})->gameObject()->SetActive(false);
  tile(other.get(), {3, 0, 0}, {7, 5});
  map->Sections.push_back(section);
  // The same section listed twice must also not have its tiles reported again: the message for
  // tile 4242 is expected once.
  map->Sections.push_back(section);
  f.controller->GameMap = map;
  SerializedAdventure kept;
  CaptureAdventure(kept);
  ASSERT_EQ(kept.Sections.size(), 1u);
  ASSERT_EQ(kept.Tiles.size(), 2u);
  EXPECT_EQ(kept.Tiles[0].Id, 4242);
  EXPECT_TRUE(kept.Tiles[0].Visible);
  EXPECT_EQ(kept.Tiles[0].Position.x, 1);
  // The second tile's space is left out with it; encounter 5 stays on the first tile.
  std::vector<int> ids;
  for (const auto& e : kept.Encounters) ids.push_back(e.Id);
  EXPECT_EQ(ids, (std::vector<int>{5, 7}));
  EXPECT_EQ(kept.Encounters[0].TileId, 4242);
  EXPECT_EQ(kept.Encounters[0].SpaceIndex, 0);
  EXPECT_EQ(kept.Encounters[0].Position.x, 1);
  for (const char* line : {"Adventure capture: a second section record with id 3; the first is kept",
                           "Adventure capture: a second tile record with id 4242; the first is kept",
                           "Adventure capture: a second encounter record with id 5; the first is kept"})
    EXPECT_EQ(f.Logged(line), 1) << line;
  // The next capture finds the same repeats and no more.
  CaptureAdventure(kept);
  EXPECT_EQ(kept.Tiles.size(), 2u);
  // The count runs over the whole test, so 2 is one message for each capture. Repeats are judged
  // within a capture; a record kept from an earlier one is not a repeat.
  EXPECT_EQ(f.Logged("a second tile record with id 4242"), 2);
  ostrel::Object::DestroyImmediate(mapObject);
}

TEST_F(AdventureCaptureTest, ASecondBattleboardRecordOfAnIdIsLoggedAndTheFirstKeptAndRestored) {
  Adventure* a = NewAdventure(AdventureTypes::Battleboard);
  auto node = [&](GameNodeTypes type, int id, float x) {
    auto* n = Child(a->gameObject(), "Node")->AddComponent<GameNode>();
    n->NodeType = type;
    // The id goes into the field that fits the type and the other two get -1: a terrain node with
    // id 2 has TerrainId 2, EncounterId -1 and UniqueTokenId -1.
    n->EncounterId = type == GameNodeTypes::Encounter ? id : -1;
    n->TerrainId = type == GameNodeTypes::Terrain ? id : -1;
    n->UniqueTokenId = type == GameNodeTypes::Darkness ? id : -1;
    n->transform()->SetPosition({x, 0, 0});
    return n;
  };
  struct Row {
    GameNodeTypes type;
    const char* kind;
  };
  const std::vector<Row> rows = {{GameNodeTypes::Encounter, "encounter"}, {GameNodeTypes::Terrain, "terrain"},
                                 {GameNodeTypes::Darkness, "token"}};
  std::vector<GameNode*> firsts;
  for (const Row& r : rows) {
    // All three kinds use id 2, which must not clash, since ids are compared within a kind. The
    // first node stands at x 1 and its repeat at x 9, so the position tells which one was
    // recorded.
    firsts.push_back(node(r.type, 2, 1));
    node(r.type, 2, 9);
  }
  SerializedAdventure kept;
  SerializedGame game = SaveThroughFile(kept);
  const SerializedAdventure& saved = game.AdventureData;
  ASSERT_EQ(saved.Encounters.size(), 1u);
  ASSERT_EQ(saved.Terrain.size(), 1u);
  ASSERT_EQ(saved.NormalTokens.size(), 1u);
  EXPECT_EQ(saved.Encounters[0].Position.x, 1);
  EXPECT_EQ(saved.Terrain[0].Position.x, 1);
  EXPECT_EQ(saved.NormalTokens[0].Position.x, 1);
  for (const Row& r : rows)
    EXPECT_EQ(f.Logged(std::string("Adventure capture: a second ") + r.kind + " record with id 2; the first is kept"), 1)
        << r.kind;

  // A file with two records of one id restores the first.
  SerializedGame file = game;
  file.AdventureData.Encounters.push_back(file.AdventureData.Encounters.front());
  file.AdventureData.Encounters.back().Position.x = 9;
  file.AdventureData.Terrain.push_back(file.AdventureData.Terrain.front());
  file.AdventureData.Terrain.back().Position.x = 9;
  file.AdventureData.NormalTokens.push_back(file.AdventureData.NormalTokens.front());
  file.AdventureData.NormalTokens.back().Position.x = 9;
  // Moved away from both recorded places: x 5 would mean nothing was restored, 9 that the second
  // record was used.
  for (GameNode* n : firsts) n->transform()->SetPosition({5, 5, 0});
  RestoreAdventure(file, nullptr);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(firsts[i]->transform()->position().x, 1) << rows[i].kind;
    EXPECT_EQ(f.Logged(std::string("Saved adventure holds a second ") + rows[i].kind + " record with id 2; the first is restored"),
              1)
        << rows[i].kind;
  }
  // Kept after the restore, the record loses its unread repeats at the next capture.
  SerializedAdventure restored = file.AdventureData;
  CaptureAdventure(restored);
  EXPECT_EQ(restored.Encounters.size(), 1u);
  EXPECT_EQ(restored.Terrain.size(), 1u);
  EXPECT_EQ(restored.NormalTokens.size(), 1u);
}

// The map builder refuses a map with a repeated section or tile; the
// restore gives it the first record of each id.
TEST(AdventureMapRestoreTest, RepeatedRecordsInAFileRestoreTheMapOfTheFirst) {
  GameSceneFixture f{2};
  testing::MapAdventure m(f);
  ASSERT_TRUE(m.Built()) << m.builder->LastErrorMessage;
  SerializedGame game;
  CaptureAdventure(game.AdventureData);
  SerializedAdventure& r = game.AdventureData;
  ASSERT_GE(r.Tiles.size(), 2u);
  ASSERT_GE(r.Encounters.size(), 1u);
  // Set by hand, as the captured value could be either. The repeat is marked hidden, so the tile's
  // visibility at the end tells which record was used.
  r.Tiles[0].Visible = true;
  // The expected ids and places are noted before the repeats are appended, so they describe the
  // first records alone.
  std::vector<std::pair<int, float>> tiles;
  for (const auto& t : r.Tiles) tiles.emplace_back(t.Id, t.Position.x);
  r.Sections.push_back(r.Sections[0]);
  r.Sections.back().Position.x += 50;
  r.Tiles.push_back(r.Tiles[0]);
  r.Tiles.back().Visible = false;
  r.Tiles.back().Position.x += 50;
  r.Encounters.push_back(r.Encounters[0]);
  r.Encounters.back().IsVisible = !r.Encounters[0].IsVisible;
  // Counted before the restore, which replaces the map; the checks below fetch the map from the
  // controller again.
  const int encounters = m.GameMap()->GetEncounterCount();
  RestoreAdventure(game, nullptr);
  f.engine.Tick(0.02f);
  EXPECT_FALSE(f.log.Contains(LogType::Error, "Cannot restore the map"));
  Map* map = f.controller->GameMap.get();
  ASSERT_NE(map, nullptr);
  std::vector<std::pair<int, float>> restored;
  for (const auto& t : r.Tiles) {
    // The repeat sits at the end of the record's list, so with two tiles noted the loop stops
    // before the third entry.
    if (restored.size() == tiles.size()) break;
    Tile* tile = map->GetTile(t.Id);
    ASSERT_NE(tile, nullptr) << t.Id;
    restored.emplace_back(t.Id, tile->transform()->position().x);
  }
  EXPECT_EQ(restored, tiles);
  EXPECT_TRUE(map->GetTile(r.Tiles[0].Id)->IsVisible());
  EXPECT_EQ(map->GetEncounterCount(), encounters);
  for (const std::string kind : {"section", "tile", "encounter"})
    EXPECT_EQ(f.Logged("Saved adventure holds a second " + kind + " record with id "), 1) << kind;
}

TEST(AdventureMapRestoreTest, ANodeWithoutAGraphWritesARecordOfDefaultsAndNullStillReads) {
  GameSceneFixture f{2};
  testing::MapAdventure m(f);
  ASSERT_TRUE(m.Built()) << m.builder->LastErrorMessage;
  SerializedGame game;
  CaptureAdventure(game.AdventureData);
  ASSERT_GE(game.AdventureData.Encounters.size(), 1u);
  const std::string text = WriteSavedGame(game);
  // The search text includes the space after the colon and so depends on the writer's layout; the
  // is_object check below tests the same rule on the record itself.
  EXPECT_EQ(text.find("\"Fsm\": null"), std::string::npos);
  for (const SerializedEncounter& e : game.AdventureData.Encounters) {
    ASSERT_TRUE(e.Fsm.is_object()) << e.Id;
    Common::SavedFsm saved;
    ostrel::JsonUtility::FromJsonOverwrite(e.Fsm.dump(), saved);
    if (e.Fsm.value("Name", std::string()).empty()) {
      // The record of a node without a graph: every field at its default.
      EXPECT_EQ(ostrel::JsonUtility::ToJsonValue(saved), ostrel::JsonUtility::ToJsonValue(Common::SavedFsm{}));
    }
  }
  // An older file's null reads, and its map restores.
  ostrel::Json json = ostrel::Json::parse(text);
  // The null is put into the parsed text by hand, because a capture writes an object even for a
  // node without a graph.
  for (auto& e : json["AdventureData"]["Encounters"]) e["Fsm"] = nullptr;
  std::optional<SerializedGame> older = ReadSavedGame(json.dump());
  ASSERT_TRUE(older.has_value());
  // Reading leaves the null as it is and does not turn it into a record of defaults, so the
  // restore has to accept both forms.
  EXPECT_TRUE(older->AdventureData.Encounters[0].Fsm.is_null());
  const int encounters = m.GameMap()->GetEncounterCount();
  RestoreAdventure(*older, nullptr);
  f.engine.Tick(0.02f);
  EXPECT_FALSE(f.log.Contains(LogType::Error, "Cannot restore the map"));
  ASSERT_NE(f.controller->GameMap.get(), nullptr);
  EXPECT_EQ(f.controller->GameMap->GetEncounterCount(), encounters);
}

}  // namespace
}  // namespace MOSK::VARN
