/*
 * Turns a std::type_info into a readable name by demangling it through the C++ ABI, then writing a
 * dot for each "::".
 */
#include "platform/engine/core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace ostrel {

std::string DottedName(std::string_view qualified) {
  std::string out;
  out.reserve(qualified.size());
  for (size_t i = 0; i < qualified.size(); ++i) {
    if (qualified[i] == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
      out.push_back('.');
      ++i;
    } else {
      out.push_back(qualified[i]);
    }
  }
  return out;
}

std::string TypeNameOf(const std::type_info& info) {
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, so std::free has to be its deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
  // Falls back to the raw name when demangling fails.
  if (status != 0 || !demangled) return DottedName(info.name());
  return DottedName(demangled.get());
}

}  // namespace ostrel
