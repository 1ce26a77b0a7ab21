/*
 * Passes the game's requests for music, effects and volume to the registered audio manager, which
 * is looked up again in each call, so playback is skipped while there is none. Timed work runs in
 * coroutines started on this object. Two pieces of shared state keep overlapping ones apart:
 * stop_generation_ lets a new start void the delayed stop of an earlier fade-out, and duck_ gives
 * overlapping temporary volume drops one user level to return to. Initialize applies the stored
 * preferences before publishing the controller through InGameInterface, and Shutdown withdraws it.
 */
#include "game_ui/audio_controller.h"

#include <algorithm>
#include <cmath>

#include "foundation/moskplayerprefs.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/log_once.h"
#include "platform/engine/core/time.h"

namespace MOSK::Common {

using ostrel::Coroutine;
using ostrel::NextFrame;
using ostrel::Routine;
using ostrel::Time;
using ostrel::WaitForEndOfFrame;
using ostrel::WaitForSeconds;
using ostrel::audio::IAudioManager;
using ostrel::audio::PlaySoundOptions;

ostrel::audio::IAudioManager* AudioController::Manager() const {
  IAudioManager* m = ostrel::audio::Audio::Manager();
  // Static, so the record of what was logged outlives the call; this lookup runs on nearly every
  // request.
  static ostrel::LogOnce missing;
  if (!m) missing.Warning("manager", "AudioController: no audio manager is registered; music and sounds are silent.");
  return m;
}

void AudioController::Initialize() {
  SetIsMusicON(MOSKPlayerPrefs::GetBool(PREFERENCE_MUSIC, true));
  SetIsFXON(MOSKPlayerPrefs::GetBool(PREFERENCE_SOUNDFX, true));
  // The language sets the default of both voice-over flags: with none stored it counts as "en" and
  // both default to on, with another language to off.
  const bool english = MOSKPlayerPrefs::GetString(PREFERENCE_LANGUAGE, "en") == "en";
  _isVoiceoverOn = MOSKPlayerPrefs::GetBool(PREFERENCE_VOICEOVER, english);
  _isLocalizedVoiceoverOn = MOSKPlayerPrefs::GetBool(PREFERENCE_ENGLISH_VOICEOVER, english);
  SetMusicVolume(MOSKPlayerPrefs::GetFloat(PREFERENCE_MUSIC_LEVEL, 0.5f));
  SetSoundFXVolume(MOSKPlayerPrefs::GetFloat(PREFERENCE_SOUNDFX_LEVEL, 0.5f));
  // Published last, so code that reaches the controller this way finds the preferences already
  // applied.
  InGameInterface::SetAudio(this);
}

void AudioController::Shutdown() {
  // Withdraws only its own registration; another controller set in the meantime stays in place.
  if (InGameInterface::Audio() == this) InGameInterface::SetAudio(nullptr);
}

// ------------------------------------------------------------ properties

bool AudioController::IsMusicON() const {
  // Also false when there is no manager, so false does not prove that the music was muted.
  IAudioManager* m = Manager();
  return m && !m->PlaylistsMuted();
}

void AudioController::SetIsMusicON(bool on) {
  if (IAudioManager* m = Manager()) m->SetPlaylistsMuted(!on);
}

bool AudioController::IsFXON() const {
  IAudioManager* m = Manager();
  return m && !m->EffectsMuted();
}

void AudioController::SetIsFXON(bool on) {
  if (IAudioManager* m = Manager()) m->SetEffectsMuted(!on);
}

float AudioController::MusicVolume() const {
  IAudioManager* m = Manager();
  return m ? m->PlaylistMasterVolume() : 0.0f;
}

void AudioController::SetMusicVolume(float volume) {
  // While ducked, the new level is where the music returns.
  if (duck_.ducked) duck_.userLevel = volume;
  WriteMusicVolume(volume);
}

// The duck ramps write through here. Going through SetMusicVolume would record each lowered step
// as the user's level, and the music would never return to where it was.
void AudioController::WriteMusicVolume(float volume) {
  if (IAudioManager* m = Manager()) m->SetPlaylistMasterVolume(volume);
}

float AudioController::SoundFXVolume() const {
  IAudioManager* m = Manager();
  return m ? m->EffectsMasterVolume() : 0.0f;
}

void AudioController::SetSoundFXVolume(float volume) {
  if (IAudioManager* m = Manager()) m->SetEffectsMasterVolume(volume);
}

// ------------------------------------------------------------ playlists

Coroutine AudioController::StartPlaylistControllerRoutine(const std::string& controller,
                                                          const std::string& playlist, bool pause) {
  // Done before the new start, or a stop still waiting from an earlier FadeOutPlaylist would end
  // the playlist that begins here.
  CancelPendingStop(controller);
  return StartCoroutine(StartControllerRoutine(controller, playlist, pause));
}

void AudioController::StartPlaylistController(const std::string& controller, const std::string& playlist,
                                              bool pause) {
  StartPlaylistControllerRoutine(controller, playlist, pause);
}

// The strings are taken by value because the coroutine goes on after the caller has returned, when
// references to its arguments could dangle. The other routines here that take names do the same.
Routine AudioController::StartControllerRoutine(std::string controller, std::string playlist, bool pause) {
  if (IAudioManager* m = Manager()) {
    m->StartPlaylist(controller, playlist);
    // Keeps the playlist silent during the half second it runs before it is paused.
    if (pause) m->MuteController(controller);
  }
  co_await WaitForSeconds(0.5f);
  if (!pause) co_return;
  // The manager is looked up again after the wait, since the pointer from before it may no longer
  // be valid.
  if (IAudioManager* m = Manager()) {
    m->PausePlaylist(controller);
    // Lifts the mute set above, but not while playlists are muted as a whole, so that switched-off
    // music stays silent.
    if (!m->PlaylistsMuted()) m->UnmuteController(controller);
  }
}

void AudioController::StopPlaylistController(const std::string& controller) {
  if (IAudioManager* m = Manager()) m->StopPlaylist(controller);
}

void AudioController::FadeOutPlaylist(const std::string& controller, float fadeTime) {
  IAudioManager* m = Manager();
  if (!m) return;
  m->FadePlaylistToVolume(controller, 0.0f, fadeTime);
  // Only the latest fade-out's stop stands, and a start cancels it.
  CancelPendingStop(controller);
  // The generation is read after the cancel. Read before it, the number would already be out of
  // date when the delay ends and the stop would not happen.
  StartCoroutine(DelayedPlaylistStop(controller, fadeTime, stop_generation_[controller]));
}

Routine AudioController::DelayedPlaylistStop(std::string controller, float delay, unsigned generation) {
  co_await WaitForSeconds(delay);
  if (stop_generation_[controller] != generation) co_return;  // started again since
  if (IAudioManager* m = Manager()) m->StopPlaylist(controller);
}

void AudioController::FadeInPlaylist(const std::string& controller, const std::string& playlist, float fadeTime) {
  IAudioManager* m = Manager();
  if (!m) return;
  CancelPendingStop(controller);
  if (!playlist.empty())
    m->StartPlaylist(controller, playlist);
  else
    m->RestartPlaylist(controller);
  m->FadePlaylistToVolume(controller, 1.0f, fadeTime);
}

void AudioController::FadeInMusicTrack(const std::string& playlist, float fadeTime, float targetVolume) {
  IAudioManager* m = Manager();
  if (!m) return;
  CancelPendingStop(DEFAULT_PLAYLIST_NAME);
  m->StartPlaylist(DEFAULT_PLAYLIST_NAME, playlist);
  m->FadePlaylistToVolume(DEFAULT_PLAYLIST_NAME, targetVolume, fadeTime);
}

void AudioController::TemporaryFadeMusicVolume(float fadeRatio, float duration, float transitionTime) {
  StartCoroutine(DuckRoutine(fadeRatio, duration, transitionTime));
}

// Lowers the music to a share of the user's level, holds it there and brings it back. With user
// level 0.8 and ratio 0.25 the target is 0.2. If a second duck starts when the way back has
// reached 0.5, it ramps down from 0.5 but still keeps 0.8 as the level to return to.
Routine AudioController::DuckRoutine(float fadeRatio, float duration, float transitionTime) {
  // Only the first duck records the level; a later one would read the lowered volume and take it
  // for the user's choice.
  if (!duck_.ducked) {
    duck_.ducked = true;
    duck_.userLevel = MusicVolume();
  }
  // Counts the ducks that have not finished their hold, including those still ramping down.
  ++duck_.holding;
  // Tells a ramp back up that is already running to give way to this duck.
  ++duck_.generation;
  // Ramp down from where the music stands (the user's level, or part way
  // back up from an earlier duck) to the ducked level.
  double start = Time::timeAsDouble();
  const float from = MusicVolume();
  const float ducked = duck_.userLevel * fadeRatio;
  while (Time::timeAsDouble() - start <= transitionTime) {
    // With a transition time of 0 the loop can still run once, and t is then 1, which avoids a
    // division by zero and jumps straight to the target.
    const float t = transitionTime > 0.0f
                        ? std::clamp(static_cast<float>((Time::timeAsDouble() - start) / transitionTime), 0.0f, 1.0f)
                        : 1.0f;
    WriteMusicVolume(from + (ducked - from) * t);
    co_await NextFrame();
  }
  // Computed afresh instead of using the earlier target, because SetMusicVolume may have changed
  // the user level during the ramp.
  WriteMusicVolume(duck_.userLevel * fadeRatio);
  co_await WaitForSeconds(duration);
  if (--duck_.holding > 0) co_return;  // a later duck still holds; it brings the music back
  // Ramp up to the user's level; a duck that starts meanwhile takes over.
  const unsigned rampGeneration = duck_.generation;
  start = Time::timeAsDouble();
  const float low = MusicVolume();
  while (Time::timeAsDouble() - start <= transitionTime) {
    // Two routines would otherwise write the volume in turn. Leaving here also keeps the ducked
    // flag set, so the new duck does not record a half-raised level.
    if (duck_.generation != rampGeneration) co_return;
    const float t = transitionTime > 0.0f
                        ? std::clamp(static_cast<float>((Time::timeAsDouble() - start) / transitionTime), 0.0f, 1.0f)
                        : 1.0f;
    // The user level is read at each step, so a change made during the ramp becomes its new
    // target.
    WriteMusicVolume(low + (duck_.userLevel - low) * t);
    co_await NextFrame();
  }
  // Checked once more because a new duck may have started during the last frame's wait, after the
  // check in the loop.
  if (duck_.generation != rampGeneration) co_return;
  WriteMusicVolume(duck_.userLevel);
  // Cleared only after a complete return; from here the next duck records the user's level anew.
  duck_.ducked = false;
}

void AudioController::SwitchMusic(const std::string& playlist, const std::string& clip, float fadeInTime,
                                  float targetVolume) {
  IAudioManager* m = Manager();
  if (!m) return;
  CancelPendingStop(DEFAULT_PLAYLIST_NAME);
  m->ChangePlaylist(DEFAULT_PLAYLIST_NAME, playlist, false);
  if (!clip.empty())
    m->TriggerPlaylistClip(DEFAULT_PLAYLIST_NAME, clip);
  else
    m->TriggerRandomPlaylistClip(DEFAULT_PLAYLIST_NAME);
  // Exactly -1 selects the manager's own cross-fade time; other values are used as given.
  if (fadeInTime == -1.0f) fadeInTime = m->CrossFadeTime();
  m->FadePlaylistToVolume(DEFAULT_PLAYLIST_NAME, targetVolume, fadeInTime);
}

void AudioController::StartMusic(const std::string& playlist) {
  IAudioManager* m = Manager();
  if (!m) return;
  // Asked for once, so the cancelled stop and the start concern the same controller.
  const std::string primary = m->PrimaryControllerName();
  CancelPendingStop(primary);
  if (!playlist.empty())
    m->StartPlaylist(primary, playlist);
  else
    m->RestartPlaylist(primary);
}

void AudioController::StopMusicAfterTrack() {
  if (IAudioManager* m = Manager()) m->StopAllPlaylistsAfterTrack();
}

void AudioController::StopMusic() {
  if (IAudioManager* m = Manager()) m->StopPlaylist(m->PrimaryControllerName());
}

void AudioController::RestartMusic(const std::string& controller) {
  IAudioManager* m = Manager();
  if (!m) return;
  CancelPendingStop(controller);
  m->RestartPlaylist(controller);
}

// ------------------------------------------------------------ effects

void AudioController::PlayFx(const std::string& group, float delay, float volume, float pitch) {
  if (IAudioManager* m = Manager()) m->PlaySound(group, PlaySoundOptions{volume, pitch, delay, ""});
}

void AudioController::PlayFx(const ostrel::Object* group, float delay, float volume, float pitch) {
  if (group) PlayFx(group->name(), delay, volume, pitch);
}

void AudioController::CreateAndPlayFx(const std::string& group,
                                      std::shared_ptr<const ostrel::audio::AudioClip> clip, float delay,
                                      float volume, float pitch) {
  IAudioManager* m = Manager();
  if (!m) return;
  if (!clip) {
    ostrel::Debug::LogWarning("AudioController.CreateAndPlayFx: no clip for \"" + group + "\"");
    return;
  }
  // Taken before the clip is moved away in the next call, after which the pointer may be null.
  const std::string variation = clip->name();
  m->AddSoundGroupVariation(group, std::move(clip), variation, volume, pitch);
  // The variation name picks out this clip when the group is played at the end of the frame.
  StartCoroutine(PlayAtEndOfFrame(group, variation, delay, volume, pitch));
}

Routine AudioController::PlayAtEndOfFrame(std::string group, std::string variation, float delay, float volume,
                                          float pitch) {
  co_await WaitForEndOfFrame();
  if (IAudioManager* m = Manager()) m->PlaySound(group, PlaySoundOptions{volume, pitch, delay, variation});
}

void AudioController::StopFx(const std::string& group, float delay) {
  // A delay of zero or less stops the sound within this call; a coroutine is needed only for a
  // real wait.
  if (delay <= 0.0f) {
    if (IAudioManager* m = Manager()) m->StopAllOfSound(group);
    return;
  }
  StartCoroutine(DelayedStopFx(group, delay));
}

void AudioController::StopFx(const ostrel::Object* group, float delay) {
  if (group) StopFx(group->name(), delay);
}

Routine AudioController::DelayedStopFx(std::string group, float delay) {
  co_await WaitForSeconds(delay);
  if (IAudioManager* m = Manager()) m->StopAllOfSound(group);
}

void AudioController::FadeOutFx(const std::string& group, float fadeTime) {
  IAudioManager* m = Manager();
  // A group that is not playing is left alone, so no fade touches its volume.
  if (!m || !m->IsSoundGroupPlaying(group)) return;
  StartCoroutine(FadeOutFxRoutine(group, fadeTime));
}

void AudioController::FadeOutFx(const ostrel::Object* group, float fadeTime) {
  if (group) FadeOutFx(group->name(), fadeTime);
}

Routine AudioController::FadeOutFxRoutine(std::string group, float fadeTime) {
  IAudioManager* m = Manager();
  if (!m) co_return;
  // Remembered because the fade leaves the group at 0; without putting it back, later sounds of
  // the group would be silent.
  const float volume = m->SoundGroupVolume(group);
  m->FadeSoundGroupToVolume(group, 0.0f, fadeTime);
  co_await WaitForSeconds(fadeTime);
  if ((m = Manager()) == nullptr) co_return;
  // Stopped before the volume is restored, so that sounds still running are not heard again at the
  // old level.
  m->StopAllOfSound(group);
  m->SetSoundGroupVolume(group, volume);
}

// ------------------------------------------------------------ IAudioCues

void AudioController::PlayFx(const std::string& sound, float delay) { PlayFx(sound, delay, 1.0f, -1.0f); }

void AudioController::PlayDefaultWindowClose() { MOSK::VARN::VARN_AudioExtension::PlayDefaultWindowClose(this); }

}  // namespace MOSK::Common
