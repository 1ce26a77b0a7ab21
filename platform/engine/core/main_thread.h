#pragma once
// Identity of the thread that runs game logic. The thread that runs static
// initialisation (the process's first thread) counts as the main thread until
// `MainThread::Set` is called, which the engine loop does when it starts.

#include <thread>

namespace ostrel {

class MainThread {
 public:
  // Records the calling thread as the main thread.
  static void Set();
  static bool IsCurrent();
  static std::thread::id Id();
};

}  // namespace ostrel
