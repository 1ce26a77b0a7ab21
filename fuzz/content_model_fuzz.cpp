// Content models (heroes, items, campaigns, ...) from the data folder and bundles.
#include "content/content_loader.h"
#include "content/models.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/io/resources.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  // Loading a folder registers the content types and their file loader;
  // this one does not exist, so nothing else happens.
  (void)MOSK::VARN::ContentSet::Load("fuzz-no-such-folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)ostrel::Resources::Decode<MOSK::VARN::ContentAsset>("content/Fuzz/fuzz.json", bytes);
  return 0;
}
