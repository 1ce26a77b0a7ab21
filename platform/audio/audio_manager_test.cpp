/*
 * Drives the audio manager with synthetic clips and judges it by the samples that reach the left
 * output channel and by its read-back calls. Most tests fill an AudioConfiguration, pass it to
 * Configure, issue playback calls and then call rig.Run for some seconds, since fades, track
 * changes, delays and decoded clips take effect in the frames that run. Constant clips turn a gain
 * straight into a sample value, so a sum of song and effect levels can be read from one sample;
 * tones are used where two songs must be told apart. The later tests write a temporary data folder
 * and read configuration from it, and those built on DeferredClipTest also decode sound files from
 * it on a worker.
 */
#include "platform/audio/audio_manager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/audio/audio_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/math/random.h"

namespace ostrel::audio {
namespace {

using testing::AudioRig;
using testing::ConstantClip;
using testing::ToneClip;

// A tenth of a second holds 44 cycles of 440 Hz and 66 of 660 Hz, so a level measured for one tone
// over the window takes nothing from the other. A new tone needs a whole number of cycles here as
// well, that is, a frequency that is a multiple of 10 Hz.
constexpr size_t kWindow = kMixerRate / 10;  // 0.1 s: whole cycles of 440 and 660 Hz

// The song takes its clip's name, which is what CurrentClip is later compared with.
PlaylistSong Song(std::shared_ptr<AudioClip> clip, float volume = 1.0f) {
  PlaylistSong s;
  // The name has to be read before the next line moves the pointer out, after which clip is null.
  s.name = clip->name();
  s.clip = std::move(clip);
  s.volume = volume;
  return s;
}

// As with Song, the name is copied before the clip is moved. It is the name a play can pass to
// pick this variation.
SoundVariation Variation(std::shared_ptr<AudioClip> clip, float volume = 1.0f, float pitch = 1.0f) {
  SoundVariation v;
  v.name = clip->name();
  v.clip = std::move(clip);
  v.volume = volume;
  v.pitch = pitch;
  return v;
}

// A base with two controllers at full volume and no playlists or groups, which each test adds as
// it needs. Pass a cross-fade of 0 where songs must switch at once and levels are checked right
// after the switch.
AudioConfiguration Config(float crossFade = 1.0f) {
  AudioConfiguration c;
  c.crossFadeTime = crossFade;
  c.controllers = {{"Main", 1.0f}, {"Ambient", 1.0f}};
  c.primaryController = "Main";
  return c;
}

// Measures both tones near the start, in the middle and after the end of a two-second cross-fade,
// then looks for clicks in the waveform itself.
TEST(AudioManagerTest, CrossFadeBetweenTwoTonesIsSmooth) {
  AudioRig rig;
  auto cfg = Config(2.0f);
  cfg.playlists.push_back({"Music", {Song(ToneClip("a", 440, 10)), Song(ToneClip("b", 660, 10))}, true, false});
  rig.manager.Configure(cfg);
  rig.manager.StartPlaylist("Main", "Music");
  rig.Run(1.0);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "a");
  // The sample index where the cross-fade begins; it must be taken before the trigger and the next
  // Run, as the probe times count from it.
  const size_t start = rig.now();
  rig.manager.TriggerPlaylistClip("Main", "b");
  rig.Run(3.0);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "b");
  struct Probe {
    double at;  // seconds into the cross-fade (centre of the window)
    double a, b;
  };
  // Each tone has amplitude 0.5 and the fade is linear over 2 s. At 0.05 s the new song stands at
  // 0.05 / 2 = 0.025 of its level, giving 0.0125, and the old one at 0.975, giving 0.4875. At 1.0
  // s both are at half, 0.25, and at 2.5 s the fade is over.
  const Probe probes[] = {{0.05, 0.4875, 0.0125}, {1.0, 0.25, 0.25}, {2.5, 0.0, 0.5}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.at);
    // Centres the window on the probe time. The earliest probe, 0.05 s, is half a window, so its
    // window starts exactly at the cross-fade and takes in no sample from before it.
    const size_t from = start + static_cast<size_t>(p.at * kMixerRate) - kWindow / 2;
    EXPECT_NEAR(testing::ToneLevel(rig.left, from, kWindow, 440), p.a, 0.02);
    EXPECT_NEAR(testing::ToneLevel(rig.left, from, kWindow, 660), p.b, 0.02);
  }
  // The steepest a 660 Hz sine of amplitude 0.5 gets is 0.043 per sample.
  EXPECT_LT(testing::LargestStep(rig.left, kMixerRate / 2, rig.now()), 0.05f);
}

