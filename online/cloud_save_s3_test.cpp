// The cloud save with the real clients: the test account server signs the
// user in, the shell's cloud session talks to s3rver, and boto3 checks what
// was stored. Ten slots (eight local, two only in the cloud) sync, and a
// second device in an empty home receives all ten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "online/aws_configuration.h"
#include "online/cloud_s3_testing.h"
#include "online/cloud_save_testing.h"
#include "platform/cloud/cloud_testing.h"
#include "platform/engine/io/temp_files.h"
#include "scenario/save_load_utility.h"
#include "sdk/core/core_application.h"

namespace MOSK::VARN::CloudSave::testing {
namespace {

using MOSK::Core::CloudSave::testing::Md5;
using MOSK::Core::CloudSave::testing::ReadFile;
using Files = std::map<std::string, std::string>;  // file name -> bytes

const char* const kNames[] = {"SavedGameA", "SavedGameB", "LogA.txt", "LogB.txt"};

// The GUID is part of every file's text, so a file that lands in the wrong slot fails the byte
// comparison. SavedGameB is 10 ticks older than SavedGameA.
Files SlotOf(const std::string& guid, int64_t ticks) {
  return {{"SavedGameA", SaveText(guid, ticks)},
          {"SavedGameB", SaveText(guid, ticks - 10)},
          {"LogA.txt", "Round 3: the party of " + guid + " rests\n"},
          {"LogB.txt", "Round 2: the party of " + guid + " marches\n"}};
}

// The slot files of the current home by GUID.
std::map<std::string, Files> LocalSlots() {
  // Built from the disk and not from the controller's records. Keyed by GUID, so the result does
  // not depend on which index a slot got, and two slots with one GUID would leave the map an entry
  // short.
  std::map<std::string, Files> out;
  for (int index = 0; index < 10; ++index) {
    const std::string dir = SaveLoadUtility::GetSlotIndexDir(index);
    // The main save decides whether a slot counts; logs alone do not make one.
    if (!std::filesystem::exists(dir + "/SavedGameA")) continue;
    // A save whose GUID cannot be read goes under "?", which no expected map holds, so the
    // comparison fails and the slot is not silently skipped.
    const auto guid = SaveLoadUtility::GetSaveSlotGUID(index, false).value_or("?");
    for (const char* name : kNames)
      if (std::filesystem::exists(dir + "/" + name)) out[guid][name] = ReadFile(dir + "/" + name);
  }
  return out;
}

class CloudSaveS3Test : public S3PeerTest {
 protected:
  void SetUp() override {
    RequirePeers();
    // A fatal assertion leaves only the function it is in, so any setup added below must first ask
    // whether RequirePeers failed.
    if (HasFatalFailure()) return;
  }

  // Stores a slot as another device would: every file with the title pair.
  static void PutCloudSlot(S3CloudDevice& device, const std::string& guid, const Files& files,
                           const std::string& scratch) {
    // Uploads through the AWS configuration and not the cloud save controller, so the sync has to
    // discover these slots in the bucket. The device must be signed in first.
    auto* aws = dynamic_cast<KelvaneNet::Network::AWS::AWSConfiguration*>(
        KelvaneNet::Foundation::CoreApplication::Instance()->AWSConfiguration());
    ASSERT_NE(aws, nullptr);
    for (const auto& [name, bytes] : files) {
      const std::string path = scratch + "/" + guid + "-" + name;
      std::ofstream(path, std::ios::binary) << bytes;
      bool stored = false;
      auto put = aws->UploadObjectToS3Async(path, guid + "/" + name, [&](const std::string&) { stored = true; },
                                            {{"x-amz-meta-title", ""}});
      // Done and stored are checked apart: the task may end without the success callback having
      // run.
      ASSERT_TRUE(device.harness().Pump([&] { return put->isDone(); }));
      ASSERT_TRUE(stored) << guid << "/" << name;
      // Only after the upload has ended, since it reads from this path.
      std::filesystem::remove(path);
    }
  }

