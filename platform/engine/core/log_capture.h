#pragma once
// Records every log entry written while it is alive (from any thread), for
// tests. Optionally mutes standard error meanwhile.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/debug.h"

namespace ostrel {

struct LogEntry {
  LogType type;
  std::string message;     // as given to the log (without the context suffix)
  std::string stackTrace;  // empty when the type's mode is None
};

class LogCapture {
 public:
  explicit LogCapture(bool muteConsole = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  size_t Count(LogType type) const;
  size_t size() const;
  // Whether any captured message contains the text.
  bool Contains(std::string_view substring) const;
  bool Contains(LogType type, std::string_view substring) const;
  std::vector<LogEntry> entries() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  int listener_ = 0;
  bool muted_ = false;
  bool previous_console_ = true;
};

}  // namespace ostrel
