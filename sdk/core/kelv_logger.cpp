/*
 * Filters messages by severity, formats the accepted ones into one line and hands it to an
 * installed sink or, without one, to the engine log. The threshold is the global level if one is
 * set, otherwise the calling thread's own level, whose default depends on the debug-build flag.
 * Looking up the level passes through a one-time setup that also logs an announcement by the same
 * route. Levels and flags can be read without a lock, while the clock and sink hooks share a
 * mutex.
 */
#include "sdk/core/kelv_logger.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <typeinfo>

#include "platform/engine/core/type_name.h"

namespace KelvaneNet::Utils {

namespace {

using Severity = KelvLogger::Severity;

// Stands for no global level inside a plain atomic int, so it must not equal the number of a
// severity.
constexpr int kUnset = -1;

struct State {
  std::atomic<int> globalLevel{kUnset};
  std::atomic<bool> isDebugBuild{false};
  std::atomic<bool> testMode{false};
  // Guards clock and sink: a std::function must not be copied while another thread assigns it.
  std::mutex hooksMutex;
  KelvLogger::Clock clock;
  KelvLogger::Sink sink;
};

State& GetState() {
  // Built on first use, so logging from another file's static initializer still finds its state.
  static State state;
  return state;
}

thread_local std::optional<Severity> tThreadLevel;

std::once_flag gInitOnce;
std::atomic<bool> gAnnounced{false};

// Static state is set up once, in the order the logger documents, and the
// logger then announces itself (dropped by the level test in release builds).
State& Initialized() {
  State& s = GetState();
  std::call_once(gInitOnce, [&s] {
    s.globalLevel = kUnset;
    s.isDebugBuild = ostrel::Debug::isDebugBuild();
    s.testMode = false;
  });
  // The flag is set before logging because Info and LogLevel come back into this function, and the
  // second pass must skip the announcement. It also stays outside call_once, where such a re-entry
  // would deadlock.
  if (!gAnnounced.exchange(true)) {
    Hashtable extras = Hashtable::object();
    extras["IsDebugBuild"] = s.isDebugBuild.load();
    extras["LogLevel"] = KelvLogger::LogLevel();
    KelvLogger::Info(KelvLogger::_kModuleName, std::string_view("KelvLogger initialized"), extras);
  }
  return s;
}

Severity DefaultThreadLevel(const State& s) { return s.isDebugBuild ? Severity::Debug : Severity::Warning; }

// In test mode Error and Fatal reach the engine as warnings. Only the engine's log type changes:
// the line itself still names the original severity.
ostrel::LogType EngineType(Severity severity, bool testMode) {
  switch (severity) {
    case Severity::Notice:
    case Severity::Warning:
      return ostrel::LogType::Warning;
    case Severity::Error:
    case Severity::Fatal:
      return testMode ? ostrel::LogType::Warning : ostrel::LogType::Error;
    default:
      return ostrel::LogType::Log;
  }
}

// The typeid of a reference to a polymorphic object gives its dynamic type, so a derived exception
// is named as itself.
std::string DescribeType(const std::exception& e) { return ostrel::TypeNameOf(typeid(e)); }

}  // namespace

const char* KelvLogger::SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Trace: return "Trace";
    case Severity::Debug: return "Debug";
    case Severity::Info: return "Info";
    case Severity::Notice: return "Notice";
    case Severity::Warning: return "Warning";
    case Severity::Error: return "Error";
    case Severity::Fatal: return "Fatal";
  }
  // Reached only by a number cast to Severity that matches no enumerator.
  return "Unknown";
}

// Found by the JSON library when a severity is assigned to a JSON value, so extras hold the name,
// such as Warning, instead of a number.
void to_json(nlohmann::ordered_json& json, KelvLogger::Severity severity) { json = KelvLogger::SeverityName(severity); }
void to_json(nlohmann::json& json, KelvLogger::Severity severity) { json = KelvLogger::SeverityName(severity); }

