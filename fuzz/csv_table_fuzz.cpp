// CSV string tables (built in and from downloaded bundles).
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/widgets/localization.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  // The first byte picks the mode and stays part of the table: "K" (75, odd) merges, "L" (76,
  // even) does not.
  const bool merge = size > 0 && (data[0] & 1) != 0;
  if (ostrel::ui::Localization::LoadCSV(bytes, merge, true)) {
    (void)ostrel::ui::Localization::Get("KEY");
    (void)ostrel::ui::Localization::Get("Language");
  }
  // A merged table stays loaded for the next input to meet.
  if (!merge) ostrel::ui::Localization::Reset();
  return 0;
}
