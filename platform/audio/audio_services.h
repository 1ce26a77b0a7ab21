#pragma once
// The audio manager as the game sees it: named playlist controllers, named
// sound groups, the global playlist state and the effects mixer. The real
// manager (audio_manager.h) implements it; tests of the game's audio code put
// a recording fake in its place. Everything here is main-thread only.
//
// Names the configuration lacks are logged as warnings (once per name) and
// ignored; getters answer neutral values (0 volume, not playing).

#include <memory>
#include <string>

namespace ostrel::audio {

class AudioClip;
class Mixer;

struct PlaySoundOptions {
  float volume = 1.0f;
  // Negative: the variation's own pitch.
  float pitch = -1.0f;
  // Scaled seconds before the sound starts.
  float delay = 0.0f;
  // Empty: a random variation of the group.
  std::string variation;
};

class IAudioManager {
 public:
  virtual ~IAudioManager() = default;

  // ---- playlist controllers
  // Starts the playlist's first clip (a random one for a shuffled playlist),
  // cross-fading from what the controller plays; unpauses the controller.
  virtual void StartPlaylist(const std::string& controller, const std::string& playlist) = 0;
  // Sets the playlist; the current clip plays on unless `start` is given.
  virtual void ChangePlaylist(const std::string& controller, const std::string& playlist, bool start) = 0;
  // A clip of the current playlist by its name, cross-faded in.
  virtual void TriggerPlaylistClip(const std::string& controller, const std::string& clip) = 0;
  virtual void TriggerRandomPlaylistClip(const std::string& controller) = 0;
  // The current playlist from its start.
  virtual void RestartPlaylist(const std::string& controller) = 0;
  virtual void StopPlaylist(const std::string& controller) = 0;
  virtual void StopPlaylistAfterTrack(const std::string& controller) = 0;
  virtual void StopAllPlaylistsAfterTrack() = 0;
  virtual void PausePlaylist(const std::string& controller) = 0;
  virtual void UnpausePlaylist(const std::string& controller) = 0;
  virtual void MuteController(const std::string& controller) = 0;
  virtual void UnmuteController(const std::string& controller) = 0;
  virtual float ControllerVolume(const std::string& controller) const = 0;
  virtual void SetControllerVolume(const std::string& controller, float volume) = 0;
  // Scaled seconds; 0 or less sets at once. A new fade replaces a running one.
  virtual void FadePlaylistToVolume(const std::string& controller, float target, float seconds) = 0;
  // The controller StartMusic and StopMusic address.
  virtual std::string PrimaryControllerName() const = 0;
  // The configured cross-fade time (seconds).
  virtual float CrossFadeTime() const = 0;

  // ---- global playlist state
  virtual bool PlaylistsMuted() const = 0;
  virtual void SetPlaylistsMuted(bool muted) = 0;
  virtual float PlaylistMasterVolume() const = 0;
  virtual void SetPlaylistMasterVolume(float volume) = 0;

  // ---- sound groups
  virtual void PlaySound(const std::string& group, const PlaySoundOptions& options) = 0;
  // Stops every playing clip of the group and drops its delayed plays.
  virtual void StopAllOfSound(const std::string& group) = 0;
  virtual bool IsSoundGroupPlaying(const std::string& group) const = 0;
  virtual float SoundGroupVolume(const std::string& group) const = 0;
  virtual void SetSoundGroupVolume(const std::string& group, float volume) = 0;
  virtual void FadeSoundGroupToVolume(const std::string& group, float target, float seconds) = 0;
  // Adds (or replaces) a named variation; it is registered by the end of the
  // frame, so a play naming it works from then on.
  virtual void AddSoundGroupVariation(const std::string& group, std::shared_ptr<const AudioClip> clip,
                                      const std::string& variation, float volume, float pitch) = 0;

  // ---- effects mixer
  virtual bool EffectsMuted() const = 0;
  virtual void SetEffectsMuted(bool muted) = 0;
  virtual float EffectsMasterVolume() const = 0;
  virtual void SetEffectsMasterVolume(float volume) = 0;
};

// The registration point: the application installs the audio system at
// start-up; without one, callers take a silent path.
class Audio {
 public:
  static IAudioManager* Manager() { return manager_; }
  static void SetManager(IAudioManager* manager) { manager_ = manager; }
  static Mixer* GetMixer() { return mixer_; }
  static void SetMixer(Mixer* mixer) { mixer_ = mixer; }

 private:
  static inline IAudioManager* manager_ = nullptr;
  static inline Mixer* mixer_ = nullptr;
};

}  // namespace ostrel::audio
