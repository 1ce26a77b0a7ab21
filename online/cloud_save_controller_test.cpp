// The cloud save engine over an in-memory cloud: each request's callback runs
// only when it succeeds and its task always completes (at once, or when the
// test releases a held one). Frames and game time come from the test's engine.
#include "online/cloud_save_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "online/cloud_save_testing.h"
#include "online/online_services.h"
#include "platform/cloud/cloud_operation.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/temp_files.h"
#include "scenario/save_load_utility.h"

namespace MOSK::Core::CloudSave {
namespace {

using MOSK::Core::CloudSave::testing::FakeCloud;
using MOSK::Core::CloudSave::testing::Md5;
using MOSK::Core::CloudSave::testing::ReadFile;
using V = std::vector<std::string>;

// The game layer as far as the engine needs it: slots under the save folder,
// every download accepted, the comparison uploading the local slots.
class TestCloudSave : public CloudSaveController {
 public:
  // Records the call without removing a slot from disk, so a test can see that the engine asked
  // for it.
  void ClearLocalSyncedSlots() override { trace.push_back("clear"); }
  // Needs a slot whose save yields a GUID, since the lookup's result is dereferenced directly. The
  // upload runs as its own coroutine on the controller, so this returns before the transfer is
  // finished.
  void UploadSlotData(int slotIndex) override {
    StartCoroutine(CoroutineUploadSlot(slotIndex, *MOSK::VARN::SaveLoadUtility::GetSaveSlotGUID(slotIndex, false)));
  }
  void UploadAllLocalFiles() override {
    // Starts one upload coroutine per existing slot without waiting in between, so requests of
    // different slots may interleave.
    for (int index : MOSK::VARN::SaveLoadUtility::GetExistingIndexes(true)) UploadSlotData(index);
  }
  void DisplaySyncingUI() override { trace.push_back("syncing"); }
  void HideSyncingUI() override { trace.push_back("hide"); }
  void DisplaySyncFailedUI() override { trace.push_back("failed"); }
  std::string SlotIndexDirectory(int slotIndex) override { return MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(slotIndex); }
  std::vector<std::string> GetAllSlotFilePaths(int slotIndex) override {
    V paths;
    for (const auto& f : GetLocalFilesData(slotIndex)) paths.push_back(f.FilePath);
    return paths;
  }
  std::vector<MOSK::VARN::SaveLoadUtility::LocalFileData> GetLocalFilesData(int slotIndex) override {
    return MOSK::VARN::SaveLoadUtility::GetLocalFilesData(slotIndex);
  }
  // Leaves "compare" in the trace as proof that the full sync chose the comparison branch, then
  // starts the uploads and ends at once. The uploads go on in their own coroutines.
  ostrel::Routine CoroutineCompareCloudAndLocal() override {
    trace.push_back("compare");
    UploadAllLocalFiles();
    co_return;
  }
  // Turns the slot index into its GUID and awaits the base overload that takes a GUID. This
  // override would hide that overload from callers of TestCloudSave, so the using-declaration
  // below brings it back for the manual delete test.
  ostrel::Routine CoroutineManuallyDeleteCloudSlot(int slotIndex) override {
    co_await CloudSaveController::CoroutineManuallyDeleteCloudSlot(
        *MOSK::VARN::SaveLoadUtility::GetSaveSlotGUID(slotIndex, false));
  }
  using CloudSaveController::CoroutineManuallyDeleteCloudSlot;
  // Accepting every download lets tests use short made-up contents such as "log of c1".
  bool ValidateDownloadedFile(const std::string&, const std::string&, const std::string&) override { return true; }
  bool HasLocalData() const override { return MOSK::VARN::SaveLoadUtility::AnySaveExists(); }
  bool WaitingForUserInput() const override { return waitingForUser; }
  int FirstSlotIndex() const override { return 0; }

