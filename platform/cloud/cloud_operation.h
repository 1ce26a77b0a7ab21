#pragma once
// Results of the cloud clients. Every call returns an operation that completes
// in the web poll (WebRequestScheduler) or, for a delayed retry, in the
// EarlyUpdate frame hook; completion callbacks run there, on the main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/core/async_operation.h"

namespace ostrel::cloud {

// How a call ended. A service error carries the HTTP status and the service's
// own code and message; a transport error is everything else (no connection,
// time-out, a cut reply, a reply that fails its checks). `code` then names the
// reason ("ConnectionError", "Timeout", "BadDigest", ...).
struct CloudOutcome {
  enum class Kind { Success, ServiceError, TransportError };
  Kind kind = Kind::TransportError;
  long status = 0;  // 0 when no reply arrived
  std::string code;
  std::string message;  // the service's text: may echo request values, so callers must not log it as is
  int attempts = 0;

  bool ok() const { return kind == Kind::Success; }
  static CloudOutcome Success(long status, int attempts) { return {Kind::Success, status, {}, {}, attempts}; }
  static CloudOutcome Service(long status, std::string code, std::string message) {
    return {Kind::ServiceError, status, std::move(code), std::move(message), 0};
  }
  static CloudOutcome Transport(std::string code, std::string message, long status = 0) {
    return {Kind::TransportError, status, std::move(code), std::move(message), 0};
  }
};

// An AsyncOperation whose result is filled before it completes.
template <typename Result>
class CloudOperation : public AsyncOperation {
 public:
  const CloudOutcome& outcome() const { return outcome_; }
  const Result& result() const { return result_; }
  bool succeeded() const { return isDone() && outcome_.ok(); }

  // Called once by the client.
  void Finish(CloudOutcome outcome, Result result = {}) {
    if (isDone()) return;
    outcome_ = std::move(outcome);
    result_ = std::move(result);
    Complete();
  }

 private:
  CloudOutcome outcome_;
  Result result_{};
};

// Runs `action` after `seconds` of the monotonic clock, from the EarlyUpdate
// frame hook (tests that drive no frame loop run the hook themselves).
void RunAfter(double seconds, std::function<void()> action);
// Timers not yet due (tests).
std::size_t PendingTimers();

}  // namespace ostrel::cloud
