// Bundle archives (tar), from the shipped folder, the cache and downloads.
#include "fuzz/fuzz_support.h"
#include "platform/bundles/tar_archive.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::string why;
  auto entries = ostrel::bundles::ReadTar(bytes, &why);
  if (entries) {
    size_t total = 0;
    for (const auto& [name, content] : *entries) total += name.size() + content.size();
    (void)total;
  }
  return 0;
}
