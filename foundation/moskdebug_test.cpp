/*
 * Checks which log overloads write an entry, at what level and with what text, and that a
 * stack-trace mode passed to a call lasts for that call only. Each test catches the entries in a
 * LogCapture and inspects their count, text and stack trace. The modes are engine-wide, so the
 * fixture saves them before each test and puts them back after it.
 */
#include "foundation/moskdebug.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"

namespace MOSK::Common {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;
using Mode = ostrel::StackTraceLogType;

// Restores the engine's per-level modes after each test.
class MOSKDebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (LogType t : kTypes) saved_.push_back(ostrel::Debug::GetStackTraceLogType(t));
  }
  void TearDown() override {
    // saved_ was filled in the order of kTypes, so the same index pairs a level with its mode.
    for (size_t i = 0; i < kTypes.size(); ++i) ostrel::Debug::SetStackTraceLogType(kTypes[i], saved_[i]);
  }
  const std::vector<LogType> kTypes{LogType::Log, LogType::Warning, LogType::Error, LogType::Exception};
  std::vector<Mode> saved_;
  // As a fixture member the engine is built before SetUp and destroyed after TearDown, so it
  // exists while the modes are saved and restored.
  ostrel::Engine engine;
};

// Goes through every shape of the information, warning and error calls. Information and warnings
// count 0 unless both context and mode are given; errors count 1 in each shape.
TEST_F(MOSKDebugTest, OnlyTheFullInformationAndWarningOverloadsWrite) {
  ostrel::GameObject* go = ostrel::GameObject::Create("ctx");
  struct Case {
    const char* name;
    // Wrapping the call delays it until the loop has a capture in place.
    std::function<void()> call;
    size_t expected;
  };
  const std::vector<Case> cases = {
      {"Log(message)", [] { MOSKDebug::Log("m"); }, 0},
      {"Log(message, context)", [go] { MOSKDebug::Log("m", go); }, 0},
      {"Log(message, mode)", [] { MOSKDebug::Log("m", Mode::None); }, 0},
      {"Log(message, context, mode)", [go] { MOSKDebug::Log("m", go, Mode::None); }, 1},
      {"LogFormat(format)", [] { MOSKDebug::LogFormat("{0}", 1); }, 0},
      {"LogFormat(mode, format)", [] { MOSKDebug::LogFormat(Mode::None, "{0}", 1); }, 0},
      {"LogFormat(context, format)", [go] { MOSKDebug::LogFormat(go, "{0}", 1); }, 0},
      {"LogFormat(context, mode, format)", [go] { MOSKDebug::LogFormat(go, Mode::None, "{0}", 1); }, 1},
      {"LogWarning(message)", [] { MOSKDebug::LogWarning("m"); }, 0},
      {"LogWarning(message, context)", [go] { MOSKDebug::LogWarning("m", go); }, 0},
      {"LogWarning(message, mode)", [] { MOSKDebug::LogWarning("m", Mode::Full); }, 0},
      {"LogWarning(message, context, mode)", [go] { MOSKDebug::LogWarning("m", go, Mode::None); }, 1},
      {"LogWarningFormat(format)", [] { MOSKDebug::LogWarningFormat("{0}", 1); }, 0},
      {"LogWarningFormat(mode, format)", [] { MOSKDebug::LogWarningFormat(Mode::None, "{0}", 1); }, 0},
      {"LogWarningFormat(context, format)", [go] { MOSKDebug::LogWarningFormat(go, "{0}", 1); }, 0},
      {"LogWarningFormat(context, mode, format)",
       [go] { MOSKDebug::LogWarningFormat(go, Mode::None, "{0}", 1); }, 1},
      {"LogError(message)", [] { MOSKDebug::LogError("m"); }, 1},
      {"LogError(message, context)", [go] { MOSKDebug::LogError("m", go); }, 1},
      {"LogError(message, mode)", [] { MOSKDebug::LogError("m", Mode::None); }, 1},
      {"LogError(message, context, mode)", [go] { MOSKDebug::LogError("m", go, Mode::None); }, 1},
      {"LogErrorFormat(format)", [] { MOSKDebug::LogErrorFormat("{0}", 1); }, 1},
      {"LogErrorFormat(mode, format)", [] { MOSKDebug::LogErrorFormat(Mode::None, "{0}", 1); }, 1},
      {"LogErrorFormat(context, format)", [go] { MOSKDebug::LogErrorFormat(go, "{0}", 1); }, 1},
      {"LogErrorFormat(context, mode, format)", [go] { MOSKDebug::LogErrorFormat(go, Mode::None, "{0}", 1); }, 1},
  };
  for (const Case& c : cases) {
    // A new capture for each row makes the size count that row's entries alone.
    LogCapture log;
    c.call();
    EXPECT_EQ(log.size(), c.expected) << c.name;
  }
}

