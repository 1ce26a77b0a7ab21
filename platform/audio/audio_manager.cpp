/*
 * Plays music through named controllers and sound effects through named groups, both as voices of
 * a Mixer held by reference. Calls by name change the state of a controller or group, and Update
 * carries it forward: it collects decoded clips, commits added variations, then advances fades,
 * delays, ended songs and waiting plays. Clips known only by path are decoded on the shared thread
 * pool and kept in loads_, which music and effects share. A play whose clip is not ready is
 * remembered and started by a later update.
 */
#include "platform/audio/audio_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/thread_pool.h"
#include "platform/engine/math/random.h"
#include "platform/engine/io/resources.h"

namespace ostrel::audio {

namespace {
constexpr int kEffectAttackFrames = 32;  // clicks keep their attack
// Smaller differences are not sent, so a voice at a steady volume does not get a new gain ramp
// every frame.
constexpr float kGainEpsilon = 1e-6f;

// NaN and both infinities become 0, so a bad volume is silent rather than full.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Runs on a worker: reads and decodes one file. Touches nothing shared.
std::shared_ptr<AudioClip> DecodeFile(const std::string& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    Debug::LogError("AudioManager: cannot read \"" + file + "\"");
    return nullptr;
  }
  // The file was opened at its end, so this is its size. A failed tellg gives -1, which must be
  // caught before the cast to unsigned and before any memory is reserved.
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxClipFileBytes) {
    Debug::LogError("AudioManager: \"" + file + "\" is larger than " + std::to_string(kMaxClipFileBytes) + " bytes");
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    Debug::LogError("AudioManager: cannot read \"" + file + "\"");
    return nullptr;
  }
  return AudioClip::Decode(name, bytes, kMixerRate);
}
}  // namespace

// When idle it hands the value back, so callers can assign the result unconditionally. Example:
// from 1.0 to 0.2 over 2 seconds, 0.5 seconds in, t is 0.25 and the result is 1.0 - 0.8 * 0.25 =
// 0.8. A duration of zero jumps to the target.
float AudioManager::Fade::Step(float value, float dt) {
  if (!active) return value;
  elapsed += std::max(dt, 0.0f);
  const float t = duration > 0.0f ? std::min(1.0f, elapsed / duration) : 1.0f;
  if (t >= 1.0f) active = false;
  return from + (to - from) * t;
}

AudioManager::AudioManager(Mixer& mixer) : mixer_(mixer) {}

// The voices belong to the mixer and would sound on without their manager, so they are stopped
// here. The mixer must still be alive at this point.
AudioManager::~AudioManager() {
  for (auto& [name, c] : controllers_) StopController(c);
  for (auto& [name, g] : groups_)
    for (auto& v : g.voices) mixer_.Stop(v.voice);
}

// Stops everything first: the voice ids live in the two maps, and once those are cleared a looping
// voice could no longer be stopped from here. Clips in loads_ are kept for the next configuration.
void AudioManager::Configure(AudioConfiguration config) {
  for (auto& [name, c] : controllers_) StopController(c);
  for (auto& [name, g] : groups_)
    for (auto& v : g.voices) mixer_.Stop(v.voice);
  controllers_.clear();
  groups_.clear();
  warned_.clear();
  config_ = std::move(config);
  for (const auto& cc : config_.controllers) {
    Controller c;
    c.name = cc.name;
    c.volume = Clamp01(cc.volume);
    controllers_.emplace(cc.name, std::move(c));
  }
  for (const auto& gc : config_.groups) {
    Group g;
    // The group works on its own copy, so variations added at run time change the group and not
    // config_.
    g.config = gc;
    // At least one voice is needed: StartVariation makes room by removing the front voice while
    // the count is at the limit, and a limit of 0 would do that on an empty list.
    g.config.voices = std::clamp(gc.voices, 1, 64);
    g.volume = Clamp01(gc.volume);
    groups_.emplace(gc.name, std::move(g));
  }
  // Master volumes and mutes outlast a configuration, so they are sent again here, with no ramp.
  mixer_.SetBusGain(Bus::Music, playlist_master_, 0);
  mixer_.SetBusMuted(Bus::Music, playlists_muted_);
  mixer_.SetBusGain(Bus::Effects, effects_master_, 0);
  mixer_.SetBusMuted(Bus::Effects, effects_muted_);
}

