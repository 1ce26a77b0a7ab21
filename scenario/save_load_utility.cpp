/*
 * Turns slot indices into file paths and does the disk work on save slots: finding, summarising,
 * upgrading, loading, restoring and deleting them. No state is kept between calls, so the folders
 * themselves are the record of which slots exist. Paths are built from the save root down to the
 * slot folder and its files, and the operations on many slots start from the sorted index list.
 * Summary reads throw on failure, while whole-record reads return an empty result with a reason,
 * so the loops over slots catch exceptions and loading and restoring test their results.
 */
#include "scenario/save_load_utility.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "foundation/exceptions.h"
#include "foundation/io_utility.h"
#include "foundation/moskdebug.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/json_utility.h"
#include "scenario/save_records.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using MOSK::Common::IOUtility;
using MOSK::Common::MOSKDebug;

namespace {

std::string Letter(bool backup) { return backup ? "B" : "A"; }

// `error` may be null when the caller has no use for the reason. It is filled from the file layer
// if the file cannot be read, and is otherwise left to the parser.
std::optional<SerializedGame> ReadWholeRecord(const std::string& path, std::string* error) {
  std::optional<std::string> text = ostrel::File::ReadAllText(path);
  if (!text) {
    if (error != nullptr) *error = ostrel::File::LastError();
    return std::nullopt;
  }
  return ReadSavedGame(*text, error);
}

// Leftovers of an atomic write that a crash interrupted ("<file>.tmp-<pid>-<n>").
void RemoveStaleTemporaries(const std::string& slotDir) {
  // A failed delete is only logged, so one stubborn leftover does not stop the slot's upgrade.
  for (const std::string& file : ostrel::Directory::GetFiles(slotDir, "*.tmp-*")) {
    if (!ostrel::File::Delete(file))
      MOSKDebug::LogError("Unable to remove the stale temporary file " + file + ": " + ostrel::File::LastError());
  }
}

}  // namespace

// The root is asked for on each call, so a changed persistent data path applies to the next path
// built; the tests switch homes this way.
std::string SaveLoadUtility::GetSaveGamesDir() { return ostrel::Application::persistentDataPath() + "/SavedGames"; }

// The plain decimal name is what ParseSlotIndex reads back: -1 becomes "-1" and returns as -1.
std::string SaveLoadUtility::GetSlotIndexDir(int index) { return GetSaveGamesDir() + "/" + std::to_string(index); }

std::string SaveLoadUtility::GetFilePath(int index, bool isBackupFile) {
  return GetSlotIndexDir(index) + "/SavedGame" + Letter(isBackupFile);
}

std::string SaveLoadUtility::GetLogFilePath(int index, bool isBackupFile) {
  return GetSlotIndexDir(index) + "/Log" + Letter(isBackupFile) + ".txt";
}

bool SaveLoadUtility::SaveExists(int index, bool isBackupFile) {
  return IOUtility::FileExists(GetFilePath(index, isBackupFile));
}

// Passing means JSON only. LoadSaveGame can still refuse the same file for its types or values.
bool SaveLoadUtility::IsSaveFileValid(int index, bool isBackupFile) {
  return IOUtility::IsValidJsonFile(GetFilePath(index, isBackupFile));
}

bool SaveLoadUtility::LogExists(int index, bool isBackupFile) {
  return IOUtility::FileExists(GetLogFilePath(index, isBackupFile));
}

// Development slots do not count: with a save in slot -1 alone this is false.
bool SaveLoadUtility::AnySaveExists() { return !GetExistingIndexes(true).empty(); }

// " +7 " gives 7 and "-1" gives -1, while "3x", "+" and an empty name give nothing.
std::optional<int> SaveLoadUtility::ParseSlotIndex(std::string_view name) {
  // The cast matters because isspace is undefined for negative char values, which bytes of a
  // non-ASCII folder name can be.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  bool negative = false;
  if (!name.empty() && (name.front() == '+' || name.front() == '-')) {
    negative = name.front() == '-';
    name.remove_prefix(1);
  }
  // from_chars accepts a minus sign itself, so without this digit check "--5" would pass as a
  // number.
  if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) return std::nullopt;
  // Read the magnitude wide so that "-2147483648" fits.
  int64_t magnitude = 0;
  // Parsing stops at the first non-digit, so the end must be compared as well: "12a" parses 12 but
  // leaves "a" and is refused.
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), magnitude);
  if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
  const int64_t value = negative ? -magnitude : magnitude;
  // The magnitude is never negative, so negating it cannot overflow; this test then narrows the
  // range, refusing "2147483648" but keeping "-2147483648".
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int>(value);
}

