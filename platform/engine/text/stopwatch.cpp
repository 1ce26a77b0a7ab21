/*
 * Adds up finished runs in nanoseconds and, while running, the time since the last start; the
 * public readings are that one sum in other units.
 */
#include "platform/engine/text/stopwatch.h"

#include "platform/engine/core/clock.h"

namespace ostrel {

Stopwatch Stopwatch::StartNew() {
  Stopwatch watch;
  watch.Start();
  return watch;
}

void Stopwatch::Start() {
  if (running_) return;
  started_ = Clock::MonotonicNanoseconds();
  running_ = true;
}

void Stopwatch::Stop() {
  if (!running_) return;
  // Must come before running_ is cleared, as the current run is counted only while it is set.
  accumulated_ = ElapsedNanoseconds();
  running_ = false;
}

void Stopwatch::Reset() {
  accumulated_ = 0;
  running_ = false;
}

void Stopwatch::Restart() {
  accumulated_ = 0;
  started_ = Clock::MonotonicNanoseconds();
  running_ = true;
}

int64_t Stopwatch::ElapsedNanoseconds() const {
  if (!running_) return accumulated_;
  const int64_t run = Clock::MonotonicNanoseconds() - started_;
  // A replaced clock may start below the reading taken at Start.
  return accumulated_ + (run > 0 ? run : 0);
}

// Integer division drops the remainder: 10,500,050 ns gives 105,000 ticks.
int64_t Stopwatch::ElapsedTicks() const { return ElapsedNanoseconds() / 100; }
int64_t Stopwatch::ElapsedMilliseconds() const { return ElapsedNanoseconds() / 1'000'000; }
double Stopwatch::ElapsedSeconds() const { return static_cast<double>(ElapsedNanoseconds()) / 1e9; }

}  // namespace ostrel
