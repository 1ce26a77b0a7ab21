/*
 * Converts text between UTF-8, UTF-16, UTF-32 and WTF-8 and builds casing, trimming and splitting
 * helpers on the same code. Multi-byte UTF-8 is read through Decode, which moves the caller's
 * position forward by at least one byte per call, so loops over it end even on malformed input.
 * AppendUtf8 and AppendUtf16 turn the decoded code points back into text. No state is kept between
 * calls. Trimming returns views into the caller's text, which must outlive them, while splitting,
 * joining and replacing return copies.
 */
#include "platform/engine/text/utf.h"

#include <unicode/uchar.h>

namespace ostrel {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes one sequence. With `wtf8`, ED A0..BF (encoded surrogates) is
// accepted as well. On a malformed sequence `pos` ends after the maximal
// ill-formed subpart (at least one byte) and U+FFFD is returned.
char32_t Decode(std::string_view s, size_t& pos, bool wtf8) {
  // Read without a bounds test, so `pos` must be below s.size() on entry.
  const auto b0 = static_cast<uint8_t>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int need;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only begin overlong forms and F5 upwards would exceed U+10FFFF, so they share
  // the last branch with stray continuation bytes and consume one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;                // no overlong forms
    else if (b0 == 0xED && !wtf8) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;       // no overlong forms
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    ++pos;
    return kReplacementCharacter;
  }
  size_t i = pos + 1;
  for (int k = 0; k < need; ++k) {
    if (i >= s.size()) {
      pos = i;
      return kReplacementCharacter;
    }
    const auto b = static_cast<uint8_t>(s[i]);
    // The offending byte is not consumed, so the next call reads it as a possible lead: E2 82 41
    // gives U+FFFD and then "A".
    if (b < lo || b > hi) {
      pos = i;
      return kReplacementCharacter;
    }
    // Only the second byte has a narrowed range. For E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  pos = i;
  return cp;
}

// Expects a value in 0x800..0xFFFF and does not test for surrogates, which lets Utf16ToUtf8Impl
// write a lone 0xD800 as ED A0 80.
void AppendRaw3(std::string& out, char32_t c) {
  out.push_back(static_cast<char>(0xE0 | (c >> 12)));
  out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// A surrogate value leaves through the first branch as one unit, which is how Wtf8ToUtf16 restores
// lone ones. For U+1F600 the remainder 0xF600 splits into 0x3D and 0x200, giving D83D DE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

std::string Utf16ToUtf8Impl(std::u16string_view in, bool keepLoneSurrogates) {
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    // Pairs are tested before lone surrogates, since a high half alone also satisfies IsSurrogate.
    // In D83D D83D DE00 the first unit is lone and the other two combine into U+1F600.
    if (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
      AppendUtf8(out, c);
    } else if (IsSurrogate(c)) {
      if (keepLoneSurrogates) AppendRaw3(out, c);
      else AppendUtf8(out, kReplacementCharacter);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Maps one code point to one code point, with ASCII bypassing the decoder. Malformed bytes come
// out as U+FFFD, and the byte length may change: the Kelvin sign takes three bytes, its lower case
// "k" one.
template <typename Map>
std::string MapCase(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<uint8_t>(text[pos]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(map(b)));
      ++pos;
      continue;
    }
    AppendUtf8(out, map(Decode(text, pos, false)));
  }
  return out;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  // Done before the length is chosen, so AppendRaw3 never receives a surrogate from here.
  if (IsSurrogate(c) || c > kMaxCodePoint) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    AppendRaw3(out, c);
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t DecodeUtf8(std::string_view text, size_t& pos) { return Decode(text, pos, false); }

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // No sequence yields more UTF-16 units than it has bytes, so this capacity always suffices.
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) AppendUtf16(out, Decode(utf8, pos, false));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) { return Utf16ToUtf8Impl(utf16, false); }

std::string Utf16ToWtf8(std::u16string_view utf16) { return Utf16ToUtf8Impl(utf16, true); }

// An encoded pair, ED A0 BD ED B8 80, becomes the units D83D DE00. Writing those again gives the
// four-byte form F0 9F 98 80, so WTF-8 input is not always reproduced byte for byte.
std::u16string Wtf8ToUtf16(std::string_view wtf8) {
  std::u16string out;
  out.reserve(wtf8.size());
  size_t pos = 0;
  while (pos < wtf8.size()) AppendUtf16(out, Decode(wtf8, pos, true));
  return out;
}

std::u32string Utf8ToUtf32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) out.push_back(Decode(utf8, pos, false));
  return out;
}

