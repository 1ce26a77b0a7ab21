/*
 * Runs the preference store against real files in a temporary folder made for each test. The store
 * is static and shared by the whole process, so the fixture points it at the test's file first and
 * moves it away before the folder is deleted. A typical test sets values, reopens the file so that
 * memory cannot answer, and then reads back through the getters. Other tests put text on disk
 * themselves and check what is loaded, what is logged and which copies are kept aside. Log checks
 * need a LogCapture that is alive before the step that logs.
 */
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/file_size_limit_testing.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/core/log_capture.h"
#include "platform/engine/text/utf.h"

namespace ostrel {
namespace {
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives "", so a match with
// non-empty text also proves that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ostrel-prefs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/prefs.json";
    PlayerPrefs::SetFile(file_);
  }
  void TearDown() override {
    // Moves the store off the test's file before the folder is removed, so that its values do not
    // stay loaded for the next test.
    PlayerPrefs::SetFile(dir_ + "/unused/prefs.json");
    fs::remove_all(dir_);
  }
  // Drops the in-memory store and reads the file again.
  void Reopen() {
    // The detour loads another file in between, so values read afterwards can only have come from
    // disk.
    PlayerPrefs::SetFile(dir_ + "/elsewhere.json");
    PlayerPrefs::SetFile(file_);
  }
  std::string dir_, file_;
};

TEST_F(PlayerPrefsTest, ValuesSurviveReopeningTheFile) {
  PlayerPrefs::SetInt("PREF_MUSIC", 1);
  PlayerPrefs::SetInt("min", std::numeric_limits<int>::min());
  PlayerPrefs::SetFloat("PREF_MUSIC_LEVEL", 0.1f);
  // -0.0f equals 0.0f under ==, so the check below looks at the sign bit. Its default of 1.0f is
  // positive, so a lost entry fails too.
  PlayerPrefs::SetFloat("negative zero", -0.0f);
  // JSON has no number for NaN or the infinities, so these two cover values that need a form of
  // their own in the file.
  PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  PlayerPrefs::SetFloat("inf", -std::numeric_limits<float>::infinity());
  PlayerPrefs::SetString("PREF_LANGUAGE", "fr");
  // The literal is split before "e" because a hex escape takes in every hex digit that follows:
  // "\x9Fe" would be one escape.
  PlayerPrefs::SetString("gr\xC3\xBC\xC3\x9F" "e", "\xE2\x9C\x93 \"quoted\"\n");
  PlayerPrefs::SetString("empty", "");
  EXPECT_EQ(PlayerPrefs::CurrentFile(), file_);

  Reopen();
  // The default differs from the stored 1, so a missing entry cannot pass as a loaded one.
  EXPECT_EQ(PlayerPrefs::GetInt("PREF_MUSIC", 7), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(PlayerPrefs::GetFloat("PREF_MUSIC_LEVEL"), 0.1f);
  EXPECT_TRUE(std::signbit(PlayerPrefs::GetFloat("negative zero", 1.0f)));
  EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
  EXPECT_EQ(PlayerPrefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(PlayerPrefs::GetString("PREF_LANGUAGE"), "fr");
  EXPECT_EQ(PlayerPrefs::GetString("gr\xC3\xBC\xC3\x9F" "e"), "\xE2\x9C\x93 \"quoted\"\n");
  // An empty text is a stored value: the key exists and the getter gives "" rather than the
  // default.
  EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
  EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
  EXPECT_EQ(PlayerPrefs::GetString("absent", "default"), "default");
  // Nine keys were set above. Asking for "absent" with a default must not add a tenth.
  EXPECT_EQ(PlayerPrefs::Keys().size(), 9u);
  // Readable text: plain keys and values are stored as they are.
  EXPECT_NE(ReadFile(file_).find("\"PREF_LANGUAGE\""), std::string::npos);
}

TEST_F(PlayerPrefsTest, ReadingWithAnotherTypeGivesTheDefault) {
  PlayerPrefs::SetInt("i", 5);
  PlayerPrefs::SetFloat("f", 2.5f);
  PlayerPrefs::SetString("s", "12");
  struct Case {
    const char* key;
    int as_int;
    float as_float;
    std::string as_string;
  };
  // Each row holds a key and what the three getters must give; -1, -1.0f and "def" are the
  // defaults passed below. The text "12" is not parsed as a number, and the int 5 is not widened
  // to a float.
  const Case cases[] = {{"i", 5, -1.0f, "def"}, {"f", -1, 2.5f, "def"}, {"s", -1, -1.0f, "12"},
                        {"none", -1, -1.0f, "def"}};
  // The first pass reads values from memory, the second reads them from the file, so types must
  // survive saving too.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (pass ? " after reopening" : ""));
      EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.as_int);
      EXPECT_EQ(PlayerPrefs::GetFloat(c.key, -1.0f), c.as_float);
      EXPECT_EQ(PlayerPrefs::GetString(c.key, "def"), c.as_string);
    }
    Reopen();
  }
  PlayerPrefs::SetString("i", "now text");  // a key holds one value of one type
  EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
}