  // The UI and game-layer calls in the order they came. Tests compare the whole list, so a new
  // entry in one of the overrides above changes their expected values.
  V trace;
  // Set by a test to play a user who has not answered yet; the watchdog test depends on it.
  bool waitingForUser = false;
};

// An empty component that hosts the save routine's coroutine on a game object of its own, so the
// wait goes on even when the controller's object is destroyed.
class Saver : public ostrel::Behaviour {};

// Gives each test an empty save folder, a fake cloud and a live controller. The controller belongs
// to its game object in the engine, so controller_ is a plain pointer that owns nothing.
class CloudSaveControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The save folder is set before the controller exists, and the download folder before the fake
    // cloud that receives its path.
    ostrel::Application::SetPersistentDataPath(folder_.path());
    std::filesystem::create_directories(folder_.Path("downloads"));
    cloud_ = std::make_unique<FakeCloud>(folder_.Path("downloads"));
    controller_ = ostrel::GameObject::Create("CloudSave")->AddComponent<TestCloudSave>();
    controller_->SetBackend(cloud_.get());
  }
  void TearDown() override {
    // Checked after every test, so a request that trips the fake's metadata flag fails the test
    // that sent it.
    EXPECT_FALSE(cloud_->badMetadata);
    // The path is process-wide state; clearing it keeps the next test from starting with a folder
    // that is about to be deleted.
    ostrel::Application::SetPersistentDataPath("");
  }

  // A slot with its main save (GUID and time inside), a log, and optionally the backup pair.
  void WriteSlot(int index, const std::string& guid, int64_t ticks, const std::string& log = "log\n",
                 bool backup = true) {
    const std::string dir = MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(index);
    std::filesystem::create_directories(dir);
    // The GUID goes into the JSON unescaped, so tests must pass one without quotes or backslashes.
    const std::string save = R"({"SlotGUID":")" + guid + R"(","PartyName":"P","Timestamp":)" + std::to_string(ticks) + "}";
    // Binary mode keeps the bytes exactly as given, which the checksum comparisons and the
    // 1,000,000-byte limit case need. The temporary stream closes at the end of the statement, so
    // the file is complete before anything reads it.
    std::ofstream(dir + "/SavedGameA", std::ios::binary) << save;
    std::ofstream(dir + "/LogA.txt", std::ios::binary) << log;
    // The backup save equals the main save, but its log differs from the default LogA.txt, so
    // mixing up the two logs would show in the checksums.
    if (backup) {
      std::ofstream(dir + "/SavedGameB", std::ios::binary) << save;
      std::ofstream(dir + "/LogB.txt", std::ios::binary) << "old log\n";
    }
  }
  std::string SlotFile(int index, const std::string& name) {
    return ReadFile(MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(index) + "/" + name);
  }
  // Copies the slot's files into the cloud as they are.
  void UploadAsIs(int index, const std::string& guid) {
    // Writes straight into the fake's storage. No request is recorded, so Puts() stays empty, and
    // the controller knows nothing of these files until a full sync lists them.
    for (const auto& name : CloudSaveController::SlotFileNames()) {
      const std::string path = MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(index) + "/" + name;
      if (std::filesystem::exists(path)) cloud_->objects[guid + "/" + name] = ReadFile(path);
    }
  }
  // Upload keys in request order, taken from the fake's call log: "put g/LogA.txt" becomes
  // "g/LogA.txt". A failed upload counts too, because the log holds requests and not results.
  V Puts() const {
    V puts;
    for (const auto& c : cloud_->calls)
      if (c.rfind("put ", 0) == 0) puts.push_back(c.substr(4));
    return puts;
  }
  // The save routine's wait, run as the game runs it; true once it ended.
  std::shared_ptr<bool> StartSlotSync(int index, const std::string& guid) {
    // Shared between the test and the coroutine, so the flag stays valid whichever of them ends
    // first.
    auto ended = std::make_shared<bool>(false);
    auto* host = ostrel::GameObject::Create("Saver")->AddComponent<Saver>();
    // The lambda captures nothing on purpose. Coroutine parameters are copied into the coroutine's
    // frame, while captures would live in the closure object, which is gone once this function
    // returns and before the first wait is over.
    auto body = [](TestCloudSave* c, int i, std::string g, std::shared_ptr<bool> done) -> ostrel::Routine {
      co_await c->CoroutineSyncCloudSlot(i, std::move(g));
      *done = true;
    };
    host->StartCoroutine(body(controller_, index, guid, ended));
    return ended;
  }
  void Frames(int count, float delta = 0.02f) { engine_.TickFrames(count, delta); }
  // Ticks one frame more than the division gives, so at least the asked time passes: Seconds(1) is
  // 11 frames of 0.1 s, or 1.1 s of game time.
  void Seconds(float seconds) { Frames(static_cast<int>(seconds / 0.1f) + 1, 0.1f); }

