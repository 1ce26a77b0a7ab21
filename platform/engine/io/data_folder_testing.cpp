/*
 * Points the application at a fresh temporary data folder for a test, fills it on request and
 * undoes this at the end. The destructor body runs before folder_ is destroyed, so the files still
 * exist while cached assets unload.
 */
#include "platform/engine/io/data_folder_testing.h"

#include <filesystem>
#include <fstream>

#include "platform/engine/core/application.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/io/resources.h"

namespace ostrel::testing {

namespace fs = std::filesystem;

TestDataFolder::TestDataFolder() : folder_({}, "varn-data-") {
  // On failure data_ stays empty and the application's path is not set, so check ok() before
  // writing.
  if (!folder_.ok()) return;
  data_ = folder_.Path("data");
  fs::create_directories(data_);
  Application::SetDataPath(data_);
}

TestDataFolder::~TestDataFolder() {
  Resources::UnloadUnusedAssets();
  FrameHooks::Run(FramePhase::EarlyUpdate);
  Application::SetDataPath("");
}

void TestDataFolder::Write(std::string_view relative, std::string_view bytes) const {
  const fs::path p = fs::path(data_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TestDataFolder::Write(std::string_view relative, std::span<const uint8_t> bytes) const {
  Write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace ostrel::testing
