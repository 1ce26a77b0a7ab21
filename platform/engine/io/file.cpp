/*
 * Reads, writes, copies, moves and lists files and folders over POSIX calls and std::filesystem,
 * takes path text apart, and buffers appended text. Whole-file writes and copies run through
 * ReplaceAtomically, which fills a temporary beside the target, syncs it and renames it into
 * place, so a reader finds the old content or the new and not a half-written mix. Failures
 * generally come back as false or an empty result, with the reason in a per-thread message that
 * LastError returns. Appending writes straight to the target instead, and AppendStream holds text
 * in memory until a flush.
 */
#include "platform/engine/io/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/engine/text/utf.h"

namespace ostrel {
namespace fs = std::filesystem;

namespace {

// Per thread, so LastError has to be called on the thread whose operation failed.
thread_local std::string t_last_error;
// Tells apart temporaries made by this process; the pid in the name tells processes apart.
std::atomic<uint64_t> g_temp_counter{0};

constexpr size_t kAppendBufferLimit = 64 * 1024;

// The error code is a parameter because cleanup such as close can change errno before the message
// is built. The constant false lets callers fail in one return statement.
bool Fail(const std::string& what, const std::string& path, int error) {
  t_last_error = what + " " + path + ": " + std::strerror(error);
  return false;
}

bool FailText(const std::string& text) {
  t_last_error = text;
  return false;
}

bool Succeed() {
  t_last_error.clear();
  return true;
}

// A single write may take just part of the data, so the loop goes on from where it stopped: of 100
// bytes with 60 taken, the next call gets the last 40. On false, errno holds the reason, which
// callers rely on.
bool WriteFully(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return does not set errno, so give the caller a code to report.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A bare file name has no folder part; "." keeps opendir and open working on the current folder.
std::string ParentOf(const std::string& path) {
  std::string parent = Path::GetDirectoryName(path);
  return parent.empty() ? std::string(".") : parent;
}

// Makes the rename itself durable; failures here lose nothing already written.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// In process 812 the first temporary for "a.txt" is "a.txt.tmp-812-0". It shares the target's
// folder because rename cannot cross file systems. TemporaryOwner parses this format, so the two
// must change together.
std::string TempPathFor(const std::string& path) {
  return path + ".tmp-" + std::to_string(::getpid()) + "-" +
         std::to_string(g_temp_counter.fetch_add(1));
}

// The pid of a temporary's name when `name` is "<base>.tmp-<pid>-<n>".
std::optional<pid_t> TemporaryOwner(std::string_view name, std::string_view base) {
  const std::string_view marker = ".tmp-";
  if (name.size() <= base.size() + marker.size() || name.substr(0, base.size()) != base ||
      name.substr(base.size(), marker.size()) != marker)
    return std::nullopt;
  // For "a.txt.tmp-812-3" and base "a.txt" the rest is "812-3": the dash is at 3 and the result is
  // 812.
  std::string_view rest = name.substr(base.size() + marker.size());
  size_t dash = rest.find('-');
  // Both numbers must be present. Nine digits at most keep the pid below 1,000,000,000, so the sum
  // further down cannot overflow a 32-bit pid_t.
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == rest.size()) return std::nullopt;
  auto digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // This also turns down a second dash, as in "812-3-4", because the counter part would then be
  // "3-4".
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  for (char c : rest.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid;
}

// Signal 0 delivers nothing and just tests for the process. Other errors, such as EPERM for
// another user's process, mean that it exists, so ESRCH alone counts as gone. Pid 0 would address
// our own process group and is ruled out first.
bool ProcessIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Once per target and process: temporaries of a dead writer do not come back
// while we run, and a folder is not listed on every write.
void RemoveStaleTemporariesOnce(const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The lock covers just the set; the folder scan runs after it is released, so a slow listing
    // does not hold up writers of other targets.
    if (!done.insert(path).second) return;
  }
  File::RemoveStaleTemporaries(path);
}

// Writes the bytes produced by `fill` to a fresh temporary file beside `path`,
// syncs it and renames it over (or, with noReplace, next to nothing) `path`.
template <typename Fill>
bool ReplaceAtomically(const std::string& path, std::optional<unsigned> permissions, bool noReplace,
                       Fill&& fill) {
  if (path.empty()) return FailText("Cannot write a file with an empty path");
  RemoveStaleTemporariesOnce(path);
  std::string temp = TempPathFor(path);
  // Without given permissions the umask cuts 0666 down as for an ordinary new file.
  unsigned mode = permissions.value_or(0666);
  // O_EXCL makes the call fail if the name is already taken, even by a symbolic link, so existing
  // content is never written into.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Fail("Cannot create the temporary file for", path, errno);
  // Takes errno as an argument, so it is read before close and unlink can overwrite it.
  auto abandon = [&](const char* what, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(what, path, error);
  };
  // The mode given to open was reduced by the umask; fchmod sets the exact bits asked for.
  if (permissions && ::fchmod(fd, *permissions) != 0) return abandon("Cannot set permissions of", errno);
  // A fill function that returns false must leave the reason in errno.
  if (!fill(fd)) return abandon("Cannot write", errno);
  // The data must reach the disk before the rename. In the other order a crash could leave the
  // target's name on a file whose content was never stored.
  if (::fsync(fd) != 0) return abandon("Cannot sync", errno);
  // Does not use abandon, which would close the descriptor a second time; by then its number could
  // belong to a file opened by another thread.
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return Fail("Cannot close", path, error);
  }
  // With noReplace the kernel tests for the target and renames in one step, so a file that appears
  // at the last moment is kept. Plain rename replaces a symbolic link at the path itself, not the
  // file it points to.
  int rc = noReplace ? ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE)
                     : ::rename(temp.c_str(), path.c_str());
  if (rc != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return Fail(error == EEXIST ? "The target exists:" : "Cannot replace", path, error);
  }
  SyncFolder(ParentOf(path));
  return Succeed();
}

