#pragma once
// The single front of the audio manager for the whole game: applies the
// user's stored switches and levels when created, keeps the narration
// switches, and offers playlist, music and effect operations with fades and
// delays. Routines it starts (delayed stops, the duck, fades of effects) end
// with the component. Cues by name are in VARN_AudioExtension.
//
// Registered as the foundation widgets' IAudioCues while it lives.
//
// Without a registered audio manager every operation is silent (logged once)
// and the properties read as off and 0.

#include <map>
#include <memory>
#include <string>

#include "foundation/singleton_behaviour.h"
#include "foundation/widgets/interface_services.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_services.h"
#include "platform/engine/core/routine.h"

namespace MOSK::Common {

class AudioController : public SingletonBehaviour<AudioController>, public IAudioCues {
 public:
  static constexpr const char* PREFERENCE_MUSIC = "PREF_MUSIC";
  static constexpr const char* PREFERENCE_SOUNDFX = "PREF_SOUNDFX";
  static constexpr const char* PREFERENCE_MUSIC_LEVEL = "PREF_MUSIC_LEVEL";
  static constexpr const char* PREFERENCE_SOUNDFX_LEVEL = "PREF_SOUNDFX_LEVEL";
  static constexpr const char* PREFERENCE_VOICEOVER = "PREF_VOICEOVER";
  static constexpr const char* PREFERENCE_ENGLISH_VOICEOVER = "PREF_ENGLISH_VOICEOVER";
  static constexpr const char* PREFERENCE_LANGUAGE = "PREF_LANGUAGE";
  static constexpr const char* DEFAULT_PLAYLIST_NAME = "PlaylistController";

  void Initialize() override;
  void Shutdown() override;

  // The audio manager's global state, read and written through.
  bool IsMusicON() const;
  void SetIsMusicON(bool on);
  bool IsFXON() const;
  void SetIsFXON(bool on);
  float MusicVolume() const;
  // The user's level (the options screen): a running duck returns to it.
  void SetMusicVolume(float volume);
  float SoundFXVolume() const;
  void SetSoundFXVolume(float volume);

  bool IsVoiceoverON() const { return _isVoiceoverOn; }
  void SetIsVoiceoverON(bool on) { _isVoiceoverOn = on; }
  bool PlayEnglishVoiceoverIfUnavailable() const { return _isLocalizedVoiceoverOn; }
  void SetPlayEnglishVoiceoverIfUnavailable(bool on) { _isLocalizedVoiceoverOn = on; }

  // ---- playlists and music
  void StartPlaylistController(const std::string& controller, const std::string& playlist, bool pause);
  void StopPlaylistController(const std::string& controller);
  void FadeOutPlaylist(const std::string& controller, float fadeTime);
  // An empty playlist name restarts the controller's current playlist.
  void FadeInPlaylist(const std::string& controller, const std::string& playlist, float fadeTime);
  void FadeInMusicTrack(const std::string& playlist, float fadeTime, float targetVolume);
  void TemporaryFadeMusicVolume(float fadeRatio, float duration, float transitionTime);
  // An empty clip name plays a random clip; a fade-in time of -1 is the
  // configured cross-fade time.
  void SwitchMusic(const std::string& playlist, const std::string& clip, float fadeInTime, float targetVolume);
  // An empty name restarts the primary controller's playlist.
  void StartMusic(const std::string& playlist = "");
  void StopMusicAfterTrack();
  void StopMusic();
  void RestartMusic(const std::string& controller);

  // ---- effects
  // pitch >= 0 overrides; negative means the group's own.
  void PlayFx(const std::string& group, float delay, float volume, float pitch);
  void PlayFx(const ostrel::Object* group, float delay, float volume, float pitch);
  void CreateAndPlayFx(const std::string& group, std::shared_ptr<const ostrel::audio::AudioClip> clip, float delay,
                       float volume, float pitch);
  void StopFx(const std::string& group, float delay);
  void StopFx(const ostrel::Object* group, float delay);
  void FadeOutFx(const std::string& group, float fadeTime);
  void FadeOutFx(const ostrel::Object* group, float fadeTime);

  // ---- IAudioCues
  void PlayFx(const std::string& sound, float delay) override;
  void PlayDefaultWindowClose() override;

  // The routine behind StartPlaylistController (for callers that wait on it).
  ostrel::Coroutine StartPlaylistControllerRoutine(const std::string& controller, const std::string& playlist,
                                                   bool pause);
  // True while a duck holds the music below the user's level.
  bool IsMusicDucked() const { return duck_.ducked; }

 private:
  ostrel::audio::IAudioManager* Manager() const;
  // A controller started again cancels the stop a fade-out left pending.
  void CancelPendingStop(const std::string& controller) { ++stop_generation_[controller]; }

  ostrel::Routine StartControllerRoutine(std::string controller, std::string playlist, bool pause);
  ostrel::Routine DelayedPlaylistStop(std::string controller, float delay, unsigned generation);
  ostrel::Routine DuckRoutine(float fadeRatio, float duration, float transitionTime);
  ostrel::Routine PlayAtEndOfFrame(std::string group, std::string variation, float delay, float volume, float pitch);
  ostrel::Routine DelayedStopFx(std::string group, float delay);
  ostrel::Routine FadeOutFxRoutine(std::string group, float fadeTime);
  void WriteMusicVolume(float volume);

  bool _isVoiceoverOn = true;
  bool _isLocalizedVoiceoverOn = true;

  std::map<std::string, unsigned> stop_generation_;

  // One duck state for all stingers: the first duck records the user's level,
  // the last one to end brings the music back to it.
  struct Duck {
    bool ducked = false;
    int holding = 0;          // ducks between their start and the end of their hold
    unsigned generation = 0;  // bumped by every duck start; a ramp-up yields to a newer duck
    float userLevel = 0.0f;
  } duck_;
};

}  // namespace MOSK::Common
