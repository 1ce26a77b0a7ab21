/*
 * Runs the save slot's message log against real files in a temporary directory and checks both
 * sides of it: the pages in memory and the exact bytes of LogA.txt. The fixture gives its tests a
 * bound save game, a cache and a log capture; they fill the log through AddMessage or a
 * hand-written file and compare Pages and ReadFile with the expected result. ReadFile sees a
 * queued line only once FlushLogStream has written it, so the order of open, add, flush and read
 * matters.
 */
#include "scenario/master_message_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/localization_packet.h"
#include "platform/engine/core/log_capture.h"
#include "platform/widgets/localization.h"
#include "scenario/save_records.h"

namespace MOSK::VARN {
namespace {

namespace fs = std::filesystem;
using ostrel::LogCapture;
using ostrel::LogType;

// The line codec itself is the content library's (and tested there); these
// pin what the log hands to it and takes from it.
TEST(MessageLogLinesTest, KeysPacketsAndEntries) {
  auto key = MasterMessageCache::CompressKey("UI_PHASE_HERO", 5, 2, 0);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, "[5|2|UI_PHASE_HERO|0]\n");
  auto back = MasterMessageCache::DecompressMessage(*key);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->PrimaryIndex, 5);
  EXPECT_EQ(back->SecondaryIndex, 2);
  EXPECT_EQ(back->MessageKey, "UI_PHASE_HERO");
  EXPECT_EQ(back->InsertCount(), 0);
  EXPECT_FALSE(MasterMessageCache::CompressKey("", 1, 1, 0).has_value());
  EXPECT_FALSE(MasterMessageCache::DecompressMessage("").has_value());
  EXPECT_FALSE(MasterMessageCache::CompressMessage(nullptr, 1, 1, 0).has_value());

  // Adventure 12, round 3 and one insert: filter 1, integer 4, empty text, extra 0. The two bars
  // in a row are the empty text, which must come back as an empty string without shifting the
  // field after it.
  auto one = MasterMessageCache::DecompressMessage("[12|3|UI_THREAT_UP|1|1|4||0]\n");
  ASSERT_TRUE(one.has_value());
  ASSERT_EQ(one->InsertCount(), 1);
  EXPECT_EQ(one->InsertTypes[0], 1);
  EXPECT_EQ(one->IntInsertData[0], 4);
  EXPECT_EQ(one->StringInsertData[0], "");
  EXPECT_EQ(one->ExtraData[0], 0);

