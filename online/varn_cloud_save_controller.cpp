/*
 * Reconciles the device's save slots with their cloud copies, matching the two by SlotGUID.
 * CoroutineCompareCloudAndLocal drives a pass: it drops local slots deleted elsewhere, settles
 * each cloud record by checksum and then by timestamp, deletes marked cloud folders, and uploads
 * the local slots left over. Downloads pass through BeforeSlotDownload, ValidateDownloadedFile and
 * AfterSlotDownload, which clear a staging folder, check what lands in it and swap it in whole.
 * The header fetch reports to the comparison through _cloudSaveInfo and _cloudSlotDataChanged.
 * After awaited transfers the coroutines compare _generation with the value they started with and
 * stop if it has moved on.
 */
#include "online/varn_cloud_save_controller.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "foundation/io_utility.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/log_once.h"
#include "platform/engine/core/type_name.h"
#include "scenario/save_records.h"

namespace MOSK::VARN::CloudSave {

namespace {

using MOSK::VARN::SaveLoadUtility;
namespace fs = std::filesystem;

// A save header or a save larger than this is no save of this game.
constexpr std::uintmax_t kMaxSaveBytes = 1'000'000;

// The flag is shared by the three panel methods below, so one warning covers whichever of them is
// called first and the rest stay quiet for the life of the process.
void WarnNoDialogs() {
  static bool warned = false;
  if (!warned) {
    warned = true;
    ostrel::Debug::LogWarning("No cloud sync dialogs are registered: the sync runs without its panels.");
  }
}

// Holds a slot's old files between the two renames in AfterSlotDownload, so that they can be moved
// back if the second one fails. Slot 3 gives "/replaced-3" under the save folder.
std::string ReplacedDirectory(int slotIndex) {
  return SaveLoadUtility::GetSaveGamesDir() + "/replaced-" + std::to_string(slotIndex);
}

// Compares the whole name, so a name that merely contains a slot file name, or carries a path in
// front of it, does not pass.
bool IsSlotFileName(const std::string& name) {
  const auto& names = MOSK::Core::CloudSave::CloudSaveController::SlotFileNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void VarnCloudSaveController::Initialize() {
  // The base is set up first; then any header left from an earlier run is dropped, so
  // CloudSaveInfo() starts out empty.
  CloudSaveController::Initialize();
  _cloudSaveInfo.reset();
}

void VarnCloudSaveController::Update() {
  // Every sync's panel goes away here once the engine is idle.
  ICloudSyncDialogs* dialogs = s_dialogs;
  if (dialogs != nullptr && dialogs->IsSyncingPanelShown() && IsSynced()) HideSyncingUI();
}

// Both the download target and the swap in AfterSlotDownload take their path from here and have to
// agree on it. Slot 3 gives "/staging-3" under the save folder.
std::string VarnCloudSaveController::StagingDirectory(int slotIndex) {
  return SaveLoadUtility::GetSaveGamesDir() + "/staging-" + std::to_string(slotIndex);
}

// --- Slots ------------------------------------------------------------------------

void VarnCloudSaveController::ClearLocalSyncedSlots() {
  // Offline or signed out, nothing is removed from the device.
  if (!HasInternetAndLoggedToKelvConnect()) return;
  const std::vector<int> existing = SaveLoadUtility::GetExistingIndexes(true);
  for (const auto& record : _cloudSlotsData) {
    if (!record.IsSynced) continue;
    // A record can still point at a local slot that no longer exists; such a record has nothing to
    // remove.
    if (std::find(existing.begin(), existing.end(), record.LocalSlotIndex) == existing.end()) continue;
    // Only a slot whose files are the cloud's leaves the device: a save made
    // since the last sync stays.
    std::vector<std::string> local;
    try {
      local = SaveLoadUtility::GetAllFileChecksumsInSlot(record.LocalSlotIndex);
    } catch (const std::exception& e) {
      ostrel::Debug::LogError(std::string("Unable to read the slot before removing it: ") + e.what());
      // A slot that can't be read can't be shown to match the cloud, so it stays, and the loop
      // goes on to the next record.
      continue;
    }
    if (!::CloudSaveTools::EqualsIgnoringOrder(local, record.GetChecksums())) continue;
    try {
      SaveLoadUtility::DeleteSlot(record.LocalSlotIndex);
    } catch (const std::exception& e) {
      ostrel::Debug::LogError(std::string("Unable to remove a synced slot: ") + e.what());
    }
  }
}

// Only starts the upload and returns; a caller that needs the result must await
// CoroutineUploadSlot itself, as the conflict branch of the comparison does.
void VarnCloudSaveController::UploadSlotData(int slotIndex) {
  std::optional<std::string> guid;
  try {
    guid = SaveLoadUtility::GetSaveSlotGUID(slotIndex, false);
  } catch (const std::exception&) {
    guid.reset();
  }
  // An exception, a missing GUID and an empty one are treated alike: cloud files are keyed by the
  // GUID, so without it there is no place to upload to.
  if (!guid || guid->empty()) {
    ostrel::Debug::LogError("Cannot find GUID for save file at index " + std::to_string(slotIndex));
    return;
  }
  StartCoroutine(CoroutineUploadSlot(slotIndex, *guid));
}

void VarnCloudSaveController::UploadAllLocalFiles() {
  for (int index = 0; index < SLOT_COUNT; ++index)
    if (SaveLoadUtility::SaveExists(index, false)) UploadSlotData(index);
}

void VarnCloudSaveController::DisplaySyncingUI() {
  if (s_dialogs == nullptr) return WarnNoDialogs();
  s_dialogs->ShowSyncingPanel();
}

void VarnCloudSaveController::HideSyncingUI() {
  if (s_dialogs == nullptr) return WarnNoDialogs();
  s_dialogs->HideSyncingPanel();
}

void VarnCloudSaveController::DisplaySyncFailedUI() {
  if (s_dialogs == nullptr) return WarnNoDialogs();
  s_dialogs->ShowSyncFailedPanel();
}

std::string VarnCloudSaveController::SlotIndexDirectory(int slotIndex) { return SaveLoadUtility::GetSlotIndexDir(slotIndex); }

std::vector<std::string> VarnCloudSaveController::GetAllSlotFilePaths(int /*slotIndex*/) {
  throw std::logic_error(ostrel::TypeName<VarnCloudSaveController>() +
                         " GetAllSlotFilePaths not needed, therefore not implemented. See "
                         "SaveLoadUtility.GetLocalFilesData instead.");
}

std::vector<MOSK::VARN::SaveLoadUtility::LocalFileData> VarnCloudSaveController::GetLocalFilesData(int slotIndex) {
  return SaveLoadUtility::GetLocalFilesData(slotIndex);
}

bool VarnCloudSaveController::HasLocalData() const { return SaveLoadUtility::AnySaveExists(); }

// Without dialogs the answer is false, because the comparison then settles a conflict without
// asking.
bool VarnCloudSaveController::WaitingForUserInput() const {
  return s_dialogs != nullptr && s_dialogs->IsConflictVisible();
}

// --- Downloads ----------------------------------------------------------------------

bool VarnCloudSaveController::ValidateDownloadedFile(const std::string& tempFilePath, const std::string& fileName,
                                                     const std::string& slotGUID) {
  // The checks run in order of cost, and each runs only if the one before passed: name, then size,
  // then content. The size check therefore comes before the file is read into memory.
  bool valid = IsSlotFileName(fileName);
  if (valid) {
    std::error_code error;
    const auto size = fs::file_size(tempFilePath, error);
    // The error code turns a missing file into an invalid one instead of an exception. The limit
    // is inclusive: 1,000,000 bytes pass, 1,000,001 do not.
    valid = !error && size <= kMaxSaveBytes;
  }
  if (valid) {
    try {
      // The log is free text, so it only has to be non-binary; the other slot files must parse as
      // a saved game.
      if (fileName.find(LOG_FILE_EXT) != std::string::npos) {
        valid = !::CloudSaveTools::IsFileBinary(tempFilePath, 1);
      } else {
        std::string why;
        const std::string text = MOSK::Common::IOUtility::ReadAllFromFile(tempFilePath);
        valid = MOSK::VARN::ReadSavedGame(text, &why).has_value();
      }
    } catch (const std::exception& e) {
      ostrel::Debug::LogError(std::string("Unable to read a downloaded file: ") + e.what());
      valid = false;
    }
  }
  if (!valid) {
    ostrel::Debug::LogError("The downloaded file " + slotGUID + "/" + fileName + " is not a valid slot file.");
    // Only the four names are slot files of ours; another key is left alone.
    if (IsSlotFileName(fileName)) {
      DeleteInvalidFile(tempFilePath, slotGUID, fileName);
    } else {
      MOSK::Common::IOUtility::DeleteFile(tempFilePath);
    }
  }
  return valid;
}

// Returning false refuses the download. The range check comes before a path is built from the
// index, and it also turns away INVALID_SLOT_INDEX (-2).
bool VarnCloudSaveController::BeforeSlotDownload(const CloudSlotData& /*record*/, int slotIndex) {
  if (slotIndex < 0 || slotIndex >= SLOT_COUNT) {
    ShowTooManyGames();
    return false;
  }
  std::error_code error;
  // Files left by an interrupted download would otherwise mix with the new ones and be swapped in
  // with them. A folder that does not exist is no error here.
  fs::remove_all(StagingDirectory(slotIndex), error);
  return true;
}

// Commits or discards the staged copy. The slot folder is untouched until the copy has passed its
// checks; then two renames exchange the folders, and each failure path removes the staging folder
// and returns false.
bool VarnCloudSaveController::AfterSlotDownload(const CloudSlotData& record, int slotIndex, bool whole) {
  const std::string staging = StagingDirectory(slotIndex);
  const std::string slot = SlotIndexDirectory(slotIndex);
  const std::string replaced = ReplacedDirectory(slotIndex);
  std::error_code error;
  // The slot takes the cloud copy only when it is whole: every file arrived
  // and the main save reads with the slot's GUID.
  if (whole) {
    std::string why;
    std::optional<std::string> text;
    try {
      text = MOSK::Common::IOUtility::ReadAllFromFile(staging + "/SavedGameA");
    } catch (const std::exception&) {
      text.reset();
    }
    auto game = text ? MOSK::VARN::ReadSavedGame(*text, &why) : std::nullopt;
    // The GUID comparison keeps a save that reads well but belongs to another slot from replacing
    // this one.
    if (!game || game->SlotGUID != record.SlotGUID) {
      ostrel::Debug::LogError("The cloud copy of slot " + record.SlotGUID + " has no readable main save; slot " +
                              std::to_string(slotIndex) + " is left as it was.");
      // Clearing the flag sends a failed check through the same cleanup as an incomplete download.
      whole = false;
    }
  }
  if (!whole) {
    fs::remove_all(staging, error);
    return false;
  }
  // A leftover folder from an earlier swap would block the rename below, since a directory can't
  // be renamed onto one that has files in it.
  fs::remove_all(replaced, error);
  const bool hadSlot = fs::exists(slot);
  if (hadSlot) {
    fs::rename(slot, replaced, error);
    // Nothing has moved yet at this point, so dropping the staged copy is enough to leave the slot
    // as it was.
    if (error) {
      ostrel::Debug::LogError("Unable to move slot " + std::to_string(slotIndex) + " aside: " + error.message());
      fs::remove_all(staging, error);
      return false;
    }
  }
  fs::rename(staging, slot, error);
  // The slot's place is empty now. The old folder moves back if there was one; a slot that was
  // empty before stays empty.
  if (error) {
    ostrel::Debug::LogError("Unable to put the cloud copy into slot " + std::to_string(slotIndex) + ": " + error.message());
    std::error_code restore;
    if (hadSlot) fs::rename(replaced, slot, restore);
    fs::remove_all(staging, restore);
    return false;
  }
  // The old files go only after the new ones are in place, because until then they are the only
  // way back.
  fs::remove_all(replaced, error);
  return true;
}

// --- Comparison ---------------------------------------------------------------------

void VarnCloudSaveController::ShowTooManyGames() {
  // BeforeSlotDownload and the comparison can both get here in one pass. The flag is set before
  // the dialogs are looked at, so the log warning is also given once; the next comparison resets
  // it.
  if (_tooManyShown) return;
  _tooManyShown = true;
  if (s_dialogs == nullptr) {
    ostrel::Debug::LogWarning("Too many games to sync them all (CLOUD_TOO_MANY_GAMES).");
    return;
  }
  s_dialogs->ShowUnableToSync("CLOUD_TOO_MANY_GAMES");
}

// Records are told apart by GUID, so a slot marked twice has its cloud folder deleted once.
void VarnCloudSaveController::MarkForDeletion(const CloudSlotData& record) {
  for (const auto& marked : _markedForDeletion)
    if (marked.SlotGUID == record.SlotGUID) return;
  _markedForDeletion.push_back(record);
}

// Removes the slots from the disk and from the caller's map. The map matters as much: what is left
// in it at the end of the comparison is uploaded, which would bring a deleted slot back to the
// cloud.
void VarnCloudSaveController::RemoveLocalSlotsMarkedForDeletion(
    std::map<int, SaveLoadUtility::SerializedSaveDataInfo>& localSlotInfos) {
  const auto& deleted = _deletedGUIDsOnCloud.GUIDs;
  for (auto it = localSlotInfos.begin(); it != localSlotInfos.end();) {
    if (std::find(deleted.begin(), deleted.end(), it->second.SlotGUID) == deleted.end()) {
      ++it;
      continue;
    }
    try {
      SaveLoadUtility::DeleteSlot(it->first);
    } catch (const std::exception& e) {
      ostrel::Debug::LogError(std::string("Unable to remove a slot deleted on another device: ") + e.what());
    }
    // The entry goes even when the files could not be deleted, so the slot is not uploaded in this
    // pass. erase returns the next entry, as the erased iterator can't be advanced.
    it = localSlotInfos.erase(it);
  }
}

std::optional<SaveLoadUtility::SerializedSaveDataInfo> VarnCloudSaveController::ReadSaveHeader(const std::string& path) {
  try {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // Caught just below, so a missing file, one that is too large and one that does not parse all
    // end as a logged error and no header.
    if (error || size > kMaxSaveBytes) throw std::runtime_error("missing or too large");
    return MOSK::Common::IOUtility::ReadJsonFromFile<SaveLoadUtility::SerializedSaveDataInfo>(path);
  } catch (const std::exception& e) {
    ostrel::Debug::LogError(std::string("The cloud main save does not read: ") + e.what());
    return std::nullopt;
  }
}

ostrel::Routine VarnCloudSaveController::CoroutineGetSaveFileOnCloud(CloudSlotData cloudSlotData) {
  // The caller tells three outcomes apart by these two members: a header is set, the changed flag
  // is set (fetched but unreadable), or neither is (the fetch failed). Both are cleared first so
  // that an earlier slot's result can't be taken for this one's.
  _cloudSaveInfo.reset();
  _cloudSlotDataChanged = false;
  const std::string guid = cloudSlotData.SlotGUID;
  const std::string key = SlotFileKey(guid, "SavedGameA");
  // A header fetch is a download like any other: a failure stays in the ledger.
  AddRequest(MOSK::Core::CloudSave::CloudSaveConstants::CLOUD_REQUEST_DOWNLOAD + key);
  ostrel::Ref<VarnCloudSaveController> self(this);
  const int generation = _generation;
  // Shared with the callback, which may run after this routine's frame is gone.
  auto fetched = std::make_shared<bool>(false);
  auto task = Backend()->DownloadObject(key, [self, generation, fetched, key](const std::string& path) {
    // A late callback, from an earlier generation or after the controller has gone, only cleans up
    // its file and leaves the current state alone.
    if (!self || self->_generation != generation) {
      MOSK::Common::IOUtility::DeleteFile(path);
      return;
    }
    *fetched = true;
    self->RemoveRequest(MOSK::Core::CloudSave::CloudSaveConstants::CLOUD_REQUEST_DOWNLOAD + key);
    self->_cloudSaveInfo = ReadSaveHeader(path);
    MOSK::Common::IOUtility::DeleteFile(path);
  });
  // With no task nothing was fetched, and the check below ends the routine with neither outcome
  // set.
  if (task) co_await task;
  if (generation != _generation || !*fetched || _cloudSaveInfo) co_return;
  // Fetched whole but unreadable: the cloud slot goes (every key), and the
  // local slot is uploaded in its place.
  _cloudSlotDataChanged = true;
  MarkForDeletion(cloudSlotData);
}

// map holds the local slots not yet settled: a match erases its entry, and the final loop uploads
// the rest. syncedCount counts the slots taken in this pass, up to SLOT_COUNT.
ostrel::Routine VarnCloudSaveController::CoroutineCompareCloudAndLocal() {
  const int generation = _generation;
  _tooManyShown = false;
  _markedForDeletion.clear();
  std::map<int, SaveLoadUtility::SerializedSaveDataInfo> map = SaveLoadUtility::GetAllSlotInfos();
  // Done before the records are walked, so that the freed slots can take downloads.
  if (_deletedGUIDsFileExists) RemoveLocalSlotsMarkedForDeletion(map);
  int syncedCount = 0;
  const std::vector<std::string> deleted = _deletedGUIDsOnCloud.GUIDs;
  // Local slots claimed by downloads of this pass.
  std::set<int> claimed;
  // claimed covers slots already given to a download that may have left no files behind. With
  // saves in 0, 1 and 3 and slot 2 claimed, the result is 4.
  auto firstFree = [&]() -> int {
    const std::vector<int> existing = SaveLoadUtility::GetExistingIndexes(true);
    for (int i = 0; i < SLOT_COUNT; ++i)
      if (std::find(existing.begin(), existing.end(), i) == existing.end() && claimed.count(i) == 0) return i;
    return INVALID_SLOT_INDEX;
  };

  // The loop walks a copy because the live records change on the way, for example through
  // RemoveFileData below. Updates therefore look the live record up again with FindCloudSlot
  // instead of writing to listed.
  const std::vector<CloudSlotData> records = _cloudSlotsData;
  for (const auto& listed : records) {
    const std::string guid = listed.SlotGUID;
    if (std::find(deleted.begin(), deleted.end(), guid) != deleted.end()) {
      // Deleted on another device: never brought back; what is left of it goes.
      MarkForDeletion(listed);
      continue;
    }
    int matched = INVALID_SLOT_INDEX;
    auto local = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.second.SlotGUID == guid; });
    bool marked = false;
    if (local != map.end()) {
      const int slot = local->first;
      if (CloudSlotData* record = FindCloudSlot(guid)) record->LocalSlotIndex = slot;
      std::vector<std::string> checksums;
      try {
        checksums = SaveLoadUtility::GetAllFileChecksumsInSlot(slot);
      } catch (const std::exception& e) {
        // The checksums stay empty after a read error, so the slot doesn't match a cloud copy that
        // has files and goes on to the timestamp comparison.
        ostrel::Debug::LogError(std::string("Unable to read a local slot: ") + e.what());
      }
      if (::CloudSaveTools::EqualsIgnoringOrder(checksums, listed.GetChecksums())) {
        if (CloudSlotData* record = FindCloudSlot(guid)) record->IsSynced = true;
        matched = slot;
        ++syncedCount;
      } else {
        co_await CoroutineGetSaveFileOnCloud(listed);
        if (generation != _generation) co_return;
        if (!_cloudSaveInfo && !_cloudSlotDataChanged) co_return;  // the fetch failed: the watchdog ends the sync
        // The local slot stays in map. The final loop uploads it once the unreadable cloud folder
        // has been deleted.
        if (_cloudSlotDataChanged) {
          marked = true;
        } else {
          int64_t localTimestamp = local->second.Timestamp;
          // On a tie the cloud wins. Cloud 200 against local 200 downloads without asking; cloud
          // 100 against local 200 is a conflict.
          if (_cloudSaveInfo->Timestamp >= localTimestamp) {
            DisplaySyncingUI();
            co_await CoroutineDownloadSlotFromS3Bucket(listed, slot);
            if (generation != _generation) co_return;
          } else {
            bool upload = true;
            if (s_dialogs != nullptr) {
              s_dialogs->ShowConflict(slot, local->second.PartyName.value_or(""), localTimestamp, _cloudSaveInfo->Timestamp);
              HideSyncingUI();
              std::optional<bool> choice;
              // Polled once a frame. A new generation or the removal of the dialogs ends the
              // routine with neither copy touched.
              while (!(choice = s_dialogs->TakeConflictChoice())) {
                co_await ostrel::NextFrame{};
                if (generation != _generation || s_dialogs == nullptr) co_return;
              }
              upload = *choice;
              s_dialogs->HideConflict();
              DisplaySyncingUI();
            } else {
              ostrel::Debug::LogWarning("No conflict dialog: the newer local copy of slot " + std::to_string(slot) +
                                        " goes to the cloud.");
            }
            if (upload) {
              // The local slot goes up first; the cloud files it lacks go after.
              co_await CoroutineUploadSlot(slot, guid);
              if (generation != _generation) co_return;
              // Cloud files are removed only if the upload did not fail; otherwise the cloud could
              // lose files without having the new copy. If the cloud lists two files and the local
              // slot has only the first, the second is deleted.
              if (_failedGUIDs.count(guid) == 0) {
                std::vector<std::string> names;
                for (const auto& f : SaveLoadUtility::GetLocalFilesData(slot)) names.push_back(f.FileName);
                for (const auto& file : listed.FilesData) {
                  if (std::find(names.begin(), names.end(), file.FileName) != names.end()) continue;
                  co_await CoroutineDeleteFileFromS3Bucket(guid, file.FileName);
                  if (generation != _generation) co_return;
                  if (CloudSlotData* record = FindCloudSlot(guid)) record->RemoveFileData(file.FileName);
                }
              }
            } else {
              co_await CoroutineDownloadSlotFromS3Bucket(listed, slot);
              if (generation != _generation) co_return;
            }
          }
          // A failed transfer leaves the record unsynced, yet the slot still counts below, since
          // it is occupied either way.
          if (CloudSlotData* record = FindCloudSlot(guid)) record->IsSynced = _failedGUIDs.count(guid) == 0;
          matched = slot;
          ++syncedCount;
        }
      }
    }
    // Without a local match, matched is still INVALID_SLOT_INDEX, which finds nothing in map, and
    // the branch below looks for a free slot. Erasing a match keeps the final loop from uploading
    // it again.
    if (map.count(matched) != 0) {
      map.erase(matched);
    } else if (!marked) {
      const CloudSlotData* record = FindCloudSlot(guid);
      if (record != nullptr && !record->IsSynced) {
        const int slot = firstFree();
        if (slot == INVALID_SLOT_INDEX) {
          ShowTooManyGames();
        } else {
          // Claimed before the download starts, so a failed one can't lead to the same slot being
          // offered to the next record.
          claimed.insert(slot);
          co_await CoroutineDownloadSlotFromS3Bucket(listed, slot);
          if (generation != _generation) co_return;
          ++syncedCount;
        }
      }
    }
  }