// Follows a controller fade that is replaced halfway while a group fade runs beside it, checking
// both the reported volumes and the mixed output.
TEST(AudioManagerTest, FadesReachTheirTargetAndANewFadeTakesOverMidway) {
  AudioRig rig;
  auto cfg = Config();
  cfg.playlists.push_back({"Drone", {Song(ConstantClip("dc", 0.5f, 30))}, true, false});
  cfg.groups.push_back({"Hum", {Variation(ConstantClip("hum", 0.2f, 30))}, 1.0f, true, 2});
  rig.manager.Configure(cfg);
  rig.manager.StartPlaylist("Main", "Drone");
  rig.Run(0.5);
  rig.manager.FadePlaylistToVolume("Main", 0.0f, 2.0f);
  rig.Run(1.0);
  EXPECT_NEAR(rig.manager.ControllerVolume("Main"), 0.5f, 0.01f);
  // The song is a constant 0.5 and the controller has faded from 1 to 0.5 in one of its two
  // seconds, so the output is 0.5 x 0.5 = 0.25.
  EXPECT_NEAR(rig.left.back(), 0.25f, 0.01f);
  // Interrupt: back up to full over 1 s from where the first fade stands,
  // while a group fades on its own.
  rig.manager.FadePlaylistToVolume("Main", 1.0f, 1.0f);
  rig.manager.PlaySound("Hum", {});
  rig.manager.FadeSoundGroupToVolume("Hum", 0.5f, 2.0f);
  rig.Run(0.5);
  // The second fade starts from the 0.5 reached so far, not from 1 or 0: half of its one second
  // gives 0.5 + 0.5 x 0.5 = 0.75.
  EXPECT_NEAR(rig.manager.ControllerVolume("Main"), 0.75f, 0.02f);
  rig.Run(0.6);
  // 1.1 s into a one-second fade the volume must rest on the target exactly, without overshoot.
  EXPECT_FLOAT_EQ(rig.manager.ControllerVolume("Main"), 1.0f);
  // The group's fade is 1.1 s into its 2 s from 1.0 to 0.5, so it stands at 1 - 0.5 x 1.1 / 2 =
  // 0.725.
  EXPECT_NEAR(rig.manager.SoundGroupVolume("Hum"), 0.725f, 0.02f);
  rig.Run(1.0);
  EXPECT_FLOAT_EQ(rig.manager.SoundGroupVolume("Hum"), 0.5f);
  EXPECT_NEAR(rig.left.back(), 0.5f + 0.2f * 0.5f, 1e-4f);
  // A fade of no length sets at once.
  rig.manager.FadePlaylistToVolume("Main", 0.2f, 0.0f);
  // Read without a Run in between: a zero duration must set the volume inside the call and not
  // wait for the next Update.
  EXPECT_FLOAT_EQ(rig.manager.ControllerVolume("Main"), 0.2f);
}

