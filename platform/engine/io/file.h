#pragma once
// Files, folders and path text. Nothing here throws: results say whether an
// operation worked, and File::LastError() tells why the last one on this
// thread failed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class File {
 public:
  // True for an existing regular file (or a link to one).
  static bool Exists(const std::string& path);

  // The whole file as UTF-8. A UTF-8 byte-order mark is removed; UTF-16 LE and
  // BE files (recognised by their mark) are converted. Other bytes are kept as
  // they are.
  static std::optional<std::string> ReadAllText(const std::string& path);
  static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);

  // Whole-file writes are atomic: the data goes to "<path>.tmp-<pid>-<n>" in the
  // same folder, is flushed and synced, and is renamed over the target. On any
  // failure the previous file stays as it was. The folder must exist. Text is
  // written as given (UTF-8 without a mark). `permissions`, when given, is set
  // on the new file exactly (not filtered by the umask).
  static bool WriteAllText(const std::string& path, std::string_view text,
                           std::optional<unsigned> permissions = std::nullopt);
  static bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes,
                            std::optional<unsigned> permissions = std::nullopt);
  static bool WriteAllAtomic(const std::string& path, std::span<const uint8_t> bytes,
                             std::optional<unsigned> permissions = std::nullopt);
  static bool WriteAllAtomic(const std::string& path, std::string_view bytes,
                             std::optional<unsigned> permissions = std::nullopt);

  // Removes the temporaries of `path` ("<path>.tmp-<pid>-<n>") that a process
  // which is no longer running left behind when it was killed mid-write. The
  // atomic writer does this once per target and process. Returns how many
  // were removed.
  static size_t RemoveStaleTemporaries(const std::string& path);

  // Appends, creating the file (not its folder) when missing.
  static bool AppendAllText(const std::string& path, std::string_view text);

  // Copies a regular file. Fails when the target exists and overwrite is
  // false; with overwrite the target is replaced atomically.
  static bool Copy(const std::string& source, const std::string& destination,
                   bool overwrite = false);
  // Renames a file. Fails when the target exists. Works across file systems.
  static bool Move(const std::string& source, const std::string& destination);
  // Deletes a file. Deleting a missing file succeeds; a folder is refused.
  static bool Delete(const std::string& path);

  static std::optional<std::chrono::system_clock::time_point> GetLastWriteTimeUtc(
      const std::string& path);
  static std::optional<uint64_t> Size(const std::string& path);

  // Why the last failed call on this thread failed ("" after a success).
  static std::string LastError();
  // For the other file services of the engine ("" after a success).
  static void SetLastError(std::string text);
};

class Directory {
 public:
  static bool Exists(const std::string& path);
  // Creates the folder and any missing parents. True when it exists afterwards.
  static bool CreateDirectory(const std::string& path);
  // Without `recursive`, only an empty folder is deleted. A missing folder fails.
  static bool Delete(const std::string& path, bool recursive = false);
  // Paths (the folder joined with the name, or with the relative path when
  // recursive) of regular files whose name matches the pattern ('*' any run,
  // '?' one character), sorted by byte order of the returned path.
  static std::vector<std::string> GetFiles(const std::string& path, std::string_view pattern = "*",
                                           bool recursive = false);
  // Sub-folders of the folder (joined paths), sorted by name.
  static std::vector<std::string> GetDirectories(const std::string& path);
  // Renames a folder; fails when the target exists.
  static bool Move(const std::string& source, const std::string& destination);
  // Copies a folder with everything in it, each file atomically (see
  // File::Copy), into `destination` (created when missing, merged when it
  // exists). Without `overwrite` a file already there fails the copy before
  // anything is written. A destination inside the source (or the source
  // itself) is refused; links and special files are skipped.
  static bool Copy(const std::string& source, const std::string& destination, bool overwrite = false);
};

class Path {
 public:
  static constexpr char kSeparator = '/';

  // Joins with '/', a rooted later part replacing what came before.
  static std::string Combine(std::string_view a, std::string_view b);
  template <typename... Rest>
  static std::string Combine(std::string_view a, std::string_view b, std::string_view c,
                             Rest&&... rest) {
    return Combine(Combine(a, b), c, std::forward<Rest>(rest)...);
  }

  // "a/b/c.txt" -> "c.txt"; "a/b/" -> "".
  static std::string GetFileName(std::string_view path);
  // "a/b/c.tar.gz" -> "c.tar".
  static std::string GetFileNameWithoutExtension(std::string_view path);
  // ".txt" with the dot; "" when there is none (also for a trailing dot).
  static std::string GetExtension(std::string_view path);
  // "a/b/c.txt" -> "a/b"; "/a" -> "/"; "c.txt" and "/" -> "".
  static std::string GetDirectoryName(std::string_view path);
  // The extension replaced (a missing dot is added); an empty one removes it.
  static std::string ChangeExtension(std::string_view path, std::string_view extension);
  // Absolute and with "." and ".." resolved by text (links are not followed).
  static std::string GetFullPath(std::string_view path);
  static bool IsPathRooted(std::string_view path);
};

// A file opened for appending. Other readers may read it while it is open.
// Writes are buffered until Flush (or until the buffer grows large). Not
// thread safe; one owner at a time.
class AppendStream {
 public:
  AppendStream() = default;
  // Opens at once; check IsOpen().
  explicit AppendStream(const std::string& path);
  ~AppendStream();
  AppendStream(AppendStream&& other) noexcept;
  AppendStream& operator=(AppendStream&& other) noexcept;
  AppendStream(const AppendStream&) = delete;
  AppendStream& operator=(const AppendStream&) = delete;

  // Creates missing folders and the file. Closes a file already open first.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  bool Write(std::string_view text);
  bool WriteLine(std::string_view text);
  bool Flush();
  // Flushes and closes. False when the final flush or close failed.
  bool Close();

 private:
  int fd_ = -1;
  std::string path_;
  std::string buffer_;
};

}  // namespace ostrel
