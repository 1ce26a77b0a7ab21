#pragma once
// The application's audio: one mixer, the audio manager on it, and the
// per-frame hook that drives both. Registers itself with Audio while alive.
//
// Output. With the headless output (tests, CI, --headless) each frame renders
// unscaledDeltaTime worth of samples on the main thread into a null sink (or a
// tap), so fades advance with time exactly as they would be heard. A device
// backend instead passes `headlessOutput = false` and calls mixer().Render
// from its own audio thread; see mixer.h for that hand-off.

#include <functional>
#include <memory>

#include "platform/audio/audio_manager.h"
#include "platform/audio/mixer.h"

namespace ostrel::audio {

class HeadlessAudioOutput {
 public:
  explicit HeadlessAudioOutput(Mixer& mixer) : mixer_(mixer) {}
  // Renders `seconds` of output (fractions of a frame carry over).
  void Pump(double seconds);
  // Receives every rendered block (interleaved stereo, frames).
  void SetTap(std::function<void(const float*, int)> tap) { tap_ = std::move(tap); }
  uint64_t framesRendered() const { return frames_; }

 private:
  Mixer& mixer_;
  double carry_ = 0.0;
  uint64_t frames_ = 0;
  std::vector<float> buffer_;
  std::function<void(const float*, int)> tap_;
};

class AudioSystem {
 public:
  explicit AudioSystem(bool headlessOutput = true);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  Mixer& mixer() { return *mixer_; }
  AudioManager& manager() { return *manager_; }
  // Null when a device backend renders.
  HeadlessAudioOutput* headlessOutput() { return output_.get(); }

 private:
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<AudioManager> manager_;
  std::unique_ptr<HeadlessAudioOutput> output_;
  int hook_ = -1;
};

}  // namespace ostrel::audio
