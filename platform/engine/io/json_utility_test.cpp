/*
 * Writes records to JSON and reads JSON back into them, comparing whole output strings, single
 * fields and the exact text of error messages. The records come first, each paired with an
 * OSTREL_FIELDS list that makes it usable with JsonUtility; the tests after them cover writing,
 * reading, number limits and damaged input. Many defaults are not zero, so a value kept from
 * before a read can be told from one that was reset. The tests share no state, as each builds its
 * own records.
 */
#include "platform/engine/io/json_utility.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace records::save {

// With no underlying type given this is an int, and it travels as its number: Wounded is written
// as 1, and the text "x" is refused with "expected integer".
enum class HeroStatus { Healthy = 0, Wounded = 1, Dead = 2 };
// The uint8_t underlying type sets the range that reading allows, so 256 and -1 are both refused
// as out of range for uint8.
enum Weather : uint8_t { None = 0, LightRain = 1, HeavyRain = 2 };

struct Role {
  // The -1 shows where list elements start from: an element read from {"XP": 9} ends with RoleId
  // -1 and XP 9.
  int RoleId = -1;
  int XP = 0;
};
// Keys are written in the order of this list, and the expected strings in the tests depend on it.
OSTREL_FIELDS(Role, RoleId, XP)

struct Hero {
  int Id = -1;
  HeroStatus Status = HeroStatus::Healthy;
  int LastStandDifficulty = 1;
  std::vector<int> HeroItemIds;
  std::vector<Role> AvailableXP;
};
OSTREL_FIELDS(Hero, Id, Status, LastStandDifficulty, HeroItemIds, AvailableXP)

struct Game {
  // Stays "fresh" when the text has no SlotGUID key, which the read tests rely on.
  std::string SlotGUID = "fresh";
  int64_t Timestamp = 0;
  int CampaignId = -2;
  bool IsHardcore = false;
  Weather Board1_Weather = None;
  std::vector<Hero> HeroInfo;
  std::vector<std::string> CurrentAdventureRules;
  Hero Leader;
  // A fixed-size list: shorter JSON arrays overwrite only the front elements, and longer ones are
  // an error.
  std::array<bool, 2> BattleboardsVisibility{true, true};
  ostrel::Vector4 CameraFocalPoint{1, 2, 3, 10};
};
OSTREL_FIELDS(Game, SlotGUID, Timestamp, CampaignId, IsHardcore, Board1_Weather, HeroInfo,
              CurrentAdventureRules, Leader, BattleboardsVisibility, CameraFocalPoint)

struct Numbers {
  // One field for each integer width and sign, plus both floating types, so that each range check
  // can be reached by name.
  int8_t I8 = 0;
  int16_t I16 = 0;
  int32_t I32 = 0;
  int64_t I64 = 0;
  uint8_t U8 = 0;
  uint16_t U16 = 0;
  uint32_t U32 = 0;
  uint64_t U64 = 0;
  float F = 0;
  double D = 0;
};
OSTREL_FIELDS(Numbers, I8, I16, I32, I64, U8, U16, U32, U64, F, D)

struct Shapes {
  ostrel::Vector2 V2;
  ostrel::Vector3 Position{1, 2, 3};
  ostrel::Vector3Int Hex{1, -2, 3};
  ostrel::Quaternion Rotation{0, 0, 0, 1};
  std::vector<std::vector<int>> Grid;
  std::map<std::string, int> Counts;
  // An empty optional is written as null, and reading null empties it again.
  std::optional<std::string> PartyName;
  // Holds a JSON value as it stands, which lets the nesting test put arrays of great depth into a
  // record.
  ostrel::Json Extra;
  ostrel::Color Tint{1, 0.5f, 0, 1};
  ostrel::Color32 Tint32{255, 128, 0, 7};
  ostrel::Rect Area{1, 2, 30, 40};
};
OSTREL_FIELDS(Shapes, V2, Position, Hex, Rotation, Grid, Counts, PartyName, Extra, Tint, Tint32, Area)

}  // namespace records::save

