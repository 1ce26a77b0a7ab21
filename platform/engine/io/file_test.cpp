/*
 * Exercises the file, folder, path and append-stream services against a real folder under /tmp,
 * which the fixture creates before a test body and removes after it. The cases act through those
 * services and check results through them and often through std::filesystem too, so one side can't
 * hide a mistake of the other. Failing writes come from a scoped file-size limit, and left-over
 * temporaries are faked with the pid of a child that has already been reaped. The path cases touch
 * no disk beyond asking for the current folder.
 */
#include "platform/engine/io/file.h"
#include "platform/engine/io/file_size_limit_testing.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ostrel {
namespace {
namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/ostrel-file-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // Runs also when an ASSERT ended the body early, so a failed case leaves no folder behind.
  void TearDown() override { fs::remove_all(dir_); }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }
  // A failed read turns into text that no case here writes, so a missing file shows up as an
  // ordinary mismatch and no empty optional is dereferenced.
  static std::string Read(const std::string& path) { return File::ReadAllText(path).value_or("<missing>"); }
  // Names in the folder other than the given ones (left-over temporary files).
  std::vector<std::string> Strays(const std::string& folder, std::vector<std::string> expected) const {
    std::vector<std::string> out;
    // Looks at one level only. Sub-folders count as names too, so a case that creates one must
    // list it as expected.
    for (auto& e : fs::directory_iterator(folder)) {
      auto name = e.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
    }
    return out;
  }

  std::string dir_;
};

using ostrel::testing::FileSizeLimit;

