#pragma once
// Sizes and speed of a bundle download. The speed is measured between two
// samples taken at least a second apart.

#include <cstdint>
#include <functional>

enum class UNIT { BYTE = 0, KB = 1, MB = 2, GB = 3 };

class DownloadProgress {
 public:
  DownloadProgress() = default;
  DownloadProgress(std::int64_t totalSize, std::int64_t completedSize);
  virtual ~DownloadProgress() = default;

  std::int64_t TotalSize() const { return totalSize; }
  void SetTotalSize(std::int64_t value) { totalSize = value; }
  std::int64_t CompletedSize() const { return completedSize; }
  // Runs OnUpdate.
  void SetCompletedSize(std::int64_t value);

  // completed / total; 0 while the total is 0 or negative.
  virtual float Value() const;
  virtual double GetTotalSize(UNIT unit) const;
  virtual double GetCompletedSize(UNIT unit) const;
  virtual double GetSpeed(UNIT unit) const;

  void OnUpdate();

  // The clock in UTC milliseconds (tests pin it); null returns to the system clock.
  static void SetClock(std::function<std::int64_t()> clock);
  static std::int64_t NowMilliseconds();

 private:
  std::int64_t totalSize = 0;
  std::int64_t completedSize = 0;
  float speed = 0.0f;
  std::int64_t lastTime = 0;
  std::int64_t lastValue = 0;
  std::int64_t lastTime2 = 0;
  std::int64_t lastValue2 = 0;
};
