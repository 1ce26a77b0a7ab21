#pragma once
// A fixed set of worker threads taking tasks in order. Results and exceptions
// travel through the returned future. The destructor runs the tasks already
// queued and joins the workers.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel {

class ThreadPool {
 public:
  // At least one thread.
  explicit ThreadPool(size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the callable. After Shutdown the future holds a std::runtime_error
  // and the callable never runs. A task must not wait for a task queued after
  // it when every worker could be busy waiting the same way.
  template <class F>
  auto Enqueue(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    std::future<R> result = task->get_future();
    if (!Push([task] { (*task)(); })) {
      std::promise<R> refused;
      refused.set_exception(
          std::make_exception_ptr(std::runtime_error("thread pool is shut down")));
      return refused.get_future();
    }
    return result;
  }

  // Stops taking tasks, runs those already queued and joins the workers.
  void Shutdown();

  size_t size() const { return workers_.size(); }
  // Tasks queued and not yet started.
  size_t pending() const;
  // True on one of this pool's worker threads.
  bool IsWorkerThread() const;

  // One pool for the process, sized to the hardware's concurrency.
  static ThreadPool& Shared();

 private:
  bool Push(std::function<void()> job);
  void Work();

  mutable std::mutex mutex_;
  std::mutex join_mutex_;  // one Shutdown joins at a time
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace ostrel
