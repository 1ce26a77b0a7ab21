/*
 * Runs the file operations against real files in a temporary folder made anew for each test, then
 * reuses that folder to feed version texts to Version. The file tests check both the result or
 * exception and what is left on disk afterwards. Version keeps what it read first, so its tests
 * reset it before use and again at the end, or one test's text would leak into the next.
 */
#include "foundation/io_utility.h"
#include "platform/engine/io/file_size_limit_testing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/version.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/io/resources.h"

namespace MOSK::VARN {
// Record for the JSON tests. The defaulted comparison covers all three fields, so one equality
// check proves a whole round trip.
struct SavedRole {
  int RoleId = -1;
  std::string Name;
  std::vector<int> Skills;
  friend bool operator==(const SavedRole&, const SavedRole&) = default;
};
OSTREL_FIELDS(SavedRole, RoleId, Name, Skills)
}  // namespace MOSK::VARN

namespace MOSK::Common {
namespace {

namespace fs = std::filesystem;
using ostrel::LogCapture;
using ostrel::LogType;

using ostrel::testing::FileSizeLimit;

// Gives each test an empty folder of its own and removes it with its contents afterwards. Tests
// name files relative to it through At.
class IOUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mosk-io-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& rel) const { return dir_ + "/" + rel; }
  // The placeholder text makes a missing or unreadable file fail a comparison legibly instead of
  // dereferencing an empty optional.
  std::string Read(const std::string& rel) const { return ostrel::File::ReadAllText(At(rel)).value_or("<missing>"); }
  std::vector<std::string> Entries(const std::string& rel) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(At(rel))) out.push_back(e.path().filename().string());
    // Directory iteration has no guaranteed order; sorting makes the list comparable with a fixed
    // one.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

// All rows write into the same folder under different paths, because the checks after the loop
// look at everything they left behind.
TEST_F(IOUtilityTest, WriteTable) {
  struct Case {
    const char* name;
    const char* path;
    const char* before;  // nullptr: no file
    const char* text;
    bool append;
    const char* after;
  };
  const Case cases[] = {
      {"append into a missing folder", "SavedGames/3/LogA.txt", nullptr, "[1|2|KEY|0]\n", true, "[1|2|KEY|0]\n"},
      {"append to an existing file", "log.txt", "a\n", "b\n", true, "a\nb\n"},
      {"replace an existing file", "save.json", "old longer text", "new", false, "new"},
      {"replace into a missing folder", "deep/er/save.json", nullptr, "{}", false, "{}"},
      {"UTF-8 without mark", "text.txt", nullptr, "Élan", false, "Élan"},
  };
  for (const Case& c : cases) {
    if (c.before != nullptr) {
      // Only rows with earlier content get their folder prepared; the others leave it missing, so
      // WriteToFile has to create it.
      fs::create_directories(fs::path(At(c.path)).parent_path());
      ASSERT_TRUE(ostrel::File::WriteAllText(At(c.path), c.before));
    }
    IOUtility::WriteToFile(c.text, At(c.path), c.append);
    EXPECT_EQ(Read(c.path), c.after) << c.name;
  }
  // In UTF-8 the accented letter takes two bytes, so the text is 5 bytes long; a byte-order mark
  // would make it 8.
  EXPECT_EQ(*ostrel::File::Size(At("text.txt")), std::string("Élan").size()) << "no byte-order mark";
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"SavedGames", "deep", "log.txt", "save.json", "text.txt"}))
      << "no temporary files left behind";
}

TEST_F(IOUtilityTest, EmptyPathRaisesAndCreatesNothing) {
  // Written as try and catch because the parameter name is checked too; FAIL() covers the case
  // where nothing is thrown.
  try {
    IOUtility::WriteToFile("x", "", false);
    FAIL();
  } catch (const ArgumentNullException& e) {
    EXPECT_EQ(e.paramName(), "filepath");
  }
  EXPECT_TRUE(Entries(".").empty());
}

TEST_F(IOUtilityTest, InterruptedWriteLeavesTheOldFile) {
  IOUtility::WriteToFile("precious save", At("SavedGameA"), false);
  {
    // The new text has 36 characters, far over the limit of 4, so the write cannot complete. The
    // inner block lifts the limit before the results are inspected.
    FileSizeLimit limit(4);
    EXPECT_THROW(IOUtility::WriteToFile("a save that does not fit on the disk", At("SavedGameA"), false),
                 IOException);
  }
  EXPECT_EQ(Read("SavedGameA"), "precious save");
  // A single entry shows that the failed write left no partial file beside the old one.
  EXPECT_EQ(Entries("."), std::vector<std::string>{"SavedGameA"});
}