namespace {

using ostrel::Json;
using ostrel::JsonError;
using ostrel::JsonUtility;
using namespace records::save;

TEST(JsonUtilityWrite, EveryFieldInDeclarationOrder) {
  Game game;
  game.SlotGUID = "abc";
  game.Timestamp = 638000000000000000;
  // Aggregate initialization goes by position (Id, Status, LastStandDifficulty, HeroItemIds,
  // AvailableXP), so reordering the members of Hero changes what this line means.
  game.HeroInfo.push_back(Hero{7, HeroStatus::Wounded, 2, {1, 2}, {Role{3, 40}}});
  // Comparing the whole text pins key order, enums as numbers, empty lists as [] and whole floats
  // with a trailing ".0".
  EXPECT_EQ(JsonUtility::ToJson(game),
            R"({"SlotGUID":"abc","Timestamp":638000000000000000,"CampaignId":-2,"IsHardcore":false,)"
            R"("Board1_Weather":0,"HeroInfo":[{"Id":7,"Status":1,"LastStandDifficulty":2,"HeroItemIds":[1,2],)"
            R"("AvailableXP":[{"RoleId":3,"XP":40}]}],"CurrentAdventureRules":[],)"
            R"("Leader":{"Id":-1,"Status":0,"LastStandDifficulty":1,"HeroItemIds":[],"AvailableXP":[]},)"
            R"("BattleboardsVisibility":[true,true],"CameraFocalPoint":{"x":1.0,"y":2.0,"z":3.0,"w":10.0}})");
}

TEST(JsonUtilityWrite, PrettyPrintIndentsFourSpaces) {
  Hero hero{5, HeroStatus::Dead, 1, {9}, {}};
  EXPECT_EQ(JsonUtility::ToJson(hero, true),
            "{\n"
            "    \"Id\": 5,\n"
            "    \"Status\": 2,\n"
            "    \"LastStandDifficulty\": 1,\n"
            "    \"HeroItemIds\": [\n"
            "        9\n"
            "    ],\n"
            "    \"AvailableXP\": []\n"
            "}");
}

TEST(JsonUtilityWrite, VectorsAndQuaternionsAreObjectsOfTheirComponents) {
  Shapes shapes;
  shapes.Grid = {{1}, {}, {2, 3}};
  // The keys are given as b, a but come out as a, b, because std::map keeps them sorted.
  shapes.Counts = {{"b", 2}, {"a", 1}};
  const Json json = JsonUtility::ToJsonValue(shapes);
  EXPECT_EQ(json["V2"].dump(), R"({"x":0.0,"y":0.0})");
  EXPECT_EQ(json["Position"].dump(), R"({"x":1.0,"y":2.0,"z":3.0})");
  EXPECT_EQ(json["Hex"].dump(), R"({"x":1,"y":-2,"z":3})");
  EXPECT_EQ(json["Rotation"].dump(), R"({"x":0.0,"y":0.0,"z":0.0,"w":1.0})");
  EXPECT_EQ(json["Grid"].dump(), "[[1],[],[2,3]]");
  EXPECT_EQ(json["Counts"].dump(), R"({"a":1,"b":2})");
  EXPECT_TRUE(json["PartyName"].is_null());
  EXPECT_TRUE(json["Extra"].is_null());
  EXPECT_EQ(json["Tint"].dump(), R"({"r":1.0,"g":0.5,"b":0.0,"a":1.0})");
  EXPECT_EQ(json["Tint32"].dump(), R"({"r":255,"g":128,"b":0,"a":7})");
  EXPECT_EQ(json["Area"].dump(), R"({"x":1.0,"y":2.0,"width":30.0,"height":40.0})");

  // Each object names just one component, so the others must keep the values set in Shapes:
  // Position ends as (1, 5, 3) and Tint32.r stays 255.
  Shapes back = JsonUtility::FromJson<Shapes>(
      R"({"Position": {"y": 5}, "Hex": {"z": -9}, "Tint32": {"g": 1}, "Area": {"height": 2.5}})");
  EXPECT_EQ(back.Position.x, 1.0f);
  EXPECT_EQ(back.Position.y, 5.0f);
  EXPECT_EQ(back.Hex.z, -9);
  EXPECT_EQ(back.Tint32.g, 1);
  EXPECT_EQ(back.Tint32.r, 255);
  EXPECT_EQ(back.Area.height, 2.5f);
  std::string error;
  // The path in the message reaches into the component, one step below the record's own field.
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"Tint32": {"a": 256}})", back, &error));
  EXPECT_EQ(error, "Tint32.a: 256 is out of range for uint8");
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"Hex": {"x": 0.5}})", back, &error));
  EXPECT_EQ(error, "Hex.x: expected integer, got 0.5");
}

