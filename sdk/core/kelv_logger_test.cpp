/*
 * Checks the logger, and the condition tester that reports through it, against a fixed clock and a
 * sink that stores emitted lines in memory. Logger and tester settings are process-wide statics,
 * so the fixture installs its own before each test and puts the defaults back afterwards. Tests of
 * the default level log from a fresh thread, because a thread's level is created at its first
 * read. Most others set the global override to Trace, which makes the level of the test thread
 * irrelevant.
 */
#include "sdk/core/kelv_logger.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/core/log_capture.h"
#include "sdk/core/kelv_tester.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Utils {
namespace {

using Severity = KelvLogger::Severity;
using namespace std::chrono;

// Ascending order matters: the level test builds its expected list in this order, and the engine
// level tables are indexed by the same positions.
constexpr Severity kAll[] = {Severity::Trace,   Severity::Debug, Severity::Info, Severity::Notice,
                             Severity::Warning, Severity::Error, Severity::Fatal};

struct Line {
  ostrel::LogType type;
  std::string text;
};

// The sink reaches lines_ through this, so it must not stay installed once the fixture object is
// gone.
class KelvLoggerTest : public testing::Test {
 protected:
  void SetUp() override {
    KelvLogger::LogLevel();  // the start-up line is written before the sink is installed
    // Tests switch the build flag freely; the saved value lets TearDown hand the next test the
    // original one.
    saved_debug_ = KelvLogger::IsDebugBuild();
    KelvLogger::SetSink([this](ostrel::LogType type, const std::string& line) {
      // The sink runs on whichever thread logs, and some tests log from a second thread.
      std::lock_guard lock(mutex_);
      lines_.push_back({type, line});
    });
    // 2021-03-04T05:06:07.1234567Z
    KelvLogger::SetClock([] {
      auto t = sys_days{year{2021} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
      // 123456700 ns is 1234567 steps of 100 ns, so all seven fractional digits carry a distinct
      // value. The casts are needed because the tick of system_clock differs between standard
      // libraries.
      return system_clock::time_point(duration_cast<system_clock::duration>(t.time_since_epoch()) +
                                      duration_cast<system_clock::duration>(nanoseconds{123456700}));
    });
  }
  // Undoes each static setting a test may have changed. The level of the test thread itself needs
  // no reset: SetThreadLogLevel is called only on short-lived threads.
  void TearDown() override {
    KelvLogger::SetSink({});
    KelvLogger::SetClock({});
    KelvLogger::SetGlobalLogLevel(std::nullopt);
    KelvLogger::SetEnableTestMode(false);
    KelvLogger::SetIsDebugBuild(saved_debug_);
    KelvTester::SetFailedConditionHandler({});
  }

  // Runs on a fresh thread, so that its level is created by the default rule.
  template <class F>
  void OnNewThread(F f) {
    std::thread t(f);
    // Joining before the return means every line has arrived, and that the lambda's references to
    // the caller's locals stay valid while it runs.
    t.join();
  }

  // Returns a copy taken under the lock, so the caller can index it without holding the mutex.
  std::vector<Line> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Guards lines_ against a logging thread. Tests read lines_ directly where no other thread is
  // running.
  std::mutex mutex_;
  std::vector<Line> lines_;
  bool saved_debug_ = false;
};

// Each row sends all seven severities through a new thread. With a debug build and no override,
// for example, Trace is dropped and Debug to Fatal pass, giving six lazy calls and six lines.
TEST_F(KelvLoggerTest, LevelTableForBuildsAndOverride) {
  struct Case {
    bool debugBuild;
    std::optional<Severity> global;
    Severity lowestEmitted;
  } cases[] = {
      {false, std::nullopt, Severity::Warning},
      {true, std::nullopt, Severity::Debug},
      {false, Severity::Trace, Severity::Trace},
      {true, Severity::Error, Severity::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "debug " << c.debugBuild << " global "
                                    << (c.global ? KelvLogger::SeverityName(*c.global) : "unset"));
    // The flag has to be set before the thread starts, since the thread's default level is derived
    // from it.
    KelvLogger::SetIsDebugBuild(c.debugBuild);
    KelvLogger::SetGlobalLogLevel(c.global);
    lines_.clear();
    std::vector<Severity> lazyCalled;
    OnNewThread([&] {
      for (Severity s : kAll) {
        KelvLogger::Log(s, "M", KelvLogger::LazyString([&lazyCalled, s] {
                          lazyCalled.push_back(s);
                          return std::string("x");
                        }));
      }
    });
    std::vector<Severity> expected;
    for (Severity s : kAll)
      if (s >= c.lowestEmitted) expected.push_back(s);
    // Equality covers both sides of the lazy contract: a dropped line never builds its message,
    // and an emitted one builds it exactly once.
    EXPECT_EQ(lazyCalled, expected);
    ASSERT_EQ(Lines().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NE(Lines()[i].text.find(std::string("][") + KelvLogger::SeverityName(expected[i]) + "]"),
                std::string::npos);
    }
  }
}

// Position i in both tables is the numeric value of the severity. Test mode changes only the last
// two, Error (5) and Fatal (6), from the engine's Error type to Warning.
TEST_F(KelvLoggerTest, EngineLevelPerSeverityAndTestMode) {
  KelvLogger::SetGlobalLogLevel(Severity::Trace);
  using T = ostrel::LogType;
  const T normal[] = {T::Log, T::Log, T::Log, T::Warning, T::Warning, T::Error, T::Error};
  const T testMode[] = {T::Log, T::Log, T::Log, T::Warning, T::Warning, T::Warning, T::Warning};
  for (bool test : {false, true}) {
    KelvLogger::SetEnableTestMode(test);
    lines_.clear();
    for (Severity s : kAll) KelvLogger::Log(s, "M", "x");
    // Stops the test here on a wrong count, because the loop below indexes seven entries.
    ASSERT_EQ(lines_.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lines_[i].type, test ? testMode[i] : normal[i]) << i;
  }
}

TEST_F(KelvLoggerTest, ThreadLevelsAreSeparateUnlessOverridden) {
  // Release rules give new threads the Warning level, which is what makes the Info line of the
  // second thread disappear.
  KelvLogger::SetIsDebugBuild(false);
  OnNewThread([] {
    // This level belongs to the current thread and ends with it.
    KelvLogger::SetThreadLogLevel(Severity::Trace);
    KelvLogger::Trace("A", "mine");
  });
  OnNewThread([] { KelvLogger::Info("B", "dropped"); });  // another thread keeps Warning
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].text.find("mine"), std::string::npos);

