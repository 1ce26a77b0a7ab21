/*
 * Checks how log lines are split into items and how the console stores, caps and reports them. A
 * parameterized suite feeds line, stack and engine type to the parser and compares each resulting
 * field. The console tests then use the direct entry point to check callback order, and real log
 * calls from another thread to check that lines wait for the drain.
 */
#include "sdk/core/console.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/log_capture.h"

namespace KelvaneNet::Foundation {
namespace {

using Severity = Utils::KelvLogger::Severity;

// The first three fields after the name are the parser's input; the rest are the expected results,
// with an empty string where nothing should be found.
struct ItemCase {
  const char* name;
  std::string line;
  std::string stack;
  ostrel::LogType type;
  Severity severity;
  std::string module, message, top;
};

class CreateItemTest : public testing::TestWithParam<ItemCase> {};

TEST_P(CreateItemTest, SplitsLoggerLinesAndFindsTheTopOfTheStack) {
  const ItemCase& c = GetParam();
  Console::Item item = Console::Item::CreateItem(c.line, c.stack, c.type);
  EXPECT_EQ(item.Severity(), c.severity);
  EXPECT_EQ(item.KelvLoggerModule(), c.module);
  EXPECT_EQ(item.KelvLoggerMessage(), c.message);
  EXPECT_EQ(item.TopOfStackTrace(), c.top);
  EXPECT_EQ(item.CompleteLogString(), c.line);
  EXPECT_EQ(item.CompleteStackTrace(), c.stack);
}

// Starts with two logging frames, which the parser skips, and mixes line endings: the second frame
// ends in \r\n, the others in \n.
const std::string kStack =
    "KelvaneNet::Utils::KelvLogger::_Log(...)\n"
    "ostrel::Debug::LogWarning(...)\r\n"
    "Game::Store::Save()\n"
    "main";

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, CreateItemTest,
    testing::Values(
        ItemCase{"LoggerLine", "[2021-03-04T05:06:07.1234567Z][Warning][Store] a [b] c", kStack,
                 ostrel::LogType::Error, Severity::Warning, "Store", "abc", ""},
        ItemCase{"LoggerFatalKeepsItsSeverity", "[t][Fatal][Net] down", "", ostrel::LogType::Warning, Severity::Fatal,
                 "Net", "down", ""},
        ItemCase{"BlankMessage", "[t][Info][M]   ", "", ostrel::LogType::Log, Severity::Info, "M", "", ""},
        ItemCase{"BlankMessageWithMorePieces", "[t][Info][M]   [ ]", "", ostrel::LogType::Log, Severity::Info, "M", "",
                 ""},
        ItemCase{"PlainWarning", "Loaded", "", ostrel::LogType::Warning, Severity::Warning, "", "", ""},
        ItemCase{"PlainLog", "hello", "frame one\nframe two", ostrel::LogType::Log, Severity::Debug, "", "",
                 "frame one"},
        ItemCase{"Assert", "x", "", ostrel::LogType::Assert, Severity::Error, "", "", ""},
        ItemCase{"Exception", "x", "", ostrel::LogType::Exception, Severity::Error, "", "", ""},
        ItemCase{"UnknownSeverityName", "[t][Loud][M] text", "", ostrel::LogType::Warning, Severity::Warning, "M",
                 "text", ""},
        ItemCase{"StackSkipsLoggingFrames", "x",
                 "KelvaneNet::Utils::KelvLogger::Info\r\nostrel::Debug::Log(std::basic_string_view)\n\nrest",
                 ostrel::LogType::Log, Severity::Debug, "", "", ""}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST(CreateItemTest, TopOfStackIsTheFirstOtherFrame) {
  Console::Item item = Console::Item::CreateItem("x", kStack, ostrel::LogType::Log);
  EXPECT_EQ(item.TopOfStackTrace(), "");  // the \r\n leaves an empty piece first
  // With single \n separators there is no empty piece, so the third line is the first that names
  // no logging routine.
  Console::Item plain = Console::Item::CreateItem(
      "x", "KelvaneNet::Utils::KelvLogger::_Log\nostrel::Debug::Log\nGame::Store::Save()", ostrel::LogType::Log);
  EXPECT_EQ(plain.TopOfStackTrace(), "Game::Store::Save()");
}

TEST(ConsoleTest, CapOfTwoKeepsTheNewestAndReportsRemovals) {
  Console console(2);
  std::vector<std::string> calls;
  console.Bind([&] { calls.push_back("reload"); },
               [&](int i, const Console::Item& item) { calls.push_back("insert " + std::to_string(i) + " " + item.CompleteLogString()); },
               [&](int i, const Console::Item& item) { calls.push_back("remove " + std::to_string(i) + " " + item.CompleteLogString()); });
  // The third line exceeds the cap. Its insertion is reported before the removal, and "one" is
  // reported at 2, its index while three items were held.
  for (const char* line : {"one", "two", "three"}) console.DidReceiveLogMessage(line, "", ostrel::LogType::Log);
  EXPECT_EQ(calls, (std::vector<std::string>{"insert 0 one", "insert 0 two", "insert 0 three", "remove 2 one"}));
  ASSERT_EQ(console.Size(), 2);
  EXPECT_EQ(console.ItemAtIndex(0).CompleteLogString(), "three");
  EXPECT_EQ(console.ItemAtIndex(1).CompleteLogString(), "two");
  console.Clear();
  EXPECT_EQ(console.Size(), 0);
  EXPECT_EQ(calls.back(), "reload");
  console.UnBind();
  console.DidReceiveLogMessage("quiet", "", ostrel::LogType::Log);
  // Four insert and remove calls plus one reload make five; the line sent after UnBind adds none.
  EXPECT_EQ(calls.size(), 5u);
}

TEST(ConsoleTest, LinesFromOtherThreadsAppearAfterTheDrainNewestOnTop) {
  ostrel::LogCapture mute;
  Console console(100);
  console.StartListening();
  // Joined before the checks, so both lines have surely been queued. A size of 0 then shows that
  // listening alone puts nothing into the item list.
  std::thread([] {
    ostrel::Debug::Log("first");
    ostrel::Debug::LogWarning("second");
  }).join();
  EXPECT_EQ(console.Size(), 0);
  console.HandleThreadedLogMessages();
  ASSERT_EQ(console.Size(), 2);
  // The queue is drained in arrival order and each item goes to the front, so the later line ends
  // on top.
  EXPECT_EQ(console.ItemAtIndex(0).CompleteLogString(), "second");
  EXPECT_EQ(console.ItemAtIndex(0).Severity(), Severity::Warning);
  EXPECT_EQ(console.ItemAtIndex(1).CompleteLogString(), "first");
  console.StopListening();
  // Logged after listening stopped, so it is never queued and the next drain changes nothing.
  ostrel::Debug::Log("after");
  console.HandleThreadedLogMessages();
  EXPECT_EQ(console.Size(), 2);
}

TEST(ConsoleTest, ALineALoggingListenerWritesIsPushedInTheSameDrain) {
  ostrel::LogCapture mute;
  Console console(100);
  console.StartListening();
  int inserts = 0;
  console.Bind(nullptr,
               [&](int, const Console::Item& item) {
                 ++inserts;
                 // The console is listening, so this line enters the queue on the draining thread
                 // while the drain holds the lock. The condition limits it to one extra line;
                 // answering each insert would keep the drain going forever.
                 if (item.CompleteLogString() == "trigger") ostrel::Debug::Log("from the listener");
               },
               nullptr);
  std::thread([] { ostrel::Debug::Log("trigger"); }).join();
  console.HandleThreadedLogMessages();
  ASSERT_EQ(console.Size(), 2);
  // The extra line was pushed after "trigger" and therefore sits above it.
  EXPECT_EQ(console.ItemAtIndex(0).CompleteLogString(), "from the listener");
  EXPECT_EQ(inserts, 2);
  // The first drain emptied the queue, so a second one must not push the same lines again.
  console.HandleThreadedLogMessages();
  EXPECT_EQ(console.Size(), 2);
  console.StopListening();
}

}  // namespace
}  // namespace KelvaneNet::Foundation
