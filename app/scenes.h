#pragma once
// Scenes the application can load.

namespace varn {

// The first scene; it holds the long-lived objects.
inline constexpr const char* kStartScene = "Start";

void RegisterScenes();

}  // namespace varn