// With half-second songs and no cross-fade, each Run length is chosen to land well inside a song,
// so that a track change a frame late does not alter the result.
TEST(AudioManagerTest, PlaylistsMoveOnOrStopAfterTheCurrentTrack) {
  AudioRig rig;
  auto cfg = Config(0.0f);
  cfg.playlists.push_back({"Two", {Song(ConstantClip("one", 0.1f, 0.5)), Song(ConstantClip("two", 0.2f, 0.5))}, true, false});
  cfg.playlists.push_back({"Once", {Song(ConstantClip("only", 0.3f, 0.5))}, false, false});
  cfg.playlists.push_back({"Loop", {Song(ConstantClip("loop", 0.4f, 0.5))}, true, false});
  rig.manager.Configure(cfg);

  rig.manager.StartPlaylist("Main", "Two");
  // The first song ends at 0.5 s, so 0.7 s is inside the second; another 0.5 s brings 1.2 s,
  // inside the first song again.
  rig.Run(0.7);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "two");
  rig.Run(0.5);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "one");  // the playlist loops
  rig.manager.StopAllPlaylistsAfterTrack();
  // The stop is asked for at 1.2 s, while the song runs from 1.0 to 1.5 s. It must still play at
  // 1.4 s and be over at 1.9 s.
  rig.Run(0.2);
  EXPECT_TRUE(rig.manager.IsControllerPlaying("Main"));
  rig.Run(0.5);
  EXPECT_FALSE(rig.manager.IsControllerPlaying("Main"));
  EXPECT_FLOAT_EQ(rig.left.back(), 0.0f);

  rig.manager.StartPlaylist("Main", "Once");
  // This playlist does not loop, so the controller falls idle after its one song without being
  // asked to stop.
  rig.Run(0.7);
  EXPECT_FALSE(rig.manager.IsControllerPlaying("Main"));

  // One song on a looping playlist loops without a gap, until told to stop.
  rig.manager.StartPlaylist("Main", "Loop");
  rig.Run(0.2);
  const size_t from = rig.now();
  rig.Run(1.0);
  // The checked second runs from 0.2 to 1.2 s and crosses the clip's end at 0.5 and 1.0 s, so a
  // gap of even one sample fails. ASSERT stops at the first bad sample instead of reporting
  // thousands.
  for (size_t i = from; i < rig.now(); ++i) ASSERT_FLOAT_EQ(rig.left[i], 0.4f) << i;
  rig.manager.StopPlaylistAfterTrack("Main");
  // The stop comes at 1.2 s and the pass under way ends at 1.5 s, so 0.6 s is enough to see the
  // loop end.
  rig.Run(0.6);
  EXPECT_FALSE(rig.manager.IsControllerPlaying("Main"));
}

// Each clip has its own constant level, so a single sample tells which song is heard.
TEST(AudioManagerTest, ChangePauseRestartAndRandomClips) {
  AudioRig rig;
  auto cfg = Config(0.0f);
  cfg.playlists.push_back({"A", {Song(ConstantClip("a1", 0.1f, 5)), Song(ConstantClip("a2", 0.2f, 5))}, true, false});
  cfg.playlists.push_back({"B", {Song(ConstantClip("b1", 0.3f, 5)), Song(ConstantClip("b2", 0.4f, 5))}, true, false});
  rig.manager.Configure(cfg);
  rig.manager.StartPlaylist("Main", "A");
  rig.Run(0.1);
  // With start false the controller takes the new playlist but leaves the old song playing; the
  // later trigger then looks up its clip in the new playlist.
  rig.manager.ChangePlaylist("Main", "B", false);
  rig.Run(0.1);
  EXPECT_EQ(rig.manager.CurrentPlaylist("Main"), "B");
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "a1");  // plays on until told
  rig.manager.TriggerPlaylistClip("Main", "b2");
  rig.Run(0.1);
  EXPECT_FLOAT_EQ(rig.left.back(), 0.4f);
  rig.manager.PausePlaylist("Main");
  rig.Run(0.1);
  EXPECT_TRUE(rig.manager.IsControllerPaused("Main"));
  EXPECT_FLOAT_EQ(rig.left.back(), 0.0f);
  rig.manager.UnpausePlaylist("Main");
  rig.Run(0.1);
  EXPECT_FLOAT_EQ(rig.left.back(), 0.4f);
  // Restart goes back to the first song of the current playlist, b1, rather than to the start of
  // b2, which was playing.
  rig.manager.RestartPlaylist("Main");
  rig.Run(0.1);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "b1");
  // A fixed seed makes the picks repeatable, so the check that 20 of them reach both songs gives
  // the same result on each run.
  Random::InitState(7);
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    rig.manager.TriggerRandomPlaylistClip("Main");
    rig.Run(1.0 / 60);
    seen.insert(rig.manager.CurrentClip("Main"));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"b1", "b2"}));
  rig.manager.StopPlaylist("Main");
  rig.Run(0.1);
  EXPECT_FALSE(rig.manager.IsControllerPlaying("Main"));
}

