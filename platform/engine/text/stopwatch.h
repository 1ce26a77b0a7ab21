#pragma once
// A stopwatch that reads the monotonic clock each time it is asked, so that
// work inside one frame can measure itself (Time's values are stamped once
// per frame and do not move until the next).

#include <cstdint>

#include "platform/engine/text/date_time.h"

namespace ostrel {

class Stopwatch {
 public:
  // Elapsed ticks are 100 ns, like TimeSpan ticks.
  static constexpr int64_t Frequency = 10'000'000;

  Stopwatch() = default;
  static Stopwatch StartNew();

  // Starting a running stopwatch or stopping a stopped one does nothing.
  void Start();
  void Stop();
  // Stops and zeroes.
  void Reset();
  // Zeroes and starts.
  void Restart();

  bool IsRunning() const { return running_; }
  int64_t ElapsedTicks() const;
  // Whole milliseconds (floored).
  int64_t ElapsedMilliseconds() const;
  double ElapsedSeconds() const;
  TimeSpan Elapsed() const { return TimeSpan(ElapsedTicks()); }

 private:
  int64_t ElapsedNanoseconds() const;

  int64_t accumulated_ = 0;  // nanoseconds of finished runs
  int64_t started_ = 0;      // monotonic reading at Start
  bool running_ = false;
};

}  // namespace ostrel
