/*
 * Runs jobs on a fixed set of threads fed from one first-in, first-out queue. Push appends and
 * wakes a worker, and each worker loops in Work until the pool is stopping and the queue is empty.
 * The queue and stopping_ share one mutex, so a job is either refused or certain to be seen by a
 * worker.
 */
#include "platform/engine/core/thread_pool.h"

#include <algorithm>

namespace ostrel {

ThreadPool::ThreadPool(size_t threads) {
  threads = std::max<size_t>(1, threads);
  workers_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() { Shutdown(); }

void ThreadPool::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Taken after mutex_ is released, since workers need that one to drain the queue while they are
  // being joined.
  std::lock_guard<std::mutex> join_lock(join_mutex_);
  const auto self = std::this_thread::get_id();
  for (auto& worker : workers_) {
    // A task that shuts its own pool down cannot join itself.
    if (worker.get_id() == self) {
      worker.detach();
    } else if (worker.joinable()) {
      worker.join();
    }
  }
}

size_t ThreadPool::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

bool ThreadPool::IsWorkerThread() const {
  const auto self = std::this_thread::get_id();
  return std::any_of(workers_.begin(), workers_.end(),
                     [&](const std::thread& t) { return t.get_id() == self; });
}

bool ThreadPool::Push(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void ThreadPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      // Released before the job runs, so jobs run in parallel and may queue more.
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping and drained
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // packaged_task keeps a task's exception in its future.
    job();
  }
}

ThreadPool& ThreadPool::Shared() {
  // hardware_concurrency may return 0, which becomes 1.
  static ThreadPool pool(std::max(1u, std::thread::hardware_concurrency()));
  return pool;
}

}  // namespace ostrel