TEST(JsonUtilityRead, StartsFromCurrentValuesAndIgnoresUnknownKeys) {
  // Leader and CameraFocalPoint are given in part, and the unknown key holds a nested object, so
  // skipping has to cover a whole subtree.
  const Game game = JsonUtility::FromJson<Game>(
      R"({"CampaignId": 4, "Unknown": {"deep": [1, 2]}, "Leader": {"Id": 3}, "CameraFocalPoint": {"w": 5}})");
  EXPECT_EQ(game.CampaignId, 4);
  EXPECT_EQ(game.SlotGUID, "fresh");
  EXPECT_EQ(game.Timestamp, 0);
  EXPECT_EQ(game.Leader.Id, 3);
  EXPECT_EQ(game.Leader.LastStandDifficulty, 1);  // nested record read field by field
  EXPECT_EQ(game.CameraFocalPoint.x, 1.0f);
  EXPECT_EQ(game.CameraFocalPoint.w, 5.0f);
  EXPECT_EQ(game.BattleboardsVisibility, (std::array<bool, 2>{true, true}));
}

TEST(JsonUtilityRead, ListsReplaceTheWholeVectorAndElementsStartFromDefaults) {
  Hero hero;
  hero.HeroItemIds = {1, 2, 3};
  hero.AvailableXP = {Role{1, 1}, Role{2, 2}};
  // The old lists have three and two elements and the new ones have one each, so leftovers from
  // merging would show in the sizes. RoleId must be -1, not the 1 of the element that stood there
  // before.
  JsonUtility::FromJsonOverwrite(R"({"HeroItemIds": [7], "AvailableXP": [{"XP": 9}]})", hero);
  EXPECT_EQ(hero.HeroItemIds, std::vector<int>{7});
  ASSERT_EQ(hero.AvailableXP.size(), 1u);
  EXPECT_EQ(hero.AvailableXP[0].RoleId, -1);
  EXPECT_EQ(hero.AvailableXP[0].XP, 9);

  Game game;
  game.BattleboardsVisibility = {false, false};
  // Unlike a vector, the array keeps what the text does not reach: index 0 becomes true and index
  // 1 stays false.
  JsonUtility::FromJsonOverwrite(R"({"BattleboardsVisibility": [true]})", game);
  EXPECT_EQ(game.BattleboardsVisibility, (std::array<bool, 2>{true, false}));
}

TEST(JsonUtilityRead, RoundTripOfAFullRecord) {
  Game game;
  game.SlotGUID = "0123456789abcdef0123456789abcdef";
  // The lowest int64 has no positive counterpart, so code that reads the digits first and negates
  // afterwards would overflow here.
  game.Timestamp = std::numeric_limits<int64_t>::min();
  game.IsHardcore = true;
  game.Board1_Weather = HeavyRain;
  game.HeroInfo = {Hero{1, HeroStatus::Dead, 3, {4, 5}, {Role{6, 7}}}, Hero{}};
  // Brackets, quotes, a backslash and a non-ASCII letter check escaping and UTF-8 in both
  // directions.
  game.CurrentAdventureRules = {"[1|2|key|0]", "\"quoted\" \\ text ü"};
  game.Leader.AvailableXP = {Role{8, 9}};
  game.BattleboardsVisibility = {false, true};
  game.CameraFocalPoint = {0.1f, -2.5f, 1e-45f, 7.0f};
  const std::string text = JsonUtility::ToJson(game, true);
  const Game back = JsonUtility::FromJson<Game>(text);
  // Writing the copy again and comparing texts covers all listed fields without needing an
  // equality operator on the records.
  EXPECT_EQ(JsonUtility::ToJson(back, true), text);
  EXPECT_EQ(back.Timestamp, game.Timestamp);
  EXPECT_EQ(back.HeroInfo[0].Status, HeroStatus::Dead);
  EXPECT_EQ(back.CurrentAdventureRules[1], "\"quoted\" \\ text ü");
}

