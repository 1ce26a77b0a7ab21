#pragma once
// Test support: a mixer and an audio manager stepped frame by frame with a
// chosen delta, keeping every rendered sample, and clips made in code.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_manager.h"
#include "platform/audio/mixer.h"

namespace ostrel::audio::testing {

// A clip holding one value (the output then reads the gain directly).
std::shared_ptr<AudioClip> ConstantClip(const std::string& name, float value, double seconds);
// A sine at `hz` with amplitude `amplitude`.
std::shared_ptr<AudioClip> ToneClip(const std::string& name, double hz, double seconds, float amplitude = 0.5f);

// Amplitude of the `hz` component of `count` samples from `from` (Goertzel).
double ToneLevel(const std::vector<float>& samples, size_t from, size_t count, double hz);
// Largest step between neighbouring samples in [from, to).
float LargestStep(const std::vector<float>& samples, size_t from, size_t to);

// Steps the manager without time passing until every clip asked for is
// decoded and taken up; false when `timeoutSeconds` of real time pass first.
bool WaitForClips(AudioManager& manager, double timeoutSeconds = 20.0);

class AudioRig {
 public:
  AudioRig() : manager(mixer) {}
  // Frames of `dt` seconds: the manager's update, then that much output.
  void Run(double seconds, float dt = 1.0f / 60.0f);
  size_t now() const { return left.size(); }
  // The left-channel sample `seconds` from the start.
  float At(double seconds) const;

  Mixer mixer;
  AudioManager manager;
  std::vector<float> left;

 private:
  double carry_ = 0.0;
  std::vector<float> buffer_;
};

}  // namespace ostrel::audio::testing
