#pragma once
// Test support for bundle code: temporary folders, bundle folders packed
// from memory, and a scope that points the bundle settings at fresh folders.

#include <string>
#include <vector>

#include "platform/bundles/manifest.h"
#include "platform/bundles/tar_archive.h"
#include "platform/engine/io/temp_files.h"

namespace ostrel::bundles::testing {

using TempFolder = ostrel::ScopedTemporaryFolder;

struct TestBundle {
  std::string name;
  ArchiveEntries assets;
  std::vector<std::string> dependencies;
};

ArchiveEntries TextEntries(const std::vector<std::pair<std::string, std::string>>& files);

// The packed bytes and their manifest entry (file name from PackedFileName).
std::vector<std::uint8_t> PackTestBundle(const TestBundle& bundle, BundleInfo* info);
// Writes each bundle's file into `folder` and, when asked, the manifest.
Manifest WriteBundleFolder(const std::string& folder, const std::vector<TestBundle>& bundles, bool writeManifest = true);

// Every file below a folder with its bytes, for "left byte for byte" checks.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder);

// Points the read-only and writable folders into a fresh temporary folder
// and trusts the test server's certificate; everything is reset afterwards.
class BundleTestScope {
 public:
  BundleTestScope();
  ~BundleTestScope();
  std::string root() const { return temp_.path(); }
  std::string shipped() const;
  std::string writable() const;

 private:
  TempFolder temp_;
};

}  // namespace ostrel::bundles::testing
