#pragma once
// The game's layer of the cloud save engine: the save slots of the game's
// save system, the check of downloaded files, and the reconciliation of
// cloud slots with local slots (with the conflict question when the local
// copy is newer).
//
// A slot's download lands in a staging folder beside the slots and is
// checked there; only a whole copy is swapped in (old folder aside, new one
// in, old one removed), so a failure at any point leaves the slot as it was.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "online/cloud_save_controller.h"

namespace MOSK::VARN::CloudSave {

// The panels and dialogs of the sync, drawn by the interface.
class ICloudSyncDialogs {
 public:
  virtual ~ICloudSyncDialogs() = default;
  virtual void ShowSyncingPanel() = 0;
  virtual void HideSyncingPanel() = 0;
  virtual bool IsSyncingPanelShown() const = 0;
  virtual void ShowSyncFailedPanel() = 0;
  // The local copy is newer: asks which copy wins.
  virtual void ShowConflict(int slotIndex, const std::string& partyName, int64_t localTimestamp,
                            int64_t remoteTimestamp) = 0;
  virtual bool IsConflictVisible() const = 0;
  // The answer, once given (true: the local copy goes to the cloud); taking it clears it.
  virtual std::optional<bool> TakeConflictChoice() = 0;
  virtual void HideConflict() = 0;
  virtual void ShowUnableToSync(const std::string& reasonKey) = 0;
};

class VarnCloudSaveController : public MOSK::Core::CloudSave::CloudSaveController {
 public:
  using CloudSlotData = MOSK::Core::CloudSave::CloudSlotData;
  static constexpr const char* LOG_FILE_EXT = ".txt";
  static constexpr int INVALID_SLOT_INDEX = -2;
  // Downloads land only in slots 0 to 9.
  static constexpr int SLOT_COUNT = 10;

  // The interface's dialogs; without them the panels are skipped and a
  // conflict keeps the newer local copy (one warning). Not owned.
  static void SetDialogs(ICloudSyncDialogs* dialogs) { s_dialogs = dialogs; }
  static ICloudSyncDialogs* Dialogs() { return s_dialogs; }

  void Initialize() override;
  void Update() override;

  void ClearLocalSyncedSlots() override;
  void UploadSlotData(int slotIndex) override;
  void UploadAllLocalFiles() override;
  void DisplaySyncingUI() override;
  void HideSyncingUI() override;
  void DisplaySyncFailedUI() override;
  std::string SlotIndexDirectory(int slotIndex) override;
  std::vector<std::string> GetAllSlotFilePaths(int slotIndex) override;
  std::vector<MOSK::VARN::SaveLoadUtility::LocalFileData> GetLocalFilesData(int slotIndex) override;
  ostrel::Routine CoroutineCompareCloudAndLocal() override;
  ostrel::Routine CoroutineManuallyDeleteCloudSlot(int slotIndex) override;
  using CloudSaveController::CoroutineManuallyDeleteCloudSlot;
  bool ValidateDownloadedFile(const std::string& tempFilePath, const std::string& fileName,
                              const std::string& slotGUID) override;
  bool HasLocalData() const override;
  bool WaitingForUserInput() const override;
  int FirstSlotIndex() const override { return 0; }

  std::string DownloadTargetDirectory(int slotIndex) override { return StagingDirectory(slotIndex); }
  bool BeforeSlotDownload(const CloudSlotData& record, int slotIndex) override;
  bool AfterSlotDownload(const CloudSlotData& record, int slotIndex, bool whole) override;

  // Fetches the cloud main save's header into CloudSaveInfo(); a header that
  // does not read marks the cloud slot for deletion.
  ostrel::Routine CoroutineGetSaveFileOnCloud(CloudSlotData cloudSlotData);
  void RemoveLocalSlotsMarkedForDeletion(std::map<int, MOSK::VARN::SaveLoadUtility::SerializedSaveDataInfo>& localSlotInfos);

  static std::string StagingDirectory(int slotIndex);
  // A fetched cloud main save's header; none (Error) when it does not read.
  static std::optional<MOSK::VARN::SaveLoadUtility::SerializedSaveDataInfo> ReadSaveHeader(const std::string& path);
  const std::optional<MOSK::VARN::SaveLoadUtility::SerializedSaveDataInfo>& CloudSaveInfo() const { return _cloudSaveInfo; }
  const std::vector<CloudSlotData>& MarkedForDeletion() const { return _markedForDeletion; }

 private:
  // Shows the too-many message once per comparison pass.
  void ShowTooManyGames();
  void MarkForDeletion(const CloudSlotData& record);

  std::vector<CloudSlotData> _markedForDeletion;
  std::optional<MOSK::VARN::SaveLoadUtility::SerializedSaveDataInfo> _cloudSaveInfo;
  bool _cloudSlotDataChanged = false;
  bool _tooManyShown = false;
  bool _syncingPanelShown = false;
  static inline ICloudSyncDialogs* s_dialogs = nullptr;
};

}  // namespace MOSK::VARN::CloudSave
