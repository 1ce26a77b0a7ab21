/*
 * Makes uniquely named files and folders by drawing a random name, letting the kernel refuse one
 * that is taken, and drawing again. A creation call resolves the parent folder first and returns
 * the new path, or leaves the reason in File's last error. ScopedTemporaryFolder builds on
 * CreateFolder; its path string doubles as the ownership flag, so an empty path means there is
 * nothing to delete.
 */
#include "platform/engine/io/temp_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"

namespace ostrel {

namespace {

constexpr int kAttempts = 16;

uint64_t RandomBits() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  // No kernel source: the library's is still unpredictable enough for names.
  std::random_device device;
  // Two 32-bit draws fill the high and low halves.
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

std::string FolderOrCache(std::string_view folder) {
  return folder.empty() ? Application::temporaryCachePath() : std::string(folder);
}

}  // namespace

std::string TemporaryFiles::RandomName(std::string_view prefix, std::string_view extension) {
  static constexpr char kHex[] = "0123456789abcdef";
  uint64_t bits = RandomBits();
  std::string out(prefix);
  // Sixteen digits of 4 bits use up the 64 bits, lowest first: a value ending in 0x1f starts with
  // "f1".
  for (int i = 0; i < 16; ++i, bits >>= 4) out += kHex[bits & 15];
  out += extension;
  return out;
}

std::optional<std::string> TemporaryFiles::CreateFile(std::string_view folder, std::string_view prefix,
                                                      std::string_view extension) {
  const std::string parent = FolderOrCache(folder);
  if (!Directory::Exists(parent)) {
    File::SetLastError("Cannot create a temporary file: no folder " + parent);
    return std::nullopt;
  }
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string path = Path::Combine(parent, RandomName(prefix, extension));
    // O_CREAT with O_EXCL makes the existence check and the creation one atomic step, so two
    // processes drawing the same name cannot both get the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);  // exactly, whatever the umask
      ::close(fd);
      File::SetLastError("");
      return path;
    }
    error = errno;
    // Only a taken name is worth another draw; a missing permission or a full disk would fail
    // again under a new name.
    if (error != EEXIST) break;
  }
  File::SetLastError("Cannot create a temporary file in " + parent + ": " + std::strerror(error));
  return std::nullopt;
}

std::optional<std::string> TemporaryFiles::CreateFolder(std::string_view parentFolder, std::string_view prefix) {
  const std::string parent = FolderOrCache(parentFolder);
  if (!Directory::Exists(parent)) {
    File::SetLastError("Cannot create a temporary folder: no folder " + parent);
    return std::nullopt;
  }
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string path = Path::Combine(parent, RandomName(prefix));
    if (::mkdir(path.c_str(), 0700) == 0) {
      ::chmod(path.c_str(), 0700);
      File::SetLastError("");
      return path;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  File::SetLastError("Cannot create a temporary folder in " + parent + ": " + std::strerror(error));
  return std::nullopt;
}

std::string TemporaryFiles::SystemTemporaryPath() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0' && Directory::Exists(tmp)) return tmp;
  return "/tmp";
}

ScopedTemporaryFolder::ScopedTemporaryFolder(std::string_view parent, std::string_view prefix) {
  // Resolved here because CreateFolder would turn an empty parent into the cache folder.
  const std::string where = parent.empty() ? TemporaryFiles::SystemTemporaryPath() : std::string(parent);
  path_ = TemporaryFiles::CreateFolder(where, prefix).value_or(std::string());
}

ScopedTemporaryFolder::~ScopedTemporaryFolder() {
  if (!path_.empty()) Directory::Delete(path_, true);
}

ScopedTemporaryFolder::ScopedTemporaryFolder(ScopedTemporaryFolder&& other) noexcept
    : path_(std::move(other.path_)) {
  // A moved-from string has unspecified contents, so it is cleared; otherwise both objects could
  // delete the same folder.
  other.path_.clear();
}

ScopedTemporaryFolder& ScopedTemporaryFolder::operator=(ScopedTemporaryFolder&& other) noexcept {
  // Without this check, self-assignment would delete the folder the object still owns.
  if (this != &other) {
    if (!path_.empty()) Directory::Delete(path_, true);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

std::string ScopedTemporaryFolder::Path(std::string_view relative) const { return Path::Combine(path_, relative); }

}  // namespace ostrel
