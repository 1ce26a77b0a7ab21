#pragma once
// The SDK's levelled logger. Every SDK class reports through it under a module
// name; a message below the level in force is dropped before anything is
// formatted. Emitted lines read
//   [2021-03-04T05:06:07.1234567Z][Warning][KeyValueStore] message {"extra":1}
// and go to the engine log (the in-app console splits them again).

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/core/debug.h"

namespace KelvaneNet::Utils {

// Extra named values of a log line, and the tables Reflection builds. Keys keep
// their insertion order in the written line.
using Hashtable = nlohmann::ordered_json;

class KelvLogger {
 public:
  enum class Severity { Trace = 0, Debug = 1, Info = 2, Notice = 3, Warning = 4, Error = 5, Fatal = 6 };

  // Builds the message only when the line will be emitted.
  using LazyString = std::function<std::string()>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Receives each emitted line with the engine log type chosen for it.
  using Sink = std::function<void(ostrel::LogType type, const std::string& line)>;

  static const char* SeverityName(Severity severity);

  static void Trace(std::string_view module, std::string_view message, const Hashtable& extras = {});
  static void Debug(std::string_view module, std::string_view message, const Hashtable& extras = {});
  static void Info(std::string_view module, std::string_view message, const Hashtable& extras = {});
  static void Notice(std::string_view module, std::string_view message, const Hashtable& extras = {});
  static void Warning(std::string_view module, std::string_view message, const Hashtable& extras = {});
  static void Error(std::string_view module, std::string_view message, const Hashtable& extras = {});
  static void Fatal(std::string_view module, std::string_view message, const Hashtable& extras = {});

  static void Trace(std::string_view module, const LazyString& message, const Hashtable& extras = {});
  static void Debug(std::string_view module, const LazyString& message, const Hashtable& extras = {});
  static void Info(std::string_view module, const LazyString& message, const Hashtable& extras = {});
  static void Notice(std::string_view module, const LazyString& message, const Hashtable& extras = {});
  static void Warning(std::string_view module, const LazyString& message, const Hashtable& extras = {});
  static void Error(std::string_view module, const LazyString& message, const Hashtable& extras = {});
  static void Fatal(std::string_view module, const LazyString& message, const Hashtable& extras = {});

  static void Log(Severity severity, std::string_view module, std::string_view message,
                  const Hashtable& extras = {});
  static void Log(Severity severity, std::string_view module, const LazyString& message,
                  const Hashtable& extras = {});

  static bool CanLog(Severity severity);

  // Logs "Inner Exception" with the extras type, message, inner_type,
  // inner_message and stack.
  static void LogException(const std::exception& exception, std::string_view module,
                           Severity severity = Severity::Error);
  static void LogException(std::exception_ptr exception, std::string_view module,
                           Severity severity = Severity::Error);

  // The global override when set, else the calling thread's own level.
  static Severity LogLevel();
  static std::optional<Severity> GlobalLogLevel();
  static void SetGlobalLogLevel(std::optional<Severity> level);
  // Created on a thread's first read: Debug in a development build, else Warning.
  static Severity ThreadLogLevel();
  static void SetThreadLogLevel(Severity level);

  static bool IsDebugBuild();
  static void SetIsDebugBuild(bool value);
  // Error and Fatal lines go to the engine's warning level while set.
  static bool EnableTestMode();
  static void SetEnableTestMode(bool value);

  // Tests inject a clock and a sink; an empty function restores the default
  // (the system clock, the engine log).
  static void SetClock(Clock clock);
  static void SetSink(Sink sink);

  // The line exactly as it is emitted (without the level test).
  static std::string FormatLine(std::chrono::system_clock::time_point time, Severity severity,
                                std::string_view module, std::string_view message, const Hashtable& extras);
  // Round-trip UTC form with seven fractional digits: 2021-03-04T05:06:07.1234567Z.
  static std::string FormatTime(std::chrono::system_clock::time_point time);

  static constexpr std::string_view _kModuleName = "KelvLogger";

 private:
  static void _Log(Severity severity, std::string_view module, std::string_view message, const Hashtable& extras);
};

// Severities are written by name in extra tables.
void to_json(nlohmann::ordered_json& json, KelvLogger::Severity severity);
void to_json(nlohmann::json& json, KelvLogger::Severity severity);

}  // namespace KelvaneNet::Utils