  KelvLogger::SetGlobalLogLevel(Severity::Trace);
  // The override outranks this thread's own Warning level, so the count rises from 1 to 2. Once it
  // is cleared, the next Trace is dropped and the count stays at 2.
  OnNewThread([] { KelvLogger::Trace("C", "everywhere"); });
  EXPECT_EQ(Lines().size(), 2u);
  KelvLogger::SetGlobalLogLevel(std::nullopt);
  OnNewThread([] { KelvLogger::Trace("C", "gone again"); });
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(KelvLoggerTest, ExactLineFormat) {
  KelvLogger::SetGlobalLogLevel(Severity::Trace);
  // A braced list of pairs whose first element is a string becomes a JSON object, here with the
  // single key requester.
  Hashtable one = {{"requester", "Popup"}};
  Hashtable nested = Hashtable::object();
  // "b" goes in before "a" to show that insertion order survives; a sorted table would write "a"
  // first.
  nested["b"] = 2;
  nested["a"] = Hashtable::array({1, "two", true, nullptr});
  // Goes through to_json for Severity, so the line shows "Warning" and not the number 4.
  nested["level"] = Severity::Warning;
  // The first two rows show that a null table and an empty object both add nothing after the
  // message. The row with empty texts keeps its brackets and the separating space.
  struct Case {
    Severity severity;
    std::string module;
    std::string message;
    Hashtable extras;
    std::string expected;
  } cases[] = {
      {Severity::Notice, "KeyValueStore", "x", {}, "[2021-03-04T05:06:07.1234567Z][Notice][KeyValueStore] x"},
      {Severity::Info, "M", "x", Hashtable::object(), "[2021-03-04T05:06:07.1234567Z][Info][M] x"},
      {Severity::Error, "M", "x", one, "[2021-03-04T05:06:07.1234567Z][Error][M] x {\"requester\":\"Popup\"}"},
      {Severity::Trace, "", "", {}, "[2021-03-04T05:06:07.1234567Z][Trace][] "},
      {Severity::Fatal, "M", "m", nested,
       "[2021-03-04T05:06:07.1234567Z][Fatal][M] m {\"b\":2,\"a\":[1,\"two\",true,null],\"level\":\"Warning\"}"},
  };
  for (const Case& c : cases) {
    lines_.clear();
    KelvLogger::Log(c.severity, c.module, c.message, c.extras);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].text, c.expected);
  }
}

