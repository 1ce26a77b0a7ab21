/*
 * Builds one simulated device around the cloud save controller and drives it frame by frame
 * against an S3 endpoint. The constructor points process-wide settings (data path, network status,
 * dialogs) at the device and the destructor puts them back, so two devices must not be alive at
 * once. SignIn() comes before any sync, and the sync helpers then run frames through Pump() until
 * the controller is idle. The remaining helpers write slot files into the current home, list the
 * stored objects through a Python script and share one storage server per test suite.
 */
#include "online/cloud_s3_testing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "online/aws_configuration.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/web/web_request.h"
#include "scenario/save_load_utility.h"
#include "sdk/core/core_application.h"
#include "varn/source_root.h"

namespace MOSK::VARN::CloudSave::testing {

namespace {
// Runs the slot syncs the tests start, as the save routine's owner would.
class SlotSyncRunner : public ostrel::Behaviour {};
}  // namespace

void AnsweringDialogs::ShowSyncFailedPanel() {
  ++failedPanels;
  lastFailedAt = ostrel::Time::timeAsDouble();
}

void AnsweringDialogs::ShowConflict(int slotIndex, const std::string& partyName, int64_t localTimestamp,
                                    int64_t remoteTimestamp) {
  // Each entry reads "slot party local>remote": slot 2, party "Ann", times 5 and 9 give "2 Ann
  // 5>9".
  conflicts.push_back(std::to_string(slotIndex) + " " + partyName + " " + std::to_string(localTimestamp) + ">" +
                      std::to_string(remoteTimestamp));
  visible = true;
  framesUntilAnswer = 3;
}

std::optional<bool> AnsweringDialogs::TakeConflictChoice() {
  // With the counter at 3, the first two polls leave 2 and 1 and return nothing, and the third
  // reaches 0 and answers. Polls while hidden do not count down, because `visible` is tested
  // first. The answer leaves the conflict visible until HideConflict().
  if (!visible || --framesUntilAnswer > 0) return std::nullopt;
  return upload;
}

S3CloudDevice::S3CloudDevice(std::string s3Endpoint, std::string home, std::optional<ostrel::cloud::S3Limits> limits,
                             float timeScale)
    : home_(std::move(home)), timeScale_(timeScale) {
  // Uses the member, since the `home` parameter has already been moved from.
  std::filesystem::create_directories(home_);
  ostrel::Application::SetPersistentDataPath(home_);
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork);
  harness_ = std::make_unique<KelvaneNet::Network::Testing::RestHarness>(true, limits);
  harness_->server().SetCloudIdentity(KelvaneNet::Network::Testing::RestHarness::kUserId,
                                      {kIdentity, "cognito-token-5f0c2e", "us-east-1:0c3e-aa", kAccountBucket,
                                       "us-east-1"});
  // Has to be set before SignIn(), which waits for the storage client to be made.
  harness_->gate().NetworkParameters()->S3Endpoint = std::move(s3Endpoint);
  VarnCloudSaveController::SetDialogs(&dialogs);
  controller_ = ostrel::GameObject::Create("CloudSaveController")->AddComponent<VarnCloudSaveController>();
}

S3CloudDevice::~S3CloudDevice() {
  // The controller goes first, while the dialogs and the harness it runs on still exist.
  if (controller_ != nullptr) ostrel::Object::DestroyImmediate(controller_->gameObject());
  VarnCloudSaveController::SetDialogs(nullptr);
  harness_.reset();
  // Pump() leaves the device's time scale set, so it is put back for whatever runs next.
  ostrel::Time::SetTimeScale(1.0f);
  ostrel::NetworkStatus::SetOverride(std::nullopt);
  ostrel::Application::SetPersistentDataPath("");
}

bool S3CloudDevice::SignIn() {
  if (!harness_->SignIn()) return false;
  // The sign-in alone is not enough: frames go on until the AWS configuration exists and has its
  // storage client.
  return harness_->Pump([] {
    auto* app = KelvaneNet::Foundation::CoreApplication::Instance();
    auto* aws = dynamic_cast<KelvaneNet::Network::AWS::AWSConfiguration*>(app->AWSConfiguration());
    return aws != nullptr && aws->IsS3ClientInitialized();
  });
}

// The limit counts game time, so at time scale 10 a limit of 120 takes about 12 real seconds.
// `done` is tested before the limit, so a condition met by the last frame still counts as success.
bool S3CloudDevice::Pump(const std::function<bool()>& done, double gameSeconds) {
  using Clock = std::chrono::steady_clock;
  ostrel::Time::SetTimeScale(timeScale_);
  const double start = ostrel::Time::timeAsDouble();
  auto last = Clock::now();
  while (!done()) {
    if (ostrel::Time::timeAsDouble() - start >= gameSeconds) return false;
    // Replies arrive on the web layer's threads; each frame lasts at least 20 ms.
    for (;;) {
      // Polls at least once per frame, even when the previous frame overran its 20 ms.
      ostrel::WebRequestScheduler::PollWait(2);
      if (Clock::now() - last >= std::chrono::milliseconds(20)) break;
    }
    const auto now = Clock::now();
    const float wall = std::chrono::duration<float>(now - last).count();
    last = now;
    // A stall is capped: a frame that took 0.5 s advances the engine by 0.1 s only, so game
    // timeouts do not jump ahead.
    harness_->engine().Tick(std::min(wall, 0.1f));
  }
  return true;
}

