#pragma once
// The engine log. Any thread may write. Each entry has a type, the message and
// a stack trace whose depth depends on the type's stack-trace mode. Entries go
// to standard error, to the log file when one is set, and to the listeners of
// `Application` (threaded ones on the writing thread, main-thread ones on the
// main thread; see application.h).

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class Object;

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

enum class StackTraceLogType { None = 0, ScriptOnly = 1, Full = 2 };

// "Error", "Assert", "Warning", "Log", "Exception".
const char* LogTypeName(LogType type);

// An exception that records the stack where it was made, so that a log entry
// for it shows the throw site rather than the place that caught it.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message);
  // The recorded stack, symbolised in the given mode (None gives "").
  std::string StackTrace(StackTraceLogType mode = StackTraceLogType::Full) const;
  const std::vector<void*>& frames() const { return frames_; }

 private:
  std::vector<void*> frames_;
};

class Debug {
 public:
  static void Log(std::string_view message, const Object* context = nullptr);
  static void LogWarning(std::string_view message, const Object* context = nullptr);
  static void LogError(std::string_view message, const Object* context = nullptr);
  static void LogAssertion(std::string_view message, const Object* context = nullptr);
  // The message is "<type name>: <what>" (nested exceptions appended as
  // " ---> <type>: <what>"); the stack is the exception's own when it is an
  // ostrel::Exception, else the stack of the logging call.
  static void LogException(const std::exception& e, const Object* context = nullptr);
  static void LogException(std::exception_ptr e, const Object* context = nullptr);
  // Logs at the given type (Exception entries are written like LogError text).
  static void LogMessage(LogType type, std::string_view message, const Object* context = nullptr);
  // Logs an Assert entry with the message when the condition is false.
  static void Assert(bool condition, std::string_view message = "Assertion failed",
                     const Object* context = nullptr);

  // Defaults: ScriptOnly for Log, Warning, Error and Assert; Full for Exception.
  static StackTraceLogType GetStackTraceLogType(LogType type);
  static void SetStackTraceLogType(LogType type, StackTraceLogType mode);

  // True in builds without NDEBUG unless changed (the command line may turn
  // development mode on in an optimised build).
  static bool isDebugBuild();
  static void SetIsDebugBuild(bool value);

  // Standard error output, on by default. Tests and benchmarks mute it.
  static void SetConsoleOutput(bool enabled);
  static bool consoleOutput();

  // Appends every line to the file (created with missing folders, flushed per
  // line). An empty path stops writing to a file. False when it cannot be opened.
  static bool SetLogFile(const std::string& path);
  static std::string logFile();

  // The stack of the caller of this function, in the given mode.
  static std::string CaptureStackTrace(StackTraceLogType mode);

  // Frames of the logging code itself are left out of stack traces; consoles
  // that look for the first frame outside logging code can also skip frames
  // containing this name.
  static constexpr std::string_view kLogRoutineName = "ostrel::Debug::";
};

namespace detail {
// Symbolises raw return addresses (most recent first) in the given mode.
std::string SymbolizeFrames(const std::vector<void*>& frames, StackTraceLogType mode);
}  // namespace detail

}  // namespace ostrel
