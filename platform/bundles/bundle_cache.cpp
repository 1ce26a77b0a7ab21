/*
 * Stores bundles on disk in three steps: NewStagingPath hands out a path, the caller writes the
 * file there, and Install checks it and moves it to PathFor. Verify checks bytes already in
 * memory, and Matches checks a file where it lies. Apart from the counter for staging names no
 * state is kept in memory, so each query asks the file system again. Functions that take an error
 * text report a refusal by returning false and filling it.
 */
#include "platform/bundles/bundle_cache.h"

#include <atomic>
#include <optional>
#include <unistd.h>

#include "platform/bundles/bundle_settings.h"
#include "platform/bundles/tar_archive.h"
#include "platform/crypto/digest.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/text/utf.h"

namespace ostrel::bundles {

namespace {

// Turns a bundle name into a single folder name. The percent sign is escaped as well so that
// different names stay apart: "a/b" becomes "a%2Fb", while a name that is already "a%2Fb" becomes
// "a%252Fb".
std::string EscapeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '/') out += "%2F";
    else if (c == '%') out += "%25";
    else out += c;
  }
  return out;
}

// Lower-case digits, high half first: 0xAF gives "af". Hashes are compared as plain text, so the
// manifest's must be lower case too.
std::string ToHex(const crypto::Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Lets a caller set the reason and return false in one statement; a null error is allowed.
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
  // A missing file has no size and counts as not cached. A negative size in info turns into a huge
  // number here and matches no real file.
  return size && *size == static_cast<std::uint64_t>(info.size);
}

// A folder that does not exist is already clear. The staging folder lies inside this one, so
// staged files go as well.
bool BundleCache::Clear() {
  const std::string folder = BundleSettings::CacheFolder();
  if (!Directory::Exists(folder)) return true;
  return Directory::Delete(folder, true);
}

std::string BundleCache::StagingFolder() { return Path::Combine(BundleSettings::CacheFolder(), ".staging"); }

void BundleCache::ClearStaging() {
  const std::string folder = StagingFolder();
  if (!Directory::Exists(folder)) return;
  if (!Directory::Delete(folder, true))
    Debug::LogWarning("Bundle cache: the staging folder " + folder + " could not be cleared: " + File::LastError());
}

// The cheapest check comes first, and the archive is parsed only once the hash agrees. The parsed
// entries are dropped; only whether they could be read matters.
bool BundleCache::Verify(const BundleInfo& info, const std::vector<std::uint8_t>& bytes, std::string* error,
                         bool checkArchive) {
  if (bytes.size() != static_cast<std::uint64_t>(info.size))
    return Fail(error, "size " + std::to_string(bytes.size()) + " where the manifest says " + std::to_string(info.size));
  const std::string hash = ToHex(crypto::Sha256(crypto::ByteView(bytes.data(), bytes.size())));
  if (hash != info.sha256) return Fail(error, "SHA-256 " + hash + " where the manifest says " + info.sha256);
  std::string why;
  if (checkArchive && !ReadTar(bytes, &why)) return Fail(error, "the archive is refused: " + why);
  return true;
}

bool BundleCache::Evict(const BundleInfo& info) {
  const std::string path = PathFor(info);
  if (!File::Exists(path)) return true;
  return File::Delete(path);
}

// The process id keeps two processes apart and the atomic counter keeps calls within one process
// apart, so two downloads of the same bundle do not write to one file.
std::string BundleCache::NewStagingPath(const BundleInfo& info) {
  static std::atomic<int> counter{0};
  const std::string folder = StagingFolder();
  Directory::CreateDirectory(folder);
  return Path::Combine(folder, info.sha256 + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

// Hashes the file only when its size already agrees, which spares reading a large file that cannot
// match.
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
  // Size first, so that nothing larger than the manifest says is read.
  std::string why;
  const auto size = File::Size(stagingPath);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (!size) {
    why = "the file is missing";
  } else if (*size != static_cast<std::uint64_t>(info.size)) {
    why = "size " + std::to_string(*size) + " where the manifest says " + std::to_string(info.size);
  } else if (*size > kMaxBundleBytes) {
    why = "the file is too large";
  } else if (!(bytes = File::ReadAllBytes(stagingPath))) {
    why = "the file cannot be read";
  } else {
    // The returned bool is not needed: Verify writes a reason into why on each refusal and leaves
    // it empty on success, which is what the test below relies on.
    Verify(info, *bytes, &why);
  }
  if (!why.empty()) {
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
    // Read before the Delete below, which could replace the last error with its own.
    const std::string problem = File::LastError();
    File::Delete(stagingPath);
    return Fail(error, "bundle " + info.name + " cannot be stored: " + problem);
  }
  return true;
}

bool BundleCache::IsInReadOnlyFolder(const BundleInfo& info) {
  const std::string folder = BundleSettings::ReadOnlyFolder();
  // An empty folder name means there is no shipped folder to look in, and the answer is then no.
  return !folder.empty() && Matches(info, Path::Combine(folder, info.file));
}

bool BundleCache::IsInWritableFolder(const BundleInfo& info) {
  return Matches(info, Path::Combine(BundleSettings::WritableFolder(), info.file));
}

}  // namespace ostrel::bundles
