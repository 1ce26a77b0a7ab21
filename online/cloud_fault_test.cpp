// The cloud save under injected storage faults. s3rver sits behind the
// fault proxy; the test account server signs the user in and the shell's
// real cloud session talks to the proxy. Forty seeded steps each write 0-2
// newer saves (another device's straight into the storage, then this
// device's own), then run the full sync (every fourth step) or the saved
// slot's sync while 1-3 faults are injected; eight steps fail one request on
// every attempt. After every step the newest version of each slot must be
// whole somewhere, the slot folders clean, and a sync that showed no failed
// panel must have left nothing behind.
//
// The seed is printed; VARN_CLOUD_FAULT_SEED replays a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "online/cloud_s3_testing.h"
#include "online/cloud_save_testing.h"
#include "platform/cloud/cloud_testing.h"
#include "platform/engine/core/time.h"
#include "platform/engine/io/temp_files.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN::CloudSave::testing {
namespace {

namespace fs = std::filesystem;
using MOSK::Core::CloudSave::testing::Md5;
using MOSK::Core::CloudSave::testing::ReadFile;
using ostrel::cloud::testing::S3Fault;
using ostrel::cloud::testing::S3FaultProxy;
using ostrel::cloud::testing::S3FaultRule;
using Files = std::map<std::string, std::string>;

constexpr int kSteps = 40;
constexpr int kPersistentSteps = 8;
constexpr std::size_t kBigLog = 1000000;
const char* const kNames[] = {"SavedGameA", "SavedGameB", "LogA.txt", "LogB.txt"};

const std::vector<std::pair<S3Fault, const char*>>& Kinds() {
  static const std::vector<std::pair<S3Fault, const char*>> kinds = {
      {S3Fault::InternalError500, "500 InternalError"},   {S3Fault::SlowDown503, "503 SlowDown"},
      {S3Fault::Hold, "held reply"},                      {S3Fault::DropBeforeForward, "drop before forward"},
      {S3Fault::DropAfterForward, "drop after forward"},  {S3Fault::CutReply, "cut reply"},
      {S3Fault::CutUpload, "cut upload"},                 {S3Fault::RequestTimeTooSkewed, "403 RequestTimeTooSkewed"}};
  return kinds;
}

struct Version {
  int64_t ticks = 0;
  Files files;
};

// A request the step is sure to make: a PUT or GET of one key ("" for the listing).
struct Target {
  std::string method;
  std::string key;
};

class CloudFaultTest : public S3PeerTest {
 protected:
  void SetUp() override {
    RequirePeers();
    if (HasFatalFailure()) return;
    fs::create_directories(root_.Path("check"));
  }

  std::string Key(const std::string& guid, const std::string& name) const {
    return std::string(S3CloudDevice::kIdentity) + "/" + guid + "/" + name;
  }

  // The other device: straight into the storage, the main save last.
  void PutDirect(const std::string& guid, const Files& files) {
    ostrel::cloud::S3Client client(peer_->ClientConfig(S3CloudDevice::kBucket));
    for (const char* name : {"LogA.txt", "SavedGameB", "LogB.txt", "SavedGameA"}) {
      auto put = client.PutObject(Key(guid, name), files.at(name), {{"title", ""}});
      ASSERT_TRUE(ostrel::cloud::testing::PumpUntil([&] { return put->isDone(); }, 30));
      ASSERT_TRUE(put->succeeded()) << guid << "/" << name;
    }
  }

  // The storage's bytes of a key; none when it is missing.
  std::optional<std::string> GetDirect(const std::string& key) {
    ostrel::cloud::S3Client client(peer_->ClientConfig(S3CloudDevice::kBucket));
    const std::string path = root_.Path("check/object");
    fs::remove(path);
    auto get = client.GetObject(key, path);
    if (!ostrel::cloud::testing::PumpUntil([&] { return get->isDone(); }, 30) || !get->succeeded()) return std::nullopt;
    std::string bytes = ReadFile(path);
    fs::remove(path);
    return bytes;
  }

