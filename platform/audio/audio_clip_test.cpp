/*
 * Encodes synthetic tones with EncodeClip and decodes them again, so that pitch, level and length
 * can be compared with a signal known in advance. MeasuredHz and Rms take their readings from the
 * middle half of a clip. WavHeader builds WAV files byte by byte where a test needs a header with
 * chosen claims or an exact number of frames. The fixture at the end writes encoded tones to a
 * test data folder and loads them through Resources, both directly and asynchronously.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/engine/io/data_folder_testing.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/resources.h"

namespace ostrel::audio {
namespace {

// Channel c plays hz * (c + 1), so a stereo tone at 440 Hz has 880 Hz on the right and swapped or
// mixed channels show up in the measurements. The peak is 0.5, which leaves room for overshoot.
std::shared_ptr<AudioClip> Tone(const std::string& name, int channels, int rate, double seconds, double hz) {
  const int frames = static_cast<int>(seconds * rate);
  std::vector<float> s(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      s[static_cast<size_t>(f) * channels + c] =
          0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * (c + 1) * f / rate));
  return AudioClip::Create(name, channels, rate, std::move(s));
}

// Frequency of a channel from its upward zero crossings over the middle of the clip.
double MeasuredHz(const AudioClip& clip, int channel) {
  // The outer quarters are skipped because codec padding and the resampler's edges would disturb
  // the count.
  const int64_t from = clip.samples() / 4, to = clip.samples() * 3 / 4;
  int crossings = 0;
  for (int64_t f = from + 1; f < to; ++f)
    if (clip.Sample(f - 1, channel) < 0.0f && clip.Sample(f, channel) >= 0.0f) ++crossings;
  // Crossings per frame times frames per second. At 48000 Hz a half-second clip is measured over
  // 12000 frames, where 110 crossings give 440 Hz and one crossing more or less shifts the result
  // by 4 Hz.
  return crossings * static_cast<double>(clip.frequency()) / static_cast<double>(to - from);
}

double Rms(const AudioClip& clip, int channel) {
  double sum = 0;
  const int64_t from = clip.samples() / 4, to = clip.samples() * 3 / 4;
  for (int64_t f = from; f < to; ++f) sum += clip.Sample(f, channel) * clip.Sample(f, channel);
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(AudioClipTest, EveryFormatRoundTripsAndIsConvertedToTheMixerRate) {
  struct Case {
    AudioFileFormat format;
    const char* label;
    double lengthSlack;  // lossy codecs pad the stream
  };
  const Case cases[] = {{AudioFileFormat::Wav, "wav", 0.001},
                        {AudioFileFormat::Ogg, "ogg", 0.01},
                        {AudioFileFormat::Flac, "flac", 0.001},
                        {AudioFileFormat::Mp3, "mp3", 0.08}};
  // 44100 Hz differs from the mixer's rate, so every format goes through the conversion as well as
  // the codec.
  auto source = Tone("tone", 2, 44100, 0.5, 440.0);
  ASSERT_NE(source, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = EncodeClip(*source, c.format);
    ASSERT_FALSE(bytes.empty());
    auto clip = AudioClip::Decode("tone", bytes);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), kMixerRate);
    EXPECT_NEAR(clip->length(), 0.5, c.lengthSlack);
    EXPECT_EQ(clip->data().size(), static_cast<size_t>(clip->samples()) * 2);
    // Pitch survives the rate change, per channel.
    EXPECT_NEAR(MeasuredHz(*clip, 0), 440.0, 5.0);
    EXPECT_NEAR(MeasuredHz(*clip, 1), 880.0, 8.0);
    // A sine with peak 0.5 has a root mean square of about 0.354, so this catches a wrong gain
    // that the pitch checks would miss.
    EXPECT_NEAR(Rms(*clip, 0), 0.5 / std::sqrt(2.0), 0.03);
  }
}

TEST(AudioClipTest, KeepsTheFileRateWhenAskedAndMonoStaysMono) {
  auto source = Tone("mono", 1, 22050, 0.25, 300.0);
  auto bytes = EncodeClip(*source, AudioFileFormat::Wav);
  // A target of 0 skips the conversion, which is why the frame count below must match exactly:
  // 5512 on both sides.
  auto same = AudioClip::Decode("mono", bytes, 0);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->frequency(), 22050);
  EXPECT_EQ(same->channels(), 1);
  EXPECT_EQ(same->samples(), source->samples());
  EXPECT_FLOAT_EQ(same->Sample(10, 1), same->Sample(10, 0));  // mono answers for both channels
}

TEST(AudioClipTest, BadFilesAreLoggedErrorsAndNullClips) {
  auto good = EncodeClip(*Tone("t", 1, 48000, 0.1, 200.0), AudioFileFormat::Wav);
  // Twenty bytes end inside the header, before any samples.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 20);
  std::vector<uint8_t> noise(4000);
  // Computed from the index rather than drawn at random, so the bytes are the same on each run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 44);  // a WAV without samples
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty", {}}, {"truncated", truncated}, {"noise", noise}, {"header-only", headerOnly}};
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    // A new capture for each case, so a message from an earlier one can't satisfy the check.
    LogCapture log;
    EXPECT_EQ(AudioClip::Decode(label, bytes), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, std::string("\"") + label + "\""));
  }
}

// A header's claims are checked before anything is allocated for them.
std::vector<uint8_t> WavHeader(uint16_t channels, uint32_t rate, uint32_t dataBytes, size_t actualBytes) {
  std::vector<uint8_t> b;
  // WAV numbers are stored with the lowest byte first, and so is put16 below.
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); };
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header contributes 36.
  tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
  // A 16-byte format block for plain PCM: channels, rate, bytes per second, bytes per frame, then
  // 16 bits per sample.
  tag("fmt "); put32(16); put16(1); put16(channels); put32(rate); put32(rate * channels * 2u);
  put16(static_cast<uint16_t>(channels * 2)); put16(16);
  tag("data"); put32(dataBytes);
  // The samples are silence, and their number is independent of what the header claims.
  b.resize(b.size() + actualBytes, 0);
  return b;
}

TEST(AudioClipTest, OverlongFilesAndHeadersClaimingTooMuchAreRefused) {
  LogCapture log;
  // 64 channels at 384 kHz claiming 4 GB of samples with 4 KB present: the
  // claim is not believed (nothing that size is allocated), what is there decodes.
  auto claims = AudioClip::Decode("claims", WavHeader(64, 384000, 0xFFFFFF00u, 4096), 0);
  ASSERT_NE(claims, nullptr);
  // A frame of 64 channels at 2 bytes each takes 128 bytes, so 4096 bytes hold 32 frames. Folding
  // to stereo changes the channels but not the frames.
  EXPECT_EQ(claims->samples(), 4096 / (64 * 2));
  EXPECT_EQ(claims->channels(), 2);
  // A real file one second longer than the longest clip.
  const int rate = 8000;
  // 599 seconds of silence, one second inside the limit; the low mono rate keeps the buffers
  // small.
  auto longClip = AudioClip::Create("long", 1, rate, std::vector<float>(static_cast<size_t>((kMaxClipSeconds - 1) * rate)));
  ASSERT_NE(longClip, nullptr);
  auto bytes = EncodeClip(*longClip, AudioFileFormat::Wav);
  EXPECT_NE(AudioClip::Decode("fits", bytes, 0), nullptr);
  // All 601 seconds are really present, 4,808,000 frames against a limit of 4,800,000, so this is
  // refused for its true length and not for a false claim.
  auto tooLong = WavHeader(1, rate, static_cast<uint32_t>((kMaxClipSeconds + 1) * rate * 2), static_cast<size_t>((kMaxClipSeconds + 1) * rate * 2));
  EXPECT_EQ(AudioClip::Decode("too-long", tooLong, 0), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "\"too-long\": longer than the longest clip allowed"));
}

// Rate conversion can leave no frames of a very short file: no clip, an error.
TEST(AudioClipTest, FilesThatConvertToNoFramesAreRefused) {
  struct Case {
    const char* name;
    uint32_t rate;
    size_t frames;
    bool decodes;
  };
  // Going from 384000 to 48000 Hz leaves an eighth of the frames, so one or two frames come to
  // less than one, while 4000 come to about 500. The single frame at 48000 Hz already has the
  // target rate and is kept as it is.
  const Case cases[] = {{"one-frame-384k", 384000, 1, false},
                        {"two-frames-384k", 384000, 2, false},
                        {"one-frame-48k", 48000, 1, true},
                        {"long-384k", 384000, 4000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto clip = AudioClip::Decode(c.name, WavHeader(1, c.rate, static_cast<uint32_t>(c.frames * 2), c.frames * 2), kMixerRate);
    if (c.decodes) {
      ASSERT_NE(clip, nullptr);
      EXPECT_GT(clip->samples(), 0);
      EXPECT_EQ(clip->frequency(), kMixerRate);
    } else {
      EXPECT_EQ(clip, nullptr);
      // The shared beginning "no audio" matches both an empty file and one that has nothing left
      // after conversion.
      EXPECT_TRUE(log.Contains(LogType::Error, std::string("\"") + c.name + "\": no audio"));
    }
  }
}

TEST(AudioClipTest, CreateRefusesBadLayoutsAndOverlongClips) {
  LogCapture log;
  EXPECT_EQ(AudioClip::Create("a", 0, 48000, {0.0f}), nullptr);
  EXPECT_EQ(AudioClip::Create("b", 3, 48000, {0.0f, 0.0f, 0.0f}), nullptr);
  EXPECT_EQ(AudioClip::Create("c", 1, 0, {0.0f}), nullptr);
  // 6010 values at 10 Hz last 601 seconds, so a tiny buffer is enough to pass the limit.
  EXPECT_EQ(AudioClip::Create("d", 1, 10, std::vector<float>(static_cast<size_t>(kMaxClipSeconds * 10) + 10)),
            nullptr);
  // Each refusal logs exactly one error.
  EXPECT_EQ(log.Count(LogType::Error), 4u);
  // A stray value of an odd-length stereo buffer is dropped, never read past.
  auto odd = AudioClip::Create("e", 2, 48000, {0.1f, 0.2f, 0.3f});
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->samples(), 1);
}

class AudioResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without its folder.
    ASSERT_TRUE(folder_.ok());
    RegisterAudioResourceLoader();
  }
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) { folder_.Write(relative, bytes); }
  ostrel::testing::TestDataFolder folder_;
};

TEST_F(AudioResourcesTest, LoadsEachExtensionByPathAndUnloads) {
  auto tone = Tone("x", 1, 44100, 0.2, 500.0);
  Write("audio/a.wav", EncodeClip(*tone, AudioFileFormat::Wav));
  Write("audio/b.ogg", EncodeClip(*tone, AudioFileFormat::Ogg));
  Write("audio/c.flac", EncodeClip(*tone, AudioFileFormat::Flac));
  Write("audio/d.mp3", EncodeClip(*tone, AudioFileFormat::Mp3));
  // The paths have no extension, so Resources must find each file through the extensions the
  // loader registered.
  for (const char* path : {"audio/a", "audio/b", "audio/c", "audio/d"}) {
    SCOPED_TRACE(path);
    auto clip = Resources::Load<AudioClip>(path);
    ASSERT_NE(clip, nullptr);
    // Dropping the six characters of "audio/" leaves the file stem.
    EXPECT_EQ(clip->name(), std::string(path).substr(6));
    EXPECT_EQ(clip->frequency(), kMixerRate);
    EXPECT_EQ(Resources::Load<AudioClip>(path), clip);  // cached
  }
  // Holding on to this clip keeps its address from being reused, so a different pointer after the
  // unload proves that a new clip was made.
  auto a = Resources::Load<AudioClip>("audio/a");
  Resources::UnloadAsset(a);
  EXPECT_NE(Resources::Load<AudioClip>("audio/a"), a);  // read again after the unload

  auto request = Resources::LoadAsync<AudioClip>("audio/c");
  EXPECT_FALSE(request->isDone());
  // An asynchronous load finishes in this frame phase, not inside the call, so the test has to run
  // the phase itself.
  FrameHooks::Run(FramePhase::EarlyUpdate);
  ASSERT_TRUE(request->isDone());
  ASSERT_NE(request->asset(), nullptr);
  EXPECT_EQ(request->asset()->name(), "c");
}

TEST_F(AudioResourcesTest, ACorruptFileIsRefusedWithItsPathAndNothingIsCached) {
  // Starts with the Ogg tag, so the name and the first bytes agree, but what follows is no valid
  // stream.
  Write("audio/broken.ogg", std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3});
  LogCapture log;
  EXPECT_EQ(Resources::Load<AudioClip>("audio/broken"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "broken.ogg"));
  // A failed asynchronous load must still finish, with a null asset, or code waiting on isDone
  // would wait forever.
  auto request = Resources::LoadAsync<AudioClip>("audio/broken");
  FrameHooks::Run(FramePhase::EarlyUpdate);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->asset(), nullptr);
}

}  // namespace
}  // namespace ostrel::audio
