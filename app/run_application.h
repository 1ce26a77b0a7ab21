#pragma once

#include "app/application_options.h"

namespace varn {

// Sets up paths and logging, loads the first scene and runs the frame loop
// until a quit request or the frame limit. Returns the process exit code.
int RunApplication(const ApplicationOptions& options);

// Asks a running application to quit at the end of its frame (safe from a
// signal handler).
void RequestQuitFromSignal();

}  // namespace varn
