// The game layer's reconciliation of cloud and local slots, over the
// in-memory cloud: a full sync with both sides present, then the state of
// every slot folder and of the cloud.
#include "online/varn_cloud_save_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "online/cloud_save_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/temp_files.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN::CloudSave {
namespace {

using MOSK::Core::CloudSave::CloudSaveController;
using MOSK::Core::CloudSave::testing::FakeCloud;
using MOSK::Core::CloudSave::testing::ReadFile;
using V = std::vector<std::string>;

// Answers the conflict question after a few frames; every press after the first is ignored.
class FakeDialogs : public ICloudSyncDialogs {
 public:
  void ShowSyncingPanel() override { syncing = true; }
  void HideSyncingPanel() override { syncing = false; }
  bool IsSyncingPanelShown() const override { return syncing; }
  void ShowSyncFailedPanel() override { trace.push_back("failed"); }
  // Records the slot index, the party name and both times with the local one first, so a save at
  // 300 against a cloud copy at 200 in slot 0 reads "conflict 0 Party g 300>200".
  void ShowConflict(int slotIndex, const std::string& partyName, int64_t local, int64_t remote) override {
    trace.push_back("conflict " + std::to_string(slotIndex) + " " + partyName + " " + std::to_string(local) + ">" +
                    std::to_string(remote));
    visible = true;
    framesUntilAnswer = 3;
  }
  bool IsConflictVisible() const override { return visible; }
  std::optional<bool> TakeConflictChoice() override {
    // With the counter at 3, the first two polls bring it to 2 and 1 and return nothing; the third
    // brings it to 0 and hands over the choice. The short circuit leaves the counter alone while
    // no question is visible.
    if (!visible || --framesUntilAnswer > 0) return std::nullopt;
    std::optional<bool> c = choice;
    choice.reset();  // a second press finds nothing
    return c;
  }
  void HideConflict() override { visible = false; }
  void ShowUnableToSync(const std::string& reasonKey) override { trace.push_back("unable " + reasonKey); }

  std::optional<bool> choice;
  bool syncing = false, visible = false;
  int framesUntilAnswer = 0;
  // Failures, conflicts and refusals in the order shown. The syncing panel isn't recorded, so an
  // empty trace means none of those three appeared.
  V trace;
};

class VarnCloudSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::SetPersistentDataPath(folder_.path());
    std::filesystem::create_directories(folder_.Path("downloads"));
    cloud_ = std::make_unique<FakeCloud>(folder_.Path("downloads"));
    VarnCloudSaveController::SetDialogs(&dialogs_);
    // The data path, the cloud and the dialogs are set up before the controller exists, and the
    // backend is attached before any test can start a sync.
    controller_ = ostrel::GameObject::Create("CloudSave")->AddComponent<VarnCloudSaveController>();
    controller_->SetBackend(cloud_.get());
  }
  // The dialogs are registered on the class, not on one controller, so the pointer has to be
  // cleared before the fixture and its dialogs_ member go away.
  void TearDown() override {
    VarnCloudSaveController::SetDialogs(nullptr);
    ostrel::Application::SetPersistentDataPath("");
  }
  // Save("g", 100) gives {"SlotGUID":"g","PartyName":"Party g","Timestamp":100}. The guid is
  // inserted without escaping, so it must hold no quotes or backslashes.
  static std::string Save(const std::string& guid, int64_t ticks) {
    return R"({"SlotGUID":")" + guid + R"(","PartyName":"Party )" + guid + R"(","Timestamp":)" + std::to_string(ticks) + "}";
  }
  static std::string Dir(int index) { return SaveLoadUtility::GetSlotIndexDir(index); }
  // Writes a main save and its log but no backup pair. Each stream is a temporary that closes at
  // the end of its statement, so both files are complete on return, and an earlier save in that
  // slot is overwritten.
  void WriteLocal(int index, const std::string& guid, int64_t ticks, const std::string& log) {
    std::filesystem::create_directories(Dir(index));
    std::ofstream(Dir(index) + "/SavedGameA", std::ios::binary) << Save(guid, ticks);
    std::ofstream(Dir(index) + "/LogA.txt", std::ios::binary) << log;
  }
  // Cloud objects are keyed by guid while local folders are keyed by index, so the SlotGUID inside
  // the save is what ties the two sides together.
  void WriteCloud(const std::string& guid, int64_t ticks, const std::string& log) {
    cloud_->objects[guid + "/SavedGameA"] = Save(guid, ticks);
    cloud_->objects[guid + "/LogA.txt"] = log;
  }
  std::string Local(int index, const std::string& name) { return ReadFile(Dir(index) + "/" + name); }
  // Picks the calls of one kind and strips the kind, keeping call order: "put g/LogA.txt" becomes
  // "g/LogA.txt" for op "put". The added space stops op from matching a longer word that starts
  // the same way.
  V Calls(const std::string& op) const {
    V out;
    for (const auto& c : cloud_->calls)
      if (c.rfind(op + " ", 0) == 0) out.push_back(c.substr(op.size() + 1));
    return out;
  }
  // Starts a sync and runs it in frames of 0.1 s: the default 2 gives 20 frames, and the failure
  // tests pass 25 for 250 frames.
  void Sync(float seconds = 2) {
    controller_->SyncLocalAndCloud();
    engine_.TickFrames(static_cast<int>(seconds / 0.1f), 0.1f);
  }
  // No staging, aside or temporary folder is left beside the slots.
  void ExpectOnlySlotFolders() {
    for (const auto& entry : std::filesystem::directory_iterator(SaveLoadUtility::GetSaveGamesDir())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(SaveLoadUtility::ParseSlotIndex(name).has_value()) << name;
      const int index = *SaveLoadUtility::ParseSlotIndex(name);
      EXPECT_TRUE(index >= 0 && index < 10) << name;
    }
    // The fake cloud was built on this folder, so nothing it put there may remain once a sync has
    // ended.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path("downloads")));
  }

  ostrel::ScopedTemporaryFolder folder_;
  std::unique_ptr<FakeCloud> cloud_;
  FakeDialogs dialogs_;
  // Declared after the cloud and the dialogs, so it is destroyed before them and they still exist
  // while it shuts down.
  ostrel::Engine engine_;
  VarnCloudSaveController* controller_ = nullptr;
};