// Two songs and an effect play together, 0.4 + 0.1 + 0.2. They are expected at full level 0.1 s
// after starting although the cross-fade time is 1 s, since there is no earlier song to fade from.
TEST(AudioManagerTest, MutesAndMasterVolumes) {
  AudioRig rig;
  auto cfg = Config();
  cfg.playlists.push_back({"M", {Song(ConstantClip("m", 0.4f, 30))}, true, false});
  cfg.playlists.push_back({"N", {Song(ConstantClip("n", 0.1f, 30))}, true, false});
  cfg.groups.push_back({"Fx", {Variation(ConstantClip("fx", 0.2f, 30))}, 1.0f, false, 4});
  rig.manager.Configure(cfg);
  rig.manager.StartPlaylist("Main", "M");
  rig.manager.StartPlaylist("Ambient", "N");
  rig.manager.PlaySound("Fx", {});
  struct Step {
    const char* what;
    std::function<void(AudioManager&)> change;
    float expected;
  };
  // The changes add up, each step starting from the state the last one left, so their order
  // matters. Halving the music master gives 0.5 x 0.5 + 0.2 = 0.45; muting Ambient leaves 0.5 x
  // 0.4 + 0.2 = 0.4; muting playlists leaves the effect's 0.2, which a master of 0.25 brings to
  // 0.05.
  const Step steps[] = {
      {"all on", [](AudioManager&) {}, 0.7f},
      {"music master", [](AudioManager& m) { m.SetPlaylistMasterVolume(0.5f); }, 0.45f},
      {"one controller muted", [](AudioManager& m) { m.MuteController("Ambient"); }, 0.4f},
      {"playlists muted", [](AudioManager& m) { m.SetPlaylistsMuted(true); }, 0.2f},
      {"effects master", [](AudioManager& m) { m.SetEffectsMasterVolume(0.25f); }, 0.05f},
      {"effects muted", [](AudioManager& m) { m.SetEffectsMuted(true); }, 0.0f},
      {"all back", [](AudioManager& m) {
         m.SetEffectsMuted(false);
         m.SetPlaylistsMuted(false);
         m.UnmuteController("Ambient");
         m.SetPlaylistMasterVolume(1.0f);
         m.SetEffectsMasterVolume(1.0f);
       }, 0.7f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(rig.manager);
    rig.Run(0.1);
    EXPECT_NEAR(rig.left.back(), s.expected, 1e-5f);
  }
  EXPECT_TRUE(rig.manager.IsControllerMuted("Ambient") == false);
}

TEST(AudioManagerTest, SoundGroupsDelayPitchLoopAndStop) {
  AudioRig rig;
  auto cfg = Config();
  std::vector<float> ramp(48000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.1f;
  cfg.groups.push_back({"Pitched", {Variation(ConstantClip("p", 0.1f, 1.0), 1.0f, 0.5f)}, 1.0f, false, 1});
  cfg.groups.push_back({"Loop", {Variation(ConstantClip("l", 0.3f, 0.05))}, 1.0f, true, 2});
  rig.manager.Configure(cfg);

  // The options are play volume, pitch, delay in seconds and variation name. A pitch of -1 keeps
  // the variation's own, here 0.5.
  rig.manager.PlaySound("Pitched", {1.0f, -1.0f, 0.5f, ""});
  rig.Run(0.4);
  EXPECT_FALSE(rig.manager.IsSoundGroupPlaying("Pitched"));
  rig.Run(0.2);
  ASSERT_TRUE(rig.manager.IsSoundGroupPlaying("Pitched"));
  auto snap = rig.mixer.Snapshot();
  // The count is asserted because the next line indexes the first voice.
  ASSERT_EQ(snap.voices.size(), 1u);
  const double slow = snap.voices[0].position;
  // The delay ended at 0.5 s and it is now 0.6 s, so the voice has played for 0.1 s at half speed,
  // which is 0.05 s of clip. The tolerance of 0.02 s of clip allows for the start falling on a
  // frame.
  EXPECT_NEAR(slow, 0.5 * 0.1 * kMixerRate, 0.02 * kMixerRate);  // the group's own pitch 0.5
  rig.manager.PlaySound("Pitched", {1.0f, 2.0f, 0.0f, ""});  // one voice: replaces the first
  rig.Run(0.1);
  snap = rig.mixer.Snapshot();
  ASSERT_EQ(snap.voices.size(), 1u);
  // The pitch given with the play wins over the variation's 0.5: 0.1 s at double speed is 0.2 s of
  // clip. The position also shows that this is the new voice and not the old one continuing.
  EXPECT_NEAR(snap.voices[0].position, 2.0 * 0.1 * kMixerRate, 0.02 * kMixerRate);
  rig.Run(1.0);
  EXPECT_FALSE(rig.manager.IsSoundGroupPlaying("Pitched"));

  // A looping group sounds far beyond its 50 ms clip until stopped; a stop
  // also drops a delayed play.
  rig.manager.PlaySound("Loop", {});
  // Due at 2 s, so at the 1 s check the output is still one voice at 0.3, not two at 0.6.
  rig.manager.PlaySound("Loop", {1.0f, -1.0f, 2.0f, ""});
  rig.Run(1.0);
  EXPECT_TRUE(rig.manager.IsSoundGroupPlaying("Loop"));
  EXPECT_FLOAT_EQ(rig.left.back(), 0.3f);
  rig.manager.StopAllOfSound("Loop");
  // Runs to 3 s, past the moment the delayed play was due. Had it survived the stop, its looping
  // clip would still be sounding now.
  rig.Run(2.0);
  EXPECT_FALSE(rig.manager.IsSoundGroupPlaying("Loop"));
  EXPECT_FLOAT_EQ(rig.left.back(), 0.0f);
}

// Additions are queued and registered by Update, so a caller has to let a frame pass before
// playing the new variation by name.
TEST(AudioManagerTest, AVariationAddedAtRunTimePlaysFromTheNextFrame) {
  AudioRig rig;
  auto cfg = Config();
  cfg.groups.push_back({"Narration", {}, 1.0f, false, 1});
  rig.manager.Configure(cfg);
  rig.manager.AddSoundGroupVariation("Narration", ConstantClip("line_12", 0.25f, 2), "line_12", 0.8f, 1.0f);
  EXPECT_EQ(rig.manager.SoundGroupVariationCount("Narration"), 0u);  // registered with the frame
  rig.Run(1.0 / 60);
  EXPECT_EQ(rig.manager.SoundGroupVariationCount("Narration"), 1u);
  rig.manager.PlaySound("Narration", {1.0f, -1.0f, 0.0f, "line_12"});
  rig.Run(0.1);
  EXPECT_TRUE(rig.manager.IsSoundGroupPlaying("Narration"));
  // The clip's 0.25 times the variation's volume 0.8 gives 0.2.
  EXPECT_NEAR(rig.left.back(), 0.2f, 1e-6f);
  // Replacing it under the same name, and a group the configuration lacks.
  LogCapture log;
  rig.manager.AddSoundGroupVariation("Narration", ConstantClip("line_12", 0.5f, 2), "line_12", 1.0f, 1.0f);
  rig.manager.AddSoundGroupVariation("Extra", ConstantClip("x", 0.5f, 2), "", 1.0f, 1.0f);
  rig.Run(1.0 / 60);
  // Adding under a name the group already has replaces the entry, so the count stays at 1. The
  // unknown group is created instead of refused, and a warning names it.
  EXPECT_EQ(rig.manager.SoundGroupVariationCount("Narration"), 1u);
  EXPECT_TRUE(rig.manager.HasSoundGroup("Extra"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "\"Extra\""));
}

// Nine bad calls over three rounds may give three warnings, one for each unknown name, so a
// mistake repeated each frame does not flood the log.
TEST(AudioManagerTest, UnknownNamesWarnOnceAndDoNothing) {
  AudioRig rig;
  rig.manager.Configure(Config());
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    rig.manager.PlaySound("Nope", {});
    rig.manager.StartPlaylist("Nobody", "X");
    rig.manager.StartPlaylist("Main", "NoList");
  }
  EXPECT_FALSE(rig.manager.IsSoundGroupPlaying("Nope"));
  EXPECT_FLOAT_EQ(rig.manager.ControllerVolume("Nobody"), 0.0f);
  // A frame runs before the count, so warnings that Update itself might raise would be counted
  // too.
  rig.Run(0.1);
  EXPECT_EQ(log.Count(LogType::Warning), 3u);  // Nope, Nobody, NoList; the volume read-back is silent
  EXPECT_TRUE(log.Contains("\"Nope\""));
  EXPECT_TRUE(log.Contains("\"NoList\""));
  EXPECT_EQ(rig.manager.PrimaryControllerName(), "Main");
}

// Feeds the parser one mistake of each kind and checks both what is kept and the message for each.
// Positions in the messages count from 0.
TEST(AudioConfigurationTest, EntryErrorsAreNamedAndTheRestLoads) {
  std::map<std::string, std::shared_ptr<const AudioClip>> clips = {
      {"audio/a", ConstantClip("a", 0.1f, 0.1)}, {"audio/b", ConstantClip("b", 0.1f, 0.1)}};
  // Returning null is how a resolver says that it does not know a path; the parser turns that into
  // an error and drops that song alone.
  auto resolve = [&](const std::string& path) -> std::shared_ptr<const AudioClip> {
    auto it = clips.find(path);
    return it == clips.end() ? nullptr : it->second;
  };
  auto json = nlohmann::ordered_json::parse(R"({
    "crossFadeTime": 2.5, "primaryController": "Game",
    "controllers": [{"name": "Main"}, {"name": "Game", "volume": 0.5}, {"name": "Main"}, {"name": "Loud", "volume": 3}],
    "playlists": [
      {"name": "P", "songs": [{"clip": "audio/a"}, {"clip": "audio/missing"}, {"clip": "audio/b", "name": "bee", "volume": 0.5}]},
      {"name": "P", "songs": []},
      {"name": "Q", "loop": "yes"}],
    "groups": [
      {"name": "G", "loop": true, "voices": 2, "variations": [{"clip": "audio/a", "pitch": 1.5}, {"clip": "audio/a"}]},
      {"name": "H", "colour": "red", "variations": [{"clip": "audio/b", "pitch": -1}]},
      {"name": "I", "voices": 2.5},
      "not an object"]
  })");
  LogCapture log;
  AudioConfiguration c = ParseAudioConfiguration(json, "test.json", resolve);
  EXPECT_FLOAT_EQ(c.crossFadeTime, 2.5f);
  EXPECT_EQ(c.primaryController, "Game");
  // The second Main and the out-of-range Loud are dropped whole, leaving Main and Game.
  ASSERT_EQ(c.controllers.size(), 2u);
  EXPECT_FLOAT_EQ(c.controllers[1].volume, 0.5f);
  // The duplicate P and the mistyped Q are gone. P itself stays with two of its three songs, since
  // a bad song does not cost its playlist.
  ASSERT_EQ(c.playlists.size(), 1u);
  ASSERT_EQ(c.playlists[0].songs.size(), 2u);
  EXPECT_EQ(c.playlists[0].songs[1].name, "bee");
  ASSERT_EQ(c.groups.size(), 2u);
  EXPECT_TRUE(c.groups[0].loop);
  // Neither variation gives a name, so both come out as "a" and the first is kept.
  ASSERT_EQ(c.groups[0].variations.size(), 1u);
  EXPECT_FLOAT_EQ(c.groups[0].variations[0].pitch, 1.5f);
  // H survives its unknown key, which is reported without dropping the group, but loses its one
  // variation to the negative pitch. A group may therefore be left empty.
  EXPECT_TRUE(c.groups[1].variations.empty());
  for (const char* expected :
       {"controller \"Main\": duplicate name", "controller \"Loud\": \"volume\" is out of range",
        "playlist \"P\" song #1: unknown clip \"audio/missing\"", "playlist \"P\": duplicate name",
        "playlist \"Q\": \"loop\" is not true or false", "group \"G\" variation #1: duplicate variation \"a\"",
        "group \"H\": unknown key \"colour\"", "group \"H\" variation #0: \"pitch\" is out of range",
        "group \"I\": \"voices\" is not a whole number", "group #3: is not an object"}) {
    EXPECT_TRUE(log.Contains(LogType::Error, expected)) << expected;
  }
  // Each message must name the source passed to the parser, so an error can be traced to its
  // configuration.
  for (const auto& e : log.entries()) EXPECT_NE(e.message.find("test.json"), std::string::npos) << e.message;
}

