/*
 * Even-indexed UTF-16 units feed one multiply-and-xor lane and odd-indexed units the other, and a
 * weighted sum joins the two.
 */
#include "content/text_hash.h"

#include "platform/engine/text/utf.h"

namespace MOSK::VARN {

int32_t TextHash(std::u16string_view text) {
  // Unsigned throughout: the arithmetic wraps by design.
  uint32_t lane1 = 5381;
  uint32_t lane2 = 5381;
  for (size_t i = 0; i < text.size(); i += 2) {
    const uint32_t first = text[i];
    if (first == 0) break;
    // For "a" this gives (5381 * 33) ^ 97 = 177604, and lane2 stays at 5381.
    lane1 = (lane1 * 33u) ^ first;
    if (i + 1 >= text.size()) break;
    const uint32_t second = text[i + 1];
    if (second == 0) break;
    lane2 = (lane2 * 33u) ^ second;
  }
  return static_cast<int32_t>(lane1 + lane2 * 1566083941u);
}

int32_t TextHash(std::string_view utf8) { return TextHash(std::u16string_view(ostrel::Utf8ToUtf16(utf8))); }

}  // namespace MOSK::VARN
