/*
 * Exercises the temporary file and folder helpers and Directory::Copy against the real file
 * system. Each test works inside its own ScopedTemporaryFolder, so the destructor under test also
 * does the cleanup. The copy tests share a fixture that builds a small source tree before the test
 * body runs, and they check both the result on disk and the text in File::LastError.
 */
#include "platform/engine/io/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/log_capture.h"

namespace ostrel {
namespace {

// Keeps the permission, setuid, setgid and sticky bits. The failure value 0xFFFF has bits outside
// 07777, so it cannot equal a real mode and a missing path fails the comparison.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

TEST(TemporaryFilesTest, NamesAreUniqueAndOwnerOnly) {
  ScopedTemporaryFolder scope;
  ASSERT_TRUE(scope.ok());
  EXPECT_EQ(ModeOf(scope.path()), 0700u);
  const mode_t previous = ::umask(0);  // a permissive umask must not widen them
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto file = TemporaryFiles::CreateFile(scope.path(), "dl-", ".part");
    ASSERT_TRUE(file) << File::LastError();
    EXPECT_TRUE(seen.insert(*file).second) << *file;
    EXPECT_EQ(ModeOf(*file), 0600u);
    EXPECT_EQ(File::Size(*file), 0u);
    const std::string name = Path::GetFileName(*file);
    EXPECT_EQ(name.rfind("dl-", 0), 0u);
    EXPECT_EQ(Path::GetExtension(name), ".part");
    // The "dl-" prefix is 3 characters, the random part 16 and ".part" 5, so 24 in total.
    EXPECT_EQ(name.size(), 3u + 16u + 5u);
  }
  const auto folder = TemporaryFiles::CreateFolder(scope.path());
  ::umask(previous);
  ASSERT_TRUE(folder);
  EXPECT_EQ(ModeOf(*folder), 0700u);
  EXPECT_EQ(Path::GetDirectoryName(*folder), scope.path());
  EXPECT_NE(TemporaryFiles::RandomName(), TemporaryFiles::RandomName());

  EXPECT_FALSE(TemporaryFiles::CreateFile(scope.Path("missing")));
  EXPECT_NE(File::LastError().find("missing"), std::string::npos);
  EXPECT_FALSE(TemporaryFiles::CreateFolder(scope.Path("missing/deeper")));
}

TEST(TemporaryFilesTest, DefaultsToTheCacheFolder) {
  ScopedTemporaryFolder scope;
  Application::SetTemporaryCachePath(scope.Path("cache"));
  // Nothing in this test creates "cache", and CreateFile refuses a missing parent, so success also
  // shows that the Application calls made the folder.
  const auto file = TemporaryFiles::CreateFile();
  // Comes before the ASSERT, which leaves the test on failure, so the setting does not go on
  // pointing into a deleted folder.
  Application::SetTemporaryCachePath("");
  ASSERT_TRUE(file) << File::LastError();
  EXPECT_EQ(Path::GetDirectoryName(*file), scope.Path("cache"));
}

TEST(TemporaryFilesTest, ScopedFolderGoesWithEverythingInIt) {
  std::string path;
  {
    ScopedTemporaryFolder scope;
    path = scope.path();
    ASSERT_TRUE(Directory::CreateDirectory(scope.Path("a/b")));
    ASSERT_TRUE(File::WriteAllText(scope.Path("a/b/c.txt"), "x"));
    ScopedTemporaryFolder moved(std::move(scope));
    // The moved-from object can be read here because the move constructor clears its path. At the
    // closing brace, moved is destroyed first and deletes the folder; scope has an empty path and
    // does nothing.
    EXPECT_FALSE(scope.ok());
    EXPECT_EQ(moved.path(), path);
    EXPECT_TRUE(Directory::Exists(path));
  }
  EXPECT_FALSE(Directory::Exists(path));
}

class DirectoryCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scope.ok());
    ASSERT_TRUE(Directory::CreateDirectory(scope.Path("src/sub/deeper")));
    ASSERT_TRUE(File::WriteAllText(scope.Path("src/top.txt"), "top"));
    ASSERT_TRUE(File::WriteAllText(scope.Path("src/sub/mid.json"), "{\"a\":1}"));
    // The explicit length of 3 keeps the leading zero byte, which would otherwise end the string
    // at once.
    ASSERT_TRUE(File::WriteAllText(scope.Path("src/sub/deeper/low.bin"), std::string("\0\1\2", 3), 0600u));
  }
  ScopedTemporaryFolder scope;
};

