/*
 * Exercises the static slot functions of SaveLoadUtility against real files on disk. The fixture
 * gives each test a folder of its own and installs it as the application's persistent data path,
 * from which the utility derives its paths. A test plants slot files, either whole records from
 * WriteSavedGame or raw text, calls the utility, then compares returned values, file contents and
 * the captured error log. Together the expectations fix the slot layout, which folder names count
 * as slots, and how listing, upgrade and restore treat files they cannot read.
 */
#include "scenario/save_load_utility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/exceptions.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/core/log_capture.h"
#include "scenario/save_records.h"
#include "scenario/services.h"

namespace MOSK::VARN {
namespace {

namespace fs = std::filesystem;
using ostrel::LogCapture;
using ostrel::LogType;
using S = SaveLoadUtility;

class SaveSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's folders.
    home = fs::path(::testing::TempDir()) / ("slots_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left under the same name; stray slots
    // would change the listings.
    fs::remove_all(home);
    fs::create_directories(home);
    ostrel::Application::SetPersistentDataPath(home.string());
  }
  void TearDown() override {
    // The path is shared by the whole process, so it is replaced before the folder it points to is
    // deleted.
    ostrel::Application::SetPersistentDataPath("");
    fs::remove_all(home);
  }
  // Creates the slot folder on demand, so writing a file is enough to make a slot. The temporary
  // stream closes at the end of the statement, which puts the text on disk before the utility
  // reads it. Binary mode keeps line ends unchanged for the byte comparisons and checksums.
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty text, not as an error.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A slot folder named `folder` holding a SavedGameA record.
  void Slot(const std::string& folder, const std::string& guid = "g") {
    // The folder is passed as text so that tests can create names such as "07", which RawSlotFile,
    // taking an index, cannot. The party name repeats the folder name to show later which folder a
    // listing entry came from.
    SerializedGame game;
    game.SlotGUID = guid;
    game.PartyName = "Party " + folder;
    Write(S::GetSaveGamesDir() + "/" + folder + "/SavedGameA", WriteSavedGame(game));
  }
  void RawSlotFile(int index, const std::string& name, const std::string& text) {
    Write(S::GetSlotIndexDir(index) + "/" + name, text);
  }

