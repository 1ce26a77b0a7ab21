/*
 * Builds bundle folders from in-memory test data and isolates a test's settings. PackTestBundle
 * packs one bundle and fills its manifest record the way PackBundleSet does; WriteBundleFolder
 * calls it for each bundle and validates the set. Problems are reported as non-fatal gtest
 * failures, so a helper still returns and the test goes on. A BundleTestScope must stay alive
 * while the code under test uses the global settings.
 */
#include "platform/bundles/bundles_testing.h"

#include <gtest/gtest.h>


#include "platform/bundles/bundle_pack.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/bundles/resource_service.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/io/file.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace ostrel::bundles::testing {

// A name given twice keeps its last text.
ArchiveEntries TextEntries(const std::vector<std::pair<std::string, std::string>>& files) {
  ArchiveEntries out;
  for (const auto& [name, text] : files) out[name] = std::vector<std::uint8_t>(text.begin(), text.end());
  return out;
}

std::vector<std::uint8_t> PackTestBundle(const TestBundle& bundle, BundleInfo* info) {
  auto bytes = PackBundle(bundle.assets);
  if (!bytes) {
    // info is left untouched on this path.
    ADD_FAILURE() << "cannot pack " << bundle.name;
    return {};
  }
  if (info) {
    info->name = bundle.name;
    info->file = PackedFileName(bundle.name);
    info->size = static_cast<std::int64_t>(bytes->size());
    info->sha256 = crypto::ToHex(crypto::Sha256(crypto::ByteView(*bytes)));
    info->dependencies = bundle.dependencies;
    // Cleared so that a reused record does not keep its old names.
    info->assets.clear();
    for (const auto& [name, data] : bundle.assets) info->assets.push_back(name);
  }
  return *bytes;
}

Manifest WriteBundleFolder(const std::string& folder, const std::vector<TestBundle>& bundles, bool writeManifest) {
  Directory::CreateDirectory(folder);
  std::vector<BundleInfo> infos;
  for (const TestBundle& b : bundles) {
    BundleInfo info;
    auto bytes = PackTestBundle(b, &info);
    // EXPECT rather than ASSERT, because gtest's fatal macros return without a value and cannot be
    // used in a function that has a result.
    EXPECT_TRUE(File::WriteAllBytes(Path::Combine(folder, info.file), bytes));
    infos.push_back(std::move(info));
  }
  std::string error;
  auto manifest = Manifest::FromBundles(std::move(infos), &error);
  EXPECT_TRUE(manifest) << error;
  if (!manifest) return {};
  if (writeManifest) {
    EXPECT_TRUE(File::WriteAllText(Path::Combine(folder, Manifest::kFileName), manifest->ToJson()));
  }
  return *manifest;
}

std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  // A missing folder and an empty one both give an empty snapshot.
  if (!Directory::Exists(folder)) return out;
  for (const std::string& file : Directory::GetFiles(folder, "*", true)) {
    out.emplace_back(file, File::ReadAllText(file).value_or("<unreadable>"));
  }
  return out;
}

BundleTestScope::BundleTestScope() {
  // Reset comes first, since it would wipe the folders and certificate set below.
  BundleSettings::Reset();
  ServiceRegistry::Clear();
  BundleSettings::SetReadOnlyFolder(shipped());
  BundleSettings::SetWritableFolder(writable());
  BundleSettings::SetCACertificateFile(TestWebServer::CertificateFile());
}

BundleTestScope::~BundleTestScope() {
  // temp_ is destroyed after this body, so the settings and registered services are dropped while
  // the folder still exists.
  BundleSettings::Reset();
  ServiceRegistry::Clear();
}

std::string BundleTestScope::shipped() const { return Path::Combine(temp_.path(), "shipped"); }
std::string BundleTestScope::writable() const { return Path::Combine(temp_.path(), "writable"); }

}  // namespace ostrel::bundles::testing
