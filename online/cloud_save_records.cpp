/*
 * Keeps the records of which files each cloud save slot holds, and supplies the helpers that fill
 * them and examine local files. AddCloudSlotData finds or creates the record of a GUID, reads the
 * save time from the local slot if there is one, and passes the file on to the record, which then
 * counts as not synced. The binary check decodes the start of a file into characters and looks for
 * a run of NULs. The remaining helpers are stateless conversions of paths, file names and
 * configuration values.
 */
#include "online/cloud_save_records.h"

#include <filesystem>
#include <fstream>

#include "foundation/exceptions.h"
#include "online/aws_configuration.h"
#include "platform/engine/core/debug.h"
#include "scenario/save_load_utility.h"
#include "scenario/services.h"

namespace MOSK::Core::CloudSave {

// Appends without looking for an entry of the same name. To replace a file's record, call
// RemoveFileData first; otherwise FindFile keeps returning the older entry.
void CloudSlotData::AddFileData(const std::string& fileName, const std::string& checksum,
                                ostrel::DateTime lastTimeSaved) {
  FilesData.emplace_back(fileName, checksum, lastTimeSaved);
  IsSynced = false;
}

// Removes the first entry of that name and does nothing if there is none. IsSynced stays as it
// was.
void CloudSlotData::RemoveFileData(const std::string& fileName) {
  auto it = std::find_if(FilesData.begin(), FilesData.end(),
                         [&](const CloudFileData& f) { return f.FileName == fileName; });
  if (it != FilesData.end()) FilesData.erase(it);
}

std::vector<std::string> CloudSlotData::GetChecksums() const {
  std::vector<std::string> sums;
  sums.reserve(FilesData.size());
  for (const auto& f : FilesData) sums.push_back(f.CheckSum);
  return sums;
}

std::optional<std::string> CloudSlotData::GetMostRecentFileName() const {
  std::optional<std::string> name;
  for (const auto& f : FilesData)
    if (f.LastTimeSaved.Ticks() > 0) name = f.FileName;
  return name;
}

// The pointer refers into FilesData, so adding or removing a file may invalidate it. It is null
// when the name is not recorded.
const CloudFileData* CloudSlotData::FindFile(const std::string& fileName) const {
  for (const auto& f : FilesData)
    if (f.FileName == fileName) return &f;
  return nullptr;
}

}  // namespace MOSK::Core::CloudSave

namespace {

// The binary check looks no further than this many characters, so NULs later in the file go
// unnoticed.
constexpr int kMaxCharacters = 5000;

enum class TextEncoding { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// One character's code point of UTF-8 at `pos`; an ill-formed byte is one
// replacement character, as a lenient decoder reads it.
char32_t NextUtf8(const std::string& bytes, size_t& pos) {
  const auto b = static_cast<unsigned char>(bytes[pos]);
  // The lead byte's high bits give the length: 0xC3 >> 5 is 0x6, so two bytes; 0xE2 >> 4 is 0xE,
  // so three. A continuation byte such as 0x80 fits no pattern and gives 0.
  int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > bytes.size()) {
    ++pos;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0xFF >> 3 = 0x1F, leaving 3,
  // and the loop then forms 3 << 6 | 0x29 = 0xE9.
  char32_t cp = length == 1 ? b : b & (0xFF >> (length + 1));
  for (int i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(bytes[pos + i]);
    // Steps past the lead byte alone, so the offending byte is read again as a character of its
    // own. In C3 00 the NUL is therefore still seen.
    if ((c >> 6) != 0x2) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += length;
  return cp;
}

}  // namespace

// Returns true once that many NUL characters follow each other. For the bytes a, NUL, b the answer
// is true with a requirement of 1 and false with 2. An empty file is never binary; a missing or
// unreadable one throws.
bool CloudSaveTools::IsFileBinary(const std::string& filePath, int requiredConsecutiveNul) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filePath, ec))
    throw MOSK::Common::FileNotFoundException("Could not find file '" + filePath + "'.");
  std::ifstream in(filePath, std::ios::binary);
  if (!in) throw MOSK::Common::IOException("Could not read file '" + filePath + "'.");
  // 5000 characters take at most 4 bytes each, after a byte-order mark of up to 4.
  std::string bytes(kMaxCharacters * 4 + 4, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the eof and fail bits, which is normal here, so bad() is
  // tested instead.
  if (in.bad()) throw MOSK::Common::IOException("Could not read file '" + filePath + "'.");
  // Cuts off the unread rest of the buffer, whose zero bytes would otherwise count as NULs of the
  // file.
  bytes.resize(static_cast<size_t>(in.gcount()));

  auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
  TextEncoding encoding = TextEncoding::Utf8;
  size_t pos = 0;
  if (starts("\xEF\xBB\xBF")) {
    // The UTF-32 little-endian mark begins with the UTF-16 one, FF FE, so the four-byte marks are
    // tested first. Marks containing NULs need an explicit length, or they would end at the first
    // NUL.
    pos = 3;
  } else if (starts(std::string_view("\xFF\xFE\0\0", 4))) {
    encoding = TextEncoding::Utf32Le, pos = 4;
  } else if (starts(std::string_view("\0\0\xFE\xFF", 4))) {
    encoding = TextEncoding::Utf32Be, pos = 4;
  } else if (starts("\xFF\xFE")) {
    encoding = TextEncoding::Utf16Le, pos = 2;
  } else if (starts("\xFE\xFF")) {
    encoding = TextEncoding::Utf16Be, pos = 2;
  }
  // NULs are counted per unit and not per byte: UTF-16 text such as 41 00 42 00 has zero bytes but
  // no NUL character.
  const size_t unit = encoding == TextEncoding::Utf8 ? 1
                      : (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) ? 2
                                                                                                  : 4;
  // The cast to unsigned char prevents sign extension of bytes from 0x80 up, which would spoil the
  // combined value.
  auto byteAt = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
  int run = 0;
  for (int count = 0; count < kMaxCharacters && pos < bytes.size(); ++count) {
    char32_t cp = 0;
    if (encoding == TextEncoding::Utf8) {
      cp = NextUtf8(bytes, pos);
    } else if (pos + unit > bytes.size()) {
      cp = 0xFFFD;  // a cut last unit
      pos = bytes.size();
    } else {
      switch (encoding) {
        case TextEncoding::Utf16Le: cp = byteAt(pos) | byteAt(pos + 1) << 8; break;
        case TextEncoding::Utf16Be: cp = byteAt(pos) << 8 | byteAt(pos + 1); break;
        case TextEncoding::Utf32Le:
          cp = byteAt(pos) | byteAt(pos + 1) << 8 | byteAt(pos + 2) << 16 | byteAt(pos + 3) << 24;
          break;
        default: cp = byteAt(pos) << 24 | byteAt(pos + 1) << 16 | byteAt(pos + 2) << 8 | byteAt(pos + 3); break;
      }
      pos += unit;
    }
    run = cp == 0 ? run + 1 : 0;
    if (run >= requiredConsecutiveNul) return true;
  }
  return false;
}

