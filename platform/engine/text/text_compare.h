#pragma once
// String comparison: culture-aware (ICU collation), ordinal (UTF-16 code
// unit order, as the platform's ordinal comparison sorts), and invariant
// case-insensitive (full Unicode case folding). Inputs are UTF-8; malformed
// bytes compare as U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// <0, 0 or >0 (exactly -1, 0, 1) by the collation of the locale, given as a
// language tag ("en", "de-DE", "sv_SE"; "" is the invariant root order).
// An unknown locale falls back to the root order. With ignoreCase, letters
// differing only in case (and width variants) compare equal; accents still
// count.
int CompareCulture(std::string_view a, std::string_view b, std::string_view locale = "en",
                   bool ignoreCase = false);

// -1, 0, 1 by UTF-16 code units (so U+FF5E sorts after U+1F600, unlike a
// byte comparison of UTF-8).
int CompareOrdinal(std::string_view a, std::string_view b);
inline bool EqualsOrdinal(std::string_view a, std::string_view b) { return a == b; }

// Invariant, with full case folding ("Straße" equals "STRASSE").
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// -1, 0, 1 of the case-folded texts in UTF-16 code unit order.
int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b);
// The full case folding of the text.
std::string FoldCase(std::string_view text);

// A deterministic 32-bit hash, the same on every run and platform (unlike
// std::hash): FNV-1a over the UTF-8 bytes, offset basis 2166136261, prime
// 16777619.
uint32_t OrdinalHash(std::string_view text);
// OrdinalHash of FoldCase(text): equal for texts that EqualsIgnoreCase.
uint32_t OrdinalIgnoreCaseHash(std::string_view text);

// For unordered containers keyed by text compared without case.
struct IgnoreCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return OrdinalIgnoreCaseHash(text); }
};
struct IgnoreCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualsIgnoreCase(a, b); }
};
// For ordered containers.
struct CultureLess {
  std::string locale = "en";
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareCulture(a, b, locale) < 0;
  }
};

}  // namespace ostrel
