/*
 * Converts between tar bytes in memory and a map from entry names to file contents, through
 * libarchive. CheckName holds the naming rules for both directions: ReadTar stores the normalised
 * name, while PackBundle accepts a name only when normalising leaves it unchanged, so packed names
 * read back the same. Both functions give a complete result or nullopt with the reason set through
 * Fail, so a caller does not see a partial map or archive.
 */
#include "platform/bundles/tar_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string_view>

namespace ostrel::bundles {

namespace {

// The deleters tie each libarchive handle to a unique_ptr, so the many early returns below free it
// without cleanup code of their own.
struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// "" when the name is acceptable and normalised into `out`; else the reason.
std::string CheckName(std::string_view name, std::string& out) {
  while (name.substr(0, 2) == "./") name.remove_prefix(2);
  if (name.empty()) return "an entry without a name";
  if (name.front() == '/') return "the absolute entry \"" + std::string(name) + "\"";
  if (name.find('\0') != std::string_view::npos) return "an entry name with a NUL";
  // Compares whole parts between slashes, so "a/../b" is refused while "a..b" passes. After a
  // trailing slash start equals the size; that last part is empty and the next step ends the loop.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return "the entry \"" + std::string(name) + "\" leaves the bundle";
    start = end + 1;
  }
  out.assign(name);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return "";
}

}  // namespace

std::optional<ArchiveEntries> ReadTar(const std::vector<std::uint8_t>& bytes, std::string* error) {
  std::unique_ptr<archive, ReadDeleter> a(archive_read_new());
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_none(a.get());
  // With this filter a gzip-compressed tar opens the same way as a plain one; libarchive tells
  // them apart by their bytes.
  archive_read_support_filter_gzip(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    Fail(error, std::string("not a tar archive: ") + archive_error_string(a.get()));
    return std::nullopt;
  }
  ArchiveEntries entries;
  std::uint64_t total = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      const char* why = archive_error_string(a.get());
      Fail(error, std::string("damaged archive: ") + (why ? why : "unreadable header"));
      return std::nullopt;
    }
    const char* rawName = archive_entry_pathname(entry);
    std::string name;
    std::string problem = CheckName(rawName ? rawName : "", name);
    if (!problem.empty()) {
      Fail(error, "refused " + problem);
      return std::nullopt;
    }
    // Links are tested before the file type, because a hard link can carry the regular type and
    // would otherwise be stored as a file.
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) {
      Fail(error, "refused the link entry \"" + name + "\"");
      return std::nullopt;
    }
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) continue;
    if (type != AE_IFREG) {
      Fail(error, "refused the special entry \"" + name + "\"");
      return std::nullopt;
    }
    if (entries.size() >= kMaxEntries) {
      Fail(error, "more than " + std::to_string(kMaxEntries) + " entries");
      return std::nullopt;
    }
    const la_int64_t size = archive_entry_size(entry);
    // total never exceeds kMaxTotalBytes, so the subtraction cannot wrap. With 200 MiB counted, an
    // entry of up to 56 MiB passes. The test comes before the allocation, which uses the declared
    // size.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxTotalBytes - total) {
      Fail(error, "the entry \"" + name + "\" is too large");
      return std::nullopt;
    }
    total += static_cast<std::uint64_t>(size);
    std::vector<std::uint8_t> data(static_cast<size_t>(size));
    size_t read = 0;
    while (read < data.size()) {
      // One call may deliver less than asked, hence the loop. Zero or a negative result before the
      // declared size is reached means missing data; an empty entry skips the loop.
      const la_ssize_t n = archive_read_data(a.get(), data.data() + read, data.size() - read);
      if (n <= 0) {
        Fail(error, "the entry \"" + name + "\" is truncated");
        return std::nullopt;
      }
      read += static_cast<size_t>(n);
    }
    // The key is the normalised name, so "./a" and "a" in one archive count as duplicates.
    if (!entries.emplace(name, std::move(data)).second) {
      Fail(error, "the entry \"" + name + "\" appears twice");
      return std::nullopt;
    }
  }
  return entries;
}

std::optional<std::vector<std::uint8_t>> PackBundle(const ArchiveEntries& entries, std::string* error) {
  for (const auto& [name, data] : entries) {
    std::string normal;
    std::string problem = CheckName(name, normal);
    // A name such as "./x" passes CheckName but would read back as "x", so it is refused here.
    if (!problem.empty() || normal != name) {
      Fail(error, problem.empty() ? "the entry name \"" + name + "\" is not in plain form" : "cannot pack " + problem);
      return std::nullopt;
    }
  }
  // Declared before the writer so that it is destroyed after it: the write callback holds a
  // pointer to this vector.
  std::vector<std::uint8_t> out;
  std::unique_ptr<archive, WriteDeleter> a(archive_write_new());
  archive_write_set_format_pax_restricted(a.get());
  archive_write_add_filter_none(a.get());
  // A last block size of 1 keeps libarchive from padding the output to a full block.
  archive_write_set_bytes_in_last_block(a.get(), 1);
  auto open = [](archive*, void*) -> int { return ARCHIVE_OK; };
  auto write = [](archive*, void* client, const void* buffer, size_t length) -> la_ssize_t {
    auto* sink = static_cast<std::vector<std::uint8_t>*>(client);
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    sink->insert(sink->end(), p, p + length);
    return static_cast<la_ssize_t>(length);
  };
  auto close = [](archive*, void*) -> int { return ARCHIVE_OK; };
  if (archive_write_open(a.get(), &out, open, write, close) != ARCHIVE_OK) {
    Fail(error, std::string("cannot start the archive: ") + archive_error_string(a.get()));
    return std::nullopt;
  }
  // std::map iterates in byte order of the names, which fixes the layout.
  for (const auto& [name, data] : entries) {
    std::unique_ptr<archive_entry, EntryDeleter> e(archive_entry_new());
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(data.size()));
    archive_entry_set_mtime(e.get(), 0, 0);
    archive_entry_set_uid(e.get(), 0);
    archive_entry_set_gid(e.get(), 0);
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK ||
        (!data.empty() && archive_write_data(a.get(), data.data(), data.size()) != static_cast<la_ssize_t>(data.size()))) {
      Fail(error, "cannot write \"" + name + "\": " + archive_error_string(a.get()));
      return std::nullopt;
    }
  }
  // Closing writes the end of the archive and flushes what is still buffered into out, so it must
  // come before the return; left to the deleter, a failure would go unreported.
  if (archive_write_close(a.get()) != ARCHIVE_OK) {
    Fail(error, std::string("cannot finish the archive: ") + archive_error_string(a.get()));
    return std::nullopt;
  }
  return out;
}

}  // namespace ostrel::bundles