  fs::path home;
  LogCapture log;
};

TEST_F(SaveSlotsTest, PathsFollowTheSlotLayout) {
  const std::string root = home.string() + "/SavedGames";
  EXPECT_EQ(S::GetSaveGamesDir(), root);
  // The index goes into the path as plain decimal. The path functions do not refuse a negative
  // one, as the -1 case below shows.
  EXPECT_EQ(S::GetSlotIndexDir(3), root + "/3");
  EXPECT_EQ(S::GetFilePath(3, false), root + "/3/SavedGameA");
  EXPECT_EQ(S::GetBackupFilePath(3), root + "/3/SavedGameB");
  EXPECT_EQ(S::GetLogFilePath(3, false), root + "/3/LogA.txt");
  EXPECT_EQ(S::GetBackupLogFilePath(-1), root + "/-1/LogB.txt");
}

TEST_F(SaveSlotsTest, ListingReadsFolderNamesAsIndexes) {
  // Before the first save there is no SavedGames folder. The queries must answer as for zero
  // slots, and DeleteAll and UpgradeAllSaveFiles must return without throwing.
  EXPECT_TRUE(S::GetExistingIndexes(false).empty());  // no saves folder
  EXPECT_EQ(S::GetFirstFreeSlotIndex(), 0);
  EXPECT_FALSE(S::AnySaveExists());
  EXPECT_TRUE(S::GetAllSlotInfos().empty());
  S::DeleteAll();
  S::UpgradeAllSaveFiles();

  for (const char* f : {"0", "1", "3", "-1", "abc", "2x", "07", " +4"}) Slot(f);
  fs::create_directories(S::GetSaveGamesDir() + "/5");  // a folder without SavedGameA is no slot
  // "07" and " +4" read as 7 and 4, but a slot's file is looked up in its canonical folder.
  EXPECT_EQ(S::GetExistingIndexes(true), (std::vector<int>{0, 1, 3}));
  // With true the negative index is left out; with false it is listed too. Both lists are in
  // ascending order, whatever order the folders are found in.
  EXPECT_EQ(S::GetExistingIndexes(false), (std::vector<int>{-1, 0, 1, 3}));
  // 0 and 1 are taken, so the gap at 2 is returned although 3 exists.
  EXPECT_EQ(S::GetFirstFreeSlotIndex(), 2);
  Slot("7");
  Slot("4");
  // The folders "07" and "7" both parse to 7 and now both find the file in folder 7, so the
  // listing has to drop the repeat. The same goes for " +4" and "4".
  EXPECT_EQ(S::GetExistingIndexes(true), (std::vector<int>{0, 1, 3, 4, 7}));  // each once

  // An empty index means that the name must be refused.
  struct Row {
    const char* name;
    std::optional<int> index;
  };
  // Outer white space and one sign are accepted; a bare sign, a second sign, trailing letters or
  // an inner space are not. The last numbers sit at the edges of a 32-bit int: 2147483647 passes
  // and 2147483648 is refused, not wrapped. The LL suffix is there because 2147483648 does not fit
  // an int before the minus is applied.
  for (const Row& r : {Row{"0", 0}, Row{"-1", -1}, Row{"07", 7}, Row{" +4", 4}, Row{"\t9 ", 9}, Row{"abc", {}},
                       Row{"2x", {}}, Row{"", {}}, Row{"+", {}}, Row{"--1", {}}, Row{"2147483647", 2147483647},
                       Row{"-2147483648", -2147483648LL}, Row{"2147483648", {}}, Row{"1 2", {}}}) {
    EXPECT_EQ(S::ParseSlotIndex(r.name), r.index) << "'" << r.name << "'";
  }

  const auto infos = S::GetAllSlotInfos();
  EXPECT_EQ(infos.size(), 5u);  // 0, 1, 3, 4, 7
  EXPECT_EQ(infos.at(3).PartyName, "Party 3");
  EXPECT_EQ(infos.count(-1), 0u);

  // DeleteAll also removes the folder "-1", since the listing that includes negative indexes is
  // empty afterwards. Deleting a single slot whose folder is gone throws instead of passing
  // silently.
  S::DeleteAll();
  EXPECT_TRUE(S::GetExistingIndexes(false).empty());
  EXPECT_THROW(S::DeleteSlot(3), MOSK::Common::DirectoryNotFoundException);
}

TEST_F(SaveSlotsTest, BadSlotIsLoggedAndSkippedInTheListing) {
  Slot("0");
  RawSlotFile(1, "SavedGameA", R"({"SlotGUID": 12, "PartyName": "x"})");  // JSON, but a wrong type
  RawSlotFile(2, "SavedGameA", "{ truncated");
  // Slots 1 and 2 have a SavedGameA and so exist, yet one unreadable file must not cost the player
  // the rest of the listing.
  const auto infos = S::GetAllSlotInfos();
  EXPECT_EQ(infos.size(), 1u);
  EXPECT_TRUE(log.Contains(LogType::Error, "Skipping save slot 1"));
}

TEST_F(SaveSlotsTest, LoadingASaveGameRejectsBadFilesWithTheirPath) {
  Slot("0", "abc");
  auto game = S::LoadSaveGame(0, false);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->SlotGUID, "abc");
  RawSlotFile(1, "SavedGameA", R"({"CampaignId": [1]})");
  EXPECT_EQ(S::LoadSaveGame(1, false), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to read the saved game " + S::GetFilePath(1, false) + ": CampaignId"));
  // A missing file gives null just like an unreadable one, so callers have one failure result to
  // test.
  EXPECT_EQ(S::LoadSaveGame(2, true), nullptr);
}

TEST_F(SaveSlotsTest, ChecksumsInFileOrder) {
  RawSlotFile(0, "SavedGameA", "a");
  RawSlotFile(0, "SavedGameB", "b");
  RawSlotFile(0, "LogB.txt", "");
  // LogA.txt is absent here, and the list closes up around it: LogB.txt moves to position 2. An
  // empty file still gets an entry.
  const auto files = S::GetLocalFilesData(0);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].FileName, "SavedGameA");
  EXPECT_EQ(files[1].FileName, "SavedGameB");
  EXPECT_EQ(files[2].FileName, "LogB.txt");
  EXPECT_EQ(files[2].FilePath, S::GetBackupLogFilePath(0));
  EXPECT_EQ(S::GetAllFileChecksumsInSlot(0),
            (std::vector<std::string>{"0cc175b9c0f1b6a831c399e269772661", "92eb5ffee6ae2fec3ad71c777531578f",
                                      "d41d8cd98f00b204e9800998ecf8427e"}));
  RawSlotFile(1, "SavedGameB", "b");
  RawSlotFile(1, "LogB.txt", "x");
  // Without SavedGameA the slot yields no checksums at all, even though a backup and a log are
  // present.
  EXPECT_TRUE(S::GetAllFileChecksumsInSlot(1).empty());
  RawSlotFile(2, "SavedGameA", "a");
  RawSlotFile(2, "LogA.txt", "l");
  EXPECT_EQ(S::GetLocalFilesData(2).size(), 2u);
}

