/*
 * Turns encoded audio in memory into float clips and back, and hooks decoding into Resources.
 * Decode hands the bytes to libsndfile through the Vio callbacks, checks the layout, reads block
 * by block, repairs bad values, folds the channels and only then converts the rate, so the
 * resampler never handles more than two channels. EncodeClip uses the same callbacks to fill a
 * growing vector. A MemoryFile is the state behind one open handle and has to outlive it. Failures
 * are logged and give a null clip or an empty vector.
 */
#include "platform/audio/audio_clip.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/engine/core/debug.h"
#include "platform/engine/io/resources.h"

namespace ostrel::audio {

namespace {

// libsndfile reads and writes through these callbacks, so no temporary files.
struct MemoryFile {
  // A view, not a copy: the caller's bytes must stay alive until the handle is closed.
  std::span<const uint8_t> input;
  // Non-null means writing, and then size and reads use this vector instead of the input.
  std::vector<uint8_t>* output = nullptr;
  sf_count_t position = 0;

  sf_count_t size() const {
    return output ? static_cast<sf_count_t>(output->size()) : static_cast<sf_count_t>(input.size());
  }
};

sf_count_t VioLength(void* user) { return static_cast<MemoryFile*>(user)->size(); }

// Any whence other than SEEK_CUR and SEEK_END counts from the start. With 100 bytes, SEEK_END and
// -10 give 90. A target before the start returns -1 and leaves the position unchanged.
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size() : 0;
  sf_count_t target = base + offset;
  if (target < 0) return -1;
  // Reading may not seek past the end; writing grows on the next write.
  if (!f->output && target > f->size()) target = f->size();
  f->position = target;
  return f->position;
}

sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  // Zero tells libsndfile that the data has ended.
  if (count <= 0 || f->position >= f->size()) return 0;
  sf_count_t n = std::min(count, f->size() - f->position);
  const uint8_t* src = f->output ? f->output->data() : f->input.data();
  std::memcpy(ptr, src + f->position, static_cast<size_t>(n));
  f->position += n;
  return n;
}

sf_count_t VioWrite(const void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  if (!f->output || count <= 0) return 0;
  // Overwriting earlier bytes, as when a header is completed, leaves the size alone. After a seek
  // past the end the gap is filled with zeros: size 4, position 10 and count 2 resize to 12.
  size_t end = static_cast<size_t>(f->position + count);
  if (end > f->output->size()) f->output->resize(end);
  std::memcpy(f->output->data() + f->position, ptr, static_cast<size_t>(count));
  f->position += count;
  return count;
}

sf_count_t VioTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

SF_VIRTUAL_IO MakeVio() {
  SF_VIRTUAL_IO vio{};
  vio.get_filelen = VioLength;
  vio.seek = VioSeek;
  vio.read = VioRead;
  vio.write = VioWrite;
  vio.tell = VioTell;
  return vio;
}

void LogDecodeError(const std::string& name, const std::string& why) {
  Debug::LogError("AudioClip: cannot decode \"" + name + "\": " + why);
}