// Uses lstat, so a symbolic link to a folder does not count as one.
bool IsDirectoryNoFollow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on bytes and respects case. With "*.txt" and "a.txt.txt", the first ".txt" matches but
// name is left over, so the search returns to the star, lets it take one more byte and tries again
// until the last ".txt" ends both strings.
bool MatchPattern(std::string_view pattern, std::string_view name) {
  // Iterative '*' / '?' matching with backtracking to the last star.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remember the star and let it match nothing at first; mark is where its match ends so far.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Puts two bytes together per unit: 41 00 gives 0x0041 in little-endian order and 0x4100 in
// big-endian. Surrogates are passed on as they are. Five bytes give two units and a replacement
// character.
std::u16string DecodeUtf16(const uint8_t* data, size_t size, bool bigEndian) {
  std::u16string out;
  out.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t unit = bigEndian ? static_cast<char16_t>((data[i] << 8) | data[i + 1])
                              : static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    out.push_back(unit);
  }
  if (size % 2 != 0) out.push_back(u'\uFFFD');  // a cut-off last unit
  return out;
}

}  // namespace

// --- File ------------------------------------------------------------------------

bool File::Exists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts and a dangling one does not.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<uint8_t>> File::ReadAllBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail("Cannot open", path, errno);
    return std::nullopt;
  }
  struct stat st {};
  // Opening a folder for reading succeeds, so the type is checked here, on the descriptor and not
  // the path, which could name another file by now.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    Fail("Cannot read", path, error == 0 ? EINVAL : error);
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  // The size is just a hint for the allocation. Reading goes on until read returns 0, so a file
  // that grows meanwhile, or one that reports size 0 as those in /proc do, is still read to its
  // end.
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      Fail("Cannot read", path, error);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  ::close(fd);
  Succeed();
  return data;
}

std::optional<std::string> File::ReadAllText(const std::string& path) {
  auto bytes = ReadAllBytes(path);
  if (!bytes) return std::nullopt;
  const uint8_t* d = bytes->data();
  size_t n = bytes->size();
  // A byte order mark picks the decoding and is dropped: FF FE 41 00 becomes "A". Without a mark
  // the bytes are returned unchanged, with no test that they are valid UTF-8.
  if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
    return std::string(reinterpret_cast<const char*>(d) + 3, n - 3);
  }
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE) return Utf16ToUtf8(DecodeUtf16(d + 2, n - 2, false));
  if (n >= 2 && d[0] == 0xFE && d[1] == 0xFF) return Utf16ToUtf8(DecodeUtf16(d + 2, n - 2, true));
  return std::string(reinterpret_cast<const char*>(d), n);
}