TEST(AudioManagerLoadTest, ReadsTheConfigurationResourceAndRefusesABrokenOne) {
  // mkdtemp writes the chosen name over the six X characters, so this must be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/ostrel-audio-config-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  Application::SetDataPath(root);
  std::filesystem::create_directories(root + "/audio");
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before it is loaded.
  std::ofstream(root + "/audio/good.json")
      << R"({"controllers": [{"name": "Main"}], "playlists": [{"name": "P", "songs": [{"clip": "c"}]}]})";
  std::ofstream(root + "/audio/bad.json") << "{ not json";
  auto resolve = [](const std::string& path) -> std::shared_ptr<const AudioClip> {
    return path == "c" ? ConstantClip("c", 0.3f, 1.0) : nullptr;
  };
  AudioRig rig;
  // The path leaves out the .json extension and is relative to the data path set above.
  EXPECT_TRUE(rig.manager.LoadConfiguration("audio/good", resolve));
  rig.manager.StartPlaylist("Main", "P");
  rig.Run(0.1);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "c");
  {
    LogCapture log;
    EXPECT_FALSE(rig.manager.LoadConfiguration("audio/bad", resolve));
    EXPECT_FALSE(rig.manager.LoadConfiguration("audio/absent", resolve));
    EXPECT_TRUE(log.Contains(LogType::Error, "\"audio/bad\" is missing or not JSON"));
    EXPECT_TRUE(log.Contains(LogType::Error, "\"audio/absent\" is missing or not JSON"));
  }
  // A refused file leaves the configuration that was loaded.
  EXPECT_TRUE(rig.manager.HasController("Main"));
  // Configure stops everything that plays, so the song still being current shows that a refused
  // load never got that far.
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "c");
  // The data path is static and outlives the rig, so it is moved off the folder before the folder
  // is deleted.
  Application::SetDataPath("");
  std::filesystem::remove_all(root);
}


