/*
 * Runs the syncs as coroutines on one component that share the slot records, the request ledger
 * and the `_isSyncing` flag. A full sync waits for the session, lists the bucket, reads the
 * deletion list, then downloads, uploads or compares, and last folds the uploaded records into
 * `_cloudSlotsData`. A per-slot sync and a manual delete wait for the flag and then take it
 * themselves. After a `co_await` the routines compare `_generation` with the value they started
 * with, since a reset may have emptied the shared state meanwhile. Problems with single files go
 * into `_failedGUIDs`; requests that never complete are left to the watchdog.
 */
#include "online/cloud_save_controller.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "foundation/io_utility.h"
#include "foundation/mosktools.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/time.h"

namespace MOSK::Core::CloudSave {

namespace {

constexpr const char* kAwsTimeOutMessage = "AWS initialization timed out after 10 seconds.";
// A deletion list larger than this is not a list this system wrote.
constexpr std::uintmax_t kMaxDeletedGUIDsBytes = 1'000'000;
constexpr std::size_t kMaxDeletedGUIDs = 10'000;

// Looks for forward slashes only, so a path must go through `ForceForwardSlashes` first.
// "saves/0/LogA.txt" gives "LogA.txt", and a path without a slash comes back whole.
std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Twelve characters drawn from 36 plus ".tmp", so each list upload writes to a name of its own.
// The engine is seeded once and keeps its state between calls.
std::string RandomFileName() {
  static std::mt19937_64 engine{std::random_device{}()};
  static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name;
  for (int i = 0; i < 12; ++i) name += digits[engine() % 36];
  return name + ".tmp";
}

const CloudMetadata& UploadMetadata() {
  static const CloudMetadata metadata{{"x-amz-meta-title", ""}};
  return metadata;
}

// Files of a record from this sync into the record the list keeps: a file of
// the same name takes the new checksum and time, others are appended.
void MergeInto(CloudSlotData& target, const CloudSlotData& source) {
  for (const auto& file : source.FilesData) {
    // Matching is by name alone. A target with SavedGameA at c1 and LogA.txt at c2, given a source
    // with only LogA.txt at c3, ends with c1 and c3: files the sync did not touch keep their
    // checksums.
    auto it = std::find_if(target.FilesData.begin(), target.FilesData.end(),
                           [&](const CloudFileData& f) { return f.FileName == file.FileName; });
    if (it != target.FilesData.end()) {
      it->CheckSum = file.CheckSum;
      it->LastTimeSaved = file.LastTimeSaved;
    } else {
      target.FilesData.push_back(file);
    }
  }
  // A listing creates records with index -2, which must not overwrite a slot index already known;
  // -1 and above are taken over.
  if (source.LocalSlotIndex >= -1) target.LocalSlotIndex = source.LocalSlotIndex;
}

}  // namespace

const std::vector<std::string>& CloudSaveController::SlotFileNames() {
  static const std::vector<std::string> names{"SavedGameA", "LogA.txt", "SavedGameB", "LogB.txt"};
  return names;
}

const std::vector<std::string>& CloudSaveController::UploadOrder() {
  static const std::vector<std::string> order{"LogA.txt", "SavedGameB", "LogB.txt", "SavedGameA"};
  return order;
}

CloudSaveController::CloudSaveController() = default;
CloudSaveController::~CloudSaveController() = default;

// A backend that was set wins and is never owned here. Otherwise the shell's backend is made on
// first use and kept, which is why this const method has to cast its own constness away.
ICloudSaveBackend* CloudSaveController::Backend() const {
  if (_backend != nullptr) return _backend;
  auto* self = const_cast<CloudSaveController*>(this);
  if (!self->_shellBackend) self->_shellBackend = MakeShellCloudSaveBackend();
  return self->_shellBackend.get();
}

void CloudSaveController::Initialize() {
  _cloudSlotsData.clear();
  _temporaryDataToAdd.clear();
  _currentRequests.clear();
  _failedGUIDs.clear();
  _isSyncing = false;
  _deletedGUIDsFileExists = false;
  _temporaryDirectory = ostrel::Application::persistentDataPath();
  MOSK::VARN::ScenarioServices::SetCloudSave(this);
}

void CloudSaveController::Shutdown() {
  // Clears the service only while it still points to this object, so a copy that goes away does
  // not unregister the controller in use.
  if (IsRegisteredCopy() && MOSK::VARN::ScenarioServices::CloudSave() == this)
    MOSK::VARN::ScenarioServices::SetCloudSave(nullptr);
}

// --- State ------------------------------------------------------------------------

bool CloudSaveController::IsAWSInitializedAndIdentified() const {
  ICloudSaveBackend* backend = Backend();
  return backend != nullptr && backend->IsSessionReady();
}

bool CloudSaveController::HasInternetConnection() const {
  ICloudSaveBackend* backend = Backend();
  return backend != nullptr && backend->IsNetworkReachable();
}

bool CloudSaveController::HasInternetAndLoggedToKelvConnect() const {
  // `HasInternetConnection` has already proved the backend non-null, so the order of the two
  // operands matters.
  return HasInternetConnection() && Backend()->IsSignedIn();
}

bool CloudSaveController::LoggedToKelvConnectButNoInternet() const {
  ICloudSaveBackend* backend = Backend();
  return backend != nullptr && !backend->IsNetworkReachable() && backend->IsSignedIn();
}

bool CloudSaveController::CanSyncFiles() const {
  return HasInternetAndLoggedToKelvConnect() && IsAWSInitializedAndIdentified();
}

std::string CloudSaveController::AWSIdentityId() const {
  ICloudSaveBackend* backend = Backend();
  return backend != nullptr ? backend->IdentityId() : std::string();
}

// The first record with this local index decides. Without network, sign-in or session the answer
// is false even for a slot whose record is marked synced.
bool CloudSaveController::IsSlotSynced(int slotIndex) const {
  if (!CanSyncFiles()) return false;
  for (const auto& slot : _cloudSlotsData)
    if (slot.LocalSlotIndex == slotIndex) return slot.IsSynced;
  return false;
}

bool CloudSaveController::IsValidSlotGUID(const std::string& guid) {
  // 64 characters pass, 65 do not.
  if (guid.empty() || guid.size() > 64) return false;
  return std::all_of(guid.begin(), guid.end(), [](char c) {
    // Neither a slash nor a dot is accepted, so a GUID stays one segment of a key. The explicit
    // ranges do not depend on the locale, as `isalnum` would.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// --- Ledger -----------------------------------------------------------------------

bool CloudSaveController::HasRequest(const std::string& prefix) const {
  return std::any_of(_currentRequests.begin(), _currentRequests.end(),
                     [&](const std::string& entry) { return entry.find(prefix) != std::string::npos; });
}

// A key is held once even when it is requested twice, so the first completion removes it for both.
void CloudSaveController::AddRequest(const std::string& entry) { Common::MOSKTools::AddUniqueItem(_currentRequests, entry); }

// The text must equal the one given to `AddRequest`, kind and key together. An entry that is
// already gone is ignored.
void CloudSaveController::RemoveRequest(const std::string& entry) {
  auto it = std::find(_currentRequests.begin(), _currentRequests.end(), entry);
  if (it != _currentRequests.end()) _currentRequests.erase(it);
}

// The pointer goes into the vector, so a push, an erase or a clear may invalidate it. Look it up
// again after a `co_await`, or copy the record first.
CloudSlotData* CloudSaveController::FindCloudSlot(const std::string& guid) {
  for (auto& slot : _cloudSlotsData)
    if (slot.SlotGUID == guid) return &slot;
  return nullptr;
}

void CloudSaveController::Reset() {
  _cloudSlotsData.clear();
  _temporaryDataToAdd.clear();
  _currentRequests.clear();
  _deletedGUIDsOnCloud.GUIDs.clear();
  _failedGUIDs.clear();
  _isSyncing = false;
  _deletedGUIDsFileExists = false;
  // Abandoned slot uploads return without lowering the counter, so it is zeroed here for them.
  _slotUploadsRunning = 0;
  // Callbacks and routines holding the old number now find a mismatch and leave the new state
  // alone.
  ++_generation;
}

void CloudSaveController::FailSync(const std::string& message) {
  ostrel::Debug::LogError(message);
  // The reset comes before the stop because stopped routines do not reach their own last lines:
  // `_isSyncing` and the upload counter have to be released for them. Completions still on their
  // way then meet a new generation.
  Reset();
  StopAllCoroutines();
  DisplaySyncFailedUI();
}

// --- Commands ---------------------------------------------------------------------

void CloudSaveController::SyncLocalAndCloud() {
  // A full sync asked for during another sync is dropped, while a per-slot sync waits for its
  // turn.
  if (!HasInternetAndLoggedToKelvConnect() || _isSyncing) return;
  StartCoroutine(CoroutineSyncLocalAndCloud());
}

ostrel::Routine CloudSaveController::CoroutineSyncCloudSlot(int slotIndex, std::string slotGUID) {
  if (!HasInternetAndLoggedToKelvConnect()) co_return;
  ostrel::Ref<CloudSaveController> self(this);
  // The work runs as a separate coroutine and is polled through its handle, so the caller gets
  // control back even when `StopAllCoroutines` cuts the work short. The loop tests `self` first
  // because the component may be destroyed between frames.
  ostrel::Coroutine sync = StartCoroutine(CoroutineSyncCloudSlotImpl(slotIndex, std::move(slotGUID)));
  co_await ostrel::NextFrame{};
  // The sync's routine ends, or is stopped by a failure, or the component goes.
  while (self && !sync.isDone()) co_await ostrel::NextFrame{};
}

void CloudSaveController::ManuallyDeleteCloudSlot(int slotIndex) {
  if (!HasInternetAndLoggedToKelvConnect()) return;
  // The int argument selects the game layer's overload, not the one below that takes a GUID.
  StartCoroutine(CoroutineManuallyDeleteCloudSlot(slotIndex));
}

ostrel::Routine CloudSaveController::CoroutineDownloadAllCloudFiles(int slotIndex) {
  const int generation = _generation;
  // Works on a copy, because `_cloudSlotsData` can be rebuilt or cleared while a download is
  // awaited.
  const std::vector<CloudSlotData> slots = _cloudSlotsData;
  int index = slotIndex;
  for (const auto& slot : slots) {
    co_await CoroutineDownloadSlotFromS3Bucket(slot, index);
    if (generation != _generation) co_return;
    // Records fill consecutive slots: starting at 3, three records go to 3, 4 and 5. The index
    // advances even when `BeforeSlotDownload` refused the record.
    ++index;
  }
}

// --- Full sync --------------------------------------------------------------------

ostrel::Routine CloudSaveController::CoroutineSyncLocalAndCloud() {
  // Set before the first suspension, so a second `SyncLocalAndCloud` call sees it.
  _isSyncing = true;
  const int generation = _generation;
  DisplaySyncingUI();
  co_await CoroutineWaitForAWSInitialization();
  if (generation != _generation) co_return;
  // The wait returns both on success and on timeout, so the state is tested again. This exit frees
  // the flag but shows no failed panel, unlike `FailSync`.
  if (!IsAWSInitializedAndIdentified()) {
    ostrel::Debug::LogError(kAwsTimeOutMessage);
    _isSyncing = false;
    co_return;
  }
  _failedGUIDs.clear();
  // Started only after the session wait, so those seconds do not count as idle time. It runs
  // beside this routine and ends by itself once `IsSynced` holds.
  StartCoroutine(CoroutineSyncTimedOut());
  co_await CoroutineListFilesOnS3Bucket();
  if (generation != _generation) co_return;
  // The entry is still there only if the listing's callback did not run. Going on would compare
  // local slots with old records or with none, and could take a full cloud for an empty one.
  if (HasRequest(CloudSaveConstants::CLOUD_REQUEST_LIST)) {
    FailSync("An error occured when listing the files on the server, its not safe to sync. Sync stopped.");
    co_return;
  }
  if (_deletedGUIDsFileExists) {
    co_await CoroutineDownloadDeletedGUIDsFileFromS3Bucket();
    if (generation != _generation) co_return;
  }
  const bool local = HasLocalData();
  const bool cloud = HasCloudData();
  // Emptied before any upload starts, because each upload callback adds its file here.
  _temporaryDataToAdd.clear();
  if (!local && !cloud) {
    _isSyncing = false;
    co_return;
  }
  // With data on one side only, that side is copied to the other and nothing needs reconciling.
  // Downloads are awaited here, while `UploadAllLocalFiles` is a plain call whose uploads the loop
  // below waits for.
  if (cloud && !local) {
    co_await CoroutineDownloadAllCloudFiles(FirstSlotIndex());
  } else if (local && !cloud) {
    UploadAllLocalFiles();
  } else {
    co_await CoroutineCompareCloudAndLocal();
  }
  if (generation != _generation) co_return;
  // Slot uploads hold back their main save until the other files are up:
  // between the two no upload entry may be in the ledger.
  while (HasRequest(CloudSaveConstants::CLOUD_REQUEST_UPLOAD) || _slotUploadsRunning > 0) {
    // A failed upload leaves its entry behind, so this loop does not end by itself in that case.
    // The watchdog sees a ledger that no longer changes and stops this routine through `FailSync`.
    co_await ostrel::NextFrame{};
    if (generation != _generation) co_return;
  }
  for (auto& record : _temporaryDataToAdd) {
    // One failed or skipped file is enough to leave the whole slot unsynced, although the files
    // that did go up are still recorded.
    const bool whole = _failedGUIDs.count(record.SlotGUID) == 0;
    if (CloudSlotData* known = FindCloudSlot(record.SlotGUID)) {
      MergeInto(*known, record);
      known->IsSynced = whole;
    } else {
      record.IsSynced = whole;
      _cloudSlotsData.push_back(record);
    }
  }
  _temporaryDataToAdd.clear();
  // Any entry still in the ledger, such as a failed download, keeps `IsSynced` false after this
  // line, and the watchdog goes on until it fails the sync.
  _isSyncing = false;
}

// --- Per-slot sync ----------------------------------------------------------------

ostrel::Routine CloudSaveController::CoroutineSyncCloudSlotImpl(int slotIndex, std::string slotGUID) {
  // Another sync owns the lists until it ends.
  while (_isSyncing) co_await ostrel::NextFrame{};
  // No suspension lies between the end of the wait and this line, so the first waiting routine to
  // resume takes the flag and the others keep waiting.
  _isSyncing = true;
  // Read after the wait, so a reset that ended the earlier sync does not make this one look
  // abandoned.
  const int generation = _generation;
  DisplaySyncingUI();
  co_await CoroutineWaitForAWSInitialization();
  if (generation != _generation) co_return;
  if (!IsAWSInitializedAndIdentified()) {
    ostrel::Debug::LogError(kAwsTimeOutMessage);
    _isSyncing = false;
    co_return;
  }
  StartCoroutine(CoroutineSyncTimedOut());
  _temporaryDataToAdd.clear();
  _failedGUIDs.clear();

  std::vector<MOSK::VARN::SaveLoadUtility::LocalFileData> files;
  try {
    files = GetLocalFilesData(slotIndex);
  } catch (const std::exception& e) {
    ostrel::Debug::LogError("Unable to read the files of slot " + std::to_string(slotIndex) + ": " + e.what());
    // The mark makes the upload loop break on its first pass and leaves the slot unsynced at the
    // end.
    _failedGUIDs.insert(slotGUID);
  }
  // Files go up one at a time, and the first failure ends the loop. If LogA.txt is too large,
  // SavedGameA is not sent, so the cloud's main save stays at its older version.
  for (const std::string& name : UploadOrder()) {
    if (_failedGUIDs.count(slotGUID) != 0) break;
    auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.FileName == name; });
    if (file == files.end()) continue;
    // Looked up anew for each file, because the record pointer must not be kept across the upload
    // below.
    if (const CloudSlotData* cloud = FindCloudSlot(slotGUID)) {
      const CloudFileData* known = cloud->FindFile(name);
      // The cloud already holds this content, so nothing is sent. When only LogB.txt and
      // SavedGameA differ, just those two are uploaded, in that order.
      if (known != nullptr && known->CheckSum == file->Checksum) continue;
    }
    co_await CoroutineUploadFileToS3Bucket(file->FilePath, slotIndex, slotGUID);
    if (generation != _generation) co_return;
  }

  // Uploaded files are recorded even when a later one was skipped, so a later sync need not send
  // them again.
  for (const auto& record : _temporaryDataToAdd) {
    if (record.SlotGUID != slotGUID) continue;
    if (CloudSlotData* cloud = FindCloudSlot(slotGUID)) {
      MergeInto(*cloud, record);
    } else {
      _cloudSlotsData.push_back(record);
    }
  }
  _temporaryDataToAdd.clear();
  // A slot without a record, because nothing was ever uploaded for it, has nothing to mark.
  if (CloudSlotData* cloud = FindCloudSlot(slotGUID)) {
    cloud->LocalSlotIndex = slotIndex;
    cloud->IsSynced = _failedGUIDs.count(slotGUID) == 0;
  }
  _isSyncing = false;
}

// --- Watchdog ---------------------------------------------------------------------

ostrel::Routine CloudSaveController::CoroutineSyncTimedOut() {
  const int generation = _generation;
  std::vector<std::string> snapshot = _currentRequests;
  int idle = 0;
  int budget = WATCHDOG_BUDGET;
  while (!IsSynced()) {
    co_await ostrel::WaitForSeconds(1.0f);
    // A reset started over: this sync is gone, and so is its watchdog.
    if (generation != _generation || IsSynced()) co_return;
    // While the player has a question open, neither count moves towards failure: the budget is
    // kept and the idle count starts again at zero.
    const bool waiting = WaitingForUserInput();
    if (!waiting) --budget;
    // Any entry added or removed counts as progress. An empty ledger that stays empty while
    // `_isSyncing` is set does not, so a sync stuck between requests fails too.
    if (waiting || !CloudSaveTools::EqualsIgnoringOrder(_currentRequests, snapshot)) {
      idle = 0;
      snapshot = _currentRequests;
    } else {
      ++idle;
    }
    if (idle >= SYNCING_TIME_OUT || budget <= 0) {
      FailSync("Timed out during KelvConnect syncing or saving process!");
      co_return;
    }
  }
}

// --- Requests ---------------------------------------------------------------------

ostrel::Routine CloudSaveController::CoroutineWaitForAWSInitialization() {
  co_await ostrel::NextFrame{};
  if (IsAWSInitializedAndIdentified()) co_return;
  float waited = 0.0f;
  while (!IsAWSInitializedAndIdentified() && waited <= AWS_TIME_OUT) {
    co_await ostrel::NextFrame{};
    waited += ostrel::Time::deltaTime();
  }
}

ostrel::Routine CloudSaveController::CoroutineListFilesOnS3Bucket() {
  AddRequest(CloudSaveConstants::CLOUD_REQUEST_LIST);
  ostrel::Ref<CloudSaveController> self(this);
  const int generation = _generation;
  // The callback holds a `Ref` and the generation because it can run after the component is gone
  // or the sync was reset; either case turns it into a no-op.
  CloudTask task = Backend()->ListObjects([self, generation](const std::vector<ostrel::cloud::S3Object>& files) {
    if (!self || self->_generation != generation) return;
    self->GetFilesOnS3Bucket(files);
  });
  if (task) co_await task;
}

// The local checks come before the ledger entry. A file refused by them marks its slot as failed
// without leaving anything for the watchdog, so the rest of the sync can finish.
ostrel::Routine CloudSaveController::CoroutineUploadFileToS3Bucket(std::string filePath, int slotIndex,
                                                                   std::string saveFileGUID) {
  std::error_code error;
  const auto size = std::filesystem::file_size(filePath, error);
  if (error) {
    ostrel::Debug::LogError("File at path '" + filePath + "' cannot be read and won't be uploaded.");
    _failedGUIDs.insert(saveFileGUID);
    co_return;
  }
  // A file of exactly 1,000,000 bytes is uploaded; one byte more is not.
  if (size > static_cast<std::uintmax_t>(MAX_SAVE_FILE_SIZE)) {
    ostrel::Debug::LogWarning("File at path '" + filePath + "' is larger than " + std::to_string(MAX_SAVE_FILE_SIZE) +
                              " bytes and won't be uploaded.");
    _failedGUIDs.insert(saveFileGUID);
    co_return;
  }
  // Starts as true so that a file whose check throws is refused like a binary one.
  bool binary = true;
  try {
    binary = CloudSaveTools::IsFileBinary(filePath, 1);
  } catch (const std::exception& e) {
    ostrel::Debug::LogError(std::string("Unable to read '") + filePath + "': " + e.what());
  }
  if (binary) {
    ostrel::Debug::LogWarning("File at path '" + filePath + "' is not a text file and won't be uploaded.");
    _failedGUIDs.insert(saveFileGUID);
    co_return;
  }
  // `FileNameOf` splits at forward slashes only, so the path is normalised before the name and the
  // key are built from it.
  const std::string path = CloudSaveTools::ForceForwardSlashes(filePath);
  if (path.empty()) co_return;
  const std::string fileName = FileNameOf(path);
  const std::string key = SlotFileKey(saveFileGUID, fileName);
  AddRequest(CloudSaveConstants::CLOUD_REQUEST_UPLOAD + key);
  ostrel::Ref<CloudSaveController> self(this);
  const int generation = _generation;
  // Shared with the callback, which may outlive this routine's frame when the routine is stopped.
  auto succeeded = std::make_shared<bool>(false);
  CloudTask task = Backend()->UploadObject(
      path, key, UploadMetadata(),
      [self, generation, succeeded, key, saveFileGUID, fileName, slotIndex](const std::string& etag) {
        if (!self || self->_generation != generation) return;
        *succeeded = true;
        self->UploadComplete(key);
        // The record takes what the cloud now holds.
        CloudSaveTools::AddCloudSlotData(self->_temporaryDataToAdd, saveFileGUID, fileName, etag, slotIndex);
      });
  if (task) co_await task;
  // After a reset `_failedGUIDs` belongs to a later sync, so this must return before the insert
  // below.
  if (generation != _generation) co_return;
  // Covers a request that ended without its callback as well as one for which no task was
  // returned.
  if (!*succeeded) _failedGUIDs.insert(saveFileGUID);
}

ostrel::Routine CloudSaveController::CoroutineUploadSlot(int slotIndex, std::string slotGUID) {
  // Covers the time between the last side file and the main save, when the ledger may hold no
  // upload entry. The full sync would otherwise take the uploads for finished.
  ++_slotUploadsRunning;
  const int generation = _generation;
  std::vector<MOSK::VARN::SaveLoadUtility::LocalFileData> files;
  try {
    files = GetLocalFilesData(slotIndex);
  } catch (const std::exception& e) {
    ostrel::Debug::LogError("Unable to read the files of slot " + std::to_string(slotIndex) + ": " + e.what());
    _failedGUIDs.insert(slotGUID);
  }
  std::vector<ostrel::Coroutine> others;
  // Points into `files`, which must not change after the loop below has set it.
  const MOSK::VARN::SaveLoadUtility::LocalFileData* main = nullptr;
  for (const auto& file : files) {
    if (file.FileName == "SavedGameA") {
      main = &file;
    } else {
      others.push_back(StartCoroutine(CoroutineUploadFileToS3Bucket(file.FilePath, slotIndex, slotGUID)));
    }
  }
  // Waiting for each handle in turn takes as long as the slowest upload, since they all run at
  // once.
  for (const auto& upload : others) {
    while (!upload.isDone()) {
      co_await ostrel::NextFrame{};
      // Returns without lowering the counter: the reset has already set it to zero, and one more
      // decrement would make it -1.
      if (generation != _generation) co_return;
    }
  }
  // Any failed side file holds back the main save, so the cloud keeps its previous one.
  if (main != nullptr && _failedGUIDs.count(slotGUID) == 0) {
    co_await CoroutineUploadFileToS3Bucket(main->FilePath, slotIndex, slotGUID);
    if (generation != _generation) co_return;
  }
  --_slotUploadsRunning;
}

// Takes the record by value because the caller's copy may change or go away while the downloads
// are awaited.
ostrel::Routine CloudSaveController::CoroutineDownloadSlotFromS3Bucket(CloudSlotData cloudSlotData, int slotIndex) {
  ostrel::Ref<CloudSaveController> self(this);
  const int generation = _generation;
  const std::string guid = cloudSlotData.SlotGUID;
  // A refused slot is left as it was: no request, no failure mark and no change to its record.
  if (!BeforeSlotDownload(cloudSlotData, slotIndex)) co_return;
  for (const auto& file : cloudSlotData.FilesData) {
    const std::string key = SlotFileKey(guid, file.FileName);
    AddRequest(CloudSaveConstants::CLOUD_REQUEST_DOWNLOAD + key);
    auto succeeded = std::make_shared<bool>(false);
    const std::string fileName = file.FileName;
    CloudTask task =
        Backend()->DownloadObject(key, [self, generation, succeeded, fileName, guid, slotIndex](const std::string& path) {
          if (!self || self->_generation != generation) {
            // Nobody takes the file of an abandoned sync.
            MOSK::Common::IOUtility::DeleteFile(path);
            return;
          }
          *succeeded = true;
          // `succeeded` only says that the file arrived. `SaveDownloadedFile` can still reject it,
          // and then marks the GUID as failed itself.
          self->SaveDownloadedFile(path, fileName, guid, slotIndex);
        });
    if (task) co_await task;
    if (generation != _generation) co_return;
    // The loop goes on after a failure, so the remaining files are still fetched; the slot just no
    // longer counts as whole.
    if (!*succeeded) _failedGUIDs.insert(guid);
  }
  // Called for a partial slot too, with false, so the game layer can deal with the files that did
  // arrive. Its answer, not the transfer result alone, decides whether the record is marked
  // synced.
  const bool whole = AfterSlotDownload(cloudSlotData, slotIndex, _failedGUIDs.count(guid) == 0);
  if (!whole) _failedGUIDs.insert(guid);
  if (CloudSlotData* record = FindCloudSlot(guid)) {
    record->LocalSlotIndex = slotIndex;
    record->IsSynced = whole;
  }
}

// Follows the same pattern as an upload: the entry goes in first, the callback takes it out, and a
// missing callback marks the GUID.
ostrel::Routine CloudSaveController::CoroutineDeleteFileFromS3Bucket(std::string saveGUID, std::string fileName) {
  const std::string key = SlotFileKey(saveGUID, fileName);
  AddRequest(CloudSaveConstants::CLOUD_REQUEST_DELETE + key);
  ostrel::Ref<CloudSaveController> self(this);
  const int generation = _generation;
  auto succeeded = std::make_shared<bool>(false);
  CloudTask task = Backend()->DeleteObject(key, [self, generation, succeeded, key] {
    if (!self || self->_generation != generation) return;
    *succeeded = true;
    self->DeletionComplete(key);
  });
  if (task) co_await task;
  if (generation != _generation) co_return;
  if (!*succeeded) _failedGUIDs.insert(saveGUID);
}

// Tries every file of the record even after one failed; the caller reads the outcome from
// `_failedGUIDs`.
ostrel::Routine CloudSaveController::CoroutineDeleteSlotFromS3Bucket(CloudSlotData cloudSlotData) {
  const int generation = _generation;
  for (const auto& file : cloudSlotData.FilesData) {
    co_await CoroutineDeleteFileFromS3Bucket(cloudSlotData.SlotGUID, file.FileName);
    if (generation != _generation) co_return;
  }
}

ostrel::Routine CloudSaveController::CoroutineDeleteCloudSlotFolder(std::string guid) {
  co_await CoroutineWaitForAWSInitialization();
  if (!IsAWSInitializedAndIdentified()) {
    ostrel::Debug::LogError(kAwsTimeOutMessage);
    co_return;
  }
  if (guid.empty()) co_return;
  const CloudSlotData* found = FindCloudSlot(guid);
  if (found == nullptr) co_return;
  // A folder is no object of its own: every key of the record goes.
  const CloudSlotData record = *found;
  const int generation = _generation;
  // Drops a mark left by earlier work, so the test after the deletes sees only failures from this
  // attempt. With a failure the record stays in the list.
  _failedGUIDs.erase(guid);
  co_await CoroutineDeleteSlotFromS3Bucket(record);
  if (generation != _generation || _failedGUIDs.count(guid) != 0) co_return;
  _cloudSlotsData.erase(std::remove_if(_cloudSlotsData.begin(), _cloudSlotsData.end(),
                                       [&](const CloudSlotData& s) { return s.SlotGUID == guid; }),
                        _cloudSlotsData.end());
}

ostrel::Routine CloudSaveController::CoroutineDownloadDeletedGUIDsFileFromS3Bucket() {
  // Emptied first, so a download that fails leaves no entries from an earlier list in place.
  _deletedGUIDsOnCloud.GUIDs.clear();
  const std::string entry = std::string(CloudSaveConstants::CLOUD_REQUEST_DOWNLOAD) + CloudSaveConstants::CLOUD_DELETED_GUIDS;
  AddRequest(entry);
  ostrel::Ref<CloudSaveController> self(this);
  const int generation = _generation;
  CloudTask task = Backend()->DownloadObject(CloudSaveConstants::CLOUD_DELETED_GUIDS,
                                             [self, generation](const std::string& path) {
                                               if (!self || self->_generation != generation) {
                                                 // The receiver owns the downloaded file, so an
                                                 // abandoned sync still has to remove it.
                                                 MOSK::Common::IOUtility::DeleteFile(path);
                                                 return;
                                               }
                                               self->GetDeletedGUIDsOnCloud(path);
                                             });
  if (task) co_await task;
}

ostrel::Routine CloudSaveController::CoroutineUploadDeletedGUIDsFileToS3Bucket() {
  const std::string path =
      CloudSaveTools::ForceForwardSlashes(MOSK::Common::IOUtility::Combine(_temporaryDirectory, RandomFileName()));
  MOSK::Common::IOUtility::DeleteFile(path);
  try {
    MOSK::Common::IOUtility::WriteJsonToFile(_deletedGUIDsOnCloud, path, true, false);
  } catch (const std::exception& e) {
    ostrel::Debug::LogError(std::string("Unable to write the deletion list: ") + e.what());
    co_return;
  }
  // The list sits beside the slot folders under a bare name, without a GUID in front.
  const std::string key = CloudSaveConstants::CLOUD_DELETED_GUIDS;
  AddRequest(CloudSaveConstants::CLOUD_REQUEST_UPLOAD + key);
  ostrel::Ref<CloudSaveController> self(this);
  const int generation = _generation;
  auto succeeded = std::make_shared<bool>(false);
  CloudTask task = Backend()->UploadObject(path, key, UploadMetadata(), [self, generation, succeeded, key](const std::string&) {
    if (!self || self->_generation != generation) return;
    *succeeded = true;
    self->UploadComplete(key);
  });
  if (task) co_await task;
  // Stands before the generation check so that the temporary file is removed even when the sync
  // was reset during the upload.
  MOSK::Common::IOUtility::DeleteFile(path);
  if (generation != _generation) co_return;
  if (*succeeded) _deletedGUIDsFileExists = true;
}

ostrel::Routine CloudSaveController::CoroutineManuallyDeleteCloudSlot(std::string guid) {
  // Cleared before the wait for a running sync, so nobody reads the result of an earlier delete
  // meanwhile. It turns true only when there was no cloud copy or at the very end.
  _lastDeleteSucceeded = false;
  while (_isSyncing) co_await ostrel::NextFrame{};
  _isSyncing = true;
  const int generation = _generation;
  DisplaySyncingUI();
  co_await CoroutineWaitForAWSInitialization();
  if (generation != _generation) co_return;
  if (!IsAWSInitializedAndIdentified()) {
    FailSync(kAwsTimeOutMessage);
    _isSyncing = false;
    co_return;
  }
  // An empty GUID is handled like one the cloud does not know.
  const CloudSlotData* found = guid.empty() ? nullptr : FindCloudSlot(guid);
  if (found == nullptr) {
    // No cloud copy (a slot saved since the last sync): the local delete goes ahead.
    _lastDeleteSucceeded = true;
    _isSyncing = false;
    co_return;
  }
  const CloudSlotData record = *found;
  StartCoroutine(CoroutineSyncTimedOut());
  _failedGUIDs.clear();
  // Deletes one file at a time and stops at the first failure, leaving the record in place.
  // `_isSyncing` stays set on that path, so other syncs wait until the watchdog's reset frees it.
  for (const auto& file : record.FilesData) {
    co_await CoroutineDeleteFileFromS3Bucket(guid, file.FileName);
    if (generation != _generation) co_return;
    // A failed delete stays in the ledger: the watchdog ends the attempt.
    if (_failedGUIDs.count(guid) != 0) co_return;
  }
  _cloudSlotsData.erase(std::remove_if(_cloudSlotsData.begin(), _cloudSlotsData.end(),
                                       [&](const CloudSlotData& s) { return s.SlotGUID == guid; }),
                        _cloudSlotsData.end());
  // The GUID joins the list only after its files are gone, and the list is then uploaded as a
  // whole.
  Common::MOSKTools::AddUniqueItem(_deletedGUIDsOnCloud.GUIDs, guid);
  co_await CoroutineUploadDeletedGUIDsFileToS3Bucket();
  if (generation != _generation) co_return;
  // A leftover entry means the list did not reach the cloud. Returning here keeps the flag set and
  // the result false, and the watchdog ends the attempt.
  if (HasRequest(CloudSaveConstants::CLOUD_REQUEST_UPLOAD)) co_return;
  _lastDeleteSucceeded = true;
  _isSyncing = false;
}

// --- Completions ------------------------------------------------------------------

void CloudSaveController::GetFilesOnS3Bucket(const std::vector<ostrel::cloud::S3Object>& files) {
  // Taking the entry out is what tells the full sync that the listing succeeded, even if the
  // bucket is empty.
  RemoveRequest(CloudSaveConstants::CLOUD_REQUEST_LIST);
  _cloudSlotsData.clear();
  const auto& names = SlotFileNames();
  for (const auto& object : files) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits the key at every slash. "id/abc-1/LogA.txt" gives three parts and is a slot file;
    // "id/DeletedGUIDs" gives two; "id/abc-1/" gives an empty third part, matches no file name and
    // is only logged.
    for (;;) {
      const auto slash = object.key.find('/', start);
      parts.push_back(object.key.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    if (parts.size() == 2 && parts[1] == CloudSaveConstants::CLOUD_DELETED_GUIDS) {
      _deletedGUIDsFileExists = true;
      continue;
    }
    if (parts.size() == 3 && IsValidSlotGUID(parts[1]) &&
        std::find(names.begin(), names.end(), parts[2]) != names.end()) {
      std::string etag = object.etag;
      // Upload callbacks deliver the tag without quotes, so the listed one is stripped to make
      // both comparable with local checksums.
      etag.erase(std::remove(etag.begin(), etag.end(), '"'), etag.end());
      // The listing knows no local slot, and -2 says so; `MergeInto` ignores an index that low.
      CloudSaveTools::AddCloudSlotData(_cloudSlotsData, parts[1], parts[2], etag, -2);
      continue;
    }
    ostrel::Debug::LogWarning("Something went wrong while getting information from file with key: " + object.key);
  }
}

void CloudSaveController::SaveDownloadedFile(const std::string& tempFilePath, const std::string& fileName,
                                             const std::string& slotGUID, int slotIndex) {
  // The transfer itself has ended, so the entry goes even if the file is rejected below. The
  // rejection then shows as an unsynced slot and not as a timeout.
  RemoveRequest(CloudSaveConstants::CLOUD_REQUEST_DOWNLOAD + SlotFileKey(slotGUID, fileName));
  // Checked while still under its temporary path, so a rejected file never replaces one in the
  // target folder.
  if (!ValidateDownloadedFile(tempFilePath, fileName, slotGUID)) {
    _failedGUIDs.insert(slotGUID);
    MOSK::Common::IOUtility::DeleteFile(tempFilePath);
    return;
  }
  try {
    const std::string folder = DownloadTargetDirectory(slotIndex);
    std::filesystem::create_directories(folder);
    // Renaming over an existing file replaces it in one step.
    std::filesystem::rename(tempFilePath, folder + "/" + fileName);
  } catch (const std::exception& e) {
    ostrel::Debug::LogError("Unable to store the downloaded file " + fileName + ": " + e.what());
    _failedGUIDs.insert(slotGUID);
    // After a failed folder creation or rename the temporary file may still exist, and nothing
    // else would remove it.
    MOSK::Common::IOUtility::DeleteFile(tempFilePath);
  }
}

void CloudSaveController::DeleteInvalidFile(const std::string& localFilePath, const std::string& slotGUID,
                                            const std::string& fileName) {
  // The cloud delete runs on its own and is not awaited, while the local file goes at once. If the
  // delete fails, its ledger entry stays.
  StartCoroutine(CoroutineDeleteFileFromS3Bucket(slotGUID, fileName));
  MOSK::Common::IOUtility::DeleteFile(localFilePath);
}

DeletedGUIDsOnCloud CloudSaveController::ReadDeletedGUIDs(const std::string& path) {
  DeletedGUIDsOnCloud list;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  try {
    // The size is tested before parsing, so an oversized file is never loaded. Exactly 1,000,000
    // bytes still pass.
    if (error || size > kMaxDeletedGUIDsBytes) throw std::runtime_error("missing or too large");
    auto read = MOSK::Common::IOUtility::ReadJsonFromFile<DeletedGUIDsOnCloud>(path);
    // Tested before the loop, since each unique insert may have to search the list built so far.
    // 10,000 entries pass; 10,001 make the whole list count as empty.
    if (read.GUIDs.size() > kMaxDeletedGUIDs) throw std::runtime_error("too many entries");
    for (auto& guid : read.GUIDs)
      if (IsValidSlotGUID(guid)) Common::MOSKTools::AddUniqueItem(list.GUIDs, guid);
  } catch (const std::exception& e) {
    // Taken as an empty list, so that it never blocks a later sync.
    ostrel::Debug::LogError(std::string("The deletion list on the cloud does not read, taken as empty: ") + e.what());
    // Drops what the loop had added before an exception, so the result is either the full set of
    // valid GUIDs or nothing.
    list.GUIDs.clear();
  }
  return list;
}

void CloudSaveController::GetDeletedGUIDsOnCloud(const std::string& tempFilePath) {
  // An empty path leaves the current list as it is and only closes the request.
  if (!tempFilePath.empty()) {
    _deletedGUIDsOnCloud = ReadDeletedGUIDs(tempFilePath);
    MOSK::Common::IOUtility::DeleteFile(tempFilePath);
  }
  RemoveRequest(std::string(CloudSaveConstants::CLOUD_REQUEST_DOWNLOAD) + CloudSaveConstants::CLOUD_DELETED_GUIDS);
}

}  // namespace MOSK::Core::CloudSave