TEST_F(PlayerPrefsTest, LoneSurrogatesAndRawBytesRoundTripThroughTheFile) {
  // 0xD800 is the first half of a surrogate pair, but "!" follows it, so it stands alone. Its
  // three-byte form is ED A0 80, which strict UTF-8 forbids.
  const std::u16string lone = u"token\xD800!";
  const std::string wtf8 = Utf16ToWtf8(lone);
  ASSERT_EQ(wtf8, "token\xED\xA0\x80!");
  // The length is given because the second byte is zero and would end a plain C string: 3 raw
  // bytes and 6 for " bytes" make 9.
  const std::string raw("\xFF\x00\x80 bytes", 9);
  PlayerPrefs::SetString("LinuxPlayer.RefreshToken", wtf8);
  PlayerPrefs::SetString(wtf8, "key with a lone surrogate");
  PlayerPrefs::SetString("raw", raw);

  // The file stays valid JSON.
  auto doc = nlohmann::json::parse(ReadFile(file_), nullptr, false);
  // With exceptions off, a failed parse gives a discarded value. The parser refuses malformed
  // UTF-8, so raw bytes written without encoding would show up here.
  EXPECT_FALSE(doc.is_discarded());

  Reopen();
  EXPECT_EQ(PlayerPrefs::GetString("LinuxPlayer.RefreshToken"), wtf8);
  EXPECT_EQ(Wtf8ToUtf16(PlayerPrefs::GetString("LinuxPlayer.RefreshToken")), lone);
  EXPECT_EQ(PlayerPrefs::GetString(wtf8), "key with a lone surrogate");
  EXPECT_EQ(PlayerPrefs::GetString("raw"), raw);
}

using ostrel::testing::FileSizeLimit;

TEST_F(PlayerPrefsTest, FailedWriteKeepsMemoryAndThePreviousFile) {
  PlayerPrefs::SetInt("gold", 1);
  const std::string before = ReadFile(file_);
  LogCapture capture;
  {
    // The limit holds until the block closes, so both the write inside SetInt and the retry inside
    // Save fail, while the Save further down succeeds.
    FileSizeLimit limit(16);
    PlayerPrefs::SetInt("gold", 2);
    EXPECT_FALSE(PlayerPrefs::Save());
  }
  EXPECT_GE(capture.Count(LogType::Error), 1u);
  EXPECT_TRUE(capture.Contains("Cannot save preferences"));
  // Memory is now ahead of the disk: the getter gives 2 while the file still holds 1.
  EXPECT_EQ(PlayerPrefs::GetInt("gold"), 2);
  EXPECT_EQ(ReadFile(file_), before);
  for (auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename(), "prefs.json");  // no temporary file left
  }
  EXPECT_TRUE(PlayerPrefs::Save());  // the retry goes through
  // Reopening shows that the retry reached the disk, since memory held 2 all along.
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("gold"), 2);
}

TEST_F(PlayerPrefsTest, CorruptFilesAreKeptAsideAndTheStoreStartsEmpty) {
  { std::ofstream(file_) << "{\"format\": \"ostrel-prefs\", \"entr"; }
  LogCapture capture;
  Reopen();
  EXPECT_TRUE(capture.Contains(LogType::Error, "Cannot read the preferences file"));
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
  EXPECT_EQ(ReadFile(file_ + ".corrupt"), "{\"format\": \"ostrel-prefs\", \"entr");
  PlayerPrefs::SetInt("fresh", 1);

  // A second bad file does not replace the first one kept aside.
  { std::ofstream(file_) << "[1, 2]"; }
  // This text is valid JSON but an array, so the top-level shape is checked as well as the syntax.
  Reopen();
  EXPECT_EQ(ReadFile(file_ + ".corrupt.1"), "[1, 2]");
  EXPECT_EQ(ReadFile(file_ + ".corrupt"), "{\"format\": \"ostrel-prefs\", \"entr");

  // Bad entries among good ones: the good ones load, a copy of the file is kept.
  const std::string mixed = R"({"format": "ostrel-prefs", "version": 1, "entries": [
    {"key": "ok", "type": "int", "value": 3},
    {"key": "big", "type": "int", "value": 4294967296},
    {"key": "wrong", "type": "float", "value": "x"},
    {"key64": "%%%", "type": "string", "value": "y"},
    {"key": "also ok", "type": "string", "value64": "aGk="}]})";
  { std::ofstream(file_) << mixed; }
  // Drops the errors of the earlier loads, so the next check sees only this one.
  capture.Clear();
  Reopen();
  // The three are "big" (4294967296 is 2^32, past int), "wrong" (text where a float belongs) and
  // the entry whose key64 is not base64.
  EXPECT_TRUE(capture.Contains(LogType::Error, "3 unreadable entries"));
  // Keys sorts by bytes, so "also ok" comes first although the file lists it last.
  EXPECT_EQ(PlayerPrefs::Keys(), (std::vector<std::string>{"also ok", "ok"}));
  EXPECT_EQ(PlayerPrefs::GetString("also ok"), "hi");
  EXPECT_EQ(ReadFile(file_ + ".corrupt.2"), mixed);

  // An empty file holds nothing to keep.
  { std::ofstream(file_) << ""; }
  capture.Clear();
  Reopen();
  EXPECT_EQ(capture.Count(LogType::Error), 0u);
  EXPECT_FALSE(fs::exists(file_ + ".corrupt.3"));
}

