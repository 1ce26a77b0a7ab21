// Mixing cost: 64 voices with gain ramps, pitch and looping, rendered in
// device-sized blocks. Target: one second of output in under 20 ms (2 % of a core);
// measured about 13 ms in the RelWithDebInfo build on the build machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/mixer.h"

namespace {

using namespace ostrel::audio;

std::shared_ptr<AudioClip> Tone(double hz, int channels) {
  const size_t frames = kMixerRate * 2;
  std::vector<float> s(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i / channels) / kMixerRate));
  return AudioClip::Create("tone", channels, kMixerRate, std::move(s));
}

void BM_MixOneSecond64Voices(benchmark::State& state) {
  Mixer mixer(128);
  std::vector<VoiceId> voices;
  for (int i = 0; i < 64; ++i) {
    VoiceParams p;
    p.loop = true;
    p.pitch = i % 2 ? 1.0f : 0.75f + 0.01f * static_cast<float>(i);  // half resampled
    p.bus = i % 4 ? Bus::Effects : Bus::Music;
    voices.push_back(mixer.Play(Tone(200.0 + 10.0 * i, 1 + i % 2), p));
  }
  constexpr int kBlock = 512;
  std::vector<float> out(kBlock * 2);
  int step = 0;
  for (auto _ : state) {
    for (int done = 0; done < kMixerRate; done += kBlock) {
      // A new gain target for every voice each block keeps every ramp running.
      for (size_t v = 0; v < voices.size(); ++v)
        mixer.SetGain(voices[v], 0.5f + 0.5f * static_cast<float>((step + v) % 7) / 7.0f, kBlock);
      mixer.Render(out.data(), kBlock);
      ++step;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("one second of 48 kHz stereo output");
}
BENCHMARK(BM_MixOneSecond64Voices)->Unit(benchmark::kMillisecond);

}  // namespace
