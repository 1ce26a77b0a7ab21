#pragma once

#include <functional>
#include <optional>

#include "app/application_options.h"

namespace ostrel {
class Engine;
}

namespace varn {

// What a program that embeds the application (a test driver) adds to a run:
// nothing of it is reachable from the command line.
struct RunHooks {
  // Called once after the scenes are registered and before the first scene
  // loads (the place to register services the run should see).
  std::function<void(ostrel::Engine&)> beforeStart;
  // Called after every frame with the number of frames run so far.
  std::function<void(ostrel::Engine&, int frames)> afterFrame;
  // Called once after the frame loop ends, before the engine shuts down.
  std::function<void(ostrel::Engine&)> beforeShutdown;
  // Game time per frame in place of the real clock; frames then follow each
  // other without waiting.
  std::optional<float> fixedFrameSeconds;
};

// Sets up paths and logging, loads the first scene and runs the frame loop
// until a quit request or the frame limit. Returns the process exit code.
int RunApplication(const ApplicationOptions& options);
int RunApplication(const ApplicationOptions& options, const RunHooks& hooks);

// Asks a running application to quit at the end of its frame (safe from a
// signal handler).
void RequestQuitFromSignal();

}  // namespace varn
