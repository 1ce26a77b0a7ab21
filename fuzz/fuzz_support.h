#pragma once
// Shared set-up of the fuzz targets: the log stays quiet (no console, no
// stack traces) so that the runs measure the parsers, not the log.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varn::fuzz {

// Call once, from LLVMFuzzerInitialize or the first input.
void QuietLog();

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace varn::fuzz
