/*
 * Checks the mixer by its output alone, with clips that are constant or rise steadily, so a sample
 * reveals the gain in force or the place being read. Apart from one test that gives Render its own
 * thread, each plays both sides on a single thread: commands first, then Render, then the samples
 * or the snapshot. The last test follows a clip's ownership through a weak pointer.
 */
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace ostrel::audio {
namespace {

std::shared_ptr<AudioClip> Constant(float value, int frames, int channels = 1) {
  return AudioClip::Create("dc", channels, kMixerRate, std::vector<float>(static_cast<size_t>(frames) * channels, value));
}

// value = frame index / frames, so the output tells where the voice reads.
std::shared_ptr<AudioClip> Ramp(int frames) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = static_cast<float>(i) / frames;
  return AudioClip::Create("ramp", 1, kMixerRate, std::move(s));
}

std::vector<float> Render(Mixer& m, int frames) {
  // The mixer clamps to -1..1, so a frame it failed to write would stand out as -9.
  std::vector<float> out(static_cast<size_t>(frames) * 2, -9.0f);
  m.Render(out.data(), frames);
  return out;
}

VoiceParams At(float gain, Bus bus = Bus::Effects, bool loop = false) {
  VoiceParams p;
  p.gain = gain;
  p.bus = bus;
  p.loop = loop;
  // No fade-in, so the first sample already has the full gain.
  p.fadeInFrames = 0;
  return p;
}

TEST(MixerTest, GainChangesAreLinearRampsWithoutSteps) {
  Mixer m;
  VoiceId v = m.Play(Constant(0.5f, kMixerRate), At(1.0f));
  auto out = Render(m, 100);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[199], 0.5f);
  m.SetGain(v, 0.0f, 480);
  out = Render(m, 600);
  // Frame 239 is the 240th of 480 steps, so half of the 0.5 is left.
  EXPECT_NEAR(out[2 * 239], 0.25f, 0.002f);
  EXPECT_NEAR(out[2 * 479], 0.0f, 1e-6f);
  float worst = 0.0f;
  // The largest difference between neighbours may not exceed one ramp step, 0.5 / 480, plus
  // rounding.
  for (int i = 1; i < 600; ++i) worst = std::max(worst, std::fabs(out[2 * i] - out[2 * (i - 1)]));
  EXPECT_LE(worst, 0.5f / 480 + 1e-5f);
  EXPECT_TRUE(m.IsPlaying(v));  // silent, but still a voice
}

