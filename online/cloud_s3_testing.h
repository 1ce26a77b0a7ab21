#pragma once
// Test support of the cloud save against a real storage peer: one device
// signed in through the test account server, with the shell's real cloud
// session on s3rver and the game's cloud save controller in a home folder of
// its own, driven in real time; boto3's view of the stored objects.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "online/rest_harness_testing.h"
#include "online/varn_cloud_save_controller.h"
#include "platform/cloud/cloud_testing.h"
#include "platform/cloud/s3_client.h"

namespace MOSK::VARN::CloudSave::testing {

// Answers every conflict with `upload` a few frames after it shows and
// records the panels.
class AnsweringDialogs : public ICloudSyncDialogs {
 public:
  void ShowSyncingPanel() override { syncing = true; }
  void HideSyncingPanel() override { syncing = false; }
  bool IsSyncingPanelShown() const override { return syncing; }
  void ShowSyncFailedPanel() override;
  void ShowConflict(int slotIndex, const std::string& partyName, int64_t localTimestamp,
                    int64_t remoteTimestamp) override;
  bool IsConflictVisible() const override { return visible; }
  std::optional<bool> TakeConflictChoice() override;
  void HideConflict() override { visible = false; }
  void ShowUnableToSync(const std::string& reasonKey) override { unable.push_back(reasonKey); }

  bool upload = true;
  bool syncing = false, visible = false;
  int framesUntilAnswer = 0;
  int failedPanels = 0;
  double lastFailedAt = -1;  // game time of the last failed panel
  std::vector<std::string> conflicts;
  std::vector<std::string> unable;
};

class S3CloudDevice {
 public:
  static constexpr const char* kIdentity = "us-east-1:5e1f-77";
  // The account's bucket is the dev one; the client uses its production name.
  static constexpr const char* kAccountBucket = "varn-dev-saves";
  static constexpr const char* kBucket = "varn-prod-saves";

  // A device whose home is `home` (created), its storage at s3Endpoint.
  S3CloudDevice(std::string s3Endpoint, std::string home, std::optional<ostrel::cloud::S3Limits> limits = std::nullopt,
                float timeScale = 1.0f);
  ~S3CloudDevice();
  S3CloudDevice(const S3CloudDevice&) = delete;
  S3CloudDevice& operator=(const S3CloudDevice&) = delete;

  // Signs "elena" in; true once the cloud session's storage client is made.
  bool SignIn();
  VarnCloudSaveController* controller() { return controller_; }
  KelvaneNet::Network::Testing::RestHarness& harness() { return *harness_; }
  const std::string& home() const { return home_; }
  AnsweringDialogs dialogs;

  // Real-time frames (at least 20 ms each, game time at the time scale)
  // until `done` holds; false after `gameSeconds` of game time.
  bool Pump(const std::function<bool()>& done, double gameSeconds);
  // Frames until the controller is idle: no sync, no request in flight.
  bool PumpUntilIdle(double gameSeconds = 120);
  // A full sync, then idle; true when no failed panel showed meanwhile.
  bool FullSync(double gameSeconds = 120);
  // The slot's sync, as the save routine runs it; true as FullSync.
  bool SlotSync(int slotIndex, double gameSeconds = 120);

 private:
  std::string home_;
  float timeScale_;
  std::unique_ptr<KelvaneNet::Network::Testing::RestHarness> harness_;
  VarnCloudSaveController* controller_ = nullptr;
};

// boto3's listing of the prefix: key (prefix cut) -> {"etag", "size",
// "metadata", "headers"}; none (and `error`) when the script fails.
std::optional<nlohmann::json> Boto3Listing(const std::string& endpoint, const std::string& bucket,
                                           const std::string& prefix, std::string* error);

// A main save the game layer reads: its GUID, party name ("Party <guid>") and ticks.
std::string SaveText(const std::string& guid, int64_t ticks);
// Writes one file of a slot folder of the current home.
void WriteSlotFile(int slotIndex, const std::string& name, const std::string& bytes);
// The four files of a slot, each given (empty names are skipped).
struct SlotFiles {
  std::string savedGameA, savedGameB, logA, logB;
};
void WriteSlot(int slotIndex, const SlotFiles& files);

// A suite that shares one s3rver holding the cloud save's bucket and reads it
// back with boto3 under /usr/bin/python3 (both installed by scripts/setup).
class S3PeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // Fails the running test when the peer did not start or boto3 is missing.
  static void RequirePeers();
  static ostrel::cloud::testing::S3rverProcess* peer_;
  static std::string startError_;
};

}  // namespace MOSK::VARN::CloudSave::testing
