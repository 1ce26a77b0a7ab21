#pragma once
// The game's log facade over the engine log.
//
// Errors and exceptions are always written. Information and warning entries
// are written only by the overloads that take both a context and a stack-trace
// mode; the shorter ones do nothing, so that stray diagnostics stay out of the
// log unless a caller asks for them explicitly.
//
// Every overload that takes a mode (and through them every error overload)
// swaps the level's stack-trace mode for the one call and restores it after.

#include <exception>
#include <string>
#include <string_view>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "platform/engine/core/debug.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/object.h"

namespace MOSK::Common {

// A format text: anything that reads as text, but not a null pointer (so that
// a null context is never taken for a format).
template <typename F>
concept FormatText = std::is_convertible_v<const F&, std::string_view> &&
                     !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t>;

class MOSKDebug {
 public:
  using StackTraceLogType = ostrel::StackTraceLogType;
  using Context = const ostrel::Object*;

  // Any value with a text form: texts, numbers, booleans, characters.
  class Message {
   public:
    Message(std::string_view text) : text_(text) {}  // NOLINT: implicit on purpose
    Message(const std::string& text) : text_(text) {}  // NOLINT
    Message(const char* text) : text_(text != nullptr ? text : "Null") {}  // NOLINT
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
    Message(T value) : text_(ostrel::FormatValue(ostrel::FormatArg(value))) {}  // NOLINT
    const std::string& text() const { return text_; }

   private:
    std::string text_;
  };

  // --- Information ----------------------------------------------------------
  static void Log(const Message&) {}
  static void Log(const Message&, Context) {}
  static void Log(const Message&, StackTraceLogType) {}
  static void Log(const Message& message, Context context, StackTraceLogType mode);

  template <FormatText F, typename... A>
  static void LogFormat(const F&, const A&...) {}
  template <FormatText F, typename... A>
  static void LogFormat(StackTraceLogType, const F&, const A&...) {}
  template <FormatText F, typename... A>
  static void LogFormat(Context, const F&, const A&...) {}
  template <FormatText F, typename... A>
  static void LogFormat(Context context, StackTraceLogType mode, const F& format,
                        const A&... args) {
    Write(ostrel::LogType::Log, FormatMessage(format, {ostrel::FormatArg(args)...}), context, mode);
  }

  // --- Warnings -------------------------------------------------------------
  static void LogWarning(const Message&) {}
  static void LogWarning(const Message&, Context) {}
  static void LogWarning(const Message&, StackTraceLogType) {}
  static void LogWarning(const Message& message, Context context, StackTraceLogType mode);

  template <FormatText F, typename... A>
  static void LogWarningFormat(const F&, const A&...) {}
  template <FormatText F, typename... A>
  static void LogWarningFormat(StackTraceLogType, const F&, const A&...) {}
  template <FormatText F, typename... A>
  static void LogWarningFormat(Context, const F&, const A&...) {}
  template <FormatText F, typename... A>
  static void LogWarningFormat(Context context, StackTraceLogType mode, const F& format,
                               const A&... args) {
    Write(ostrel::LogType::Warning, FormatMessage(format, {ostrel::FormatArg(args)...}), context,
          mode);
  }

  // --- Errors (always written) ----------------------------------------------
  static void LogError(const Message& message);
  static void LogError(const Message& message, Context context);
  static void LogError(const Message& message, StackTraceLogType mode);
  static void LogError(const Message& message, Context context, StackTraceLogType mode);

  template <FormatText F, typename... A>
  static void LogErrorFormat(const F& format, const A&... args) {
    LogErrorFormat(Context{nullptr}, ErrorMode(), format, args...);
  }
  template <FormatText F, typename... A>
  static void LogErrorFormat(StackTraceLogType mode, const F& format, const A&... args) {
    LogErrorFormat(Context{nullptr}, mode, format, args...);
  }
  template <FormatText F, typename... A>
  static void LogErrorFormat(Context context, const F& format, const A&... args) {
    LogErrorFormat(context, ErrorMode(), format, args...);
  }
  template <FormatText F, typename... A>
  static void LogErrorFormat(Context context, StackTraceLogType mode, const F& format,
                             const A&... args) {
    Write(ostrel::LogType::Error, FormatMessage(format, {ostrel::FormatArg(args)...}), context, mode);
  }

  // --- Exceptions -------------------------------------------------------------
  // Written with the exception's own stack when it recorded one.
  static void LogException(const std::exception& exception, Context context = nullptr);
  static void LogException(std::exception_ptr exception, Context context = nullptr);

 private:
  static StackTraceLogType ErrorMode();
  // A malformed format is written as it stands with the reason appended, so a
  // faulty log call never takes its caller down.
  static std::string FormatMessage(std::string_view format, const std::vector<ostrel::FormatArg>& args);
  static void Write(ostrel::LogType type, std::string_view message, Context context,
                    StackTraceLogType mode);
};

}  // namespace MOSK::Common
