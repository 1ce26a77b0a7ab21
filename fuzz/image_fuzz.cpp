// PNG and JPEG decoding (textures come from downloads too).
#include "fuzz/fuzz_support.h"
#include "platform/engine/world/texture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel::Texture2D texture(1, 1);
  if (texture.LoadImage(std::span<const uint8_t>(data, size))) {
    // At least one pixel each way keeps the indices below from going negative; reading the last
    // corner touches the far end of the decoded pixels.
    if (texture.width() < 1 || texture.height() < 1) __builtin_trap();
    (void)texture.GetPixel(texture.width() - 1, texture.height() - 1);
  }
  return 0;
}