TEST(JsonUtilityNumbers, IntegerExtremesAreExact) {
  Numbers n;
  n.I8 = -128;
  n.I16 = -32768;
  n.I32 = std::numeric_limits<int32_t>::min();
  n.I64 = std::numeric_limits<int64_t>::min();
  n.U8 = 255;
  n.U16 = 65535;
  n.U32 = std::numeric_limits<uint32_t>::max();
  n.U64 = std::numeric_limits<uint64_t>::max();
  const std::string text = JsonUtility::ToJson(n);
  // The digits are checked in the text itself. A detour through double, which has 53 bits of
  // precision, would turn 18446744073709551615 into 18446744073709551616.
  EXPECT_NE(text.find("\"I64\":-9223372036854775808"), std::string::npos) << text;
  EXPECT_NE(text.find("\"U64\":18446744073709551615"), std::string::npos) << text;
  const Numbers back = JsonUtility::FromJson<Numbers>(text);
  EXPECT_EQ(back.I8, n.I8);
  EXPECT_EQ(back.I16, n.I16);
  EXPECT_EQ(back.I32, n.I32);
  EXPECT_EQ(back.I64, n.I64);
  EXPECT_EQ(back.U32, n.U32);
  EXPECT_EQ(back.U64, n.U64);

  // 3.0 and 2e2 are floating-point numbers to the JSON parser, yet they have no fraction and fit
  // their fields, giving 3 and 200.
  const Numbers max = JsonUtility::FromJson<Numbers>(R"({"I64": 9223372036854775807, "I32": 3.0, "U8": 2e2})");
  EXPECT_EQ(max.I64, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(max.I32, 3);  // an integral number in any form is accepted
  EXPECT_EQ(max.U8, 200);
}

// Returns the bit pattern of a float, so that comparisons are stricter than ==, which treats 0 and
// -0 as equal. The memcpy avoids the undefined behaviour of reading a float through an integer
// pointer.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(JsonUtilityNumbers, FloatsUseTheShortestTextThatRoundTrips) {
  struct Case {
    float value;
    const char* text;
  };
  // The values include the smallest subnormal, the smallest normal and the largest float. 16777217
  // is 2^24 + 1, which a float cannot hold, so the literal is already 16777216 before it is
  // written.
  const Case cases[] = {
      {0.1f, "0.1"},           {1e-45f, "1e-45"},   {FLT_MAX, "3.4028235e+38"}, {-2.5f, "-2.5"},
      {1.0f / 3.0f, "0.33333334"}, {16777217.0f, "16777216.0"}, {FLT_MIN, "1.1754944e-38"},
  };
  for (const Case& c : cases) {
    Numbers n;
    n.F = c.value;
    const Json json = JsonUtility::ToJsonValue(n);
    // The text must be the float's shortest form; widened to double first, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ(json["F"].dump(), c.text);
    const Numbers back = JsonUtility::FromJson<Numbers>(JsonUtility::ToJson(n));
    EXPECT_EQ(Bits(back.F), Bits(c.value)) << c.text;
  }
  Numbers d;
  d.D = 0.1;
  EXPECT_EQ(JsonUtility::ToJsonValue(d)["D"].dump(), "0.1");
  // The smallest positive double, which becomes 0 if any step flushes subnormals.
  d.D = 5e-324;
  EXPECT_EQ(JsonUtility::FromJson<Numbers>(JsonUtility::ToJson(d)).D, 5e-324);
}

