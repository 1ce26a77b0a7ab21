// Directory::Copy, beside the other folder operations of file.h.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"

namespace ostrel {

namespace fs = std::filesystem;

namespace {

bool Fail(const std::string& text) {
  File::SetLastError(text);
  return false;
}

// Whether `inner` is `outer` or lies below it (both canonical).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

bool Directory::Copy(const std::string& source, const std::string& destination, bool overwrite) {
  std::error_code ec;
  if (!Exists(source)) return Fail("Cannot copy the folder " + source + ": it does not exist");
  const fs::path from = fs::canonical(source, ec);
  if (ec) return Fail("Cannot copy the folder " + source + ": " + ec.message());
  // The destination may not exist yet: resolve what does.
  const fs::path to = fs::weakly_canonical(fs::absolute(destination, ec), ec);
  if (ec) return Fail("Cannot copy to " + destination + ": " + ec.message());
  if (IsWithin(to, from)) return Fail("Cannot copy the folder " + source + " into itself (" + destination + ")");
  if (fs::exists(fs::symlink_status(to, ec)) && !fs::is_directory(to, ec)) {
    return Fail("Cannot copy the folder " + source + " over the file " + destination);
  }

  // Everything is listed first, so that conflicts stop the copy before a byte moves.
  struct Entry {
    fs::path relative;
    bool folder;
  };
  std::vector<Entry> entries;
  fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
  if (ec) return Fail("Cannot list the folder " + source + ": " + ec.message());
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return Fail("Cannot list the folder " + source + ": " + ec.message());
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return Fail("Cannot read " + it->path().string() + ": " + ec.message());
    const fs::path relative = it->path().lexically_relative(from);
    if (fs::is_directory(status)) {
      entries.push_back({relative, true});
    } else if (fs::is_regular_file(status)) {
      const fs::path target = to / relative;
      if (!overwrite && fs::exists(fs::symlink_status(target, ec))) {
        return Fail("The target exists: " + target.string());
      }
      entries.push_back({relative, false});
    } else {
      Debug::LogWarning("Directory.Copy: skipped " + it->path().string() + " (not a file or folder)");
    }
  }

  // New folders take the source's permissions at the end, so that a
  // read-only source folder does not stop its files from being copied.
  std::vector<std::pair<fs::path, fs::path>> created;
  auto makeFolder = [&](const fs::path& target, const fs::path& original) {
    const bool existed = Exists(target.string());
    if (!CreateDirectory(target.string())) return false;
    if (!existed) created.emplace_back(target, original);
    return true;
  };
  if (!makeFolder(to, from)) return false;
  for (const Entry& entry : entries) {
    const fs::path target = to / entry.relative;
    if (entry.folder) {
      if (!makeFolder(target, from / entry.relative)) return false;
    } else if (!File::Copy((from / entry.relative).string(), target.string(), overwrite)) {
      return false;
    }
  }
  for (auto it2 = created.rbegin(); it2 != created.rend(); ++it2) {
    struct stat st {};
    if (::stat(it2->second.c_str(), &st) == 0) ::chmod(it2->first.c_str(), st.st_mode & 07777);
  }
  File::SetLastError("");
  return true;
}

}  // namespace ostrel
