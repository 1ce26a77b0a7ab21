/*
 * Checks the save record as text and as live game state. The SaveRecordsTest cases write records
 * with WriteSavedGame and read them with ReadSavedGame, covering the exact output, the defaults
 * and the refusal of bad input. The GameSerializerTest cases run GameSerializer against a
 * controller with a current adventure and check what Save captures and what Load puts back for
 * each scene. Threat limits of 1, 9 and 99 serve as markers that show which side a value came
 * from.
 */
#include "scenario/save_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/core/engine.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/core/log_capture.h"
#include "platform/graphs/fsm_variables.h"
#include "content/models.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/scriptable_object.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/game_serializer.h"

namespace MOSK::VARN {
namespace {

using MOSK::Common::SavedFsm;
using MOSK::Common::SavedFsmInt;
using ostrel::LogCapture;
using ostrel::LogType;

// Fills the record with fixed values, mostly different from the defaults, so that a field lost in
// writing or reading shows up. A change here changes the written text and so requires a new golden
// file.
SerializedGame FullRecord() {
  SerializedGame g;
  // Set by hand because the default is a fresh GUID, which would make the text differ on each run.
  g.SlotGUID = "0123456789abcdef0123456789abcdef";
  g.Timestamp = 638400000000000000;
  g.CampaignId = 3;
  g.CurrentAdventureId = 12;
  g.PartyName = "The Lanterns";
  // Holds a backslash and a line end, both of which JSON has to escape.
  g.CurrentObjective = "[-1|-1|OBJ_FIND|1|10|0|the \\| well|0]\n";
  g.RestTextOverride = "";
  g.CampaignDifficulty = 1;
  g.IsHardcore = true;
  g.LastStandsFailed = 2;
  g.overrideCutsceneId = 4;
  g.LastUsedSeed = 77;
  SerializedHero hero(5);
  hero.Status = 1;
  hero.LastStandDifficulty = 3;
  hero.RoleId = 2;
  hero.Corruption = 4;
  hero.HeroItemIds = {10, 11};
  hero.UnlockedTitleIds = {1};
  hero.EquippedSkillIds = {7, 8};
  hero.AvailableXP = {SerializedRole(2, 5), SerializedRole(3, -1)};
  // The second hero has nothing but its id, so the golden file also shows a hero's defaults.
  g.HeroInfo = {hero, SerializedHero(6)};
  // The repeated 20 must survive: the list is not a set.
  g.ItemIds = {10, 20, 20};
  g.ProductIds = {1};
  g.CompletedAdventureIds = {3, 7};
  g.AlternativeAdventureIds = {8};
  g.UsedEncounterIds = {100};
  g.UsedEncounterGroupIds = {5};
  g.UnlockedChainEncounterIds = {9};
  g.CurrentAdventureRules = {"[-1|-1|RULE_A|0]\n"};
  g.CurrentScene = Scene::Game;
  SerializedAdventure& a = g.AdventureData;
  a.SceneData.FSMSaveData.push_back(SavedFsm{"FSM", "Adventure/Node", "Idle", {}, {SavedFsmInt("Count", 2)}, {}, {}, {}});
  a.SceneData.TransformSaveData.push_back({"Adventure/Node", {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}});
  SerializedEncounter e(40, 1234, 2);
  e.Position = {1.5f, 0, -2};
  e.IsVisible = true;
  e.NodeType = 2;
  e.TokenType = 6;
  a.Encounters = {e};
  a.Terrain = {SerializedTerrain(3)};
  a.NormalTokens = {SerializedToken(8)};
  SerializedTile t(1234, 0);
  t.Visible = true;
  t.StartHexGlobalCoord = {1, -1, 0};
  a.Tiles = {t};
  a.Sections = {SerializedSection(0)};
  SerializedEnemyGroup group;
  group.Id = 30;
  group.StartingUnitCount = 2;
  group.UnitHealth = {3, 2};
  group.UnitArmor = {1, 0};
  group.UnitSorcery = {0, 0};
  group.BonusIds = {4};
  a.EnemiesInPlay = {group};
  a.ActiveThreatEvents = {SerializedThreatEvent("Adventure/Threat/T1", 6)};
  a.ReservedEnemyIds = {30, 30};
  a.ReservedEliteBanners = {7};
  a.ThreatMax = 15;
  a.CameraFocalPoint = {1, 0, 2, 0.5f};
  a.Board2_Weather = WeatherEffect::HeavyRain;
  a.BattleboardsVisibility = {true, false};
  g.GlobalVarData.IntVars = {SavedFsmInt("Round", 3)};
  return g;
}

// A missing file reads as an empty text, so an absent golden file shows up as a failed comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SaveRecordsTest, FullRecordMatchesTheGoldenFileAndReadsBack) {
  const std::string text = WriteSavedGame(FullRecord());
  const std::string golden = "testdata/full_record.json";
  // With the variable set, the golden file is replaced by the current output first, and the
  // comparison below then matches by construction. The path is relative, so the test has to run
  // from the folder that contains testdata.
  if (std::getenv("VARN_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << text;
  EXPECT_EQ(text, ReadFile(golden));
  auto read = ReadSavedGame(text);
  ASSERT_TRUE(read.has_value());
  // Comparing the second text with the first covers the written fields without needing an equality
  // operator. A field missing from the OSTREL_FIELDS lists would not appear in either text.
  EXPECT_EQ(WriteSavedGame(*read), text);
}

TEST(SaveRecordsTest, AbsentValuesAreWrittenAsEmptyTextsListsAndDefaultRecords) {
  SerializedGame g;
  const ostrel::Json json = ostrel::JsonUtility::Parse(WriteSavedGame(g));
  EXPECT_EQ(json["PartyName"], "");
  EXPECT_TRUE(json["HeroInfo"].is_array());
  EXPECT_TRUE(json["AdventureData"]["Encounters"].is_array());
  // This list does not default to empty: both entries start as true.
  EXPECT_EQ(json["AdventureData"]["BattleboardsVisibility"], ostrel::Json::parse("[true, true]"));
  EXPECT_TRUE(json["GlobalVarData"]["IntVars"].is_array());
  EXPECT_EQ(json["overrideCutsceneId"], -1);
  EXPECT_EQ(json["SlotGUID"].get<std::string>().size(), 32u);
}

TEST(SaveRecordsTest, MissingKeysTakeDefaultsUnknownKeysAreIgnoredWrongTypesRejectTheFile) {
  // The hero has only an Id, which shows that defaults also fill gaps inside nested records, not
  // just at the top level.
  auto read = ReadSavedGame(R"({"CampaignId": 4, "HeroInfo": [{"Id": 9}], "FutureKey": {"x": 1}})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->CampaignId, 4);
  EXPECT_EQ(read->CurrentAdventureId, -1);
  EXPECT_EQ(read->overrideCutsceneId, -1);
  EXPECT_EQ(read->SlotGUID.size(), 32u);  // a fresh one
  ASSERT_EQ(read->HeroInfo.size(), 1u);
  EXPECT_EQ(read->HeroInfo[0].Id, 9);
  EXPECT_EQ(read->HeroInfo[0].LastStandDifficulty, 1);
  EXPECT_EQ(read->HeroInfo[0].RoleId, -1);
  EXPECT_EQ(read->AdventureData.BattleboardsVisibility, (std::vector<bool>{true, true}));

  struct Row {
    const char* text;
    const char* why;
  };
  // Each text must be refused, with a reason that names the field or the fault. Types are not
  // converted: "4" is no number, 1 is no bool and 1.5 is no integer. List positions count from 0,
  // so the "x" is ItemIds[1]. 99999999999 is beyond a 32-bit int and is refused, not wrapped.
  for (const Row& row : {Row{R"({"CampaignId": "4"})", "CampaignId"}, Row{R"({"HeroInfo": {}})", "HeroInfo"},
                         Row{R"({"ItemIds": [1, "x"]})", "ItemIds[1]"}, Row{R"({"IsHardcore": 1})", "IsHardcore"},
                         Row{R"({"Timestamp": 1.5})", "Timestamp"}, Row{R"([1, 2])", "not a JSON object"},
                         Row{R"({"CampaignId": 4)", ""}, Row{R"({"CampaignId": 99999999999})", "CampaignId"}}) {
    // Declared inside the loop, so a reason left by an earlier row cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(ReadSavedGame(row.text, &error).has_value()) << row.text;
    EXPECT_NE(error.find(row.why), std::string::npos) << error;
  }
}

TEST(SaveRecordsTest, TimesAnAdventureIsLogged) {
  SerializedGame g;
  g.CompletedAdventureIds = {3, 7, 7};
  g.CurrentAdventureId = 7;
  // Two completed plays plus the current one. Once 8 is current, 7 falls back to 2, and 8 counts 1
  // without ever being completed.
  EXPECT_EQ(g.GetAmountOfTimeAdventureIsLogged(7), 3);
  g.CurrentAdventureId = 8;
  EXPECT_EQ(g.GetAmountOfTimeAdventureIsLogged(7), 2);
  EXPECT_EQ(g.GetAmountOfTimeAdventureIsLogged(8), 1);
  EXPECT_EQ(g.GetAmountOfTimeAdventureIsLogged(1), 0);
}

// Sets up the smallest scene these tests need: a controller whose current adventure has a model
// with id 12.
class GameSerializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game controller's current adventure names the record's adventure.
    controllerObject = ostrel::GameObject::Create("GameController");
    auto* controller = controllerObject->AddComponent<GameController>();
    model = ostrel::ScriptableObject::CreateInstance<AdventureModel>();
    model->_id = 12;
    adventureObject = ostrel::GameObject::Create("Adventure");
    auto* adventure = adventureObject->AddComponent<Adventure>();
    // A plain pointer; the fixture's shared_ptr keeps the model alive for as long as the adventure
    // exists.
    adventure->Model = model.get();
    controller->SetCurrentAdventure(adventure);
    // Captured into the record by a game-scene save.
    adventure->ThreatMax = 1;
    this->adventure = adventure;
  }
  void TearDown() override {
    // Both objects are destroyed here because the engine member is still alive during TearDown.
    ostrel::Object::DestroyImmediate(adventureObject);
    ostrel::Object::DestroyImmediate(controllerObject);
  }
  // Declared first, so it is built before the other members and destroyed after them, including
  // the model.
  ostrel::Engine engine;
  ostrel::GameObject* controllerObject = nullptr;
  ostrel::GameObject* adventureObject = nullptr;
  std::shared_ptr<AdventureModel> model;
  Adventure* adventure = nullptr;
};

TEST_F(GameSerializerTest, RestKeepsAndGameReplacesTheAdventureRecord) {
  GameSerializer serializer;
  serializer.SerializedGame = std::make_shared<SerializedGame>();
  // 99 marks the stored record, against 1 in the live adventure, so the result tells whether Save
  // captured the adventure again.
  serializer.SerializedGame->AdventureData.ThreatMax = 99;
  serializer.SerializedGame->ProductIds = {7};
  auto* rest = serializer.Save(Scene::Rest);
  EXPECT_EQ(rest->AdventureData.ThreatMax, 99);
  EXPECT_EQ(rest->CurrentScene, Scene::Rest);
  EXPECT_TRUE(rest->ProductIds.empty());  // refilled from the (here empty) collection
  // A rest save names no adventure, even though the controller still has one with id 12.
  EXPECT_EQ(rest->CurrentAdventureId, -1);
  EXPECT_GT(rest->Timestamp, 0);
  auto* game = serializer.Save(Scene::Game);
  // The game-scene save replaced the stored 99 with the live value, and the id now comes from the
  // adventure's model.
  EXPECT_EQ(game->AdventureData.ThreatMax, 1);
  EXPECT_EQ(game->CurrentAdventureId, 12);
  EXPECT_EQ(game->CurrentScene, Scene::Game);
  EXPECT_EQ(game, serializer.SerializedGame.get());  // the same record stays bound
}

TEST_F(GameSerializerTest, LoadRestoresGlobalsBindsAndNamesAnUnknownScene) {
  LogCapture log;
  // The live value 1 differs from the 5 in the record, so the check below can only pass if Load
  // restored it.
  auto round = ostrel::graphs::FsmVariables::GlobalVariables().Add<int>("Round", 1);
  auto record = std::make_shared<SerializedGame>();
  record->GlobalVarData.IntVars = {SavedFsmInt("Round", 5)};
  record->CurrentScene = Scene::Titlescreen;
  // Only a game-scene load restores the adventure (its threat limit here).
  record->AdventureData.ThreatMax = 9;
  GameSerializer serializer;
  // A scene that cannot be resumed is logged by name, but the globals are still restored and the
  // record is still bound.
  serializer.Load(record, Scene::Titlescreen);
  EXPECT_EQ(round->Value(), 5);
  EXPECT_EQ(serializer.SerializedGame, record);
  EXPECT_TRUE(log.Contains(LogType::Error, "Unknown saved scene: Titlescreen"));
  // Must come before the game-scene load: once that has set the limit to 9, this check for an
  // untouched 1 would no longer work.
  serializer.Load(record, Scene::Rest);
  EXPECT_EQ(adventure->ThreatMax, 1);
  serializer.Load(record, Scene::Game);
  EXPECT_EQ(adventure->ThreatMax, 9);
}

}  // namespace
}  // namespace MOSK::VARN