  ostrel::ScopedTemporaryFolder folder_;
  std::unique_ptr<FakeCloud> cloud_;
  ostrel::Engine engine_;  // goes first: its objects may still hold the fake cloud
  TestCloudSave* controller_ = nullptr;
};

TEST_F(CloudSaveControllerTest, RegistersAsTheScenarioCloudSaveAndGivesTheShellItsFlags) {
  EXPECT_EQ(MOSK::VARN::ScenarioServices::CloudSave(), controller_);
  EXPECT_TRUE(KelvaneNet::Network::OnlineServices::Instance().IsCloudSaveInitialized());
  EXPECT_TRUE(KelvaneNet::Network::OnlineServices::Instance().IsCloudSaveSynced());
  EXPECT_TRUE(controller_->CanSyncFiles());
  // Session and network are switched one at a time. The session is restored before the network
  // drops, so the last two checks see a logged-in user without internet.
  cloud_->ready = false;
  EXPECT_FALSE(controller_->CanSyncFiles());
  cloud_->ready = true;
  cloud_->reachable = false;
  EXPECT_TRUE(controller_->LoggedToKelvConnectButNoInternet());
  EXPECT_FALSE(controller_->HasInternetAndLoggedToKelvConnect());
}

// One slot saved and synced on its own, against what the cloud holds.
TEST_F(CloudSaveControllerTest, PerSlotSyncUploadsWhatChangedMainSaveLast) {
  // Exactly at the size limit; the case that appends one more character is the first size to be
  // refused.
  const std::string mega(1000000, 'x');
  // One row per outcome. In the failing-upload row a single put is expected, which shows that
  // nothing else of the slot, least of all the main save, is sent after its log fails.
  struct Case {
    const char* name;
    std::string log;
    bool cloudHasSlot;     // the cloud holds the slot as it is on disk
    std::string failing;   // a request that fails
    V puts;                // uploads, in order
    bool synced;
    bool failedPanel;
  } cases[] = {
      {"new slot", "log\n", false, "", {"g/LogA.txt", "g/SavedGameB", "g/LogB.txt", "g/SavedGameA"}, true, false},
      {"unchanged", "log\n", true, "", {}, true, false},
      {"log of exactly 1,000,000 bytes", mega, false, "", {"g/LogA.txt", "g/SavedGameB", "g/LogB.txt", "g/SavedGameA"},
       true, false},
      // Skipped with a warning: the main save must not go up without its log.
      {"log of 1,000,001 bytes", mega + "x", false, "", {}, false, false},
      {"binary log", std::string("a\0b", 3), false, "", {}, false, false},
      {"failed log upload", "log\n", false, "put g/LogA.txt", {"g/LogA.txt"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Disk, cloud, call log, injected failures, controller and trace are all emptied, because the
    // cases share one fixture and a leftover record would make a new slot look unchanged.
    std::filesystem::remove_all(MOSK::VARN::SaveLoadUtility::GetSaveGamesDir());
    cloud_->objects.clear();
    cloud_->calls.clear();
    cloud_->failing.clear();
    controller_->Reset();
    controller_->trace.clear();
    WriteSlot(2, "g", 100, c.log);
    if (c.cloudHasSlot) {
      UploadAsIs(2, "g");
      controller_->SyncLocalAndCloud();  // learns the cloud's checksums
      Seconds(1);
      // Drops the requests of the preparing sync, so Puts() below shows the slot sync alone.
      cloud_->calls.clear();
    } else {
      // An older main save under the same GUID. The cases that must not sync check at the end that
      // it is still there, untouched.
      cloud_->objects["g/SavedGameA"] = "old cloud save";
    }
    if (!c.failing.empty()) cloud_->failing.insert(c.failing);
    ostrel::LogCapture logs;
    auto ended = StartSlotSync(2, "g");
    Seconds(1);
    EXPECT_EQ(Puts(), c.puts);
    if (c.failedPanel) {
      // The failed entry stays in the ledger until the watchdog gives up.
      EXPECT_FALSE(controller_->IsSynced());
      // With the second before it this makes over 22 s without progress, enough for the watchdog
      // to end the sync.
      Seconds(21);
      EXPECT_TRUE(logs.Contains("Timed out during KelvConnect syncing or saving process!"));
    }
    EXPECT_TRUE(*ended);
    // IsSlotSynced tells whether this slot matches the cloud. IsSynced, two lines below, tells
    // that no work is pending, and it is true even after a skipped or failed upload.
    EXPECT_EQ(controller_->IsSlotSynced(2), c.synced);
    EXPECT_EQ(controller_->trace.back() == "failed", c.failedPanel);
    EXPECT_TRUE(controller_->IsSynced());
    if (c.synced) {
      // The record holds what the cloud holds, and it equals the disk.
      const CloudSlotData& record = controller_->CloudSlots().front();
      for (const auto& name : CloudSaveController::SlotFileNames()) {
        ASSERT_NE(record.FindFile(name), nullptr) << name;
        EXPECT_EQ(record.FindFile(name)->CheckSum, Md5(SlotFile(2, name)));
        EXPECT_EQ(cloud_->objects[std::string("g/") + name], SlotFile(2, name));
      }
    } else {
      EXPECT_EQ(cloud_->objects["g/SavedGameA"], "old cloud save");
      // An implication written as a negation: a log above 1,000,000 bytes must have produced at
      // least one warning. For smaller logs the first half is false and the check passes.
      EXPECT_FALSE(c.log.size() > 1000000 && logs.Count(ostrel::LogType::Warning) == 0);
    }
  }
}

TEST_F(CloudSaveControllerTest, AChangedFileAloneGoesUpAndTheRecordTakesItsTag) {
  WriteSlot(0, "g", 100);
  UploadAsIs(0, "g");
  controller_->SyncLocalAndCloud();
  Seconds(1);
  ASSERT_TRUE(controller_->IsSlotSynced(0) || controller_->CloudSlots().size() == 1);
  // Changes one of the four files; the other three still match the checksums learned from the
  // cloud, so a single upload is expected.
  std::ofstream(MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(0) + "/LogA.txt", std::ios::binary) << "log\nmore\n";
  cloud_->calls.clear();
  auto ended = StartSlotSync(0, "g");
  Seconds(1);
  EXPECT_TRUE(*ended);
  EXPECT_EQ(Puts(), V{"g/LogA.txt"});
  ASSERT_EQ(controller_->CloudSlots().size(), 1u);
  const CloudSlotData& record = controller_->CloudSlots()[0];
  // Still four entries: the new checksum replaced the old one and was not added beside it.
  EXPECT_EQ(record.FilesData.size(), 4u);
  EXPECT_EQ(record.FindFile("LogA.txt")->CheckSum, Md5("log\nmore\n"));
  EXPECT_TRUE(controller_->IsSlotSynced(0));
}

TEST_F(CloudSaveControllerTest, FullSyncBranches) {
  ostrel::LogCapture logs;
  // Only the deletion list in the cloud, with local slots: every slot goes up.
  WriteSlot(0, "a", 100);
  // No backup pair here, so slot 1 has two files and slot 0 has four.
  WriteSlot(1, "b", 200, "log\n", false);
  // The second entry contains a slash, which a GUID may not, so it must be dropped on reading and
  // "zz" alone remains.
  cloud_->objects["DeletedGUIDs"] = R"({"GUIDs":["zz","bad/guid"]})";
  // Three keys that do not fit the slot layout: an unknown file name, no file name at all, and one
  // path level too many.
  cloud_->extraKeys = {"eu-west-1:id/x/Other.txt", "eu-west-1:id/x/", "eu-west-1:id/a/b/c"};
  controller_->SyncLocalAndCloud();
  Seconds(2);
  EXPECT_TRUE(controller_->IsSynced());
  EXPECT_TRUE(controller_->DeletedGUIDsFileExists());
  EXPECT_EQ(controller_->DeletedGUIDs().GUIDs, V{"zz"});
  for (const char* key : {"eu-west-1:id/x/Other.txt", "eu-west-1:id/x/", "eu-west-1:id/a/b/c"})
    EXPECT_TRUE(logs.Contains(std::string("Something went wrong while getting information from file with key: ") + key));
  V puts = Puts();
  // The main save of each slot goes after its other files.
  for (const std::string guid : {"a", "b"}) {
    auto main = std::find(puts.begin(), puts.end(), guid + "/SavedGameA");
    ASSERT_NE(main, puts.end());
    // Comparing two characters is enough because both GUIDs are one letter long, as in "a/". Each
    // slot is checked on its own, since the uploads of the two may be mixed.
    for (auto it = main + 1; it != puts.end(); ++it) EXPECT_NE(it->substr(0, 2), guid + "/");
  }
  // Four files of slot "a" plus two of slot "b".
  EXPECT_EQ(puts.size(), 6u);
  EXPECT_TRUE(controller_->IsSlotSynced(0));
  EXPECT_TRUE(controller_->IsSlotSynced(1));
  // The listed extras never become slots.
  EXPECT_EQ(controller_->CloudSlots().size(), 2u);
}

TEST_F(CloudSaveControllerTest, FullSyncOnAnEmptyDeviceDownloadsCloudSlotsFromSlotZero) {
  // The log text carries its GUID, so a file written to the wrong slot would be noticed.
  for (const std::string guid : {"c1", "c2", "c3"}) {
    cloud_->objects[guid + "/SavedGameA"] = R"({"SlotGUID":")" + guid + R"(","Timestamp":5})";
    cloud_->objects[guid + "/LogA.txt"] = "log of " + guid;
  }
  controller_->SyncLocalAndCloud();
  Seconds(1);
  EXPECT_TRUE(controller_->IsSynced());
  for (int i = 0; i < 3; ++i) {
    // Slot 0 must receive c1, slot 1 c2 and slot 2 c3.
    const std::string guid = "c" + std::to_string(i + 1);
    EXPECT_EQ(SlotFile(i, "LogA.txt"), "log of " + guid);
    EXPECT_TRUE(controller_->IsSlotSynced(i));
  }
  // No temporary download is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path("downloads")));
}

TEST_F(CloudSaveControllerTest, FailuresOfTheFullSync) {
  ostrel::LogCapture logs;
  // A failed listing: not safe to sync.
  WriteSlot(0, "a", 100);
  // Makes the listing request fail. Without a listing the engine cannot know what the cloud holds,
  // so no upload may follow.
  cloud_->failing = {"list "};
  controller_->SyncLocalAndCloud();
  Seconds(1);
  EXPECT_EQ(controller_->trace, (V{"syncing", "failed"}));
  EXPECT_TRUE(logs.Contains("its not safe to sync. Sync stopped."));
  EXPECT_TRUE(Puts().empty());
  EXPECT_TRUE(controller_->IsSynced());

  // A deletion list that does not read counts as empty; the sync goes on.
  cloud_->failing.clear();
  cloud_->objects["DeletedGUIDs"] = "{not json";
  controller_->trace.clear();
  controller_->SyncLocalAndCloud();
  Seconds(1);
  // There is no "compare" entry because the cloud has no slot files: the local slots go up
  // directly, as in FullSyncBranches.
  EXPECT_EQ(controller_->trace, V{"syncing"});
  EXPECT_TRUE(controller_->DeletedGUIDs().GUIDs.empty());
  EXPECT_TRUE(controller_->IsSlotSynced(0));
  EXPECT_TRUE(logs.Contains(ostrel::LogType::Error, "deletion list"));

  // No session within 10 s: the sync stops without the failed panel.
  cloud_->ready = false;
  controller_->trace.clear();
  controller_->SyncLocalAndCloud();
  // The two waits come to 9.1 s and then 11.2 s, one on each side of the 10 s limit.
  Seconds(9);
  EXPECT_TRUE(controller_->IsSyncing());
  Seconds(2);
  EXPECT_FALSE(controller_->IsSyncing());
  EXPECT_TRUE(logs.Contains("AWS initialization timed out after 10 seconds."));
  EXPECT_EQ(controller_->trace, V{"syncing"});
}

TEST_F(CloudSaveControllerTest, SlotSyncDuringAFullSyncWaitsAndLosesNoRecord) {
  WriteSlot(0, "a", 100);
  WriteSlot(1, "b", 200);
  // The main save goes last, so holding it keeps the full sync open at its final step for slot
  // "a".
  cloud_->held = {"put a/SavedGameA"};
  controller_->SyncLocalAndCloud();
  Frames(5);
  ASSERT_EQ(cloud_->HeldCount(), 1u);
  // The player saves slot 1 again meanwhile.
  std::ofstream(MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(1) + "/LogA.txt", std::ios::binary) << "newer\n";
  auto ended = StartSlotSync(1, "b");
  Frames(20);
  EXPECT_FALSE(*ended);
  // The shell renews its session only when synced: never in the middle.
  EXPECT_FALSE(KelvaneNet::Network::OnlineServices::Instance().IsCloudSaveSynced());
  // The hold is lifted before the release, so later requests for the same key complete at once.
  cloud_->held.clear();
  cloud_->ReleaseHeld();
  Seconds(1);
  EXPECT_TRUE(*ended);
  EXPECT_TRUE(controller_->IsSynced());
  EXPECT_TRUE(controller_->IsSlotSynced(0));
  EXPECT_TRUE(controller_->IsSlotSynced(1));
  EXPECT_EQ(controller_->CloudSlots().size(), 2u);
  // The waiting slot sync must have read the disk after the player's second save; the older log
  // would mean that the change was lost.
  EXPECT_EQ(cloud_->objects["b/LogA.txt"], "newer\n");
}

TEST_F(CloudSaveControllerTest, ResetDiscardsTheCompletionsOfTheAbandonedSync) {
  cloud_->objects["c/SavedGameA"] = R"({"SlotGUID":"c","Timestamp":5})";
  // The download is stopped halfway, so its completion can be delivered after the reset.
  cloud_->held = {"get c/SavedGameA"};
  controller_->SyncLocalAndCloud();
  Frames(5);
  ASSERT_EQ(cloud_->HeldCount(), 1u);
  // Reset changes the generation, which sets completions of the abandoned sync apart from those of
  // a new one.
  const int generation = controller_->Generation();
  controller_->Reset();
  EXPECT_NE(controller_->Generation(), generation);
  // The old download now completes. It must create no slot folder, leave no temporary file and add
  // neither a request nor a record.
  cloud_->ReleaseHeld();
  Frames(5);
  EXPECT_FALSE(std::filesystem::exists(MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(0)));
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Path("downloads")));
  EXPECT_TRUE(controller_->PendingRequests().empty());
  EXPECT_TRUE(controller_->CloudSlots().empty());
}

