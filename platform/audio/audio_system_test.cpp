/*
 * Drives the audio system through real engine ticks and judges it by the last left sample of each
 * rendered block, which a tap on the headless output stores in `last`. Clips of one constant value
 * make that sample the product of clip value and gains, so expected levels can be worked out by
 * hand.
 */
#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"

namespace ostrel::audio {
namespace {

TEST(AudioSystemTest, EngineFramesDriveTheManagerAndTheHeadlessOutput) {
  Engine engine;
  AudioSystem audio;
  ASSERT_EQ(Audio::Manager(), &audio.manager());
  ASSERT_EQ(Audio::GetMixer(), &audio.mixer());
  float last = -1.0f;
  audio.headlessOutput()->SetTap([&](const float* s, int frames) { last = s[2 * (frames - 1)]; });
  AudioConfiguration cfg;
  cfg.controllers = {{"Main", 1.0f}};
  cfg.playlists.push_back({"P", {{"dc", testing::ConstantClip("dc", 0.5f, 30), 1.0f, ""}}, true, false});
  audio.manager().Configure(cfg);
  audio.manager().StartPlaylist("Main", "P");
  audio.manager().FadePlaylistToVolume("Main", 0.0f, 2.0f);
  engine.TickFrames(60, 1.0f / 60);
  // Sixty ticks of 1/60 s make one second, which is 48000 frames at the mixer's rate.
  EXPECT_EQ(audio.headlessOutput()->framesRendered(), 48000u);
  // One second into the two-second fade from 1 to 0 the volume is 0.5; times the clip's 0.5 that
  // gives the 0.25 expected of the sample.
  EXPECT_NEAR(audio.manager().ControllerVolume("Main"), 0.5f, 0.01f);
  EXPECT_NEAR(last, 0.25f, 0.01f);
  // Fades run in scaled time: at half speed one more second is a quarter of the fade.
  Time::SetTimeScale(0.5f);
  engine.TickFrames(60, 1.0f / 60);
  Time::SetTimeScale(1.0f);
  EXPECT_NEAR(audio.manager().ControllerVolume("Main"), 0.25f, 0.01f);
}

TEST(AudioSystemTest, AudioSourcePlaysStopsAndStopsWithItsObject) {
  Engine engine;
  AudioSystem audio;
  float last = -1.0f;
  audio.headlessOutput()->SetTap([&](const float* s, int frames) { last = s[2 * (frames - 1)]; });
  GameObject* go = GameObject::Create("speaker");
  auto* source = go->AddComponent<AudioSource>();
  source->SetClip(testing::ConstantClip("voice", 0.3f, 10));
  source->SetVolume(0.5f);
  source->Play();
  engine.TickFrames(3, 1.0f / 60);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(last, 0.15f, 1e-6f);
  source->Stop();
  engine.TickFrames(2, 1.0f / 60);
  EXPECT_FALSE(source->isPlaying());
  // Blocks are rendered even with no voice playing, so the tap overwrites the earlier 0.15 with
  // silence.
  EXPECT_FLOAT_EQ(last, 0.0f);
  source->Play();
  engine.TickFrames(2, 1.0f / 60);
  source->SetClip(nullptr);  // removing the clip stops it
  engine.TickFrames(2, 1.0f / 60);
  EXPECT_FLOAT_EQ(last, 0.0f);
  source->SetClip(testing::ConstantClip("voice2", 0.3f, 10));
  source->Play();
  engine.TickFrames(2, 1.0f / 60);
  EXPECT_GT(last, 0.0f);
  Object::Destroy(go);
  engine.TickFrames(2, 1.0f / 60);
  EXPECT_FLOAT_EQ(last, 0.0f);
  // Silence alone could also come from a voice at zero gain; the empty snapshot shows that the
  // voice itself is gone.
  EXPECT_TRUE(audio.mixer().Snapshot().voices.empty());
}

TEST(AudioSystemTest, WithoutAnAudioSystemASourceStaysSilent) {
  Engine engine;
  LogCapture log;
  auto* source = GameObject::Create("mute")->AddComponent<AudioSource>();
  source->SetClip(testing::ConstantClip("c", 0.3f, 1));
  source->Play();
  // Play returned before storing a voice id, so this is false without any mixer being asked.
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(log.Contains(LogType::Warning, "no audio system"));
}

}  // namespace
}  // namespace ostrel::audio