TEST_F(PlayerPrefsTest, LoadingRemovesCopiesLeftByAWriterThatWasKilled) {
  PlayerPrefs::SetString("token", "secret");
  // The child exits at once and is reaped, which yields a process id that belonged to a real
  // process and is no longer running. _exit skips the exit handlers and stream buffers copied from
  // the test.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // A temporary copy carries its writer's process id in its name, which lets a load tell that the
  // writer is gone.
  const std::string stale = file_ + ".tmp-" + std::to_string(child) + "-0";
  fs::copy_file(file_, stale);
  Reopen();
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(PlayerPrefs::GetString("token"), "secret");
}

TEST_F(PlayerPrefsTest, MembersOfTheWrongTypeAreTreatedAsACorruptFile) {
  // Each text parses as JSON, but a member has the wrong type. Version 1.5 must not be cut down to
  // 1, and an entries object must not pass as an empty list.
  const char* files[] = {
      R"({"format": 1})",
      R"({"format": "ostrel-prefs", "version": "1", "entries": []})",
      R"({"format": "ostrel-prefs", "version": 1.5, "entries": []})",
      R"({"format": "ostrel-prefs", "version": 1, "entries": {}})",
      R"({"format": null, "version": 1, "entries": []})",
      R"({"format": ["ostrel-prefs"], "version": 1, "entries": []})",
  };
  // Counts the files set aside so far, which gives the next suffix: ".corrupt", then ".corrupt.1",
  // up to ".corrupt.5".
  int kept = 0;
  for (const char* text : files) {
    SCOPED_TRACE(text);
    { std::ofstream(file_) << text; }
    // A new capture for each text makes the count of one error apply to that load alone.
    LogCapture capture;
    EXPECT_NO_THROW(Reopen());
    EXPECT_EQ(capture.Count(LogType::Error), 1u);
    EXPECT_NO_THROW(EXPECT_TRUE(PlayerPrefs::Keys().empty()));
    EXPECT_NO_THROW(PlayerPrefs::SetInt("fresh", 2));
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 2);
    const std::string aside = file_ + ".corrupt" + (kept == 0 ? std::string() : "." + std::to_string(kept));
    EXPECT_EQ(ReadFile(aside), text);
    ++kept;
  }
}

TEST_F(PlayerPrefsTest, FileIsOwnerOnlyAndAFolderInTheWayBlocksWrites) {
  // With no mask, the mode on disk is exactly what the store asked for. A usual mask such as 022
  // would hide group or world write bits.
  mode_t old_mask = umask(0);
  PlayerPrefs::SetString("LinuxPlayer.OAuth", "secret");
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A folder at the file's own path cannot be replaced by a file, and the inner folder keeps it
  // from being empty.
  fs::create_directories(dir_ + "/folder.json/inner");
  LogCapture capture;
  PlayerPrefs::SetFile(dir_ + "/folder.json");
  PlayerPrefs::SetInt("x", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 1);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::is_directory(dir_ + "/folder.json/inner"));
  EXPECT_GE(capture.Count(LogType::Error), 2u);

  // A chosen file in a folder that does not exist yet.
  PlayerPrefs::SetFile(dir_ + "/new/sub/prefs.json");
  PlayerPrefs::SetInt("y", 2);
  EXPECT_TRUE(fs::exists(dir_ + "/new/sub/prefs.json"));
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAll) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetString("b", "2");
  PlayerPrefs::SetFloat("c", 3.0f);
  PlayerPrefs::DeleteKey("b");
  // Deleting a key that does not exist must leave the others alone.
  PlayerPrefs::DeleteKey("missing");
  Reopen();
  EXPECT_TRUE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_TRUE(PlayerPrefs::HasKey("c"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  Reopen();
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
  // DeleteAll leaves a file that holds an empty store; it does not remove the file.
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_TRUE(PlayerPrefs::Save());
}

}  // namespace
}  // namespace ostrel
