#pragma once
// What the cloud holds of the save slots, as the cloud save engine sees it:
// one record per cloud slot with its files, the deletion list stored as the
// cloud object "DeletedGUIDs", and the helpers that build and compare them.
// The records live in memory only; the deletion list is also a file format.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/io/json_utility.h"
#include "platform/engine/text/date_time.h"

namespace KelvaneNet::Network::AWS {
class AWSConfiguration;
}

namespace MOSK::Core::CloudSave {

class CloudFileData {
 public:
  CloudFileData() = default;
  CloudFileData(std::string fileName, std::string checkSum, ostrel::DateTime lastTimeSaved)
      : FileName(std::move(fileName)), CheckSum(std::move(checkSum)), LastTimeSaved(lastTimeSaved) {}

  std::string FileName;
  // 32 lower-case hex digits: the MD5 of the content (a listed file's ETag).
  std::string CheckSum;
  // Save time of the local slot the file came from; the zero date when unknown.
  ostrel::DateTime LastTimeSaved;

  friend bool operator==(const CloudFileData& a, const CloudFileData& b) {
    return a.FileName == b.FileName && a.CheckSum == b.CheckSum && a.LastTimeSaved.Ticks() == b.LastTimeSaved.Ticks();
  }
};

class CloudSlotData {
 public:
  CloudSlotData() = default;
  explicit CloudSlotData(std::string slotGUID) : SlotGUID(std::move(slotGUID)) {}

  std::string SlotGUID;
  std::vector<CloudFileData> FilesData;
  bool IsSynced = false;
  int32_t LocalSlotIndex = -1;

  // Appends (a file of the same name stays: both are then listed) and clears IsSynced.
  void AddFileData(const std::string& fileName, const std::string& checksum, ostrel::DateTime lastTimeSaved);
  // The first file of that name; IsSynced is left as it is.
  void RemoveFileData(const std::string& fileName);
  std::vector<std::string> GetChecksums() const;
  // The last file with a save time; none when no file has one.
  std::optional<std::string> GetMostRecentFileName() const;
  // The first file of that name, or null.
  const CloudFileData* FindFile(const std::string& fileName) const;
};

// The cloud object "DeletedGUIDs": {"GUIDs": [...]}.
struct DeletedGUIDsOnCloud {
  std::vector<std::string> GUIDs;
};

OSTREL_FIELDS(DeletedGUIDsOnCloud, GUIDs)

}  // namespace MOSK::Core::CloudSave

class CloudSaveTools {
 public:
  using CloudSlotData = MOSK::Core::CloudSave::CloudSlotData;

  // Reads the file as text (UTF-8 unless a byte-order mark names UTF-16 or
  // UTF-32), at most 5000 characters; true once requiredConsecutiveNul NUL
  // characters follow each other. Throws FileNotFoundException or IOException.
  static bool IsFileBinary(const std::string& filePath, int requiredConsecutiveNul);
  // MD5 of the bytes, 32 lower-case hex digits; the save layer's helper.
  static std::string GetFileChecksum(const std::string& filePath);
  static std::optional<std::string> ForceForwardSlashes(const std::optional<std::string>& str);
  static std::string ForceForwardSlashes(const std::string& str);
  // Adds one file to the slot record of that GUID (made when missing). A
  // slot index of -1 or more is a local slot: its main save's time becomes
  // the file's save time and the record's local slot index; -2 is none.
  static void AddCloudSlotData(std::vector<CloudSlotData>& cloudSlotDatas, const std::string& saveGUID,
                               const std::string& fileName, const std::string& formattedChecksum, int slotIndex);
  // The name without extension read as "yyyy-MM-dd_HH-mm-ss"; the zero date
  // (with a log) when it does not read.
  static ostrel::DateTime GetDateTimeFromFileName(const std::string& fileName);
  // A diagnostic without the Cognito token.
  static std::string ToString(const KelvaneNet::Network::AWS::AWSConfiguration& config);
  static std::string ToString(const std::string& identityId, const std::string& identityPoolId,
                              const std::string& bucketName, const std::string& bucketRegion, bool isS3ClientInit);

  // A copy made through the record's JSON form; none when it does not read back.
  template <typename T>
  static std::optional<T> DeepClone(const T& obj) {
    try {
      return ostrel::JsonUtility::FromJson<T>(ostrel::JsonUtility::ToJson(obj, false));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // Multiset equality; a missing list equals only a missing list.
  template <typename T>
  static bool EqualsIgnoringOrder(const std::vector<T>* collection, const std::vector<T>* toCompare) {
    if (collection == nullptr && toCompare == nullptr) return true;
    if (collection == nullptr || toCompare == nullptr) return false;
    std::vector<T> left = *collection;
    std::vector<T> right = *toCompare;
    while (!left.empty()) {
      auto found = std::find(right.begin(), right.end(), left.back());
      if (found == right.end()) return false;
      right.erase(found);
      left.pop_back();
    }
    return right.empty();
  }
  template <typename T>
  static bool EqualsIgnoringOrder(const std::vector<T>& collection, const std::vector<T>& toCompare) {
    return EqualsIgnoringOrder(&collection, &toCompare);
  }
};
