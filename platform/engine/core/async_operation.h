#pragma once
// An operation that completes over frames (scene loads, resource loads, web
// requests). Routines can await one; callers can poll it.

#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  bool isDone() const { return done_; }
  float progress() const { return progress_; }

  int priority = 0;
  // Only scene loads read it: while false, a load stops at progress 0.9.
  bool allowSceneActivation = true;

  // Runs once when the operation completes (at once when it already has).
  void AddCompleted(std::function<void(AsyncOperation&)> callback);

 protected:
  void SetProgress(float value) { progress_ = value; }
  // Marks the operation done (progress 1) and runs the completion callbacks.
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0.0f;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace ostrel
