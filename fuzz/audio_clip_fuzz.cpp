// Sound files (clips come from asset bundles too): decoding and rate conversion.
#include "fuzz/fuzz_support.h"
#include "platform/audio/audio_clip.h"

// libsndfile 1.2.0 keeps the Vorbis decoder state of a stream whose headers
// are damaged (a few KB per refused file): the library's leak, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_info_init\nleak:vorbis_comment_init\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto clip = ostrel::audio::AudioClip::Decode("fuzz", std::span<const uint8_t>(data, size));
  if (clip) {
    if (clip->samples() < 1 || (clip->channels() != 1 && clip->channels() != 2) ||
        clip->data().size() != static_cast<size_t>(clip->samples()) * static_cast<size_t>(clip->channels()))
      __builtin_trap();
    for (float v : clip->data())
      if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
  }
  return 0;
}
