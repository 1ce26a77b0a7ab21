/*
 * Keeps a locked set of reported keys and logs a message only when its key is new.
 */
#include "platform/engine/core/log_once.h"

namespace ostrel {

bool LogOnce::First(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (seen_.find(key) != seen_.end()) return false;
  seen_.emplace(key);
  return true;
}

bool LogOnce::Log(LogType type, std::string_view key, std::string_view message) {
  if (!First(key)) return false;
  // First has already released the mutex here, so logging does not hold it.
  Debug::LogMessage(type, message);
  return true;
}

void LogOnce::Forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.clear();
}

}  // namespace ostrel
