// Lines of a save slot's message log, read back when a saved game is opened.
#include "fuzz/fuzz_support.h"
#include "scenario/master_message_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto entry = MOSK::VARN::MasterMessageCache::DecompressMessage(text.substr(start, end - start));
    if (entry) (void)entry->ResolveLocalization();
    start = end + 1;
  }
  return 0;
}