bool File::WriteAllAtomic(const std::string& path, std::span<const uint8_t> bytes,
                          std::optional<unsigned> permissions) {
  return ReplaceAtomically(path, permissions, false,
                           [&](int fd) { return WriteFully(fd, bytes.data(), bytes.size()); });
}

bool File::WriteAllAtomic(const std::string& path, std::string_view bytes,
                          std::optional<unsigned> permissions) {
  return WriteAllAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      permissions);
}

bool File::WriteAllText(const std::string& path, std::string_view text,
                        std::optional<unsigned> permissions) {
  return WriteAllAtomic(path, text, permissions);
}

bool File::WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes,
                         std::optional<unsigned> permissions) {
  return WriteAllAtomic(path, bytes, permissions);
}

bool File::AppendAllText(const std::string& path, std::string_view text) {
  // O_APPEND moves to the current end of the file at each write, so text added by other writers is
  // not overwritten. There is no temporary here: a failure can leave part of the text in the file.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Fail("Cannot open", path, errno);
  bool ok = WriteFully(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  int error = errno;
  // A close error counts only if the write went well; otherwise the earlier write error is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok ? Succeed() : Fail("Cannot append to", path, error);
}

bool File::Copy(const std::string& source, const std::string& destination, bool overwrite) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("Cannot open", source, errno);
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return Fail("Cannot copy", source, EINVAL);
  }
  // Checked up front, so that the error names the folder and no data is copied for a rename that
  // would fail.
  if (IsDirectoryNoFollow(destination)) {
    ::close(in);
    return Fail("Cannot copy over the folder", destination, EISDIR);
  }
  // Saves copying when the target is plainly there; the no-replace rename has the last word.
  // access follows links, so a dangling link passes here and is caught by that rename.
  if (!overwrite && ::access(destination.c_str(), F_OK) == 0) {
    ::close(in);
    return Fail("The target exists:", destination, EEXIST);
  }
  // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
  bool ok = ReplaceAtomically(destination, st.st_mode & 07777, !overwrite, [&](int out) {
    uint8_t chunk[64 * 1024];
    for (;;) {
      ssize_t n = ::read(in, chunk, sizeof(chunk));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!WriteFully(out, chunk, static_cast<size_t>(n))) return false;
    }
  });
  ::close(in);
  return ok;
}

bool File::Move(const std::string& source, const std::string& destination) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder passes the folder test below and is
  // renamed as a link.
  if (::lstat(source.c_str(), &st) != 0) return Fail("Cannot move", source, errno);
  if (S_ISDIR(st.st_mode)) return Fail("Cannot move a folder as a file:", source, EISDIR);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    SyncFolder(ParentOf(destination));
    return Succeed();
  }
  // The copy also refuses an existing target. If removing the source then fails, the result is
  // false although the copy is complete, and both files exist.
  if (errno == EXDEV) {  // another file system: copy, then remove the source
    if (!Copy(source, destination, false)) return false;
    if (::unlink(source.c_str()) != 0) return Fail("Copied but cannot remove", source, errno);
    return Succeed();
  }
  return Fail(errno == EEXIST ? "The target exists:" : "Cannot move to", destination, errno);
}

bool File::Delete(const std::string& path) {
  if (IsDirectoryNoFollow(path)) return Fail("Cannot delete a folder as a file:", path, EISDIR);
  // A file that is already missing counts as deleted. For a symbolic link, unlink removes the link
  // and leaves its target.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail("Cannot delete", path, errno);
  return Succeed();
}

std::optional<std::chrono::system_clock::time_point> File::GetLastWriteTimeUtc(
    const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    Fail("Cannot read the time of", path, errno);
    return std::nullopt;
  }
  Succeed();
  auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  // The clock may tick more coarsely than nanoseconds; the cast then drops the remainder.
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

std::optional<uint64_t> File::Size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    Fail("Cannot read the size of", path, errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Fail("Not a file:", path, EINVAL);
    return std::nullopt;
  }
  Succeed();
  return static_cast<uint64_t>(st.st_size);
}

std::string File::LastError() { return t_last_error; }
// The message variable is local to this source file; Directory::Copy, defined in another one, sets
// it through here.
void File::SetLastError(std::string text) { t_last_error = std::move(text); }

