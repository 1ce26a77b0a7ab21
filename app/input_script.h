#pragma once
// Headless runs take their input from a script: a JSON list of timed events.
//
//   [ {"frame": 10, "event": "key_down", "key": "escape"},
//     {"frame": 12, "event": "key_up", "key": "escape"},
//     {"time": 1.5, "event": "tap", "finger": 0, "x": 400, "y": 300},
//     {"frame": 20, "event": "click", "button": 0, "x": 10, "y": 20},
//     {"frame": 30, "event": "drag", "frames": 10, "from": [0, 0], "to": [100, 0]},
//     {"frame": 40, "event": "text", "text": "Elena"},
//     {"frame": 50, "event": "wheel", "dy": -1} ]

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/world/input.h"

namespace varn {

// Parses a script. On an error returns null and sets `error` to a message
// naming the entry.
std::shared_ptr<ostrel::ScriptedInputSource> ParseInputScript(std::string_view json, std::string* error);

}  // namespace varn