// Both sides hold the same tick and the same bytes. With no get allowed, the match has to be found
// without reading a cloud object.
TEST_F(VarnCloudSaveTest, EqualSlotsAreSyncedWithoutTransfer) {
  WriteLocal(0, "g", 100, "log");
  WriteCloud("g", 100, "log");
  Sync();
  EXPECT_TRUE(Calls("put").empty());
  EXPECT_TRUE(Calls("get").empty());
  EXPECT_TRUE(controller_->IsSlotSynced(0));
  EXPECT_FALSE(dialogs_.syncing);  // the per-frame check hid the panel
}

// The ticks are equal but the logs differ. The cloud copy wins without a question, as the empty
// trace shows.
TEST_F(VarnCloudSaveTest, CloudCopyAtTheSameTickReplacesTheLocalSlotThroughStaging) {
  WriteLocal(0, "g", 100, "local log");
  WriteCloud("g", 100, "cloud log");
  Sync();
  EXPECT_EQ(Local(0, "LogA.txt"), "cloud log");
  EXPECT_TRUE(dialogs_.trace.empty());
  EXPECT_TRUE(controller_->IsSlotSynced(0));
  ExpectOnlySlotFolders();
}

TEST_F(VarnCloudSaveTest, AFailedDownloadLeavesTheLocalSlotAsItWas) {
  WriteLocal(0, "g", 100, "local log");
  WriteCloud("g", 200, "cloud log");
  // An entry has the same form as a logged call: the operation, a space, then the key. Only the
  // log fails here, so the main save can still be fetched, and the checks below show that no half
  // of the newer slot reaches the local folder.
  cloud_->failing = {"get g/LogA.txt"};
  Sync(25);
  EXPECT_EQ(Local(0, "LogA.txt"), "local log");
  EXPECT_EQ(Local(0, "SavedGameA"), Save("g", 100));
  EXPECT_EQ(dialogs_.trace, V{"failed"});
  ExpectOnlySlotFolders();
}

