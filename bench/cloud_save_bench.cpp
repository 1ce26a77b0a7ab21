// The cloud save's own work, over the in-memory cloud (no network). Targets
// (Release): the per-slot decision of an unchanged slot with a 1 MB log in
// 5 ms or less (its checksums and the record compare: nothing to upload), a
// full sync's comparison pass of ten equal slots in 20 ms or less.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "online/cloud_save_testing.h"
#include "online/varn_cloud_save_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/temp_files.h"
#include "scenario/save_load_utility.h"

namespace {

using MOSK::Core::CloudSave::testing::FakeCloud;
using MOSK::VARN::SaveLoadUtility;
using MOSK::VARN::CloudSave::VarnCloudSaveController;

std::string Text(std::size_t size, char seed) {
  std::string line = std::string("Round 3: the party rests at the camp; ") + seed + "\n";
  std::string out;
  while (out.size() < size) out += line;
  out.resize(size);
  return out;
}

// Ten slots on the device and the same ten in the in-memory cloud, synced once.
class SyncedDevice {
 public:
  explicit SyncedDevice(int slots, std::size_t logSize) {
    ostrel::Application::SetPersistentDataPath(folder_.path());
    std::filesystem::create_directories(folder_.Path("downloads"));
    cloud_ = std::make_unique<FakeCloud>(folder_.Path("downloads"));
    controller_ = ostrel::GameObject::Create("CloudSave")->AddComponent<VarnCloudSaveController>();
    controller_->SetBackend(cloud_.get());
    for (int i = 0; i < slots; ++i) {
      const std::string guid = "slot-guid-" + std::to_string(i);
      const std::string dir = SaveLoadUtility::GetSlotIndexDir(i);
      std::filesystem::create_directories(dir);
      const std::string save = R"({"SlotGUID":")" + guid + R"(","PartyName":"Party","Timestamp":638000000000000000})";
      std::ofstream(dir + "/SavedGameA", std::ios::binary) << save;
      std::ofstream(dir + "/SavedGameB", std::ios::binary) << save;
      std::ofstream(dir + "/LogA.txt", std::ios::binary) << Text(logSize, static_cast<char>('a' + i));
      std::ofstream(dir + "/LogB.txt", std::ios::binary) << Text(logSize / 2, static_cast<char>('a' + i));
    }
    controller_->SyncLocalAndCloud();
    Run();
  }
  ~SyncedDevice() {
    ostrel::Object::DestroyImmediate(controller_->gameObject());
    ostrel::Application::SetPersistentDataPath("");
  }
  // Frames without game time until the controller is idle.
  void Run() {
    for (int frame = 0; frame < 1000 && !controller_->IsSynced(); ++frame) engine_.Tick(0.0f);
    engine_.Tick(0.0f);
  }
  VarnCloudSaveController* controller() { return controller_; }
  FakeCloud& cloud() { return *cloud_; }

 private:
  ostrel::LogCapture quiet_;
  ostrel::ScopedTemporaryFolder folder_;
  ostrel::Engine engine_;
  std::unique_ptr<FakeCloud> cloud_;
  VarnCloudSaveController* controller_ = nullptr;
};

// Only the decision: the slot's files read and hashed, each compared with the record.
void BM_PerSlotDecision1MBLog(benchmark::State& state) {
  SyncedDevice device(1, 1000000);
  const auto& record = device.controller()->CloudSlots().at(0);
  for (auto _ : state) {
    const auto files = device.controller()->GetLocalFilesData(0);
    int uploads = 0;
    for (const auto& file : files) {
      const auto* known = record.FindFile(file.FileName);
      if (known == nullptr || known->CheckSum != file.Checksum) ++uploads;
    }
    if (uploads != 0) state.SkipWithError("the unchanged slot would upload");
    benchmark::DoNotOptimize(uploads);
  }
}
BENCHMARK(BM_PerSlotDecision1MBLog)->Unit(benchmark::kMillisecond);

// The same decision inside the engine's per-slot sync, frames included.
void BM_PerSlotSync1MBLog(benchmark::State& state) {
  SyncedDevice device(1, 1000000);
  const std::size_t calls = device.cloud().calls.size();
  struct Host : ostrel::Behaviour {};
  auto* host = ostrel::GameObject::Create("Host")->AddComponent<Host>();
  for (auto _ : state) {
    auto run = host->StartCoroutine(device.controller()->CoroutineSyncCloudSlot(0, "slot-guid-0"));
    while (!run.isDone()) device.Run();
  }
  if (device.cloud().calls.size() != calls) state.SkipWithError("the unchanged slot uploaded");
  ostrel::Object::DestroyImmediate(host->gameObject());
}
BENCHMARK(BM_PerSlotSync1MBLog)->Unit(benchmark::kMillisecond);

// A full sync of ten slots equal on both sides: the listing, then the comparison pass.
void BM_ComparisonPassTenSlots(benchmark::State& state) {
  SyncedDevice device(10, 100000);
  for (auto _ : state) {
    device.controller()->SyncLocalAndCloud();
    device.Run();
  }
  for (int i = 0; i < 10; ++i)
    if (!device.controller()->IsSlotSynced(i)) state.SkipWithError("a slot is not synced");
}
BENCHMARK(BM_ComparisonPassTenSlots)->Unit(benchmark::kMillisecond);

}  // namespace