  // The local slot index holding the GUID, -1 for none.
  static int LocalIndexOf(const std::string& guid) {
    for (int index = 0; index < 10; ++index) {
      try {
        if (SaveLoadUtility::GetSaveSlotGUID(index, false).value_or("") == guid) return index;
      } catch (const std::exception&) {
      }
    }
    return -1;
  }

  static Files VersionFiles(const std::string& guid, int64_t ticks, bool bigLog) {
    Files files;
    files["SavedGameA"] = SaveText(guid, ticks);
    files["SavedGameB"] = SaveText(guid, ticks - 1);
    const std::string line = "Round " + std::to_string(ticks % 1000) + ": the party of " + guid + " moves on\n";
    if (bigLog) {
      std::string log;
      while (log.size() < kBigLog) log += line;
      log.resize(kBigLog);
      files["LogA.txt"] = log;
    } else {
      files["LogA.txt"] = line;
    }
    files["LogB.txt"] = "Earlier: " + line;
    return files;
  }

  // Every rule the step breaks is named in `violations`.
  void CheckInvariants(int step, const std::map<std::string, Version>& newest, S3CloudDevice& device, bool failedPanel,
                       std::vector<std::string>* violations) {
    const auto violation = [&](const std::string& what) {
      violations->push_back("step " + std::to_string(step) + ": " + what);
    };
    // 1. The newest version of each slot is whole in its folder or in the storage.
    for (const auto& [guid, version] : newest) {
      bool local = false;
      const int index = LocalIndexOf(guid);
      if (index >= 0) {
        local = true;
        for (const auto& [name, bytes] : version.files) {
          const std::string path = SaveLoadUtility::GetSlotIndexDir(index) + "/" + name;
          if (!fs::exists(path) || ReadFile(path) != bytes) local = false;
        }
      }
      if (local) continue;
      bool cloud = true;
      for (const auto& [name, bytes] : version.files) {
        const auto stored = GetDirect(Key(guid, name));
        if (!stored || *stored != bytes) cloud = false;
      }
      if (!cloud) violation("the newest version of " + guid + " is whole neither locally nor in the cloud");
    }
    // 2. Slot folders below ten, holding only the four names, saves that read; nothing else.
    for (const auto& entry : fs::directory_iterator(SaveLoadUtility::GetSaveGamesDir())) {
      const std::string name = entry.path().filename().string();
      const auto index = SaveLoadUtility::ParseSlotIndex(name);
      if (!entry.is_directory() || !index || *index < 0 || *index >= 10) {
        violation("stray entry " + name + " beside the slots");
        continue;
      }
      for (const auto& file : fs::directory_iterator(entry.path())) {
        const std::string fileName = file.path().filename().string();
        if (std::find(std::begin(kNames), std::end(kNames), fileName) == std::end(kNames))
          violation("stray file " + name + "/" + fileName);
        else if (fileName.rfind("SavedGame", 0) == 0 && !VarnCloudSaveController::ReadSaveHeader(file.path().string()))
          violation(name + "/" + fileName + " does not read");
      }
    }
    for (const auto& entry : fs::directory_iterator(device.home()))
      if (entry.path().filename() != "SavedGames") violation("left in the home: " + entry.path().filename().string());
    // 3. A sync without the failed panel leaves an empty ledger and true synced records.
    if (!failedPanel) {
      if (!device.controller()->PendingRequests().empty())
        violation("the ledger holds " + device.controller()->PendingRequests().front());
      for (const auto& record : device.controller()->CloudSlots()) {
        if (!record.IsSynced) continue;
        std::vector<std::string> local;
        try {
          local = SaveLoadUtility::GetAllFileChecksumsInSlot(record.LocalSlotIndex);
        } catch (const std::exception&) {
        }
        if (!::CloudSaveTools::EqualsIgnoringOrder(record.GetChecksums(), local))
          violation("the synced record of " + record.SlotGUID + " differs from slot " +
                    std::to_string(record.LocalSlotIndex));
      }
    }
  }