TEST_F(IOUtilityTest, ReadingMissingAndCorruptFiles) {
  const std::string missing = At("SavedGames/0/SavedGameA");
  try {
    IOUtility::ReadJsonFromFile<VARN::SavedRole>(missing);
    FAIL();
  } catch (const FileNotFoundException& e) {
    EXPECT_EQ(std::string(e.what()), missing + " not found.");
  }
  EXPECT_THROW(IOUtility::ReadAllFromFile(missing), FileNotFoundException);

  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool valid;
  };
  const Case cases[] = {
      {"missing file", nullptr, false},
      {"truncated object", R"({"RoleId": 3, "Name": "Sc)", false},
      {"empty file", "", false},
      {"not JSON", "hello", false},
      {"an array", "[1, 2]", false},
      {"an object", R"({"RoleId": 3})", true},
      {"unknown keys", R"({"Other": true})", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Numbered names give each row a fresh path, so the "missing file" row cannot find a file
    // written by another.
    const std::string path = At("case" + std::to_string(n++));
    if (c.content != nullptr) {
      ASSERT_TRUE(ostrel::File::WriteAllText(path, c.content));
    }
    // Starts as the opposite of the expected answer, so a call that throws before assigning fails
    // the comparison as well.
    bool valid = !c.valid;
    EXPECT_NO_THROW(valid = IOUtility::IsValidJsonFile(path)) << c.name;
    EXPECT_EQ(valid, c.valid) << c.name;
  }
  // Reading a corrupt record raises the JSON error to the caller.
  ASSERT_TRUE(ostrel::File::WriteAllText(At("bad"), R"({"RoleId": "three"})"));
  // This text is a JSON object, so IsValidJsonFile would accept it; the failure comes only when
  // "three" is read into the integer RoleId.
  EXPECT_THROW(IOUtility::ReadJsonFromFile<VARN::SavedRole>(At("bad")), ostrel::JsonError);
}

TEST_F(IOUtilityTest, JsonRoundTrip) {
  const VARN::SavedRole role{4, "Scout", {1, 2, 3}};
  // The pretty form is written last, and the line-break check after the loop relies on finding it
  // in the file.
  for (bool pretty : {false, true}) {
    IOUtility::WriteJsonToFile(role, At("role.json"), pretty, false);
    EXPECT_EQ(IOUtility::ReadJsonFromFile<VARN::SavedRole>(At("role.json")), role);
  }
  EXPECT_NE(Read("role.json").find('\n'), std::string::npos) << "the pretty form is indented";
}

TEST_F(IOUtilityTest, CopyRenameAndDeleteRules) {
  ASSERT_TRUE(ostrel::File::WriteAllText(At("a"), "A"));
  ASSERT_TRUE(ostrel::File::WriteAllText(At("b"), "B"));

  IOUtility::CopyFile(At("a"), At("b"));
  EXPECT_EQ(Read("b"), "A") << "copy replaces the target";
  IOUtility::CopyFile(At("nothing"), At("c"));
  IOUtility::CopyFile("", At("c"));
  // Neither the missing source nor the empty one may create the target.
  EXPECT_FALSE(IOUtility::FileExists(At("c")));

  // Here "b" still exists, so the move is refused and "a" must keep its content. The next rename
  // goes to the free name "c" and succeeds.
  EXPECT_THROW(IOUtility::RenameFile(At("a"), At("b")), IOException) << "rename never replaces";
  EXPECT_EQ(Read("a"), "A");
  IOUtility::RenameFile(At("a"), At("c"));
  EXPECT_FALSE(IOUtility::FileExists(At("a")));
  EXPECT_EQ(Read("c"), "A");
  // By now "a" has become "c", so this is a missing source; the line after has an existing source
  // but an empty target. Both are ignored.
  EXPECT_NO_THROW(IOUtility::RenameFile(At("a"), At("d")));
  EXPECT_NO_THROW(IOUtility::RenameFile(At("c"), ""));

  EXPECT_NO_THROW(IOUtility::DeleteFile(At("missing")));
  EXPECT_NO_THROW(IOUtility::DeleteFile(""));
  IOUtility::DeleteFile(At("c"));
  EXPECT_FALSE(IOUtility::FileExists(At("c")));
  EXPECT_EQ(IOUtility::Combine("SavedGames", "3"), "SavedGames/3");
}

