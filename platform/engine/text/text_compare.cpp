/*
 * Compares, folds and hashes UTF-8 text. Culture order goes through ICU collators cached per
 * thread and drops to ordinal order if no collator can be had or the comparison fails. Ordinal
 * order works on bytes and converts to UTF-16 only when the first difference involves a non-ASCII
 * byte. Equality, order and hash without case all rest on the same folding, so texts that compare
 * equal also hash alike.
 */
#include "platform/engine/text/text_compare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/engine/text/utf.h"

namespace ostrel {
namespace {

// Tags with a hyphen are parsed as language tags; names such as "sv_SE", and hyphenated tags that
// fail to parse, go to ICU's own locale constructor.
icu::Locale ToIcuLocale(std::string_view tag) {
  if (tag.empty()) return icu::Locale::getRoot();
  const std::string name(tag);
  if (name.find('-') != std::string::npos) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(name, status);
    if (U_SUCCESS(status) && !locale.isBogus()) return locale;
  }
  icu::Locale locale(name.c_str());
  return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

// Collators are not safe to share between threads; each thread keeps its own.
icu::Collator* CollatorFor(std::string_view tag, bool ignoreCase) {
  thread_local std::map<std::string, std::unique_ptr<icu::Collator>, std::less<>> cache;
  std::string key(tag);
  // Strength is set on the collator itself, so each locale needs one entry per case mode.
  key.push_back(ignoreCase ? '\1' : '\0');
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(ToIcuLocale(tag), status));
  if (U_FAILURE(status) || !collator) {
    // ICU calls return at once when handed a failed status, so it must be cleared before the
    // second try.
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) collator.reset();
  }
  if (collator) {
    collator->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
  }
  // The cache owns the collator, and callers must not delete it. A null result is stored too, so a
  // failed creation is not repeated on this thread.
  return cache.emplace(std::move(key), std::move(collator)).first->second.get();
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

int CompareCulture(std::string_view a, std::string_view b, std::string_view locale,
                   bool ignoreCase) {
  icu::Collator* collator = CollatorFor(locale, ignoreCase);
  if (collator == nullptr) return CompareOrdinal(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return CompareOrdinal(a, b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int CompareOrdinal(std::string_view a, std::string_view b) {
  size_t i = 0;
  const size_t n = std::min(a.size(), b.size());
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  const auto x = static_cast<unsigned char>(a[i]);
  const auto y = static_cast<unsigned char>(b[i]);
  // ASCII characters sort the same in both encodings, so no conversion is needed.
  if (x < 0x80 && y < 0x80) return x < y ? -1 : 1;
  // UTF-16 order differs from UTF-8 byte order for supplementary characters
  // against U+E000..U+FFFF; compare the rest as UTF-16 from the character
  // where they differ.
  while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80) --i;
  // For "é" (C3 A9) against "è" (C3 A8) the second byte differs; i has stepped back to C3, so both
  // tails start on a whole character.
  const std::u16string ua = Utf8ToUtf16(a.substr(i));
  const std::u16string ub = Utf8ToUtf16(b.substr(i));
  return Sign(ua.compare(ub));
}

std::string FoldCase(std::string_view text) {
  if (IsAscii(text)) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
  }
  icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  s.toUTF8String(out);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    // Only ASCII may be rejected by length, as folding can change the byte count: the Kelvin sign
    // takes three bytes and folds to the single byte "k".
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
  }
  return FoldCase(a) == FoldCase(b);
}

int CompareOrdinalIgnoreCase(std::string_view a, std::string_view b) {
  return CompareOrdinal(FoldCase(a), FoldCase(b));
}

uint32_t OrdinalHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // change the hash between platforms.
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

uint32_t OrdinalIgnoreCaseHash(std::string_view text) { return OrdinalHash(FoldCase(text)); }

}  // namespace ostrel
