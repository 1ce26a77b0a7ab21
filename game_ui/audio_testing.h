/*
 * Keeps two separate things: a log that the commands append to, and public fields that the getters
 * answer from. A test can write the fields directly to stage a situation, which leaves no line, or
 * let the code under test change some of them through the setters. Emptying the log does not reset
 * the fields.
 */
#pragma once
// Test support: an audio manager that records every call as a line of text
// ("StartPlaylist PlaylistControllerGame AdventureMusic") and keeps the state
// the getters read. Registers itself while it lives.

#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio_services.h"

namespace MOSK::Common::testing {

// Construction registers the object's own address, so it has to stay in place until it is
// destroyed.
class RecordingAudioManager : public ostrel::audio::IAudioManager {
 public:
  RecordingAudioManager();
  ~RecordingAudioManager() override;

  // One line per command, oldest first, so a test can check order as well as content.
  std::vector<std::string> calls;
  // Calls whose line starts with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  // Drops the lines recorded so far, for example those of a setup phase; volumes, mutes and the
  // registration stay as they are.
  void Clear() { calls.clear(); }

  // State the getters read.
  bool playlistsMuted = false;
  float playlistMaster = 1.0f;
  bool effectsMuted = false;
  float effectsMaster = 1.0f;
  // No command writes this or the primary name, so they change only when a test assigns them.
  float crossFadeTime = 1.5f;
  std::string primary = "PlaylistController";
  // A missing group counts as not playing. Entries come from the test, not from PlaySound.
  std::map<std::string, bool> groupPlaying;
  // A missing group reads as volume 1, so a test needs entries only for the groups it cares about.
  std::map<std::string, float> groupVolume;
  // Follows the same rule as the group volumes: no entry means 1, and a fade writes nothing here.
  std::map<std::string, float> controllerVolume;

  void StartPlaylist(const std::string& controller, const std::string& playlist) override;
  void ChangePlaylist(const std::string& controller, const std::string& playlist, bool start) override;
  void TriggerPlaylistClip(const std::string& controller, const std::string& clip) override;
  void TriggerRandomPlaylistClip(const std::string& controller) override;
  void RestartPlaylist(const std::string& controller) override;
  void StopPlaylist(const std::string& controller) override;
  void StopPlaylistAfterTrack(const std::string& controller) override;
  void StopAllPlaylistsAfterTrack() override;
  void PausePlaylist(const std::string& controller) override;
  void UnpausePlaylist(const std::string& controller) override;
  void MuteController(const std::string& controller) override;
  void UnmuteController(const std::string& controller) override;
  float ControllerVolume(const std::string& controller) const override;
  void SetControllerVolume(const std::string& controller, float volume) override;
  void FadePlaylistToVolume(const std::string& controller, float target, float seconds) override;
  // The getters defined inline return the field as it stands and record nothing.
  std::string PrimaryControllerName() const override { return primary; }
  float CrossFadeTime() const override { return crossFadeTime; }
  bool PlaylistsMuted() const override { return playlistsMuted; }
  void SetPlaylistsMuted(bool muted) override;
  float PlaylistMasterVolume() const override { return playlistMaster; }
  void SetPlaylistMasterVolume(float volume) override;
  void PlaySound(const std::string& group, const ostrel::audio::PlaySoundOptions& options) override;
  void StopAllOfSound(const std::string& group) override;
  bool IsSoundGroupPlaying(const std::string& group) const override;
  float SoundGroupVolume(const std::string& group) const override;
  void SetSoundGroupVolume(const std::string& group, float volume) override;
  void FadeSoundGroupToVolume(const std::string& group, float target, float seconds) override;
  void AddSoundGroupVariation(const std::string& group, std::shared_ptr<const ostrel::audio::AudioClip> clip,
                              const std::string& variation, float volume, float pitch) override;
  bool EffectsMuted() const override { return effectsMuted; }
  void SetEffectsMuted(bool muted) override;
  float EffectsMasterVolume() const override { return effectsMaster; }
  void SetEffectsMasterVolume(float volume) override;

 private:
  // Not owned: it is only handed back in the destructor, so that manager has to outlive this
  // object.
  ostrel::audio::IAudioManager* previous_ = nullptr;
};

}  // namespace MOSK::Common::testing
