/*
 * Runs each completion callback once, whether it was added before or after the operation finished.
 */
#include "platform/engine/core/async_operation.h"

namespace ostrel {

void AsyncOperation::AddCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(*this);
    return;
  }
  completed_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the loop, so a callback added by a running callback is called at once.
  done_ = true;
  progress_ = 1.0f;
  auto callbacks = std::move(completed_);
  completed_.clear();
  for (auto& callback : callbacks) callback(*this);
}

}  // namespace ostrel