TEST_F(KelvLoggerTest, TimeFormatting) {
  EXPECT_EQ(KelvLogger::FormatTime(system_clock::time_point{}), "1970-01-01T00:00:00.0000000Z");
  // 999999 microseconds fill six digits, so the seventh is written as a padding zero.
  auto t = sys_days{year{1999} / 12 / 31} + hours{23} + minutes{59} + seconds{59} + microseconds{999999};
  EXPECT_EQ(KelvLogger::FormatTime(time_point_cast<system_clock::duration>(t)), "1999-12-31T23:59:59.9999990Z");
  // Times before the epoch are negative counts, so the day has to be rounded down. Minus one
  // second lies in 1969-12-31, while division truncating toward zero would give 1970-01-01.
  EXPECT_EQ(KelvLogger::FormatTime(system_clock::time_point{} - seconds{1}), "1969-12-31T23:59:59.0000000Z");
}

TEST_F(KelvLoggerTest, LogExceptionWritesTypeMessageAndInner) {
  KelvLogger::SetGlobalLogLevel(Severity::Trace);
  try {
    try {
      throw std::invalid_argument("inner cause");
    } catch (...) {
      // Must run inside the catch block: it attaches the exception being handled to the new one.
      // The object thrown derives from both runtime_error and nested_exception, so the inner cause
      // can be reached from a plain std::exception reference.
      std::throw_with_nested(std::runtime_error("outer"));
    }
  } catch (const std::exception& e) {
    KelvLogger::LogException(e, "Mod", Severity::Warning);
  }
  ASSERT_EQ(lines_.size(), 1u);
  const std::string& line = lines_[0].text;
  // The value of type is left open because throw_with_nested throws a library-defined class, whose
  // name differs between standard libraries.
  EXPECT_NE(line.find("[Warning][Mod] Inner Exception {\"type\":"), std::string::npos) << line;
  EXPECT_NE(line.find("\"message\":\"outer\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"inner_type\":\"std.invalid_argument\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"inner_message\":\"inner cause\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"stack\":"), std::string::npos) << line;

  // An exception is subject to the level test like any other line: Error lies below Fatal, so the
  // count stays at 1.
  KelvLogger::SetGlobalLogLevel(Severity::Fatal);
  KelvLogger::LogException(std::runtime_error("x"), "Mod", Severity::Error);
  EXPECT_EQ(lines_.size(), 1u);
}

TEST_F(KelvLoggerTest, GoesToTheEngineLogWithoutASink) {
  // An empty function removes the fixture's sink and brings back the default route to the engine
  // log.
  KelvLogger::SetSink({});
  KelvLogger::SetGlobalLogLevel(Severity::Trace);
  ostrel::LogCapture capture;
  KelvLogger::Warning("KeyValueStore", "to the engine");
  KelvLogger::Error("KeyValueStore", "an error");
  KelvLogger::Info("KeyValueStore", "plain");
  EXPECT_TRUE(capture.Contains(ostrel::LogType::Warning, "[Warning][KeyValueStore] to the engine"));
  EXPECT_TRUE(capture.Contains(ostrel::LogType::Error, "[Error][KeyValueStore] an error"));
  EXPECT_TRUE(capture.Contains(ostrel::LogType::Log, "[Info][KeyValueStore] plain"));
}

