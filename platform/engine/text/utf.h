#pragma once
// Text encodings and small string helpers. Text is UTF-8 in std::string
// everywhere; UTF-16 appears only where something counts or hashes UTF-16
// code units, and the conversions here are the only place that knows how.
//
// Malformed input never throws: each maximal ill-formed subpart of a UTF-8
// sequence becomes one U+FFFD (the Unicode Standard's recommended practice,
// which is also what ICU and the web platform do), and a lone UTF-16
// surrogate becomes U+FFFD in strict UTF-8. WTF-8 (generalised UTF-8, which
// writes a lone surrogate as its own 3-byte sequence) keeps lone surrogates,
// so UTF-16 -> WTF-8 -> UTF-16 gives back exactly what went in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// --- Conversions -------------------------------------------------------------
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Lossless: lone surrogates are written as ED A0..BF xx.
std::string Utf16ToWtf8(std::u16string_view utf16);
// Reads UTF-8 and, in addition, 3-byte encoded surrogates (paired or not) as
// the code units they encode. Other malformed bytes become U+FFFD.
std::u16string Wtf8ToUtf16(std::string_view wtf8);
std::u32string Utf8ToUtf32(std::string_view utf8);
// Surrogate code points and values above U+10FFFF become U+FFFD.
std::string Utf32ToUtf8(std::u32string_view utf32);
// Appends the UTF-8 form of one code point (U+FFFD for a surrogate or a value
// above U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// True when the text is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(std::string_view text);
// Number of UTF-16 code units of Utf8ToUtf16(utf8), without building it.
size_t Utf16Length(std::string_view utf8);

// Decodes the code point at `pos` and advances `pos` past it (past one
// maximal ill-formed subpart, giving U+FFFD, when malformed). `pos` must be
// below text.size().
char32_t DecodeUtf8(std::string_view text, size_t& pos);

// --- Case --------------------------------------------------------------------
// Invariant-culture simple case mapping per code point (ICU), so the UTF-16
// length never changes: "ß" stays "ß". Like the platform's invariant casing,
// U+0131 (dotless i) keeps its case in ToUpper and U+0130 in ToLower.
std::string ToUpperInvariant(std::string_view text);
std::string ToLowerInvariant(std::string_view text);

// --- Helpers -----------------------------------------------------------------
// White space as the platform's Char.IsWhiteSpace defines it (Unicode space
// separators, line and paragraph separators, U+0009..U+000D, U+0085, U+00A0).
bool IsWhiteSpace(char32_t codePoint);
bool IsNullOrWhiteSpace(std::string_view text);

std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string_view TrimEnd(std::string_view text);
// Trims any of the given characters (ASCII bytes) from both ends.
std::string_view Trim(std::string_view text, std::string_view chars);

// Splits at every occurrence of the separator; empty parts are kept unless
// removeEmpty. An empty separator gives the whole text as one part.
std::vector<std::string> Split(std::string_view text, char separator, bool removeEmpty = false);
std::vector<std::string> Split(std::string_view text, std::string_view separator,
                               bool removeEmpty = false);
// Splits at any of the given ASCII characters.
std::vector<std::string> SplitAny(std::string_view text, std::string_view separators,
                                  bool removeEmpty = false);
std::string Join(std::string_view separator, const std::vector<std::string>& parts);

// Replaces every non-overlapping occurrence, left to right. An empty `from`
// leaves the text unchanged.
std::string Replace(std::string_view text, std::string_view from, std::string_view to);

// Ordinal (byte) tests.
// Equality with A-Z folded to a-z; other bytes compare exactly.
inline bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
inline bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace ostrel
