// Format texts, which come from string tables (and so from downloads). The
// first byte picks the argument kinds; the rest is the format text.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/engine/text/format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const std::string_view format = varn::fuzz::Text(data + 1, size - 1);
  std::vector<ostrel::FormatArg> args;
  args.emplace_back((pick & 1) ? -1234567 : 42);
  args.emplace_back((pick & 2) ? -0.000123456789 : 1.5e300);
  args.emplace_back(std::string("text"));
  args.emplace_back((pick & 4) ? 3.25f : -7.0f);
  args.emplace_back(static_cast<uint64_t>(0xFFFFFFFFFFFFFFFFull));
  auto result = ostrel::TryFormat(format, args);
  // No item of a format text is longer than its bounded width or precision allows.
  if (result && result->size() > 4096 + format.size() * 1100) __builtin_trap();
  return 0;
}
