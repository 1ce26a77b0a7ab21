/*
 * Collects log messages through a listener for as long as the object lives, so that tests can
 * count and search them. The listener may be called on any thread, so it and the queries share the
 * entry list under one mutex.
 */
#include "platform/engine/core/log_capture.h"

#include "platform/engine/core/application.h"

namespace ostrel {

LogCapture::LogCapture(bool muteConsole) : muted_(muteConsole) {
  if (muted_) {
    // Remembers the earlier setting, so that nested captures restore it correctly.
    previous_console_ = Debug::consoleOutput();
    Debug::SetConsoleOutput(false);
  }
  listener_ = Application::AddLogMessageReceivedThreaded(
      [this](const std::string& message, const std::string& stack, LogType type) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({type, message, stack});
      });
}

LogCapture::~LogCapture() {
  // The callback uses this object's mutex and entries, so it must be removed before they are
  // destroyed.
  Application::RemoveLogMessageReceivedThreaded(listener_);
  if (muted_) Debug::SetConsoleOutput(previous_console_);
}

size_t LogCapture::Count(LogType type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const auto& e : entries_) n += e.type == type ? 1 : 0;
  return n;
}

size_t LogCapture::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

bool LogCapture::Contains(std::string_view substring) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& e : entries_) {
    if (e.message.find(substring) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::Contains(LogType type, std::string_view substring) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& e : entries_) {
    if (e.type == type && e.message.find(substring) != std::string::npos) return true;
  }
  return false;
}

// Returns a copy, which callers can walk without the lock.
std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

}  // namespace ostrel