// Folds any channel count down to one or two channels.
std::vector<float> FoldChannels(const std::vector<float>& in, int64_t frames, int channels, int* outChannels) {
  if (channels <= 2) {
    *outChannels = channels;
    return in;
  }
  *outChannels = 2;
  std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
  // Five channels give three on the left (0, 2, 4) and two on the right (1, 3). Dividing each sum
  // by its count keeps the result within the input's range, and right is at least 1 because one or
  // two channels returned earlier.
  const int left = (channels + 1) / 2, right = channels / 2;
  for (int64_t f = 0; f < frames; ++f) {
    const float* src = &in[static_cast<size_t>(f) * channels];
    float l = 0.0f, r = 0.0f;
    for (int c = 0; c < channels; ++c) (c % 2 == 0 ? l : r) += src[c];
    out[static_cast<size_t>(f) * 2] = l / static_cast<float>(left);
    out[static_cast<size_t>(f) * 2 + 1] = r / static_cast<float>(right);
  }
  return out;
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : Object(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(samples)) {
  // Integer division drops an incomplete last frame: three stereo values make one frame, and the
  // resize cuts the third. The callers have already made sure that channels_ isn't zero.
  frames_ = static_cast<int64_t>(data_.size() / static_cast<size_t>(channels_));
  data_.resize(static_cast<size_t>(frames_) * channels_);
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
                                             std::vector<float> samples) {
  if (channels < 1 || channels > 2 || frequency <= 0 || frequency > 384000) {
    Debug::LogError("AudioClip.Create: \"" + name + "\" has " + std::to_string(channels) + " channels at " +
                    std::to_string(frequency) + " Hz; expected 1 or 2 channels and a positive rate.");
    return nullptr;
  }
  // Comes after the layout check, which rules out division by zero.
  if (static_cast<double>(samples.size()) / channels / frequency > kMaxClipSeconds) {
    Debug::LogError("AudioClip.Create: \"" + name + "\" is longer than the longest clip allowed.");
    return nullptr;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, frequency, std::move(samples)));
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& name, std::span<const uint8_t> bytes,
                                             int targetRate) {
  if (bytes.empty()) {
    LogDecodeError(name, "the file is empty");
    return nullptr;
  }
  if (bytes.size() > kMaxClipFileBytes) {
    LogDecodeError(name, "the file is too large");
    return nullptr;
  }
  MemoryFile file{bytes, nullptr, 0};
  SF_VIRTUAL_IO vio = MakeVio();
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&vio, SFM_READ, &info, &file);
  if (sf == nullptr) {
    // There is no handle after a failed open, so the null argument asks for the library's last
    // open error.
    LogDecodeError(name, sf_strerror(nullptr));
    return nullptr;
  }
  // Declared after file and vio, so every return below closes the handle while the memory and
  // callbacks it uses still exist.
  struct Closer {
    SNDFILE* sf;
    ~Closer() { sf_close(sf); }
  } closer{sf};

  // These bounds also keep the divisor below above zero and the read block at 4096 * 64 floats or
  // fewer.
  if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 384000) {
    LogDecodeError(name, "unsupported layout (" + std::to_string(info.channels) + " channels at " +
                             std::to_string(info.samplerate) + " Hz)");
    return nullptr;
  }
  // Some streams (MP3) report no length up front; read in blocks and bound the total.
  const int64_t maxFrames =
      std::min(static_cast<int64_t>(kMaxClipSeconds * info.samplerate), kMaxDecodedValues / info.channels);
  // Refuses a claimed length before memory is reserved for it. Stereo at 48000 Hz may have
  // 28,800,000 frames, the full 600 seconds; six channels at that rate get 9,600,000, or 200
  // seconds, because the limit on values is reached first.
  if (info.frames > maxFrames) {
    LogDecodeError(name, "longer than the longest clip allowed");
    return nullptr;
  }
  sf_command(sf, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  sf_command(sf, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
  std::vector<float> raw;
  if (info.frames > 0) raw.reserve(static_cast<size_t>(info.frames) * info.channels);
  std::vector<float> block(static_cast<size_t>(4096) * info.channels);
  int64_t frames = 0;
  for (;;) {
    // Counts frames, not single values, so the copy below multiplies by the channel count.
    sf_count_t got = sf_readf_float(sf, block.data(), 4096);
    if (got <= 0) break;
    frames += got;
    // Checked before the block is appended, so raw never grows past the limit even when the header
    // gave no length.
    if (frames > maxFrames) {
      LogDecodeError(name, "longer than the longest clip allowed");
      return nullptr;
    }
    raw.insert(raw.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(got) * info.channels);
  }
  // A read returns nothing both at the end and on an error, so the handle is asked which it was.
  if (sf_error(sf) != SF_ERR_NO_ERROR) {
    LogDecodeError(name, sf_strerror(sf));
    return nullptr;
  }
  if (frames == 0) {
    LogDecodeError(name, "no audio in the file");
    return nullptr;
  }
  // A damaged stream can decode to NaN or wild values; keep the mixer sane.
  for (float& v : raw) v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;

  int channels = 0;
  std::vector<float> folded = FoldChannels(raw, frames, info.channels, &channels);
  // Gives the unfolded samples back before the conversion allocates its own buffer.
  raw.clear();
  raw.shrink_to_fit();

  int rate = info.samplerate;
  if (targetRate > 0 && targetRate != rate) {
    const double ratio = static_cast<double>(targetRate) / rate;
    // The 16 extra frames leave room for rounding: 1000 frames from 24000 to 48000 Hz get space
    // for 2016. The count really produced comes back in output_frames_gen and trims the buffer.
    const int64_t outFrames = static_cast<int64_t>(std::ceil(static_cast<double>(frames) * ratio)) + 16;
    std::vector<float> converted(static_cast<size_t>(outFrames) * channels);
    SRC_DATA data{};
    data.data_in = folded.data();
    data.input_frames = static_cast<long>(frames);
    data.data_out = converted.data();
    data.output_frames = static_cast<long>(outFrames);
    data.src_ratio = ratio;
    int err = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, channels);
    if (err != 0) {
      LogDecodeError(name, std::string("rate conversion failed: ") + src_strerror(err));
      return nullptr;
    }
    converted.resize(static_cast<size_t>(data.output_frames_gen) * channels);
    // The resampling filter can overshoot near full-scale peaks, so the range is enforced again.
    for (float& v : converted) v = std::clamp(v, -1.0f, 1.0f);
    folded = std::move(converted);
    rate = targetRate;
  }
  // A few frames at a very high rate can convert to none at the mixer's.
  if (folded.empty()) {
    LogDecodeError(name, "no audio left at " + std::to_string(rate) + " Hz");
    return nullptr;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(name, channels, rate, std::move(folded)));
}