std::string Utf32ToUtf8(std::u32string_view utf32) {
  std::string out;
  out.reserve(utf32.size());
  for (char32_t c : utf32) AppendUtf8(out, c);
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<uint8_t>(text[pos]);
    if (b < 0x80) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    const char32_t c = Decode(text, pos, false);
    // U+FFFD itself is valid when it was spelled out (EF BF BD).
    if (c == kReplacementCharacter && pos - start != 3) return false;
    // The truncated form F0 9F 98 also consumes three bytes and returns U+FFFD, so the length test
    // alone would accept it.
    if (c == kReplacementCharacter && text.substr(start, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

// Uses the same decoder as Utf8ToUtf16, so both agree on malformed input too: each replacement
// counts as one unit.
size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < utf8.size()) n += Decode(utf8, pos, false) >= 0x10000 ? 2 : 1;
  return n;
}

std::string ToUpperInvariant(std::string_view text) {
  return MapCase(text, [](char32_t c) -> char32_t {
    // ICU's simple mapping would turn this into ASCII "I".
    if (c == 0x0131) return c;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  });
}

std::string ToLowerInvariant(std::string_view text) {
  return MapCase(text, [](char32_t c) -> char32_t {
    // ICU's simple mapping would turn this into ASCII "i".
    if (c == 0x0130) return c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  });
}

bool IsWhiteSpace(char32_t c) {
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return true;
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsNullOrWhiteSpace(std::string_view text) { return Trim(text).empty(); }

std::string_view TrimStart(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    // Decoding moves a copy, so `pos` stays in front of the first code point that must be kept.
    size_t next = pos;
    if (!IsWhiteSpace(Decode(text, next, false))) break;
    pos = next;
  }
  return text.substr(pos);
}

// Scans forward because code point boundaries are known only from the start. For "  x  " `end`
// stops at 3; with nothing but white space it stays 0 and the result is empty.
std::string_view TrimEnd(std::string_view text) {
  size_t pos = 0;
  size_t end = 0;  // end of the last code point that is not white space
  while (pos < text.size()) {
    const char32_t c = Decode(text, pos, false);
    if (!IsWhiteSpace(c)) end = pos;
  }
  return text.substr(0, end);
}

std::string_view Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

std::string_view Trim(std::string_view text, std::string_view chars) {
  // Works on bytes, so a multi-byte character in `chars` would match by its individual bytes.
  // "--x-y--" with "-" gives first 2 and last 4, hence "x-y".
  const size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(chars);
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(std::string_view text, char separator, bool removeEmpty) {
  // The view points at the local parameter, which is fine because the parts are copied before this
  // returns.
  return Split(text, std::string_view(&separator, 1), removeEmpty);
}

std::vector<std::string> Split(std::string_view text, std::string_view separator,
                               bool removeEmpty) {
  std::vector<std::string> parts;
  // Searching for an empty separator would match at `start` without advancing, and the loop would
  // never end.
  if (separator.empty()) {
    if (!(removeEmpty && text.empty())) parts.emplace_back(text);
    return parts;
  }
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    const std::string_view part =
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (!(removeEmpty && part.empty())) parts.emplace_back(part);
    if (at == std::string_view::npos) break;
    // After a trailing separator `start` equals text.size(), where substr is still valid and
    // yields the final empty part: "a::b::" gives "a", "b", "".
    start = at + separator.size();
  }
  return parts;
}

std::vector<std::string> SplitAny(std::string_view text, std::string_view separators,
                                  bool removeEmpty) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = separators.empty() ? std::string_view::npos
                                         : text.find_first_of(separators, start);
    const std::string_view part =
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (!(removeEmpty && part.empty())) parts.emplace_back(part);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

std::string Join(std::string_view separator, const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would match at the same position forever.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (true) {
    const size_t at = text.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(start, at - start));
    out.append(to);
    // The search resumes in the source text, so inserted text is never matched again: "aaaa" with
    // "aa" to "a" gives "aa", not "a".
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace ostrel
