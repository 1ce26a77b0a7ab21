#pragma once
// Test support: a new owner-only temporary folder whose "data" subfolder is
// the application's data folder while the object lives (the folder above it
// is there for files that must stay out of reach). Going, it drops the
// cached assets, lets their unload finish, clears the data path and deletes
// everything.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/io/temp_files.h"

namespace ostrel::testing {

class TestDataFolder {
 public:
  TestDataFolder();
  ~TestDataFolder();
  TestDataFolder(const TestDataFolder&) = delete;
  TestDataFolder& operator=(const TestDataFolder&) = delete;

  bool ok() const { return folder_.ok(); }
  // The folder above the data folder.
  const std::string& root() const { return folder_.path(); }
  const std::string& data() const { return data_; }
  // A file at a path inside the data folder, with the folders it needs.
  void Write(std::string_view relative, std::string_view bytes) const;
  void Write(std::string_view relative, std::span<const uint8_t> bytes) const;

 private:
  ScopedTemporaryFolder folder_;
  std::string data_;
};

}  // namespace ostrel::testing
