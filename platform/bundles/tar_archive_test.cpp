/*
 * Tests the tar reader and writer against each other and against archives that PackBundle would
 * not produce. RawTar writes entries through libarchive directly, which lets the tests hand
 * ReadTar links, devices and outside paths. The round-trip test uses PackBundle for both the bytes
 * and the comparison.
 */
#include "platform/bundles/tar_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::bundles {
namespace {

// The cases below fill this by position, so the field order matters: name, type, symlink target,
// hard link target, data.
struct RawEntry {
  std::string name;
  unsigned type = AE_IFREG;
  std::string linkTarget;  // symlink target
  std::string hardlink;
  std::string data;
};

// A tar made without PackBundle's checks, to feed the reader hostile entries.
std::vector<std::uint8_t> RawTar(const std::vector<RawEntry>& entries) {
  // A fixed 1 MiB buffer that the whole archive must fit in; libarchive counts the bytes written
  // in used, and the vector is cut to that at the end.
  std::vector<std::uint8_t> out(1 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const RawEntry& r : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, r.name.c_str());
    archive_entry_set_filetype(e, r.type);
    archive_entry_set_perm(e, 0644);
    if (!r.linkTarget.empty()) archive_entry_set_symlink(e, r.linkTarget.c_str());
    if (!r.hardlink.empty()) archive_entry_set_hardlink(e, r.hardlink.c_str());
    // Only a plain regular file announces content; links, folders and devices get size 0.
    archive_entry_set_size(e, r.type == AE_IFREG && r.hardlink.empty() ? static_cast<la_int64_t>(r.data.size()) : 0);
    archive_write_header(a, e);
    if (r.type == AE_IFREG && !r.data.empty()) archive_write_data(a, r.data.data(), r.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

TEST(TarArchiveTest, UnsafeEntriesRefuseTheBundle) {
  const RawEntry good{"Localization/Main/Main_en.bytes", AE_IFREG, "", "", "KEY,English\n"};
  struct Case {
    const char* what;
    RawEntry entry;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"absolute", {"/etc/passwd", AE_IFREG, "", "", "x"}, "absolute"},
      {"parent", {"../outside.txt", AE_IFREG, "", "", "x"}, "leaves the bundle"},
      {"inner parent", {"a/../../outside.txt", AE_IFREG, "", "", "x"}, "leaves the bundle"},
      {"symlink", {"link", AE_IFLNK, "/etc/passwd", "", ""}, "link"},
      {"hardlink", {"hard", AE_IFREG, "", "Localization/Main/Main_en.bytes", ""}, "link"},
      {"character device", {"dev", AE_IFCHR, "", "", ""}, "special"},
      {"block device", {"blk", AE_IFBLK, "", "", ""}, "special"},
      {"fifo", {"pipe", AE_IFIFO, "", "", ""}, "special"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The good entry comes first, so ReadTar has already stored it when it meets the bad one and
    // must still return nothing. The expected text shows that the intended check refused it, not
    // some other.
    EXPECT_FALSE(ReadTar(RawTar({good, c.entry}), &error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
  // The same archive without the bad entry reads; folders and "./" are fine.
  std::string error;
  // Three entries go in and two come out: the folder is skipped, and "./a/b.txt" is stored as
  // "a/b.txt".
  auto entries = ReadTar(RawTar({{"./Textures", AE_IFDIR, "", "", ""}, good, {"./a/b.txt", AE_IFREG, "", "", "b"}}), &error);
  ASSERT_TRUE(entries) << error;
  EXPECT_EQ(entries->size(), 2u);
  EXPECT_EQ(entries->count("a/b.txt"), 1u);
}

TEST(TarArchiveTest, GarbageIsNoArchive) {
  std::string error;
  std::vector<std::uint8_t> garbage(600, 0x5A);
  EXPECT_FALSE(ReadTar(garbage, &error));
  EXPECT_FALSE(error.empty());
  // A truncated archive: the header announces more data than there is.
  auto full = RawTar({{"big.txt", AE_IFREG, "", "", std::string(4000, 'x')}});
  // 1500 bytes cannot hold the 4000 bytes of content, so the header still reads but the data runs
  // out.
  full.resize(1500);
  EXPECT_FALSE(ReadTar(full, &error));
}

TEST(TarArchiveTest, PackingIsDeterministicAndReadsBack) {
  // The 184-character name without a slash does not fit the 100-byte name field of a plain tar
  // header, so it covers long names; its empty data covers entries without content.
  ArchiveEntries a{{"b.txt", {'b'}}, {"Textures/Logos/Varn Localized Logos/VRN01_Logo_EN.png", {1, 2, 3}},
                   {std::string(180, 'n') + ".txt", {}}};
  ArchiveEntries b;  // same content, inserted the other way round
  for (auto it = a.rbegin(); it != a.rend(); ++it) b.insert(*it);
  auto first = PackBundle(a);
  auto second = PackBundle(b);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  auto read = ReadTar(*first);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, a);

  std::string error;
  // The first name leaves the bundle; the second is harmless to read but would come back as "x".
  EXPECT_FALSE(PackBundle({{"../x", {}}}, &error));
  EXPECT_FALSE(PackBundle({{"./x", {}}}, &error));
}

}  // namespace
}  // namespace ostrel::bundles
