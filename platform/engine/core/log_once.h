#pragma once
// Remembers which conditions were already reported, so that a condition met
// on every call or every frame (a service nobody registered, a name that does
// not resolve) is logged the first time only.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine/core/debug.h"

namespace ostrel {

class LogOnce {
 public:
  // True the first time `key` is met (until Forget); the caller logs then.
  bool First(std::string_view key);
  // Logs `message` at `type` the first time `key` is met; true when it logged.
  bool Log(LogType type, std::string_view key, std::string_view message);
  bool Warning(std::string_view key, std::string_view message) { return Log(LogType::Warning, key, message); }
  // Every key reports again (tests).
  void Forget();

 private:
  std::mutex mutex_;
  std::set<std::string, std::less<>> seen_;
};

}  // namespace ostrel
