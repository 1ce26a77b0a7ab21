// Slot records and the cloud save tools: the text test at its 5000-character
// edge and across encodings, the records built from listings and uploads,
// and the order-free comparison.
#include "online/cloud_save_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/temp_files.h"

namespace MOSK::Core::CloudSave {
namespace {

// Points the engine's persistent data path at a fresh temporary folder, so a save written under
// SavedGames is the one AddCloudSlotData finds when it is given that slot index.
class CloudSaveRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ostrel::Application::SetPersistentDataPath(folder_.path()); }
  // Runs before folder_ is destroyed, so the process-wide path does not go on naming this test's
  // folder.
  void TearDown() override { ostrel::Application::SetPersistentDataPath(""); }
  // Writes the bytes unchanged and returns the full path. The stream is a temporary that closes at
  // the end of its statement, so the file is complete on return. A second write to the same name
  // replaces the first.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.Path(name);
    // An ofstream does not create folders, and names such as SavedGames/3/SavedGameA need two.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ostrel::ScopedTemporaryFolder folder_;
};

TEST_F(CloudSaveRecordsTest, BinaryTestReadsAtMost5000CharactersInTheFileEncoding) {
  // Built by count, because a "\0" literal passed as a C string would end at its first character.
  // The literals below with embedded NULs give their length for the same reason.
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    bool binary;
  } cases[] = {
      {"empty", "", false},
      {"plain text", "Log line\nanother\n", false},
      {"NUL at the 5000th character", std::string(4999, 'a') + nul, true},
      {"first NUL at the 5001st character", std::string(5000, 'a') + nul, false},
      // Multi-byte characters count once: 4999 two-byte characters, then NUL.
      {"UTF-8 characters count once", [] {
         // 9998 bytes come before the NUL, so a limit counted in bytes would stop short of it and
         // report text.
         std::string s;
         for (int i = 0; i < 4999; ++i) s += "\xC3\xA9";
         return s + std::string(1, '\0');
       }(), true},
      {"UTF-16 without a mark, Latin text", std::string("H\0e\0l\0l\0o\0", 10), true},
      {"UTF-16LE with its mark, no NUL character", std::string("\xFF\xFEH\0i\0", 6), false},
      {"UTF-16BE with its mark and a NUL character", std::string("\xFE\xFF\0H\0\0", 6), true},
      {"UTF-8 mark then text", "\xEF\xBB\xBFtext", false},
      {"UTF-32LE with its mark", std::string("\xFF\xFE\0\0H\0\0\0", 8), false},
  };
  // The mark decides what a zero byte means. Without one, the zero half of each UTF-16 Latin
  // letter reads as a NUL character. The UTF-32LE mark begins with the UTF-16LE mark, so the
  // longer one must win: otherwise its two zero bytes would read as a NUL.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CloudSaveTools::IsFileBinary(Write("bin", c.bytes), 1), c.binary);
  }
  // Two NULs in a row are needed when asked for.
  EXPECT_FALSE(CloudSaveTools::IsFileBinary(Write("two", std::string("a\0b\0c", 5)), 2));
  // The two NULs above are parted by a letter and do not add up; here they touch.
  EXPECT_TRUE(CloudSaveTools::IsFileBinary(Write("two", std::string("a\0\0c", 4)), 2));
  EXPECT_THROW(CloudSaveTools::IsFileBinary(folder_.Path("missing"), 1), MOSK::Common::FileNotFoundException);
}

