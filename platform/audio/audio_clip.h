#pragma once
// Decoded sound: interleaved float samples (-1..1) at the mixer's rate, one or
// two channels. A clip's name is its asset identity (the file stem when it
// comes from a file): playlists pick tracks by it.
//
// Decoding reads WAV, Ogg Vorbis, FLAC and MP3 through libsndfile and converts
// the rate once, at load, with libsamplerate. Files with more than two
// channels are folded down to stereo (even channels left, odd right). A file
// that does not decode, or is longer than kMaxClipSeconds, gives nullptr and a
// logged error naming it; nothing throws.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/core/object.h"

namespace ostrel::audio {

// The one rate the mixer runs at.
inline constexpr int kMixerRate = 48000;
// Longest clip we accept (music tracks are a few minutes).
inline constexpr double kMaxClipSeconds = 10.0 * 60.0;
// Most decoded values (frames x channels) a file may hold before conversion:
// as many as the longest stereo clip at the mixer's rate.
inline constexpr int64_t kMaxDecodedValues = static_cast<int64_t>(kMaxClipSeconds) * kMixerRate * 2;
// Largest encoded file we try to decode.
inline constexpr size_t kMaxClipFileBytes = 256u * 1024u * 1024u;

class AudioClip : public Object {
 public:
  // `samples` holds frames * channels values. channels must be 1 or 2 and
  // frequency positive, else nullptr with a logged error.
  static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                           std::vector<float> samples);

  // Decodes an encoded file held in memory and converts it to `targetRate`
  // (0 keeps the file's own rate). `name` is used for the clip and in errors.
  static std::shared_ptr<AudioClip> Decode(const std::string& name, std::span<const uint8_t> bytes,
                                           int targetRate = kMixerRate);

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Length in sample frames (one value per channel each).
  int64_t samples() const { return frames_; }
  double length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
  // Interleaved, samples() * channels() values.
  const std::vector<float>& data() const { return data_; }

  // The value of a channel at a frame; the last channel repeats for a mono clip.
  float Sample(int64_t frame, int channel) const {
    return data_[static_cast<size_t>(frame) * channels_ + (channel < channels_ ? channel : channels_ - 1)];
  }

 private:
  AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

  int channels_ = 1;
  int frequency_ = kMixerRate;
  int64_t frames_ = 0;
  std::vector<float> data_;
};

// File kinds the encoder writes (the generator of our own clips and tests).
enum class AudioFileFormat { Wav, Ogg, Flac, Mp3 };

// Encodes a clip at its own rate. Empty, with a logged error, when the codec
// refuses it.
std::vector<uint8_t> EncodeClip(const AudioClip& clip, AudioFileFormat format);

// Lets Resources load ".wav", ".ogg", ".flac" and ".mp3" files as AudioClip,
// converted to the mixer's rate. Called at start-up; calling again is harmless.
void RegisterAudioResourceLoader();

}  // namespace ostrel::audio