TEST_F(CloudSaveControllerTest, WatchdogIgnoresTheTimeTheUserTakesAndEndsAStalledSync) {
  ostrel::LogCapture logs;
  WriteSlot(0, "a", 100);
  cloud_->held = {"put a/LogA.txt"};
  controller_->waitingForUser = true;
  controller_->SyncLocalAndCloud();
  // Ten minutes of game time count for nothing while the user is being waited for.
  Seconds(600);
  EXPECT_TRUE(controller_->IsSyncing());
  controller_->waitingForUser = false;
  // Counted from the user's answer, the sync is alive after 15.1 s and must be over after 21.2 s,
  // so the watchdog's limit lies between the two.
  Seconds(15);
  EXPECT_TRUE(controller_->IsSyncing());
  Seconds(6);
  EXPECT_FALSE(controller_->IsSyncing());
  EXPECT_EQ(controller_->trace.back(), "failed");
  EXPECT_TRUE(controller_->PendingRequests().empty());
  // The late completion of the held upload changes nothing.
  cloud_->ReleaseHeld();
  Frames(3);
  EXPECT_TRUE(controller_->CloudSlots().empty());
  EXPECT_TRUE(controller_->IsSynced());
}

TEST_F(CloudSaveControllerTest, ManualDeleteListsTheSlotAndAFailureLeavesNoStaleEntry) {
  WriteSlot(0, "a", 100);
  WriteSlot(1, "b", 100);
  UploadAsIs(0, "a");
  UploadAsIs(1, "b");
  controller_->SyncLocalAndCloud();
  Seconds(1);
  ASSERT_EQ(controller_->CloudSlots().size(), 2u);

  // The std::string argument selects the overload that takes a GUID; an int would select the one
  // that takes a slot index.
  controller_->StartCoroutine(controller_->CoroutineManuallyDeleteCloudSlot(std::string("a")));
  Seconds(1);
  EXPECT_TRUE(controller_->LastDeleteSucceeded());
  EXPECT_TRUE(controller_->IsSynced());
  for (const auto& name : CloudSaveController::SlotFileNames()) EXPECT_EQ(cloud_->objects.count("a/" + name), 0u);
  EXPECT_EQ(ostrel::JsonUtility::FromJson<DeletedGUIDsOnCloud>(cloud_->objects["DeletedGUIDs"]).GUIDs, V{"a"});
  EXPECT_EQ(controller_->CloudSlots().size(), 1u);

  // A delete that fails: the watchdog ends it, and the next sync is whole.
  cloud_->failing = {"delete b/LogA.txt"};
  controller_->StartCoroutine(controller_->CoroutineManuallyDeleteCloudSlot(std::string("b")));
  // Long enough for the watchdog to end the delete that cannot finish.
  Seconds(22);
  EXPECT_FALSE(controller_->LastDeleteSucceeded());
  EXPECT_EQ(controller_->trace.back(), "failed");
  // The main save outlives the failed delete of its log, so the cloud still holds the slot's main
  // file.
  EXPECT_EQ(cloud_->objects.count("b/SavedGameA"), 1u);
  cloud_->failing.clear();
  controller_->trace.clear();
  controller_->SyncLocalAndCloud();
  Seconds(2);
  // A request left over from the failed delete would stall this sync and add "failed" to the
  // trace.
  EXPECT_EQ(controller_->trace, (V{"syncing", "compare"}));
  EXPECT_TRUE(controller_->IsSynced());
  EXPECT_TRUE(controller_->IsSlotSynced(1));
}

