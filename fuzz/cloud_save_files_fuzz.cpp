// Files the cloud save reads from the cloud: the deletion list and the header
// of a cloud main save. Each input is written to a file and read as both.
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_support.h"
#include "online/cloud_save_controller.h"
#include "online/varn_cloud_save_controller.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  g_path = "/tmp/varn-fuzz-cloud-save-" + std::to_string(getpid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto list = MOSK::Core::CloudSave::CloudSaveController::ReadDeletedGUIDs(g_path);
  for (const auto& guid : list.GUIDs)
    if (!MOSK::Core::CloudSave::CloudSaveController::IsValidSlotGUID(guid)) __builtin_trap();
  (void)MOSK::VARN::CloudSave::VarnCloudSaveController::ReadSaveHeader(g_path);
  std::remove(g_path.c_str());
  return 0;
}