TEST_F(IOUtilityTest, DirectoryCopyAndMove) {
  fs::create_directories(At("slot/sub"));
  ASSERT_TRUE(ostrel::File::WriteAllText(At("slot/SavedGameA"), "A"));
  ASSERT_TRUE(ostrel::File::WriteAllText(At("slot/sub/x"), "X"));
  try {
    IOUtility::CopyDirectory(At("none"), At("copy"), true);
    FAIL();
  } catch (const DirectoryNotFoundException& e) {
    EXPECT_EQ(std::string(e.what()), "Source directory does not exist or could not be found: " + At("none"));
  }
  // Without recursion only the top-level file arrives and "sub" is left out.
  IOUtility::CopyDirectory(At("slot"), At("flat"), false);
  EXPECT_EQ(Entries("flat"), std::vector<std::string>{"SavedGameA"});
  IOUtility::CopyDirectory(At("slot"), At("deep"), true);
  EXPECT_EQ(Read("deep/sub/x"), "X");
  // "deep" already holds SavedGameA from the copy above, so the first file to be copied collides.
  EXPECT_THROW(IOUtility::CopyDirectory(At("slot"), At("deep"), true), IOException) << "never overwrites";

  IOUtility::MoveDirectory(At("deep"), At("moved"));
  EXPECT_FALSE(IOUtility::DirectoryExists(At("deep")));
  EXPECT_TRUE(IOUtility::DirectoryExists(At("moved/sub")));
  // The move above took "deep" away, which makes it a missing source. In the next check the source
  // exists but "flat" is already taken.
  EXPECT_THROW(IOUtility::MoveDirectory(At("deep"), At("x")), DirectoryNotFoundException);
  EXPECT_THROW(IOUtility::MoveDirectory(At("moved"), At("flat")), IOException);
}

// Points the engine's data path at the temporary folder, so that Version reads the "_version" file
// a test puts there.
class VersionTest : public IOUtilityTest {
 protected:
  void SetUp() override {
    // The base must run first, because it fills dir_, which the data path is set from.
    IOUtilityTest::SetUp();
    ostrel::Application::SetDataPath(dir_);
    Version::ResetForTests();
  }
  void TearDown() override {
    Version::ResetForTests();
    ostrel::Application::SetDataPath("");
    IOUtilityTest::TearDown();
  }
  void SetText(const char* text) {
    ASSERT_TRUE(ostrel::File::WriteAllText(At("_version"), text));
  }
};

// Expected form is version, "#", build, with blanks around each part dropped: "  2.0 #\t17  "
// gives "2.0" and 17. Text without exactly one "#" gives an empty version and -1; a build that is
// no number loses only the build. A missing file gives "err" and an empty app version.
TEST_F(VersionTest, ParsingTable) {
  struct Case {
    const char* text;  // nullptr: no resource
    const char* raw;
    int build;
    const char* app;
  };
  const Case cases[] = {
      {"0.1.0#1\n", "0.1.0", 1, "v0.1.0(1)"},
      {"1.11.2#345", "1.11.2", 345, "v1.11.2(345)"},
      {"  2.0 #\t17  ", "2.0", 17, "v2.0(17)"},
      {"2.0", "", -1, "v(-1)"},
      {"1#2#3", "", -1, "v(-1)"},
      {"2.0#beta", "2.0", -1, "v2.0(-1)"},
      {nullptr, "err", -1, ""},
  };
  for (const Case& c : cases) {
    // Both steps are needed for each row: the reset forgets the previous answer, and the removal
    // lets the row without text find no file.
    Version::ResetForTests();
    fs::remove(At("_version"));
    if (c.text != nullptr) SetText(c.text);
    LogCapture log;
    EXPECT_EQ(Version::RawVersion(), c.raw) << (c.text ? c.text : "missing");
    EXPECT_EQ(Version::BuildNumber(), c.build) << (c.text ? c.text : "missing");
    EXPECT_EQ(Version::AppVersion(), c.app) << (c.text ? c.text : "missing");
  }
}

TEST_F(VersionTest, ReadOnceAndKept) {
  SetText("3.1#9");
  EXPECT_EQ(Version::AppVersion(), "v3.1(9)");
  // The file changes after the first read, yet the old version must still be returned.
  SetText("4.0#1");
  EXPECT_EQ(Version::RawVersion(), "3.1") << "read once per run";
}

// Uses no fixture, so it reads the version in the default data folder. A build of 0 or more rules
// out the -1 that stands for an unreadable number.
TEST(VersionShippedTest, DataFolderVersionReads) {
  Version::ResetForTests();
  EXPECT_FALSE(Version::RawVersion().empty());
  EXPECT_NE(Version::RawVersion(), "err");
  EXPECT_GE(Version::BuildNumber(), 0);
  Version::ResetForTests();
}

}  // namespace
}  // namespace MOSK::Common