size_t File::RemoveStaleTemporaries(const std::string& path) {
  const std::string base = Path::GetFileName(path);
  // A path ending in a slash has no file name to match temporaries against.
  if (base.empty()) return 0;
  const std::string folder = ParentOf(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // Names are gathered first and removed after closedir, so the folder does not change while it is
  // being listed.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    auto owner = TemporaryOwner(entry->d_name, base);
    // Our own temporaries are left alone because another thread may be writing one. A pid that has
    // been reused looks alive, so its file stays as well.
    if (owner && *owner != ::getpid() && ProcessIsGone(*owner)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  size_t removed = 0;
  for (const std::string& name : stale) {
    const std::string full = Path::Combine(folder, name);
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  return removed;
}

// --- Directory ---------------------------------------------------------------------

bool Directory::Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Directory::CreateDirectory(const std::string& path) {
  if (path.empty()) return FailText("Cannot create a folder with an empty path");
  std::error_code ec;
  fs::create_directories(path, ec);
  // The outcome is judged by whether the folder exists now, so one that was there before, or that
  // another process made at the same moment, is a success.
  if (Exists(path)) return Succeed();
  return FailText("Cannot create the folder " + path + ": " +
                  (ec ? ec.message() : std::string("a file is in the way")));
}

bool Directory::Delete(const std::string& path, bool recursive) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Fail("Cannot delete the folder", path, errno);
  if (S_ISLNK(st.st_mode)) {  // a link to a folder: remove the link, never what it points to
    if (!Exists(path)) return Fail("Not a folder:", path, ENOTDIR);
    return ::unlink(path.c_str()) == 0 ? Succeed() : Fail("Cannot delete", path, errno);
  }
  if (!S_ISDIR(st.st_mode)) return Fail("Not a folder:", path, ENOTDIR);
  if (!recursive) {
    // rmdir refuses a folder that still has entries, so without recursive just an empty one is
    // deleted.
    return ::rmdir(path.c_str()) == 0 ? Succeed() : Fail("Cannot delete the folder", path, errno);
  }
  std::error_code ec;
  // Links found inside the folder are removed as links; what they point to stays.
  fs::remove_all(path, ec);
  if (ec) return FailText("Cannot delete the folder " + path + ": " + ec.message());
  return Succeed();
}

std::vector<std::string> Directory::GetFiles(const std::string& path, std::string_view pattern,
                                             bool recursive) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!Exists(path)) {
    Fail("Cannot list", path, ENOENT);
    return out;
  }
  // The pattern is tested on the file name alone, even in a recursive listing. Results begin with
  // the path as it was passed in: listing "data" recursively gives "data/a/b.txt" for a file two
  // levels down.
  auto consider = [&](const fs::directory_entry& entry) {
    std::error_code e;
    if (!entry.is_regular_file(e)) return;
    std::string name = entry.path().filename().string();
    if (!MatchPattern(pattern, name)) return;
    if (recursive) {
      out.push_back(Path::Combine(path, entry.path().lexically_relative(path).string()));
    } else {
      out.push_back(Path::Combine(path, name));
    }
  };
  if (recursive) {
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
      consider(*it);
    }
  } else {
    for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      consider(*it);
    }
  }
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  Succeed();
  return out;
}

std::vector<std::string> Directory::GetDirectories(const std::string& path) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code e;
    // Follows links, so a link to a folder is listed too.
    if (it->is_directory(e)) out.push_back(Path::Combine(path, it->path().filename().string()));
  }
  if (ec) Fail("Cannot list", path, ec.value());
  std::sort(out.begin(), out.end());
  return out;
}

bool Directory::Move(const std::string& source, const std::string& destination) {
  if (!IsDirectoryNoFollow(source)) return Fail("Not a folder:", source, ENOTDIR);
  // Unlike File::Move this has no copying fallback: a destination on another file system is
  // reported as an error.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
    return Fail(errno == EEXIST ? "The target exists:" : "Cannot move to", destination, errno);
  }
  return Succeed();
}

// --- Path --------------------------------------------------------------------------

