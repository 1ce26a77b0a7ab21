#pragma once
// Keeps the local save slots and their copies in the user's cloud storage in
// step: a full sync after sign-in, a per-slot sync after each save, the
// deletion of one slot's cloud copy, and the state the menus show.
//
// Every request in flight is an entry of the pending-request ledger, removed
// by its completion callback, which the storage calls only on success: an
// entry left behind means a failure, and the watchdog turns a ledger that
// stops changing into a failed sync. Each sync carries a generation number;
// `Reset` starts a new one, so a completion of an abandoned sync changes
// nothing (a downloaded file of it is removed).
//
// What the slots are, how a download is checked and how cloud and local
// slots are reconciled belong to the game layer, which derives from this.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/singleton_behaviour.h"
#include "online/cloud_save_constants.h"
#include "online/cloud_save_records.h"
#include "platform/cloud/s3_client.h"
#include "platform/engine/core/async_operation.h"
#include "platform/engine/core/routine.h"
#include "scenario/save_load_utility.h"
#include "scenario/services.h"

namespace MOSK::Core::CloudSave {

// Completes when its request ended, successfully or not.
using CloudTask = std::shared_ptr<ostrel::AsyncOperation>;
using CloudMetadata = std::vector<std::pair<std::string, std::string>>;

// Sign-in state and the four storage requests of the signed-in user. Keys are
// named without the identity prefix. A request's callback runs only when it
// succeeded; the returned task always completes.
class ICloudSaveBackend {
 public:
  virtual ~ICloudSaveBackend() = default;
  virtual bool IsNetworkReachable() const = 0;
  // The gate holds a private token or the user's details.
  virtual bool IsSignedIn() const = 0;
  // Identity, credentials and storage client are all ready.
  virtual bool IsSessionReady() const = 0;
  virtual std::string IdentityId() const = 0;
  // Listed keys carry the identity prefix.
  virtual CloudTask ListObjects(std::function<void(const std::vector<ostrel::cloud::S3Object>&)> onComplete) = 0;
  // The callback gets the entity tag of the stored object, without quotes.
  virtual CloudTask UploadObject(const std::string& localPath, const std::string& key, const CloudMetadata& metadata,
                                 std::function<void(const std::string& etag)> onComplete) = 0;
  // The callback gets a fresh file the receiver owns.
  virtual CloudTask DownloadObject(const std::string& key, std::function<void(const std::string& path)> onComplete) = 0;
  virtual CloudTask DeleteObject(const std::string& key, std::function<void()> onComplete) = 0;
};

class CloudSaveController : public MOSK::Common::SingletonBehaviour<CloudSaveController>,
                            public MOSK::VARN::ICloudSaveController {
 public:
  static constexpr float AWS_TIME_OUT = 10.0f;
  static constexpr int SYNCING_TIME_OUT = 20;
  static constexpr int MAX_SAVE_FILE_SIZE = 1000000;
  static constexpr int WATCHDOG_BUDGET = 120;
  // The four names of a slot folder; the main save goes last on upload.
  static const std::vector<std::string>& SlotFileNames();
  // The order of a slot's uploads: the main save last, so the cloud's main
  // save never names a version whose other files are missing.
  static const std::vector<std::string>& UploadOrder();

  CloudSaveController();
  ~CloudSaveController() override;

  // The shell's backend when none is set (tests set their own; not owned).
  void SetBackend(ICloudSaveBackend* backend) { _backend = backend; }
  ICloudSaveBackend* Backend() const;

  void Initialize() override;
  void Shutdown() override;

  // --- State ------------------------------------------------------------------
  bool IsAWSInitializedAndIdentified() const;
  bool HasInternetConnection() const;
  bool HasInternetAndLoggedToKelvConnect() const;
  bool LoggedToKelvConnectButNoInternet() const;
  bool CanSyncFiles() const override;
  bool IsInitialized() const override { return IsRegisteredCopy(); }
  bool IsSynced() const { return !_isSyncing && _currentRequests.empty(); }
  bool IsSyncing() const { return _isSyncing; }
  bool HasCloudData() const { return !_cloudSlotsData.empty(); }
  std::string AWSIdentityId() const;
  bool IsSlotSynced(int slotIndex) const;
  const std::vector<CloudSlotData>& CloudSlots() const { return _cloudSlotsData; }
  const std::vector<std::string>& PendingRequests() const { return _currentRequests; }
  const DeletedGUIDsOnCloud& DeletedGUIDs() const { return _deletedGUIDsOnCloud; }
  bool DeletedGUIDsFileExists() const { return _deletedGUIDsFileExists; }
  int Generation() const { return _generation; }
  // Whether the last manual delete removed every file of the slot's cloud copy.
  bool LastDeleteSucceeded() const { return _lastDeleteSucceeded; }

  // A key the engine accepts from a listing: "<guid>/<slot file name>" with a
  // GUID of 1 to 64 characters of [0-9A-Za-z-], or "DeletedGUIDs".
  static bool IsValidSlotGUID(const std::string& guid);
  // The downloaded deletion list: bounded in size and count, invalid GUIDs
  // and repeats dropped; a file that does not read is an empty list (Error).
  static DeletedGUIDsOnCloud ReadDeletedGUIDs(const std::string& path);

  // --- Commands ---------------------------------------------------------------
  void SyncLocalAndCloud();
  // Ends when the slot's sync ended (also when it was abandoned or the
  // component went). A sync started during another one runs after it.
  ostrel::Routine CoroutineSyncCloudSlot(int slotIndex, std::string slotGUID) override;
  void ManuallyDeleteCloudSlot(int slotIndex);
  // Forgets everything and starts a new generation; stops no routine.
  void Reset();
  ostrel::Routine CoroutineDownloadAllCloudFiles(int slotIndex);

  // --- Requests (routines) ----------------------------------------------------
  ostrel::Routine CoroutineWaitForAWSInitialization();
  ostrel::Routine CoroutineListFilesOnS3Bucket();
  // Skips (Warning) a file over MAX_SAVE_FILE_SIZE or a binary one; the slot then stays unsynced.
  ostrel::Routine CoroutineUploadFileToS3Bucket(std::string filePath, int slotIndex, std::string saveFileGUID);
  // The slot's files side by side, then the main save once they all succeeded.
  ostrel::Routine CoroutineUploadSlot(int slotIndex, std::string slotGUID);
  ostrel::Routine CoroutineDownloadSlotFromS3Bucket(CloudSlotData cloudSlotData, int slotIndex);
  ostrel::Routine CoroutineDeleteFileFromS3Bucket(std::string saveGUID, std::string fileName);
  ostrel::Routine CoroutineDeleteSlotFromS3Bucket(CloudSlotData cloudSlotData);
  ostrel::Routine CoroutineDeleteCloudSlotFolder(std::string guid);
  ostrel::Routine CoroutineDownloadDeletedGUIDsFileFromS3Bucket();
  ostrel::Routine CoroutineUploadDeletedGUIDsFileToS3Bucket();
  ostrel::Routine CoroutineManuallyDeleteCloudSlot(std::string guid);

  // --- Completions --------------------------------------------------------------
  void GetFilesOnS3Bucket(const std::vector<ostrel::cloud::S3Object>& files);
  void SaveDownloadedFile(const std::string& tempFilePath, const std::string& fileName, const std::string& slotGUID,
                          int slotIndex);
  void DeleteInvalidFile(const std::string& localFilePath, const std::string& slotGUID, const std::string& fileName);
  void GetDeletedGUIDsOnCloud(const std::string& tempFilePath);
  void UploadComplete(const std::string& uploadedPath) { RemoveRequest(CloudSaveConstants::CLOUD_REQUEST_UPLOAD + uploadedPath); }
  void DeletionComplete(const std::string& fileDeleted) { RemoveRequest(CloudSaveConstants::CLOUD_REQUEST_DELETE + fileDeleted); }

  // --- Game layer ---------------------------------------------------------------
  virtual void ClearLocalSyncedSlots() = 0;
  virtual void UploadSlotData(int slotIndex) = 0;
  virtual void UploadAllLocalFiles() = 0;
  virtual void DisplaySyncingUI() = 0;
  virtual void HideSyncingUI() = 0;
  virtual void DisplaySyncFailedUI() = 0;
  virtual std::string SlotIndexDirectory(int slotIndex) = 0;
  virtual std::vector<std::string> GetAllSlotFilePaths(int slotIndex) = 0;
  // The slot's files present on disk with their checksums, main save first.
  virtual std::vector<MOSK::VARN::SaveLoadUtility::LocalFileData> GetLocalFilesData(int slotIndex) = 0;
  virtual ostrel::Routine CoroutineCompareCloudAndLocal() = 0;
  virtual ostrel::Routine CoroutineManuallyDeleteCloudSlot(int slotIndex) = 0;
  virtual bool ValidateDownloadedFile(const std::string& tempFilePath, const std::string& fileName,
                                      const std::string& slotGUID) = 0;
  virtual bool HasLocalData() const = 0;
  virtual bool WaitingForUserInput() const = 0;
  virtual int FirstSlotIndex() const = 0;

  // Where a slot's downloaded files go before they are whole (the slot
  // folder by default), whether a cloud slot may land in a local slot, and
  // what becomes of the files once the slot's downloads ended: true when the
  // slot now holds the cloud copy.
  virtual std::string DownloadTargetDirectory(int slotIndex) { return SlotIndexDirectory(slotIndex); }
  virtual bool BeforeSlotDownload(const CloudSlotData& /*record*/, int /*slotIndex*/) { return true; }
  virtual bool AfterSlotDownload(const CloudSlotData& /*record*/, int /*slotIndex*/, bool whole) { return whole; }

  static std::string SlotFileKey(const std::string& guid, const std::string& fileName) { return guid + "/" + fileName; }

 protected:
  bool HasRequest(const std::string& prefix) const;
  void AddRequest(const std::string& entry);
  void RemoveRequest(const std::string& entry);
  // Logs, resets, stops every routine of the component and shows the failed panel.
  void FailSync(const std::string& message);
  ostrel::Routine CoroutineSyncLocalAndCloud();
  ostrel::Routine CoroutineSyncCloudSlotImpl(int slotIndex, std::string slotGUID);
  ostrel::Routine CoroutineSyncTimedOut();
  CloudSlotData* FindCloudSlot(const std::string& guid);

  std::vector<CloudSlotData> _cloudSlotsData;
  std::vector<CloudSlotData> _temporaryDataToAdd;
  DeletedGUIDsOnCloud _deletedGUIDsOnCloud;
  std::vector<std::string> _currentRequests;
  std::string _temporaryDirectory;
  bool _isSyncing = false;
  bool _deletedGUIDsFileExists = false;
  // GUIDs with a transfer of the running sync that failed or was skipped:
  // their records are not marked synced.
  std::set<std::string> _failedGUIDs;
  int _generation = 0;
  int _slotUploadsRunning = 0;
  bool _lastDeleteSucceeded = false;

 private:
  ICloudSaveBackend* _backend = nullptr;
  std::unique_ptr<ICloudSaveBackend> _shellBackend;
};

// The shell's backend: reachability of the community hub (or the web
// checker without one), the OAuth gate's sign-in and the AWS configuration.
std::unique_ptr<ICloudSaveBackend> MakeShellCloudSaveBackend();

}  // namespace MOSK::Core::CloudSave
