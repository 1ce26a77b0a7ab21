/*
 * Turns off console output and stack traces for the five log types listed, so one call at start-up
 * covers the inputs that follow.
 */
#include "fuzz/fuzz_support.h"

#include "platform/engine/core/debug.h"

namespace varn::fuzz {

void QuietLog() {
  ostrel::Debug::SetConsoleOutput(false);
  for (ostrel::LogType type : {ostrel::LogType::Error, ostrel::LogType::Assert, ostrel::LogType::Warning,
                               ostrel::LogType::Log, ostrel::LogType::Exception})
    ostrel::Debug::SetStackTraceLogType(type, ostrel::StackTraceLogType::None);
}

}  // namespace varn::fuzz
