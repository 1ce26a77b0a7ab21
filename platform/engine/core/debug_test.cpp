/*
 * Exercises the log through its public calls and checks what listeners and the log file receive.
 * Most tests hold a LogCapture while they log, then compare its entries, or those gathered by a
 * listener of their own, with the expected text, type and stack. Stack modes, log file and
 * listeners belong to the whole process, so the fixture resets the modes around each test, and
 * tests that set a file or add a listener undo that themselves.
 */
#include "platform/engine/core/debug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/main_thread.h"
#include "platform/engine/core/object.h"

namespace ostrel {
namespace {

// Restores the default stack modes both before and after each test, so a test may change them
// freely and end early on a failed assertion.
class DebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto type : {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log}) {
      Debug::SetStackTraceLogType(type, StackTraceLogType::ScriptOnly);
    }
    Debug::SetStackTraceLogType(LogType::Exception, StackTraceLogType::Full);
  }
  void TearDown() override { SetUp(); }
};

// An empty text gives no lines, and a final newline adds no empty one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs all twelve pairs of four logging calls and three modes.
TEST_F(DebugTest, EachLevelHonoursItsStackTraceMode) {
  using LogFn = void (*)(std::string_view, const Object*);
  struct Case {
    LogFn log;
    LogType type;
  };
  // A call through a function pointer has no default arguments, which is why the context is passed
  // as nullptr below.
  const Case cases[] = {{&Debug::Log, LogType::Log},
                        {&Debug::LogWarning, LogType::Warning},
                        {&Debug::LogError, LogType::Error},
                        {&Debug::LogAssertion, LogType::Assert}};
  for (const auto& c : cases) {
    for (auto mode : {StackTraceLogType::None, StackTraceLogType::ScriptOnly, StackTraceLogType::Full}) {
      SCOPED_TRACE(std::string(LogTypeName(c.type)) + " mode " + std::to_string(int(mode)));
      Debug::SetStackTraceLogType(c.type, mode);
      // Created anew for each pair, so exactly one entry is expected every time.
      LogCapture capture;
      c.log("entry text", nullptr);
      auto entries = capture.entries();
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].type, c.type);
      EXPECT_EQ(entries[0].message, "entry text");
      if (mode == StackTraceLogType::None) {
        EXPECT_EQ(entries[0].stackTrace, "");
        continue;
      }
      auto frames = Lines(entries[0].stackTrace);
      ASSERT_FALSE(frames.empty());
      // The logging code itself is left out: the top frame is the caller.
      EXPECT_NE(frames[0].find("EachLevelHonoursItsStackTraceMode"), std::string::npos) << frames[0];
      EXPECT_EQ(entries[0].stackTrace.find(Debug::kLogRoutineName), std::string::npos);
      // The C library calls main, so its frame sits below main in a Full trace and must be missing
      // from a ScriptOnly one.
      bool system_frame = entries[0].stackTrace.find("libc.so") != std::string::npos;
      EXPECT_EQ(system_frame, mode == StackTraceLogType::Full) << entries[0].stackTrace;
      if (mode == StackTraceLogType::ScriptOnly) {
        EXPECT_NE(frames.back().find("main"), std::string::npos) << entries[0].stackTrace;
      }
    }
  }
}

// Kept out of line so that it has a frame of its own, whose name the test looks for.
[[gnu::noinline]] void ThrowFromDeepInside() { throw Exception("the board is gone"); }

// Covers four cases: an exception with its own stack, a nested one, a thrown int, and the None
// mode.
TEST_F(DebugTest, ExceptionsCarryTheirOwnStackAndTypeName) {
  LogCapture capture;
  try {
    ThrowFromDeepInside();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }
  try {
    try {
      throw std::out_of_range("index 7");
    } catch (...) {
      // Thrown while out_of_range is being handled, so that one becomes the inner exception. The
      // library wraps the outer type, and the expected message shows the wrapper is stripped.
      std::throw_with_nested(std::runtime_error("loading the map"));
    }
  } catch (...) {
    Debug::LogException(std::current_exception());
  }
  try {
    // An int has neither a type name nor a text that the log can read, which leads to the fixed
    // message "Unknown exception".
    throw 42;
  } catch (...) {
    Debug::LogException(std::current_exception());
  }
  Debug::SetStackTraceLogType(LogType::Exception, StackTraceLogType::None);
  Debug::LogException(std::runtime_error("quiet"));

  auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 4u);
  for (const auto& e : entries) EXPECT_EQ(e.type, LogType::Exception);
  EXPECT_EQ(entries[0].message, "ostrel.Exception: the board is gone");
  // The throw site, not the catch site, is on top.
  EXPECT_NE(Lines(entries[0].stackTrace).at(0).find("ThrowFromDeepInside"), std::string::npos)
      << entries[0].stackTrace;
  EXPECT_EQ(entries[1].message, "std.runtime_error: loading the map ---> std.out_of_range: index 7");
  // A standard exception records no stack, so the entry shows where it was logged: this test's
  // body.
  EXPECT_NE(entries[1].stackTrace.find("ExceptionsCarryTheirOwnStackAndTypeName"), std::string::npos);
  EXPECT_EQ(entries[2].message, "Unknown exception");
  EXPECT_EQ(entries[3].message, "std.runtime_error: quiet");
  EXPECT_EQ(entries[3].stackTrace, "");
}