TEST_F(SaveSlotsTest, ReadingViewsAndTheirErrors) {
  RawSlotFile(0, "SavedGameA", R"({"PartyName": "P", "Timestamp": 42, "Other": [1]})");
  auto info = S::GetSaveDataInfo(0, false);
  // This view reports an absent SlotGUID as absent. ReadSavedGame would fill in a fresh one, which
  // would hide that the file lacks it.
  EXPECT_FALSE(info.SlotGUID.has_value());
  EXPECT_EQ(info.PartyName, "P");
  EXPECT_EQ(S::GetSaveSlotTimestamp(0, false), 42);
  EXPECT_FALSE(S::GetSaveSlotGUID(0, false).has_value());
  // Written as try and catch because the message, which must name the backup path, is checked as
  // well as the type.
  try {
    S::GetSaveDataInfo(0, true);
    FAIL() << "no error for a missing file";
  } catch (const MOSK::Common::FileNotFoundException& e) {
    EXPECT_EQ(std::string(e.what()), S::GetBackupFilePath(0) + " not found.");
  }
  RawSlotFile(1, "SavedGameA", "not json");
  // IsSaveFileValid answers false both for text that is not JSON and for a missing file, where
  // GetSaveDataInfo throws.
  EXPECT_FALSE(S::IsSaveFileValid(1, false));
  EXPECT_THROW(S::GetSaveDataInfo(1, false), ostrel::JsonError);
  EXPECT_FALSE(S::IsSaveFileValid(9, false));
}

// A SerializedGame starts with a fresh SlotGUID, so two files read separately would end up with
// different ones. The upgrade therefore has to settle one GUID for the slot and write it to both
// files.
TEST_F(SaveSlotsTest, UpgradeGivesOneGuidPerSlotAndRewritesAtomically) {
  // Slot 0: neither file has a GUID; both get the same one, unknown keys are dropped.
  RawSlotFile(0, "SavedGameA", R"({"CampaignId": 3, "Unknown": 1})");
  RawSlotFile(0, "SavedGameB", R"({"CampaignId": 2})");
  // Stands for a rewrite that was cut short; the upgrade must remove it.
  RawSlotFile(0, "SavedGameA.tmp-123-4", "half a save");
  // Slot 1: A has a GUID; B lacks one and takes A's.
  RawSlotFile(1, "SavedGameA", R"({"SlotGUID": "aaaa", "CampaignId": 3})");
  RawSlotFile(1, "SavedGameB", R"({"CampaignId": 3})");
  // Slot 2: A without GUID, no B, a stray LogB.txt.
  RawSlotFile(2, "SavedGameA", R"({"CampaignId": 5})");
  RawSlotFile(2, "LogB.txt", "[1|1|K|0]\n");
  // Slot 3: A is not JSON; B is handled anyway.
  RawSlotFile(3, "SavedGameA", "{ torn");
  RawSlotFile(3, "SavedGameB", R"({"CampaignId": 1})");
  // Slot 4: an empty GUID counts as present.
  RawSlotFile(4, "SavedGameA", R"({"SlotGUID": "", "CampaignId": 1})");
  const std::string slot4 = Read(S::GetFilePath(4, false));

  S::UpgradeAllSaveFiles();

  const auto guidA0 = S::GetSaveSlotGUID(0, false);
  ASSERT_TRUE(guidA0.has_value());
  EXPECT_EQ(guidA0->size(), 32u);
  EXPECT_EQ(S::GetSaveSlotGUID(0, true), guidA0);
  // The upgraded file holds the whole record: known values stay, the unknown key goes, and
  // AdventureData, absent before, appears with its defaults.
  const ostrel::Json a0 = ostrel::JsonUtility::Parse(Read(S::GetFilePath(0, false)));
  EXPECT_FALSE(a0.contains("Unknown"));
  EXPECT_EQ(a0["CampaignId"], 3);
  EXPECT_TRUE(a0.contains("AdventureData"));
  EXPECT_FALSE(fs::exists(S::GetSlotIndexDir(0) + "/SavedGameA.tmp-123-4"));

  EXPECT_EQ(S::GetSaveSlotGUID(1, false), "aaaa");
  EXPECT_EQ(S::GetSaveSlotGUID(1, true), "aaaa");

  EXPECT_TRUE(S::GetSaveSlotGUID(2, false).has_value());
  // A backup log without a backup save is deleted.
  EXPECT_FALSE(S::LogExists(2, true));

  EXPECT_EQ(Read(S::GetFilePath(3, false)), "{ torn");
  EXPECT_TRUE(S::GetSaveSlotGUID(3, true).has_value());

  // Nothing was missing, so the file keeps its bytes. A rewrite would show, because it would add
  // the absent fields.
  EXPECT_EQ(Read(S::GetFilePath(4, false)), slot4);
  EXPECT_NE(S::GetSaveSlotGUID(0, false), S::GetSaveSlotGUID(2, false));
}