  ostrel::ScopedTemporaryFolder root_;
};


TEST_F(CloudFaultTest, FortySeededStepsLoseNoNewestSave) {
  const auto wallStart = std::chrono::steady_clock::now();
  uint32_t seed = 20261227;
  if (const char* given = std::getenv("VARN_CLOUD_FAULT_SEED")) seed = static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  std::printf("cloud fault run: seed %u (VARN_CLOUD_FAULT_SEED=%u replays it)\n", seed, seed);
  std::mt19937 random(seed);
  const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };

  S3FaultProxy proxy(peer_->port());
  ostrel::cloud::S3Limits limits;
  limits.connectTimeoutSeconds = 1;
  limits.stallTimeoutSeconds = 1;
  limits.maxAttempts = 3;
  limits.firstRetryDelaySeconds = 0.05;  // then 0.1
  limits.retryJitter = 0;
  S3CloudDevice device(proxy.endpoint(), root_.Path("home"), limits, 4.0f);
  ASSERT_TRUE(device.SignIn());
  device.dialogs.upload = true;

  // Local slots 0-7; the cloud holds 3 of them equal, 2 newer, 2 older, and 2 of its own.
  int64_t clock = 638000000000000000;
  std::map<std::string, Version> newest;
  for (int i = 0; i < 8; ++i) {
    const std::string guid = "slot-" + std::to_string(i);
    const int64_t ticks = clock + 100 * i;
    Files files = VersionFiles(guid, ticks, i == 7);  // slot 7's log is exactly 1,000,000 bytes
    WriteSlot(i, {files["SavedGameA"], files["SavedGameB"], files["LogA.txt"], files["LogB.txt"]});
    newest[guid] = {ticks, files};
    if (i < 3) {
      PutDirect(guid, files);
    } else if (i < 5) {
      Files cloudFiles = VersionFiles(guid, ticks + 50, false);
      PutDirect(guid, cloudFiles);
      newest[guid] = {ticks + 50, cloudFiles};
    } else if (i < 7) {
      PutDirect(guid, VersionFiles(guid, ticks - 50, false));
    }
  }
  for (const char* guid : {"cloud-8", "cloud-9"}) {
    Files files = VersionFiles(guid, clock, false);
    PutDirect(guid, files);
    newest[guid] = {clock, files};
  }
  ASSERT_FALSE(HasFatalFailure());
  clock += 10000;

  // Which steps fail one request on every attempt: steps with a save of the device's own, not the first.
  std::vector<int> candidates;
  for (int step = 1; step < kSteps; ++step) candidates.push_back(step);
  std::shuffle(candidates.begin(), candidates.end(), random);
  const std::set<int> persistent(candidates.begin(), candidates.begin() + kPersistentSteps);

  const auto labelOf = [](S3Fault kind) {
    for (const auto& [k, label] : Kinds())
      if (k == kind) return std::string(label);
    return std::string("?");
  };