bool Path::IsPathRooted(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string Path::Combine(std::string_view a, std::string_view b) {
  if (b.empty()) return std::string(a);
  // A rooted second part wins: "a" and "/b" give "/b", while "a/" and "b" give "a/b" with no
  // doubled slash.
  if (a.empty() || IsPathRooted(b)) return std::string(b);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

std::string Path::GetFileName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Path::GetExtension(std::string_view path) {
  std::string name = GetFileName(path);
  size_t dot = name.rfind('.');
  // The dot is part of the result: "a.tar.gz" gives ".gz", "a." gives nothing, and ".profile"
  // counts as all extension.
  if (dot == std::string::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

std::string Path::GetFileNameWithoutExtension(std::string_view path) {
  std::string name = GetFileName(path);
  size_t dot = name.rfind('.');
  // Cuts at the last dot: "a.tar.gz" gives "a.tar", "a." gives "a", and ".profile" gives an empty
  // string.
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Path::GetDirectoryName(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view dir = path.substr(0, slash);
  // The one slash leads the path: "/a" has the parent "/", while "/" itself has none.
  if (dir.empty()) return path.size() > 1 ? std::string("/") : std::string();
  // "a//b" -> "a"
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return std::string(dir);
}

std::string Path::ChangeExtension(std::string_view path, std::string_view extension) {
  std::string name = GetFileName(path);
  std::string_view stem = path;
  size_t dot = name.rfind('.');
  // The dot is sought in the file name only, so "v1.2/readme" keeps its folder intact. For
  // "dir/a.txt" the lengths are 9 and 5 and the dot is at 1, so 9 - (5 - 1) = 5 characters remain:
  // "dir/a".
  if (dot != std::string::npos) stem = path.substr(0, path.size() - (name.size() - dot));
  std::string out(stem);
  if (extension.empty()) return out;
  if (extension.front() != '.') out += '.';
  out += extension;
  return out;
}

std::string Path::GetFullPath(std::string_view path) {
  std::error_code ec;
  fs::path p = path.empty() ? fs::current_path(ec) : fs::absolute(fs::path(path), ec);
  // Works on the text alone, so the path need not exist and links are not resolved: "/a/b/../c/"
  // becomes "/a/c".
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// --- AppendStream ----------------------------------------------------------------------

AppendStream::AppendStream(const std::string& path) { Open(path); }

// Writes out buffered text but cannot report a failure; call Close first to learn the result.
AppendStream::~AppendStream() { Close(); }

AppendStream::AppendStream(AppendStream&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), buffer_(std::move(other.buffer_)) {
  // Marks the other stream as closed; its destructor would otherwise close the descriptor that now
  // belongs here.
  other.fd_ = -1;
}

AppendStream& AppendStream::operator=(AppendStream&& other) noexcept {
  if (this != &other) {
    // Flushes this stream's own text and releases its descriptor before both are overwritten.
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    buffer_ = std::move(other.buffer_);
    other.fd_ = -1;
  }
  return *this;
}

bool AppendStream::Open(const std::string& path) {
  // Leaves fd_ at -1, so if a later step fails the stream counts as closed and Write refuses text.
  Close();
  path_ = path;
  std::string parent = Path::GetDirectoryName(path);
  if (!parent.empty() && !Directory::CreateDirectory(parent)) return false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return Fail("Cannot open", path, errno);
  return Succeed();
}

bool AppendStream::Write(std::string_view text) {
  if (fd_ < 0) return FailText("The stream is not open");
  buffer_.append(text);
  // True below the limit means only that the text is buffered; a disk error shows up at a later
  // Write, Flush or Close.
  if (buffer_.size() >= kAppendBufferLimit) return Flush();
  return true;
}

bool AppendStream::WriteLine(std::string_view text) {
  if (!Write(text)) return false;
  return Write("\n");
}

bool AppendStream::Flush() {
  if (fd_ < 0) return FailText("The stream is not open");
  // Hands the text to the system without an fsync, so a power loss can still lose it.
  bool ok = WriteFully(fd_, reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size());
  int error = errno;
  buffer_.clear();  // a failed write is not retried forever
  return ok ? true : Fail("Cannot write", path_, error);
}

bool AppendStream::Close() {
  // Closing twice, or closing a stream that never opened, is a success.
  if (fd_ < 0) return true;
  bool ok = Flush();
  if (::close(fd_) != 0) ok = Fail("Cannot close", path_, errno);
  // Reset even when close failed, so the descriptor is not closed again.
  fd_ = -1;
  return ok;
}

}  // namespace ostrel