// Returns false only when the JSON itself cannot be loaded, and the running configuration then
// stays as it is. Entries dropped by the parser still give true.
bool AudioManager::LoadConfiguration(std::string_view resourcePath, const ClipResolver& resolve) {
  auto asset = Resources::Load<JsonAsset>(resourcePath);
  if (!asset) {
    Debug::LogError("Audio configuration \"" + std::string(resourcePath) + "\" is missing or not JSON.");
    return false;
  }
  Configure(ParseAudioConfiguration(asset->json(), std::string(resourcePath), resolve));
  return true;
}

// ------------------------------------------------------------ look-ups

void AudioManager::WarnOnce(const std::string& kind, const std::string& name, const char* operation) const {
  // The operation is not part of the key, so a missing name warns once however it is used, until
  // Configure clears the set.
  if (warned_.insert(kind + "\n" + name).second)
    Debug::LogWarning(std::string("AudioManager.") + operation + ": no " + kind + " named \"" + name + "\"");
}

// This overload warns about an unknown name; the const one below stays silent. The pointer holds
// until the next Configure.
AudioManager::Controller* AudioManager::FindController(const std::string& name, const char* operation) {
  auto it = controllers_.find(name);
  if (it == controllers_.end()) {
    WarnOnce("playlist controller", name, operation);
    return nullptr;
  }
  return &it->second;
}

const AudioManager::Controller* AudioManager::FindController(const std::string& name) const {
  auto it = controllers_.find(name);
  return it == controllers_.end() ? nullptr : &it->second;
}

AudioManager::Group* AudioManager::FindGroup(const std::string& name, const char* operation) {
  auto it = groups_.find(name);
  if (it == groups_.end()) {
    WarnOnce("sound group", name, operation);
    return nullptr;
  }
  return &it->second;
}

const AudioManager::Group* AudioManager::FindGroup(const std::string& name) const {
  auto it = groups_.find(name);
  return it == groups_.end() ? nullptr : &it->second;
}

// The result leads into config_ and is void after the next Configure, so controllers keep the
// playlist's name instead.
const Playlist* AudioManager::FindPlaylist(const std::string& name) const {
  for (const auto& p : config_.playlists)
    if (p.name == name) return &p;
  return nullptr;
}

std::string AudioManager::CurrentPlaylist(const std::string& controller) const {
  const Controller* c = FindController(controller);
  return c ? c->playlist : std::string();
}

std::string AudioManager::CurrentClip(const std::string& controller) const {
  const Controller* c = FindController(controller);
  // The mixer is asked as well, because the song may have ended since the last update cleared the
  // clip name.
  return c && c->voice && mixer_.IsPlaying(c->voice) ? c->clip : std::string();
}

bool AudioManager::IsControllerPlaying(const std::string& controller) const {
  const Controller* c = FindController(controller);
  return c && c->voice && mixer_.IsPlaying(c->voice);
}

bool AudioManager::IsControllerPaused(const std::string& controller) const {
  const Controller* c = FindController(controller);
  return c && c->paused;
}

bool AudioManager::IsControllerMuted(const std::string& controller) const {
  const Controller* c = FindController(controller);
  return c && c->muted;
}

// Variations still waiting for CommitVariations are not counted.
size_t AudioManager::SoundGroupVariationCount(const std::string& group) const {
  const Group* g = FindGroup(group);
  return g ? g->config.variations.size() : 0;
}

// ------------------------------------------------------------ clips

const AudioManager::ClipLoad* AudioManager::FindLoad(const std::string& path) const {
  auto it = loads_.find(path);
  return it == loads_.end() ? nullptr : &it->second;
}

// A future stays valid until TakeDecodedClips collects it, so clips already decoded but not yet
// collected count too.
size_t AudioManager::ClipsDecoding() const {
  size_t n = 0;
  for (const auto& [path, load] : loads_) n += load.decoding.valid() ? 1 : 0;
  return n;
}

bool AudioManager::IsClipReady(const std::string& path) const {
  const ClipLoad* load = FindLoad(path);
  return load && load->clip;
}

void AudioManager::PreloadClip(const std::string& path) {
  if (!path.empty()) RequestClip(path);
}

// A path has one entry whatever became of it: decoding, decoded or failed. A failed clip is
// therefore not tried again and does not warn on each play.
void AudioManager::RequestClip(const std::string& path) {
  if (loads_.count(path)) return;
  ClipLoad& load = loads_[path];
  const auto file = Resources::FilePath<AudioClip>(path);
  if (!file) {
    load.failed = true;
    Debug::LogWarning("AudioManager: no clip at \"" + path + "\"; its plays are skipped.");
    return;
  }
  const std::string name = std::filesystem::path(*file).stem().string();
  // The strings are captured by value, so the worker uses nothing that belongs to the manager.
  load.decoding = ThreadPool::Shared().Enqueue([file = *file, name] { return DecodeFile(file, name); });
}