  ostrel::ScopedTemporaryFolder root_;
};


TEST_F(CloudSaveS3Test, TenSlotsReachTheCloudAndASecondDevice) {
  // Outlives both device scopes, so the second device is held to exactly what the first one
  // stored. Each scope destroys its device before the next is made.
  std::map<std::string, Files> expected;
  {
    S3CloudDevice device(peer_->endpoint(), root_.Path("first"));
    ASSERT_TRUE(device.SignIn());
    // Fills slots 0 to 7 and leaves two free for the cloud slots.
    for (int i = 0; i < 8; ++i) {
      const std::string guid = "local-" + std::to_string(i);
      expected[guid] = SlotOf(guid, 638000000000000000 + i);
      const Files& f = expected[guid];
      WriteSlot(i, {f.at("SavedGameA"), f.at("SavedGameB"), f.at("LogA.txt"), f.at("LogB.txt")});
    }
    std::filesystem::create_directories(root_.Path("scratch"));
    for (const char* guid : {"cloud-a", "cloud-b"}) {
      // These GUIDs exist in no local slot, so the sync has new slots to place and no conflict to
      // ask about, although their times are older than the local ones.
      expected[guid] = SlotOf(guid, 637000000000000000);
      PutCloudSlot(device, guid, expected[guid], root_.Path("scratch"));
    }

    ASSERT_TRUE(device.FullSync()) << device.dialogs.failedPanels << " failed panels";
    EXPECT_EQ(LocalSlots(), expected);
    // The cloud slots took the free slots 8 and 9.
    for (int index : {8, 9})
      EXPECT_EQ(SaveLoadUtility::GetSaveSlotGUID(index, false).value_or("").rfind("cloud-", 0), 0u) << index;
    for (int index = 0; index < 10; ++index) EXPECT_TRUE(device.controller()->IsSlotSynced(index)) << index;
    EXPECT_TRUE(device.dialogs.conflicts.empty());
    EXPECT_TRUE(device.controller()->PendingRequests().empty());

    std::string error;
    // A separate client reads the bucket, so an error shared by upload and download would still
    // show. Keys come back without the identity prefix: "local-0/LogA.txt" splits at position 7
    // into GUID and file name.
    const auto listing = Boto3Listing(peer_->endpoint(), S3CloudDevice::kBucket,
                                      std::string(S3CloudDevice::kIdentity) + "/", &error);
    ASSERT_TRUE(listing) << error;
    std::map<std::string, int> filesPerSlot;
    for (const auto& [key, object] : listing->items()) {
      const auto slash = key.find('/');
      if (slash == std::string::npos) continue;  // the deletion list
      const std::string guid = key.substr(0, slash), name = key.substr(slash + 1);
      ++filesPerSlot[guid];
      // Must come before expected[guid], which would add an empty entry for an unknown GUID and
      // spoil the comparison with the second device.
      ASSERT_EQ(expected.count(guid), 1u) << key;
      ASSERT_EQ(expected[guid].count(name), 1u) << key;
      // For an object uploaded in one part the ETag is the MD5 of its content.
      EXPECT_EQ(object["etag"].get<std::string>(), Md5(expected[guid][name])) << key;
      EXPECT_EQ(object["size"].get<std::size_t>(), expected[guid][name].size()) << key;
      // S3 returns user metadata without its x-amz-meta- prefix; the pair must be there even
      // though its value is empty.
      EXPECT_TRUE(object["metadata"].contains("title")) << key << " " << object.dump();
    }
    EXPECT_EQ(filesPerSlot.size(), 10u);
    // Keys are unique and each name was checked above, so a count of four means that no file is
    // missing.
    for (const auto& [guid, count] : filesPerSlot) EXPECT_EQ(count, 4) << guid;
  }
  {
    // A second device with an empty home receives every slot whole.
    S3CloudDevice device(peer_->endpoint(), root_.Path("second"));
    ASSERT_TRUE(device.SignIn());
    ASSERT_TRUE(device.FullSync());
    EXPECT_EQ(LocalSlots(), expected);
    for (int index = 0; index < 10; ++index) EXPECT_TRUE(device.controller()->IsSlotSynced(index)) << index;
    // Whatever else the downloads created in the saves folder must be gone: each remaining entry
    // has to read as a slot index.
    for (const auto& entry : std::filesystem::directory_iterator(SaveLoadUtility::GetSaveGamesDir()))
      EXPECT_TRUE(SaveLoadUtility::ParseSlotIndex(entry.path().filename().string()).has_value()) << entry.path();
  }
}

}  // namespace
}  // namespace MOSK::VARN::CloudSave::testing