std::vector<uint8_t> EncodeClip(const AudioClip& clip, AudioFileFormat format) {
  SF_INFO info{};
  info.channels = clip.channels();
  info.samplerate = clip.frequency();
  switch (format) {
    case AudioFileFormat::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case AudioFileFormat::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case AudioFileFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case AudioFileFormat::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
  }
  std::vector<uint8_t> out;
  MemoryFile file{{}, &out, 0};
  SF_VIRTUAL_IO vio = MakeVio();
  SNDFILE* sf = sf_open_virtual(&vio, SFM_WRITE, &info, &file);
  if (sf == nullptr) {
    Debug::LogError("EncodeClip: cannot encode \"" + clip.name() + "\": " + sf_strerror(nullptr));
    return {};
  }
  // Only the lossy formats take a quality, and it has to be set before the first samples are
  // written.
  if (format == AudioFileFormat::Ogg || format == AudioFileFormat::Mp3) {
    double quality = 0.4;  // small files: these are short cues
    sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  }
  sf_count_t written = sf_writef_float(sf, clip.data().data(), clip.samples());
  bool ok = written == clip.samples();
  if (!ok) Debug::LogError("EncodeClip: writing \"" + clip.name() + "\" failed: " + sf_strerror(sf));
  // Closing completes the file through the callbacks, so out isn't finished until now. The error
  // text above had to be read while the handle was still open.
  sf_close(sf);
  if (!ok) return {};
  return out;
}

void RegisterAudioResourceLoader() {
  Resources::RegisterLoader<AudioClip>(
      {".wav", ".ogg", ".flac", ".mp3"}, [](const std::string& fullPath, const std::vector<uint8_t>& bytes) {
        // "audio/a.wav" gives a clip named "a". Decode's own error carries only that stem, so the
        // message below adds the full path.
        const std::string stem = std::filesystem::path(fullPath).stem().string();
        auto clip = AudioClip::Decode(stem, bytes, kMixerRate);
        if (!clip) Debug::LogError("Resources: audio file \"" + fullPath + "\" did not decode.");
        return clip;
      });
}

}  // namespace ostrel::audio
