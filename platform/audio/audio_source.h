#pragma once
// A plain sound player on a scene object: one clip, played on the effects bus
// (or the music bus) through the registered mixer. Stops when disabled or
// destroyed. Without a registered mixer it plays nothing and says so once.

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/engine/core/component.h"

namespace ostrel::audio {

class AudioSource : public Behaviour {
 public:
  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  // A new clip (or none, which removes it) stops the one playing.
  void SetClip(std::shared_ptr<const AudioClip> clip);

  float volume() const { return volume_; }
  void SetVolume(float volume);
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  Bus bus() const { return bus_; }
  void SetBus(Bus bus) { bus_ = bus; }

  // From the start of the clip; a clip already playing starts again.
  void Play();
  void Stop();
  bool isPlaying() const;

  void OnDisable() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  Bus bus_ = Bus::Effects;
  VoiceId voice_ = 0;
  Mixer* mixer_ = nullptr;  // the mixer the voice was started on
};

}  // namespace ostrel::audio
