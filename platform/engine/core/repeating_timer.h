#pragma once
// A timer that calls its tick every interval on a worker thread of its own.
// The tick must only hand work to the main thread (an event queue); it must
// not touch engine objects. Stop (and the destructor) joins the thread: no
// tick runs after it returns.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel {

class RepeatingTimer {
 public:
  RepeatingTimer(double intervalMilliseconds, std::function<void()> tick);
  ~RepeatingTimer();
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  // Does nothing while running. An interval below 1 ms counts as 1 ms.
  void Start();
  void Stop();
  bool running() const;
  int64_t ticks() const;

 private:
  void Run();

  double interval_;
  std::function<void()> tick_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  bool stopping_ = false;
  int64_t ticks_ = 0;
  std::thread thread_;
};

}  // namespace ostrel
