/*
 * Passes log entries to the engine log, changing a level's stack-trace mode only for the length of
 * one write. Messages of all three levels end in Write, where a ModeSwap sets the mode and its
 * destructor restores it. Exceptions go straight to the engine without a swap. The mode belongs to
 * the engine and is shared by all callers, which is why it must be put back.
 */
#include "foundation/moskdebug.h"

namespace MOSK::Common {

namespace {

// Puts a level's stack-trace mode back however the write ends.
class ModeSwap {
 public:
  // The old mode is read in the initialiser list, before the body overwrites it.
  ModeSwap(ostrel::LogType type, ostrel::StackTraceLogType mode)
      : type_(type), saved_(ostrel::Debug::GetStackTraceLogType(type)) {
    ostrel::Debug::SetStackTraceLogType(type, mode);
  }
  ~ModeSwap() { ostrel::Debug::SetStackTraceLogType(type_, saved_); }
  // A copy would restore the mode a second time, so copying is ruled out.
  ModeSwap(const ModeSwap&) = delete;
  ModeSwap& operator=(const ModeSwap&) = delete;

 private:
  ostrel::LogType type_;
  ostrel::StackTraceLogType saved_;
};

}  // namespace

void MOSKDebug::Log(const Message& message, Context context, StackTraceLogType mode) {
  Write(ostrel::LogType::Log, message.text(), context, mode);
}

void MOSKDebug::LogWarning(const Message& message, Context context, StackTraceLogType mode) {
  Write(ostrel::LogType::Warning, message.text(), context, mode);
}

// Passing the level's current mode makes the later swap change nothing.
void MOSKDebug::LogError(const Message& message) { LogError(message, nullptr, ErrorMode()); }
void MOSKDebug::LogError(const Message& message, Context context) {
  LogError(message, context, ErrorMode());
}
void MOSKDebug::LogError(const Message& message, StackTraceLogType mode) {
  LogError(message, nullptr, mode);
}
void MOSKDebug::LogError(const Message& message, Context context, StackTraceLogType mode) {
  Write(ostrel::LogType::Error, message.text(), context, mode);
}

void MOSKDebug::LogException(const std::exception& exception, Context context) {
  ostrel::Debug::LogException(exception, context);
}

void MOSKDebug::LogException(std::exception_ptr exception, Context context) {
  ostrel::Debug::LogException(std::move(exception), context);
}

MOSKDebug::StackTraceLogType MOSKDebug::ErrorMode() {
  return ostrel::Debug::GetStackTraceLogType(ostrel::LogType::Error);
}

std::string MOSKDebug::FormatMessage(std::string_view format, const std::vector<ostrel::FormatArg>& args) {
  try {
    return ostrel::Format(format, args);
  } catch (const ostrel::FormatError& e) {
    // For "value {5}" with one argument the entry begins with "value {5} [format error: ".
    return std::string(format) + " [format error: " + e.what() + "]";
  }
}

void MOSKDebug::Write(ostrel::LogType type, std::string_view message, Context context,
                      StackTraceLogType mode) {
  // Must be a named local: a temporary would restore the mode before the message is written.
  ModeSwap swap(type, mode);
  ostrel::Debug::LogMessage(type, message, context);
}

}  // namespace MOSK::Common
