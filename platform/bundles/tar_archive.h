#pragma once
// Bundle archives: tar files read and written through libarchive.
// Reading refuses the whole archive for an absolute name, a ".." part, a
// link, a device, a FIFO or a socket, a duplicate name, more than
// kMaxEntries entries or more than kMaxTotalBytes of content.
// Writing is deterministic: entries sorted by name, time 0, owner 0:0
// without names, mode 0644.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::bundles {

using ArchiveEntries = std::map<std::string, std::vector<std::uint8_t>>;

inline constexpr std::size_t kMaxEntries = 100000;
inline constexpr std::uint64_t kMaxTotalBytes = 256ull << 20;

// The regular files of the archive by name ("./" prefixes removed); folders
// are skipped. Nullopt with the reason in `error`.
std::optional<ArchiveEntries> ReadTar(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

// A tar of the entries; nullopt (with the reason) for a name that reading
// would refuse.
std::optional<std::vector<std::uint8_t>> PackBundle(const ArchiveEntries& entries, std::string* error = nullptr);

}  // namespace ostrel::bundles