TEST_F(FileTest, AtomicWriteReplacesAndLeavesNothingBehind) {
  std::string path = At("save.json");
  ASSERT_TRUE(File::WriteAllText(path, "first"));
  ASSERT_TRUE(File::WriteAllText(path, "second, longer"));
  EXPECT_EQ(Read(path), "second, longer");
  ASSERT_TRUE(File::WriteAllAtomic(path, std::string_view("\xEF\xBB\xBFkept as given")));
  // Three bytes of mark plus the 13 of "kept as given". The size is checked because ReadAllText
  // strips the mark and couldn't show that it was written.
  EXPECT_EQ(File::Size(path), 3u + 13u);
  EXPECT_EQ(File::LastError(), "");
  EXPECT_TRUE(Strays(dir_, {"save.json"}).empty());

  ASSERT_TRUE(File::WriteAllText(At("secret"), "token", 0600u));
  EXPECT_EQ(fs::status(At("secret")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The pid of a process that has ended (and was reaped).
pid_t DeadPid() {
  pid_t child = ::fork();
  // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
  // otherwise run or be printed twice.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(FileTest, TemporariesOfADeadWriterAreRemovedOnTheNextWrite) {
  const std::string path = At("prefs.json");
  const std::string dead = path + ".tmp-" + std::to_string(DeadPid()) + "-3";
  // The parent and this process stand for writers that are still running, so their temporaries
  // must survive.
  const std::string live = path + ".tmp-" + std::to_string(::getppid()) + "-0";
  const std::string mine = path + ".tmp-" + std::to_string(::getpid()) + "-99";
  const std::string other = At("other.json.tmp-") + std::to_string(DeadPid()) + "-0";
  const std::string lookalike = path + ".tmp-notapid-0";
  // Seeded by appending, because a whole-file write does its own clean-up of temporaries.
  for (const auto& p : {dead, live, mine, other, lookalike}) ASSERT_TRUE(File::AppendAllText(p, "token"));
  // The first atomic write to this target in this process, which is the one that sweeps its stale
  // temporaries.
  ASSERT_TRUE(File::WriteAllAtomic(path, std::string_view("new")));
  EXPECT_FALSE(fs::exists(dead));
  // Only temporaries of this target, of ended processes, with the writer's own name form.
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(lookalike));
  EXPECT_EQ(Read(path), "new");
  // The sweep on writing happens once per target and process, so a later left-over needs the
  // explicit call. The count of 1 also shows that the live, own and lookalike names are still
  // passed over.
  const std::string again = path + ".tmp-" + std::to_string(DeadPid()) + "-4";
  ASSERT_TRUE(File::AppendAllText(again, "token"));
  EXPECT_EQ(File::RemoveStaleTemporaries(path), 1u);
  EXPECT_FALSE(fs::exists(again));
}

TEST_F(FileTest, FailedAtomicWriteKeepsThePreviousFile) {
  std::string path = At("save.json");
  ASSERT_TRUE(File::WriteAllText(path, "precious"));
  {
    // The text is longer than the 4 bytes allowed, so the write breaks off before any rename. The
    // block lifts the limit again, so the failures further down have their own causes.
    FileSizeLimit limit(4);
    EXPECT_FALSE(File::WriteAllText(path, "this does not fit in four bytes"));
  }
  // Read the error before the next call: a success, such as the Read below, empties it.
  EXPECT_NE(File::LastError(), "");
  EXPECT_EQ(Read(path), "precious");
  EXPECT_TRUE(Strays(dir_, {"save.json"}).empty());

  // The target is a folder with content: the rename fails, the folder stays.
  fs::create_directories(At("slot/inner"));
  EXPECT_FALSE(File::WriteAllText(At("slot"), "x"));
  EXPECT_TRUE(fs::is_directory(At("slot/inner")));

  // Missing folder, and a parent that is a file.
  EXPECT_FALSE(File::WriteAllText(At("missing/save.json"), "x"));
  EXPECT_FALSE(fs::exists(At("missing")));
  EXPECT_FALSE(File::WriteAllText(At("save.json/child"), "x"));
  EXPECT_EQ(Read(path), "precious");
  EXPECT_FALSE(File::WriteAllText("", "x"));
  // The failed rename onto "slot" must have removed its temporary as well; "slot" itself was made
  // by this case.
  EXPECT_TRUE(Strays(dir_, {"save.json", "slot"}).empty());
}

TEST_F(FileTest, ReadAllTextDetectsByteOrderMarks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The cases with zero bytes pass an explicit length, since a plain literal would end at the
  // first zero. In the pair case the units D83D and DE00 combine to U+1F600, four bytes in UTF-8.
  // In the odd-length case the lone last byte becomes U+FFFD.
  const Case cases[] = {
      {"utf8 bom", "\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
      {"no bom", "h\xC3\xA9", "h\xC3\xA9"},
      {"utf16 le", std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},
      {"utf16 be", std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},
      {"utf16 le pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"utf16 odd length", std::string("\xFF\xFEh\0\xE9", 5), "h\xEF\xBF\xBD"},
      {"raw bytes kept", "\xFF\x01", "\xFF\x01"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One file is truncated and reused for the cases. The braces around the ofstream close it, so
    // its bytes are on file before ReadAllText opens it.
    std::string path = At("text.txt");
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    auto text = File::ReadAllText(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
  EXPECT_FALSE(File::ReadAllText(At("none")).has_value());
  EXPECT_NE(File::LastError().find("none"), std::string::npos);
  EXPECT_FALSE(File::ReadAllBytes(dir_).has_value());
}

TEST_F(FileTest, AppendStreamCanBeReadWhileOpen) {
  std::string path = At("logs/deep/Player.log");
  // Neither "logs" nor "deep" exists yet; opening the stream creates both.
  AppendStream stream(path);
  ASSERT_TRUE(stream.IsOpen());
  ASSERT_TRUE(stream.WriteLine("one"));
  EXPECT_EQ(Read(path), "");  // buffered until flushed
  ASSERT_TRUE(stream.Flush());
  std::ifstream reader(path);
  std::string line;
  ASSERT_TRUE(std::getline(reader, line));
  EXPECT_EQ(line, "one");
  stream.Write("two");
  stream.WriteLine(" three");
  stream.Flush();
  // Clears any end-of-file state so that the same open reader can go on to the bytes appended
  // since.
  reader.clear();
  ASSERT_TRUE(std::getline(reader, line));
  EXPECT_EQ(line, "two three");

  // A move hands over the descriptor and leaves the source closed, so only one stream ever closes
  // the file.
  AppendStream moved = std::move(stream);
  EXPECT_FALSE(stream.IsOpen());
  moved.Write("unflushed");
  { AppendStream gone = std::move(moved); }  // the destructor flushes and closes
  EXPECT_EQ(Read(path), "one\ntwo three\nunflushed");
  EXPECT_FALSE(moved.Write("closed"));

  AppendStream again(path);
  // Reopening continues at the end of the file. The empty line adds just the newline that finishes
  // "unflushed", so "tail" starts a line of its own.
  again.WriteLine("");
  EXPECT_TRUE(again.Close());
  EXPECT_TRUE(File::AppendAllText(path, "tail"));
  EXPECT_EQ(Read(path), "one\ntwo three\nunflushed\ntail");
  // Unlike AppendStream, AppendAllText doesn't create missing folders.
  EXPECT_FALSE(File::AppendAllText(At("nofolder/x.log"), "x"));
  AppendStream blocked(At("logs/deep/Player.log/under-a-file"));
  EXPECT_FALSE(blocked.IsOpen());
}

TEST_F(FileTest, CopyMoveAndDeleteRules) {
  std::string a = At("a.txt"), b = At("b.txt"), c = At("c.txt");
  ASSERT_TRUE(File::WriteAllText(a, "A"));
  ASSERT_TRUE(File::WriteAllText(b, "B"));
  chmod(a.c_str(), 0640);

  EXPECT_FALSE(File::Copy(a, b));  // no overwrite
  EXPECT_EQ(Read(b), "B");
  EXPECT_TRUE(File::Copy(a, b, true));
  EXPECT_EQ(Read(b), "A");
  EXPECT_TRUE(File::Copy(a, c));
  // The 0640 set above differs from the 0644 that a new file gets under the common umask of 022,
  // so equality shows that the mode was copied.
  EXPECT_EQ(fs::status(c).permissions(), fs::status(a).permissions());
  EXPECT_FALSE(File::Copy(At("missing"), At("d.txt")));
  EXPECT_FALSE(File::Exists(At("d.txt")));
  fs::create_directory(At("folder"));
  // Overwrite replaces files only; a folder is refused as target and, below, as source.
  EXPECT_FALSE(File::Copy(a, At("folder"), true));
  EXPECT_FALSE(File::Copy(At("folder"), At("e.txt")));

  ASSERT_TRUE(File::WriteAllText(c, "C"));
  EXPECT_FALSE(File::Move(a, c));  // the target exists: both stay
  EXPECT_EQ(Read(a), "A");
  EXPECT_EQ(Read(c), "C");
  EXPECT_TRUE(File::Move(a, At("moved.txt")));
  EXPECT_FALSE(File::Exists(a));
  EXPECT_EQ(Read(At("moved.txt")), "A");
  EXPECT_FALSE(File::Move(At("folder"), At("folder2")));

  EXPECT_TRUE(File::Delete(c));
  EXPECT_FALSE(File::Exists(c));
  EXPECT_TRUE(File::Delete(c));  // already gone
  EXPECT_FALSE(File::Delete(At("folder")));
  EXPECT_TRUE(Directory::Exists(At("folder")));

  EXPECT_EQ(File::Size(b), 1u);
  EXPECT_FALSE(File::Size(At("folder")).has_value());
  auto when = File::GetLastWriteTimeUtc(b);
  ASSERT_TRUE(when.has_value());
  // The wide margin allows for clock differences between file system and system, while a wrong
  // epoch would still be far outside it.
  EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - *when), std::chrono::minutes(5));
  EXPECT_FALSE(File::GetLastWriteTimeUtc(At("missing")).has_value());
}

TEST_F(FileTest, DirectoriesListSortedAndDeleteByRule) {
  ASSERT_TRUE(Directory::CreateDirectory(At("root/b/deep")));
  ASSERT_TRUE(Directory::CreateDirectory(At("root/a")));
  EXPECT_TRUE(Directory::CreateDirectory(At("root/a")));  // exists already
  for (auto name : {"root/z.json", "root/B.json", "root/a.txt", "root/a/x.json", "root/b/deep/y.json",
                    "root/.hidden.json"}) {
    ASSERT_TRUE(File::WriteAllText(At(name), "x"));
  }
  std::string root = At("root");
  // In byte order '.' (0x2e) comes before 'B' (0x42), and capitals before small letters. Files in
  // sub-folders stay out without the recursive flag.
  EXPECT_EQ(Directory::GetFiles(root),
            (std::vector<std::string>{root + "/.hidden.json", root + "/B.json", root + "/a.txt",
                                      root + "/z.json"}));
  EXPECT_EQ(Directory::GetFiles(root, "?.json"),
            (std::vector<std::string>{root + "/B.json", root + "/z.json"}));
  // Sorting covers the whole returned path, so nested files fall between those of the root:
  // "a/x.json" comes before "z.json".
  EXPECT_EQ(Directory::GetFiles(root, "*.json", true),
            (std::vector<std::string>{root + "/.hidden.json", root + "/B.json", root + "/a/x.json",
                                      root + "/b/deep/y.json", root + "/z.json"}));
  EXPECT_EQ(Directory::GetDirectories(root), (std::vector<std::string>{root + "/a", root + "/b"}));
  EXPECT_TRUE(Directory::GetFiles(At("missing")).empty());
  EXPECT_FALSE(Directory::CreateDirectory(At("root/z.json/sub")));

  EXPECT_FALSE(Directory::Delete(At("root/b")));  // not empty
  EXPECT_TRUE(Directory::Exists(At("root/b/deep")));
  EXPECT_TRUE(Directory::Move(At("root/b"), At("root/c")));
  EXPECT_FALSE(Directory::Move(At("root/a"), At("root/c")));  // the target exists
  EXPECT_TRUE(Directory::Delete(At("root/c"), true));
  EXPECT_FALSE(Directory::Exists(At("root/c")));
  // Even with the recursive flag, a path that names a file is refused.
  EXPECT_FALSE(Directory::Delete(At("root/z.json"), true));  // a file
  EXPECT_TRUE(File::Exists(At("root/z.json")));
  // A missing folder is a failure here, whereas File::Delete accepts a missing file.
  EXPECT_FALSE(Directory::Delete(At("root/c")));
}

TEST(PathTest, TextOperations) {
  struct Case {
    std::string path, name, stem, extension, directory;
  };
  // A dot counts only in the last part of the path, so "a.b/c" has no extension. A leading dot
  // does start one, which leaves ".hidden" with an empty stem, while a trailing dot is dropped
  // from the stem without giving an extension.
  const Case cases[] = {
      {"/a/b/c.txt", "c.txt", "c", ".txt", "/a/b"},
      {"a/b.tar.gz", "b.tar.gz", "b.tar", ".gz", "a"},
      {"c.txt", "c.txt", "c", ".txt", ""},
      {"/a", "a", "a", "", "/"},
      {"/", "", "", "", ""},
      {"a/b/", "", "", "", "a/b"},
      {"a.b/c", "c", "c", "", "a.b"},
      {"file.", "file.", "file", "", ""},
      {".hidden", ".hidden", "", ".hidden", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Path::GetFileName(c.path), c.name);
    EXPECT_EQ(Path::GetFileNameWithoutExtension(c.path), c.stem);
    EXPECT_EQ(Path::GetExtension(c.path), c.extension);
    EXPECT_EQ(Path::GetDirectoryName(c.path), c.directory);
  }
  EXPECT_EQ(Path::Combine("a", "b"), "a/b");
  EXPECT_EQ(Path::Combine("a/", "b"), "a/b");
  EXPECT_EQ(Path::Combine("a", "/abs"), "/abs");
  EXPECT_EQ(Path::Combine("", "b"), "b");
  EXPECT_EQ(Path::Combine("a", ""), "a");
  EXPECT_EQ(Path::Combine("a", "b", "c", "d.json"), "a/b/c/d.json");
  EXPECT_EQ(Path::ChangeExtension("a/b.txt", ".json"), "a/b.json");
  EXPECT_EQ(Path::ChangeExtension("a/b.txt", "json"), "a/b.json");
  EXPECT_EQ(Path::ChangeExtension("a.d/b", ".json"), "a.d/b.json");
  EXPECT_EQ(Path::ChangeExtension("a/b.txt", ""), "a/b");
  EXPECT_TRUE(Path::IsPathRooted("/x"));
  EXPECT_FALSE(Path::IsPathRooted("x/y"));
  // "." is dropped, ".." takes "b" away with it, and the trailing slash goes too.
  EXPECT_EQ(Path::GetFullPath("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(Path::GetFullPath("x/../y"), fs::current_path().string() + "/y");
}

}  // namespace
}  // namespace ostrel
