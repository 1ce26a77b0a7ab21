// The audio configuration (authored JSON, checked entry by entry).
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "platform/audio/audio_configuration.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once and shared by the inputs, so each run pays only for parsing.
  static const auto clip = ostrel::audio::AudioClip::Create("clip", 1, 48000, std::vector<float>(64, 0.1f));
  // The false turns off exceptions: malformed text gives a discarded value, which the next line
  // drops.
  auto json = nlohmann::ordered_json::parse(varn::fuzz::Text(data, size), nullptr, false);
  if (json.is_discarded()) return 0;
  auto config = ostrel::audio::ParseAudioConfiguration(
      json, "fuzz", [](const std::string& path) -> std::shared_ptr<const ostrel::audio::AudioClip> {
        // Empty paths and paths starting with x find no clip, so "x/a" takes the missing-clip path
        // and "a/x" the found one.
        return path.empty() || path[0] == 'x' ? nullptr : clip;
      });
  for (const auto& g : config.groups)
    if (g.voices < 1 || g.voices > 64 || g.volume < 0.0f || g.volume > 1.0f) __builtin_trap();
  return 0;
}
