/*
 * Plays one clip as a voice on the registered mixer and passes volume, pitch and loop changes on
 * to that voice while it sounds. A voice id has meaning only for the mixer that issued it, so Play
 * stores the two together, Stop clears both, and the mixer is called for that voice only while it
 * is still the registered one.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_services.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/log_once.h"

namespace ostrel::audio {

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  // std::clamp lets NaN through, so finiteness is tested first; infinity therefore gives 0 here,
  // not 1.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (isPlaying()) mixer_->SetGain(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
  if (isPlaying()) mixer_->SetPitch(voice_, pitch_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (isPlaying()) mixer_->SetLoop(voice_, loop_);
}

void AudioSource::Play() {
  Stop();
  if (!clip_) return;
  Mixer* mixer = Audio::GetMixer();
  if (!mixer) {
    static LogOnce missing;
    missing.Warning("mixer", "AudioSource.Play: no audio system; nothing plays.");
    return;
  }
  VoiceParams params;
  params.bus = bus_;
  params.gain = volume_;
  params.pitch = pitch_;
  params.loop = loop_;
  voice_ = mixer->Play(clip_, params);
  mixer_ = mixer;
}

void AudioSource::Stop() {
  // A mixer that was replaced since (a test, a shutdown) is not touched.
  if (voice_ && mixer_ && mixer_ == Audio::GetMixer()) mixer_->Stop(voice_);
  voice_ = 0;
  mixer_ = nullptr;
}

bool AudioSource::isPlaying() const {
  return voice_ && mixer_ && mixer_ == Audio::GetMixer() && mixer_->IsPlaying(voice_);
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace ostrel::audio
