/*
 * Tracks how far a download has come and derives a speed in bytes per second from progress
 * reports. Each SetCompletedSize() call stores the count and runs OnUpdate(), which keeps two
 * earlier samples and measures from the older one. The getters read stored numbers, so the speed
 * changes on updates, not as time passes. The replaceable clock is shared by all instances.
 */
#include "startup/download_progress.h"

#include <chrono>

namespace {

std::function<std::int64_t()>& progressClock() {
  static std::function<std::int64_t()> c;
  return c;
}

double Scale(double bytes, UNIT unit) {
  switch (unit) {
    case UNIT::KB: return bytes / 1024.0;
    case UNIT::MB: return bytes / (1024.0 * 1024.0);
    case UNIT::GB: return bytes / (1024.0 * 1024.0 * 1024.0);
    default: return bytes;
  }
}

}  // namespace

void DownloadProgress::SetClock(std::function<std::int64_t()> c) { progressClock() = std::move(c); }

std::int64_t DownloadProgress::NowMilliseconds() {
  if (progressClock()) return progressClock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

DownloadProgress::DownloadProgress(std::int64_t total, std::int64_t completed)
    : totalSize(total), completedSize(completed) {
  // Both samples start at the count passed in, so bytes already present do not count as speed.
  lastTime = lastTime2 = NowMilliseconds();
  lastValue = lastValue2 = completed;
}

void DownloadProgress::SetCompletedSize(std::int64_t value) {
  completedSize = value;
  OnUpdate();
}

float DownloadProgress::Value() const {
  if (totalSize <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(completedSize) / static_cast<double>(totalSize));
}

double DownloadProgress::GetTotalSize(UNIT unit) const { return Scale(static_cast<double>(totalSize), unit); }
double DownloadProgress::GetCompletedSize(UNIT unit) const { return Scale(static_cast<double>(completedSize), unit); }
double DownloadProgress::GetSpeed(UNIT unit) const { return Scale(speed, unit); }

void DownloadProgress::OnUpdate() {
  const std::int64_t now = NowMilliseconds();
  if (now - lastTime >= 1000) {
    // From samples at 0 ms and 1000 ms (300 bytes), an update at 2000 ms with 700 bytes makes 1000
    // ms the older one: (700 - 300) / 1 s = 400.
    lastTime2 = lastTime;
    lastValue2 = lastValue;
    lastTime = now;
    lastValue = completedSize;
  }
  // No time between the samples (right after construction): keep the speed.
  if (now <= lastTime2) return;
  speed = static_cast<float>(static_cast<double>(completedSize - lastValue2) /
                             (static_cast<double>(now - lastTime2) / 1000.0));
}