TEST_F(DirectoryCopyTest, CopiesEverythingRecursively) {
  ASSERT_EQ(::symlink("/etc/passwd", scope.Path("src/link").c_str()), 0);
  LogCapture log;
  ASSERT_TRUE(Directory::Copy(scope.Path("src"), scope.Path("out/copy"))) << File::LastError();
  EXPECT_EQ(File::ReadAllText(scope.Path("out/copy/top.txt")), "top");
  EXPECT_EQ(File::ReadAllText(scope.Path("out/copy/sub/mid.json")), "{\"a\":1}");
  EXPECT_EQ(File::ReadAllBytes(scope.Path("out/copy/sub/deeper/low.bin")),
            (std::vector<uint8_t>{0, 1, 2}));
  EXPECT_EQ(ModeOf(scope.Path("out/copy/sub/deeper/low.bin")), 0600u);
  EXPECT_FALSE(File::Exists(scope.Path("out/copy/link")));  // links are not followed out
  EXPECT_TRUE(log.Contains(LogType::Warning, "link"));
  EXPECT_EQ(Directory::GetFiles(scope.Path("out/copy"), "*", true).size(), 3u);
  // Copying into the source's parent under another name is fine.
  EXPECT_TRUE(Directory::Copy(scope.Path("src/sub"), scope.Path("src/../sibling")));
  EXPECT_TRUE(File::Exists(scope.Path("sibling/deeper/low.bin")));
}

TEST_F(DirectoryCopyTest, RefusesToCopyIntoItself) {
  // The targets name the source itself or a place under it in different spellings:
  // "src/./sub/../copy" comes to src/copy and "out/../src/x" to src/x, so comparing the raw text
  // as a prefix would miss the last one.
  for (const char* target : {"src", "src/", "src/sub/inner", "src/./sub/../copy", "out/../src/x"}) {
    EXPECT_FALSE(Directory::Copy(scope.Path("src"), scope.Path(target))) << target;
    EXPECT_NE(File::LastError().find("into itself"), std::string::npos) << File::LastError();
  }
  EXPECT_FALSE(Directory::Exists(scope.Path("src/sub/inner")));
  EXPECT_FALSE(Directory::Exists(scope.Path("src/copy")));
  // Through a link to the source, too.
  ASSERT_EQ(::symlink(scope.Path("src").c_str(), scope.Path("alias").c_str()), 0);
  // The path alias/inner lies in src though its text does not show it; the next call has the link
  // on the source side instead.
  EXPECT_FALSE(Directory::Copy(scope.Path("src"), scope.Path("alias/inner")));
  EXPECT_FALSE(Directory::Copy(scope.Path("alias"), scope.Path("src/inner")));
}

TEST_F(DirectoryCopyTest, ExistingFilesStopTheCopyUnlessOverwriting) {
  ASSERT_TRUE(Directory::CreateDirectory(scope.Path("dst/sub")));
  ASSERT_TRUE(File::WriteAllText(scope.Path("dst/sub/mid.json"), "old"));
  ASSERT_TRUE(File::WriteAllText(scope.Path("dst/keep.txt"), "mine"));
  // The clash is one level down, at sub/mid.json. A copy that checked file by file could already
  // have written top.txt by then.
  EXPECT_FALSE(Directory::Copy(scope.Path("src"), scope.Path("dst")));
  EXPECT_NE(File::LastError().find("mid.json"), std::string::npos) << File::LastError();
  EXPECT_FALSE(File::Exists(scope.Path("dst/top.txt")));  // nothing was written
  EXPECT_EQ(File::ReadAllText(scope.Path("dst/sub/mid.json")), "old");

  ASSERT_TRUE(Directory::Copy(scope.Path("src"), scope.Path("dst"), true)) << File::LastError();
  EXPECT_EQ(File::ReadAllText(scope.Path("dst/sub/mid.json")), "{\"a\":1}");
  EXPECT_EQ(File::ReadAllText(scope.Path("dst/keep.txt")), "mine");  // merged, not replaced
  EXPECT_EQ(File::ReadAllText(scope.Path("dst/top.txt")), "top");
}

TEST_F(DirectoryCopyTest, BadSourcesAndTargetsFail) {
  EXPECT_FALSE(Directory::Copy(scope.Path("missing"), scope.Path("x")));
  EXPECT_NE(File::LastError().find("missing"), std::string::npos);
  EXPECT_FALSE(Directory::Copy(scope.Path("src/top.txt"), scope.Path("x")));
  ASSERT_TRUE(File::WriteAllText(scope.Path("file"), "f"));
  EXPECT_FALSE(Directory::Copy(scope.Path("src"), scope.Path("file")));
  EXPECT_EQ(File::ReadAllText(scope.Path("file")), "f");
  // A read-only source folder still copies, and the copy keeps its mode.
  ASSERT_EQ(::chmod(scope.Path("src/sub").c_str(), 0555), 0);
  // Adding entries to a folder needs write permission on it, so a copy that set 0555 on ro/sub
  // before filling it would fail for an ordinary user. Both folders get write permission back
  // below so that the fixture can delete them.
  EXPECT_TRUE(Directory::Copy(scope.Path("src"), scope.Path("ro"))) << File::LastError();
  EXPECT_TRUE(File::Exists(scope.Path("ro/sub/mid.json")));
  EXPECT_EQ(ModeOf(scope.Path("ro/sub")), 0555u);
  ::chmod(scope.Path("src/sub").c_str(), 0755);
  ::chmod(scope.Path("ro/sub").c_str(), 0755);
}

}  // namespace
}  // namespace ostrel