// Clips named by path decode on a worker; what is asked for meanwhile waits.
class DeferredClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ostrel-audio-deferred-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    Application::SetDataPath(root_);
    // These tests pass no resolver, so their clips are read from the folder through the resource
    // loader, not handed over ready-made.
    RegisterAudioResourceLoader();
    std::filesystem::create_directories(root_ + "/audio");
    auto bytes = EncodeClip(*ConstantClip("c", 0.3f, 4.0), AudioFileFormat::Wav);
    std::ofstream(root_ + "/audio/c.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The file exists, so loading the configuration accepts it, and the failure appears when its
    // clip is decoded. The path audio/missing has no file at all and is reported during the load.
    std::ofstream(root_ + "/audio/broken.wav", std::ios::binary) << "RIFF but not a sound at all";
    std::ofstream(root_ + "/audio/config.json") << R"({
      "controllers": [{"name": "Main"}],
      "playlists": [{"name": "P", "songs": [{"clip": "audio/c"}]},
                    {"name": "Skips", "songs": [{"clip": "audio/broken"}, {"clip": "audio/c"}]},
                    {"name": "Dead", "songs": [{"clip": "audio/broken"}]}],
      "groups": [{"name": "G", "variations": [{"clip": "audio/c"}]},
                 {"name": "B", "variations": [{"clip": "audio/broken"}]},
                 {"name": "M", "variations": [{"clip": "audio/missing"}]}]})";
  }
  void TearDown() override {
    Application::SetDataPath("");
    std::filesystem::remove_all(root_);
  }
  // Set by SetUp from mkdtemp and removed with all its contents by TearDown, so it must not be
  // pointed at another folder.
  std::string root_;
};