// Defines the plain and the lazy overload for one severity; a new severity needs a line in the
// list below as well as its enumerator.
#define KELV_SEVERITY_FORMS(Name)                                                                      \
  void KelvLogger::Name(std::string_view module, std::string_view message, const Hashtable& extras) {  \
    Log(Severity::Name, module, message, extras);                                                      \
  }                                                                                                    \
  void KelvLogger::Name(std::string_view module, const LazyString& message, const Hashtable& extras) { \
    Log(Severity::Name, module, message, extras);                                                      \
  }
KELV_SEVERITY_FORMS(Trace)
KELV_SEVERITY_FORMS(Debug)
KELV_SEVERITY_FORMS(Info)
KELV_SEVERITY_FORMS(Notice)
KELV_SEVERITY_FORMS(Warning)
KELV_SEVERITY_FORMS(Error)
KELV_SEVERITY_FORMS(Fatal)
#undef KELV_SEVERITY_FORMS

void KelvLogger::Log(Severity severity, std::string_view module, std::string_view message, const Hashtable& extras) {
  if (CanLog(severity)) _Log(severity, module, message, extras);
}

void KelvLogger::Log(Severity severity, std::string_view module, const LazyString& message, const Hashtable& extras) {
  // Tested before the callable runs, so a dropped message costs nothing to build. An empty
  // callable logs an empty text.
  if (!CanLog(severity)) return;
  std::string text = message ? message() : std::string();
  _Log(severity, module, text, extras);
}

// Compares enumerator numbers, so Severity must be declared in rising order for the threshold to
// work.
bool KelvLogger::CanLog(Severity severity) { return static_cast<int>(severity) >= static_cast<int>(LogLevel()); }

KelvLogger::Severity KelvLogger::LogLevel() {
  State& s = Initialized();
  // Read once into a local, so a change from another thread cannot slip the unset marker in
  // between the test and the cast.
  int global = s.globalLevel.load();
  if (global != kUnset) return static_cast<Severity>(global);
  return ThreadLogLevel();
}

std::optional<KelvLogger::Severity> KelvLogger::GlobalLogLevel() {
  Initialized();
  int global = GetState().globalLevel.load();
  if (global == kUnset) return std::nullopt;
  return static_cast<Severity>(global);
}

void KelvLogger::SetGlobalLogLevel(std::optional<Severity> level) {
  Initialized();
  GetState().globalLevel = level ? static_cast<int>(*level) : kUnset;
}

KelvLogger::Severity KelvLogger::ThreadLogLevel() {
  // The default is stored at the thread's first lookup, so a later SetIsDebugBuild does not alter
  // the level of a thread that has already asked.
  if (!tThreadLevel) tThreadLevel = DefaultThreadLevel(Initialized());
  return *tThreadLevel;
}

// Has no visible effect while a global level is set, since LogLevel looks at that first.
void KelvLogger::SetThreadLogLevel(Severity level) { tThreadLevel = level; }

bool KelvLogger::IsDebugBuild() { return Initialized().isDebugBuild; }
void KelvLogger::SetIsDebugBuild(bool value) { Initialized().isDebugBuild = value; }
bool KelvLogger::EnableTestMode() { return Initialized().testMode; }
void KelvLogger::SetEnableTestMode(bool value) { Initialized().testMode = value; }

void KelvLogger::SetClock(Clock clock) {
  // Uses the bare state without triggering the announcement, so a sink installed before any
  // logging also receives that first line.
  State& s = GetState();
  std::lock_guard lock(s.hooksMutex);
  s.clock = std::move(clock);
}

void KelvLogger::SetSink(Sink sink) {
  State& s = GetState();
  std::lock_guard lock(s.hooksMutex);
  s.sink = std::move(sink);
}

std::string KelvLogger::FormatTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Ticks of 100 ns, floored so that times before 1970 still format correctly.
  const auto ticks = floor<duration<int64_t, std::ratio<1, 10'000'000>>>(time.time_since_epoch());
  const auto secs = floor<seconds>(ticks);
  // Never negative, thanks to the floor. One tick before 1970 gives second -1 and fraction
  // 9999999, and so prints as 1969-12-31T23:59:59.9999999Z.
  const int64_t fraction = (ticks - secs).count();
  const auto days = floor<std::chrono::days>(secs);
  const year_month_day ymd{sys_days{days}};
  const hh_mm_ss<seconds> hms{secs - days};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%07lldZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(hms.hours().count()), static_cast<long long>(hms.minutes().count()),
                static_cast<long long>(hms.seconds().count()), static_cast<long long>(fraction));
  return buf;
}

