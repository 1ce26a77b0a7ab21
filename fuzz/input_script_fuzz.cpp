// Headless input scripts (a file named on the command line).
#include <string>

#include "app/input_script.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto source = varn::ParseInputScript(varn::fuzz::Text(data, size), &error);
  if (source) {
    std::vector<ostrel::InputEvent> events;
    source->Poll(1'000'000'000, 1e9, events);
    if (source->pending() != 0) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
