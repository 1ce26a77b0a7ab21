/*
 * Replaces the installed audio manager with one that plays nothing and appends a line of text for
 * each command it receives, the name first and the arguments after it. Some setters also store
 * their value, and the getters later answer from that store. Getters add no line, so code that
 * polls the state does not disturb the record. The constructor and destructor swap the global
 * manager, so code under test has to run between the two.
 */
#include "game_ui/audio_testing.h"

#include <sstream>

#include "platform/audio/audio_clip.h"

namespace MOSK::Common::testing {

namespace {
// Uses the stream's default format, so 1.0f becomes "1" and 0.5f becomes "0.5", with at most six
// significant digits. Expected lines in a test must be spelled this way.
std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

// The initializer reads the old manager before the body installs this one. In the other order the
// object would save itself as its own predecessor.
RecordingAudioManager::RecordingAudioManager() : previous_(ostrel::audio::Audio::Manager()) {
  ostrel::audio::Audio::SetManager(this);
}

// Puts back the manager found at construction, whatever is installed by now, so nested recorders
// have to end in reverse order of creation.
RecordingAudioManager::~RecordingAudioManager() { ostrel::audio::Audio::SetManager(previous_); }

// Matches plain text, not whole command names: "StopPlaylist" also finds "StopPlaylistAfterTrack
// X", while "StopPlaylist " with the space does not. An empty prefix returns every line. The
// result keeps the order of the calls.
std::vector<std::string> RecordingAudioManager::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

void RecordingAudioManager::StartPlaylist(const std::string& c, const std::string& p) {
  calls.push_back("StartPlaylist " + c + " " + p);
}
// The flag shows only when true, as a trailing " start"; a false one leaves the line ending at the
// playlist.
void RecordingAudioManager::ChangePlaylist(const std::string& c, const std::string& p, bool start) {
  calls.push_back("ChangePlaylist " + c + " " + p + (start ? " start" : ""));
}
void RecordingAudioManager::TriggerPlaylistClip(const std::string& c, const std::string& clip) {
  calls.push_back("TriggerPlaylistClip " + c + " " + clip);
}
void RecordingAudioManager::TriggerRandomPlaylistClip(const std::string& c) {
  calls.push_back("TriggerRandomPlaylistClip " + c);
}
void RecordingAudioManager::RestartPlaylist(const std::string& c) { calls.push_back("RestartPlaylist " + c); }
void RecordingAudioManager::StopPlaylist(const std::string& c) { calls.push_back("StopPlaylist " + c); }
void RecordingAudioManager::StopPlaylistAfterTrack(const std::string& c) {
  calls.push_back("StopPlaylistAfterTrack " + c);
}
void RecordingAudioManager::StopAllPlaylistsAfterTrack() { calls.push_back("StopAllPlaylistsAfterTrack"); }
void RecordingAudioManager::PausePlaylist(const std::string& c) { calls.push_back("PausePlaylist " + c); }
void RecordingAudioManager::UnpausePlaylist(const std::string& c) { calls.push_back("UnpausePlaylist " + c); }
void RecordingAudioManager::MuteController(const std::string& c) { calls.push_back("MuteController " + c); }
void RecordingAudioManager::UnmuteController(const std::string& c) { calls.push_back("UnmuteController " + c); }
float RecordingAudioManager::ControllerVolume(const std::string& c) const {
  // find leaves the map untouched, so asking about an unknown controller creates no entry and
  // reads as 1.
  auto it = controllerVolume.find(c);
  return it == controllerVolume.end() ? 1.0f : it->second;
}
void RecordingAudioManager::SetControllerVolume(const std::string& c, float v) {
  controllerVolume[c] = v;
  calls.push_back("SetControllerVolume " + c + " " + Num(v));
}
// Leaves the stored volume alone: after a fade to 0 the getter still returns the earlier value.
void RecordingAudioManager::FadePlaylistToVolume(const std::string& c, float target, float seconds) {
  calls.push_back("FadePlaylistToVolume " + c + " " + Num(target) + " " + Num(seconds));
}
void RecordingAudioManager::SetPlaylistsMuted(bool muted) {
  playlistsMuted = muted;
  calls.push_back(std::string("SetPlaylistsMuted ") + (muted ? "true" : "false"));
}
void RecordingAudioManager::SetPlaylistMasterVolume(float v) {
  playlistMaster = v;
  calls.push_back("SetPlaylistMasterVolume " + Num(v));
}
// The variation appears only when one is given, so a plain call may read "PlaySound Click volume=1
// pitch=1 delay=0".
void RecordingAudioManager::PlaySound(const std::string& group, const ostrel::audio::PlaySoundOptions& o) {
  calls.push_back("PlaySound " + group + " volume=" + Num(o.volume) + " pitch=" + Num(o.pitch) +
                  " delay=" + Num(o.delay) + (o.variation.empty() ? "" : " variation=" + o.variation));
}
void RecordingAudioManager::StopAllOfSound(const std::string& group) { calls.push_back("StopAllOfSound " + group); }
// Answers from what a test put in the map; PlaySound and StopAllOfSound do not change it.
bool RecordingAudioManager::IsSoundGroupPlaying(const std::string& group) const {
  auto it = groupPlaying.find(group);
  return it != groupPlaying.end() && it->second;
}
float RecordingAudioManager::SoundGroupVolume(const std::string& group) const {
  auto it = groupVolume.find(group);
  return it == groupVolume.end() ? 1.0f : it->second;
}
void RecordingAudioManager::SetSoundGroupVolume(const std::string& group, float v) {
  groupVolume[group] = v;
  calls.push_back("SetSoundGroupVolume " + group + " " + Num(v));
}
void RecordingAudioManager::FadeSoundGroupToVolume(const std::string& group, float target, float seconds) {
  calls.push_back("FadeSoundGroupToVolume " + group + " " + Num(target) + " " + Num(seconds));
}
// Keeps only the clip's name, with "null" for a missing clip. An empty variation leaves two spaces
// in a row.
void RecordingAudioManager::AddSoundGroupVariation(const std::string& group,
                                                   std::shared_ptr<const ostrel::audio::AudioClip> clip,
                                                   const std::string& variation, float volume, float pitch) {
  calls.push_back("AddSoundGroupVariation " + group + " " + (clip ? clip->name() : "null") + " " + variation +
                  " " + Num(volume) + " " + Num(pitch));
}
void RecordingAudioManager::SetEffectsMuted(bool muted) {
  effectsMuted = muted;
  calls.push_back(std::string("SetEffectsMuted ") + (muted ? "true" : "false"));
}
void RecordingAudioManager::SetEffectsMasterVolume(float v) {
  effectsMaster = v;
  calls.push_back("SetEffectsMasterVolume " + Num(v));
}

}  // namespace MOSK::Common::testing