TEST_F(SaveSlotsTest, UpgradeLeavesAWrongTypedFileAndLogsIt) {
  RawSlotFile(0, "SavedGameA", R"({"CampaignId": "three"})");
  // The file is valid JSON without a GUID, so it would be due for an upgrade, but the text in
  // CampaignId cannot be read as a number.
  const std::string before = Read(S::GetFilePath(0, false));
  S::UpgradeAllSaveFiles();
  EXPECT_EQ(Read(S::GetFilePath(0, false)), before);
  EXPECT_TRUE(log.Contains(LogType::Error, "doesn't exist or is not in json format!"));
}

TEST_F(SaveSlotsTest, RestoreFromBackupChecksTheBackupFirst) {
  SerializedGame main;
  main.SlotGUID = "slot";
  main.CampaignId = 1;
  // Copying main keeps the same SlotGUID, which marks both as one slot. The differing CampaignId
  // tells their texts apart after a restore.
  SerializedGame backup = main;
  backup.CampaignId = 2;
  const std::string mainText = WriteSavedGame(main);
  RawSlotFile(0, "SavedGameA", mainText);
  RawSlotFile(0, "LogA.txt", "[1|1|A|0]\n[1|2|B|0]\n");
  SerializedGame foreign = backup;
  foreign.SlotGUID = "other";

  struct Row {
    const char* what;
    std::string text;
  };
  const std::string whole = WriteSavedGame(backup);
  // Each backup must be refused for its own reason. The wrong-type row carries the right GUID, so
  // only its type can reject it; the foreign row is a complete record, so only its GUID can.
  for (const Row& r : {Row{"truncated", whole.substr(0, whole.size() / 2)},
                       Row{"wrong type", R"({"SlotGUID": "slot", "HeroInfo": 3})"},
                       Row{"foreign", WriteSavedGame(foreign)}, Row{"missing", ""}}) {
    if (std::string(r.what) == "missing") fs::remove(S::GetBackupFilePath(0));
    else RawSlotFile(0, "SavedGameB", r.text);
    // One line against two in LogA.txt, so a log copied before the backup was checked would show.
    RawSlotFile(0, "LogB.txt", "[1|1|A|0]\n");
    // Otherwise the message of the previous row would satisfy the check below.
    log.Clear();
    EXPECT_FALSE(S::RestoreSlotFromBackup(0)) << r.what;
    EXPECT_EQ(Read(S::GetFilePath(0, false)), mainText) << r.what;
    EXPECT_EQ(Read(S::GetLogFilePath(0, false)), "[1|1|A|0]\n[1|2|B|0]\n") << r.what;
    EXPECT_TRUE(log.Contains(LogType::Error, "Unable to restore slot 0")) << r.what;
  }

  RawSlotFile(0, "SavedGameB", whole);
  EXPECT_TRUE(S::RestoreSlotFromBackup(0));
  EXPECT_EQ(Read(S::GetFilePath(0, false)), whole);
  // Save and log are restored together: the second line, written after the backup, is gone.
  EXPECT_EQ(Read(S::GetLogFilePath(0, false)), "[1|1|A|0]\n");

  // Without a readable main file the backup still restores.
  RawSlotFile(1, "SavedGameA", "{ torn");
  RawSlotFile(1, "SavedGameB", WriteSavedGame(foreign));
  // The torn main file offers no GUID to compare, so the one in the backup is accepted. The slot
  // has no LogB.txt either, and that does not stop the restore.
  EXPECT_TRUE(S::RestoreSlotFromBackup(1));
  EXPECT_EQ(S::GetSaveSlotGUID(1, false), "other");
}

}  // namespace
}  // namespace MOSK::VARN
