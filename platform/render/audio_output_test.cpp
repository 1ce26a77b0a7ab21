#include "platform/render/audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace ostrel::render {
namespace {

// SDL's disk driver writes what the device plays into a file: a tone pulled
// from the source must arrive there at its level.
TEST(AudioOutputTest, APulledToneReachesTheDiskDriverAtItsLevel) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("varn_audio_" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    AudioOutput out;
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(out.driverName(), "disk");
    long long phase = 0;
    out.SetSource([&phase](float* samples, int frames) {
      for (int i = 0; i < frames; ++i, ++phase) {
        const float s = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * phase / AudioOutput::kSampleRate);
        samples[2 * i] = s;
        samples[2 * i + 1] = s;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    out.Close();
  }
  std::vector<char> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(file);
  std::vector<float> f(bytes.size() / sizeof(float));
  std::memcpy(f.data(), bytes.data(), f.size() * sizeof(float));
  ASSERT_GT(f.size(), 4096u);
  double sum = 0;
  float peak = 0;
  size_t counted = 0;
  for (float v : f) {
    peak = std::max(peak, std::abs(v));
    sum += v * v;
    ++counted;
  }
  const double rms = std::sqrt(sum / counted);
  // The first buffer may be silence (the source was connected after the start).
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  EXPECT_GT(rms, 0.25);
  EXPECT_LT(rms, 0.5 / std::sqrt(2.0) + 0.01);
}

}  // namespace
}  // namespace ostrel::render