TEST_F(CloudSaveControllerTest, ListedKeysAreFiltered) {
  // A GUID part of letters, digits and hyphens passes. One of 65 characters, one with an
  // underscore and ".." are refused, as are an unknown or missing file name.
  struct Case {
    std::string key;
    bool slotFile;
  } cases[] = {
      {"eu-west-1:id/0f8fad5b-d9cb-469f-a165-70867728950e/SavedGameA", true},
      {"eu-west-1:id/g/LogB.txt", true},
      {"eu-west-1:id/g/notes.txt", false},
      {"eu-west-1:id/g/", false},
      {"eu-west-1:id/" + std::string(65, 'a') + "/SavedGameA", false},
      {"eu-west-1:id/g_1/SavedGameA", false},
      {"eu-west-1:id/../SavedGameA", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Feeds the listing in directly, without a request. Each call rebuilds the records: the third
    // case expects none although the second left one.
    controller_->GetFilesOnS3Bucket({{c.key, "\"abc\"", 1, ""}});
    EXPECT_EQ(controller_->CloudSlots().size(), c.slotFile ? 1u : 0u);
    if (c.slotFile) {
      // The listed tag comes wrapped in quotation marks, which must be stripped before it can
      // equal a local checksum.
      EXPECT_EQ(controller_->CloudSlots()[0].FilesData[0].CheckSum, "abc");
    }
  }
}

}  // namespace
}  // namespace MOSK::Core::CloudSave

namespace MOSK::Core::CloudSave {
namespace {

TEST_F(CloudSaveControllerTest, TheSaveRoutinesWaitEndsWhenTheControllerGoes) {
  WriteSlot(0, "a", 100);
  // The held log upload keeps the slot sync, and with it the save routine, waiting.
  cloud_->held = {"put a/LogA.txt"};
  auto ended = StartSlotSync(0, "a");
  Frames(10);
  ASSERT_FALSE(*ended);
  // Destroys the controller's object while the Saver's coroutine still awaits it. That wait has to
  // end by itself, or the game's save routine would hang.
  ostrel::Object::Destroy(controller_->gameObject());
  Frames(3);
  EXPECT_TRUE(*ended);
  EXPECT_EQ(MOSK::VARN::ScenarioServices::CloudSave(), nullptr);
  // The upload that completes afterwards touches nothing.
  cloud_->ReleaseHeld();
  Frames(2);
}

}  // namespace
}  // namespace MOSK::Core::CloudSave
