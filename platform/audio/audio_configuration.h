#pragma once
// The authored audio configuration (data/audio/audio_config.json):
//
//   { "crossFadeTime": 1.0, "primaryController": "PlaylistController",
//     "controllers": [ { "name": "PlaylistController", "volume": 1.0 } ],
//     "playlists": [ { "name": "TitlescreenMusic", "loop": true, "shuffle": false,
//                      "songs": [ { "clip": "audio/music/title_a", "volume": 1.0 } ] } ],
//     "groups": [ { "name": "ButtonContinue", "volume": 1.0, "loop": false, "voices": 4,
//                   "variations": [ { "clip": "audio/fx/continue", "name": "continue",
//                                     "volume": 1.0, "pitch": 1.0 } ] } ] }
//
// A song's or variation's name defaults to its clip's asset name. Checking is
// per entry: an unknown clip, a duplicate name, a bad value or an unknown key
// is a logged error naming the entry, and that entry (or that clip) is left
// out while the rest loads.
//
// Parsed without a resolver, clips are only found (the file must exist) and
// left to decode later: `clip` stays null and `clipPath` names the resource,
// which the audio manager decodes off the main thread when it is first played.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"

namespace ostrel::audio {

struct PlaylistSong {
  std::string name;
  std::shared_ptr<const AudioClip> clip;  // null while only `clipPath` is known
  float volume = 1.0f;
  std::string clipPath;
};

struct Playlist {
  std::string name;
  std::vector<PlaylistSong> songs;
  bool loop = true;      // starts again after the last song
  bool shuffle = false;  // random order instead of the listed one
};

struct SoundVariation {
  std::string name;
  std::shared_ptr<const AudioClip> clip;  // null while only `clipPath` is known
  float volume = 1.0f;
  float pitch = 1.0f;
  std::string clipPath;
};

struct SoundGroupConfig {
  std::string name;
  std::vector<SoundVariation> variations;
  float volume = 1.0f;
  bool loop = false;
  int voices = 4;  // clips of the group sounding at once; the oldest gives way
};

struct ControllerConfig {
  std::string name;
  float volume = 1.0f;
};

struct AudioConfiguration {
  float crossFadeTime = 1.0f;
  std::string primaryController;  // the first controller when empty
  std::vector<ControllerConfig> controllers;
  std::vector<Playlist> playlists;
  std::vector<SoundGroupConfig> groups;
};

// Loads a clip by its resource path; nullptr when there is none.
using ClipResolver = std::function<std::shared_ptr<const AudioClip>(const std::string& path)>;

// The default resolver: Resources::Load<AudioClip>.
ClipResolver ResourceClipResolver();

// `source` names the file in the errors. An empty `resolve` leaves every clip
// to decode later (see above).
AudioConfiguration ParseAudioConfiguration(const nlohmann::ordered_json& json, const std::string& source,
                                           const ClipResolver& resolve);

}  // namespace ostrel::audio
