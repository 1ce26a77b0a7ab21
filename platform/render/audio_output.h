#pragma once
// The sound device: 48 kHz stereo float. Its callback, on SDL's audio thread,
// pulls interleaved frames from the source the application connects (the
// audio layer's mixer); silence until one is connected. SDL_AUDIODRIVER is
// honoured, so CI can use the "dummy" or "disk" driver.

#include <functional>
#include <mutex>
#include <string>

namespace ostrel::render {

class AudioOutput {
 public:
  // Writes `frames` interleaved stereo frames into out; runs on the audio thread.
  using Source = std::function<void(float* out, int frames)>;

  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens and starts the default device. False, with a logged warning, when
  // there is none (the game runs silent).
  bool Open();
  void Close();
  bool isOpen() const { return device_ != 0; }
  const std::string& driverName() const { return driver_; }

  // Safe from the game thread while the device plays.
  void SetSource(Source source);

 private:
  static void Callback(void* self, unsigned char* stream, int bytes);

  unsigned int device_ = 0;
  std::string driver_;
  std::mutex mutex_;
  Source source_;
};

}  // namespace ostrel::render