std::vector<int> SaveLoadUtility::GetExistingIndexes(bool ignoreDebug) {
  std::vector<int> indexes;
  const std::string dir = GetSaveGamesDir();
  if (ostrel::Directory::Exists(dir)) {
    for (const std::string& sub : ostrel::Directory::GetDirectories(dir)) {
      std::optional<int> index = ParseSlotIndex(ostrel::Path::GetFileName(sub));
      if (!index) continue;
      // Folders "1" and "01" both parse to 1, hence the duplicate check. The save is looked for
      // under the canonical name, so "01" without a "1" beside it is not listed.
      if ((*index >= 0 || !ignoreDebug) && SaveExists(*index, false) &&
          std::find(indexes.begin(), indexes.end(), *index) == indexes.end())
        indexes.push_back(*index);
    }
  }
  // GetFirstFreeSlotIndex runs a binary search on this list and depends on the order.
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

// Slots 0, 1 and 3 give 2. A folder without a SavedGameA counts as free, and the result is not
// capped at kMaxSaveIndex.
int SaveLoadUtility::GetFirstFreeSlotIndex() {
  const std::vector<int> existing = GetExistingIndexes(true);
  int index = 0;
  while (std::binary_search(existing.begin(), existing.end(), index)) ++index;
  return index;
}

void SaveLoadUtility::DeleteAll() {
  // Development slots are included. An exception from DeleteSlot ends the loop and leaves the
  // later slots in place.
  for (int index : GetExistingIndexes(false)) DeleteSlot(index);
}

void SaveLoadUtility::DeleteSlot(int index) {
  const std::string dir = GetSlotIndexDir(index);
  if (!ostrel::Directory::Exists(dir))
    throw MOSK::Common::DirectoryNotFoundException("Could not find a part of the path '" + dir + "'.");
  if (!ostrel::Directory::Delete(dir, true))
    throw MOSK::Common::IOException("Unable to delete " + dir + ": " + ostrel::File::LastError());
}

void SaveLoadUtility::DeleteLogs(int index) {
  IOUtility::DeleteFile(GetLogFilePath(index, false));
  IOUtility::DeleteFile(GetLogFilePath(index, true));
}

std::map<int, SaveLoadUtility::SerializedSaveDataInfo> SaveLoadUtility::GetAllSlotInfos() {
  std::map<int, SerializedSaveDataInfo> infos;
  for (int index : GetExistingIndexes(true)) {
    if (!IsSaveFileValid(index, false)) continue;
    // A file can be valid JSON and still not fit the summary; catching per slot keeps the others
    // in the result.
    try {
      infos.emplace(index, GetSaveDataInfo(index, false));
    } catch (const std::exception& e) {
      MOSKDebug::LogError("Skipping save slot " + std::to_string(index) + ": " + e.what());
    }
  }
  return infos;
}

// A checksum's position depends on which files exist: without LogA.txt, SavedGameB comes second.
// Code comparing the lists must allow for that.
std::vector<SaveLoadUtility::LocalFileData> SaveLoadUtility::GetLocalFilesData(int slotIndex) {
  std::vector<LocalFileData> files;
  auto add = [&](const char* name, const std::string& path) {
    files.emplace_back(name, path, CloudSaveTools::GetFileChecksum(path));
  };
  if (!SaveExists(slotIndex, false)) return files;
  add("SavedGameA", GetFilePath(slotIndex, false));
  if (LogExists(slotIndex, false)) add("LogA.txt", GetLogFilePath(slotIndex, false));
  if (!SaveExists(slotIndex, true)) return files;
  add("SavedGameB", GetFilePath(slotIndex, true));
  if (LogExists(slotIndex, true)) add("LogB.txt", GetLogFilePath(slotIndex, true));
  return files;
}

std::vector<std::string> SaveLoadUtility::GetAllFileChecksumsInSlot(int slotIndex) {
  std::vector<std::string> sums;
  for (LocalFileData& f : GetLocalFilesData(slotIndex)) sums.push_back(std::move(f.Checksum));
  return sums;
}

SaveLoadUtility::SerializedSaveDataInfo SaveLoadUtility::GetSaveDataInfo(int slotIndex, bool isBackupFile) {
  return IOUtility::ReadJsonFromFile<SerializedSaveDataInfo>(GetFilePath(slotIndex, isBackupFile));
}

std::optional<std::string> SaveLoadUtility::GetSaveSlotGUID(int slotIndex, bool isBackupFile) {
  return GetSaveDataInfo(slotIndex, isBackupFile).SlotGUID;
}

int64_t SaveLoadUtility::GetSaveSlotTimestamp(int slotIndex, bool isBackupFile) {
  return GetSaveDataInfo(slotIndex, isBackupFile).Timestamp;
}

// Rewrites the whole record, not just the one key. If the record does not read, the file stays
// untouched and false is returned.
bool SaveLoadUtility::InjectGUID(int SlotIndex, const std::string& guid, bool isBackup) {
  const std::string path = GetFilePath(SlotIndex, isBackup);
  std::string error;
  std::optional<SerializedGame> game = ReadWholeRecord(path, &error);
  if (!game) {
    MOSKDebug::LogErrorFormat("File at path {0} doesn't exist or is not in json format!", path);
    return false;
  }
  game->SlotGUID = guid;
  IOUtility::WriteToFile(WriteSavedGame(*game), path, false);
  return true;
}

void SaveLoadUtility::UpgradeSlot(int index) {
  if (!SaveExists(index, false)) return;
  // The pattern would also match the temporary of a save in progress, so this must run before any
  // saving starts.
  RemoveStaleTemporaries(GetSlotIndexDir(index));
  const std::string guid = NewSlotGuid();
  std::optional<std::string> mainGuid;
  if (IsSaveFileValid(index, false)) {
    mainGuid = GetSaveSlotGUID(index, false);
    if (!mainGuid && InjectGUID(index, guid, false)) mainGuid = guid;
  }
  // Without a SavedGameB, a LogB.txt belongs to no save.
  if (!SaveExists(index, true)) {
    IOUtility::DeleteFile(GetLogFilePath(index, true));
    return;
  }
  // The backup is the same slot: it takes the main file's identity.
  if (IsSaveFileValid(index, true) && !GetSaveSlotGUID(index, true)) InjectGUID(index, mainGuid.value_or(guid), true);
}

void SaveLoadUtility::UpgradeAllSaveFiles() {
  for (int index : GetExistingIndexes(false)) {
    try {
      UpgradeSlot(index);
    } catch (const std::exception& e) {
      MOSKDebug::LogError("Unable to upgrade save slot " + std::to_string(index) + ": " + e.what());
    }
  }
}

std::shared_ptr<SerializedGame> SaveLoadUtility::LoadSaveGame(int index, bool isBackupFile) {
  const std::string path = GetFilePath(index, isBackupFile);
  std::string error;
  std::optional<SerializedGame> game = ReadWholeRecord(path, &error);
  if (!game) {
    MOSKDebug::LogError("Unable to read the saved game " + path + ": " + error);
    return nullptr;
  }
  // A record can parse and still hold values that cannot be resumed, so it is checked before the
  // caller gets it.
  if (!CheckSavedGameValues(*game, path, &error)) {
    MOSKDebug::LogError("Unable to resume the saved game " + path + ": " + error);
    return nullptr;
  }
  return std::make_shared<SerializedGame>(std::move(*game));
}

bool SaveLoadUtility::RestoreSlotFromBackup(int index) {
  const std::string backupPath = GetFilePath(index, true);
  std::string error;
  // Read here instead of through ReadWholeRecord because the raw text is needed again for the
  // write below.
  std::optional<std::string> backupText = ostrel::File::ReadAllText(backupPath);
  if (!backupText) error = ostrel::File::LastError();
  std::optional<SerializedGame> backup = backupText ? ReadSavedGame(*backupText, &error) : std::nullopt;
  if (!backup) {
    MOSKDebug::LogError("Unable to restore slot " + std::to_string(index) + " from its backup " + backupPath + ": " +
                        error);
    return false;
  }
  // An unreadable main save is no obstacle, since replacing it is what a restore is for; only the
  // identity comparison is skipped then.
  if (std::optional<SerializedGame> main = ReadWholeRecord(GetFilePath(index, false), nullptr)) {
    if (main->SlotGUID != backup->SlotGUID) {
      MOSKDebug::LogError("Unable to restore slot " + std::to_string(index) + ": the backup " + backupPath +
                          " belongs to another slot (" + backup->SlotGUID + ", not " + main->SlotGUID + ")");
      return false;
    }
  }
  // If the log copy throws, SavedGameA has not been touched; if the save's write throws, LogA.txt
  // may already be the backup's.
  try {
    if (LogExists(index, true)) {
      IOUtility::CopyFile(GetLogFilePath(index, true), GetLogFilePath(index, false));
    } else {
      // A missing LogB.txt does not stop the restore: the save is still replaced and the result
      // can be true.
      MOSKDebug::LogError("The backup of slot " + std::to_string(index) + " has no log; LogA.txt is kept");
    }
    // The bytes that were checked, not a second read of the file.
    IOUtility::WriteToFile(*backupText, GetFilePath(index, false), false);
  } catch (const std::exception& e) {
    MOSKDebug::LogError("Unable to restore slot " + std::to_string(index) + " from its backup: " + e.what());
    return false;
  }
  return true;
}

}  // namespace MOSK::VARN
