/*
 * Checks the pool through the futures it returns, and orders threads with promises rather than
 * sleeps, so the counts checked are exact. The last test also moves the main-thread identity to a
 * worker and back.
 */
#include "platform/engine/core/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>

#include "platform/engine/core/main_thread.h"

namespace ostrel {
namespace {

TEST(ThreadPoolTest, RunsTasksOnWorkersAndCarriesResultsAndExceptions) {
  ThreadPool pool(4);
  EXPECT_EQ(pool.size(), 4u);
  std::vector<std::future<int>> results;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 100; ++i) {
    results.push_back(pool.Enqueue([i, &mutex, &threads, &pool] {
      EXPECT_TRUE(pool.IsWorkerThread());
      std::lock_guard<std::mutex> lock(mutex);
      threads.insert(std::this_thread::get_id());
      return i * i;
    }));
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(results[i].get(), i * i);
  // Needs no lock: every task made its insert before its future became ready, and all the futures
  // have been read.
  EXPECT_FALSE(threads.count(std::this_thread::get_id()));
  EXPECT_FALSE(pool.IsWorkerThread());

  // The explicit int is needed because a body that only throws would be deduced as void.
  auto failing = pool.Enqueue([]() -> int { throw std::invalid_argument("bad task"); });
  EXPECT_THROW(failing.get(), std::invalid_argument);
  // A move-only callable works too.
  auto owned = std::make_unique<int>(41);
  // The pool's queue holds copyable std::function objects; this works because Enqueue puts the
  // callable behind a shared_ptr.
  EXPECT_EQ(pool.Enqueue([p = std::move(owned)] { return *p + 1; }).get(), 42);
}

TEST(ThreadPoolTest, ShutdownRunsQueuedTasksThenRefusesNewOnes) {
  std::atomic<int> done{0};
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::promise<void> started;
  auto pool = std::make_unique<ThreadPool>(1);
  pool->Enqueue([open, &started] {
    started.set_value();
    open.wait();
  });
  // From here the only worker is blocked in the first task, so the ten that follow must all stay
  // pending.
  started.get_future().wait();
  for (int i = 0; i < 10; ++i) pool->Enqueue([&done] { ++done; });
  EXPECT_EQ(pool->pending(), 10u);
  // Shutdown blocks until the worker ends, which needs the gate, so it cannot be called on this
  // thread before the gate opens.
  std::thread closer([&] { pool->Shutdown(); });
  gate.set_value();
  closer.join();
  EXPECT_EQ(done.load(), 10);  // queued work was not dropped

  auto refused = pool->Enqueue([] { return 1; });
  EXPECT_THROW(refused.get(), std::runtime_error);
  pool.reset();  // a second shutdown in the destructor is harmless
}

TEST(ThreadPoolTest, SharedPoolAndMainThreadIdentity) {
  ThreadPool& shared = ThreadPool::Shared();
  EXPECT_EQ(&shared, &ThreadPool::Shared());
  EXPECT_GE(shared.size(), 1u);
  EXPECT_EQ(shared.size(), std::max(1u, std::thread::hardware_concurrency()));

  // The first thread counts as the main thread before anyone sets it.
  EXPECT_TRUE(MainThread::IsCurrent());
  EXPECT_FALSE(shared.Enqueue([] { return MainThread::IsCurrent(); }).get());
  // Waiting on get() ensures that the identity has changed before it is checked.
  std::thread::id worker = shared.Enqueue([] {
                                   MainThread::Set();
                                   return std::this_thread::get_id();
                                 }).get();
  EXPECT_EQ(MainThread::Id(), worker);
  EXPECT_FALSE(MainThread::IsCurrent());
  // Restores the identity, which would otherwise stay with the worker for later tests.
  MainThread::Set();
  EXPECT_TRUE(MainThread::IsCurrent());
  EXPECT_EQ(MainThread::Id(), std::this_thread::get_id());
}

}  // namespace
}  // namespace ostrel
