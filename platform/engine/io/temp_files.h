#pragma once
// Temporary files and folders with unique random names, created for the
// owner only (0600 files, 0700 folders) so that other users of the machine
// can neither read them nor slip a file in under the expected name.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class TemporaryFiles {
 public:
  // "<prefix><16 random hex digits><extension>".
  static std::string RandomName(std::string_view prefix = "tmp", std::string_view extension = {});

  // Creates a new empty file (never opens one that exists) in `folder`, by
  // default the application's cache folder. Empty on failure (File::LastError).
  static std::optional<std::string> CreateFile(std::string_view folder = {}, std::string_view prefix = "tmp",
                                               std::string_view extension = ".tmp");
  // Creates a new empty folder in `parent` (by default the cache folder).
  static std::optional<std::string> CreateFolder(std::string_view parent = {}, std::string_view prefix = "tmp");

  // The system's temporary folder ($TMPDIR, else /tmp).
  static std::string SystemTemporaryPath();
};

// A new owner-only folder that is deleted with everything in it when the
// object goes. By default it is made in the system's temporary folder.
class ScopedTemporaryFolder {
 public:
  explicit ScopedTemporaryFolder(std::string_view parent = {}, std::string_view prefix = "varn-");
  ~ScopedTemporaryFolder();
  ScopedTemporaryFolder(ScopedTemporaryFolder&& other) noexcept;
  ScopedTemporaryFolder& operator=(ScopedTemporaryFolder&& other) noexcept;
  ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
  ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  // "" when the folder could not be made.
  const std::string& path() const { return path_; }
  // The folder joined with a relative path.
  std::string Path(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace ostrel
