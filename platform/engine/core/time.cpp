/*
 * Reads and writes the time state of the current engine, which is looked up on every call, so no
 * time is stored here. Setters ignore or clamp bad values without reporting them.
 */
#include "platform/engine/core/time.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/engine.h"

namespace ostrel {

namespace {
Engine::TimeState& State() { return Engine::Current().timeState(); }
}  // namespace

float Time::deltaTime() { return State().delta; }
float Time::unscaledDeltaTime() { return State().unscaledDelta; }
float Time::smoothDeltaTime() { return State().smoothDelta; }
float Time::timeScale() { return State().scale; }
void Time::SetTimeScale(float scale) {
  // Must come before the clamp, whose comparisons are all false for NaN and would let it through.
  // Infinity needs no check: it becomes 100.
  if (std::isnan(scale)) return;
  State().scale = std::clamp(scale, 0.0f, 100.0f);
}
float Time::maximumDeltaTime() { return State().maximumDelta; }
void Time::SetMaximumDeltaTime(float seconds) {
  // The comparison rejects zero, negatives and NaN; isfinite rejects infinity.
  if (seconds > 0.0f && std::isfinite(seconds)) State().maximumDelta = seconds;
}
float Time::time() { return static_cast<float>(State().inFixedStep ? State().fixedTime : State().time); }
double Time::timeAsDouble() { return State().inFixedStep ? State().fixedTime : State().time; }
float Time::unscaledTime() { return static_cast<float>(State().unscaledTime); }
double Time::unscaledTimeAsDouble() { return State().unscaledTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(State().realtime); }
double Time::realtimeSinceStartupAsDouble() { return State().realtime; }
float Time::fixedDeltaTime() { return State().fixedDelta; }
void Time::SetFixedDeltaTime(float step) {
  if (step > 0.0f && std::isfinite(step)) State().fixedDelta = step;
}
float Time::fixedTime() { return static_cast<float>(State().fixedTime); }
bool Time::inFixedTimeStep() { return State().inFixedStep; }
int Time::frameCount() { return State().frameCount; }

}  // namespace ostrel