TEST_F(CloudSaveRecordsTest, ChecksumIsTheSaveLayersMd5) {
  // An empty file has a checksum like any other; it is not an error.
  EXPECT_EQ(CloudSaveTools::GetFileChecksum(Write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(CloudSaveTools::GetFileChecksum(Write("abc", "abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_THROW(CloudSaveTools::GetFileChecksum(folder_.Path("missing")), MOSK::Common::IOException);
}

TEST_F(CloudSaveRecordsTest, SlotRecordsFromListingsAndUploads) {
  // Slot 3 has a main save whose time the uploaded files take.
  Write("SavedGames/3/SavedGameA", R"({"SlotGUID":"g3","PartyName":"P","Timestamp":638396640000000000})");
  std::vector<CloudSlotData> slots;
  CloudSaveTools::AddCloudSlotData(slots, "g1", "SavedGameA", "aa", -2);
  CloudSaveTools::AddCloudSlotData(slots, "g1", "LogA.txt", "bb", -2);
  CloudSaveTools::AddCloudSlotData(slots, "g1", "LogA.txt", "cc", -2);
  CloudSaveTools::AddCloudSlotData(slots, "g3", "SavedGameA", "dd", 3);
  CloudSaveTools::AddCloudSlotData(slots, "g4", "SavedGameA", "ee", -1);
  // Five calls give three records, since the three for g1 share one. Fatal, because the lines
  // below index into the list.
  ASSERT_EQ(slots.size(), 3u);
  // A listing: no save time, no local slot; one record, the repeated name kept twice.
  EXPECT_EQ(slots[0].GetChecksums(), (std::vector<std::string>{"aa", "bb", "cc"}));
  // The same value as for g4 below, so LocalSlotIndex alone does not tell a record without a local
  // slot from the one for slot -1.
  EXPECT_EQ(slots[0].LocalSlotIndex, -1);
  EXPECT_FALSE(slots[0].GetMostRecentFileName().has_value());
  EXPECT_EQ(slots[1].LocalSlotIndex, 3);
  // The Timestamp of the save written above, taken over tick for tick.
  EXPECT_EQ(slots[1].FilesData[0].LastTimeSaved.Ticks(), 638396640000000000);
  // -1 is a real slot (the editor's) even without a save to read.
  EXPECT_EQ(slots[2].LocalSlotIndex, -1);
  EXPECT_EQ(slots[2].FilesData[0].LastTimeSaved.Ticks(), 0);

  CloudSlotData slot("g");
  slot.AddFileData("SavedGameA", "x", ostrel::DateTime(5));
  slot.AddFileData("LogA.txt", "y", ostrel::DateTime());
  // The log was added later but has the zero date, so the search passes over it.
  EXPECT_EQ(slot.GetMostRecentFileName(), std::optional<std::string>("SavedGameA"));
  // Set by hand, since adding a file cleared it. Neither the removal that finds nothing nor the
  // one that succeeds may change it.
  slot.IsSynced = true;
  slot.RemoveFileData("missing");
  slot.RemoveFileData("SavedGameA");
  EXPECT_TRUE(slot.IsSynced);
  EXPECT_EQ(slot.GetChecksums(), (std::vector<std::string>{"y"}));
  slot.AddFileData("SavedGameB", "z", ostrel::DateTime());
  EXPECT_FALSE(slot.IsSynced);
}

TEST_F(CloudSaveRecordsTest, EqualsIgnoringOrderIsMultisetEquality) {
  using V = std::vector<std::string>;
  struct Case {
    V a, b;
    bool equal;
  } cases[] = {
      {{}, {}, true},
      {{"a", "b", "b"}, {"b", "a", "b"}, true},
      {{"a", "b", "b"}, {"a", "b"}, false},
      {{"a", "b"}, {"a", "b", "c"}, false},
      {{"a", "a"}, {"a", "b"}, false},
  };
  // Both directions, because the algorithm is not symmetrical. With {a, b} against {a, b, c} the
  // left list runs out and the leftover c gives false; swapped, the search for c fails at once.
  // With {a, a} against {a, b} the first a uses up its only partner and the second finds none.
  for (const auto& c : cases) {
    EXPECT_EQ(CloudSaveTools::EqualsIgnoringOrder(c.a, c.b), c.equal);
    EXPECT_EQ(CloudSaveTools::EqualsIgnoringOrder(c.b, c.a), c.equal);
  }
  const V empty;
  // The element type is spelled out because it cannot be deduced from nullptr.
  EXPECT_FALSE(CloudSaveTools::EqualsIgnoringOrder<std::string>(&empty, nullptr));
  EXPECT_TRUE(CloudSaveTools::EqualsIgnoringOrder<std::string>(nullptr, nullptr));
  const std::vector<int> ints{3, 1, 3};
  const std::vector<int> others{1, 3, 3};
  EXPECT_TRUE(CloudSaveTools::EqualsIgnoringOrder(ints, others));
}

TEST_F(CloudSaveRecordsTest, SmallToolsAndTheDeletionListForm) {
  EXPECT_EQ(CloudSaveTools::ForceForwardSlashes(std::string("a\\b\\c\\d.txt")), "a/b/c/d.txt");
  EXPECT_FALSE(CloudSaveTools::ForceForwardSlashes(std::optional<std::string>()).has_value());

  // Must exist before the failing parse below, whose log line it is to catch.
  ostrel::LogCapture logs;
  EXPECT_EQ(CloudSaveTools::GetDateTimeFromFileName("2024-03-05_07-08-09.json").Ticks(),
            ostrel::DateTime::Create(2024, 3, 5, 7, 8, 9)->Ticks());
  EXPECT_EQ(CloudSaveTools::GetDateTimeFromFileName("save.json").Ticks(), 0);
  EXPECT_TRUE(logs.Contains("Something went wrong while parsing datetime from the save file named: save.json"));

  const std::string diagnostic = CloudSaveTools::ToString("id", "pool", "bucket", "eu-west-1", true);
  EXPECT_EQ(diagnostic,
            "IdentityId: id\nIdentityPoolToken: pool\nBucketName: bucket\nBucketRegion: eu-west-1\nIsS3ClientInit: True");

  DeletedGUIDsOnCloud list;
  list.GUIDs = {"g1", "g2"};
  const std::string json = ostrel::JsonUtility::ToJson(list, false);
  // The key is the field's own name, so renaming the field would change the stored format.
  EXPECT_EQ(json, R"({"GUIDs":["g1","g2"]})");
  auto copy = CloudSaveTools::DeepClone(list);
  ASSERT_TRUE(copy.has_value());
  // Growing the copy must leave the source at two entries.
  copy->GUIDs.push_back("g3");
  EXPECT_EQ(list.GUIDs.size(), 2u);
}

}  // namespace
}  // namespace MOSK::Core::CloudSave
