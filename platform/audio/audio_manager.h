#pragma once
// The audio manager: playlist controllers, sound groups, the global playlist
// state and the effects mixer, on top of the mixer. Main thread only.
//
// Update runs once a frame (the audio system's Draw-phase hook, after
// LateUpdate and before end-of-frame routines). It advances fades, cross-fades
// and delayed plays in scaled seconds, registers variations added during the
// frame, moves playlists on when a track ends, and sends the resulting gains
// to the mixer as ramps one frame long, so that fades are smooth per sample.
//
// Voice gains: a song plays at song volume x controller volume (0 while the
// controller is muted) x its cross-fade level, on the music bus, whose gain
// is the playlist master volume (muted with all playlists). A group's clip
// plays at variation volume x play volume x group volume on the effects bus
// (effects master volume, effects mute).
//
// Clips the configuration names only by path are decoded when first played,
// on a worker thread, so loading a configuration reads no sound. A play asked
// for before its clip is decoded starts when Update finds it ready (a song
// keeps its cross-fade, a delayed effect its delay already served); a clip
// that fails to decode is warned about once and its plays are skipped (a
// playlist moves on to its next song). Decoded clips stay for the manager's
// life. Results are taken on the main thread, in Update.

#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_configuration.h"
#include "platform/audio/audio_services.h"
#include "platform/audio/mixer.h"

namespace ostrel::audio {

class AudioManager : public IAudioManager {
 public:
  explicit AudioManager(Mixer& mixer);
  ~AudioManager() override;
  AudioManager(const AudioManager&) = delete;
  AudioManager& operator=(const AudioManager&) = delete;

  // Replaces the configuration; everything playing stops.
  void Configure(AudioConfiguration config);
  // Reads a JSON resource (path without extension) and configures from it.
  // False, with a logged error, when the file is missing or not JSON. Without
  // a resolver no clip is decoded here: each decodes on its first play.
  bool LoadConfiguration(std::string_view resourcePath, const ClipResolver& resolve = {});

  // One frame: `deltaTime` scaled seconds for fades and delays, `unscaledDelta`
  // real seconds for the length of the gain ramps.
  void Update(float deltaTime, float unscaledDelta);

  Mixer& mixer() { return mixer_; }

  // ---- read-back (tools, tests, the options screen)
  bool HasController(const std::string& name) const { return controllers_.count(name) != 0; }
  bool HasSoundGroup(const std::string& name) const { return groups_.count(name) != 0; }
  std::string CurrentPlaylist(const std::string& controller) const;
  // The asset name of the song the controller plays, empty when none.
  std::string CurrentClip(const std::string& controller) const;
  bool IsControllerPlaying(const std::string& controller) const;
  bool IsControllerPaused(const std::string& controller) const;
  bool IsControllerMuted(const std::string& controller) const;
  size_t SoundGroupVariationCount(const std::string& group) const;
  // Clips asked for whose decoding has not been taken up by Update yet.
  size_t ClipsDecoding() const;
  // Whether the clip of a resource path is decoded and ready to play.
  bool IsClipReady(const std::string& path) const;
  // Starts decoding a clip ahead of its first play; harmless when it is
  // decoded or decoding already.
  void PreloadClip(const std::string& path);

  // ---- IAudioManager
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
  std::string PrimaryControllerName() const override { return config_.primaryController; }
  float CrossFadeTime() const override { return config_.crossFadeTime; }

  bool PlaylistsMuted() const override { return playlists_muted_; }
  void SetPlaylistsMuted(bool muted) override;
  float PlaylistMasterVolume() const override { return playlist_master_; }
  void SetPlaylistMasterVolume(float volume) override;

  void PlaySound(const std::string& group, const PlaySoundOptions& options) override;
  void StopAllOfSound(const std::string& group) override;
  bool IsSoundGroupPlaying(const std::string& group) const override;
  float SoundGroupVolume(const std::string& group) const override;
  void SetSoundGroupVolume(const std::string& group, float volume) override;
  void FadeSoundGroupToVolume(const std::string& group, float target, float seconds) override;
  void AddSoundGroupVariation(const std::string& group, std::shared_ptr<const AudioClip> clip,
                              const std::string& variation, float volume, float pitch) override;

  bool EffectsMuted() const override { return effects_muted_; }
  void SetEffectsMuted(bool muted) override;
  float EffectsMasterVolume() const override { return effects_master_; }
  void SetEffectsMasterVolume(float volume) override;