TEST(JsonUtilityNumbers, NonFiniteValuesAreWrittenAsNamedStrings) {
  Numbers n;
  n.F = std::numeric_limits<float>::quiet_NaN();
  n.D = -std::numeric_limits<double>::infinity();
  // JSON has no number for NaN or infinity, so the writer uses strings and the reader accepts
  // those strings in number fields.
  const Json json = JsonUtility::ToJsonValue(n);
  EXPECT_EQ(json["F"], "NaN");
  EXPECT_EQ(json["D"], "-Infinity");
  const Numbers back = JsonUtility::FromJson<Numbers>(json.dump());
  // NaN is unequal to itself, so EXPECT_EQ could not be used here.
  EXPECT_TRUE(std::isnan(back.F));
  EXPECT_EQ(back.D, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(JsonUtility::FromJson<Numbers>(R"({"F": "Infinity"})").F, std::numeric_limits<float>::infinity());

  Numbers nulls;
  // Starting from 4 proves that null sets the field to 0 rather than leaving it alone.
  nulls.F = 4;
  nulls.D = 4;
  JsonUtility::FromJsonOverwrite(R"({"F": null, "D": null})", nulls);  // as other writers put NaN
  EXPECT_EQ(nulls.F, 0.0f);
  EXPECT_EQ(nulls.D, 0.0);
}

TEST(JsonUtilityRead, OptionalTextIsNullWhenAbsent) {
  Shapes shapes = JsonUtility::FromJson<Shapes>(R"({"PartyName": "Brave"})");
  EXPECT_EQ(shapes.PartyName, "Brave");
  // Null on a filled optional must clear it, whereas a missing key would have kept "Brave".
  JsonUtility::FromJsonOverwrite(R"({"PartyName": null})", shapes);
  EXPECT_FALSE(shapes.PartyName.has_value());
  EXPECT_FALSE(JsonUtility::FromJson<Shapes>("{}").PartyName.has_value());
}

// Every fault names the JSON path where it is.
TEST(JsonUtilityRead, WrongTypesThrowWithThePath) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The integer cases sit one step outside the range, such as 2147483648 for int32, whose maximum
  // is 2147483647. The last two have their fault at the root, where the path is empty and the
  // message has no prefix.
  const Case cases[] = {
      {R"({"CampaignId": "4"})", "CampaignId: expected integer, got string"},
      {R"({"CampaignId": 4.5})", "CampaignId: expected integer, got 4.5"},
      {R"({"CampaignId": true})", "CampaignId: expected integer, got boolean"},
      {R"({"CampaignId": 2147483648})", "CampaignId: 2147483648 is out of range for int32"},
      {R"({"CampaignId": -2147483649})", "CampaignId: -2147483649 is out of range for int32"},
      {R"({"CampaignId": 1e300})", "CampaignId: 1e+300 is out of range for int32"},
      {R"({"Timestamp": 9223372036854775808})", "Timestamp: 9223372036854775808 is out of range for int64"},
      {R"({"Board1_Weather": 256})", "Board1_Weather: 256 is out of range for uint8"},
      {R"({"Board1_Weather": -1})", "Board1_Weather: -1 is out of range for uint8"},
      {R"({"IsHardcore": 1})", "IsHardcore: expected boolean, got integer"},
      {R"({"SlotGUID": 12})", "SlotGUID: expected string, got integer"},
      {R"({"HeroInfo": {}})", "HeroInfo: expected array, got object"},
      {R"({"HeroInfo": [{}, {}, {"Status": "x"}]})", "HeroInfo[2].Status: expected integer, got string"},
      {R"({"HeroInfo": [{"AvailableXP": [{"XP": null}]}]})", "HeroInfo[0].AvailableXP[0].XP: expected integer, got null"},
      {R"({"HeroInfo": [3]})", "HeroInfo[0]: expected object, got integer"},
      {R"({"Leader": []})", "Leader: expected object, got array"},
      {R"({"BattleboardsVisibility": [true, false, true]})",
       "BattleboardsVisibility: expected at most 2 elements, got 3"},
      {R"({"CameraFocalPoint": {"x": "1"}})", "CameraFocalPoint.x: expected number, got string"},
      {R"({"CameraFocalPoint": [1, 2]})", "CameraFocalPoint: expected object, got array"},
      {R"([])", "expected object, got array"},
      {R"("text")", "expected object, got string"},
  };
  for (const Case& c : cases) {
    Game game;
    try {
      JsonUtility::FromJsonOverwrite(c.json, game);
      // Records a failure without leaving the loop, so one missing error does not hide the cases
      // after it.
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const JsonError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.json;
    }
  }
}

TEST(JsonUtilityRead, NumbersOutsideTheirFieldAreErrors) {
  std::string error;
  Numbers n;
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"F": 1e39})", n, &error));
  EXPECT_EQ(error, "F: 1e+39 is out of range for float");
  // As a double, 3.40282350e38 lies slightly above FLT_MAX but rounds to it, so it has to be
  // accepted. A plain comparison with FLT_MAX would refuse it.
  EXPECT_TRUE(JsonUtility::TryFromJsonOverwrite(R"({"D": 1e39, "F": 3.40282350e38})", n, &error));
  EXPECT_EQ(n.D, 1e39);
  EXPECT_EQ(n.F, FLT_MAX);
  // Too large even for double. Only the refusal is checked here, not the wording.
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"D": 1e999})", n, &error)) << n.D;
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"U64": -1})", n, &error));
  EXPECT_EQ(error, "U64: -1 is out of range for uint64");
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"F": "fast"})", n, &error));
  EXPECT_EQ(error, "F: expected number, got string");
}