  IA_LocalizationPacket objective("OBJ_FIND", LocalizationFilterType::RawText);
  objective.GetInsert(0).RawText = "the | well";
  objective.ResolveArguments();
  const std::string line = *MasterMessageCache::CompressMessage(&objective, -1, -1, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  // The insert's text holds a bar, so only the head and the tail of the line are pinned here.
  EXPECT_EQ(line.rfind("[-1|-1|OBJ_FIND|", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 2), "]\n");
}

class MessageLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs from deleting each other's files.
    dir = fs::path(::testing::TempDir()) / ("log_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // Neither directory is created here, so a test that opens a log without WriteFile also checks
    // that opening creates them.
    path = (dir / "slot" / "LogA.txt").string();
    game.CurrentAdventureId = 3;
    // The source hands out a pointer to the fixture's own game, so a test that changes `game`
    // affects the next message without binding again.
    cache.SetSaveGameSource([this] { return &game; });
  }
  void TearDown() override { fs::remove_all(dir); }
  void WriteFile(const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // Binary mode keeps a line feed one byte long on every platform; the byte lengths in the cut
    // cases depend on it.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string ReadFile() const {
    // A missing file reads as empty text, the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // (adventure, page index, message count) of every page.
  static std::vector<std::tuple<int, int, size_t>> Pages(const MasterMessageCache& c) {
    std::vector<std::tuple<int, int, size_t>> out;
    for (const LogPage& p : c.fullLog().AllPages) {
      size_t n = 0;
      for (const auto& [round, list] : p.MessagesByRound) n += list.size();
      out.emplace_back(p.AdventureId, p.PageIndex, n);
    }
    return out;
  }

  fs::path dir;
  std::string path;
  SerializedGame game;
  MasterMessageCache cache;
  LogCapture log;
};

TEST_F(MessageLogTest, FilePagesByRunsOfAnAdventureAndSkipsBadLines) {
  // Four lines are malformed: a round that is no number, a count of 2 with one insert, an extra of
  // 256, and an integer too large for an int. Each is skipped with one error and does not break
  // the run it stands in. The last line returns to adventure 3 after 7, which starts that
  // adventure's second page.
  WriteFile(
      "[3|1|A|0]\n[3|1|B|0]\n[3|x|UI_PHASE_HERO|0]\n[3|2|C|0]\n[7|1|D|0]\n[7|1|K|2|1|4||0]\n[7|1|K|1|1|4||256]\n"
      "[7|1|K|1|1|99999999999||0]\n[3|1|E|0]\n");
  cache.Load(path);
  EXPECT_EQ(Pages(cache), (std::vector<std::tuple<int, int, size_t>>{{3, 1, 3}, {7, 1, 1}, {3, 2, 1}}));
  EXPECT_EQ(log.Count(LogType::Error), 4u);
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to parse log message, skipping..."));
  // The argument is a position from 0, not the PageIndex that counts plays from 1. Page 0 has
  // rounds 1 and 2, -1 means the last page, and a position past the end gives 0.
  EXPECT_EQ(cache.GetPageRoundCount(0), 2);
  EXPECT_EQ(cache.GetPageRoundCount(-1), 1);
  EXPECT_EQ(cache.GetPageRoundCount(9), 0);
  ASSERT_NE(cache.GetMessages(3, 0, 2), nullptr);
  EXPECT_EQ(*cache.GetMessages(3, 0, 2), std::vector<std::string>{"C"});
  EXPECT_EQ(cache.GetMessages(7, -1, 1), nullptr);  // the last page is adventure 3's
  EXPECT_NE(cache.GetMessages(3, -1, 1), nullptr);
  EXPECT_EQ(cache.GetMessages(3, 5, 1), nullptr);
}

TEST_F(MessageLogTest, PagesInMemoryEqualThoseOfAReopenedFile) {
  // Adventure 3, first play; then 7; then 3 again.
  ASSERT_TRUE(cache.OpenLogStream(path, true));
  cache.AddFirstPage(3);
  cache.AddMessage("A", 3, 1, 0);
  cache.AddMessage("B", 3, 2, 0);
  // With 3 completed once, its next play belongs on page 2, while 7 has no completed play yet and
  // starts at page 1.
  game.CompletedAdventureIds = {3};
  game.CurrentAdventureId = 7;
  cache.AddFirstPage(7);
  cache.AddMessage("C", 7, 1, 0);
  game.CompletedAdventureIds = {3, 7};
  game.CurrentAdventureId = 3;
  cache.AddFirstPage(3);
  cache.AddMessage("D", 3, 1, 0);
  const auto before = Pages(cache);
  EXPECT_EQ(before, (std::vector<std::tuple<int, int, size_t>>{{3, 1, 2}, {7, 1, 1}, {3, 2, 1}}));
  ASSERT_TRUE(cache.FlushLogStream());
  // The lines carry no page number. A reload has to find the pages from the changes of adventure
  // alone, which is why the two plays of 3 are kept apart by 7.
  EXPECT_EQ(ReadFile(), "[3|1|A|0]\n[3|2|B|0]\n[7|1|C|0]\n[3|1|D|0]\n");
  cache.Reload(path);
  EXPECT_EQ(Pages(cache), before);
}

TEST_F(MessageLogTest, StreamRules) {
  // Lines queued while closed reach the file after open and flush, and stay in memory.
  cache.AddMessage("EARLY", 3, 1, 0);
  EXPECT_FALSE(cache.IsStreamOpen());
  ASSERT_TRUE(cache.OpenLogStream(path, true));
  // Opening rebuilds the memory from nothing, so the queued message is counted once although it
  // was already there. It stays pending, because opening does not write it.
  EXPECT_EQ(cache.PageCount(), 1);
  EXPECT_EQ(cache.pendingLines().size(), 1u);
  ASSERT_TRUE(cache.FlushLogStream());
  EXPECT_EQ(ReadFile(), "[3|1|EARLY|0]\n");
  EXPECT_TRUE(cache.pendingLines().empty());
  EXPECT_EQ(cache.PageCount(), 1);

  // A second open keeps the first stream.
  EXPECT_FALSE(cache.OpenLogStream(path, true));
  EXPECT_TRUE(log.Contains(LogType::Error, "Cannot open stream while another stream is currently open"));
  EXPECT_TRUE(cache.IsStreamOpen());

  // Closing without flush drops the pending lines and the memory.
  cache.AddMessage("LOST", 3, 1, 0);
  cache.CloseLogStream(false);
  // Only the memory is gone; the file keeps what was flushed before.
  EXPECT_EQ(cache.PageCount(), 0);
  EXPECT_FALSE(cache.IsStreamOpen());
  EXPECT_EQ(ReadFile(), "[3|1|EARLY|0]\n");

  // A flush without a stream drops them too.
  cache.AddMessage("DROPPED", 3, 1, 0);
  // Having no stream is not a failed write, so the result is true.
  EXPECT_TRUE(cache.FlushLogStream());
  EXPECT_TRUE(cache.pendingLines().empty());

  // Queued during a closed spell (the cloud sync): taken in by the reopening, written by the next flush.
  cache.AddMessage("DURING", 3, 2, 0);
  ASSERT_TRUE(cache.OpenLogStream(path, true));
  // The two messages are EARLY from the file and DURING from the pending list. DROPPED was still
  // in memory until now, but it is in neither source, so the rebuild loses it.
  EXPECT_EQ(Pages(cache), (std::vector<std::tuple<int, int, size_t>>{{3, 1, 2}}));
  ASSERT_TRUE(cache.FlushLogStream());
  EXPECT_EQ(ReadFile(), "[3|1|EARLY|0]\n[3|2|DURING|0]\n");
  cache.CloseLogStream(true);

  // Opening without append empties the file.
  ASSERT_TRUE(cache.OpenLogStream(path, false));
  cache.CloseLogStream(true);
  EXPECT_EQ(ReadFile(), "");
}

TEST_F(MessageLogTest, PacketTextsWithSeparatorsSurviveTheFile) {
  // The translations are shared by the whole process, so the test starts from an empty table and
  // clears it again at the end.
  ostrel::ui::Localization::Reset();
  ostrel::ui::Localization::LoadCSV("KEY,English\nPARTY,The party {0} rests.\n");
  ostrel::ui::Localization::SetLanguage("English");
  IA_LocalizationPacket packet("PARTY", LocalizationFilterType::RawText);
  // Holds all four characters that are escaped in a line. An unescaped line feed would split the
  // message in two and make both halves unreadable.
  packet.GetInsert(0).RawText = "Bar|Keep]\\\nEnd";
  packet.ResolveArguments();
  ASSERT_TRUE(cache.OpenLogStream(path, true));
  cache.AddMessage(&packet, 3, 1, 0);
  cache.AddMessage("AFTER", 3, 1, 0);
  ASSERT_TRUE(cache.FlushLogStream());
  cache.CloseLogStream(false);
  cache.Load(path);
  EXPECT_EQ(Pages(cache), (std::vector<std::tuple<int, int, size_t>>{{3, 1, 2}}));
  EXPECT_EQ(log.Count(LogType::Error), 0u);
  std::istringstream lines(ReadFile());
  std::string first;
  // Reading up to the first line feed yields the whole packet line only because the one inside the
  // text was escaped. The closing line feed is gone by now, and the line must still parse.
  std::getline(lines, first);
  auto entry = MasterMessageCache::DecompressMessage(first);
  ASSERT_TRUE(entry.has_value());
  ASSERT_EQ(entry->InsertCount(), 1);
  EXPECT_EQ(entry->StringInsertData[0], "Bar|Keep]\\\nEnd");
  ASSERT_NE(cache.GetMessages(3, 0, 1), nullptr);
  EXPECT_EQ(cache.GetMessages(3, 0, 1)->front(), "The party Bar|Keep]\\\nEnd rests.");
  ostrel::ui::Localization::Reset();
}

TEST_F(MessageLogTest, ResumedLogsAreCutToWhatTheirSaveCoversAndLoseTornLines) {
  const std::string a = "[3|1|A|0]\n", b = "[3|1|B|0]\n";
  struct Case {
    const char* name;
    std::string file;
    int64_t covered;  // below 0: the plain append open of an older save
    std::string kept;
    size_t messages;
    const char* logged;  // a line of the open, or empty
    LogType type;
  };
  // One line is 10 bytes, so a + b is 20. Covering 10 cuts 10 bytes. Covering 14 first leaves
  // "[3|1" after the first line, and these 4 bytes are then cut as a torn line. The same 8 torn
  // bytes are a warning when nothing is covered, but a plain log entry when they lie past the
  // covered length, since that cut comes first.
  const std::vector<Case> cases = {
      {"lines of a save that never finished", a + b, static_cast<int64_t>(a.size()), a, 1,
       "held 10 bytes that no save covers", LogType::Log},
      {"a save that covers the whole log", a + b, static_cast<int64_t>((a + b).size()), a + b, 2, "", LogType::Log},
      {"an older save without a length", a + b, -1, a + b, 2, "", LogType::Log},
      {"a log shorter than its save", a, 99, a, 1, "fewer than the 99 its save covers", LogType::Error},
      {"a torn last line", a + "[3|1|TOR", -1, a, 1, "Cut a torn last line of 8 bytes", LogType::Warning},
      {"a torn line past the covered length", a + b + "[3|1|TOR", static_cast<int64_t>((a + b).size()), a + b, 2,
       "held 8 bytes that no save covers", LogType::Log},
      // A bad length from a file may fall inside a line: that line goes too.
      {"a length inside a line", a + b, 14, a, 1, "Cut a torn last line of 4 bytes", LogType::Warning},
      {"no log yet", "", 0, "", 0, "", LogType::Log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    if (!c.file.empty()) WriteFile(c.file);
    // The cases share one capture, so messages of the previous case must not satisfy this one.
    log.Clear();
    ASSERT_TRUE(c.covered < 0 ? cache.OpenLogStream(path, true) : cache.OpenSavedLogStream(path, c.covered));
    EXPECT_EQ(ReadFile(), c.kept);
    EXPECT_EQ(Pages(cache).empty() ? 0u : std::get<2>(Pages(cache).front()), c.messages);
    if (*c.logged != '\0') {
      EXPECT_TRUE(log.Contains(c.type, c.logged));
    }
    // The next line follows the kept ones, and reopening reports nothing more.
    cache.AddMessage("NEXT", 3, 1, 0);
    ASSERT_TRUE(cache.FlushLogStream());
    // Closing matters for the next case as well, since an open stream would make its open fail.
    cache.CloseLogStream(true);
    EXPECT_EQ(ReadFile(), c.kept + "[3|1|NEXT|0]\n");
    log.Clear();
    ASSERT_TRUE(cache.OpenLogStream(path, true));
    cache.CloseLogStream(false);
    EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error), 0u);
  }
}

TEST_F(MessageLogTest, WithoutASaveGameMessagesGoToPageOneWithAnError) {
  // A cache of its own, because the fixture's already has a source. The message is still kept, on
  // page 1.
  MasterMessageCache unbound;
  unbound.AddMessage("X", 4, 1, 0);
  EXPECT_EQ(Pages(unbound), (std::vector<std::tuple<int, int, size_t>>{{4, 1, 1}}));
  EXPECT_TRUE(log.Contains(LogType::Error, "No save game is bound to the message log"));
}

}  // namespace
}  // namespace MOSK::VARN
