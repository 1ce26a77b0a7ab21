/*
 * Builds clips with known samples, steps a manager and mixer by hand, and measures what they
 * render. AudioRig::Run appends the left channel to `left`, so an index divided by kMixerRate is
 * the time since the rig's first frame.
 */
#include "platform/audio/audio_testing.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace ostrel::audio::testing {

std::shared_ptr<AudioClip> ConstantClip(const std::string& name, float value, double seconds) {
  return AudioClip::Create(name, 1, kMixerRate,
                           std::vector<float>(static_cast<size_t>(seconds * kMixerRate), value));
}

std::shared_ptr<AudioClip> ToneClip(const std::string& name, double hz, double seconds, float amplitude) {
  const size_t n = static_cast<size_t>(seconds * kMixerRate);
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kMixerRate));
  return AudioClip::Create(name, 1, kMixerRate, std::move(s));
}

// Correlating with both cosine and sine makes the result independent of phase, and 2 / count
// scales the sum back to the amplitude. This is accurate when the window spans whole periods, such
// as 480 samples for 1000 Hz at 48000, and lies inside `samples`, since the divisor stays `count`.
double ToneLevel(const std::vector<float>& samples, size_t from, size_t count, double hz) {
  const double w = 2.0 * std::numbers::pi * hz / kMixerRate;
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < count && from + i < samples.size(); ++i) {
    re += samples[from + i] * std::cos(w * static_cast<double>(i));
    im += samples[from + i] * std::sin(w * static_cast<double>(i));
  }
  return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(count);
}

float LargestStep(const std::vector<float>& samples, size_t from, size_t to) {
  float worst = 0.0f;
  // Each step looks back one sample, hence the start at 1 or later; the step into `from` itself
  // counts.
  for (size_t i = std::max<size_t>(from, 1); i < to && i < samples.size(); ++i)
    worst = std::max(worst, std::fabs(samples[i] - samples[i - 1]));
  return worst;
}

bool WaitForClips(AudioManager& manager, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    manager.Update(0.0f, 0.0f);
    if (manager.ClipsDecoding() == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void AudioRig::Run(double seconds, float dt) {
  // Time is rounded up to whole steps: 0.04 s at 1/60 runs three. The small slack keeps rounding
  // error in `t` from adding another.
  for (double t = 0.0; t < seconds - 1e-9; t += dt) {
    manager.Update(dt, dt);
    carry_ += static_cast<double>(dt) * kMixerRate;
    const int frames = static_cast<int>(carry_);
    carry_ -= frames;
    buffer_.resize(static_cast<size_t>(frames) * 2);
    mixer.Render(buffer_.data(), frames);
    for (int i = 0; i < frames; ++i) left.push_back(buffer_[static_cast<size_t>(i) * 2]);
  }
}

float AudioRig::At(double seconds) const {
  const size_t i = static_cast<size_t>(seconds * kMixerRate);
  return i < left.size() ? left[i] : 0.0f;
}

}  // namespace ostrel::audio::testing