 private:
  // A value moving linearly to a target over scaled seconds.
  struct Fade {
    bool active = false;
    float from = 0.0f, to = 0.0f, duration = 0.0f, elapsed = 0.0f;
    // Advances and returns the new value of `value`.
    float Step(float value, float dt);
  };

  struct OutgoingSong {
    VoiceId voice = 0;
    float songVolume = 1.0f;
    float level = 1.0f;
    float speed = 1.0f;  // level per second
    float sentGain = -1.0f;
  };

  struct Controller {
    std::string name;
    std::string playlist;
    int song = -1;  // index into the playlist's songs, -1 before the first
    VoiceId voice = 0;
    std::string clip;
    float songVolume = 1.0f;
    float crossIn = 1.0f, crossInSpeed = 0.0f;
    float sentGain = -1.0f;
    std::vector<OutgoingSong> outgoing;
    float volume = 1.0f;
    Fade fade;
    bool muted = false;
    bool paused = false;
    bool stopAfterTrack = false;
    // A song asked for while its clip decodes.
    int waitingSong = -1;
    std::string waitingPlaylist;
    std::string waitingPath;
    bool waitingCrossFade = false;
    // The song's clip failed: the next Update moves on to the next song.
    bool skipSong = false;
  };

  struct GroupVoice {
    VoiceId voice = 0;
    float baseGain = 1.0f;  // variation volume x play volume
    float sentGain = -1.0f;
  };
  struct DelayedPlay {
    float remaining = 0.0f;
    PlaySoundOptions options;
  };
  struct WaitingPlay {
    int variation = -1;
    std::string path;
    PlaySoundOptions options;
  };
  struct Group {
    SoundGroupConfig config;
    float volume = 1.0f;
    Fade fade;
    std::vector<GroupVoice> voices;
    std::vector<DelayedPlay> delayed;
    std::vector<WaitingPlay> waiting;  // chosen, their clip still decoding
    int lastVariation = -1;
  };
  struct ClipLoad {
    std::future<std::shared_ptr<AudioClip>> decoding;  // valid until taken up
    std::shared_ptr<const AudioClip> clip;
    bool failed = false;
  };
  struct PendingVariation {
    std::string group;
    SoundVariation variation;
  };

  Controller* FindController(const std::string& name, const char* operation);
  const Controller* FindController(const std::string& name) const;
  Group* FindGroup(const std::string& name, const char* operation);
  const Group* FindGroup(const std::string& name) const;
  const Playlist* FindPlaylist(const std::string& name) const;
  void WarnOnce(const std::string& kind, const std::string& name, const char* operation) const;

  // The clip to play: `clip` when set, else the decoded clip of `path`, else
  // null (decoding is asked for; *failed tells that it failed before).
  std::shared_ptr<const AudioClip> ClipFor(const std::shared_ptr<const AudioClip>& clip, const std::string& path,
                                           bool* failed);
  void RequestClip(const std::string& path);
  void TakeDecodedClips();
  const ClipLoad* FindLoad(const std::string& path) const;

  // `from` is the playlist the song is in (the controller's when null).
  void PlaySong(Controller& c, int index, bool crossFade, const Playlist* from = nullptr);
  void StartWaitingSong(Controller& c);
  void StartVariation(Group& g, int index, const std::shared_ptr<const AudioClip>& clip,
                      const PlaySoundOptions& options);
  void StartWaitingPlays(Group& g);
  void StopController(Controller& c);
  int NextSong(const Controller& c, const Playlist& p) const;
  void UpdateController(Controller& c, float dt);
  void StartGroupVoice(Group& g, const PlaySoundOptions& options);
  void UpdateGroup(Group& g, float dt);
  void CommitVariations();
  float ControllerGain(const Controller& c) const { return c.muted ? 0.0f : c.volume; }

  Mixer& mixer_;
  AudioConfiguration config_;
  std::map<std::string, Controller> controllers_;
  std::map<std::string, Group> groups_;
  std::vector<PendingVariation> pending_variations_;
  std::map<std::string, ClipLoad> loads_;
  bool playlists_muted_ = false;
  float playlist_master_ = 1.0f;
  bool effects_muted_ = false;
  float effects_master_ = 1.0f;
  int ramp_frames_ = kMixerRate / 60;
  mutable std::set<std::string> warned_;
};

}  // namespace ostrel::audio
