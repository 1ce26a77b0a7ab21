#pragma once
// Where the save slots live and how their files are named:
//   <persistent>/SavedGames/<index>/SavedGameA   the save (SavedGameB: the backup)
//   <persistent>/SavedGames/<index>/LogA.txt     the message log (LogB.txt: its backup copy)
// User slots are 0 and up; negative indices are development slots.
//
// Every whole-file write here replaces the file atomically, so a crash leaves
// either the old or the new file. Files read from a slot are never trusted: a
// slot whose files do not read is logged and skipped, never fatal.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "platform/engine/io/reflection.h"

namespace MOSK::VARN {

struct SerializedGame;

class SaveLoadUtility {
 public:
  static constexpr int kEditorSaveIndex = -1;
  static constexpr int kMaxSaveIndex = 10;

  // A reading view of a save: three keys only, no defaults of its own.
  struct SerializedSaveDataInfo {
    std::optional<std::string> SlotGUID;
    std::optional<std::string> PartyName;
    int64_t Timestamp = 0;
  };

  struct LocalFileData {
    std::string FileName;
    std::string FilePath;
    std::string Checksum;
    LocalFileData(std::string fileName, std::string filePath, std::string checksum)
        : FileName(std::move(fileName)), FilePath(std::move(filePath)), Checksum(std::move(checksum)) {}
  };

  static std::string GetFilePath(int index, bool isBackupFile);
  static std::string GetBackupFilePath(int index) { return GetFilePath(index, true); }
  static std::string GetLogFilePath(int index, bool isBackupFile);
  static std::string GetBackupLogFilePath(int index) { return GetLogFilePath(index, true); }
  static std::string GetSaveGamesDir();
  static std::string GetSlotIndexDir(int index);

  static bool SaveExists(int index, bool isBackupFile);
  // The file opens and parses as JSON; false on any failure.
  static bool IsSaveFileValid(int index, bool isBackupFile);
  static bool LogExists(int index, bool isBackupFile);
  static bool AnySaveExists();
  // Slots with a SavedGameA, ascending; development slots only without ignoreDebug.
  static std::vector<int> GetExistingIndexes(bool ignoreDebug);
  static int GetFirstFreeSlotIndex();
  static void DeleteAll();
  // Throws DirectoryNotFoundException for a slot folder that does not exist.
  static void DeleteSlot(int index);
  static void DeleteLogs(int index);
  // The user slots whose SavedGameA reads; others are logged and left out.
  static std::map<int, SerializedSaveDataInfo> GetAllSlotInfos();
  // A, LogA (when present), then B and LogB (when present) when B exists; empty without A.
  static std::vector<std::string> GetAllFileChecksumsInSlot(int slotIndex);
  static std::vector<LocalFileData> GetLocalFilesData(int slotIndex);

  // Once at start-up: gives every save file without a SlotGUID the slot's GUID
  // (a backup takes the main file's when it has one), drops a stray LogB.txt
  // and removes stale temporary files. A slot that fails is logged and skipped.
  static void UpgradeAllSaveFiles();

  // Throws FileNotFoundException "<path> not found." for a missing file and
  // JsonError for one that does not read.
  static SerializedSaveDataInfo GetSaveDataInfo(int slotIndex, bool isBackupFile);
  static std::optional<std::string> GetSaveSlotGUID(int slotIndex, bool isBackupFile);
  static int64_t GetSaveSlotTimestamp(int slotIndex, bool isBackupFile);

  // The whole record of a save file, for resuming it; null, with the path and
  // the reason logged, for a file that is missing, not JSON or wrongly typed.
  static std::shared_ptr<SerializedGame> LoadSaveGame(int index, bool isBackupFile);

  // Replaces the slot's main files by its backup, for the saved-games screen.
  // The backup must read as a whole record carrying the main file's GUID (when
  // the main file reads); otherwise nothing is touched and false is returned.
  // LogB.txt replaces LogA.txt first, then SavedGameB replaces SavedGameA, each
  // atomically, so a crash in between leaves a readable main save. The message
  // log's stream must not be open on the slot (a replaced LogA.txt would take
  // no further lines).
  static bool RestoreSlotFromBackup(int index);

  // The folder name as a slot index: surrounding white space and a sign are
  // accepted, anything else after the digits is not.
  static std::optional<int> ParseSlotIndex(std::string_view name);

 private:
  static bool InjectGUID(int SlotIndex, const std::string& guid, bool isBackup);
  static void UpgradeSlot(int index);
};

OSTREL_FIELDS(SaveLoadUtility::SerializedSaveDataInfo, SlotGUID, PartyName, Timestamp)

}  // namespace MOSK::VARN