// Polls without blocking. Calling get() empties the future, so a clip is collected once. It also
// rethrows what the worker threw; load.clip then stays null and is treated like a failed decode.
void AudioManager::TakeDecodedClips() {
  for (auto& [path, load] : loads_) {
    if (!load.decoding.valid() ||
        load.decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      continue;
    try {
      load.clip = load.decoding.get();
    } catch (const std::exception& e) {
      Debug::LogError("AudioManager: decoding \"" + path + "\" failed: " + e.what());
    }
    if (!load.clip) {
      load.failed = true;
      Debug::LogWarning("AudioManager: the clip \"" + path + "\" did not decode; its plays are skipped.");
    }
  }
}

// Three outcomes: a clip; null with *failed set, meaning give up; or null without it, meaning the
// clip is still decoding and the caller has to remember the play. A clip given directly wins over
// the path.
std::shared_ptr<const AudioClip> AudioManager::ClipFor(const std::shared_ptr<const AudioClip>& clip,
                                                       const std::string& path, bool* failed) {
  *failed = false;
  if (clip) return clip;
  if (path.empty()) {
    *failed = true;
    return nullptr;
  }
  RequestClip(path);
  const ClipLoad& load = loads_[path];
  *failed = load.failed;
  return load.clip;
}

// ------------------------------------------------------------ playlists

int AudioManager::NextSong(const Controller& c, const Playlist& p) const {
  // The result is -1 when nothing follows: the list is empty, or it has run out and does not loop.
  // c.song is -1 before the first song, so the listed order begins at 0.
  const int n = static_cast<int>(p.songs.size());
  if (n == 0) return -1;
  if (p.shuffle) {
    if (n == 1) return p.loop || c.song < 0 ? 0 : -1;
    // Draws from one slot fewer than there are songs, then shifts past the current one. With 4
    // songs and song 2 current, draws of 0 and 1 stay and a draw of 2 becomes 3. This relies on
    // Random::Range leaving out its upper bound.
    int pick = Random::Range(0, n - 1);
    return pick >= c.song && c.song >= 0 ? pick + 1 : pick;  // never the same song twice running
  }
  if (c.song + 1 < n) return c.song + 1;
  return p.loop ? 0 : -1;
}

// Starts the song, or marks it as waiting or to be skipped when its clip is still decoding or has
// failed; in those two cases the current song keeps sounding. The from argument is the playlist
// that index belongs to when it may not be the controller's own.
void AudioManager::PlaySong(Controller& c, int index, bool crossFade, const Playlist* from) {
  const Playlist* p = from ? from : FindPlaylist(c.playlist);
  if (!p || index < 0 || index >= static_cast<int>(p->songs.size())) return;
  const PlaylistSong& song = p->songs[static_cast<size_t>(index)];
  // A new request replaces one still waiting for its clip, so a late clip cannot cut in on it.
  c.waitingSong = -1;
  c.skipSong = false;
  bool failed = false;
  const auto clip = ClipFor(song.clip, song.clipPath, &failed);
  if (failed) {
    // Warned about when it failed; the next frame moves on.
    c.song = index;
    c.skipSong = true;
    return;
  }
  if (!clip) {
    // Kept by playlist name and index, since the controller may be moved to another playlist
    // before the clip arrives.
    c.waitingSong = index;
    c.waitingPlaylist = p->name;
    c.waitingPath = song.clipPath;
    c.waitingCrossFade = crossFade;
    return;
  }
  const float T = config_.crossFadeTime;
  // A paused or ended song gives nothing to fade from, so the new one then starts at full level.
  const bool audible = c.voice && !c.paused && mixer_.IsPlaying(c.voice);
  const bool fade = crossFade && audible && T > 0.0f;
  if (c.voice) {
    // The old song leaves from the level it had reached. With a 2 second cross-fade, a song
    // interrupted at crossIn 0.5 starts there, loses 0.5 per second and is gone after 1 second,
    // without a jump.
    if (fade)
      c.outgoing.push_back({c.voice, c.songVolume, c.crossIn, 1.0f / T, c.sentGain});
    else
      mixer_.Stop(c.voice);
  }
  c.crossIn = fade ? 0.0f : 1.0f;
  c.crossInSpeed = fade ? 1.0f / T : 0.0f;
  c.paused = false;
  c.song = index;
  c.clip = song.name;
  c.songVolume = song.volume;
  VoiceParams params;
  params.bus = Bus::Music;
  params.gain = c.songVolume * ControllerGain(c) * c.crossIn;
  // One song on a looping playlist loops in the mixer, without a gap.
  params.loop = p->loop && p->songs.size() == 1 && !c.stopAfterTrack;
  c.voice = mixer_.Play(clip, params);
  // Has to match what the mixer was given, or UpdateController would compare against the wrong
  // gain and could leave out a change.
  c.sentGain = params.gain;
}

// Does nothing until the load has settled. A failed load goes through PlaySong as well, which
// marks the song to be skipped.
void AudioManager::StartWaitingSong(Controller& c) {
  if (c.waitingSong < 0) return;
  const ClipLoad* load = FindLoad(c.waitingPath);
  if (!load || (!load->clip && !load->failed)) return;
  const Playlist* p = FindPlaylist(c.waitingPlaylist);
  const int index = c.waitingSong;
  c.waitingSong = -1;
  if (!p) return;
  // PlaySong clears the paused flag, so it is saved here and put back below; the song is then held
  // until UnpausePlaylist.
  const bool paused = c.paused;
  const bool otherPlaylist = c.waitingPlaylist != c.playlist;
  PlaySong(c, index, c.waitingCrossFade, p);
  // Changed to another playlist meanwhile: its first song comes next.
  if (otherPlaylist) c.song = -1;
  if (paused && c.voice) {
    for (auto& o : c.outgoing) mixer_.Stop(o.voice);
    c.outgoing.clear();
    c.paused = true;
    mixer_.SetPaused(c.voice, true);
  }
}

// The playlist name, song index and volume are kept, so RestartPlaylist still knows what to play
// after a stop.
void AudioManager::StopController(Controller& c) {
  if (c.voice) mixer_.Stop(c.voice);
  for (auto& o : c.outgoing) mixer_.Stop(o.voice);
  c.outgoing.clear();
  c.voice = 0;
  c.clip.clear();
  c.paused = false;
  c.stopAfterTrack = false;
  c.crossIn = 1.0f;
  c.waitingSong = -1;
  c.skipSong = false;
}

void AudioManager::StartPlaylist(const std::string& controller, const std::string& playlist) {
  Controller* c = FindController(controller, "StartPlaylist");
  if (!c) return;
  const Playlist* p = FindPlaylist(playlist);
  if (!p) {
    WarnOnce("playlist", playlist, "StartPlaylist");
    return;
  }
  c->playlist = playlist;
  c->stopAfterTrack = false;
  c->song = -1;
  // If the clip is still decoding, the old song plays on and the cross-fade begins once the new
  // one is ready.
  PlaySong(*c, p->shuffle ? NextSong(*c, *p) : 0, true);
}

// Without start, a playing song runs to its end before the new playlist takes over, and a stopped
// controller stays stopped.
void AudioManager::ChangePlaylist(const std::string& controller, const std::string& playlist, bool start) {
  if (start) return StartPlaylist(controller, playlist);
  Controller* c = FindController(controller, "ChangePlaylist");
  if (!c) return;
  if (!FindPlaylist(playlist)) {
    WarnOnce("playlist", playlist, "ChangePlaylist");
    return;
  }
  c->playlist = playlist;
  c->song = -1;  // the next track is the new playlist's first
  // A lone song on a looping playlist repeats inside the mixer and would never end, so its loop is
  // taken off to let the new playlist follow.
  if (c->voice) mixer_.SetLoop(c->voice, false);
}

// Matches the song's name, not its clip path, and looks only in the controller's current playlist.
void AudioManager::TriggerPlaylistClip(const std::string& controller, const std::string& clip) {
  Controller* c = FindController(controller, "TriggerPlaylistClip");
  if (!c) return;
  const Playlist* p = FindPlaylist(c->playlist);
  if (p)
    for (size_t i = 0; i < p->songs.size(); ++i)
      if (p->songs[i].name == clip) {
        c->stopAfterTrack = false;
        return PlaySong(*c, static_cast<int>(i), true);
      }
  WarnOnce("clip in playlist \"" + c->playlist + "\"", clip, "TriggerPlaylistClip");
}

void AudioManager::TriggerRandomPlaylistClip(const std::string& controller) {
  Controller* c = FindController(controller, "TriggerRandomPlaylistClip");
  if (!c) return;
  const Playlist* p = FindPlaylist(c->playlist);
  if (!p || p->songs.empty()) {
    WarnOnce("playlist with songs", c->playlist, "TriggerRandomPlaylistClip");
    return;
  }
  const int n = static_cast<int>(p->songs.size());
  // Unlike in NextSong, the draw is not shifted past the current song, so that song may start
  // again.
  int pick = n == 1 ? 0 : Random::Range(0, n);
  c->stopAfterTrack = false;
  PlaySong(*c, pick, true);
}

void AudioManager::RestartPlaylist(const std::string& controller) {
  Controller* c = FindController(controller, "RestartPlaylist");
  if (!c) return;
  const Playlist* p = FindPlaylist(c->playlist);
  if (!p || p->songs.empty()) {
    WarnOnce("playlist with songs", c->playlist, "RestartPlaylist");
    return;
  }
  c->stopAfterTrack = false;
  c->song = -1;
  PlaySong(*c, p->shuffle ? NextSong(*c, *p) : 0, true);
}

void AudioManager::StopPlaylist(const std::string& controller) {
  if (Controller* c = FindController(controller, "StopPlaylist")) StopController(*c);
}

void AudioManager::StopPlaylistAfterTrack(const std::string& controller) {
  Controller* c = FindController(controller, "StopPlaylistAfterTrack");
  // A song still waiting for its clip counts as the track: the flag stays set, and PlaySong then
  // starts it without looping.
  if (!c || (!c->voice && c->waitingSong < 0)) return;
  c->stopAfterTrack = true;
  if (c->voice) mixer_.SetLoop(c->voice, false);
}

void AudioManager::StopAllPlaylistsAfterTrack() {
  for (auto& [name, c] : controllers_)
    if (c.voice || c.waitingSong >= 0) {
      c.stopAfterTrack = true;
      if (c.voice) mixer_.SetLoop(c.voice, false);
    }
}

// Songs fading out are ended rather than paused, so unpausing brings back only the current one. A
// song waiting for its clip can be paused too; StartWaitingSong then starts it paused.
void AudioManager::PausePlaylist(const std::string& controller) {
  Controller* c = FindController(controller, "PausePlaylist");
  if (!c || (!c->voice && c->waitingSong < 0)) return;
  for (auto& o : c->outgoing) mixer_.Stop(o.voice);
  c->outgoing.clear();
  c->paused = true;
  if (c->voice) mixer_.SetPaused(c->voice, true);
}

void AudioManager::UnpausePlaylist(const std::string& controller) {
  Controller* c = FindController(controller, "UnpausePlaylist");
  if (!c || !c->paused) return;
  c->paused = false;
  if (c->voice) mixer_.SetPaused(c->voice, false);
}

void AudioManager::MuteController(const std::string& controller) {
  if (Controller* c = FindController(controller, "MuteController")) {
    c->muted = true;
    // A zero-length update sends a changed gain now instead of at the next frame, without moving
    // any fade.
    UpdateController(*c, 0.0f);
  }
}

void AudioManager::UnmuteController(const std::string& controller) {
  if (Controller* c = FindController(controller, "UnmuteController")) {
    c->muted = false;
    UpdateController(*c, 0.0f);
  }
}

float AudioManager::ControllerVolume(const std::string& controller) const {
  const Controller* c = FindController(controller);
  return c ? c->volume : 0.0f;
}

void AudioManager::SetControllerVolume(const std::string& controller, float volume) {
  if (Controller* c = FindController(controller, "SetControllerVolume")) {
    // A running fade would overwrite the new volume at the next update, so it ends here.
    c->fade.active = false;
    c->volume = Clamp01(volume);
    UpdateController(*c, 0.0f);
  }
}

void AudioManager::FadePlaylistToVolume(const std::string& controller, float target, float seconds) {
  Controller* c = FindController(controller, "FadePlaylistToVolume");
  if (!c) return;
  target = Clamp01(target);
  // Written as a negated comparison so that NaN also lands here and sets the target at once.
  if (!(seconds > 0.0f)) {
    c->fade.active = false;
    c->volume = target;
    UpdateController(*c, 0.0f);
    return;
  }
  // Starts from the present volume, so replacing a half-finished fade makes no jump.
  c->fade = Fade{true, c->volume, target, seconds, 0.0f};
}

void AudioManager::UpdateController(Controller& c, float dt) {
  StartWaitingSong(c);
  // The requested song's clip had failed. One further song is tried per update, and only while the
  // list has a clip that has not failed; otherwise a looping list of failed clips would be retried
  // for ever. A clip not yet requested counts as playable.
  if (c.skipSong) {
    c.skipSong = false;
    const Playlist* p = FindPlaylist(c.playlist);
    const bool anyLeft = p && std::any_of(p->songs.begin(), p->songs.end(), [this](const PlaylistSong& s) {
                           const ClipLoad* load = s.clip ? nullptr : FindLoad(s.clipPath);
                           return !load || !load->failed;
                         });
    if (anyLeft && !c.stopAfterTrack) {
      const int next = NextSong(c, *p);
      if (next >= 0) PlaySong(c, next, false);
    }
  }
  c.volume = c.fade.Step(c.volume, dt);
  if (c.crossIn < 1.0f) c.crossIn = std::min(1.0f, c.crossIn + c.crossInSpeed * dt);
  const float controllerGain = ControllerGain(c);
  for (auto it = c.outgoing.begin(); it != c.outgoing.end();) {
    it->level -= it->speed * dt;
    if (it->level <= 0.0f || !mixer_.IsPlaying(it->voice)) {
      mixer_.Stop(it->voice, ramp_frames_);
      it = c.outgoing.erase(it);
      continue;
    }
    const float g = it->songVolume * controllerGain * it->level;
    if (std::fabs(g - it->sentGain) > kGainEpsilon) {
      mixer_.SetGain(it->voice, g, ramp_frames_);
      it->sentGain = g;
    }
    ++it;
  }
  // A paused voice is left out, so pausing cannot move the playlist on. The next song starts
  // without a cross-fade, as the old one has already ended.
  if (c.voice && !c.paused && !mixer_.IsPlaying(c.voice)) {
    // The track ended by itself.
    c.voice = 0;
    c.clip.clear();
    if (c.stopAfterTrack) {
      c.stopAfterTrack = false;
    } else if (const Playlist* p = FindPlaylist(c.playlist)) {
      const int next = NextSong(c, *p);
      if (next >= 0) PlaySong(c, next, false);
    }
  }
  if (c.voice) {
    // For example, song volume 0.8, controller gain 0.5 and a cross-fade at 0.5 give 0.2.
    const float g = c.songVolume * controllerGain * c.crossIn;
    if (std::fabs(g - c.sentGain) > kGainEpsilon) {
      mixer_.SetGain(c.voice, g, ramp_frames_);
      c.sentGain = g;
    }
  }
}

void AudioManager::SetPlaylistsMuted(bool muted) {
  playlists_muted_ = muted;
  mixer_.SetBusMuted(Bus::Music, muted);
}

void AudioManager::SetPlaylistMasterVolume(float volume) {
  playlist_master_ = Clamp01(volume);
  mixer_.SetBusGain(Bus::Music, playlist_master_, ramp_frames_);
}

// ------------------------------------------------------------ sound groups

void AudioManager::PlaySound(const std::string& group, const PlaySoundOptions& options) {
  Group* g = FindGroup(group, "PlaySound");
  if (!g) return;
  // A zero, negative or non-finite delay plays at once.
  if (options.delay > 0.0f && std::isfinite(options.delay)) {
    g->delayed.push_back({options.delay, options});
    return;
  }
  StartGroupVoice(*g, options);
}

void AudioManager::StartGroupVoice(Group& g, const PlaySoundOptions& options) {
  auto& variations = g.config.variations;
  int index = -1;
  if (!options.variation.empty()) {
    auto find = [&] {
      for (size_t i = 0; i < variations.size(); ++i)
        if (variations[i].name == options.variation) return static_cast<int>(i);
      return -1;
    };
    index = find();
    // The commit may insert into groups_ while g is held, so that container must keep references
    // valid on insertion.
    if (index < 0 && !pending_variations_.empty()) {
      CommitVariations();  // added earlier this frame
      index = find();
    }
    if (index < 0) {
      WarnOnce("variation of \"" + g.config.name + "\"", options.variation, "PlaySound");
      return;
    }
  } else {
    const int n = static_cast<int>(variations.size());
    if (n == 0) {
      WarnOnce("clip in sound group", g.config.name, "PlaySound");
      return;
    }
    // The same shifted draw as in NextSong: with 4 variations and index 1 played last, draws of 1
    // and 2 become 2 and 3.
    index = n == 1 ? 0 : Random::Range(0, n - 1);
    if (n > 1 && g.lastVariation >= 0 && index >= g.lastVariation) ++index;  // no immediate repeat
  }
  // Recorded for named and still waiting plays too, so the next random pick avoids them as well.
  g.lastVariation = index;
  const SoundVariation& v = variations[static_cast<size_t>(index)];
  bool failed = false;
  const auto clip = ClipFor(v.clip, v.clipPath, &failed);
  if (failed) return;  // warned about when it failed
  if (!clip) {
    // The index stays good while waiting, because variations are replaced in place or appended,
    // not removed.
    g.waiting.push_back({index, v.clipPath, options});
    return;
  }
  StartVariation(g, index, clip, options);
}

// Starts the plays whose clip has arrived, in the order they were asked for, drops those whose
// clip failed and keeps the rest waiting.
void AudioManager::StartWaitingPlays(Group& g) {
  if (g.waiting.empty()) return;
  std::vector<WaitingPlay> ready;
  for (auto it = g.waiting.begin(); it != g.waiting.end();) {
    const ClipLoad* load = FindLoad(it->path);
    if (!load || load->failed) {
      it = g.waiting.erase(it);
    } else if (load->clip) {
      ready.push_back(std::move(*it));
      it = g.waiting.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& w : ready) {
    if (w.variation >= static_cast<int>(g.config.variations.size())) continue;
    const ClipLoad* load = FindLoad(w.path);
    if (load && load->clip) StartVariation(g, w.variation, load->clip, w.options);
  }
}

void AudioManager::StartVariation(Group& g, int index, const std::shared_ptr<const AudioClip>& clip,
                                  const PlaySoundOptions& options) {
  const SoundVariation& v = g.config.variations[static_cast<size_t>(index)];
  // Ended voices are removed first, so they do not count towards the limit.
  std::erase_if(g.voices, [this](const GroupVoice& gv) { return !mixer_.IsPlaying(gv.voice); });
  // New voices are appended, so the front one is the oldest. With a limit of 4 and 4 sounding, one
  // is stopped and the new one makes 4 again.
  while (static_cast<int>(g.voices.size()) >= g.config.voices) {
    mixer_.Stop(g.voices.front().voice);
    g.voices.erase(g.voices.begin());
  }
  GroupVoice gv;
  // The group volume is left out so that UpdateGroup can apply it afresh as it changes. The
  // caller's volume has no upper limit here; a non-finite one gives silence.
  gv.baseGain = v.volume * (std::isfinite(options.volume) ? std::max(options.volume, 0.0f) : 0.0f);
  VoiceParams params;
  params.bus = Bus::Effects;
  params.gain = gv.baseGain * g.volume;
  // A negative or NaN pitch in the options selects the variation's own.
  params.pitch = options.pitch >= 0.0f ? options.pitch : v.pitch;
  params.loop = g.config.loop;
  params.fadeInFrames = kEffectAttackFrames;
  gv.voice = mixer_.Play(clip, params);
  gv.sentGain = params.gain;
  if (gv.voice) g.voices.push_back(gv);
}

// Delayed and waiting plays are dropped too, or they would start after the stop.
void AudioManager::StopAllOfSound(const std::string& group) {
  Group* g = FindGroup(group, "StopAllOfSound");
  if (!g) return;
  for (auto& v : g->voices) mixer_.Stop(v.voice);
  g->voices.clear();
  g->delayed.clear();
  g->waiting.clear();
}

// A play still counting down its delay does not count as playing.
bool AudioManager::IsSoundGroupPlaying(const std::string& group) const {
  const Group* g = FindGroup(group);
  if (!g) {
    WarnOnce("sound group", group, "IsSoundGroupPlaying");
    return false;
  }
  for (const auto& v : g->voices)
    if (mixer_.IsPlaying(v.voice)) return true;
  // A play waiting for its clip is about to sound.
  return !g->waiting.empty();
}

float AudioManager::SoundGroupVolume(const std::string& group) const {
  const Group* g = FindGroup(group);
  if (!g) WarnOnce("sound group", group, "SoundGroupVolume");
  return g ? g->volume : 0.0f;
}

void AudioManager::SetSoundGroupVolume(const std::string& group, float volume) {
  if (Group* g = FindGroup(group, "SetSoundGroupVolume")) {
    g->fade.active = false;
    g->volume = Clamp01(volume);
    UpdateGroup(*g, 0.0f);
  }
}

void AudioManager::FadeSoundGroupToVolume(const std::string& group, float target, float seconds) {
  Group* g = FindGroup(group, "FadeSoundGroupToVolume");
  if (!g) return;
  target = Clamp01(target);
  if (!(seconds > 0.0f)) {
    g->fade.active = false;
    g->volume = target;
    UpdateGroup(*g, 0.0f);
    return;
  }
  // Sounds started during the fade take the group volume reached so far and then follow it in
  // UpdateGroup.
  g->fade = Fade{true, g->volume, target, seconds, 0.0f};
}

// Only queues the variation. CommitVariations adds it at the next Update, or sooner when a play
// names a variation its group does not have yet. The group need not be configured.
void AudioManager::AddSoundGroupVariation(const std::string& group, std::shared_ptr<const AudioClip> clip,
                                          const std::string& variation, float volume, float pitch) {
  if (!clip) {
    Debug::LogWarning("AudioManager.AddSoundGroupVariation: no clip for \"" + group + "\"");
    return;
  }
  SoundVariation v;
  v.name = variation.empty() ? clip->name() : variation;
  v.clip = std::move(clip);
  v.volume = Clamp01(volume);
  v.pitch = std::isfinite(pitch) && pitch > 0.0f ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
  pending_variations_.push_back({group, std::move(v)});
}

void AudioManager::CommitVariations() {
  for (auto& pending : pending_variations_) {
    auto it = groups_.find(pending.group);
    if (it == groups_.end()) {
      Debug::LogWarning("AudioManager: sound group \"" + pending.group +
                        "\" is not configured; made for the added variation.");
      Group g;
      g.config.name = pending.group;
      it = groups_.emplace(pending.group, std::move(g)).first;
    }
    auto& variations = it->second.config.variations;
    auto same = std::find_if(variations.begin(), variations.end(),
                             [&](const SoundVariation& v) { return v.name == pending.variation.name; });
    // A variation of the same name is replaced in its slot, so the indices held in lastVariation
    // and in waiting plays still fit.
    if (same != variations.end())
      *same = std::move(pending.variation);
    else
      variations.push_back(std::move(pending.variation));
  }
  pending_variations_.clear();
}

void AudioManager::UpdateGroup(Group& g, float dt) {
  StartWaitingPlays(g);
  g.volume = g.fade.Step(g.volume, dt);
  if (!g.delayed.empty()) {
    std::vector<PlaySoundOptions> due;
    for (auto it = g.delayed.begin(); it != g.delayed.end();) {
      // With 0.05 seconds left and steps of 0.016, the play starts on the fourth update.
      it->remaining -= dt;
      if (it->remaining <= 0.0f) {
        due.push_back(std::move(it->options));
        it = g.delayed.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& options : due) {
      options.delay = 0.0f;
      StartGroupVoice(g, options);
    }
  }
  std::erase_if(g.voices, [this](const GroupVoice& gv) { return !mixer_.IsPlaying(gv.voice); });
  for (auto& v : g.voices) {
    const float gain = v.baseGain * g.volume;
    if (std::fabs(gain - v.sentGain) > kGainEpsilon) {
      mixer_.SetGain(v.voice, gain, ramp_frames_);
      v.sentGain = gain;
    }
  }
}

// ------------------------------------------------------------ effects and frame

void AudioManager::SetEffectsMuted(bool muted) {
  effects_muted_ = muted;
  mixer_.SetBusMuted(Bus::Effects, muted);
}

void AudioManager::SetEffectsMasterVolume(float volume) {
  effects_master_ = Clamp01(volume);
  mixer_.SetBusGain(Bus::Effects, effects_master_, ramp_frames_);
}

// deltaTime drives fades, cross-fades and delays, so 0 freezes them while ended songs are still
// followed by the next. unscaledDelta only sets the ramp length.
void AudioManager::Update(float deltaTime, float unscaledDelta) {
  if (!std::isfinite(deltaTime) || deltaTime < 0.0f) deltaTime = 0.0f;
  // Ramps last about one frame, so the steps made per update join into a smooth change. A 0.02
  // second frame gives 0.02 * kMixerRate, held between 64 and half of kMixerRate; an unusable
  // delta keeps the previous length.
  if (std::isfinite(unscaledDelta) && unscaledDelta > 0.0f)
    ramp_frames_ = std::clamp(static_cast<int>(unscaledDelta * kMixerRate), 64, kMixerRate / 2);
  mixer_.Pump();
  // Done before the controllers and groups, so a clip that has finished decoding can start in this
  // same update.
  TakeDecodedClips();
  // Empties the pending list before the groups are walked; otherwise a delayed play could commit
  // inside that loop and insert into groups_ during the iteration.
  CommitVariations();
  for (auto& [name, c] : controllers_) UpdateController(c, deltaTime);
  for (auto& [name, g] : groups_) UpdateGroup(g, deltaTime);
}

}  // namespace ostrel::audio