std::string CloudSaveTools::GetFileChecksum(const std::string& filePath) {
  return MOSK::VARN::CloudSaveTools::GetFileChecksum(filePath);
}

std::string CloudSaveTools::ForceForwardSlashes(const std::string& str) {
  std::string out = str;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// An absent string stays absent; a present one goes through the overload above.
std::optional<std::string> CloudSaveTools::ForceForwardSlashes(const std::optional<std::string>& str) {
  if (!str) return std::nullopt;
  return ForceForwardSlashes(*str);
}

void CloudSaveTools::AddCloudSlotData(std::vector<CloudSlotData>& cloudSlotDatas, const std::string& saveGUID,
                                      const std::string& fileName, const std::string& formattedChecksum,
                                      int slotIndex) {
  ostrel::DateTime saveTime;
  // An index of -1 is accepted as a local slot. Anything lower, such as -2, means no local slot:
  // the save time stays at its default and LocalSlotIndex is left alone.
  if (slotIndex >= -1) {
    try {
      saveTime = ostrel::DateTime(MOSK::VARN::SaveLoadUtility::GetSaveSlotTimestamp(slotIndex, false));
    } catch (const std::exception& e) {
      // A slot without a readable main save has no save time.
      ostrel::Debug::LogWarning("No save time for slot " + std::to_string(slotIndex) + ": " + e.what());
    }
  }
  auto it = std::find_if(cloudSlotDatas.begin(), cloudSlotDatas.end(),
                         [&](const CloudSlotData& s) { return s.SlotGUID == saveGUID; });
  if (it == cloudSlotDatas.end()) {
    cloudSlotDatas.emplace_back(saveGUID);
    // Taken anew because emplace_back may move the vector's storage and invalidate the old
    // iterator.
    it = cloudSlotDatas.end() - 1;
  }
  it->AddFileData(fileName, formattedChecksum, saveTime);
  if (slotIndex >= -1) it->LocalSlotIndex = slotIndex;
}

ostrel::DateTime CloudSaveTools::GetDateTimeFromFileName(const std::string& fileName) {
  // The stem drops the folder and the last extension, so the rest of the name must match the
  // pattern exactly. A name that does not is logged as an error and yields a default DateTime.
  const std::string stem = std::filesystem::path(fileName).stem().string();
  if (auto parsed = ostrel::DateTime::ParseExact(stem, "yyyy-MM-dd_HH-mm-ss", ostrel::DateTimeStyles::None, "")) {
    return *parsed;
  }
  ostrel::Debug::LogError("Something went wrong while parsing datetime from the save file named: " + fileName);
  return ostrel::DateTime();
}

std::string CloudSaveTools::ToString(const std::string& identityId, const std::string& identityPoolId,
                                     const std::string& bucketName, const std::string& bucketRegion,
                                     bool isS3ClientInit) {
  // The identity pool id is printed under the label IdentityPoolToken.
  return "IdentityId: " + identityId + "\nIdentityPoolToken: " + identityPoolId + "\nBucketName: " + bucketName +
         "\nBucketRegion: " + bucketRegion + "\nIsS3ClientInit: " + (isS3ClientInit ? "True" : "False");
}

std::string CloudSaveTools::ToString(const KelvaneNet::Network::AWS::AWSConfiguration& config) {
  return ToString(config.IdentityId(), config.IdentityPoolId(), config.S3BucketName(), config.S3BucketRegionName(),
                  config.IsS3ClientInitialized());
}
