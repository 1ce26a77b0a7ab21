/*
 * Ties the mixer and the manager to the engine's frame loop and publishes both through Audio. Each
 * frame the hook updates the manager before rendering, so that frame's samples already carry its
 * changes.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/time.h"

namespace ostrel::audio {

void HeadlessAudioOutput::Pump(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  // The cap limits a long stall to one second of output. At 48000 Hz, calls of 0.00001 s add 0.48
  // each: the third reaches 1.44, renders one frame and carries 0.44.
  carry_ += std::min(seconds, 1.0) * kMixerRate;
  const int frames = static_cast<int>(carry_);
  carry_ -= frames;
  if (frames <= 0) return;
  buffer_.resize(static_cast<size_t>(frames) * 2);
  mixer_.Render(buffer_.data(), frames);
  frames_ += static_cast<uint64_t>(frames);
  if (tap_) tap_(buffer_.data(), frames);
}

AudioSystem::AudioSystem(bool headlessOutput)
    : mixer_(std::make_unique<Mixer>()), manager_(std::make_unique<AudioManager>(*mixer_)) {
  if (headlessOutput) output_ = std::make_unique<HeadlessAudioOutput>(*mixer_);
  // Drawing phase: after LateUpdate, before end-of-frame routines, so that a
  // variation added during the frame is registered when they run.
  hook_ = FrameHooks::Add(FramePhase::Draw, [this] {
    manager_->Update(Time::deltaTime(), Time::unscaledDeltaTime());
    if (output_) output_->Pump(Time::unscaledDeltaTime());
  });
  Audio::SetManager(manager_.get());
  Audio::SetMixer(mixer_.get());
}

AudioSystem::~AudioSystem() {
  FrameHooks::Remove(hook_);
  if (Audio::Manager() == manager_.get()) Audio::SetManager(nullptr);
  if (Audio::GetMixer() == mixer_.get()) Audio::SetMixer(nullptr);
}

}  // namespace ostrel::audio