TEST(MixerTest, StartAndStopGoThroughTheEnvelope) {
  Mixer m;
  VoiceParams p = At(1.0f);
  p.fadeInFrames = 100;
  VoiceId v = m.Play(Constant(1.0f, kMixerRate), p);
  EXPECT_TRUE(m.IsPlaying(v));  // queued, not rendered yet
  auto out = Render(m, 200);
  // A ramp steps before its value is used, so frame 0 has 1/100 and frame 49 has 50/100.
  EXPECT_NEAR(out[0], 0.01f, 1e-4f);
  EXPECT_NEAR(out[2 * 49], 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(out[2 * 150], 1.0f);
  m.Stop(v, 64);
  EXPECT_FALSE(m.IsPlaying(v));  // a stop reads at once
  out = Render(m, 10);
  EXPECT_FALSE(m.IsPlaying(v));  // and while the voice fades out
  ASSERT_NE(m.Snapshot().Find(v), nullptr);
  EXPECT_TRUE(m.Snapshot().Find(v)->stopping);
  out = Render(m, 90);
  // Ten frames of the 64-frame fade went by in the render before, so frame 21 here is step 32, the
  // halfway point.
  EXPECT_NEAR(out[2 * 21], 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(out[2 * 80], 0.0f);
  EXPECT_TRUE(m.Snapshot().voices.empty());
  EXPECT_FALSE(m.IsPlaying(v));
}

TEST(MixerTest, ClipsEndOrLoop) {
  Mixer m;
  VoiceId once = m.Play(Constant(0.25f, 300), At(1.0f));
  VoiceId looped = m.Play(Constant(0.5f, 300), At(1.0f, Bus::Effects, true));
  auto out = Render(m, 1000);
  // Frame 299 is the last one with both clips, 0.25 + 0.5; from 300 only the loop is left.
  EXPECT_FLOAT_EQ(out[2 * 299], 0.75f);
  EXPECT_FLOAT_EQ(out[2 * 300], 0.5f);
  EXPECT_FLOAT_EQ(out[2 * 999], 0.5f);
  EXPECT_FALSE(m.IsPlaying(once));
  ASSERT_TRUE(m.IsPlaying(looped));
  EXPECT_NEAR(m.Snapshot().Find(looped)->position, 100.0, 1e-9);  // 1000 mod 300
  m.SetLoop(looped, false);
  // From position 100, 200 frames remain, so a render of 300 passes the end.
  Render(m, 300);
  EXPECT_FALSE(m.IsPlaying(looped));
}

TEST(MixerTest, PitchResamplesOnTheFly) {
  struct Case {
    float pitch;
    int frame;
    float expected;
    int endsBy;
  };
  // At pitch 2, frame 10 reads clip frame 20, which is 0.02. At pitch 0.5, frame 11 reads position
  // 5.5, halfway between 0.005 and 0.006.
  const Case cases[] = {{2.0f, 10, 0.02f, 500}, {0.5f, 11, 0.0055f, 2000}, {1.0f, 700, 0.7f, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    Mixer m;
    VoiceParams p = At(1.0f);
    p.pitch = c.pitch;
    VoiceId v = m.Play(Ramp(1000), p);
    auto out = Render(m, c.endsBy + 2);
    EXPECT_NEAR(out[2 * c.frame], c.expected, 1e-5f);
    EXPECT_FALSE(m.IsPlaying(v));
  }
  // A change while playing takes effect from the next render, out-of-range values clamped.
  Mixer m;
  VoiceId v = m.Play(Ramp(1000), At(1.0f));
  Render(m, 100);
  m.SetPitch(v, 3.0f);
  Render(m, 100);
  // 100 frames at pitch 1 and 100 at pitch 3 give 400.
  EXPECT_NEAR(m.Snapshot().Find(v)->position, 400.0, 1e-6);
  m.SetPitch(v, 100.0f);
  Render(m, 10);
  EXPECT_NEAR(m.Snapshot().Find(v)->position, 400.0 + 10 * kMaxPitch, 1e-6);
}

TEST(MixerTest, PauseHoldsThePlaceAndResumes) {
  Mixer m;
  VoiceId v = m.Play(Ramp(48000), At(1.0f));
  Render(m, 1000);
  m.SetPaused(v, true);
  Render(m, 2000);
  const double held = m.Snapshot().Find(v)->position;
  // The voice goes on reading while it fades, so it comes to rest a ramp length after the pause.
  EXPECT_NEAR(held, 1000.0 + kDefaultRampFrames, 2.0);
  auto out = Render(m, 1000);
  EXPECT_FLOAT_EQ(out[2 * 999], 0.0f);
  // Exact equality holds because a silent paused voice returns before its position is touched.
  EXPECT_EQ(m.Snapshot().Find(v)->position, held);
  m.SetPaused(v, false);
  Render(m, 1000);
  EXPECT_NEAR(m.Snapshot().Find(v)->position, held + 1000.0, 1e-9);
}

TEST(MixerTest, BusGainsMutesAndMasterMultiply) {
  Mixer m;
  m.Play(Constant(0.4f, kMixerRate), At(1.0f, Bus::Music));
  m.Play(Constant(0.2f, kMixerRate), At(0.5f, Bus::Effects));
  m.SetBusGain(Bus::Music, 0.5f, 0);
  auto out = Render(m, 1000);
  // Music gives 0.4 * 0.5 = 0.2 and effects 0.2 * 0.5 = 0.1.
  EXPECT_NEAR(out[2 * 999], 0.4f * 0.5f + 0.1f, 1e-6f);
  m.SetBusMuted(Bus::Effects, true);
  m.SetMasterGain(0.5f, 0);
  out = Render(m, 1000);
  // Frame 999 lies past the mute's 256-frame ramp, so only the music is left: 0.2 * 0.5.
  EXPECT_NEAR(out[2 * 999], 0.1f, 1e-6f);
  EXPECT_TRUE(m.Snapshot().busMuted[1]);
  EXPECT_FLOAT_EQ(m.Snapshot().busGain[0], 0.5f);
  m.SetBusMuted(Bus::Effects, false);
  out = Render(m, 1000);
  EXPECT_NEAR(out[2 * 999], 0.15f, 1e-6f);
  // The sum is clamped, never wraps.
  for (int i = 0; i < 10; ++i) m.Play(Constant(1.0f, kMixerRate), At(1.0f));
  // Ten full-scale voices and the 0.3 from before, halved by the master gain, come to 5.15 before
  // the clamp.
  out = Render(m, 10);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
}

TEST(MixerTest, BadValuesAreTamed) {
  Mixer m(2);
  EXPECT_EQ(m.Play(nullptr, At(1.0f)), 0u);
  VoiceParams p = At(NAN);
  p.pitch = -3.0f;
  VoiceId v = m.Play(Constant(0.5f, 100), p);
  m.Play(Constant(0.5f, 100), At(1.0f));
  m.Play(Constant(0.5f, 100), At(1.0f));  // no slot left
  auto out = Render(m, 10);
  for (float s : out) EXPECT_TRUE(std::isfinite(s));
  EXPECT_EQ(m.Snapshot().voicesDropped, 1u);
  // The negative pitch was raised to kMinPitch, so ten frames move the voice by about 0.1.
  EXPECT_FLOAT_EQ(static_cast<float>(m.Snapshot().Find(v)->position), 10 * kMinPitch);
}

TEST(MixerTest, CommandsThatOverflowTheRingArriveInOrder) {
  Mixer m(8, 16);
  VoiceId v = m.Play(Constant(1.0f, kMixerRate), At(1.0f));
  // The ring of 16 holds 15, so of these 101 commands, Play included, 86 wait in the backlog.
  for (int i = 1; i <= 100; ++i) m.SetGain(v, static_cast<float>(i) / 100.0f, 0);
  EXPECT_GT(m.pendingCommands(), 16u);
  Render(m, 1);
  m.SetGain(v, 0.25f, 0);  // queued behind the backlog
  for (int i = 0; i < 20 && m.pendingCommands() > 0; ++i) {
    m.Pump();
    Render(m, 1);
  }
  EXPECT_EQ(m.pendingCommands(), 0u);
  // Had the last command overtaken the backlog, the gain would have ended at 1.0.
  EXPECT_FLOAT_EQ(m.Snapshot().Find(v)->gain, 0.25f);
}

TEST(MixerTest, AnAudioThreadRendersWhileTheGameThreadCommands) {
  Mixer m(64);
  std::atomic<bool> run{true};
  std::atomic<long> rendered{0};
  std::thread audio([&] {
    std::vector<float> buffer(512);
    while (run.load()) {
      m.Render(buffer.data(), 256);
      rendered += 256;
    }
  });
  auto clip = Constant(0.1f, 2000);
  std::vector<VoiceId> ids;
  for (int i = 0; i < 2000; ++i) {
    ids.push_back(m.Play(clip, At(0.5f)));
    if (i % 3 == 0) m.Stop(ids[ids.size() / 2]);
    m.SetGain(ids.back(), 0.25f);
    (void)m.IsPlaying(ids.front());
    (void)m.Snapshot();
  }
  m.StopAll(0);
  // This holds even if the audio thread has not reached the stop, because StopAll marks the voices
  // on this side.
  for (VoiceId id : ids) EXPECT_FALSE(m.IsPlaying(id));
  while (m.pendingCommands() > 0) {
    m.Pump();
    std::this_thread::yield();
  }
  // The queue is empty before the Render that emptied it has published, and a publish may be
  // skipped when the lock is taken. Waiting for 16 more renders lets the final state through.
  const long target = rendered.load() + 4096;
  while (rendered.load() < target) std::this_thread::yield();
  run = false;
  audio.join();
  EXPECT_TRUE(m.Snapshot().voices.empty());
}

}  // namespace
}  // namespace ostrel::audio

namespace ostrel::audio {
namespace {

TEST(MixerTest, EndedVoicesHandTheirClipsBackToTheGameThread) {
  Mixer m(1);
  std::weak_ptr<const AudioClip> watched;
  {
    // The scope drops the test's own reference, so the mixer holds the last ones.
    auto clip = Constant(0.5f, 100);
    watched = clip;
    m.Play(clip, At(1.0f));
    m.Play(clip, At(1.0f));  // dropped: no slot
  }
  std::vector<float> out(400);
  m.Render(out.data(), 200);
  EXPECT_TRUE(m.Snapshot().voices.empty());
  // Both references, from the ended voice and the dropped one, now wait in the retired ring.
  EXPECT_FALSE(watched.expired());  // not freed on the audio thread
  m.Pump();
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace ostrel::audio
