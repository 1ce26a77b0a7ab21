#pragma once
// Frame time, constant within a frame and driven by the engine's injected
// clock: tests step frames with chosen deltas, the application uses real time.

#include <cstdint>

namespace ostrel {

// Engine::Tick takes the delta it is given: capping a long real-time frame
// (maximumDeltaTime) is the caller's business, so that tests can step frames
// of any length. A time scale of 0 stops game time, fixed steps and scaled
// waits; unscaled time and real-time waits go on.
class Time {
 public:
  static float deltaTime();           // scaled; the fixed step inside FixedUpdate
  static float unscaledDeltaTime();
  // deltaTime smoothed over the last frames (0 while time stands still).
  static float smoothDeltaTime();
  static float timeScale();
  // Clamped to 0..100; a value that is not a number is ignored.
  static void SetTimeScale(float scale);
  // The longest real-time frame the application passes to Tick (1/3 s by default).
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static float time();                // scaled time at the start of this frame
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float fixedDeltaTime();
  // Ignored unless positive and finite.
  static void SetFixedDeltaTime(float step);
  static float fixedTime();
  static bool inFixedTimeStep();
  static int frameCount();
};

}  // namespace ostrel