TEST_F(DebugTest, LinesGoToTheLogFileWithContextAndIndentedStack) {
  // The process id keeps runs at the same time apart.
  std::string path = "/tmp/svc/debug_test_" + std::to_string(getpid()) + "/logs/Player.log";
  // Removes the folder two levels above the file, so SetLogFile has to create both missing levels.
  std::filesystem::remove_all(std::filesystem::path(path).parent_path().parent_path());
  ASSERT_TRUE(Debug::SetLogFile(path));
  EXPECT_EQ(Application::consoleLogPath(), path);
  Object board("Board");
  {
    LogCapture capture;
    Debug::LogWarning("tile missing", &board);
    // Without a stack the next entry takes a single line, which lets the check on lines.back()
    // find it.
    Debug::SetStackTraceLogType(LogType::Log, StackTraceLogType::None);
    Debug::Log("plain");
    EXPECT_EQ(capture.entries().at(0).message, "tile missing");  // listeners get it as given
  }
  ASSERT_TRUE(Debug::SetLogFile(""));
  {
    LogCapture mute;
    Debug::Log("not in the file");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  auto lines = Lines(text.str());
  // Three is the least possible: the warning, at least one stack line, and the plain entry.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[Warning] tile missing (context: Board)");
  EXPECT_EQ(lines[1].rfind("  ", 0), 0u);
  EXPECT_NE(lines[1].find("LinesGoToTheLogFileWithContextAndIndentedStack"), std::string::npos);
  EXPECT_EQ(lines.back(), "[Log] plain");
  EXPECT_EQ(text.str().find("not in the file"), std::string::npos);
  // The file is created with mode 0600, so other users get no read permission.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
}

TEST_F(DebugTest, ThreadedListenersRunOnTheWritingThreadAndLinesStayWhole) {
  std::string path = "/tmp/svc/debug_threads_" + std::to_string(getpid()) + ".log";
  std::filesystem::remove(path);
  ASSERT_TRUE(Debug::SetLogFile(path));
  // With no stack, each entry is one line, and the lines in the file can be counted against the
  // calls.
  Debug::SetStackTraceLogType(LogType::Log, StackTraceLogType::None);
  // The listener runs on eight threads at once, and the log does not serialise its calls.
  std::mutex mutex;
  std::vector<std::thread::id> seen;
  LogCapture capture;
  int id = Application::AddLogMessageReceivedThreaded(
      [&](const std::string& message, const std::string&, LogType) {
        // Leaves out entries from elsewhere, so `seen` holds only the workers' calls.
        if (message.rfind("worker", 0) != 0) return;
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(std::this_thread::get_id());
      });
  std::vector<std::thread> threads;
  // Sized in advance: each worker writes its own slot, and the slots are read only after the join.
  std::vector<std::thread::id> ids(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &ids] {
      ids[t] = std::this_thread::get_id();
      for (int i = 0; i < 200; ++i) Debug::Log("worker " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& t : threads) t.join();
  Application::RemoveLogMessageReceivedThreaded(id);
  Debug::SetLogFile("");

  // 8 threads with 200 entries each.
  EXPECT_EQ(capture.Count(LogType::Log), 1600u);
  ASSERT_EQ(seen.size(), 1600u);
  for (auto tid : seen) {
    EXPECT_NE(tid, std::this_thread::get_id());
    EXPECT_NE(std::find(ids.begin(), ids.end(), tid), ids.end());
  }
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // Two entries mixed together would break this prefix on some line or change the total of 1600
    // below.
    ASSERT_EQ(line.rfind("[Log] worker ", 0), 0u) << line;
  }
  EXPECT_EQ(lines, 1600);
}

TEST_F(DebugTest, MainThreadListenersGetOtherThreadsEntriesOnDispatch) {
  // Makes the test's thread the main one; otherwise "from main" would be queued rather than
  // delivered at once.
  MainThread::Set();
  std::vector<std::string> got;
  std::vector<bool> on_main;
  LogCapture capture;
  int id = Application::AddLogMessageReceived(
      [&](const std::string& message, const std::string& stack, LogType type) {
        got.push_back(message + "/" + LogTypeName(type) + (stack.empty() ? "" : "+stack"));
        on_main.push_back(MainThread::IsCurrent());
      });
  Debug::LogError("from main");
  ASSERT_EQ(got.size(), 1u);  // at once on the main thread
  std::thread worker([] {
    Debug::LogWarning("first from worker");
    Debug::Log("second from worker");
    Application::DispatchMainThreadLog();  // ignored off the main thread
  });
  worker.join();
  // The worker's entries are still queued, and its own dispatch call left them there.
  EXPECT_EQ(got.size(), 1u);
  Application::DispatchMainThreadLog();
  Application::DispatchMainThreadLog();  // the queue is empty now
  Application::RemoveLogMessageReceived(id);
  // Logged with the listener gone; the following dispatch must not bring it into `got`.
  std::thread([] { Debug::Log("after removal"); }).join();
  Application::DispatchMainThreadLog();

  EXPECT_EQ(got, (std::vector<std::string>{"from main/Error+stack", "first from worker/Warning+stack",
                                           "second from worker/Log+stack"}));
  for (bool b : on_main) EXPECT_TRUE(b);
}

// With this thread as the main one, "original" calls the threaded listener, whose warning calls
// the main listener; the line that one logs skips the threaded listener, still active. Then
// "original" itself reaches the main listener, whose second line does reach the threaded one. That
// makes two calls of each.
TEST_F(DebugTest, ReentrantListenerDoesNotReceiveItsOwnEntries) {
  LogCapture capture;
  int calls = 0;
  int id = 0;
  id = Application::AddLogMessageReceivedThreaded([&](const std::string& message, const std::string&, LogType) {
    ++calls;
    Debug::LogWarning("listener saw: " + message);  // would recurse forever if delivered back
  });
  int main_calls = 0;
  int main_id = Application::AddLogMessageReceived([&](const std::string&, const std::string&, LogType) {
    ++main_calls;
    Debug::Log("main listener logs too");
  });
  Debug::LogError("original");
  Application::RemoveLogMessageReceivedThreaded(id);
  Application::RemoveLogMessageReceived(main_id);
  Debug::LogError("after removal");

  EXPECT_EQ(calls, 2);  // "original" and the main listener's line
  EXPECT_TRUE(capture.Contains(LogType::Warning, "listener saw: original"));
  EXPECT_TRUE(capture.Contains(LogType::Warning, "listener saw: main listener logs too"));
  EXPECT_GE(main_calls, 1);
  EXPECT_LE(main_calls, 3);
}

// The exception must not reach the code that logs. It becomes an Error entry for the other
// listeners, and the one that failed is not called for it.
TEST_F(DebugTest, ListenerThatThrowsDoesNotStopLogging) {
  LogCapture capture;
  int id = Application::AddLogMessageReceivedThreaded(
      [](const std::string&, const std::string&, LogType) { throw std::runtime_error("bad listener"); });
  Debug::Log("still logged");
  Application::RemoveLogMessageReceivedThreaded(id);
  EXPECT_TRUE(capture.Contains(LogType::Log, "still logged"));
  EXPECT_TRUE(capture.Contains(LogType::Error, "A log listener failed: bad listener"));
}

// Captures can be nested: both receive the failed assertion, and the console setting returns only
// when the outer one ends.
TEST_F(DebugTest, CaptureRestoresConsoleSetting) {
  Debug::SetConsoleOutput(true);
  {
    LogCapture outer;
    EXPECT_FALSE(Debug::consoleOutput());
    {
      LogCapture inner(false);
      Debug::Assert(1 + 1 == 3, "arithmetic");
      // A true condition writes nothing, so both counts stay at 1.
      Debug::Assert(true, "never");
      EXPECT_EQ(inner.Count(LogType::Assert), 1u);
    }
    EXPECT_EQ(outer.Count(LogType::Assert), 1u);
  }
  EXPECT_TRUE(Debug::consoleOutput());
}

}  // namespace
}  // namespace ostrel