bool S3CloudDevice::PumpUntilIdle(double gameSeconds) {
  return Pump([this] { return controller_->IsSynced() && !controller_->WaitingForUserInput(); }, gameSeconds);
}

bool S3CloudDevice::FullSync(double gameSeconds) {
  // Failed panels are counted from here, so failures of earlier syncs do not affect the result.
  const int failed = dialogs.failedPanels;
  controller_->SyncLocalAndCloud();
  return PumpUntilIdle(gameSeconds) && dialogs.failedPanels == failed;
}

bool S3CloudDevice::SlotSync(int slotIndex, double gameSeconds) {
  const int failed = dialogs.failedPanels;
  std::string guid;
  try {
    guid = SaveLoadUtility::GetSaveSlotGUID(slotIndex, false).value_or("");
  } catch (const std::exception&) {
    // A slot whose save cannot be read is synced with an empty GUID, like one that has none.
    guid.clear();
  }
  bool ended = false;
  auto* runner = controller_->gameObject()->GetComponent<SlotSyncRunner>();
  if (runner == nullptr) runner = controller_->gameObject()->AddComponent<SlotSyncRunner>();
  // The lambda captures nothing and takes its values as parameters: those are copied into the
  // coroutine frame, while captures would die with the temporary lambda at the end of this
  // statement.
  runner->StartCoroutine([](VarnCloudSaveController* c, int index, std::string g, bool* flag) -> ostrel::Routine {
    co_await c->CoroutineSyncCloudSlot(index, std::move(g));
    *flag = true;
  }(controller_, slotIndex, guid, &ended));
  // The routine's end and the idle controller are awaited in turn, each with its own
  // `gameSeconds`, so the default allows up to 240.
  return Pump([&] { return ended; }, gameSeconds) && PumpUntilIdle(gameSeconds) && dialogs.failedPanels == failed;
}

std::optional<nlohmann::json> Boto3Listing(const std::string& endpoint, const std::string& bucket,
                                           const std::string& prefix, std::string* error) {
  // stderr is merged into the output so that a failing script's message ends up in `error`.
  // Anything printed besides the JSON therefore makes the parse fail.
  const std::string command = "/usr/bin/python3 " + std::string(VARN_SOURCE_ROOT) +
                              "/online/testdata/cloud_save_listing.py " + endpoint + " " + bucket + " '" + prefix +
                              "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *error = "cannot run python3";
    return std::nullopt;
  }
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  if (pclose(pipe) != 0) {
    *error = output;
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(output);
  } catch (const std::exception& e) {
    *error = std::string(e.what()) + ": " + output;
    return std::nullopt;
  }
}

// SaveText("g1", 5) gives {"SlotGUID":"g1","PartyName":"Party g1","Timestamp":5}. The GUID is not
// escaped, so it must hold no quotes or backslashes.
std::string SaveText(const std::string& guid, int64_t ticks) {
  return R"({"SlotGUID":")" + guid + R"(","PartyName":"Party )" + guid + R"(","Timestamp":)" + std::to_string(ticks) +
         "}";
}

void WriteSlotFile(int slotIndex, const std::string& name, const std::string& bytes) {
  const std::string dir = SaveLoadUtility::GetSlotIndexDir(slotIndex);
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

// An empty text leaves a file already in the slot as it is; nothing is deleted.
void WriteSlot(int slotIndex, const SlotFiles& files) {
  if (!files.savedGameA.empty()) WriteSlotFile(slotIndex, "SavedGameA", files.savedGameA);
  if (!files.savedGameB.empty()) WriteSlotFile(slotIndex, "SavedGameB", files.savedGameB);
  if (!files.logA.empty()) WriteSlotFile(slotIndex, "LogA.txt", files.logA);
  if (!files.logB.empty()) WriteSlotFile(slotIndex, "LogB.txt", files.logB);
}

ostrel::cloud::testing::S3rverProcess* S3PeerTest::peer_ = nullptr;
std::string S3PeerTest::startError_;

void S3PeerTest::SetUpTestSuite() {
  peer_ = new ostrel::cloud::testing::S3rverProcess();
  startError_.clear();
  // A failed start is only recorded here; RequirePeers() reports it in each test that calls it.
  if (!peer_->Start({S3CloudDevice::kBucket})) startError_ = peer_->error();
}

void S3PeerTest::TearDownTestSuite() {
  delete peer_;
  peer_ = nullptr;
}

// ASSERT_* returns from this function only, so a test body calling it has to check
// HasFatalFailure() itself.
void S3PeerTest::RequirePeers() {
  ASSERT_TRUE(startError_.empty()) << startError_;
  ASSERT_EQ(std::system("/usr/bin/python3 -c 'import boto3' 2>/dev/null"), 0)
      << "boto3 is missing for /usr/bin/python3: run scripts/setup";
}

}  // namespace MOSK::VARN::CloudSave::testing