TEST_F(MOSKDebugTest, LevelsAndFormattedText) {
  LogCapture log;
  // The null first argument has to be taken as the context. FormatText excludes the null pointer
  // type, so it cannot be mistaken for a format.
  MOSKDebug::LogFormat(nullptr, Mode::None, "{0} of {1}", 3, "five");
  MOSKDebug::LogWarning("careful", nullptr, Mode::None);
  MOSKDebug::LogErrorFormat("Invalid index: {0}", 7);
  // The integer becomes a Message through the constructor for arithmetic types, which gives the
  // text "42".
  MOSKDebug::LogError(42);
  const auto e = log.entries();
  // An assertion rather than an expectation, because the checks below index up to entry 3.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].type, LogType::Log);
  EXPECT_EQ(e[0].message, "3 of five");
  EXPECT_EQ(e[1].type, LogType::Warning);
  EXPECT_EQ(e[2].type, LogType::Error);
  EXPECT_EQ(e[2].message, "Invalid index: 7");
  EXPECT_EQ(e[3].message, "42");
}

TEST_F(MOSKDebugTest, ExplicitModeAppliesToOneCallAndIsRestored) {
  // The level starts at a mode other than the one passed, so a missing restore would show in the
  // last check of this part.
  ostrel::Debug::SetStackTraceLogType(LogType::Error, Mode::ScriptOnly);
  LogCapture log;
  MOSKDebug::LogError("unreadable line", Mode::None);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log.entries()[0].stackTrace.empty());
  EXPECT_EQ(ostrel::Debug::GetStackTraceLogType(LogType::Error), Mode::ScriptOnly);

  // Without a mode the error level's own mode is used.
  log.Clear();
  // After the clear, entries count from 0 again: "plain" is 0, "traced" is 1 and the warning below
  // is 2.
  ostrel::Debug::SetStackTraceLogType(LogType::Error, Mode::None);
  MOSKDebug::LogError("plain");
  EXPECT_TRUE(log.entries()[0].stackTrace.empty());
  // The same call without a mode now records a stack, which shows that the level's mode is looked
  // up at each call.
  ostrel::Debug::SetStackTraceLogType(LogType::Error, Mode::Full);
  MOSKDebug::LogError("traced");
  EXPECT_FALSE(log.entries()[1].stackTrace.empty());

  // The warning level is swapped the same way and put back.
  ostrel::Debug::SetStackTraceLogType(LogType::Warning, Mode::Full);
  // Full is set but None is passed, so an empty stack proves the passed mode won, and the next
  // check that Full came back.
  MOSKDebug::LogWarning("w", nullptr, Mode::None);
  EXPECT_TRUE(log.entries()[2].stackTrace.empty());
  EXPECT_EQ(ostrel::Debug::GetStackTraceLogType(LogType::Warning), Mode::Full);
}

TEST_F(MOSKDebugTest, MalformedFormatIsWrittenNotThrown) {
  LogCapture log;
  // The format asks for argument 5 while only argument 0 exists. The formatting error is caught
  // inside the facade and the format text is logged with the reason after it.
  EXPECT_NO_THROW(MOSKDebug::LogErrorFormat("value {5}", 1));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log.Contains(LogType::Error, "value {5}"));
}

TEST_F(MOSKDebugTest, ExceptionsAreLoggedAtExceptionLevel) {
  LogCapture log;
  // Exceptions bypass the error path, so exactly one entry is expected, at the exception level and
  // carrying the text of what().
  MOSKDebug::LogException(std::runtime_error("broken save"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.entries()[0].type, LogType::Exception);
  EXPECT_TRUE(log.Contains("broken save"));
}

}  // namespace
}  // namespace MOSK::Common
