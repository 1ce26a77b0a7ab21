#include "platform/bundles/bundle_cache.h"

#include <atomic>
#include <unistd.h>

#include "platform/bundles/bundle_settings.h"
#include "platform/crypto/digest.h"
#include "platform/engine/io/file.h"
#include "platform/engine/text/utf.h"

namespace ostrel::bundles {

namespace {

std::string EscapeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '/') out += "%2F";
    else if (c == '%') out += "%25";
    else out += c;
  }
  return out;
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

std::string BundleCache::PathFor(const BundleInfo& info) {
  return Path::Combine(BundleSettings::CacheFolder(), EscapeName(info.name), info.sha256);
}

bool BundleCache::IsCached(const BundleInfo& info) {
  const auto size = File::Size(PathFor(info));
  return size && *size == static_cast<std::uint64_t>(info.size);
}

bool BundleCache::Clear() {
  const std::string folder = BundleSettings::CacheFolder();
  if (!Directory::Exists(folder)) return true;
  return Directory::Delete(folder, true);
}

std::string BundleCache::NewStagingPath(const BundleInfo& info) {
  static std::atomic<int> counter{0};
  const std::string folder = Path::Combine(BundleSettings::CacheFolder(), ".staging");
  Directory::CreateDirectory(folder);
  return Path::Combine(folder, info.sha256 + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

bool BundleCache::Matches(const BundleInfo& info, const std::string& path, std::string* error) {
  const auto size = File::Size(path);
  if (!size) return Fail(error, "the file is missing");
  if (*size != static_cast<std::uint64_t>(info.size))
    return Fail(error, "size " + std::to_string(*size) + " where the manifest says " + std::to_string(info.size));
  const auto hash = crypto::Sha256FileHex(path);
  if (!hash) return Fail(error, "the file cannot be read");
  if (*hash != info.sha256) return Fail(error, "SHA-256 " + *hash + " where the manifest says " + info.sha256);
  return true;
}

bool BundleCache::Install(const BundleInfo& info, const std::string& stagingPath, std::string* error) {
  std::string why;
  if (!Matches(info, stagingPath, &why)) {
    File::Delete(stagingPath);
    return Fail(error, "bundle " + info.name + " refused: " + why);
  }
  const std::string target = PathFor(info);
  if (IsCached(info)) {
    // Same name and hash: the cached copy already has these bytes.
    File::Delete(stagingPath);
    return true;
  }
  if (!Directory::CreateDirectory(Path::GetDirectoryName(target)) || !File::Move(stagingPath, target)) {
    const std::string problem = File::LastError();
    File::Delete(stagingPath);
    return Fail(error, "bundle " + info.name + " cannot be stored: " + problem);
  }
  return true;
}

bool BundleCache::IsInReadOnlyFolder(const BundleInfo& info) {
  const std::string folder = BundleSettings::ReadOnlyFolder();
  return !folder.empty() && Matches(info, Path::Combine(folder, info.file));
}

bool BundleCache::IsInWritableFolder(const BundleInfo& info) {
  return Matches(info, Path::Combine(BundleSettings::WritableFolder(), info.file));
}

}  // namespace ostrel::bundles