TEST(JsonUtilityRead, TryLeavesTheRecordUnchangedOnError) {
  Game game;
  game.CampaignId = 9;
  game.HeroInfo = {Hero{1, HeroStatus::Healthy, 1, {}, {}}};
  std::string error;
  // The first fields read fine; the fault is further down.
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(R"({"CampaignId": 1, "HeroInfo": [], "Leader": 5})", game, &error));
  EXPECT_EQ(error, "Leader: expected object, got integer");
  // CampaignId and HeroInfo come before Leader and were read without fault, but into a copy that
  // was dropped when Leader failed.
  EXPECT_EQ(game.CampaignId, 9);
  EXPECT_EQ(game.HeroInfo.size(), 1u);
  EXPECT_TRUE(JsonUtility::TryFromJsonOverwrite(R"({"CampaignId": 1})", game, &error));
  EXPECT_EQ(game.CampaignId, 1);
}

TEST(JsonUtilityRead, InvalidTextIsAnError) {
  // Covers empty and cut-off text, a missing value, a trailing comma, a broken literal, a byte
  // that is not UTF-8, half of a surrogate pair and two values in a row.
  for (const char* text : {"", "{", R"({"a": })", "{\"CampaignId\": 1,}", "nul", "{\"a\": \"\xff\"}",
                           "{\"a\": \"\\ud800\"}", "[1] [2]"}) {
    Game game;
    std::string error;
    EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite(text, game, &error)) << text;
    // rfind with position 0 matches at the start only, so this is a prefix test.
    EXPECT_EQ(error.rfind("invalid JSON: ", 0), 0u) << error;
    EXPECT_FALSE(JsonUtility::IsValidJson(text)) << text;
  }
  // A leading UTF-8 byte order mark is accepted.
  EXPECT_TRUE(JsonUtility::IsValidJson("\xEF\xBB\xBF{\"a\": [1, 2.5, \"x\"]}"));
}

TEST(JsonUtilityRead, DeepNestingIsRejectedWithoutCrashing) {
  // The enclosing object is level 1, so the 256th bracket makes 257 levels and the scan stops
  // there, before the recursive reading of the value begins.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string error;
  Shapes shapes;
  EXPECT_FALSE(JsonUtility::TryFromJsonOverwrite("{\"Extra\": " + deep + "}", shapes, &error));
  EXPECT_EQ(error, "invalid JSON: nested deeper than 256 levels");

  // Brackets inside strings do not count; nesting within the limit is kept as it stands.
  const std::string fine = std::string(200, '[') + "\"[[[[{{{{\\\"\"" + std::string(200, ']');
  // One object and 200 arrays make 201 levels. The escaped quote inside the string checks that the
  // depth scan does not take it for the string's end.
  ASSERT_TRUE(JsonUtility::TryFromJsonOverwrite("{\"Extra\": " + fine + "}", shapes, &error)) << error;
  EXPECT_EQ(shapes.Extra.dump(), fine);
}

// Truncations and byte changes of a valid document either read or throw JsonError.
TEST(JsonUtilityRead, DamagedDocumentsNeverCrash) {
  Game game;
  game.HeroInfo = {Hero{1, HeroStatus::Wounded, 2, {3}, {Role{4, 5}}}};
  const std::string text = JsonUtility::ToJson(game, true);
  // Mostly characters with a meaning in JSON, as these change the structure or a value's type
  // rather than just the content of a string.
  const char replacements[] = {'"', '{', '}', '[', ']', ',', ':', '9', '-', 'x', '\\', '.', 'e'};
  // For each position the text is once cut off there and once changed to each replacement, always
  // starting from an undamaged copy.
  for (size_t i = 0; i < text.size(); ++i) {
    Game copy;
    JsonUtility::TryFromJsonOverwrite(std::string_view(text).substr(0, i), copy);
    for (char r : replacements) {
      std::string damaged = text;
      damaged[i] = r;
      Game target;
      // Only JsonError is expected. Another exception type would leave the loop and fail the test.
      try {
        JsonUtility::FromJsonOverwrite(damaged, target);
      } catch (const JsonError&) {
      }
    }
  }
  SUCCEED();
}

}  // namespace