  std::vector<std::string> violations;
  int failedSteps = 0, transientFailed = 0;
  for (int step = 0; step < kSteps; ++step) {
    const bool full = step % 4 == 0;
    const bool hard = persistent.count(step) != 0;
    // 0-2 newer saves: another device's into the storage, then the device's own.
    int saves = pick(3);
    bool other = saves == 2 || (saves == 1 && pick(2) == 0);
    bool own = saves == 2 || (saves == 1 && !other);
    if (step == 0) other = own = false;  // the sign-in sync meets the starting state
    if (!full || hard) own = true;       // a slot sync follows a save; a hard step uploads
    std::vector<Target> targets;
    if (step == 0) {
      // Downloads of the newer and the cloud's own slots, uploads of the older and the local-only ones.
      for (const char* guid : {"slot-3", "slot-4", "cloud-8", "cloud-9"})
        for (const char* name : kNames) targets.push_back({"GET", Key(guid, name)});
      for (const char* guid : {"slot-5", "slot-6", "slot-7"})
        for (const char* name : kNames) targets.push_back({"PUT", Key(guid, name)});
    }
    std::string otherGuid, ownGuid;
    if (full && step > 0) other = true;  // a full sync has downloads to fault
    if (other) {
      auto it = newest.begin();
      std::advance(it, pick(static_cast<int>(newest.size())));
      otherGuid = it->first;
      const int64_t ticks = ++clock;
      Files files = VersionFiles(otherGuid, ticks, otherGuid == "slot-7");
      PutDirect(otherGuid, files);
      newest[otherGuid] = {ticks, files};
      if (full)
        for (const char* name : kNames) targets.push_back({"GET", Key(otherGuid, name)});
    }
    if (own) {
      std::vector<std::pair<int, std::string>> local;
      for (const auto& [guid, version] : newest)
        if (const int index = LocalIndexOf(guid); index >= 0) local.emplace_back(index, guid);
      ASSERT_FALSE(local.empty());
      // The slot with the big log one time in three.
      const auto big = std::find_if(local.begin(), local.end(), [](const auto& l) { return l.second == "slot-7"; });
      const auto& chosen = (big != local.end() && pick(3) == 0) ? *big : local[pick(static_cast<int>(local.size()))];
      ownGuid = chosen.second;
      const int64_t ticks = ++clock;
      Files files = VersionFiles(ownGuid, ticks, ownGuid == "slot-7");
      WriteSlot(chosen.first, {files["SavedGameA"], files["SavedGameB"], files["LogA.txt"], files["LogB.txt"]});
      newest[ownGuid] = {ticks, files};
      for (const char* name : kNames) targets.push_back({"PUT", Key(ownGuid, name)});
    }

    // One upload of a hard step fails on every attempt; no other fault touches its key.
    std::string hardKey;
    if (hard) {
      hardKey = Key(ownGuid, kNames[pick(4)]);
      targets.erase(std::remove_if(targets.begin(), targets.end(), [&](const Target& t) { return t.key == hardKey; }),
                    targets.end());
    }
    // 1-3 faults on requests the step makes, each on that request's next attempt.
    const int faults = 1 + pick(3);
    std::vector<std::string> injected;
    std::vector<S3Fault> dealt;
    for (int f = 0; f < faults && !targets.empty(); ++f) {
      // The kind applied least so far that fits a request of the step (one fault per request).
      std::vector<std::pair<int, S3Fault>> order;
      for (const auto& [kind, label] : Kinds())
        order.emplace_back(proxy.FaultsApplied(kind) + static_cast<int>(std::count(dealt.begin(), dealt.end(), kind)),
                           kind);
      std::shuffle(order.begin(), order.end(), random);
      std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<Target> fitting;
      std::optional<S3Fault> chosen;
      for (const auto& [count, kind] : order) {
        fitting.clear();
        for (const Target& t : targets) {
          if (kind == S3Fault::CutUpload && t.method != "PUT") continue;
          if (kind == S3Fault::CutReply && t.method != "GET") continue;
          fitting.push_back(t);
        }
        if (!fitting.empty()) {
          chosen = kind;
          break;
        }
      }
      if (!chosen) break;
      const S3Fault kind = *chosen;
      dealt.push_back(kind);
      const Target t = fitting[pick(static_cast<int>(fitting.size()))];
      targets.erase(std::remove_if(targets.begin(), targets.end(),
                                   [&](const Target& o) { return o.method == t.method && o.key == t.key; }),
                    targets.end());
      proxy.AddRule({t.method, t.key, proxy.Attempts(t.method, t.key) + 1, kind});
      injected.push_back(labelOf(kind) + " on " + t.method + " " + t.key);
    }
    if (hard) {
      const S3Fault kinds[] = {S3Fault::InternalError500, S3Fault::SlowDown503, S3Fault::DropBeforeForward,
                               S3Fault::Hold, S3Fault::CutUpload};
      const S3Fault kind = kinds[pick(5)];
      proxy.AddRule({"PUT", hardKey, 0, kind});
      injected.push_back("every attempt: " + labelOf(kind) + " on PUT " + hardKey);
    }

    const std::size_t logBefore = device.harness().logs().entries().size();
    const int panelsBefore = device.dialogs.failedPanels;
    const double startedAt = ostrel::Time::timeAsDouble();
    const int ownIndex = own ? LocalIndexOf(ownGuid) : -1;
    if (full) {
      device.controller()->SyncLocalAndCloud();
      device.PumpUntilIdle(150);
    } else {
      device.SlotSync(ownIndex, 150);
    }
    const bool failedPanel = device.dialogs.failedPanels > panelsBefore;
    proxy.ClearRules();
    proxy.server().ReleaseHeld();
    if (failedPanel) ++failedSteps;
    if (failedPanel && !hard) ++transientFailed;
    if (hard) {
      const double shownAfter = device.dialogs.lastFailedAt - startedAt;
      if (!failedPanel || shownAfter > 120.0)
        violations.push_back("step " + std::to_string(step) + ": the failed panel did not show within 120 s (" +
                             hardKey + ")");
    }
    std::printf("step %2d %s%s own=%s other=%s faults=[", step, full ? "full" : "slot", hard ? " hard" : "",
                ownGuid.c_str(), otherGuid.c_str());
    for (const auto& i : injected) std::printf(" %s;", i.c_str());
    std::printf(" ]%s\n", failedPanel ? " failed panel" : "");
    if (failedPanel != hard) {
      const auto entries = device.harness().logs().entries();
      for (std::size_t e = logBefore; e < entries.size(); ++e)
        std::printf("    log: %s\n", entries[e].message.c_str());
    }
    CheckInvariants(step, newest, device, failedPanel, &violations);
    // A failed sync ends with the controller reset; the next step starts clean.
    device.Pump([] { return true; }, 1);
  }

