/*
 * Plays sound through SDL's default output device, filled from a replaceable source. Open hands
 * SDL the static Callback with this object as its context, and SDL then calls it on its own
 * thread. A mutex shared with SetSource keeps the source from being swapped in the middle of a
 * buffer. A device_ of 0 means closed, which makes repeated Open and Close calls harmless.
 */
#include "platform/render/audio_output.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/engine/core/debug.h"

namespace ostrel::render {

AudioOutput::~AudioOutput() { Close(); }

bool AudioOutput::Open() {
  if (device_ != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::LogWarning(std::string("No sound: ") + SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
  if (device_ == 0) {
    Debug::LogWarning(std::string("No sound device: ") + SDL_GetError());
    // Balances the SDL_InitSubSystem above, as Close will return early while device_ is 0.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver != nullptr ? driver : "";
  SDL_PauseAudioDevice(device_, 0);
  Debug::Log("Sound device open (" + driver_ + ", 48000 Hz stereo)");
  return true;
}

void AudioOutput::Close() {
  if (device_ == 0) return;
  // mutex_ must not be held here: the callback being waited for may need it.
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::SetSource(Source source) {
  std::lock_guard lock(mutex_);
  source_ = std::move(source);
}

void AudioOutput::Callback(void* self, unsigned char* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  std::memset(stream, 0, static_cast<size_t>(bytes));
  std::lock_guard lock(out->mutex_);
  // A stereo frame is 8 bytes, so 8192 bytes ask for 1024 frames.
  if (out->source_) out->source_(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * kChannels));
}

}  // namespace ostrel::render