// Records each toast as "title|message" and checks the display options the default handler passes
// every time.
class FakeToaster : public Foundation::IToaster {
 public:
  void InstantiateToaster(std::string_view title, std::string_view message, bool showClose, bool fit,
                          Foundation::ToasterAnchor anchor) override {
    toasts.push_back(std::string(title) + "|" + std::string(message));
    EXPECT_TRUE(showClose);
    EXPECT_TRUE(fit);
    EXPECT_EQ(anchor, Foundation::ToasterAnchor::TopLeft);
  }
  std::vector<std::string> toasts;
};

// Follows the default handler through a passing check, then failures in a release and a debug
// build, and last a fatal report.
TEST_F(KelvLoggerTest, TesterDefaultHandler) {
  FakeToaster toaster;
  Foundation::SdkServices::SetToaster(&toaster);
  KelvLogger::SetGlobalLogLevel(Severity::Trace);

  EXPECT_TRUE(KelvTester::Test(true, Severity::Error, "TableView", "never", 7));
  EXPECT_TRUE(lines_.empty());

  KelvLogger::SetIsDebugBuild(false);
  // The code is joined to the module with a dash, so TableView and 7 give TableView-7.
  EXPECT_FALSE(KelvTester::Test(false, Severity::Error, "TableView", "bad row", 7));
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].text.find("[Error][TableView-7] bad row"), std::string::npos) << lines_[0].text;
  EXPECT_TRUE(toaster.toasts.empty());  // no toasts in release builds

  KelvLogger::SetIsDebugBuild(true);
  EXPECT_FALSE(KelvTester::Test(false, Severity::Error, "TableView", "bad row"));
  EXPECT_NE(lines_.back().text.find("[Error][TableView] bad row"), std::string::npos);
  EXPECT_EQ(toaster.toasts, std::vector<std::string>{"TableView|bad row"});
  // Warnings are logged but never toasted, even in a debug build, so the toast count stays at 1.
  KelvTester::ReportWarning("W", "only logged");
  EXPECT_EQ(toaster.toasts.size(), 1u);

  try {
    // The handler logs and toasts before it throws, which is why the line and the toast can still
    // be checked after the catch.
    KelvTester::ReportFatal("Shell", "cannot go on", 42);
    ADD_FAILURE() << "no exception";
  } catch (const KelvTesterFatalError& e) {
    EXPECT_STREQ(e.what(), "Shell-42 - cannot go on");
  }
  EXPECT_NE(lines_.back().text.find("[Fatal][Shell-42] cannot go on"), std::string::npos);
  EXPECT_EQ(toaster.toasts.back(), "Shell-42|cannot go on");
  // The toaster is a local object, so its registration is withdrawn before it goes out of scope.
  Foundation::SdkServices::SetToaster(nullptr);
}

TEST_F(KelvLoggerTest, TesterLazyMessageAndReplacedHandler) {
  int built = 0;
  KelvLogger::LazyString lazy = [&] {
    ++built;
    return std::string("lazy");
  };
  std::vector<std::string> seen;
  // The handler refers to locals of this test; TearDown puts the default handler back before
  // another test runs.
  KelvTester::SetFailedConditionHandler(
      [&](Severity s, std::string_view module, std::string_view message, std::optional<int> code) {
        seen.push_back(std::string(KelvLogger::SeverityName(s)) + "|" + std::string(module) + "|" +
                       std::string(message) + "|" + (code ? std::to_string(*code) : "-"));
      });
  EXPECT_TRUE(KelvTester::Test(true, Severity::Fatal, "M", lazy));
  EXPECT_EQ(built, 0);
  // Returns false even for Fatal, because the exception comes from the default handler, which is
  // replaced here.
  EXPECT_FALSE(KelvTester::Test(false, Severity::Fatal, "M", lazy, 3));
  EXPECT_EQ(built, 1);
  KelvTester::ReportError("E", "err");
  EXPECT_EQ(seen, (std::vector<std::string>{"Fatal|M|lazy|3", "Error|E|err|-"}));
  EXPECT_TRUE(lines_.empty());  // the replacement handler does not log
}

}  // namespace
}  // namespace KelvaneNet::Utils
