#pragma once
// Engine services that need a slot in the frame (input snapshot, web polling,
// drawing) register here instead of being known to the loop.

#include <functional>

namespace ostrel {

enum class FramePhase {
  Input,        // first: the input snapshot of the frame
  EarlyUpdate,  // polling of requests and asynchronous operations
  PreLateUpdate,
  Draw,         // backend drawing
  PostFrame,    // after end-of-frame routines and deferred destroys
};

class FrameHooks {
 public:
  // Returns an id for Remove. Hooks of one phase run in the order they were
  // added; an exception leaving a hook is logged and the others still run.
  static int Add(FramePhase phase, std::function<void()> hook);
  static void Remove(int id);
  static void Run(FramePhase phase);
};

}  // namespace ostrel