std::string KelvLogger::FormatLine(std::chrono::system_clock::time_point time, Severity severity,
                                   std::string_view module, std::string_view message, const Hashtable& extras) {
  std::string line;
  // The fixed part needs at most 42 characters: 28 for the time, 7 for brackets and blank, 7 for
  // the longest severity name. Extras are not counted and may make the string grow.
  line.reserve(48 + module.size() + message.size());
  line += '[';
  line += FormatTime(time);
  line += "][";
  line += SeverityName(severity);
  line += "][";
  line += module;
  line += "] ";
  line += message;
  // Null and empty extras add nothing, not even the separating blank.
  if (!extras.is_null() && !extras.empty()) {
    line += ' ';
    // Invalid UTF-8 in an extra value is replaced rather than thrown.
    line += extras.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  return line;
}

void KelvLogger::_Log(Severity severity, std::string_view module, std::string_view message, const Hashtable& extras) {
  State& s = Initialized();
  Clock clock;
  Sink sink;
  {
    // The hooks are copied under the lock and called after it is released, so a sink may log or
    // replace a hook without deadlocking.
    std::lock_guard lock(s.hooksMutex);
    clock = s.clock;
    sink = s.sink;
  }
  const auto now = clock ? clock() : std::chrono::system_clock::now();
  const std::string line = FormatLine(now, severity, module, message, extras);
  const ostrel::LogType type = EngineType(severity, s.testMode);
  if (sink) {
    sink(type, line);
    // A sink replaces the engine log; the line does not go to both.
    return;
  }
  switch (type) {
    case ostrel::LogType::Warning: ostrel::Debug::LogWarning(line); break;
    case ostrel::LogType::Error: ostrel::Debug::LogError(line); break;
    default: ostrel::Debug::Log(line); break;
  }
}

void KelvLogger::LogException(const std::exception& exception, std::string_view module, Severity severity) {
  // Log tests the level again, but testing here avoids unwrapping an exception whose line would be
  // dropped.
  if (!CanLog(severity)) return;
  Hashtable extras = Hashtable::object();
  extras["type"] = DescribeType(exception);
  extras["message"] = exception.what();
  std::string innerType;
  std::string innerMessage;
  // Only one level of nesting is unwrapped. The stored pointer is null if the exception was made
  // while no other was being handled.
  if (const auto* nested = dynamic_cast<const std::nested_exception*>(&exception);
      nested != nullptr && nested->nested_ptr()) {
    try {
      // An exception_ptr cannot be inspected directly, so it is thrown again and caught here at
      // once.
      std::rethrow_exception(nested->nested_ptr());
    } catch (const std::exception& inner) {
      innerType = DescribeType(inner);
      innerMessage = inner.what();
    } catch (...) {
      innerType = "unknown";
    }
  }
  // Written even when there is no inner exception, so each of these lines carries the same keys,
  // with empty strings for what is absent.
  extras["inner_type"] = innerType;
  extras["inner_message"] = innerMessage;
  const auto* withStack = dynamic_cast<const ostrel::Exception*>(&exception);
  extras["stack"] = withStack ? withStack->StackTrace() : std::string();
  Log(severity, module, std::string_view("Inner Exception"), extras);
}

void KelvLogger::LogException(std::exception_ptr exception, std::string_view module, Severity severity) {
  if (!exception) return;
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    LogException(e, module, severity);
  } catch (...) {
    // Something other than a std::exception was thrown, such as an int: it has no text to read,
    // but the line keeps the five keys of the other overload.
    Hashtable extras = Hashtable::object();
    extras["type"] = "unknown";
    extras["message"] = "";
    extras["inner_type"] = "";
    extras["inner_message"] = "";
    extras["stack"] = "";
    Log(severity, module, std::string_view("Inner Exception"), extras);
  }
}

}  // namespace KelvaneNet::Utils
