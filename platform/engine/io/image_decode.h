#pragma once
// PNG and JPEG decoding for textures. Images arrive in downloads too (avatars,
// the SDK's texture loader), so the declared size is checked against a pixel
// budget before any pixel memory is taken, and a bad file gives a reason,
// never a crash.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

struct DecodedImage {
  enum class Status { Ok, SizeRefused, Failed };
  Status status = Status::Failed;
  std::string reason;  // why decoding failed
  int width = 0;       // also set when the size was refused
  int height = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, the file's top row first
};

// The largest side and pixel count an image may declare.
inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{4096} * 4096;

DecodedImage DecodeImage(std::span<const uint8_t> data);

}  // namespace ostrel
