#pragma once
// Frame time, constant within a frame and driven by the engine's injected
// clock: tests step frames with chosen deltas, the application uses real time.

#include <cstdint>

namespace ostrel {

class Time {
 public:
  static float deltaTime();           // scaled; the fixed step inside FixedUpdate
  static float unscaledDeltaTime();
  static float smoothDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float time();                // scaled time at the start of this frame
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float step);
  static float fixedTime();
  static bool inFixedTimeStep();
  static int frameCount();
};

}  // namespace ostrel