// Each case makes its calls before any clip is decoded, then checks the loudest output, the number
// of decode warnings and the controller's clip once decoding is done.
TEST_F(DeferredClipTest, LoadingDecodesNothingAndPlaysWaitForTheirClip) {
  struct Case {
    const char* name;
    std::function<void(AudioManager&)> ask;
    float level;          // what reaches the output once decoded (the clip is 0.3)
    size_t warnings;      // "did not decode" warnings over the whole case
    const char* current;  // the controller's clip at the end
  };
  // Two effect plays that waited on the same clip both start, 0.3 + 0.3 = 0.6. A failed clip asked
  // for twice, or by a playlist with nothing else to play, is still warned about once. A stop must
  // also cancel plays that are waiting, or they would sound when the clip arrives.
  const Case cases[] = {
      {"song asked for before its clip", [](AudioManager& m) { m.StartPlaylist("Main", "P"); }, 0.3f, 0, "c"},
      {"effect asked for before its clip", [](AudioManager& m) { m.PlaySound("G", {}); }, 0.3f, 0, ""},
      {"effect asked for twice", [](AudioManager& m) { m.PlaySound("G", {}); m.PlaySound("G", {}); }, 0.6f, 0, ""},
      {"failed effect, asked for twice", [](AudioManager& m) { m.PlaySound("B", {}); m.PlaySound("B", {}); }, 0.0f, 1, ""},
      {"failed song moves to the next", [](AudioManager& m) { m.StartPlaylist("Main", "Skips"); }, 0.3f, 1, "c"},
      {"playlist of failed songs stays silent", [](AudioManager& m) { m.StartPlaylist("Main", "Dead"); }, 0.0f, 1, ""},
      {"effect stopped before its clip",
       [](AudioManager& m) { m.PlaySound("G", {}); m.StopAllOfSound("G"); }, 0.0f, 0, ""},
      {"song stopped before its clip",
       [](AudioManager& m) { m.StartPlaylist("Main", "P"); m.StopPlaylist("Main"); }, 0.0f, 0, ""},
      {"song paused before its clip, then unpaused",
       [](AudioManager& m) { m.StartPlaylist("Main", "P"); m.PausePlaylist("Main"); m.UnpausePlaylist("Main"); },
       0.3f, 0, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // A new manager for each case starts with no decoded clips, so an earlier case cannot make a
    // later one ready at once. The log capture is opened first so that it also catches errors from
    // loading.
    AudioRig rig;
    ASSERT_TRUE(rig.manager.LoadConfiguration("audio/config"));
    EXPECT_TRUE(log.Contains(LogType::Error, "unknown clip \"audio/missing\""));
    // Nothing is decoding and nothing is ready, which shows that loading only looked the clips up.
    EXPECT_EQ(rig.manager.ClipsDecoding(), 0u);
    EXPECT_FALSE(rig.manager.IsClipReady("audio/c"));
    c.ask(rig.manager);
    // Nothing sounds before Update takes the decoded clip up.
    EXPECT_FALSE(rig.manager.IsControllerPlaying("Main"));
    ASSERT_TRUE(testing::WaitForClips(rig.manager));
    rig.Run(0.5);
    // The first quarter second is skipped to leave out the start. The half-second Run above
    // guarantees that the output is longer than that offset.
    const float loudest = *std::max_element(rig.left.begin() + kMixerRate / 4, rig.left.end());
    EXPECT_NEAR(loudest, c.level, 0.02f);
    size_t failed = 0;
    for (const auto& e : log.entries())
      if (e.type == LogType::Warning && e.message.find("did not decode") != std::string::npos) {
        ++failed;
        EXPECT_NE(e.message.find("audio/broken"), std::string::npos) << e.message;
      }
    EXPECT_EQ(failed, c.warnings);
    EXPECT_EQ(rig.manager.CurrentClip("Main"), c.current);
  }
}

// Clips are decoded on demand, not ahead, so the manager has to remember the next song while its
// clip decodes after the first has ended.
TEST_F(DeferredClipTest, AFinishedSongHandsOverToTheNextOnceItIsDecoded) {
  // Two songs: the second is asked for only when the first ends.
  std::ofstream(root_ + "/audio/two.json") << R"({
      "controllers": [{"name": "Main"}],
      "playlists": [{"name": "P", "loop": false, "songs": [{"clip": "audio/short"}, {"clip": "audio/c"}]}]})";
  auto bytes = EncodeClip(*ConstantClip("short", 0.1f, 0.5), AudioFileFormat::Wav);
  std::ofstream(root_ + "/audio/short.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  AudioRig rig;
  ASSERT_TRUE(rig.manager.LoadConfiguration("audio/two"));
  rig.manager.StartPlaylist("Main", "P");
  ASSERT_TRUE(testing::WaitForClips(rig.manager));
  rig.Run(0.25);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "short");
  // Halfway through the short song its follower has not been decoded, as nothing has asked for it
  // yet.
  EXPECT_FALSE(rig.manager.IsClipReady("audio/c"));
  rig.Run(0.5);  // the short song ends: its follower is asked for
  ASSERT_TRUE(testing::WaitForClips(rig.manager));
  EXPECT_TRUE(rig.manager.IsClipReady("audio/c"));
  rig.Run(0.5);
  EXPECT_EQ(rig.manager.CurrentClip("Main"), "c");
  // The level 0.3 belongs to the second clip, the short one being 0.1, so the follower is really
  // heard and not merely reported as current.
  EXPECT_NEAR(rig.left.back(), 0.3f, 0.02f);
}

}  // namespace
}  // namespace ostrel::audio
