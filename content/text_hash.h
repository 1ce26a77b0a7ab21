#pragma once
// The 32-bit two-lane text hash over UTF-16 code units. It gives tile hash ids
// when the data does not author them, and the hash of localization packets.
// Saves and maps find tiles by these ids, so the value must never change.

#include <cstdint>
#include <string_view>

namespace MOSK::VARN {

// Of UTF-8 text (converted to UTF-16 first).
int32_t TextHash(std::string_view utf8);
// Of UTF-16 code units; stops at the end or at a zero unit.
int32_t TextHash(std::u16string_view utf16);

}  // namespace MOSK::VARN