  // A sync without faults, then boto3 finds every local file in the cloud by its MD5.
  ASSERT_TRUE(device.FullSync()) << "the fault-free sync failed";
  std::string error;
  const auto listing =
      Boto3Listing(peer_->endpoint(), S3CloudDevice::kBucket, std::string(S3CloudDevice::kIdentity) + "/", &error);
  ASSERT_TRUE(listing) << error;
  int localFiles = 0;
  for (int index = 0; index < 10; ++index) {
    const std::string dir = SaveLoadUtility::GetSlotIndexDir(index);
    if (!fs::exists(dir)) continue;
    const std::string guid = SaveLoadUtility::GetSaveSlotGUID(index, false).value_or("?");
    for (const auto& file : fs::directory_iterator(dir)) {
      ++localFiles;
      const std::string key = guid + "/" + file.path().filename().string();
      ASSERT_TRUE(listing->contains(key)) << key;
      EXPECT_EQ((*listing)[key]["etag"].get<std::string>(), Md5(ReadFile(file.path().string()))) << key;
    }
  }
  EXPECT_EQ(localFiles, 40);
  for (const auto& [guid, version] : newest) {
    const int index = LocalIndexOf(guid);
    ASSERT_GE(index, 0) << guid;
    for (const auto& [name, bytes] : version.files)
      EXPECT_EQ(ReadFile(SaveLoadUtility::GetSlotIndexDir(index) + "/" + name), bytes) << guid << "/" << name;
  }

  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("cloud fault run: seed %u, %d steps (%d with a persistent fault), %d failed panels (%d in steps "
              "without one), %zu violations, %.1f s wall time\n",
              seed, kSteps, kPersistentSteps, failedSteps, transientFailed, violations.size(), wall);
  for (const auto& [kind, label] : Kinds()) {
    std::printf("  %-26s %d\n", label, proxy.FaultsApplied(kind));
    EXPECT_GE(proxy.FaultsApplied(kind), 5) << label;
  }
  for (const auto& v : violations) {
    std::printf("  violation: %s\n", v.c_str());
    ADD_FAILURE() << v;
  }
}

}  // namespace
}  // namespace MOSK::VARN::CloudSave::testing