  // This has to come before the uploads. An unreadable cloud slot shares its GUID with the local
  // slot that replaces it, so deleting afterwards would remove the fresh upload.
  for (const auto& marked : std::vector<CloudSlotData>(_markedForDeletion)) {
    co_await CoroutineDeleteCloudSlotFolder(marked.SlotGUID);
    if (generation != _generation) co_return;
  }
  _markedForDeletion.clear();

  for (auto it = map.begin(); it != map.end();) {
    // With 8 slots counted and 3 local ones left, two are uploaded, the count reaches 10, and the
    // third brings up the message and stays on the device only.
    if (syncedCount >= SLOT_COUNT) {
      ShowTooManyGames();
      break;
    }
    // The uploads are started, not awaited, so this routine can end while they are still running.
    UploadSlotData(it->first);
    it = map.erase(it);
    ++syncedCount;
  }
}

ostrel::Routine VarnCloudSaveController::CoroutineManuallyDeleteCloudSlot(int slotIndex) {
  std::optional<std::string> guid;
  try {
    // The GUID is read first because it comes from the local files, which are deleted at the end.
    guid = SaveLoadUtility::GetSaveSlotGUID(slotIndex, false);
  } catch (const std::exception&) {
    guid.reset();
  }
  co_await CloudSaveController::CoroutineManuallyDeleteCloudSlot(guid.value_or(""));
  co_await ostrel::NextFrame{};
  // After a failure the slot stays on the device (the failure also stops this routine).
  if (!LastDeleteSucceeded()) co_return;
  try {
    // Last on purpose: a slot removed here while its cloud copy remained could be downloaded again
    // by a later comparison.
    SaveLoadUtility::DeleteSlot(slotIndex);
  } catch (const std::exception& e) {
    ostrel::Debug::LogError(std::string("Unable to remove the slot: ") + e.what());
  }
}

}  // namespace MOSK::VARN::CloudSave