TEST_F(VarnCloudSaveTest, ConflictAnswers) {
  struct Case {
    const char* name;
    bool upload;
  } cases[] = {{"upload", true}, {"download", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one fixture, so files, cloud objects, call log, trace and controller state
    // are all cleared; otherwise the second round would start from slots the first had already
    // synced.
    std::filesystem::remove_all(SaveLoadUtility::GetSaveGamesDir());
    cloud_->objects.clear();
    cloud_->calls.clear();
    dialogs_.trace.clear();
    controller_->Reset();
    WriteLocal(0, "g", 300, "local log");
    WriteCloud("g", 200, "cloud log");
    // A file on one side only shows that the winner's whole set of files counts: an upload must
    // remove it from the cloud, a download must bring it to the device.
    cloud_->objects["g/LogB.txt"] = "cloud backup log";  // the local slot has no backup
    // Set again in each round because the dialog gives its choice away once.
    dialogs_.choice = c.upload;
    Sync(3);
    // Fatal on purpose, since the next line indexes the first entry.
    ASSERT_FALSE(dialogs_.trace.empty());
    EXPECT_EQ(dialogs_.trace[0], "conflict 0 Party g 300>200");
    EXPECT_FALSE(dialogs_.visible);
    if (c.upload) {
      // The comparison covers order too: the log has to go up before the main save.
      EXPECT_EQ(Calls("put"), (V{"g/LogA.txt", "g/SavedGameA"}));
      EXPECT_EQ(cloud_->objects["g/LogA.txt"], "local log");
      EXPECT_EQ(cloud_->objects.count("g/LogB.txt"), 0u);
      EXPECT_EQ(Local(0, "LogA.txt"), "local log");
    } else {
      EXPECT_TRUE(Calls("put").empty());
      EXPECT_EQ(Local(0, "LogA.txt"), "cloud log");
      EXPECT_EQ(Local(0, "LogB.txt"), "cloud backup log");
    }
    EXPECT_TRUE(controller_->IsSynced());
    EXPECT_TRUE(controller_->IsSlotSynced(0));
    ExpectOnlySlotFolders();
  }
}

// With 0, 1 and 3 taken, the cloud slot must land in 2, the lowest free index, rather than after
// the last one.
TEST_F(VarnCloudSaveTest, CloudOnlySlotsLandInFreeSlotsBelowTen) {
  WriteLocal(0, "l0", 100, "a");
  WriteLocal(1, "l1", 100, "b");
  WriteLocal(3, "l3", 100, "c");
  WriteCloud("c", 100, "cloud");
  Sync();
  EXPECT_EQ(Local(2, "LogA.txt"), "cloud");
  EXPECT_TRUE(controller_->IsSlotSynced(2));

  // Ten local slots in use: an eleventh slot from the cloud has nowhere to go.
  for (int i : {2, 4, 5, 6, 7, 8, 9}) WriteLocal(i, "l" + std::to_string(i), 100, "x");
  WriteCloud("extra", 100, "extra");
  dialogs_.trace.clear();
  Sync(3);
  // Index 10 is the first one past the limit, since slots run from 0 to 9.
  EXPECT_FALSE(std::filesystem::exists(Dir(10)));
  EXPECT_EQ(dialogs_.trace, V{"unable CLOUD_TOO_MANY_GAMES"});
  ExpectOnlySlotFolders();
}

TEST_F(VarnCloudSaveTest, TenSlotsAtMostAndTheMessageOnce) {
  for (int i = 0; i < 4; ++i) {
    WriteLocal(i, "m" + std::to_string(i), 100, "same");
    WriteCloud("m" + std::to_string(i), 100, "same");
  }
  // Slots 4 to 11 exist only locally, which makes twelve in all. Four are already in the cloud, so
  // six more fit: o4 to o9 go up, while o10 and o11 share a single message.
  for (int i = 4; i < 12; ++i) WriteLocal(i, "o" + std::to_string(i), 100, "only here");
  Sync(3);
  V uploaded;
  // Counting only main saves lists each slot once, whatever else it uploads: "o4/SavedGameA"
  // becomes "o4".
  for (const auto& key : Calls("put"))
    if (key.find("/SavedGameA") != std::string::npos) uploaded.push_back(key.substr(0, key.find('/')));
  EXPECT_EQ(uploaded, (V{"o4", "o5", "o6", "o7", "o8", "o9"}));
  EXPECT_EQ(dialogs_.trace, V{"unable CLOUD_TOO_MANY_GAMES"});
}

TEST_F(VarnCloudSaveTest, DeletionListRemovesLocalSlotsAndResurrectsNothing) {
  WriteLocal(0, "gone", 100, "deleted elsewhere");
  WriteLocal(1, "kept", 100, "kept");
  WriteCloud("kept", 100, "kept");
  WriteCloud("old", 100, "leftover of a deleted slot");
  // "gone" exists only locally and "old" only in the cloud, so the list has to act on both sides:
  // the first must not be uploaded again, nor the second downloaded.
  cloud_->objects["DeletedGUIDs"] = R"({"GUIDs":["gone","old"]})";
  Sync();
  EXPECT_FALSE(std::filesystem::exists(Dir(0)));
  // The surviving slot keeps index 1 although index 0 is now free.
  EXPECT_TRUE(std::filesystem::exists(Dir(1)));
  EXPECT_TRUE(Calls("get").size() == 1u);  // the deletion list only
  EXPECT_EQ(cloud_->objects.count("old/SavedGameA"), 0u);
  EXPECT_EQ(cloud_->objects.count("old/LogA.txt"), 0u);
  EXPECT_EQ(cloud_->objects.count("gone/SavedGameA"), 0u);
  EXPECT_TRUE(controller_->IsSynced());
}

TEST_F(VarnCloudSaveTest, HeaderFetchOutcomes) {
  // A cloud main save that does not read: the cloud slot goes, the local one goes up, the sync ends.
  WriteLocal(0, "g", 100, "local");
  cloud_->objects["g/SavedGameA"] = "{broken";
  cloud_->objects["g/LogA.txt"] = "cloud";
  Sync(3);
  EXPECT_FALSE(controller_->IsSyncing());
  EXPECT_EQ(cloud_->objects["g/SavedGameA"], Save("g", 100));
  EXPECT_EQ(cloud_->objects["g/LogA.txt"], "local");
  EXPECT_TRUE(dialogs_.trace.empty());
  ExpectOnlySlotFolders();

  // A fetch that fails deletes nothing and fails the sync.
  cloud_->objects["g/SavedGameA"] = Save("g", 50);
  // Drops the calls of the first sync, so that the check for deletes below sees only the failed
  // fetch. An unreadable save may be replaced, but after a failed fetch its content is unknown and
  // nothing may be removed.
  cloud_->calls.clear();
  cloud_->failing = {"get g/SavedGameA"};
  controller_->Reset();
  Sync(25);
  EXPECT_TRUE(Calls("delete").empty());
  EXPECT_EQ(dialogs_.trace, V{"failed"});
  EXPECT_EQ(Local(0, "LogA.txt"), "local");
}

// The cloud starts empty, so the sync uploads both slots and marks them synced. Slot 1 then gets a
// new log under an unchanged main save and tick, so the clean-up must notice changed bytes and not
// just a newer time.
TEST_F(VarnCloudSaveTest, LogOutKeepsWhatIsNotInTheCloud) {
  WriteLocal(0, "synced", 100, "same");
  WriteLocal(1, "later", 100, "first");
  Sync();
  ASSERT_TRUE(controller_->IsSlotSynced(0));
  ASSERT_TRUE(controller_->IsSlotSynced(1));
  // Slot 1 saved again while offline.
  std::ofstream(Dir(1) + "/LogA.txt", std::ios::binary) << "played offline";
  controller_->ClearLocalSyncedSlots();
  controller_->Reset();
  EXPECT_FALSE(std::filesystem::exists(Dir(0)));
  EXPECT_EQ(Local(1, "LogA.txt"), "played offline");
  // Clearing the device leaves the cloud copy in place.
  EXPECT_EQ(cloud_->objects.count("synced/SavedGameA"), 1u);
}

TEST_F(VarnCloudSaveTest, ManualDeleteRemovesTheLocalSlotOnlyAfterSuccess) {
  WriteLocal(0, "a", 100, "a");
  WriteLocal(1, "b", 100, "b");
  Sync();
  controller_->ManuallyDeleteCloudSlot(0);
  engine_.TickFrames(10, 0.1f);
  EXPECT_FALSE(std::filesystem::exists(Dir(0)));
  EXPECT_EQ(cloud_->objects.count("a/SavedGameA"), 0u);

  // Refusing one file of the slot is enough to keep the whole local slot and report the failure
  // once.
  cloud_->failing = {"delete b/LogA.txt"};
  controller_->ManuallyDeleteCloudSlot(1);
  engine_.TickFrames(250, 0.1f);
  EXPECT_TRUE(std::filesystem::exists(Dir(1) + "/SavedGameA"));
  EXPECT_EQ(dialogs_.trace, V{"failed"});

  // A slot saved since the last sync has no cloud copy: the local slot goes, nothing else.
  cloud_->failing.clear();
  controller_->Reset();
  WriteLocal(2, "fresh", 100, "c");
  // The earlier deletes are dropped from the log, so any delete found below would belong to the
  // fresh slot.
  cloud_->calls.clear();
  controller_->ManuallyDeleteCloudSlot(2);
  engine_.TickFrames(10, 0.1f);
  EXPECT_FALSE(std::filesystem::exists(Dir(2)));
  EXPECT_TRUE(Calls("delete").empty());
  EXPECT_TRUE(std::filesystem::exists(Dir(1) + "/SavedGameA"));
}

TEST_F(VarnCloudSaveTest, DownloadedFilesAreChecked) {
  const std::string path = folder_.Path("downloads/file");
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"SavedGameA", Save("g", 1), true},
      {"SavedGameB", "{not json", false},
      {"LogA.txt", "text", true},
      {"LogB.txt", std::string("a\0b", 3), false},
      {"Other.txt", "text", false},
      {"../SavedGameA", Save("g", 1), false},
  };
  ostrel::LogCapture logs;
  // Content and name are judged separately: "text" passes as LogA.txt but not as Other.txt, and a
  // well-formed save fails under a name with a folder part. LogB.txt is built with an explicit
  // length of 3, because a plain literal would end at its zero byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(controller_->ValidateDownloadedFile(path, c.name, "g"), c.valid);
    // A rejected file is gone from the device.
    EXPECT_EQ(std::filesystem::exists(path), c.valid);
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace MOSK::VARN::CloudSave
